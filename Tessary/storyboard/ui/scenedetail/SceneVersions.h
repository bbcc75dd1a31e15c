#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// One kept version of a scene's clip (a take) or frame: the address it is chosen by, its number, and whether it is
// the one in the film.
struct SceneVersion {
    QString url;
    qint64 number = 0;
    bool current = false;

    bool operator==(const SceneVersion &) const = default;
};

// The versions of a scene's detail object, in order: "takes" for the clip, "frames" for the frame. An entry that is
// not an object, or whose "url" is no text, number or bool, is left out; a number address is its plain digits (it goes
// back to the server). "v" is a number or a wholly numeric text, its fraction dropped; anything else, or a value that
// is not finite or past 2^53, is 0. Only the bool true makes a version current.
[[nodiscard]] std::vector<SceneVersion> sceneVersions(const std::optional<JSONValue::Object> &detail, bool clip);

} // namespace tessary
