#include "Tessary/generation/data/GeneratedAsset.h"

#include "Tessary/storyboard/data/StoredRecordReading.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

QString rawValue(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("image");
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::audio:
        return QStringLiteral("audio");
    case MediaKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("image");
}

std::optional<MediaKind> mediaKindFromRawValue(QStringView text)
{
    for (const auto kind : {MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::unknown}) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

GeneratedAsset GeneratedAsset::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "GeneratedAsset");
    GeneratedAsset asset;
    asset.id = reader.uuid("id");
    const auto created = reader.optionalNumber("createdAt");
    if (!created)
        reader.fail("createdAt", "is missing");
    asset.createdAt = dateFromReferenceSeconds(*created);
    asset.generationID = json::optionalUUID(reader, "generationID");
    asset.sourceProviderID = json::optionalUUID(reader, "sourceProviderID");
    asset.remoteID = reader.optionalString("remoteID");
    const auto kind = mediaKindFromRawValue(reader.string("kind"));
    if (!kind)
        reader.fail("kind", "is not a media kind");
    asset.kind = *kind;
    asset.title = reader.string("title");
    asset.sourceURL = reader.optionalURL("sourceURL");
    asset.thumbnailURL = reader.optionalURL("thumbnailURL");
    asset.downloadURL = reader.optionalURL("downloadURL");
    asset.localURL = reader.optionalURL("localURL");
    asset.providerName = reader.string("providerName");
    asset.prompt = reader.string("prompt");
    asset.modelName = reader.optionalString("modelName");
    asset.status = reader.optionalString("status");
    asset.duration = reader.optionalNumber("duration");
    asset.aspectRatio = reader.optionalString("aspectRatio");
    asset.pixelWidth = json::optionalInteger(reader, "pixelWidth");
    asset.pixelHeight = json::optionalInteger(reader, "pixelHeight");
    asset.favorite = reader.optionalBoolean("favorite");
    return asset;
}

JSONValue GeneratedAsset::toJSON() const
{
    JSONValue::Object object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("title"), title},
        {QStringLiteral("providerName"), providerName},
        {QStringLiteral("prompt"), prompt},
    };
    json::put(object, "generationID", generationID);
    json::put(object, "sourceProviderID", sourceProviderID);
    json::put(object, "remoteID", remoteID);
    json::put(object, "sourceURL", sourceURL);
    json::put(object, "thumbnailURL", thumbnailURL);
    json::put(object, "downloadURL", downloadURL);
    json::put(object, "localURL", localURL);
    json::put(object, "modelName", modelName);
    json::put(object, "status", status);
    json::putNumber(object, "duration", duration);
    json::put(object, "aspectRatio", aspectRatio);
    json::putNumber(object, "pixelWidth", pixelWidth);
    json::putNumber(object, "pixelHeight", pixelHeight);
    if (favorite)
        object.emplace(QStringLiteral("favorite"), *favorite);
    return JSONValue(std::move(object));
}

std::vector<GeneratedAsset> generatedAssetsFromJSON(const JSONValue &json)
{
    const auto *array = json.asArray();
    if (!array)
        throw JSONDecodeError("Expected a list of assets");
    std::vector<GeneratedAsset> assets;
    assets.reserve(array->size());
    for (const auto &element : *array)
        assets.push_back(GeneratedAsset::fromJSON(element));
    return assets;
}

JSONValue toJSON(const std::vector<GeneratedAsset> &assets)
{
    JSONValue::Array array;
    array.reserve(assets.size());
    for (const auto &asset : assets)
        array.push_back(asset.toJSON());
    return JSONValue(std::move(array));
}

} // namespace tessary
