// A scene card's tools: the step's action row, the clip tool grid, the situational actions, the "Scene operations"
// menu, where Watch takes a scene and the guard of the scene open in place; then the tools as drawn offscreen.
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/production/SceneToolbox.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"
#include "Tessary/ui/TessaryButton.h"

#include "tests/storyboard/ui/SceneMediaFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>

using namespace tessary;
using Id = SceneToolButton::Id;
using Op = SceneOperation::Id;

namespace {

// Builds the scene these tests share from the media fixture. Position counts from 0, so the 2 set
// here is shown as "Scene 3" by the Watch test. The two prompts differ in text so that a test can
// tell whether a frame's or a clip's prompt was taken.
StoryboardScene scene(const char *uid, bool frame, bool clip)
{
    StoryboardScene made = test::sceneWithMedia(uid, frame, clip);
    made.promptPreview.clear();
    made.position = 2;
    made.imagePrompt = QStringLiteral("A tram passes.");
    made.videoPrompt = QStringLiteral("Light sweeps left to right.");
    return made;
}

// Inputs with nothing in the way: both sources present, insert and delete allowed. No price, busy
// flag or held call is set, so a test changes just the field it is about. A default
// SceneToolInputs, by contrast, leaves the frame and clip buttons disabled.
SceneToolInputs ready()
{
    SceneToolInputs inputs;
    inputs.hasFrameSource = inputs.hasVideoSource = true;
    inputs.canInsert = inputs.canDelete = true;
    return inputs;
}

// Keeps the order of the buttons, so comparing the result with a list checks which buttons a rule
// gives and also where they stand.
std::vector<Id> ids(const std::vector<SceneToolButton> &buttons)
{
    std::vector<Id> found;
    for (const SceneToolButton &button : buttons)
        found.push_back(button.id);
    return found;
}

// The id must be among the buttons, since the search result is dereferenced without a look at the
// end. The reference points into the vector passed in. Callers that pass a temporary therefore use
// it within the same expression or copy the button into a value of their own.
const SceneToolButton &button(const std::vector<SceneToolButton> &buttons, Id id)
{
    return *std::find_if(buttons.begin(), buttons.end(), [id](const SceneToolButton &each) { return each.id == id; });
}

} // namespace

// A held paid call of the scene's frame or clip (its answer lost): that button reads Check again (Look in My work over
// a call that is never sent again), priced no more, on the step's row and in the clip grid; busy or another
// generation under way, it waits.
TEST(SceneToolRules, AHeldCallTurnsItsButtonIntoCheckAgain)
{
    // With a frame and no clip, the plain titles are "Redo frame" and "Animate". A held call has
    // to replace one of them and leave the other as it was.
    const StoryboardScene drawn = scene("a", true, false);
    struct Case {
        const char *name;
        // busy stands for another generation under way, not for the held call's own state. A held
        // call with busy unset must still leave its button pressable.
        bool frameHeld, clipHeld, busy;
        const char *frame, *clip;
        // Read for the clip's button alone, and just in the rows where the clip is held. In the
        // rows with a held frame it is not compared.
        bool enabled;
        // The held call carries no operation id: it is never sent again.
        bool neverSentAgain = false;
    };
    const std::vector<Case> cases{
        {"nothing held", false, false, false, "Redo frame", "Animate", true},
        {"the clip held", false, true, false, "Redo frame", "Check again", true},
        {"the frame held", true, false, false, "Check again", "Animate", true},
        {"held while a generation runs", false, true, true, "Redo frame", "Check again", false},
        {"the clip held, never sent again", false, true, false, "Redo frame", "Look in My work", true, true},
        {"the frame held, never sent again", true, false, false, "Look in My work", "Animate", true, true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        SceneToolInputs inputs = ready();
        // Both prices are known in all rows, so a missing price on a held button comes from the
        // rule and not from an absent input.
        inputs.framePrice = inputs.clipPrice = 12.5;
        inputs.frameHeld = row.frameHeld;
        inputs.clipHeld = row.clipHeld;
        // The "My work" flags go up only together with the held flag of the same medium. A row
        // with the frame held can thus not change the clip's wording.
        inputs.frameLooksInMyWork = row.frameHeld && row.neverSentAgain;
        inputs.clipLooksInMyWork = row.clipHeld && row.neverSentAgain;
        inputs.generationBusy = row.busy;
        // What the held call's road says of it, in words beside the button as on its button's tooltip.
        const QString said = row.neverSentAgain ? paidCallUnrepeatableText() : paidAnswerNamesNothingText();
        // The line is handed in ready made; the rules pass it through and do not compose it. It
        // stays unset in the first row, where the failure line must be empty too.
        if (row.frameHeld || row.clipHeld)
            inputs.heldLine = said;
        // The scene has no failed status here, so whatever appears as the failure line is the held
        // line.
        EXPECT_EQ(situationalActions(drawn, inputs).failureLine,
            row.frameHeld || row.clipHeld ? std::optional(said) : std::nullopt) << row.name;
        // Each step's row holds the priced button of its own medium, so the clip is read from the
        // Video step and the frame from the Frames step, both over the same inputs. The buttons
        // are copied because the row they come from is a temporary.
        const SceneToolButton clip = button(sceneActionRow(QStringLiteral("videos"), drawn, inputs), Id::clip);
        const SceneToolButton frame = button(sceneActionRow(QStringLiteral("frames"), drawn, inputs), Id::frame);
        EXPECT_EQ(clip.title, QString::fromLatin1(row.clip));
        EXPECT_EQ(frame.title, QString::fromLatin1(row.frame));
        // Hiding the price and dropping the credits are checked apart: a button that shows its
        // price with empty credits would still write a suffix such as "price unavailable".
        EXPECT_EQ(clip.showsPrice, !row.clipHeld);
        EXPECT_EQ(clip.credits, row.clipHeld ? std::nullopt : std::optional(12.5));
        EXPECT_EQ(button(clipToolGrid(drawn, inputs), Id::clip).title, QString::fromLatin1(row.clip)) << "the grid too";
        if (row.clipHeld) {
            // For example, "held while a generation runs" keeps the title "Check again" but
            // expects false, while the same held clip with nothing running expects true.
            EXPECT_EQ(clip.enabled, row.enabled);
            EXPECT_EQ(clip.toolTip, said);
        }
    }
}

// Checks three things in turn: which buttons each step offers and in what order, how the frame
// button changes with the scene's frame and price, and which busy state disables which medium.
TEST(SceneToolRules, TheStepsRowAndItsPricedButtons)
{
    const StoryboardScene drawn = scene("a", true, false);
    // The Characters and Export steps offer a single review button and nothing priced, which is
    // why no medium is priced for them further down.
    EXPECT_EQ(ids(sceneActionRow(QStringLiteral("characters"), drawn, ready())), std::vector<Id>{Id::reviewScene});
    EXPECT_EQ(ids(sceneActionRow(QStringLiteral("export"), drawn, ready())), std::vector<Id>{Id::reviewMedia});
    EXPECT_EQ(ids(sceneActionRow(QStringLiteral("videos"), drawn, ready())), (std::vector<Id>{Id::clip, Id::inputs}));
    EXPECT_EQ(ids(sceneActionRow(QStringLiteral("frames"), drawn, ready())),
        (std::vector<Id>{Id::frame, Id::prompt, Id::storyboard}));
    // The References step shares the frame and prompt buttons of the Frames step but leaves out
    // the paid storyboard.
    EXPECT_EQ(ids(sceneActionRow(QStringLiteral("references"), drawn, ready())), (std::vector<Id>{Id::frame, Id::prompt}));

    // The frame button: "Redo frame" secondary over a frame, "Create frame" primary without; the price it was given.
    SceneToolInputs priced = ready();
    // Only the frame's price is given. The button must carry exactly this value, since the label
    // shown to the user is formatted from it.
    priced.framePrice = 12;
    const SceneToolButton redo = sceneActionRow(QStringLiteral("frames"), drawn, priced).front();
    EXPECT_EQ(redo.title, QStringLiteral("Redo frame"));
    EXPECT_FALSE(redo.primary);
    EXPECT_TRUE(redo.showsPrice);
    EXPECT_EQ(redo.credits, 12);
    // This scene lacks a frame and the inputs lack a price, so one button shows both effects: it
    // becomes the primary "Create frame", and the empty credits do not disable it.
    const SceneToolButton create = sceneActionRow(QStringLiteral("frames"), scene("b", false, false), ready()).front();
    EXPECT_EQ(create.title, QStringLiteral("Create frame"));
    EXPECT_TRUE(create.primary);
    EXPECT_EQ(create.credits, std::nullopt) << "another source: no price, and still enabled";
    EXPECT_TRUE(create.enabled);

    // The two flags are the expected enabled states of the frame's and the clip's button under the
    // given inputs.
    struct Busy {
        const char *name;
        SceneToolInputs inputs;
        bool frame;
        bool clip;
    };
    // Three of the inputs start from ready() and change one flag each. noSources stays at its
    // defaults, so there it is the missing sources that disable both buttons.
    SceneToolInputs generation = ready(), frameBusy = ready(), clipBusy = ready(), noSources;
    generation.generationBusy = true;
    frameBusy.frameBusy = true;
    clipBusy.clipBusy = true;
    // A running generation blocks both media, while a busy frame or clip blocks just its own
    // button. With the frame busy, for instance, the frame button is off and the clip button stays
    // on.
    for (const Busy &each : std::vector<Busy>{{"generation", generation, false, false}, {"frame", frameBusy, false, true},
             {"clip", clipBusy, true, false}, {"no sources", noSources, false, false}, {"free", ready(), true, true}}) {
        // The first button of the Frames row is the frame's and the first of the Video row is the
        // clip's, as the order checked above shows, so front() is enough here.
        EXPECT_EQ(sceneActionRow(QStringLiteral("frames"), drawn, each.inputs).front().enabled, each.frame) << each.name;
        EXPECT_EQ(sceneActionRow(QStringLiteral("videos"), drawn, each.inputs).front().enabled, each.clip) << each.name;
    }
}

// A scene's priced buttons read the start tool's own price of the scene over the film's list price: the cards once it
// is known, the inspected scene's row from its question on ("calculating…" while it runs, "price unavailable" when it
// failed), the list only where nothing was asked. The label formats the value the press then asks.
TEST(SceneToolRules, TheScenesOwnStartPriceWinsOverTheListPrice)
{
    using State = SceneStartPrice::State;
    // A default SceneStartPrice means that no question was asked. That differs from a failed
    // question: the inspected row falls back to the list price for the first and not for the
    // second.
    const SceneStartPrice none;
    const SceneStartPrice asking{State::asking, std::nullopt};
    const SceneStartPrice failed{State::failed, std::nullopt};
    const SceneStartPrice priced{State::priced, 12.5};
    // The start price 12.5 and the list price 15 differ, so the result tells which of the two was
    // used.
    EXPECT_EQ(sceneCardPrice(priced, 15.0), 12.5);
    EXPECT_EQ(sceneCardPrice(priced, std::nullopt), 12.5);
    EXPECT_EQ(sceneCardPrice(none, 15.0), 15.0);
    // A card in the list keeps showing the list price while the question runs or after it failed.
    // The inspected scene's row below treats the same two states differently and shows no credits.
    EXPECT_EQ(sceneCardPrice(asking, 15.0), 15.0);
    EXPECT_EQ(sceneCardPrice(failed, 15.0), 15.0);
    EXPECT_EQ(sceneCardPrice(none, std::nullopt), std::nullopt);

    // A fixed locale keeps the expected labels the same on every machine; another one could write
    // 12.5 with a comma.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Two states of the film's price list, one finished and one still loading. They are paired
    // with the start price below to show which of the two decides the words on the button.
    const PricingProgress listed{true, false, false};
    const PricingProgress listLoading{false, true, false};
    struct Case {
        const char *name;
        SceneStartPrice start;
        std::optional<double> list;
        PricingProgress film;
        std::optional<double> credits;
        const char *label;
    };
    // The pairs are crossed on purpose. A running question reads "calculating…" although the list
    // is finished, and a failed one reads "price unavailable" although the list still loads. With
    // nothing asked, the list's own progress decides.
    for (const Case &each : std::vector<Case>{
             {"the start's own price", priced, 15.0, listed, 12.5, "Animate · 12.5 cr."},
             {"the start's own price while the list loads", priced, std::nullopt, listLoading, 12.5, "Animate · 12.5 cr."},
             {"its question runs", asking, 15.0, listed, std::nullopt, "Animate · calculating…"},
             {"its question failed", failed, 15.0, listLoading, std::nullopt, "Animate · price unavailable"},
             {"nothing asked", none, 15.0, listed, 15.0, "Animate · 15 cr."},
             {"nothing asked, the list loading", none, std::nullopt, listLoading, std::nullopt, "Animate · calculating…"},
         }) {
        SCOPED_TRACE(each.name);
        // The result has two halves that take different ways: the credits go into the tool inputs
        // and return on the button, and the pricing state goes straight to the label. Both have to
        // come from the same reading, or amount and words would disagree.
        const InspectedScenePrice read = inspectedScenePrice(each.start, each.list, each.film);
        EXPECT_EQ(read.credits, each.credits);
        SceneToolInputs tools = ready();
        tools.clipPrice = read.credits;
        const SceneToolButton clip = sceneActionRow(QStringLiteral("videos"), scene("a", true, false), tools).front();
        // The expected text is read as UTF-8 because it contains "·" and "…"; the plain titles
        // elsewhere in these tests are ASCII and can be read as Latin-1.
        EXPECT_EQ(pricedActionLabel(clip.title, clip.showsPrice, clip.credits, read.pricing, english),
            QString::fromUtf8(each.label));
    }

    // The medium the row prices: the clip on the Video step, none where the row has no priced button.
    EXPECT_EQ(actionRowPricedMedium(QStringLiteral("videos")), StoryboardMediaType::video);
    EXPECT_EQ(actionRowPricedMedium(QStringLiteral("frames")), StoryboardMediaType::image);
    // The References step is priced as an image because the button its row offers is the frame's.
    EXPECT_EQ(actionRowPricedMedium(QStringLiteral("references")), StoryboardMediaType::image);
    EXPECT_EQ(actionRowPricedMedium(QStringLiteral("characters")), std::nullopt);
    EXPECT_EQ(actionRowPricedMedium(QStringLiteral("export")), std::nullopt);
}

// Covers four sets of rules over small scenes: the clip grid, the situational buttons with their
// failure line, the operations menu, and the place where a new scene is inserted. The situational
// part reuses one set of inputs and changes it step by step, so the order of its lines matters.
TEST(SceneToolRules, TheGridTheSituationalActionsAndTheMenu)
{
    StoryboardScene clip = scene("a", true, true);
    const std::vector<SceneToolButton> grid = clipToolGrid(clip, ready());
    EXPECT_EQ(ids(grid), (std::vector<Id>{Id::prompt, Id::editClipUnavailable, Id::watch, Id::preparation, Id::clip, Id::stop}));
    // The unavailable edit stands in the grid as a disabled button, so it needs a tooltip to tell
    // the user why it cannot be pressed.
    EXPECT_FALSE(button(grid, Id::editClipUnavailable).enabled);
    EXPECT_FALSE(button(grid, Id::editClipUnavailable).toolTip.isEmpty());
    EXPECT_EQ(button(grid, Id::clip).title, QStringLiteral("Redo clip"));
    EXPECT_TRUE(button(grid, Id::clip).primary);
    // The title follows the clip's presence: with a clip it is "Redo clip", without one "Animate".
    EXPECT_EQ(button(clipToolGrid(scene("b", true, false), ready()), Id::clip).title, QStringLiteral("Animate"));
    EXPECT_FALSE(button(clipToolGrid(scene("c", false, false), ready()), Id::watch).enabled) << "nothing to watch";
    // The mixed case is deliberate input for the rule. "Preparing" and "RUNNING" must count as
    // under way just like "queued", while "completed", "failed" and an empty status leave nothing
    // to stop.
    for (const char *status : {"queued", "Preparing", "processing", "RUNNING", "completed", "failed", ""}) {
        clip.videoStatus = QString::fromLatin1(status);
        const bool stoppable = clip.videoStatus.toLower() != u"completed" && clip.videoStatus.toLower() != u"failed"
            && !clip.videoStatus.isEmpty();
        // Stop is in the grid for each of these statuses and changes only its enabled state, so
        // the lookup by id finds it even with nothing running.
        EXPECT_EQ(button(clipToolGrid(clip, ready()), Id::stop).enabled, stoppable) << status;
    }

    // Situational: a reason is enough for Shoot anyway…; the failure line needs exactly "failed".
    SceneToolInputs tools = ready();
    // Both abilities are switched on, so from here the scene's own state decides which button
    // appears. Edit clip still stays away in the next checks because the scene has no clip.
    tools.acceptsForce = tools.acceptsEdit = true;
    tools.failureReason = QStringLiteral("The model refused the frame.");
    StoryboardScene failing = scene("d", false, false);
    // "error" is not the word the failure line looks for. The reason brings up Shoot anyway… while
    // the line itself stays empty.
    failing.videoStatus = QStringLiteral("error");
    SituationalActions actions = situationalActions(failing, tools);
    EXPECT_EQ(ids(actions.buttons), std::vector<Id>{Id::shootAnyway});
    EXPECT_EQ(actions.failureLine, std::nullopt);
    // The match ignores case, and the frame's status counts as well: the clip still stands at
    // "error" here, so it is the frame's "Failed" that lets the reason through.
    failing.imageStatus = QStringLiteral("Failed");
    EXPECT_EQ(situationalActions(failing, tools).failureLine, tools.failureReason);
    // Without the reason, the frame's "Failed" does not bring up Shoot anyway…. The button then
    // needs the clip's own status to be "failed", which the next step sets.
    tools.failureReason.reset();
    EXPECT_TRUE(situationalActions(failing, tools).buttons.empty()) << "neither a reason nor a failed clip";
    failing.videoStatus = QStringLiteral("failed");
    EXPECT_EQ(ids(situationalActions(failing, tools).buttons), std::vector<Id>{Id::shootAnyway});
    // These inputs no longer carry a reason and the new scene has not failed, so Shoot anyway…
    // drops out. The busy frame brings its stop button, and the existing clip brings the edit
    // button.
    tools.frameBusy = true;
    actions = situationalActions(scene("e", true, true), tools);
    EXPECT_EQ(ids(actions.buttons), (std::vector<Id>{Id::stopFrame, Id::editClip}));
    EXPECT_TRUE(actions.clipTools);
    // The flag says there is a clip but the address is missing, and the clip tools need the
    // address.
    StoryboardScene noAddress = scene("f", false, false);
    noAddress.hasVideo = true;
    EXPECT_FALSE(situationalActions(noAddress, tools).clipTools) << "a clip without an address";
    // Stopping the frame depends on neither ability, so it is the one button left once both are
    // withdrawn.
    tools.acceptsForce = tools.acceptsEdit = false;
    EXPECT_EQ(ids(situationalActions(scene("e", true, true), tools).buttons), std::vector<Id>{Id::stopFrame});

    // The menu of a clip-only scene: the clip's reference, not the frame's; insert and delete follow the tools.
    SceneToolInputs bare;
    std::vector<std::pair<Op, bool>> entries;
    for (const SceneOperation &entry : sceneOperationsMenu(scene("g", false, true), bare)) {
        // A divider is an entry of its own in this list and has no action, so it is left out
        // before ids and states are compared.
        if (entry.id != Op::divider)
            entries.emplace_back(entry.id, entry.enabled);
    }
    // Both uploads and the report stay enabled with default inputs. The frame's reference and the
    // pin are off because the scene has no frame; insert and delete are off because the inputs do
    // not allow them.
    EXPECT_EQ(entries, (std::vector<std::pair<Op, bool>>{{Op::uploadFrame, true}, {Op::uploadClip, true},
                           {Op::referenceFromClip, true}, {Op::referenceFromFrame, false}, {Op::pinFrame, false},
                           {Op::report, true}, {Op::insertBefore, false}, {Op::insertAfter, false},
                           {Op::deleteScene, false}}));

    const std::vector<StoryboardScene> scenes{scene("a", true, true), scene("b", true, false)};
    EXPECT_EQ(insertionBefore(scenes, QStringLiteral("a")).after, std::nullopt) << "the first scene: at the start";
    // Inserting before a scene is expressed as inserting after the one in front of it, so before
    // "b" means after "a". No predecessor means the start of the film.
    EXPECT_EQ(insertionBefore(scenes, QStringLiteral("b")).after->uid, QStringLiteral("a"));
    // An unknown uid, for example of a scene deleted meanwhile, gives the same empty predecessor
    // as the first scene.
    EXPECT_EQ(insertionBefore(scenes, QStringLiteral("gone")).after, std::nullopt);
    // Two requests for the same place get different ids, so they can be told apart.
    EXPECT_NE(insertionBefore(scenes, QStringLiteral("b")).id, insertionBefore(scenes, QStringLiteral("b")).id);
}

TEST(SceneToolRules, WatchTakesEachSceneWhereItsMediaIs)
{
    // The time is passed in, so the assets built here do not depend on the clock.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-02-03T18:00:00Z"), Qt::ISODate);
    const StoryboardScene clipOnly = scene("a", false, true);
    WatchRoute route = watchRoute(QStringLiteral("frames"), clipOnly, now);
    // Asserted and not just expected, because the lines after it dereference the asset, which
    // other kinds of route need not have.
    ASSERT_EQ(route.kind, WatchRoute::Kind::asset);
    // A clip is handed over as the video it is, with its motion prompt, on every step.
    EXPECT_EQ(route.asset->kind, MediaKind::video);
    EXPECT_EQ(route.asset->prompt, clipOnly.videoPrompt);
    // Positions count from 0 and titles from 1, so position 2 becomes "Scene 3".
    EXPECT_EQ(route.asset->title, QStringLiteral("Scene 3"));
    EXPECT_EQ(route.asset->sourceURL, clipOnly.videoURL);
    EXPECT_EQ(watchRoute(QStringLiteral("videos"), clipOnly, now).asset->kind, MediaKind::video);
    StoryboardScene cut = scene("b", true, true);
    cut.cuts = {{0, 1}};
    // With cut windows, Export plays the cut instead of handing over the whole clip. The same
    // scene on the Frames step, just below, gives an image asset, so the step decides as well as
    // the media.
    EXPECT_EQ(watchRoute(QStringLiteral("export"), cut, now).kind, WatchRoute::Kind::cutPlayer);
    route = watchRoute(QStringLiteral("frames"), cut, now);
    EXPECT_EQ(route.asset->kind, MediaKind::image) << "the frame first off the clip steps";
    EXPECT_EQ(route.asset->prompt, cut.imagePrompt);
    // With neither frame nor clip there is nothing to hand over, and Watch falls back to the
    // scene's sheet.
    EXPECT_EQ(watchRoute(QStringLiteral("videos"), scene("c", false, false), now).kind, WatchRoute::Kind::sceneSheet);
    EXPECT_EQ(framePictureAsset(scene("c", false, false), now), std::nullopt);
    EXPECT_EQ(framePictureAsset(cut, now)->sourceURL, cut.imageURL);
}

// The guard functions take a state and return the next one without touching their argument. That
// lets one dirty state serve as the starting point of several separate paths below.
TEST(SceneToolRules, TheOpenSceneAsksBeforeItsEditsGo)
{
    // Typed as optionals because a request may also name no scene at all, which means closing the
    // one that is open.
    const std::optional<QString> a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
    ProductionState::Guards guards;
    guards = requestVideoScene(guards, a);
    EXPECT_EQ(guards.openVideoScene, a);
    guards = requestVideoScene(guards, b);
    EXPECT_EQ(guards.openVideoScene, b) << "clean: at once";
    EXPECT_FALSE(guards.videoSwitch);
    guards.videoDirty = true;
    // Compares the whole state while the edits are unsaved: asking for the scene that is already
    // open must neither raise the question nor clear the dirty flag.
    EXPECT_EQ(requestVideoScene(guards, b), guards) << "already open: nothing";

    ProductionState::Guards asking = requestVideoScene(guards, a);
    ASSERT_TRUE(asking.videoSwitch);
    // Until the question is answered the old scene stays open; the target is only remembered in
    // videoSwitch.
    EXPECT_EQ(asking.openVideoScene, b);
    // Keeping the edits drops the pending target and leaves the dirty flag up, so the next request
    // to leave has to ask once more.
    const ProductionState::Guards kept = keepVideoEdits(asking);
    EXPECT_EQ(kept.openVideoScene, b);
    EXPECT_TRUE(kept.videoDirty);
    EXPECT_FALSE(kept.videoSwitch);
    EXPECT_TRUE(requestVideoScene(kept, a).videoSwitch) << "the same request asks again";

    // Two requests in a row: the last target wins; discarding opens it and scrolls to it.
    const ProductionState::Guards twice = requestVideoScene(requestVideoScene(guards, a), c);
    DiscardedVideoEdits discarded = discardVideoEdits(twice);
    EXPECT_EQ(discarded.guards.openVideoScene, c);
    EXPECT_FALSE(discarded.guards.videoDirty);
    EXPECT_EQ(discarded.scrollRequest, c);
    // A pending close is a pending switch whose target is empty. Discarding then leaves no scene
    // open, and there is no place to scroll to.
    discarded = discardVideoEdits(requestVideoScene(guards, std::nullopt));
    EXPECT_EQ(discarded.guards.openVideoScene, std::nullopt);
    EXPECT_EQ(discarded.scrollRequest, std::nullopt) << "closing scrolls nowhere";
    // Here the edits are dirty but no switch was requested, so discarding them gives no scroll
    // target either.
    EXPECT_EQ(discardVideoEdits(guards).scrollRequest, std::nullopt) << "nothing was pending";

    // Starts from the state with unsaved edits and an open question. Closing clears all three
    // fields at once, so no question is left over for a scene that is gone.
    const ProductionState::Guards closed = closeVideoScene(asking);
    EXPECT_EQ(closed.openVideoScene, std::nullopt);
    EXPECT_FALSE(closed.videoDirty);
    EXPECT_FALSE(closed.videoSwitch) << "the editor's own close never asks";
}

// The tools of a clip-only scene on the Frames step: the grid's cells, the row with the paid storyboard made by its
// maker, the menu's entries as the rules say; each reports its action. On the Video step the row goes.
TEST(SceneToolbox, ShowsTheRulesAndReportsEachAction)
{
    // Filled by the callbacks below, which capture it by reference. It is declared before the
    // toolbox and so outlives it.
    std::vector<std::pair<int, QString>> asked;
    int storyboards = 0;
    SceneToolbox::Actions actions;
    actions.button = [&](Id id, const StoryboardScene &each) { asked.emplace_back(int(id), each.uid); };
    // Operation ids are shifted by 100 so that buttons and menu entries share one log without a
    // button's number being taken for an entry's.
    actions.operation = [&](Op id, const StoryboardScene &each) { asked.emplace_back(100 + int(id), each.uid); };
    actions.storyboardButton = [&](const StoryboardScene &, QWidget *parent) -> QWidget * {
        // Counts how often the paid storyboard is made. The count is needed later, when new data
        // must not make it a second time.
        ++storyboards;
        return new QLabel(QStringLiteral("storyboard"), parent);
    };
    StoryboardScene clip = scene("a", false, true);
    // A queued clip is what enables Stop, which is clicked further down; a disabled button would
    // ignore click().
    clip.videoStatus = QStringLiteral("queued");
    SceneToolbox tools(nullptr, {clip, QStringLiteral("frames"), ready(), {}}, actions);
    tools.resize(720, 400);
    tools.show();
    ASSERT_NE(tools.gridButton(Id::stop), nullptr);
    EXPECT_TRUE(tools.gridButton(Id::stop)->isEnabled());
    EXPECT_FALSE(tools.gridButton(Id::editClipUnavailable)->isEnabled());
    ASSERT_NE(tools.rowButton(Id::frame), nullptr);
    // Only the start is compared, since the price's wording follows the title in the button's
    // text.
    EXPECT_TRUE(tools.rowButton(Id::frame)->text().startsWith(QStringLiteral("Create frame")));
    EXPECT_EQ(tools.rowButton(Id::frame)->accessibleName(), tools.rowButton(Id::frame)->text())
        << "named on the tree as the screen shows it, its price included";
    ASSERT_NE(tools.storyboardButton(), nullptr);
    std::vector<std::pair<QString, bool>> menu;
    for (QAction *action : tools.operationsMenu()->actions()) {
        if (!action->isSeparator())
            menu.emplace_back(action->text(), action->isEnabled());
    }
    // Nine entries once the separators are skipped, the same nine the menu rule gives for a
    // clip-only scene. The size is asserted first because the next lines index into the list.
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu[2], std::make_pair(QStringLiteral("Reference from clip…"), true));
    EXPECT_EQ(menu[3], std::make_pair(QStringLiteral("Reference from frame"), false));

    tools.gridButton(Id::stop)->click();
    tools.inputsButton()->click();
    // The first entry of the menu is the frame upload, so triggering it must be logged as 100 plus
    // that operation's id.
    tools.operationsMenu()->actions().front()->trigger();
    EXPECT_EQ(asked, (std::vector<std::pair<int, QString>>{{int(Id::stop), "a"}, {int(Id::inputs), "a"},
                         {100 + int(Op::uploadFrame), "a"}}));

    // New data for the same scene keeps the paid storyboard (and its quote); the Video step has no row.
    SceneToolInputs busy = ready();
    busy.generationBusy = true;
    // setData reports whether something changed. One new busy flag is enough for true, and the
    // frame button follows it although the storyboard beside it is kept.
    EXPECT_TRUE(tools.setData({clip, QStringLiteral("frames"), busy, {}}));
    EXPECT_FALSE(tools.rowButton(Id::frame)->isEnabled());
    EXPECT_EQ(storyboards, 1);
    tools.setData({clip, QStringLiteral("videos"), ready(), {}});
    EXPECT_FALSE(tools.actionRow()->isVisible());
    // Leaving the Frames step removes the storyboard button altogether; it is not merely hidden
    // along with the row.
    EXPECT_EQ(tools.storyboardButton(), nullptr);
}

// The version strips are made once per scene and its media: new data for the same clip keeps them, another clip
// reads afresh; beside the full card's row they stay, alone.
TEST(SceneToolbox, TheVersionStripsFollowTheScenesMedia)
{
    QStringList made;
    SceneToolbox::Actions actions;
    actions.versionStrips = [&](const StoryboardScene &each, QWidget *parent) -> QWidget * {
        // Logs each making with the scene's uid and the clip's file name, so the final list tells
        // how often the strips were made and for which media. A clip without an address would be
        // logged with an empty name.
        made << each.uid + u' ' + each.videoURL.value_or(QUrl()).fileName();
        return new QLabel(QStringLiteral("versions"), parent);
    };
    StoryboardScene clip = scene("a", true, true);
    SceneToolbox tools(nullptr, {clip, QStringLiteral("export"), ready(), {}}, actions);
    ASSERT_NE(tools.versionStrips(), nullptr);
    QWidget *first = tools.versionStrips();
    SceneToolInputs busy = ready();
    busy.generationBusy = true;
    tools.setData({clip, QStringLiteral("export"), busy, {}});
    EXPECT_EQ(tools.versionStrips(), first) << "the same scene and media";
    // The uid stays the same and just the clip's address changes, which must be enough to have the
    // strips made again.
    clip.videoURL = QUrl(QStringLiteral("https://media.example.test/a-take-2.mp4"));
    tools.setData({clip, QStringLiteral("export"), busy, {}});
    // The new pointer is not compared with the old one, because a new widget may land at the
    // address of a deleted one. The log compared at the end is what proves the second making.
    EXPECT_NE(tools.versionStrips(), nullptr);
    QWidget *second = tools.versionStrips();
    // The last value puts the toolbox beside the full card's row, and the step changes at the same
    // time. Neither is part of what the strips depend on, so the same widget must remain.
    tools.setData({clip, QStringLiteral("videos"), busy, {}, true});
    EXPECT_EQ(tools.versionStrips(), second) << "beside the full card's row too";
    EXPECT_EQ(tools.gridButton(Id::prompt), nullptr) << "the row offers the rest";
    // Four sets of data were given, counting the constructor's, and the strips were made twice:
    // once for each clip address.
    EXPECT_EQ(made, (QStringList{QStringLiteral("a a.mp4"), QStringLiteral("a a-take-2.mp4")}));
}
