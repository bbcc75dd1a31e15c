/*
 * Lets the user pick, time and spread the animation of a clip, layer or title, one page per phase.
 * The phase text travels through the whole path: it selects the tiles, the slot of the item that
 * animationOf reads and the slot that an edit writes. Anything other than "in" or "out" means the
 * loop, and the helpers here have to agree on that. Tiles, slider and button write to the
 * document, and the refresh callback then brings the widgets in line with the recipe.
 */
#include "Tessary/editstudio/inspector/AnimationTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorPages.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Animation = EditRecipe::Animation;
using Entry = editlab::EditLabEffects::Entry;

namespace {

// Turns rows of id, name and symbol, in that order, into entries. The bytes are read as Latin-1,
// so the tables must keep to that character set.
QList<Entry> entries(std::initializer_list<std::array<const char *, 3>> rows)
{
    QList<Entry> made;
    for (const auto &[id, name, symbol] : rows)
        made.append(Entry{QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(symbol)});
    return made;
}

// Tests for the two named phases instead of "loop", which gives unknown text the same fallback as
// slotOf and animationChoices.
bool isLoop(const QString &phase)
{
    return phase != u"in" && phase != u"out";
}

// Works for any item type with the members animIn, animOut and animLoop, so clips, layers and
// titles share one mapping from phase to slot. The result is a copy; changing it does not change
// the item.
template<typename Item>
std::optional<Animation> slotOf(const Item &item, const QString &phase)
{
    return phase == u"in" ? item.animIn : phase == u"out" ? item.animOut : item.animLoop;
}

} // namespace

// The lists are built on the first call and live until the program ends, so the returned reference
// stays valid. An id is unique within its phase but not across phases: "fade" is both "Fade in"
// and "Fade out", so an id has to be read together with its phase.
const QList<Entry> &animationChoices(const QString &phase)
{
    static const QList<Entry> in = entries({{"fade", "Fade in", "circle.lefthalf.filled"},
                                            {"slide-left", "Slide from right", "arrow.left"},
                                            {"slide-right", "Slide from left", "arrow.right"},
                                            {"slide-up", "Rise", "arrow.up"},
                                            {"slide-down", "Drop", "arrow.down"},
                                            {"zoom-in", "Zoom in", "plus.magnifyingglass"},
                                            {"zoom-out", "Zoom out", "minus.magnifyingglass"},
                                            {"pop", "Pop", "sparkle"},
                                            {"spin", "Spin", "arrow.clockwise"},
                                            {"blur", "Blur in", "drop"},
                                            {"typewriter", "Typewriter", "character.cursor.ibeam"}});
    // "pop" and "typewriter" have no counterpart here, so the In and Out lists cannot be swapped
    // or shared.
    static const QList<Entry> out = entries({{"fade", "Fade out", "circle.righthalf.filled"},
                                             {"slide-left", "Slide to left", "arrow.left"},
                                             {"slide-right", "Slide to right", "arrow.right"},
                                             {"slide-up", "Fly up", "arrow.up"},
                                             {"slide-down", "Sink", "arrow.down"},
                                             {"zoom-in", "Zoom in", "plus.magnifyingglass"},
                                             {"zoom-out", "Shrink", "minus.magnifyingglass"},
                                             {"spin", "Spin", "arrow.counterclockwise"},
                                             {"blur", "Blur out", "drop"}});
    static const QList<Entry> loop = entries({{"pulse", "Pulse", "heart"},
                                              {"shake", "Shake", "waveform.path"},
                                              {"sway", "Sway", "metronome"},
                                              {"float", "Float", "cloud"},
                                              {"flicker", "Flicker", "lightbulb"},
                                              {"rotate", "Rotate", "arrow.triangle.2.circlepath"},
                                              {"ken-burns", "Slow zoom", "arrow.up.left.and.arrow.down.right"}});
    return phase == u"in" ? in : phase == u"out" ? out : loop;
}

// An index that names nothing and an item without an animation in this phase both give nullopt, so
// callers cannot tell them apart and treat both as "None".
std::optional<Animation> animationOf(const EditRecipe &recipe, const EditLabSelection &item, const QString &phase)
{
    using Kind = EditLabSelection::Kind;
    switch (item.kind()) {
    case Kind::segment:
        if (item.index() >= 0 && item.index() < recipe.segments.size())
            return slotOf(recipe.segments[item.index()], phase);
        return std::nullopt;
    case Kind::layer:
        if (const auto *layer = editlab::items::itemAt(recipe.layers, item.index()))
            return slotOf(*layer, phase);
        return std::nullopt;
    case Kind::overlay:
        if (const auto *overlay = editlab::items::itemAt(recipe.overlays, item.index()))
            return slotOf(*overlay, phase);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Replacing an animation keeps its length: going from a 0.8 s fade to a pop stays at 0.8. The
// default of 0.5, or 1.2 for a loop, applies when the phase is empty or its animation stores no
// length.
double chosenAnimationDuration(const std::optional<Animation> &current, const QString &phase)
{
    if (current && current->duration)
        return *current->duration;
    return isLoop(phase) ? 1.2 : 0.5;
}

AnimationTab::AnimationTab(EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                           QWidget *parent)
    : PagedInspectorTab(document, bindings, target, QStringLiteral("studio.inspector.animation"), 12, parent)
{
    QVBoxLayout *layout = column();
    if (!document.isValid(target))
        return;
    // The page key is passed to phasePage as the phase, so these keys must stay the words that the
    // helpers above compare with.
    m_pages = new InspectorPages({{QStringLiteral("in"), QStringLiteral("In")},
                                  {QStringLiteral("out"), QStringLiteral("Out")},
                                  {QStringLiteral("loop"), QStringLiteral("Loop")}},
                                 QStringLiteral("in"), QStringLiteral("studio.inspector.animation."),
                                 [this](const QString &phase) { return phasePage(phase); }, 12, this);
    layout->addWidget(m_pages);
}

QWidget *AnimationTab::phasePage(const QString &phase)
{
    const QPointer<EditLabDocument> weak(m_document);
    const EditLabSelection target = m_target;
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The tiles: none, then the phase's animations.
    auto *grid = new QWidget(page);
    // The grid object is created with the widget as its parent and serves as the layout that
    // addTile later reaches through grid->layout().
    new StudioGrid(72, grid);
    QList<std::pair<StudioTile *, QString>> tiles;
    // This helper captures by reference because it is called only while the page is being built.
    // The click handler inside it lives on and therefore captures by value.
    const auto addTile = [&](const QString &id, const QString &name, const QString &symbol, NamedColor colour) {
        auto *tile = new StudioTile(name, studioSymbolArt(symbol, colour, 20), grid);
        tile->setObjectName(QStringLiteral("studio.inspector.animation.") +
                            (id.isEmpty() ? QStringLiteral("none") : id));
        connect(tile, &StudioTile::activated, this, [weak, target, phase, id] {
            if (!weak)
                return;
            // The "None" tile carries the empty id. It clears the slot and returns before the
            // preview, as there is no animation left to play.
            if (id.isEmpty()) {
                weak->setAnimation(std::nullopt, phase, target);
                return;
            }
            // The present animation is looked up at the click, so a length changed with the slider
            // since the page was built is carried over.
            const Animation chosen{id, chosenAnimationDuration(animationOf(weak->recipe(), target, phase), phase)};
            // The lambda refers to local variables, so the edit must run before this handler
            // returns.
            weak->edit([&](EditRecipe &recipe) { editlab::ops::setAnimation(recipe, chosen, phase, target); });
            // The preview comes after the edit, when the recipe already holds the chosen
            // animation.
            weak->previewAnimation(target, phase);
        });
        grid->layout()->addWidget(tile);
        tiles.append({tile, id});
    };
    addTile(QString(), QStringLiteral("None"), QStringLiteral("nosign"), StudioColor::mutedGrey);
    for (const Entry &entry : animationChoices(phase))
        addTile(entry.id, entry.name, entry.symbol, StudioColor::dimText);
    column->addWidget(grid);

    auto *apply = new TessaryButton(ButtonKind::secondary,
                                    editlab::ops::applyAnimationToAllLabel(m_document->recipe(), target), page);
    apply->setObjectName(QStringLiteral("studio.inspector.animation.apply"));
    apply->setFont(uiFont(13, QFont::Medium));
    connect(apply, &QAbstractButton::clicked, this, [weak, target, phase] {
        // Applies what the phase holds at the click. With "None" selected, an empty optional is
        // handed on.
        if (weak)
            weak->applyAnimationToAll(animationOf(weak->recipe(), target, phase), phase, target);
    });
    auto *applyRow = new QHBoxLayout;
    applyRow->addWidget(apply);
    applyRow->addStretch(1);
    column->addLayout(applyRow);

    const bool loop = isLoop(phase);
    // A loop is timed per cycle and may take up to 5 s, an entry or exit up to 3 s.
    auto *duration = new StudioSlider(loop ? QStringLiteral("Speed (seconds per cycle)") : QStringLiteral("Duration"),
                                      0.1, loop ? 5 : 3, std::nullopt, [](double value) { return secondsText(value); },
                                      page);
    duration->setObjectName(QStringLiteral("studio.inspector.animation.duration"));
    InspectorBinding length;
    length.read = [target, phase](const EditLabDocument &doc) {
        const std::optional<Animation> current = animationOf(doc.recipe(), target, phase);
        return current ? current->duration.value_or(0.5) : 0.5;
    };
    length.write = [target, phase](EditLabDocument &doc, double value) {
        std::optional<Animation> current = animationOf(doc.recipe(), target, phase);
        // Without an animation there is nothing to give a length to, and the slider must not
        // create one.
        if (!current)
            return;
        current->duration = editlab::roundedToStep(value, editlab::kCoarseStep);
        // The key includes the phase, for example "anim-d-in", so the length edits of two phases
        // have different keys.
        doc.edit(QStringLiteral("anim-d-") + phase,
                 [&](EditRecipe &recipe) { editlab::ops::setAnimation(recipe, current, phase, target); });
    };
    m_bindings.bind(duration, length);
    column->addWidget(duration);
    m_bindings.onRefresh(page, [weak, target, phase, tiles, duration, apply] {
        if (!weak)
            return;
        const std::optional<Animation> current = animationOf(weak->recipe(), target, phase);
        for (const auto &[tile, id] : tiles)
            tile->setSelected(current ? current->kind == id : id.isEmpty());
        // Hidden while the phase is empty, so the 0.5 that the read returns in that case is not
        // seen.
        duration->setVisible(current.has_value());
        // The label is computed from the recipe, so it is renewed with each refresh instead of
        // keeping the text from when the page was built.
        apply->setText(editlab::ops::applyAnimationToAllLabel(weak->recipe(), target));
    });
    return page;
}

} // namespace tessary::editstudio
