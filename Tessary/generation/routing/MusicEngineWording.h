#pragma once

#include <QString>

namespace tessary {

// Replaces mentions of the music engine's brand in texts shown to the person: the brand before a version number
// goes ("v4.5 failed"), any other mention becomes "the music engine" ("The music engine" at the start).
[[nodiscard]] QString musicEngineWording(const QString &text);

} // namespace tessary
