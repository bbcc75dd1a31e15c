#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/MCPTool.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;
class QNetworkAccessManager;

namespace tessary {

class Defaults;

// The rules and file work behind the actions every view of one piece offers (the viewer, the detail view, the grid,
// the chat's picture cards): where pieces are saved and under which name, saving a copy elsewhere, the soundtrack
// offer, the piece's public page and the notice that it was shared, and what a drag or a copied file carries.
// No widgets: the views call these.
namespace AssetFileActions {

// The settings keys: the folder the person chose, and a bookmark an earlier build kept (not used here).
inline constexpr char kDownloadsFolderKey[] = "downloads.folder";
inline constexpr char kDownloadsFolderBookmarkKey[] = "downloads.folder.bookmark";
// The longest piece a soundtrack is made for, in seconds.
inline constexpr double kLongestSoundtrackVideo = 241;

// --- Downloads folder and names
// The folder pieces are saved into: the chosen folder when it is an existing writable folder, else
// `downloadsLocation` when that exists, else `home`. A bookmark left by an earlier build is removed.
[[nodiscard]] QString downloadsFolder(Defaults &settings, const QString &downloadsLocation, const QString &home);
// The same with the person's Downloads folder and home folder.
[[nodiscard]] QString downloadsFolder(Defaults &settings);
// Remembers the person's choice, or forgets it with none.
void setDownloadsFolder(Defaults &settings, const std::optional<QString> &folder);
// The name a piece is saved under: its cleaned title (slashes, colons and control characters made "-", trimmed,
// "vemaris" when nothing is left) and the extension of its kind or address.
[[nodiscard]] QString downloadFileName(const GeneratedAsset &asset);
// The path in `folder` under `fileName`, or the first free "<base> 2.<ext>", "<base> 3.<ext>"... ("<base> 2" without
// an extension).
[[nodiscard]] QString availableDownloadPath(const QString &folder, const QString &fileName);
// The same, passing over the paths `taken` names too (files promised to writes still under way).
[[nodiscard]] QString availableDownloadPath(const QString &folder, const QString &fileName,
    const std::function<bool(const QString &path)> &taken);

// --- Saving
// Copies the piece's media file (downloaded first when the program holds none) into `folder` under its free name and
// returns the new file's path. The copy runs on a worker thread and never replaces a file. Throws MediaFileError.
QCoro::Task<QString> saveToDownloads(GeneratedAsset asset, QString folder);
// The copying half of saveToDownloads: the local file `source` copied into `folder` (made when missing) under
// `fileName`'s first free name, on a worker thread, never replacing a file; the new file's path. Throws MediaFileError.
QCoro::Task<QString> copyIntoFolder(QString source, QString folder, QString fileName);
// Copies the piece's media file to `destination`, replacing a file there only once the whole copy is written (it is
// written beside it and renamed over it), so a copy that fails leaves the old file as it was. Throws MediaFileError.
QCoro::Task<> saveCopy(GeneratedAsset asset, QString destination);

// --- Soundtrack
// The video address a soundtrack can be made from: for a video of at most kLongestSoundtrackVideo seconds (or of
// unknown length) with an https source or download address, when the music tool in use lists "video_urls" among
// its schema's properties; none otherwise.
[[nodiscard]] std::optional<QUrl> soundtrackSource(const GeneratedAsset &asset, const std::optional<MCPTool> &musicTool);

// --- Sharing
// Whether a media id may go into a link: 1 to 64 ASCII letters or digits.
[[nodiscard]] bool isShareableMediaID(const std::optional<QString> &mediaID);
// The piece's page on the site: "https://<domain>/p/<id>" for a picture, "/video/<id>" for a video; none for other
// kinds and for an id that is not shareable.
[[nodiscard]] std::optional<QUrl> publicPageURL(const GeneratedAsset &asset, const QString &domain);
// Where the notice that a page was shared goes: "https://<domain>/api/media_share/<id>/shared"; none for an id that
// is not shareable.
[[nodiscard]] std::optional<QUrl> shareNoticeURL(const std::optional<QString> &mediaID, const QString &domain);
// The title a share carries: the piece's title, else "Vemaris".
[[nodiscard]] QString shareTitle(const GeneratedAsset &asset);
// Tells the site that the piece's page link was handed on: one POST without body or credentials, 10 s; its answer
// and any failure are dropped. Nothing is sent for an id that is not shareable. Returns at once.
void reportShared(const std::optional<QString> &mediaID, const QString &domain, QNetworkAccessManager &network);

// --- Drag and copy
// What a drag of the piece carries (the caller owns it; none for a piece of unknown kind): its local file, or, while
// it has none yet, its https address as a link and as text. Only copies are offered to the target.
[[nodiscard]] QMimeData *dragMimeData(const GeneratedAsset &asset, const std::optional<QUrl> &localFile);
// A file put on the clipboard for the file manager's Paste: the file's link and the desktop's copied-files form.
[[nodiscard]] QMimeData *copiedFileMimeData(const QString &path);

} // namespace AssetFileActions

} // namespace tessary
