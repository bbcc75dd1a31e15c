#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace tessary {

// The three media of a scene: its picture, its clip and its sound or voice. Stored and sent as its text.
enum class StoryboardMediaType { image, video, audio };

[[nodiscard]] QString storyboardMediaTypeText(StoryboardMediaType type);
// Exact match of "image", "video" or "audio"; any other text (other letter case included) gives none.
[[nodiscard]] std::optional<StoryboardMediaType> storyboardMediaTypeFromText(QStringView text);

// Names the project's own engine in place of a provider's tool.
inline constexpr char kProjectEngineToolName[] = "__vemaris_project_engine__";

// One choice of where a scene's picture, clip or voice is generated: a provider's tool and model, or the project's
// own engine.
struct GenerationSourceOption {
    QUuid providerID;
    QString providerName;
    QString toolName;
    QString model;
    QString label;

    // Provider id (upper-case text), tool and model joined by "|"; name and label take no part in it.
    [[nodiscard]] QString identity() const;
    [[nodiscard]] bool isProjectEngine() const { return toolName == QLatin1String(kProjectEngineToolName); }

    bool operator==(const GenerationSourceOption &) const = default;
};

} // namespace tessary
