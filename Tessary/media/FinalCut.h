#pragma once

#include "Tessary/media/MediaCache.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace tessary {

// Why a kept cut could not be made; the message is FFmpeg's (or the file system's) own text.
class FinalCutError final : public std::runtime_error {
public:
    explicit FinalCutError(const QString &message) : std::runtime_error(message.toStdString()) {}
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
};

// A clip's kept windows back to back, as a file the player opens like any clip. The windows play in the order
// given; empty ones are skipped, ends past the clip are shortened, and overlapping ones repeat their footage. The
// picture is encoded again so that every window starts on its exact frame; the sound becomes AAC; the clip's
// rotation is kept. Cuts live in the "cuts" cache folder, one file per clip and windows, reused when present.
struct FinalCut {
    QUrl source;                  // the cut's file
    QList<StoryboardCut> windows; // exactly as given, so a holder can tell which cut this is

    struct Settings {
        QString folder; // the "cuts" cache folder
        // What to open for a clip (the clip cache's lookup); none: the address itself.
        std::function<QUrl(const QUrl &)> localClipURL;
        QString caFile; // verifies web addresses; empty: the system's
    };
    [[nodiscard]] static Settings programSettings();

    // Makes (or finds) the cut of `url` on a worker thread; throws FinalCutError, or CancellationError when
    // `token` stopped it.
    static QCoro::Task<FinalCut> make(QUrl url, QList<StoryboardCut> windows, Settings settings,
                                      CancellationToken token = {});
    static QCoro::Task<FinalCut> make(QUrl url, QList<StoryboardCut> windows);

    // The cut's file name without its folder: the hash of the clip's address and the windows in plain numbers.
    [[nodiscard]] static QString fileNameFor(const QUrl &url, const QList<StoryboardCut> &windows);
    // Writes the cut of `source` to `destination` (blocking; atomic: a temporary file beside it, then a rename).
    static void write(const QUrl &source, const QList<StoryboardCut> &windows, const QString &destination,
                      const QString &caFile, const CancellationToken &token);

    // A time of the cut mapped to the clip's own time, and back. Pure.
    [[nodiscard]] static double clipTime(double cutTime, const QList<StoryboardCut> &windows);
    [[nodiscard]] static double cutTime(double clipTime, const QList<StoryboardCut> &windows);

    bool operator==(const FinalCut &) const = default;
};

} // namespace tessary
