/*
 * Turns a tool's description into a styled push button, finds a button by its id, and clears a
 * list of them. The list holds plain pointers to widgets made under a Qt parent, so clearing it
 * has to both schedule the widgets for deletion and forget the pointers.
 */
#include "Tessary/storyboard/ui/production/SceneToolButtons.h"

#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>

namespace tessary {

TessaryButton *makeSceneToolButton(const SceneToolButton &spec, const PricingProgress &pricing,
    const std::function<QString(const QString &english)> &text, QWidget *parent)
{
    auto *button = new TessaryButton(spec.primary ? ButtonKind::primary : ButtonKind::secondary, parent);
    button->setFont(uiFont(13, QFont::Medium));
    button->setIcon(symbolIcon(spec.symbol));
    const QString title = text(spec.title);
    button->setText(pricedActionLabel(title, spec.showsPrice, spec.credits, pricing));
    // Named on the accessibility tree as the screen shows it, its price included: the press spends it.
    button->setAccessibleName(button->text());
    button->setEnabled(spec.enabled);
    if (!spec.toolTip.isEmpty())
        button->setToolTip(text(spec.toolTip));
    if (spec.id == SceneToolButton::Id::editClipUnavailable) {
        // Shown faded: it explains why paid editing is not offered here.
        auto *faded = new QGraphicsOpacityEffect(button);
        faded->setOpacity(0.45);
        button->setGraphicsEffect(faded);
    }
    return button;
}

TessaryButton *sceneToolButtonOf(const SceneToolButtonList &buttons, SceneToolButton::Id id)
{
    // The first pair with this id wins; an id the list lacks gives null, so callers have to check
    // the result.
    const auto found = std::find_if(buttons.begin(), buttons.end(), [id](const auto &each) { return each.first == id; });
    return found == buttons.end() ? nullptr : found->second;
}

void dropSceneToolButtons(SceneToolButtonList &buttons)
{
    for (auto &[id, button] : buttons) {
        // Deletion waits for the event loop, so without hiding, an old button could still be seen
        // beside its replacement.
        button->hide();
        button->deleteLater();
    }
    // Emptied at once, since the pointers dangle as soon as the deferred deletions run.
    buttons.clear();
}

} // namespace tessary
