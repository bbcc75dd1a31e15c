#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>

#include <optional>

namespace tessary {

// What a track's model name says of the engine that made it, lower-cased: the family ("kie", "suno") and the
// engine ("kie-music-v4_5").
struct MusicEngineParts {
    std::optional<QString> family;
    std::optional<QString> engine;

    bool operator==(const MusicEngineParts &) const = default;
};
[[nodiscard]] MusicEngineParts musicEngineParts(const GeneratedAsset &track);
// An engine of the music service: its name begins "kie-".
[[nodiscard]] bool isServiceEngine(const QString &engine);

// A song: a track made by the service's song engine (its engine begins "kie-music"). A track without a model name
// is no song. The library keeps songs and sounds as one kind (audio); this tells them apart wherever a song is named
// as one (the music list, the ready notices, My work's tag).
[[nodiscard]] bool isSong(const GeneratedAsset &track);

} // namespace tessary
