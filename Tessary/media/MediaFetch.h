#pragma once

#include "Tessary/mcp/MediaLinkRule.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace tessary {

// Limits shared by every media fetch: a transfer that receives nothing for this long ends as failed, and
// same-origin redirects are followed by our own code at most this many times.
inline constexpr int kMediaTransferTimeoutMilliseconds = 60'000;
inline constexpr int kMediaMaxRedirects = 10;
// The most a media body may hold: a picture (whatever its pixels, a still is never larger), and a clip or any other
// media file (a long film in high quality stays well below).
inline constexpr qint64 kMaxPictureBodyBytes = qint64(64) << 20;
inline constexpr qint64 kMaxMediaBodyBytes = qint64(4) << 30;

// The network object of the program's media loads that have no owner of their own: made on first use on the main
// thread, destroyed with the application.
[[nodiscard]] QNetworkAccessManager *sharedMediaNetwork();

// How a walk through candidate addresses ended.
struct MediaFetchResult {
    enum class Outcome {
        saved,       // a candidate's body is now the destination file
        noAnswer,    // no candidate gave a whole 2xx answer (or there was none)
        writeFailed, // an answer came, but its folder or file could not be written
    };
    Outcome outcome = Outcome::noAnswer;
    QUrl source;        // the candidate whose body was saved
    QString writeError; // the system's text, for writeFailed
    // For noAnswer, what the last candidate's failure was: the status of an answer outside 2xx (0 when no answer
    // with a status came, such as a dropped connection), and the transfer's own text when it broke off.
    int httpStatus = 0;
    QString transferError;
    bool tooLarge = false; // the last candidate's body was refused for its size

    [[nodiscard]] bool isSaved() const { return outcome == Outcome::saved; }
};

// Tries `candidates` in order and streams the first whole 2xx body into `destinationPath`, creating its folder
// when the first bytes are due. The body is written beside the destination and moved into place only after the
// answer ended cleanly, so a cut transfer, a timeout or an error status leave no file (and an existing file is
// kept until a new one replaces it whole). Redirects to another origin fail that candidate; a write failure ends
// the walk. A body larger than `maxBytes` fails its candidate as soon as that shows: at once when the answer
// announces a larger Content-Length, else when the bytes that arrived pass the cap (a body without end included).
// `progress`, when given, hears the bytes of 2xx bodies as they arrive: received, and the announced total (-1 when
// the answer does not say).
using MediaFetchProgress = std::function<void(qint64 received, qint64 total)>;
QCoro::Task<MediaFetchResult> fetchFirstCandidate(QNetworkAccessManager *network, QList<QUrl> candidates,
                                                  QString destinationPath, qint64 maxBytes,
                                                  MediaFetchProgress progress = {});

} // namespace tessary
