#include "Tessary/model/RemoteLibraryCacheReading.h"

#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/mcp/JSONTexts.h"
#include "Tessary/generation/data/StrictURLReader.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tessary {

namespace {

using json::PullReader;

// The members of an asset, in the order GeneratedAsset::fromJSON checks them, so that a faulty asset is refused
// with the message that reader gives.
enum class AssetField {
    id,
    createdAt,
    generationID,
    sourceProviderID,
    remoteID,
    kind,
    title,
    sourceURL,
    thumbnailURL,
    downloadURL,
    localURL,
    providerName,
    prompt,
    modelName,
    status,
    duration,
    aspectRatio,
    pixelWidth,
    pixelHeight,
    favorite,
};
constexpr std::size_t kAssetFieldCount = std::size_t(AssetField::favorite) + 1;

constexpr std::array<std::string_view, kAssetFieldCount> kAssetFieldNames = {"id", "createdAt", "generationID",
    "sourceProviderID", "remoteID", "kind", "title", "sourceURL", "thumbnailURL", "downloadURL", "localURL",
    "providerName", "prompt", "modelName", "status", "duration", "aspectRatio", "pixelWidth", "pixelHeight", "favorite"};

// Whether a name of the literal's length spells it (the caller has checked the length).
template<std::size_t Size>
bool spells(std::string_view name, const char (&literal)[Size])
{
    return json::sameShortText(name, std::string_view(literal, Size - 1));
}

std::optional<AssetField> fieldNamed(std::string_view name)
{
    switch (name.size()) {
    case 2:
        return spells(name, "id") ? std::optional(AssetField::id) : std::nullopt;
    case 4:
        return spells(name, "kind") ? std::optional(AssetField::kind) : std::nullopt;
    case 5:
        return spells(name, "title") ? std::optional(AssetField::title) : std::nullopt;
    case 6:
        if (spells(name, "prompt"))
            return AssetField::prompt;
        return spells(name, "status") ? std::optional(AssetField::status) : std::nullopt;
    case 8:
        if (spells(name, "remoteID"))
            return AssetField::remoteID;
        if (spells(name, "localURL"))
            return AssetField::localURL;
        if (spells(name, "duration"))
            return AssetField::duration;
        return spells(name, "favorite") ? std::optional(AssetField::favorite) : std::nullopt;
    case 9:
        if (spells(name, "createdAt"))
            return AssetField::createdAt;
        if (spells(name, "sourceURL"))
            return AssetField::sourceURL;
        return spells(name, "modelName") ? std::optional(AssetField::modelName) : std::nullopt;
    case 10:
        return spells(name, "pixelWidth") ? std::optional(AssetField::pixelWidth) : std::nullopt;
    case 11:
        if (spells(name, "downloadURL"))
            return AssetField::downloadURL;
        if (spells(name, "aspectRatio"))
            return AssetField::aspectRatio;
        return spells(name, "pixelHeight") ? std::optional(AssetField::pixelHeight) : std::nullopt;
    case 12:
        if (spells(name, "generationID"))
            return AssetField::generationID;
        if (spells(name, "thumbnailURL"))
            return AssetField::thumbnailURL;
        return spells(name, "providerName") ? std::optional(AssetField::providerName) : std::nullopt;
    case 16:
        return spells(name, "sourceProviderID") ? std::optional(AssetField::sourceProviderID) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// What the last member of each name held: a repeated name counts with its last value, as it does in a parsed
// object, so a fault is only known once the asset is read to its end.
enum class SeenAs : unsigned char {
    absent,
    read,
    null,
    otherKind, // of another JSON kind than the member's
    unreadable, // of its kind, but not a UUID, URL, media kind
};

enum class ExpectedKind { string, number, boolean };

constexpr ExpectedKind expectedKind(AssetField field)
{
    switch (field) {
    case AssetField::createdAt:
    case AssetField::duration:
    case AssetField::pixelWidth:
    case AssetField::pixelHeight:
        return ExpectedKind::number;
    case AssetField::favorite:
        return ExpectedKind::boolean;
    default:
        return ExpectedKind::string;
    }
}

constexpr bool isRequired(AssetField field)
{
    switch (field) {
    case AssetField::id:
    case AssetField::createdAt:
    case AssetField::kind:
    case AssetField::title:
    case AssetField::providerName:
    case AssetField::prompt:
        return true;
    default:
        return false;
    }
}

// Why a member that was seen last as `seen` refuses its asset; none when it is fine.
const char *problemOf(AssetField field, SeenAs seen)
{
    const bool required = isRequired(field);
    switch (seen) {
    case SeenAs::read:
        return nullptr;
    case SeenAs::absent:
        return required ? "is missing" : nullptr;
    case SeenAs::null:
        if (!required)
            return nullptr;
        break;
    case SeenAs::otherKind:
        break;
    case SeenAs::unreadable:
        switch (field) {
        case AssetField::id:
        case AssetField::generationID:
        case AssetField::sourceProviderID:
            return "is not a UUID";
        case AssetField::kind:
            return "is not a media kind";
        default:
            return "is not a URL";
        }
    }
    if (field == AssetField::createdAt)
        return "is not a date";
    switch (expectedKind(field)) {
    case ExpectedKind::number:
        return "is not a number";
    case ExpectedKind::boolean:
        return "is not a boolean";
    case ExpectedKind::string:
        break;
    }
    return "is not a string";
}

class AssetReader {
public:
    explicit AssetReader(StrictURLReader &links) : m_links(links) {}

    // Reads into a new asset, which is left as it stands when the asset is refused.
    void read(PullReader::Value &value, GeneratedAsset &asset)
    {
        if (value.kind() != JSONValue::Kind::Object)
            throw JSONDecodeError("GeneratedAsset: expected a JSON object");
        std::array<SeenAs, kAssetFieldCount> seen{};
        value.members([&](std::string_view name, PullReader::Value &member) {
            const std::optional<AssetField> field = fieldNamed(name);
            if (field)
                seen[std::size_t(*field)] = take(asset, *field, member);
        });
        for (std::size_t at = 0; at < kAssetFieldCount; ++at) {
            if (const char *problem = problemOf(AssetField(at), seen[at]))
                throw JSONDecodeError(std::string("GeneratedAsset: member \"") + std::string(kAssetFieldNames[at]) + "\" "
                    + problem);
        }
    }

private:
    // Reads one member into the asset; a null clears what an earlier member of the same name set.
    SeenAs take(GeneratedAsset &asset, AssetField field, PullReader::Value &member)
    {
        const JSONValue::Kind kind = member.kind();
        if (kind == JSONValue::Kind::Null) {
            member.null();
            clear(asset, field);
            return SeenAs::null;
        }
        switch (expectedKind(field)) {
        case ExpectedKind::number:
            if (kind != JSONValue::Kind::Number)
                return SeenAs::otherKind;
            setNumber(asset, field, member.number());
            return SeenAs::read;
        case ExpectedKind::boolean:
            if (kind != JSONValue::Kind::Bool)
                return SeenAs::otherKind;
            asset.favorite = member.boolean();
            return SeenAs::read;
        case ExpectedKind::string:
            break;
        }
        if (kind != JSONValue::Kind::String)
            return SeenAs::otherKind;
        switch (field) {
        case AssetField::id:
            return setUUID(asset.id, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::generationID:
            return setUUID(asset.generationID, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::sourceProviderID:
            return setUUID(asset.sourceProviderID, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::sourceURL:
            return setURL(asset.sourceURL, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::thumbnailURL:
            return setURL(asset.thumbnailURL, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::downloadURL:
            return setURL(asset.downloadURL, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::localURL:
            return setURL(asset.localURL, member) ? SeenAs::read : SeenAs::unreadable;
        case AssetField::kind:
            return setKind(asset, member) ? SeenAs::read : SeenAs::unreadable;
        default:
            return setText(asset, field, member.string()) ? SeenAs::read : SeenAs::unreadable;
        }
    }

    static void setNumber(GeneratedAsset &asset, AssetField field, double number)
    {
        switch (field) {
        case AssetField::createdAt:
            asset.createdAt = dateFromReferenceSeconds(number);
            return;
        case AssetField::duration:
            asset.duration = number;
            return;
        case AssetField::pixelWidth:
            asset.pixelWidth = number;
            return;
        case AssetField::pixelHeight:
            asset.pixelHeight = number;
            return;
        default:
            return;
        }
    }

    // Whether the text is of its member's form.
    static bool setText(GeneratedAsset &asset, AssetField field, QString text)
    {
        switch (field) {
        case AssetField::remoteID:
            asset.remoteID = std::move(text);
            return true;
        case AssetField::title:
            asset.title = std::move(text);
            return true;
        case AssetField::providerName:
            asset.providerName = std::move(text);
            return true;
        case AssetField::prompt:
            asset.prompt = std::move(text);
            return true;
        case AssetField::modelName:
            asset.modelName = std::move(text);
            return true;
        case AssetField::status:
            asset.status = std::move(text);
            return true;
        case AssetField::aspectRatio:
            asset.aspectRatio = std::move(text);
            return true;
        default:
            return true;
        }
    }

    static bool setKind(GeneratedAsset &asset, PullReader::Value &member)
    {
        const std::optional<std::string_view> plain = member.plainText();
        const std::optional<MediaKind> kind = plain
            ? mediaKindFromRawValue(QLatin1StringView(plain->data(), qsizetype(plain->size())))
            : mediaKindFromRawValue(member.string());
        if (kind)
            asset.kind = *kind;
        return kind.has_value();
    }

    // Read from the UTF-8 where it holds no escape, so that no text is made of it.
    template<typename Target>
    static bool setUUID(Target &target, PullReader::Value &member)
    {
        const std::optional<std::string_view> plain = member.plainText();
        const std::optional<QUuid> uuid = plain
            ? parseUUID(QLatin1StringView(plain->data(), qsizetype(plain->size())))
            : parseUUID(member.string());
        if (uuid)
            target = *uuid;
        return uuid.has_value();
    }

    // As json::parseURL reads a URL: not empty, and valid as QUrl's strict mode reads it. No URL is kept: the link
    // keeps its text and makes its URL when asked.
    bool setURL(std::optional<AssetLink> &target, PullReader::Value &member)
    {
        // Most links are plain ASCII, their text made straight from their bytes; the rest are decoded and read whole.
        if (const std::optional<std::string_view> plain = member.plainText()) {
            if (std::optional<QString> text = m_links.plainLinkText(*plain)) {
                target = AssetLink::fromCheckedText(*std::move(text));
                return true;
            }
        }
        member.string(m_scratch);
        if (m_scratch.isEmpty())
            return false;
        std::optional<AssetLink> link = m_links.link(m_scratch);
        if (!link)
            return false;
        target = *std::move(link);
        return true;
    }

    static void clear(GeneratedAsset &asset, AssetField field)
    {
        switch (field) {
        case AssetField::generationID:
            asset.generationID.reset();
            return;
        case AssetField::sourceProviderID:
            asset.sourceProviderID.reset();
            return;
        case AssetField::remoteID:
            asset.remoteID.reset();
            return;
        case AssetField::sourceURL:
            asset.sourceURL.reset();
            return;
        case AssetField::thumbnailURL:
            asset.thumbnailURL.reset();
            return;
        case AssetField::downloadURL:
            asset.downloadURL.reset();
            return;
        case AssetField::localURL:
            asset.localURL.reset();
            return;
        case AssetField::modelName:
            asset.modelName.reset();
            return;
        case AssetField::status:
            asset.status.reset();
            return;
        case AssetField::duration:
            asset.duration.reset();
            return;
        case AssetField::aspectRatio:
            asset.aspectRatio.reset();
            return;
        case AssetField::pixelWidth:
            asset.pixelWidth.reset();
            return;
        case AssetField::pixelHeight:
            asset.pixelHeight.reset();
            return;
        case AssetField::favorite:
            asset.favorite.reset();
            return;
        default:
            return; // a required member: null refuses the asset anyway
        }
    }

    StrictURLReader &m_links;
    QString m_scratch;
};

// The assets in one list of the right size, without counting them first (another walk over the whole list): once
// the first few are read, the room for the rest is judged by what is left of the text. The list is most of the
// text; should more follow it, the room left over is given back.
std::vector<GeneratedAsset> readAssets(PullReader &reader, PullReader::Value &array, AssetReader &assetReader)
{
    constexpr std::size_t kSample = 256;
    std::vector<GeneratedAsset> assets;
    assets.reserve(kSample);
    const std::size_t start = reader.offset();
    array.elements([&](PullReader::Value &element) {
        if (assets.size() == kSample) {
            const std::size_t read = std::max<std::size_t>(reader.offset() - start, 1);
            const std::size_t left = reader.size() - std::min(reader.offset(), reader.size());
            const std::size_t expected = kSample + kSample * left / read + kSample / 4;
            assets.reserve(expected);
            // A few hundred bytes an asset in one allocation: faulted in by huge pages where the system offers
            // them rather than by thousands of small ones.
            adviseHugePages(assets.data(), expected * sizeof(GeneratedAsset));
        }
        assetReader.read(element, assets.emplace_back());
    });
    if (assets.capacity() > assets.size() + assets.size() / 4 + kSample)
        assets.shrink_to_fit();
    return assets;
}

} // namespace

RemoteLibraryCacheSnapshot readRemoteLibraryCache(const QByteArray &utf8)
{
    // A large library's records and texts are tens of megabytes of small blocks from this thread's heap: faulted
    // in 4 KB at a time, the faults cost about a quarter of the read.
    if (utf8.size() >= (qsizetype(4) << 20))
        adviseHugePagesForHeap();
    PullReader reader(utf8);
    // The assets as read, while "assets" was last an array; the other members the snapshot reads, as values for
    // fromJSON (a few accounts and totals).
    std::optional<std::vector<GeneratedAsset>> assets;
    JSONValue::Object rest;
    StrictURLReader links;
    AssetReader assetReader(links);
    reader.read([&](PullReader::Value &root) {
        if (root.kind() != JSONValue::Kind::Object)
            throw JSONDecodeError("RemoteLibraryCacheSnapshot: expected a JSON object");
        root.members([&](std::string_view name, PullReader::Value &member) {
            if (name == "assets" && member.kind() == JSONValue::Kind::Array) {
                assets = readAssets(reader, member, assetReader);
                rest.insert_or_assign(QStringLiteral("assets"), JSONValue(JSONValue::Array()));
                return;
            }
            if (name == "assets" || name == "accounts" || name == "totals" || name == "syncedAt") {
                if (name == "assets")
                    assets.reset();
                rest.insert_or_assign(QString::fromUtf8(name.data(), qsizetype(name.size())), member.value());
            }
        });
    });
    RemoteLibraryCacheSnapshot snapshot = RemoteLibraryCacheSnapshot::fromJSON(JSONValue(std::move(rest)));
    if (assets)
        snapshot.assets = std::move(*assets);
    return snapshot;
}

} // namespace tessary
