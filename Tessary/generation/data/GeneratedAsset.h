#pragma once

#include "Tessary/generation/data/AssetLink.h"
#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QSet>

#include <optional>
#include <vector>

namespace tessary {

// What a library item holds. Stored as "image", "video", "audio", "unknown" (a provider's item of a kind the
// program does not know).
enum class MediaKind { image, video, audio, unknown };
[[nodiscard]] QString rawValue(MediaKind kind);
[[nodiscard]] std::optional<MediaKind> mediaKindFromRawValue(QStringView text);
[[nodiscard]] std::optional<MediaKind> mediaKindFromRawValue(QLatin1StringView text);

// One library item: a picture, clip or sound made by a provider, linked by URL or kept in the Media folder.
// Stored with member names equal to the field names, dates as seconds since 2001-01-01 UTC, ids as upper-case
// UUID text, URLs as absolute text; absent optional fields are left out, and so is a duration or pixel size that
// is not a finite number.
struct GeneratedAsset {
    QUuid id;
    QDateTime createdAt;
    std::optional<QUuid> generationID;
    std::optional<QUuid> sourceProviderID;
    std::optional<QString> remoteID;
    MediaKind kind = MediaKind::image;
    QString title;
    std::optional<AssetLink> sourceURL;
    std::optional<AssetLink> thumbnailURL;
    std::optional<AssetLink> downloadURL;
    std::optional<AssetLink> localURL;
    QString providerName;
    QString prompt;
    std::optional<QString> modelName;
    std::optional<QString> status;
    std::optional<double> duration;
    std::optional<QString> aspectRatio;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<bool> favorite;

    bool operator==(const GeneratedAsset &) const = default;

    // The picture shown for the asset: the local copy, else the thumbnail, else the source.
    [[nodiscard]] std::optional<AssetLink> previewURL() const;
    // The address a storyboard server is given to fetch the asset itself: its source where the program's media rule
    // takes it (https; plain http only on this computer's loopback, a service running here), the links the Create
    // screen takes from a result. None otherwise: its file is uploaded instead.
    [[nodiscard]] std::optional<QUrl> serverFetchableURL() const;
    // The extension of the asset's media file (lower case, no dot): that of the download, source or local address
    // (the first present) when it is 1 to 5 letters or digits, else by kind ("mp4", "mp3", "png", "dat").
    [[nodiscard]] QString fileExtension() const;
    // The keys by which the same media is recognised under different records (lower case, 13 characters or more):
    // the content storage's object key of the source and download addresses, else their paths.
    [[nodiscard]] QSet<QString> mediaKeys() const;

    // Throws JSONDecodeError naming the member at fault.
    static GeneratedAsset fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// The local list joined with the remote list: local order first, a matched local asset replaced by its remote copy
// (keeping the local thumbnail when the remote one has none), a second local match of the same remote asset
// dropped, then the unmatched remote assets in remote order.
[[nodiscard]] std::vector<GeneratedAsset> mergeAssetLists(
    const std::vector<GeneratedAsset> &local, const std::vector<GeneratedAsset> &remote);

// A list of assets; throws JSONDecodeError unless `json` is an array of readable assets.
[[nodiscard]] std::vector<GeneratedAsset> generatedAssetsFromJSON(const JSONValue &json);
[[nodiscard]] JSONValue toJSON(const std::vector<GeneratedAsset> &assets);

// What one tool result yielded.
struct GenerationOutput {
    std::vector<GeneratedAsset> assets;
    QString rawText;
    std::optional<QString> jobID;
    std::optional<QString> status;

    bool operator==(const GenerationOutput &) const = default;
};

} // namespace tessary
