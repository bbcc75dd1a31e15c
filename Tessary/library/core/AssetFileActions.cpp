/*
 * Chooses where and under which name a piece is saved, copies its file there, and builds the
 * links, notices and clipboard data for handing it on. A save first awaits localMediaFile for a
 * local source, then copies on a worker thread; the worker returns its failure as text, and the
 * coroutine turns that into a MediaFileError after the await. saveToDownloads goes through
 * copyIntoFolder and looks for a free name, while saveCopy writes to exactly the path it is given.
 * Both address builders for sharing depend on isShareableMediaID, which lets them put the id into
 * a path unescaped.
 */
#include "Tessary/library/core/AssetFileActions.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/KeptFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace tessary::AssetFileActions {

namespace {

constexpr int kShareNoticeTimeoutMs = 10'000;
constexpr qsizetype kLongestMediaID = 64;
// 1 << 20 is 1,048,576 bytes; copyReplacing holds one such chunk at a time, so its memory use does
// not grow with the file.
constexpr qint64 kCopyChunk = 1 << 20;

// Tests the folder as it is now, so a remembered folder that has since vanished or become
// read-only is passed over.
bool isUsableFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString localPath(const QUrl &file)
{
    // An address without the file scheme is handed on as its text, so a plain path held in a QUrl
    // is still usable as a path.
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

// Copies `source` into a new file at `destination`; the failure text, empty on success. Never replaces a file.
QString copyNew(const QString &source, const QString &destination)
{
    // QFile::copy refuses a destination that already exists. copyIntoFolder relies on this to
    // notice a name taken after it was chosen.
    QFile file(source);
    if (!file.copy(destination))
        return file.errorString();
    return {};
}

// Writes `source` to `destination` through a file beside it that is renamed over it once complete.
QString copyReplacing(const QString &source, const QString &destination)
{
    QFile input(source);
    // The source is opened first, so one that cannot be read ends the call before any output is
    // begun.
    if (!input.open(QIODevice::ReadOnly))
        return input.errorString();
    keptfiles::Replacement output(destination, keptfiles::Access::asBefore);
    if (!output.open())
        return output.errorString();
    // Read until the end rather than up to the reported size: a file may report none and still hold data, and a
    // read that fails must stop the copy, not end it early as if complete.
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(chunk.data(), chunk.size());
        if (read < 0) {
            output.cancel();
            return input.errorString();
        }
        if (read == 0)
            break;
        if (!output.write(chunk.constData(), read)) {
            output.cancel();
            return output.errorString();
        }
    }
    // Committing can fail even after every write succeeded, so its result decides whether the copy
    // counts as done.
    if (!output.commit())
        return output.errorString();
    return {};
}

} // namespace

QString downloadsFolder(Defaults &settings, const QString &downloadsLocation, const QString &home)
{
    // The bookmark of an earlier build names nothing this build can open.
    if (settings.contains(QString::fromLatin1(kDownloadsFolderBookmarkKey))) {
        // Reached only when the key is there, so an ordinary call changes no settings and needs no
        // sync.
        settings.remove(QString::fromLatin1(kDownloadsFolderBookmarkKey));
        (void)settings.sync();
    }
    const QString chosen = settings.string(QString::fromLatin1(kDownloadsFolderKey));
    // The chosen folder must be writable, while the fallback only has to exist and home is
    // returned untested. An unusable choice stays in the settings, so it applies again once the
    // folder is back.
    if (isUsableFolder(chosen))
        return QDir::cleanPath(chosen);
    if (!downloadsLocation.isEmpty() && QFileInfo(downloadsLocation).isDir())
        return QDir::cleanPath(downloadsLocation);
    return QDir::cleanPath(home);
}

QString downloadsFolder(Defaults &settings)
{
    return downloadsFolder(settings, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), QDir::homePath());
}

void setDownloadsFolder(Defaults &settings, const std::optional<QString> &folder)
{
    // An empty text counts as no choice and forgets the stored folder, just as nullopt does.
    if (folder && !folder->isEmpty())
        settings.setValue(QString::fromLatin1(kDownloadsFolderKey), QDir::cleanPath(*folder));
    else
        settings.remove(QString::fromLatin1(kDownloadsFolderKey));
    settings.remove(QString::fromLatin1(kDownloadsFolderBookmarkKey));
    (void)settings.sync();
}

QString downloadFileName(const GeneratedAsset &asset)
{
    // A title made only of characters a file name cannot carry names nothing: the default name, not "---".
    const bool nothingNamed = std::all_of(asset.title.begin(), asset.title.end(), [](QChar character) {
        return character == u'/' || character == u':' || character.isSpace() || character.category() == QChar::Other_Control;
    });
    // all_of is also true for an empty title, so both cases hand on an empty text. A single usable
    // character is enough to keep the title: "a/b" goes to the cleaning as it is.
    const QString title = nothingNamed ? QString() : asset.title;
    return cleanedMediaFileTitle(title) + u'.' + asset.fileExtension();
}

QString availableDownloadPath(const QString &folder, const QString &fileName)
{
    return availableDownloadPath(folder, fileName, {});
}

QString availableDownloadPath(const QString &folder, const QString &fileName,
    const std::function<bool(const QString &path)> &taken)
{
    // `taken` may hold no function, as in the two-argument overload, and calling an empty
    // std::function throws, so it is tested first.
    const auto used = [&taken](const QString &path) { return QFileInfo::exists(path) || (taken && taken(path)); };
    const QDir directory(folder);
    QString candidate = directory.filePath(fileName);
    // The extension is what follows the last point; a name without one is numbered at its end.
    const qsizetype point = fileName.lastIndexOf(u'.');
    // A point at the very start does not begin an extension: ".notes" is numbered ".notes 2",
    // while "clip.mp4" splits into "clip" and "mp4" and becomes "clip 2.mp4".
    const bool hasExtension = point > 0;
    const QString base = hasExtension ? fileName.left(point) : fileName;
    const QString extension = hasExtension ? fileName.mid(point + 1) : QString();
    // Numbering starts at 2 because the plain name counts as the first. The path is free only at
    // the moment of the test and nothing reserves it, so a caller that writes there must cope with
    // a file that appeared since.
    for (int number = 2; used(candidate); ++number) {
        const QString numbered = base + u' ' + QString::number(number);
        candidate = directory.filePath(hasExtension ? numbered + u'.' + extension : numbered);
    }
    return candidate;
}

QCoro::Task<QString> copyIntoFolder(QString source, QString folder, QString fileName)
{
    // The lambda owns its texts, since it runs on another thread. It reports failures as the
    // second value of the pair, and an empty second value means success.
    QFuture<std::pair<QString, QString>> copying = QtConcurrent::run([source = std::move(source), folder, fileName] {
        if (!QDir().mkpath(folder))
            return std::pair{QString(), QStringLiteral("The folder could not be made.")};
        // A name taken between the choice and the copy (another save) moves on to the next free one.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString destination = availableDownloadPath(folder, fileName);
            const QString failure = copyNew(source, destination);
            // A failure with a file at the destination is taken as a lost race for the name, and
            // the next round picks another. With nothing there, for instance when the source
            // cannot be read, another name would not help, so the failure is returned at once.
            if (failure.isEmpty() || !QFileInfo::exists(destination))
                return std::pair{destination, failure};
        }
        return std::pair{QString(), QStringLiteral("No free file name was found.")};
    });
    const auto [destination, failure] = co_await copying;
    // The fixed texts are keys of the language tables, read here on the main thread; a system's text is no key and
    // stays as it came.
    if (!failure.isEmpty())
        throw MediaFileError(MediaFileError::Case::writeFailed, applicationText(failure));
    co_return destination;
}

QCoro::Task<QString> saveToDownloads(GeneratedAsset asset, QString folder)
{
    // The name is worked out before the asset is moved into localMediaFile; afterwards its title
    // could no longer be relied on.
    const QString fileName = downloadFileName(asset);
    auto fetching = localMediaFile(std::move(asset));
    const QUrl source = co_await fetching;
    auto copying = copyIntoFolder(localPath(source), std::move(folder), fileName);
    co_return co_await copying;
}

QCoro::Task<> saveCopy(GeneratedAsset asset, QString destination)
{
    // The destination is used as given: unlike saveToDownloads, no free name is sought, because a
    // file already there is meant to be replaced.
    auto fetching = localMediaFile(std::move(asset));
    const QUrl source = co_await fetching;
    QFuture<QString> copying = QtConcurrent::run(
        [source = localPath(source), destination] { return copyReplacing(source, destination); });
    const QString failure = co_await copying;
    if (!failure.isEmpty())
        throw MediaFileError(MediaFileError::Case::writeFailed, failure);
}

std::optional<QUrl> soundtrackSource(const GeneratedAsset &asset, const std::optional<MCPTool> &musicTool)
{
    if (asset.kind != MediaKind::video || !musicTool || !schemaListsProperty(musicTool->inputSchema, QStringLiteral("video_urls")))
        return std::nullopt;
    // A length of exactly 241 seconds still passes, and so does a piece with no known length.
    if (asset.duration && *asset.duration > kLongestSoundtrackVideo)
        return std::nullopt;
    // The source address is tried first; when it is missing or not fetchable, for example a local
    // file, the download address gets its turn.
    for (const std::optional<AssetLink> *url : {&asset.sourceURL, &asset.downloadURL}) {
        if (*url && isFetchableMediaLink(**url))
            return *url;
    }
    return std::nullopt;
}

bool isShareableMediaID(const std::optional<QString> &mediaID)
{
    // size() counts UTF-16 units, which equals the number of characters for any id that passes the
    // ASCII test below.
    if (!mediaID || mediaID->isEmpty() || mediaID->size() > kLongestMediaID)
        return false;
    // The ranges are spelled out because QChar's own letter test also accepts letters such as "é".
    // What passes holds no slash, point or percent sign, so it cannot change the shape of the path
    // it is put into.
    return std::all_of(mediaID->begin(), mediaID->end(), [](QChar character) {
        const char16_t code = character.unicode();
        return (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9');
    });
}

std::optional<QUrl> publicPageURL(const GeneratedAsset &asset, const QString &domain)
{
    // This test also proves that remoteID holds a value, which the dereference further down needs.
    if (!isShareableMediaID(asset.remoteID) || domain.isEmpty())
        return std::nullopt;
    QString path;
    if (asset.kind == MediaKind::image)
        path = QStringLiteral("/p/");
    else if (asset.kind == MediaKind::video)
        path = QStringLiteral("/video/");
    else
        return std::nullopt;
    // Strict mode makes a malformed domain yield an invalid address instead of a silently
    // corrected one, and the check below then returns none.
    const QUrl url(QStringLiteral("https://") + domain + path + *asset.remoteID, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> shareNoticeURL(const std::optional<QString> &mediaID, const QString &domain)
{
    if (!isShareableMediaID(mediaID) || domain.isEmpty())
        return std::nullopt;
    const QUrl url(QStringLiteral("https://") + domain + QStringLiteral("/api/media_share/") + *mediaID
            + QStringLiteral("/shared"),
        QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString shareTitle(const GeneratedAsset &asset)
{
    return asset.title.isEmpty() ? QStringLiteral("Vemaris") : asset.title;
}

void reportShared(const std::optional<QString> &mediaID, const QString &domain, QNetworkAccessManager &network)
{
    const std::optional<QUrl> url = shareNoticeURL(mediaID, domain);
    if (!url)
        return;
    QNetworkRequest request(*url);
    request.setTransferTimeout(kShareNoticeTimeoutMs);
    // Nothing of the person's goes with it: no cookies, no stored sign-in, no redirect to follow.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.post(request, QByteArray());
    // finished is also emitted after an error or a timeout, so the reply is released however the
    // request ends. deleteLater is needed because the reply is still emitting its own signal at
    // that point.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QMimeData *dragMimeData(const GeneratedAsset &asset, const std::optional<QUrl> &localFile)
{
    if (asset.kind == MediaKind::unknown)
        return nullptr;
    // A file on disk comes before any web address, so the target receives the media itself rather
    // than a link to it.
    if (localFile && localFile->isLocalFile()) {
        auto *data = new QMimeData;
        data->setUrls({*localFile});
        return data;
    }
    // Here the download address comes before the source, the reverse of soundtrackSource. When
    // neither is an https address with a host, the result is null, and the caller must be ready
    // for that.
    for (const std::optional<AssetLink> *url : {&asset.downloadURL, &asset.sourceURL}) {
        if (*url && (*url)->scheme() == QLatin1String("https") && !(*url)->host().isEmpty()) {
            auto *data = new QMimeData;
            data->setUrls({**url});
            data->setText((*url)->toString());
            return data;
        }
    }
    return nullptr;
}

QMimeData *copiedFileMimeData(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    auto *data = new QMimeData;
    data->setUrls({file});
    // The first line names the operation and the next holds the encoded address, so a space in the
    // path becomes "%20". The separate type is what tells the file manager to copy rather than
    // move.
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
        QByteArrayLiteral("copy\n") + file.toString(QUrl::FullyEncoded).toUtf8());
    return data;
}

} // namespace tessary::AssetFileActions
