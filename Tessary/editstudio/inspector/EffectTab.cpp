/*
 * Builds the controls for one effect of the recipe: its strength, its length and a grid of kinds
 * to replace it with. The effect is known by its index alone and is looked up again at each read,
 * so the controls follow the recipe and cope with an effect that has gone. Edits go through the
 * document's setters, and the grid's marks are then set from the recipe on refresh.
 */
#include "Tessary/editstudio/inspector/EffectTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

namespace {

// Null when there is no such effect. The pointer leads into the recipe's own list, so use it at
// once and do not keep it across an edit.
const EditRecipe::Effect *effectAt(const EditRecipe &recipe, qsizetype index)
{
    return editlab::items::itemAt(recipe.effects, index);
}

} // namespace

EffectTab::EffectTab(EditLabDocument &document, InspectorBindings &bindings, qsizetype index, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.effect"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    // Used only while the tab is being built; the lambdas capture the index instead. Without an
    // effect the tab stays empty.
    const EditRecipe::Effect *effect = effectAt(document.recipe(), index);
    if (!effect)
        return;
    QPointer<EditLabDocument> weak(&document);

    auto *controls = new QWidget(this);
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *intensity = new StudioSlider(QStringLiteral("Intensity"), 0, 1, std::nullopt,
                                       [](double value) { return percentText(value); }, controls);
    intensity->setObjectName(QStringLiteral("studio.inspector.effect.intensity"));
    InspectorBinding strength;
    // The same 0.6 stands in for an effect without a stored intensity and for one that is gone, so
    // the slider shows 60 percent in both cases. Reading does not write that value into the
    // recipe.
    strength.read = [index](const EditLabDocument &doc) {
        const EditRecipe::Effect *found = effectAt(doc.recipe(), index);
        return found ? found->intensity.value_or(0.6) : 0.6;
    };
    strength.write = [index](EditLabDocument &doc, double value) { doc.setEffectIntensity(value, index); };
    bindings.bind(intensity, strength);
    column->addWidget(intensity);
    // The upper end is the film's length, but at least 10 s: a 4 s film gives 0.2 to 10, a 90 s
    // film 0.2 to 90. It is worked out when the tab is built.
    auto *duration = new StudioSlider(QStringLiteral("Duration"), 0.2, std::max(document.totalDuration(), 10.0),
                                      std::nullopt, [](double value) { return secondsText(value); }, controls);
    duration->setObjectName(QStringLiteral("studio.inspector.effect.duration"));
    InspectorBinding length;
    // Unlike the intensity, the duration is not optional, so 0 is returned only when the effect is
    // gone.
    length.read = [index](const EditLabDocument &doc) {
        const EditRecipe::Effect *found = effectAt(doc.recipe(), index);
        return found ? found->duration : 0.0;
    };
    length.write = [index](EditLabDocument &doc, double value) { doc.setEffectDuration(value, index); };
    bindings.bind(duration, length);
    column->addWidget(duration);
    auto *stretch = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Stretch over the whole film")),
                                      controls);
    stretch->setObjectName(QStringLiteral("studio.inspector.effect.stretch"));
    stretch->setFont(uiFont(13, QFont::Medium));
    // Sends only the index; the document works out the new extent, and the duration slider reads
    // the result through its binding.
    connect(stretch, &QAbstractButton::clicked, this, [weak, index] {
        if (weak)
            weak->stretchEffectOverFilm(index);
    });
    column->addWidget(stretch, 0, Qt::AlignLeft);
    auto *block = new StudioBlock(editlab::EditLabEffects::name(effect->kind, editlab::EditLabEffects::effects()),
                                  controls, this);
    block->setObjectName(QStringLiteral("studio.inspector.effect.block"));
    outer->addWidget(block);

    auto *grid = new QWidget(this);
    // Constructed with the widget as parent, the grid becomes its layout, which is why the pointer
    // is not kept and tiles are added through grid->layout().
    new StudioGrid(72, grid);
    // Parallel lists: tiles[i] stands for the kind ids[i]. Add to both together, or the refresh
    // below marks the wrong tile.
    QList<StudioTile *> tiles;
    QStringList ids;
    // The categories are flattened into one grid in their own order, without headings.
    for (const editlab::EditLabEffects::Category &category : editlab::EditLabEffects::effects()) {
        for (const editlab::EditLabEffects::Entry &entry : category.entries) {
            auto *tile = new StudioTile(entry.name, studioSymbolArt(entry.symbol, StudioColor::dimText), grid);
            tile->setObjectName(QStringLiteral("studio.inspector.effect.tile"));
            // The id is copied into the lambda, because entry is only a reference held for this
            // turn of the loop. The click just writes the new kind; the refresh does the marking.
            connect(tile, &StudioTile::activated, this, [weak, index, id = entry.id] {
                if (weak)
                    weak->setEffectKind(id, index);
            });
            grid->layout()->addWidget(tile);
            tiles.append(tile);
            ids.append(entry.id);
        }
    }
    bindings.onRefresh(grid, [weak, index, tiles, ids, block] {
        if (!weak)
            return;
        // With the effect gone, found is null and every tile is deselected. Otherwise a tile is
        // selected exactly when its id equals the stored kind, so a kind missing from the list
        // leaves the grid unmarked.
        const EditRecipe::Effect *found = effectAt(weak->recipe(), index);
        for (qsizetype i = 0; i < tiles.size(); ++i)
            tiles[i]->setSelected(found && found->kind == ids[i]);
        Q_UNUSED(block);
    });
    outer->addWidget(new StudioBlock(QStringLiteral("Replace with"), grid, this));
    outer->addStretch(1);
}

} // namespace tessary::editstudio
