#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace tessary {

// What the checks before any traffic found out about a picked file.
struct UploadFile {
    QString path;
    QString fileName;
    QString mimeType;
    qint64 size = 0;

    bool operator==(const UploadFile &) const = default;
};

// The largest file of a kind accepted by the workspace upload.
[[nodiscard]] qint64 workspaceUploadLimit(StoryboardMediaType kind);
// A byte count as the "larger than" messages write it (decimal units of the current locale).
[[nodiscard]] QString uploadSizeText(qint64 bytes);

// The checks of a workspace upload before anything is sent: a regular file above 0 bytes, within the kind's limit,
// whose contents (never its name) are of the kind's family: a picture by the picture reader's header check (refused
// with its sentence, "photo.png is not a picture"), a video or sound by the type its contents read as. Blocking (it
// reads the file's head): off the main thread. Throws MCPClientError::transport(0, message).
[[nodiscard]] UploadFile checkWorkspaceUploadFile(const QString &path, StoryboardMediaType kind);
// The same for one field of the creation form, against its upload rules (its extensions, and its types as the
// file's contents read).
[[nodiscard]] UploadFile checkReferenceUploadFile(const QString &path, const StoryboardCreationUploadConfiguration &rules);

// An upload slot's two addresses and the headers of its PUT.
struct UploadSlot {
    QUrl uploadURL;
    QUrl mediaURL;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    bool operator==(const UploadSlot &) const = default;
};

// Reads a slot reply: both addresses must be https, or plain http to this computer's loopback as media links may be
// (else MCPClientError::transport(0, "Vemaris did not return a secure upload slot.")). Content-Type is the reply's "content_type" or `mimeType`; "upload_headers" entries follow
// in order as plain text, replacing a header of the same name; entries without a text value, framing, hop-by-hop,
// host, cookie and proxy headers, and values with control characters are left out.
[[nodiscard]] UploadSlot readUploadSlot(const JSONValue::Object &reply, const QString &mimeType);

// Sends the file as the body of one HTTP PUT to the slot, streamed from disk, with the slot's headers only, no
// cookies and no credentials, 60 s without progress at most. A redirect is followed only to the same origin
// (a few hops at most); any other 3xx is the answer. Only 200-299 succeed, the body unread; otherwise
// MCPClientError::transport(HTTP status, or 0 without an HTTP answer, failureText). With `checkedSize` (the size the
// slot was asked for) a file whose size is another when it is opened to be sent is refused and nothing is sent.
QCoro::Task<> putToUploadSlot(QNetworkAccessManager &network, UploadSlot slot, QString path, QString failureText,
    std::optional<qint64> checkedSize = std::nullopt);

// The largest inline picture, counted after any conversion.
inline constexpr qint64 kInlinePictureLimit = 20LL * 1024 * 1024;

// A picture as the inline upload sends it.
struct InlinePicture {
    QString fileName;
    QString mimeType;
    QByteArray bytes;

    bool operator==(const InlinePicture &) const = default;
};

// The most of a chosen file read for an inline picture (inclusive): a larger one is refused unread.
inline constexpr qint64 kInlinePictureReadLimit = 100LL * 1024 * 1024;

// The bytes of a file chosen as an inline picture, read through the one handle that was checked: a regular file
// (a pipe, device or folder is refused at once, never waited on) of at most kInlinePictureReadLimit bytes, also
// when it grows while it is read. Throws MCPClientError::transport(0, "The selected file is not readable.") or
// transport(0, "The picture is larger than 20 MB.").
[[nodiscard]] QByteArray readInlinePictureFile(const QString &path);

// Bytes that are no picture by their header, or one too large to decode, are refused with their sentence
// (chosenPictureRefusal under `fileName`) before anything else. PNG, JPEG and WebP (by their content) go as they are; any
// other picture is decoded and written as JPEG at quality 90 under its name stem + ".jpg". Throws
// MCPClientError::transport(0, <that sentence>), transport(0, "Choose an image file.") when it cannot be decoded or
// written, transport(0, "The picture is larger than 20 MB.") above the limit.
[[nodiscard]] InlinePicture inlinePicture(const QString &fileName, const QByteArray &bytes);

} // namespace tessary
