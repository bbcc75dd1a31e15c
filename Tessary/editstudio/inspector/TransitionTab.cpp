/*
 * Lays out the controls for the join between one clip and the next and ties them to the document's
 * recipe. The upper block edits the transition that is there, and the tiles below choose a kind.
 * Clicks and slider moves go to the document, and callbacks registered with the bindings read the
 * recipe again to update what is shown. The handlers hold an index and a guarded pointer instead
 * of a copy of the transition, so each one looks up the present state when it runs.
 */
#include "Tessary/editstudio/inspector/TransitionTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

namespace {

// An index outside the segment list gives the same answer as a clip without a transition.
// Callbacks keep their index while the recipe can shrink, so this check stops a late call from
// reading past the end.
std::optional<EditRecipe::Transition> transitionAt(const EditRecipe &recipe, qsizetype index)
{
    if (index < 0 || index >= recipe.segments.size())
        return std::nullopt;
    return recipe.segments[index].transition;
}

} // namespace

TransitionTab::TransitionTab(EditLabDocument &document, InspectorBindings &bindings, qsizetype index, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.transition"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    // The last clip has no cut after it: with three clips, indexes 0 and 1 pass and 2 returns
    // here, leaving just the empty layout.
    if (index < 0 || index + 1 >= document.recipe().segments.size())
        return;
    // The handlers below may be called after the document is destroyed. The pointer is then null
    // and they do nothing.
    QPointer<EditLabDocument> weak(&document);

    // The cut's own transition.
    auto *own = new QWidget(this);
    auto *ownColumn = new QVBoxLayout(own);
    ownColumn->setContentsMargins(0, 0, 0, 0);
    ownColumn->setSpacing(10);
    auto *duration = new StudioSlider(QStringLiteral("Duration"), 0.1, 3, std::nullopt,
                                      [](double value) { return secondsText(value); }, own);
    duration->setObjectName(QStringLiteral("studio.inspector.transition.duration"));
    InspectorBinding length;
    length.read = [index](const EditLabDocument &doc) {
        // A transition without a stored duration and a missing transition both read as half a
        // second, so the slider has a value to show in either case.
        const std::optional<EditRecipe::Transition> transition = transitionAt(doc.recipe(), index);
        return transition ? transition->duration.value_or(0.5) : 0.5;
    };
    length.write = [index](EditLabDocument &doc, double value) {
        // The present kind is passed back with the new length, so moving the slider changes the
        // duration alone. Without a transition nothing is written, and the slider can't create
        // one.
        const std::optional<EditRecipe::Transition> transition = transitionAt(doc.recipe(), index);
        if (transition)
            doc.setTransition(index, transition->kind, editlab::roundedToStep(value, editlab::kCoarseStep));
    };
    bindings.bind(duration, length);
    ownColumn->addWidget(duration);
    auto *actions = new QHBoxLayout;
    auto *all = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Apply to all cuts")), own);
    all->setObjectName(QStringLiteral("studio.inspector.transition.all"));
    all->setFont(uiFont(13, QFont::Medium));
    connect(all, &QAbstractButton::clicked, this, [weak, index] {
        if (weak)
            weak->applyTransitionToAllCuts(transitionAt(weak->recipe(), index));
    });
    auto *remove = new TessaryButton(ButtonKind::quiet, studioText(QStringLiteral("Remove")), own);
    remove->setObjectName(QStringLiteral("studio.inspector.transition.remove"));
    remove->setFont(uiFont(13, QFont::Medium));
    connect(remove, &QAbstractButton::clicked, this, [weak, index] {
        if (weak)
            weak->setTransition(index, std::nullopt, std::nullopt);
    });
    actions->addWidget(all);
    actions->addWidget(remove);
    actions->addStretch(1);
    ownColumn->addLayout(actions);
    // The slider and both buttons are direct children of `own`, although the buttons sit in a
    // nested layout, so this search reaches all three. Parts inside those controls are left out
    // and keep their own visibility.
    bindings.onRefresh(own, [weak, index, own] {
        if (!weak)
            return;
        const bool has = transitionAt(weak->recipe(), index).has_value();
        for (QWidget *child : own->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setVisible(has);
    });
    // The index counts from zero and the heading from one: index 0 reads "Between clip 1 and 2".
    // The casts give the 64-bit integers that %lld stands for.
    const QString heading = editlab::EditLabTexts::format(QStringLiteral("Between clip %lld and %lld"),
                                                          {qint64(index + 1), qint64(index + 2)});
    outer->addWidget(new StudioBlock(heading, own, this));

    // The catalogue.
    QList<StudioTile *> tiles;
    QStringList ids;
    for (const editlab::EditLabEffects::Category &category : editlab::EditLabEffects::transitions()) {
        auto *grid = new QWidget(this);
        // The grid installs itself as the layout of `grid`, which is why the result is dropped
        // here and reached through `grid->layout()` below.
        new StudioGrid(72, grid);
        for (const editlab::EditLabEffects::Entry &entry : category.entries) {
            auto *tile = new StudioTile(entry.name, studioSymbolArt(entry.symbol, StudioColor::dimText), grid);
            tile->setObjectName(QStringLiteral("studio.inspector.transition.tile"));
            // The id is copied into the handler because `entry` refers to a catalogue item and is
            // gone once the loop moves on.
            connect(tile, &StudioTile::activated, this, [weak, index, id = entry.id] {
                if (weak)
                    weak->setTransition(index, id, std::nullopt);
            });
            grid->layout()->addWidget(tile);
            // `tiles` and `ids` grow together, so position i in one belongs to position i in the
            // other. The refresh below relies on that pairing.
            tiles.append(tile);
            ids.append(entry.id);
        }
        outer->addWidget(new StudioBlock(category.title, grid, this));
    }
    bindings.onRefresh(this, [weak, index, tiles, ids] {
        if (!weak)
            return;
        const std::optional<EditRecipe::Transition> transition = transitionAt(weak->recipe(), index);
        // With no transition the test is false for every tile, which clears the whole selection.
        for (qsizetype i = 0; i < tiles.size(); ++i)
            tiles[i]->setSelected(transition && transition->kind == ids[i]);
    });
    outer->addStretch(1);
}

} // namespace tessary::editstudio
