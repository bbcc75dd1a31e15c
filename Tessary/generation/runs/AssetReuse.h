#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessary {

// The address a service can fetch the asset from: the first https one of its source, download and thumbnail
// addresses; local files and plain-http addresses never qualify.
[[nodiscard]] std::optional<QUrl> remoteMediaURL(const GeneratedAsset &asset);

// The catalogue tool that upscales an asset and its arguments.
struct UpscaleRequest {
    QString toolID; // "video_upscale" or "image_upscale"
    JSONValue::Object arguments;

    bool operator==(const UpscaleRequest &) const = default;
};
// The upscale of a picture or clip with a remote address, when the catalogue (its tool ids) offers that tool.
[[nodiscard]] std::optional<UpscaleRequest> upscaleRequest(const GeneratedAsset &asset, const QStringList &catalogToolIDs);

} // namespace tessary
