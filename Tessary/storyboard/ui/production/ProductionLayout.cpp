/*
 * Turns the loaded film and the view's state into layout decisions through small predicates that
 * build on one another. The unsupported, writing and review checks feed showsBatchToolbar, which
 * feeds showsWebLayout and through it productionLayout, so a new toolbar condition also moves the
 * choice between web and rail. The inspector has its own chain: visibility decides placement and
 * inset, while inspectorContent picks a subject whose id inspectorSummary resolves again into
 * words. Nothing is kept between calls, so results agree with each other only when they are asked
 * with the same inputs, view and board.
 */
#include "Tessary/storyboard/ui/production/ProductionLayout.h"

#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"

#include <algorithm>
#include <initializer_list>

namespace tessary {

namespace {

// The comparison is exact and case-sensitive: "Frames" does not match "frames".
bool isOneOf(const QString &value, std::initializer_list<const char *> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&value](const char *id) { return value == QLatin1String(id); });
}

// The workspace state holds one case at a time, so this and failed() are never both true for the
// same inputs.
bool unsupported(const ProductionInputs &inputs)
{
    return inputs.workspaceState.which == StoryboardWorkspaceState::Case::unsupportedMode;
}

bool failed(const ProductionInputs &inputs)
{
    return inputs.workspaceState.which == StoryboardWorkspaceState::Case::failed;
}

// The stages the inspector serves.
bool inspectedStage(const QString &stage)
{
    return isOneOf(stage, {"script", "cast", "references", "frames", "videos", "export"});
}

// The result points into `items`, so it is valid only until that vector changes or goes away. With
// duplicate keys the first item wins.
template<typename Item, typename Key>
const Item *findBy(const std::vector<Item> &items, const std::optional<QString> &wanted, Key key)
{
    if (!wanted)
        return nullptr;
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item &item) { return key(item) == *wanted; });
    return found == items.end() ? nullptr : &*found;
}

// The inspected item: the one `wanted` names, else (none named, or one no longer there) the first of the list; none
// for an empty list.
template<typename Item, typename Key>
const Item *inspectedOrFirst(const std::vector<Item> &items, const std::optional<QString> &wanted, Key key)
{
    if (const Item *found = findBy(items, wanted, key))
        return found;
    return items.empty() ? nullptr : &items.front();
}

} // namespace

bool isWritingScript(const ProductionInputs &inputs)
{
    // The snapshot is tested first because its status is read through it.
    return inputs.snapshot && isScriptBeingWritten(inputs.snapshot->status);
}

bool needsScriptReview(const ProductionLayoutState &view)
{
    // A pending mark is ignored while embedded, so there it neither holds back the batch toolbar
    // nor replaces the step.
    return !view.embeddedStage && view.scriptReviewPending;
}

bool showsWebLayout(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    return !view.embeddedStage && showsBatchToolbar(inputs, view);
}

bool showsBatchToolbar(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    return !unsupported(inputs) && !inputs.scenes.empty() && !isWritingScript(inputs) && !needsScriptReview(view);
}

ProductionLayout productionLayout(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    // Only the presence of an embedded stage counts, not its name, and it wins even over an
    // unsupported project. The rail is what remains stand-alone: no scenes, a script being
    // written, a pending review or an unsupported project.
    if (view.embeddedStage)
        return ProductionLayout::embedded;
    return showsWebLayout(inputs, view) ? ProductionLayout::web : ProductionLayout::rail;
}

bool showsInspector(const ProductionInputs &, const ProductionLayoutState &view)
{
    // The stage tested is `activeStage`; `embeddedStage` only tells that the view is embedded. The
    // film's data plays no part, so the inspector can show before any scene is loaded.
    return view.embeddedStage && view.inspectorVisible && inspectedStage(view.activeStage);
}

InspectorPlacement inspectorPlacement(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    if (!showsInspector(inputs, view))
        return InspectorPlacement::none;
    return view.windowNarrow ? InspectorPlacement::floating : InspectorPlacement::column;
}

bool inspectorHasRoom(const ProductionLayoutState &view)
{
    // In a narrow window the limit is 348 + 560 = 908: a width of 908 leaves exactly 560 and has
    // room, 907 leaves 559 and has none.
    return !view.windowNarrow || view.productionWidth - kInspectorWidth >= kInspectorMinimumContentWidth;
}

qreal inspectorInset(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    // A narrow production width of 908 gives an inset of 348. At 900 only 552 would remain, so the
    // inset is 0 although the placement is still floating.
    return showsInspector(inputs, view) && view.windowNarrow && inspectorHasRoom(view) ? kInspectorWidth : 0;
}

// An unsupported project falls into the rail form too, so the layout test alone would not keep the
// dock away from it.
bool showsFloatingDock(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    // A project this program cannot show offers nothing to make.
    return !unsupported(inputs) && productionLayout(inputs, view) == ProductionLayout::rail
        && isOneOf(view.activeStage, {"characters", "frames", "videos"});
}

InspectorContent inspectorContent(const ProductionInputs &inputs, const ProductionLayoutState &view,
    const StoryboardReferenceBoard &board)
{
    using Kind = InspectorContent::Kind;
    const ProductionState::Inspector &inspected = view.inspector;
    const QString &stage = view.activeStage;
    if (stage == QLatin1String("cast")) {
        if (const auto *character = inspectedOrFirst(inputs.characters, inspected.inspectedCharacterID,
                [](const StoryboardCharacter &item) { return item.id; }))
            return {Kind::character, character->id};
    } else if (stage == QLatin1String("references")) {
        // A proposed slot only when it is named; else the named card or the first; else the first proposal.
        const auto slotID = [](const StoryboardReferenceSlot &slot) { return slot.id(); };
        if (const auto *slot = findBy(board.referenceSlots, inspected.inspectedReferenceID, slotID))
            return {Kind::slot, slot->id()};
        // An id that names nothing falls back to a card before any proposal: with cards c1 and c2
        // and slot s1, a stale id gives c1. The slot s1 is reached that way only when there are no
        // cards.
        if (const auto *card = inspectedOrFirst(board.cards, inspected.inspectedReferenceID,
                [](const StoryboardReferenceCard &item) { return item.id; }))
            return {Kind::reference, card->id};
        if (!board.referenceSlots.empty())
            return {Kind::slot, board.referenceSlots.front().id()};
    } else if (isOneOf(stage, {"frames", "videos"})) {
        // Both stages read the same inspected scene id, so the chosen scene stays inspected when
        // the user moves between them.
        if (const auto *scene = inspectedOrFirst(inputs.scenes, inspected.inspectedSceneID,
                [](const StoryboardScene &item) { return item.id; }))
            return {Kind::scene, scene->id};
    }
    // Reached from the other stages and also from a stage above whose list is empty.
    return {Kind::filmProgress, {}};
}

InspectorSummary inspectorSummary(const InspectorContent &content, const ProductionInputs &inputs,
    const StoryboardReferenceBoard &board)
{
    using Kind = InspectorContent::Kind;
    const std::optional<QString> id(content.id);
    // The id is looked up afresh, so the subject may have left its list since the content was
    // chosen. Such a case breaks out to the film's overview below.
    switch (content.kind) {
    case Kind::character:
        // The empty braces leave `numbers` unset, which marks names and descriptions as the film's
        // own words, to be shown without a lookup.
        if (const auto *character = findBy(inputs.characters, id, [](const StoryboardCharacter &item) { return item.id; }))
            return {{character->name, {}},
                {character->appearance.isEmpty() ? character->description : character->appearance, {}}};
        break;
    case Kind::slot:
        if (const auto *slot = findBy(board.referenceSlots, id, [](const StoryboardReferenceSlot &item) { return item.id(); }))
            return {{slot->name, {}}, {slot->prompt, {}}};
        break;
    case Kind::reference:
        if (const auto *card = findBy(board.cards, id, [](const StoryboardReferenceCard &item) { return item.id; }))
            return {{card->title, {}}, {card->description, {}}};
        break;
    case Kind::scene:
        // The number travels apart from the text, so the lookup key is the same for each scene.
        if (const auto *scene = findBy(inputs.scenes, id, [](const StoryboardScene &item) { return item.id; }))
            return {{QStringLiteral("Scene %lld"), std::vector<qint64>{sceneNumber(scene->position)}},
                {scene->promptPreview, {}}};
        break;
    case Kind::filmProgress:
        break;
    }
    const FilmSceneCounts counts = filmSceneCounts(inputs.scenes);
    // An empty but set vector differs from an unset one: the title has no numbers to fill in, yet
    // must still be looked up. The three counts follow the order of the placeholders, so 12, 7 and
    // 3 read "12 scenes · 7 drawn · 3 shot".
    return {{QStringLiteral("Film progress"), std::vector<qint64>{}},
        {QStringLiteral("%lld scenes · %lld drawn · %lld shot"), std::vector<qint64>{counts.inFilm, counts.drawn, counts.shot}}};
}

StageContent stageContent(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    using Main = StageContent::Main;
    StageContent content;
    const bool embedded = view.embeddedStage.has_value();
    // The bar and the banner are decided apart from `main`: an embedded view whose load failed
    // with scenes still present gets the bar, the banner and the step together.
    content.summaryBar = embedded && !inputs.scenes.empty();
    if (embedded && failed(inputs))
        content.failedBanner = inputs.workspaceState.text;
    // The order of the branches matters. The last two are reached only with a supported project,
    // loaded scenes, a finished script and no pending review, which are the conditions of
    // showsWebLayout; productionLayout therefore answers web for the script step as well.
    if (unsupported(inputs))
        content.main = Main::unsupported;
    else if (embedded)
        content.main = inputs.scenes.empty() && failed(inputs) ? Main::nothing : Main::step;
    else if (inputs.scenes.empty() || isWritingScript(inputs))
        content.main = Main::scriptState;
    else if (needsScriptReview(view))
        content.main = Main::scriptReview;
    else if (view.activeStage == QLatin1String("script"))
        content.main = Main::scriptStep;
    else
        content.main = Main::webLayout;
    return content;
}

QString nextBatchKind(const ProductionInputs &inputs)
{
    // Uses the same counts as the inspector's overview, so the offered batch and the numbers shown
    // there rest on one source.
    return filmNextStep(filmSceneCounts(inputs.scenes));
}

} // namespace tessary
