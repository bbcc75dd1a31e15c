#pragma once

#include <QString>

namespace tessary {

// A text of the film screens and the director chat in the interface language, by its key in the text tables.
[[nodiscard]] QString storyChatText(const char *key);

} // namespace tessary
