/*
 * Reads and writes library assets as JSON, picks which of an asset's addresses serves a purpose,
 * and merges a local list with a remote one. Single assets and lists are both read by
 * assetFromJSON, which takes the link reader from its caller so that a list can share one.
 * mergeAssetLists pairs records by remote id and then by mediaKeys, which relies on
 * contentObjectKey to see through different addresses of one file.
 */
#include "Tessary/generation/data/GeneratedAsset.h"

#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/generation/data/StrictURLReader.h"
#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tessary {

// These words are the stored form, and reading compares against this same function. Changing one
// would make assets already written with the old word fail to read.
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
    // Reached only by a value outside the enumerators. With no default label in the switch, a
    // compiler can warn when a new kind is not handled.
    return QStringLiteral("image");
}

namespace {

// One search for both text types of the public overloads. The match is exact, so "Image" gives
// none. A new kind must be added to this list by hand, or it could be written but not read back.
template<typename Text>
std::optional<MediaKind> mediaKindSpelled(Text text)
{
    for (const auto kind : {MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::unknown}) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace

std::optional<MediaKind> mediaKindFromRawValue(QStringView text)
{
    return mediaKindSpelled(text);
}

std::optional<MediaKind> mediaKindFromRawValue(QLatin1StringView text)
{
    return mediaKindSpelled(text);
}

namespace {

// As MemberReader::optionalURL reads a URL; the link keeps its text alone where that is the URL's own.
std::optional<AssetLink> optionalLink(const json::MemberReader &reader, const char *key, StrictURLReader &links)
{
    // None means the member is absent. A present text that is empty or that the link reader
    // refuses fails the whole asset, so a bad address is not mistaken for a missing one.
    const std::optional<QString> text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    std::optional<AssetLink> link = text->isEmpty() ? std::nullopt : links.link(*text);
    if (!link)
        reader.fail(key, "is not a URL");
    return link;
}

void putLink(JSONValue::Object &object, const char *key, const std::optional<AssetLink> &link)
{
    if (link)
        object.emplace(QString::fromLatin1(key), link->text());
}

GeneratedAsset assetFromJSON(const JSONValue &json, StrictURLReader &links)
{
    const json::MemberReader reader(json, "GeneratedAsset");
    GeneratedAsset asset;
    asset.id = reader.uuid("id");
    asset.createdAt = json::referenceDate(reader, "createdAt");
    asset.generationID = json::optionalUUID(reader, "generationID");
    asset.sourceProviderID = json::optionalUUID(reader, "sourceProviderID");
    asset.remoteID = reader.optionalString("remoteID");
    // The word "unknown" is itself a valid kind; a word outside the four fails the asset instead
    // of becoming unknown.
    const auto kind = mediaKindFromRawValue(reader.string("kind"));
    if (!kind)
        reader.fail("kind", "is not a media kind");
    asset.kind = *kind;
    asset.title = reader.string("title");
    asset.sourceURL = optionalLink(reader, "sourceURL", links);
    asset.thumbnailURL = optionalLink(reader, "thumbnailURL", links);
    asset.downloadURL = optionalLink(reader, "downloadURL", links);
    asset.localURL = optionalLink(reader, "localURL", links);
    asset.providerName = reader.string("providerName");
    asset.prompt = reader.string("prompt");
    asset.modelName = reader.optionalString("modelName");
    asset.status = reader.optionalString("status");
    asset.duration = reader.optionalNumber("duration");
    asset.aspectRatio = reader.optionalString("aspectRatio");
    asset.pixelWidth = reader.optionalNumber("pixelWidth");
    asset.pixelHeight = reader.optionalNumber("pixelHeight");
    asset.favorite = reader.optionalBoolean("favorite");
    return asset;
}

} // namespace

// A fresh link reader serves this one asset; for many assets generatedAssetsFromJSON shares one
// between them.
GeneratedAsset GeneratedAsset::fromJSON(const JSONValue &json)
{
    StrictURLReader links;
    return assetFromJSON(json, links);
}

namespace {

// A measurement that is not a finite number (a provider's NaN, a division by zero) cannot be written as JSON; it is
// left out like an absent one, so that one odd value never keeps the whole file from being written.
void putFiniteNumber(JSONValue::Object &object, const char *key, const std::optional<double> &value)
{
    if (value && std::isfinite(*value))
        object.emplace(QString::fromLatin1(key), JSONValue(*value));
}

} // namespace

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
    putLink(object, "sourceURL", sourceURL);
    putLink(object, "thumbnailURL", thumbnailURL);
    putLink(object, "downloadURL", downloadURL);
    putLink(object, "localURL", localURL);
    json::put(object, "modelName", modelName);
    json::put(object, "status", status);
    putFiniteNumber(object, "duration", duration);
    json::put(object, "aspectRatio", aspectRatio);
    putFiniteNumber(object, "pixelWidth", pixelWidth);
    putFiniteNumber(object, "pixelHeight", pixelHeight);
    // This tests whether a value is present, not whether it is true: an explicit false is written,
    // and only an unset favorite is left out.
    if (favorite)
        object.emplace(QStringLiteral("favorite"), *favorite);
    return JSONValue(std::move(object));
}

// The copy on this machine comes first, then the thumbnail, and the source last. The download
// address is not used for previews.
std::optional<AssetLink> GeneratedAsset::previewURL() const
{
    if (localURL)
        return localURL;
    if (thumbnailURL)
        return thumbnailURL;
    return sourceURL;
}

std::optional<QUrl> GeneratedAsset::serverFetchableURL() const
{
    // Only the source is considered; when it does not qualify, no other address takes its place.
    if (!sourceURL || !isFetchableMediaLink(*sourceURL))
        return std::nullopt;
    return sourceURL->url();
}

QString GeneratedAsset::fileExtension() const
{
    // The first address present decides alone. If its name has no usable extension, the kind
    // decides below and the other addresses are not looked at.
    const std::optional<AssetLink> &address = downloadURL ? downloadURL : sourceURL ? sourceURL : localURL;
    if (address) {
        // The extension becomes part of file names: only a short run of ASCII letters and digits is taken.
        const QString name = address->path().section(u'/', -1);
        // The text after the last dot counts: "a.tar.gz" gives "gz" and "clip.MOV" gives "mov". A
        // name without a dot, or one ending in a dot, gives an empty extension and falls through
        // to the kind.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot >= 0 ? name.mid(dot + 1).toLower() : QString();
        // One to five characters pass, so "jpeg" is taken and "torrent" is not. The check runs on
        // the lower-cased text, which is why capitals need no range of their own.
        const bool plain = !extension.isEmpty() && extension.size() < 6
            && std::all_of(extension.begin(), extension.end(),
                           [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
        if (plain)
            return extension;
    }
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("mp4");
    case MediaKind::audio:
        return QStringLiteral("mp3");
    case MediaKind::unknown:
        return QStringLiteral("dat");
    case MediaKind::image:
        break;
    }
    return QStringLiteral("png");
}

namespace {

// Shorter keys ("/video.mp4", "/a/b.png") are too common to prove two records hold the same media.
constexpr qsizetype kShortestMediaKey = 13;

} // namespace

// Texts that two records of the same media are expected to share. On the content storage that is
// the object key, so a resized copy and its original agree. Elsewhere it is the path alone, so
// links that differ only in host or query still match. Thumbnails are left out of the comparison.
QSet<QString> GeneratedAsset::mediaKeys() const
{
    QSet<QString> keys;
    for (const auto *link : {&sourceURL, &downloadURL}) {
        if (!*link || (*link)->isLocalFile())
            continue;
        // link points to an optional, so the first star reaches the optional and the second the
        // AssetLink, which converts to a QUrl.
        const QUrl url = **link;
        const auto objectKey = contentObjectKey(url);
        const QString key = (objectKey ? *objectKey : url.path()).toLower();
        // "/clips/ab.png" has exactly 13 characters and is kept; "/clips/a.png" has 12 and is
        // dropped. An asset with only short paths has no keys and can be paired by remote id
        // alone.
        if (key.size() >= kShortestMediaKey)
            keys.insert(key);
    }
    return keys;
}

// Local order comes first, with matched entries replaced by their remote record, and unmatched
// remote assets follow in their own order. Local A, B and remote B, C give A, B, C, with B taken
// from the remote list. Nothing is sorted here.
std::vector<GeneratedAsset> mergeAssetLists(const std::vector<GeneratedAsset> &local, const std::vector<GeneratedAsset> &remote)
{
    QHash<QString, size_t> remoteIDIndex;
    QHash<QString, size_t> keyIndex;
    // Both indexes keep the first remote asset for an id or key, so a later duplicate does not
    // take over its matches.
    for (size_t position = 0; position < remote.size(); ++position) {
        if (remote[position].remoteID && !remoteIDIndex.contains(*remote[position].remoteID))
            remoteIDIndex.insert(*remote[position].remoteID, position);
        for (const QString &key : remote[position].mediaKeys()) {
            if (!keyIndex.contains(key))
                keyIndex.insert(key, position);
        }
    }

    std::vector<GeneratedAsset> merged;
    merged.reserve(local.size() + remote.size());
    std::vector<bool> used(remote.size(), false);
    for (const GeneratedAsset &asset : local) {
        std::optional<size_t> partner;
        // A shared remote id outranks any shared address. A local asset whose id the remote list
        // does not hold still gets a chance through its keys.
        if (asset.remoteID && remoteIDIndex.contains(*asset.remoteID)) {
            partner = remoteIDIndex.value(*asset.remoteID);
        } else {
            const QSet<QString> ownKeys = asset.mediaKeys();
            // The iteration order of a QSet can differ between runs. Sorting the keys makes the
            // choice repeatable when two keys of one asset lead to different remote assets.
            QStringList keys(ownKeys.begin(), ownKeys.end());
            keys.sort();
            for (const QString &key : keys) {
                if (keyIndex.contains(key)) {
                    partner = keyIndex.value(key);
                    break;
                }
            }
        }
        if (!partner) {
            merged.push_back(asset);
            continue;
        }
        // Another local asset has already brought this remote record into the result; adding it
        // again would show the same work twice.
        if (used[*partner])
            continue;
        used[*partner] = true;
        // The remote record is the base of the result. From the local one only the thumbnail is
        // taken, and only where the remote has none.
        GeneratedAsset copy = remote[*partner];
        if (!copy.thumbnailURL && asset.thumbnailURL)
            copy.thumbnailURL = asset.thumbnailURL;
        merged.push_back(std::move(copy));
    }
    // What no local asset claimed is new to this side and goes at the end.
    for (size_t position = 0; position < remote.size(); ++position) {
        if (!used[position])
            merged.push_back(remote[position]);
    }
    return merged;
}

// All or nothing: a value that is not an array throws, and so does the first element that fails to
// read, so no partial list is returned.
std::vector<GeneratedAsset> generatedAssetsFromJSON(const JSONValue &json)
{
    const auto *array = json.asArray();
    if (!array)
        throw JSONDecodeError("Expected a list of assets");
    std::vector<GeneratedAsset> assets;
    assets.reserve(array->size());
    // The links of a list mostly share a few servers, whose starts are read once.
    StrictURLReader links;
    for (const auto &element : *array)
        assets.push_back(assetFromJSON(element, links));
    return assets;
}

// Keeps the order of the assets, and an empty vector becomes an empty array, which
// generatedAssetsFromJSON reads back as an empty list.
JSONValue toJSON(const std::vector<GeneratedAsset> &assets)
{
    JSONValue::Array array;
    array.reserve(assets.size());
    for (const auto &asset : assets)
        array.push_back(asset.toJSON());
    return JSONValue(std::move(array));
}

} // namespace tessary
