#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// Readers of the "settings" object of a project-status reply: the engines, providers and labels the open project
// may switch between. Values are read in their plain text because they are sent back when switching; a "settings"
// that is missing or not an object reads as empty. Nothing here throws or logs.
namespace tessary {

// One video engine choice, or none when the value is not an object or has no non-empty "value".
[[nodiscard]] std::optional<VideoEngineChoice> readVideoEngineChoice(const JSONValue &value);
// The video settings of a project-status reply (never fails: missing parts are empty).
[[nodiscard]] ProjectVideoSettings readProjectVideoSettings(const JSONValue::Object &reply);

struct SceneImageSettings {
    std::vector<SceneImageEngine> engines;
    std::optional<QString> provider;
    std::optional<QString> providerLabel;
    bool operator==(const SceneImageSettings &) const = default;
};
// The scene picture engines and the project's picture provider with its label.
[[nodiscard]] SceneImageSettings sceneImageSettings(const JSONValue::Object &reply);
[[nodiscard]] std::vector<SceneImageEngine> projectImageEngines(const JSONValue::Object &reply);
// Engine id to the name shown, for entries whose value is a non-empty string.
[[nodiscard]] std::map<QString, QString> imageEngineLabels(const JSONValue::Object &reply);
// Setting name to its values; an entry whose value is not a list maps to an empty list.
[[nodiscard]] std::map<QString, QStringList> sceneCinematography(const JSONValue::Object &reply);

// A readable label made from an engine id: split at "_" and "-", empty pieces dropped, each piece's first character
// upper-cased, joined with blanks ("north_star_pro" -> "North Star Pro").
[[nodiscard]] QString engineLabel(const QString &id);

} // namespace tessary
