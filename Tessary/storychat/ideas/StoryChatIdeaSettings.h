#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>

namespace tessary {

// The five settings of a story-chat film that steer its director: aspect ratio ("9:16", "16:9" or "1:1"), the
// language of the voice-over and of the director's replies, the visual style (a style option's value or a free
// description; empty for none), the scenario model (empty: the service's default) and the scenario effort ("low",
// "medium", "high" or "max").
struct StoryChatIdeaSettings {
    QString aspect = QStringLiteral("9:16");
    QString language = QStringLiteral("ru");
    QString style;
    QString model;
    QString effort = QStringLiteral("low");

    // The settings a project document names (as the "project" or "project_settings" resource reads): "aspect_ratio",
    // "language", and "style", "scenario_model" and "ai_effort" of its "metadata" object. A field that is absent
    // or not a string, number or bool keeps its default; a number or bool counts as its text. Never fails.
    [[nodiscard]] static StoryChatIdeaSettings fromProject(const JSONValue::Object &project);

    // The parameters of "update_project_settings" that carry these settings over `saved`: "aspect_ratio",
    // "language" and "style" when they differ (an empty style goes as ""), "scenario_model" when it differs and is
    // not empty (the service keeps its model otherwise), each as a string. The effort has an action of its own.
    [[nodiscard]] JSONValue::Object parameters(const StoryChatIdeaSettings &saved) const;

    // The stored form: an object with the five keys, all strings. Reading needs all five as strings (decode
    // throws JSONDecodeError, fromJSON gives none); other keys are ignored.
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] static StoryChatIdeaSettings decode(const JSONValue &value);
    [[nodiscard]] static std::optional<StoryChatIdeaSettings> fromJSON(const JSONValue &value);

    bool operator==(const StoryChatIdeaSettings &) const = default;
};

} // namespace tessary
