#pragma once

#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace tessary {

class TessaryButton;

// The buttons of a scene's tools as the cards and the scene inspector show them: primary or secondary, 13 px medium,
// the symbol, the title with its price suffix (or the calculating or unavailable mark), the tooltip; "Edit clip ·
// price unavailable" faded. `text` puts an English key into the interface language. What a click does is the
// caller's.
[[nodiscard]] TessaryButton *makeSceneToolButton(const SceneToolButton &spec, const PricingProgress &pricing,
    const std::function<QString(const QString &english)> &text, QWidget *parent);

// Buttons made for a list of tools, each with its action.
using SceneToolButtonList = std::vector<std::pair<SceneToolButton::Id, TessaryButton *>>;
[[nodiscard]] TessaryButton *sceneToolButtonOf(const SceneToolButtonList &buttons, SceneToolButton::Id id);
// Hides the buttons and deletes them later (the one whose click changed the tools may still be in its signal).
void dropSceneToolButtons(SceneToolButtonList &buttons);

} // namespace tessary
