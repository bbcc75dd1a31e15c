/*
 * Turns one GeneratedAsset into the plain values a detail sheet needs: addresses, a proposed file
 * name, label and value rows, and what an address may trigger. The functions keep no state between
 * calls and leave the asset unchanged. The address pickers walk its optional addresses in
 * different orders of preference. suggestedName builds on mediaURL, so its extension follows the
 * address a download would fetch, and loadingPictureURL falls back on previewURL. revealAction
 * consults the file system, because it resolves links before comparing paths.
 */
#include "Tessary/library/core/AssetDetail.h"

#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QDir>
#include <QFileInfo>

namespace tessary::AssetDetail {

namespace {

// Treats an empty text like a missing one, so facts leaves out an optional row that would be
// blank.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// "generating" → "Generating", "in review" → "In Review".
QString wordsRaised(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        // Two spaces in a row give an empty word, which has no first character to raise; the join
        // puts both spaces back.
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

// The path with links resolved, when it exists; else the cleaned absolute path.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

std::optional<QUrl> mediaURL(const GeneratedAsset &asset)
{
    if (asset.downloadURL)
        return asset.downloadURL;
    if (asset.localURL)
        return asset.localURL;
    return asset.sourceURL;
}

std::optional<QUrl> revealURL(const GeneratedAsset &asset)
{
    return asset.sourceURL ? asset.sourceURL : asset.localURL;
}

std::optional<QUrl> previewURL(const GeneratedAsset &asset)
{
    return asset.localURL ? asset.localURL : asset.sourceURL;
}

std::optional<QUrl> loadingPictureURL(const GeneratedAsset &asset)
{
    if (asset.thumbnailURL)
        return asset.thumbnailURL;
    return previewURL(asset);
}

QString kindWord(MediaKind kind)
{
    return mediaKindWord(kind);
}

QString suggestedName(const GeneratedAsset &asset)
{
    QString title = asset.title;
    title.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    QString extension;
    // Only the path is read, so a query does not end up in the extension: "/a/clip.webm?v=2" gives
    // "webm".
    if (const std::optional<QUrl> url = mediaURL(asset))
        extension = QFileInfo(url->path()).suffix();
    if (extension.isEmpty()) {
        switch (asset.kind) {
        case MediaKind::video:
            extension = QStringLiteral("mp4");
            break;
        case MediaKind::audio:
            extension = QStringLiteral("mp3");
            break;
        case MediaKind::unknown:
            extension = QStringLiteral("bin");
            break;
        case MediaKind::image:
            extension = QStringLiteral("png");
            break;
        }
    }
    return title + QLatin1Char('.') + extension;
}

std::vector<std::pair<QString, QString>> facts(const GeneratedAsset &asset, const QString &language)
{
    std::vector<std::pair<QString, QString>> rows;
    // A piece without a time of its own (none given, or a time of zero) has no Created row.
    if (localeformat::isShownTime(asset.createdAt))
        rows.emplace_back(QStringLiteral("Created"), localeformat::abbreviatedDateShortTime(asset.createdAt, language));
    rows.emplace_back(QStringLiteral("Type"), kindWord(asset.kind));
    rows.emplace_back(QStringLiteral("Provider"), asset.providerName);
    if (present(asset.modelName))
        rows.emplace_back(QStringLiteral("Model"), *asset.modelName);
    if (present(asset.aspectRatio))
        rows.emplace_back(QStringLiteral("Aspect ratio"), *asset.aspectRatio);
    if (asset.duration)
        rows.emplace_back(QStringLiteral("Duration"), localeformat::tenths(*asset.duration, language) + QStringLiteral(" s"));
    if (present(asset.status))
        rows.emplace_back(QStringLiteral("Status"), wordsRaised(*asset.status));
    return rows;
}

RevealAction revealAction(const QUrl &url, const QStringList &allowedFolders)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"https" || scheme == u"http") && !url.host().isEmpty())
        return RevealAction::openInBrowser;
    if (!url.isLocalFile())
        return RevealAction::nothing;
    // Both sides are resolved before the comparison, so a link inside an allowed folder is judged
    // by the file it points to.
    const QString path = resolved(url.toLocalFile());
    for (const QString &folder : allowedFolders) {
        // An empty entry names no folder, so it must not allow anything.
        if (folder.isEmpty())
            continue;
        const QString root = resolved(folder);
        // The closing slash keeps the match to whole folder names: "/data/media" allows
        // "/data/media/a.png" but not "/data/media2/a.png". A root that already ends in one, such
        // as "/", gets no second slash, which no cleaned path would match.
        if (path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            return RevealAction::showInFolder;
    }
    return RevealAction::nothing;
}

} // namespace tessary::AssetDetail
