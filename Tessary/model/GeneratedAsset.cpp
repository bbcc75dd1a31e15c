/*
 * Converts assets between their in-memory form and JSON, singly and as lists. Reading goes through
 * a member reader that knows the type name and reports a bad member by its key; writing builds an
 * object from the required members and then adds the optional ones that have a value. The two
 * directions mirror each other, so a member added to one must be added to the other under the same
 * key and in the same form.
 */
#include "Tessary/model/GeneratedAsset.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

namespace {

// Tells an absent member from a malformed one: without the key the result is empty, while text
// that does not parse as a UUID is reported through the reader.
std::optional<QUuid> optionalUUID(const json::MemberReader &reader, const char *key)
{
    const auto text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    const auto uuid = parseUUID(*text);
    if (!uuid)
        reader.fail(key, "is not a UUID");
    return uuid;
}

// Reads the member as a JSON number first and then requires it to convert to an integer, so a
// number that does not convert is an error and not a missing value.
std::optional<qint64> optionalInteger(const json::MemberReader &reader, const char *key)
{
    const auto number = reader.optionalNumber(key);
    if (!number)
        return std::nullopt;
    const auto integer = checkedInteger(*number);
    if (!integer)
        reader.fail(key, "is not an integer");
    return integer;
}

// This and the overloads below leave an empty optional out of the object instead of writing null,
// so that the optional reads in fromJSON find no member and give an empty value again.
void put(JSONValue::Object &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), *value);
}

void put(JSONValue::Object &object, const char *key, const std::optional<QUuid> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), uuidText(*value));
}

void put(JSONValue::Object &object, const char *key, const std::optional<QUrl> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), json::urlText(*value));
}

// JSON numbers are held as double, so an integer field is converted on the way out. Integers up to
// 2^53 in size pass through exactly.
template<typename Number>
void putNumber(JSONValue::Object &object, const char *key, const std::optional<Number> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), JSONValue(double(*value)));
}

} // namespace

QString rawValue(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("image");
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::audio:
        return QStringLiteral("audio");
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new kind lacks its case.
    return QStringLiteral("image");
}

std::optional<MediaKind> mediaKindFromRawValue(QStringView text)
{
    // Compares with the text that rawValue writes, so each spelling stands in one place. The match
    // is exact: "Image" gives nothing. A new kind must join this list as well, or it could be
    // written but not read back.
    for (const auto kind : {MediaKind::image, MediaKind::video, MediaKind::audio}) {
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
    // Required although it is read as optional: a missing value is reported on the next lines. The
    // dereference that follows relies on `fail` not returning, as does the one for `kind`.
    const auto created = reader.optionalNumber("createdAt");
    if (!created)
        reader.fail("createdAt", "is missing");
    asset.createdAt = dateFromReferenceSeconds(*created);
    asset.generationID = optionalUUID(reader, "generationID");
    asset.sourceProviderID = optionalUUID(reader, "sourceProviderID");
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
    asset.pixelWidth = optionalInteger(reader, "pixelWidth");
    asset.pixelHeight = optionalInteger(reader, "pixelHeight");
    asset.favorite = reader.optionalBoolean("favorite");
    return asset;
}

JSONValue GeneratedAsset::toJSON() const
{
    // These six members are written whatever they hold, even when a text is empty, because
    // fromJSON insists on them.
    JSONValue::Object object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("title"), title},
        {QStringLiteral("providerName"), providerName},
        {QStringLiteral("prompt"), prompt},
    };
    put(object, "generationID", generationID);
    put(object, "sourceProviderID", sourceProviderID);
    put(object, "remoteID", remoteID);
    put(object, "sourceURL", sourceURL);
    put(object, "thumbnailURL", thumbnailURL);
    put(object, "downloadURL", downloadURL);
    put(object, "localURL", localURL);
    put(object, "modelName", modelName);
    put(object, "status", status);
    putNumber(object, "duration", duration);
    put(object, "aspectRatio", aspectRatio);
    putNumber(object, "pixelWidth", pixelWidth);
    putNumber(object, "pixelHeight", pixelHeight);
    // Tests whether a value is present, not whether it is true: a stored false is written as
    // false, and an unset one is left out.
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
    // An exception from one element leaves the function before it returns, so the caller gets the
    // whole list or none of it.
    for (const auto &element : *array)
        assets.push_back(GeneratedAsset::fromJSON(element));
    return assets;
}

JSONValue toJSON(const std::vector<GeneratedAsset> &assets)
{
    JSONValue::Array array;
    // Order is kept, and no assets give an empty array, which generatedAssetsFromJSON accepts,
    // unlike a value that is not an array.
    array.reserve(assets.size());
    for (const auto &asset : assets)
        array.push_back(asset.toJSON());
    return JSONValue(std::move(array));
}

} // namespace tessary
