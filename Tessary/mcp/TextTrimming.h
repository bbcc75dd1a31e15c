#pragma once

#include <QString>

namespace tessary {

// The text without the spaces and tabs at either end; line breaks and other white space stay.
[[nodiscard]] QString trimmedOfSpacesAndTabs(const QString &text);

} // namespace tessary
