#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tessary {

// One spoken line of a scene.
struct StoryboardDialogueLine {
    // A local identity, new on every reading: two readings of the same line are different lines.
    QUuid id;
    QString speaker;
    QString text;

    // Any JSON object gives a line (missing keys give empty texts); anything else gives none.
    static std::optional<StoryboardDialogueLine> fromJSON(const JSONValue &value);

    bool operator==(const StoryboardDialogueLine &) const = default;
};

// A scene's narration track, read from the narration keys at the top level of the scene object.
struct SceneNarration {
    std::optional<QUrl> url;
    std::optional<double> duration;
    double offset = 0; // never negative
    std::optional<QString> status; // the optional texts are never empty
    std::optional<QString> error;
    std::optional<QString> delivery;
    std::optional<QString> source;
    bool stale = false;
    QString text;

    static SceneNarration fromJSON(const JSONValue::Object &scene);

    // The narration has a recording of its own, not a slice of the film's master track.
    [[nodiscard]] bool hasOwnTrack() const;

    bool operator==(const SceneNarration &) const = default;
};

} // namespace tessary
