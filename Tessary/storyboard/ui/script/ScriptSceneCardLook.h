#pragma once

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/ui/Appearance.h"

#include <QString>

namespace tessary::script_scene_card {

// The measures a scene of the script review is drawn with, shared by its card and by the inline editor that takes
// the card's place, so opening a scene for editing keeps its corners and insets.
inline constexpr qreal kRadius = 20;
inline constexpr int kPadding = 18;
inline constexpr int kSpacing = 12;

// A text of the interface in the language chosen now.
[[nodiscard]] inline QString localText(const char *key)
{
    return applicationText(QString::fromUtf8(key), AppLanguage::current());
}

// The colour scheme the application shows now.
[[nodiscard]] inline ColorScheme scheme()
{
    return Appearance::instance().colorScheme();
}

} // namespace tessary::script_scene_card
