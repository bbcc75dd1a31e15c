// Import of a generation tool's result into the asset store.
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/StrictBase64.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/ProviderLibraryParser.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tessary {

namespace {

QString kindTitle(CreationKind kind)
{
    return rawValue(kind); // "Image", "Video", "Music", "Speech"
}

// The link's extension wins over the requested kind, since a tool may return something other than
// what was asked for. With "mp4" among the video extensions, ".../clip.MP4?x=1" is a video even
// for an image request: path() leaves the query out and the suffix is lowered. The request decides
// only when the extension is missing or in none of the lists.
MediaKind mediaKindForURL(const QUrl &url, CreationKind requested, const MediaConfiguration &media)
{
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    const auto listed = [&](const QStringList &extensions) {
        return !extension.isEmpty() && extensions.contains(extension, Qt::CaseInsensitive);
    };
    if (listed(media.imageExtensions))
        return MediaKind::image;
    if (listed(media.videoExtensions))
        return MediaKind::video;
    if (listed(media.audioExtensions))
        return MediaKind::audio;
    switch (requested) {
    case CreationKind::image:
        return MediaKind::image;
    case CreationKind::video:
        return MediaKind::video;
    case CreationKind::music:
    case CreationKind::speech:
        return MediaKind::audio;
    }
    // Reached only by a value outside the four kinds above.
    return MediaKind::image;
}

QString imageExtension(const QString &mimeType)
{
    if (mimeType.contains(QLatin1String("jpeg")))
        return QStringLiteral("jpg");
    if (mimeType.contains(QLatin1String("webp")))
        return QStringLiteral("webp");
    return QStringLiteral("png");
}

// Reads a member as text when it is a string, number or flag. Null, a list or an object gives
// none, so callers treat a member of the wrong shape like a missing one.
std::optional<QString> memberText(const JSONValue &object, const char *key)
{
    const JSONValue &value = object[key];
    if (value.isString() || value.isNumber() || value.isBool())
        return value.plainText();
    return std::nullopt;
}

// A library record of a result made now, without its media yet.
GeneratedAsset resultAsset(const QDateTime &now, CreationKind kind, const QString &providerName, const QString &prompt,
    const std::optional<QUuid> &generationID)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = now;
    asset.generationID = generationID;
    // The title shows the local time in the system's short form, while createdAt keeps the time as
    // it was passed in.
    asset.title = kindTitle(kind) + QStringLiteral(" at ")
        + QLocale::system().toString(now.toLocalTime().time(), QLocale::ShortFormat);
    asset.providerName = providerName;
    asset.prompt = prompt;
    return asset;
}

} // namespace

// Makes one asset for each media link the inspector finds, then one for each readable inline image
// of the answer's content list, and last reads the job id and status. Links are only recorded,
// whereas inline images are written to the assets folder here. A failed write leaves the import as
// a LocalStoreError, so the caller then gets no output at all.
GenerationOutput AssetStore::importToolResult(const JSONValue &payload, CreationKind kind, const QString &providerName,
    const QString &prompt, const std::optional<QUuid> &generationID, const ResultParsingConfiguration &results,
    const MediaConfiguration &media) const
{
    // Read once, so that all assets of one result carry the same creation time.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    GenerationOutput output;
    output.rawText = readableResultText(payload);
    const ResultInspector inspector(payload, output.rawText, results, media);
    // The engine the answer names stays with what it made, as the library would show it: the music list tells
    // songs from sounds by it.
    const auto named = [&inspector](const char *key) -> std::optional<QString> {
        const std::optional<QString> value = inspector.firstValue({QString::fromLatin1(key)});
        return value ? std::optional<QString>(value->trimmed()) : std::nullopt;
    };
    const std::optional<QString> model = named("model");
    // The provider's name alone makes no engine: without a model name, or with a blank one,
    // modelName stays unset.
    const std::optional<QString> engine = model && !model->isEmpty() ? joinedModelName(named("provider"), model)
                                                                     : std::nullopt;
    const auto newAsset = [&] {
        GeneratedAsset asset = resultAsset(now, kind, providerName, prompt, generationID);
        asset.modelName = engine;
        return asset;
    };
    const std::vector<QUrl> urls = inspector.mediaURLs();
    // The remote id and the thumbnail are looked up in the payload as a whole, so nothing ties
    // them to one link among several. With two links both assets go without them; with one link
    // they can only belong to it.
    const bool single = urls.size() == 1;
    const std::optional<QString> remoteID = single ? findMediaID(payload) : std::nullopt;
    std::optional<QUrl> thumbnail;
    if (const auto text = findTextValue(payload, QStringLiteral("thumbnail_url")))
        thumbnail = httpsURL(QUrl(*text, QUrl::StrictMode));

    for (const QUrl &url : urls) {
        GeneratedAsset asset = newAsset();
        asset.kind = mediaKindForURL(url, kind, media);
        asset.remoteID = remoteID;
        asset.sourceURL = url;
        // Only a lone video takes the thumbnail.
        if (single && asset.kind == MediaKind::video && thumbnail && thumbnail->isValid())
            asset.thumbnailURL = thumbnail;
        output.assets.push_back(std::move(asset));
    }

    if (const auto *content = payload["content"].asArray(); content && payload.isObject()) {
        for (const auto &item : *content) {
            // A missing "type" is an empty optional, which differs from "image", so such an item
            // is skipped too.
            if (!item.isObject() || memberText(item, "type") != QStringLiteral("image"))
                continue;
            const auto data = memberText(item, "data");
            const auto bytes = data ? decodeStrictBase64(*data) : std::nullopt;
            // Missing or malformed base64 drops this item alone; the other images are still
            // imported.
            if (!bytes)
                continue;
            const QString mimeType = memberText(item, "mimeType").value_or(QStringLiteral("image/png"));
            // A fresh UUID names each file, so images of the same or an earlier result do not
            // overwrite one another.
            const QString path = QDir(m_assetsDirectory).filePath(newUUIDText() + u'.' + imageExtension(mimeType));
            // The file is written before its record is made, so an asset of this loop is added
            // only once its bytes are stored. The flag asks for owner-only access.
            storefiles::writeBytes(path, *bytes, true);
            GeneratedAsset asset = newAsset();
            asset.kind = MediaKind::image;
            asset.localURL = QUrl::fromLocalFile(path);
            output.assets.push_back(std::move(asset));
        }
    }

    // The job id and status are read whether or not media was found, so an answer that only names
    // a running job still yields an output with no assets.
    output.jobID = inspector.firstValue(results.jobIDKeys);
    output.status = inspector.firstValue(results.statusKeys);
    // A catalogue run's answer says whether it is finished in "ready" rather than with a status word: a finished
    // one reads as completed (its media, if any, are above), an unfinished one as still going.
    if (!output.status && inspector.firstValue({QStringLiteral("ready")}) == QStringLiteral("true")
        && !results.completedStatuses.isEmpty())
        output.status = results.completedStatuses.front();
    return output;
}

// Builds the record from a link the caller already has. No payload is searched, so engine, remote
// id and thumbnail stay unset and nothing is written to disk.
GeneratedAsset AssetStore::importToolRunResult(const QUrl &url, CreationKind kind, const QString &providerName,
    const QString &prompt, const std::optional<QUuid> &generationID, const MediaConfiguration &media) const
{
    GeneratedAsset asset = resultAsset(m_clock ? m_clock() : QDateTime::currentDateTimeUtc(), kind, providerName,
        prompt, generationID);
    asset.kind = mediaKindForURL(url, kind, media);
    asset.sourceURL = url;
    return asset;
}

} // namespace tessary
