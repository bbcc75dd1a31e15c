/*
 * Finds an asset's media as a local file, or downloads it to a path worked out from the cache
 * folder and the asset's id, title and extension. No index is kept: a later call finds the copy by
 * computing the same name, so an asset with a changed title no longer matches its earlier copy.
 * Lookups come first and the network last. Failures are thrown as MediaFileError, which
 * mediaFileFailureText turns into words.
 */
#include "Tessary/media/LocalMediaFiles.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/media/MediaFetch.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace tessary {

namespace {

// Copy names must stay well inside the 255-byte limit of file names, with the id and extension around them.
constexpr qsizetype kMaxTitleBytes = 100;

// The longest start of `text` that ends at a character (grapheme) boundary and fits in `maxBytes` of UTF-8.
QString cutToUTF8Bytes(const QString &text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    qsizetype start = 0;
    // toNextBoundary gives -1 past the end, which stops the loop. Sizes are summed per grapheme,
    // so an accent or a joined emoji is kept or dropped whole.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const qsizetype size = QStringView(text).mid(start, end - start).toUtf8().size();
        // With 99 bytes used of 100, a two-byte "é" does not fit and the text ends before it. A
        // first grapheme larger than the limit leaves an empty string.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        kept = end;
        start = end;
    }
    return text.left(kept);
}

// An empty file is what a power cut can leave of a copy's rename (or of any file being written): it holds no media
// and counts as absent.
bool isExistingFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.size() > 0;
}

// Both the lookup and the download take their path from here; if they differed, finished copies
// would never be found again.
QString copyPath(const GeneratedAsset &asset, const MediaCacheSettings &settings)
{
    return QDir(settings.folder).filePath(localMediaFileName(asset));
}

} // namespace

// The base class gets a fixed text, so what() is the same for every case; the words for people
// come from message().
MediaFileError::MediaFileError(Case errorCase, QString systemText)
    : std::runtime_error("media file error"), m_case(errorCase), m_systemText(std::move(systemText))
{
}

QString MediaFileError::message() const
{
    switch (m_case) {
    case Case::fileNoSuchFile:
        return applicationText(QStringLiteral("The file doesn't exist."));
    case Case::badServerResponse:
        return applicationText(QStringLiteral("The server returned a bad response."));
    // Only a failed write has a system text to prefer, so it leaves the switch for the line below.
    case Case::writeFailed:
        break;
    }
    return m_systemText.isEmpty() ? applicationText(QStringLiteral("The file couldn't be saved.")) : m_systemText;
}

// The pointer must hold an exception, since rethrowing a null one is undefined.
QString mediaFileFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MediaFileError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return applicationText(QStringLiteral("The file couldn't be saved."));
}

QString cleanedMediaFileTitle(const QString &title)
{
    // Line breaks at the ends go with the trim; those inside, like every control character, become "-".
    QString cleaned = title.trimmed();
    for (QChar &c : cleaned) {
        if (c == u'/' || c == u':' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    // The second trim removes white space that the cut may have left at the end.
    cleaned = cutToUTF8Bytes(cleaned, kMaxTitleBytes).trimmed();
    return cleaned.isEmpty() ? QStringLiteral("vemaris") : cleaned;
}

QString localMediaFileName(const GeneratedAsset &asset)
{
    // The id takes 36 characters and the title at most 100 bytes, so with the hyphen and the dot a
    // name is at most 138 bytes plus the extension.
    return asset.id.toString(QUuid::WithoutBraces).toUpper() + u'-' + cleanedMediaFileTitle(asset.title) + u'.'
        + asset.fileExtension();
}

MediaCacheSettings localMediaFileSettings()
{
    return MediaCacheSettings::program(cachefolders::kMediaFiles);
}

std::optional<QUrl> existingLocalMediaFile(const GeneratedAsset &asset)
{
    return existingLocalMediaFile(asset, localMediaFileSettings());
}

std::optional<QUrl> existingLocalMediaFile(const GeneratedAsset &asset, const MediaCacheSettings &settings)
{
    // The asset's own file wins over the cached copy; when it is gone or empty the copy is still
    // tried.
    if (asset.localURL && asset.localURL->isLocalFile() && isExistingFile(asset.localURL->toLocalFile()))
        return asset.localURL;
    const QString copy = copyPath(asset, settings);
    if (isExistingFile(copy))
        return QUrl::fromLocalFile(copy);
    return std::nullopt;
}

QCoro::Task<QUrl> localMediaFile(GeneratedAsset asset)
{
    auto task = localMediaFile(std::move(asset), localMediaFileSettings(), sharedMediaNetwork());
    co_return co_await task;
}

// The asset and settings are taken by value, so they stay alive in the coroutine while it waits;
// the network manager is only pointed to.
QCoro::Task<QUrl> localMediaFile(GeneratedAsset asset, MediaCacheSettings settings, QNetworkAccessManager *network)
{
    if (const auto existing = existingLocalMediaFile(asset, settings))
        co_return *existing;
    // The first address that is set is the only one used; a failed download address does not lead
    // on to the source or preview address.
    const std::optional<QUrl> source = asset.downloadURL ? asset.downloadURL
        : asset.sourceURL                                ? asset.sourceURL
                                                         : asset.previewURL();
    if (!source)
        throw MediaFileError(MediaFileError::Case::fileNoSuchFile);
    // A local source is returned where it lies and never copied into the cache folder.
    if (source->isLocalFile()) {
        if (isExistingFile(source->toLocalFile()))
            co_return *source;
        throw MediaFileError(MediaFileError::Case::fileNoSuchFile);
    }
    const QList<QUrl> candidates = mediaURLCandidates(*source, settings.prefersStorageHost(), settings.storage);
    const QString destination = copyPath(asset, settings);
    auto fetch = fetchFirstCandidate(network, candidates, destination, kMaxMediaBodyBytes);
    const MediaFetchResult result = co_await fetch;
    switch (result.outcome) {
    case MediaFetchResult::Outcome::saved:
        co_return QUrl::fromLocalFile(destination);
    case MediaFetchResult::Outcome::writeFailed:
        throw MediaFileError(MediaFileError::Case::writeFailed, result.writeError);
    case MediaFetchResult::Outcome::noAnswer:
        // No answer shares the throw below the switch.
        break;
    }
    throw MediaFileError(MediaFileError::Case::badServerResponse);
}

} // namespace tessary
