// The full scene card of the Frames and Video steps: its rules (status, badge, kept bar, the action row's primary
// cases, secondary buttons and "⋯" menu, the values the production view hands it) and the card itself offscreen
// (equal values draw nothing, the trim layer, the question before a redo that needs a frame, the menu's entries, the
// editor of the open scene).
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardActionRow.h"
#include "Tessary/storyboard/ui/scenecard/SceneVideoCardRules.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/TessaryButton.h"

#include "tests/storyboard/ui/SceneMediaFixture.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace tessary;

namespace {

StoryboardScene scene(const char *uid, bool frame = false, bool clip = false)
{
    return test::sceneWithMedia(uid, frame, clip);
}

// A context in which nothing is missing: both sources, and editing, inserting and deleting
// allowed. Cutting on the picture, drawing an ending and the project's engine are left at their
// defaults, so the tests that need them set them.
SceneCardContext context(const char *stage)
{
    SceneCardContext made;
    made.stage = QString::fromLatin1(stage);
    made.hasImageSource = made.hasVideoSource = true;
    made.canEditScene = made.canInsertScene = made.canDeleteScene = true;
    return made;
}

// Compares buttons by id and order alone; titles, prices and enabled states are checked where a
// test is about them.
std::vector<SceneCardButton::Id> ids(const std::vector<SceneCardButton> &buttons)
{
    std::vector<SceneCardButton::Id> out;
    for (const SceneCardButton &button : buttons)
        out.push_back(button.id);
    return out;
}

// Handling one event can post further ones, such as a layout pass that leads to a repaint, so a
// single round would not be enough to bring a card to rest.
void spin()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// Counts the paint events a widget and its children receive.
class PaintCounter final : public QObject {
public:
    // Public so that a test can set it back to 0 once the first drawing is over.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to its widget, which then paints as usual; true would swallow
        // the paint that is being counted.
        return false;
    }
};

} // namespace

// Each step reads the status of its own medium first, then falls back to what the scene already
// has. The words are matched in any case.
TEST(SceneVideoCardRules, TheStatusFollowsTheStepsMedium)
{
    struct Case {
        const char *stage;
        const char *imageStatus;
        const char *videoStatus;
        bool frame;
        bool clip;
        const char *text;
        SceneCardStatusColor color;
    };
    using Color = SceneCardStatusColor;
    // A running or failed status wins over media that already exists: "Queued" with a frame
    // present is "Being drawn". In the fourth row the failed clip does not matter, since the
    // Frames step reads the frame's status and reports "Drawn".
    const Case cases[] = {
        {"frames", "Queued", "", true, false, "Being drawn", Color::busy},
        {"frames", "PREPARING", "", false, false, "Being drawn", Color::busy},
        {"frames", "error", "", true, false, "Failed", Color::failed},
        {"frames", "done", "failed", true, true, "Drawn", Color::done},
        // A clip without a frame counts as shot on the Frames step too.
        {"frames", "", "", false, true, "Shot", Color::done},
        {"frames", "", "", false, false, "Not drawn", Color::notDrawn},
        {"videos", "queued", "running", true, false, "Being shot", Color::busy},
        {"videos", "", "Error", true, true, "Failed", Color::failed},
        {"videos", "", "", true, false, "Not shot yet", Color::secondary},
        {"videos", "", "complete", false, true, "Shot", Color::done},
    };
    for (const Case &each : cases) {
        StoryboardScene made = scene("a", each.frame, each.clip);
        // Both statuses are set in every row, so a rule that read the wrong medium would give a
        // visibly different text.
        made.imageStatus = QString::fromLatin1(each.imageStatus);
        made.videoStatus = QString::fromLatin1(each.videoStatus);
        const SceneCardStatus status = sceneCardStatus(QString::fromLatin1(each.stage), made);
        EXPECT_EQ(status.text, QString::fromLatin1(each.text)) << each.stage << ' ' << each.imageStatus << each.videoStatus;
        EXPECT_EQ(status.color, each.color) << each.text;
    }
}

TEST(SceneVideoCardRules, TheBadgeAndTheKeptBar)
{
    struct Case {
        const char *stage;
        bool frame;
        bool clip;
        bool frameBusy;
        SceneCardBadge badge;
    };
    // With both media present, the Frames step names the frame and the Video step names the clip.
    // Where the step's own medium is missing, the other one is named, and with neither the badge
    // says so.
    const Case cases[] = {
        {"frames", false, true, false, {"clip", false}},
        {"frames", true, true, false, {"frame", false}},
        {"videos", true, true, false, {"clip", false}},
        {"videos", true, false, false, {"frame", false}},
        {"frames", false, false, true, {"drawing…", true}},
        {"videos", false, false, false, {"no frame yet", false}},
        // The spinner goes with the drawing of a frame the scene lacks, whatever the word.
        {"videos", false, true, true, {"clip", true}},
    };
    for (const Case &each : cases)
        EXPECT_EQ(sceneCardBadge(QString::fromLatin1(each.stage), scene("a", each.frame, each.clip), each.frameBusy),
            each.badge) << each.stage << each.frame << each.clip << each.frameBusy;

    StoryboardScene cut = scene("a", false, true);
    cut.duration = 4;
    // The windows overlap no rule of order: the second one ends before it starts, and the last one
    // runs past the scene's duration of 4 s.
    cut.cuts = {{0, 1}, {5, 4}, {2, 6}};
    // Without a measured length the bar runs to the latest end; the reversed window is drawn 2 px and keeps 0 s.
    const SceneKeptBar bar = sceneKeptBar(cut, std::nullopt, 120);
    EXPECT_EQ(bar.length, 6);
    EXPECT_EQ(bar.keptSeconds, 5);
    ASSERT_EQ(bar.spans.size(), 3u);
    EXPECT_EQ(bar.spans[0], std::make_pair(0.0, 20.0));
    EXPECT_EQ(bar.spans[1], std::make_pair(100.0, 2.0));
    EXPECT_EQ(bar.spans[2], std::make_pair(40.0, 80.0));
    EXPECT_EQ(sceneKeptBar(cut, 12.0, 120).length, 12) << "a longer measured clip wins";
    StoryboardScene empty = scene("b");
    // A duration of 0, no windows and a measurement that is not a number leave no usable length.
    // The bar must then come out empty instead of dividing by it.
    empty.duration = 0;
    EXPECT_TRUE(sceneKeptBar(empty, std::numeric_limits<double>::quiet_NaN(), 120).spans.empty());

    EXPECT_TRUE(sceneCardShowsKeptBar(QStringLiteral("videos"), cut));
    EXPECT_FALSE(sceneCardShowsKeptBar(QStringLiteral("frames"), cut));
    EXPECT_FALSE(sceneCardShowsKeptBar(QStringLiteral("videos"), scene("c", true, true))) << "no windows";
    SceneCardContext trims = context("videos");
    // The windows alone are not enough for trimming on the picture: the kept bar already shows for
    // this scene, while the trim layer also needs the server's support for cuts.
    EXPECT_FALSE(sceneCardTrimsOnPicture(QStringLiteral("videos"), cut, trims)) << "the server does not trim";
    trims.supportsSceneCuts = true;
    EXPECT_TRUE(sceneCardTrimsOnPicture(QStringLiteral("videos"), cut, trims));
    EXPECT_FALSE(sceneCardTrimsOnPicture(QStringLiteral("frames"), cut, trims));
}

// The cases are tried in order and the first that fits gives the whole group. The table pairs
// conditions that compete, so a changed order shows up as a different list of buttons.
TEST(SceneVideoCardRules, ThePrimaryGroupIsTheFirstCaseThatApplies)
{
    using Id = SceneCardButton::Id;
    struct Case {
        const char *name;
        const char *stage;
        bool frame;
        bool clip;
        bool busy;
        bool frameBusy;
        const char *engine;
        const char *referenceMode;
        std::vector<Id> primary;
        bool drawing;
    };
    // In the first row the frame is being drawn as well, yet Stop wins and drawingFrame stays
    // false. A frame being drawn without that gives no primary button at all, just the drawing
    // state. The references mode lets an engine shoot without a frame.
    const Case cases[] = {
        {"busy on frames", "frames", true, false, true, true, nullptr, "", {Id::stop}, false},
        {"busy on videos", "videos", true, true, true, false, nullptr, "", {Id::stop}, false},
        {"frames", "frames", false, false, false, false, nullptr, "", {Id::drawFrame, Id::uploadFrame}, false},
        {"grok scene, no frame", "videos", false, false, false, false, nullptr, "", {Id::drawFrameFirst, Id::uploadFrame}, false},
        {"frame being drawn", "videos", false, false, false, true, nullptr, "", {}, true},
        {"clip, no frame", "videos", false, true, false, false, "grok", "", {Id::redoNeedsFrame}, false},
        {"references engine", "videos", false, false, false, false, "kling_omni", "references", {Id::shoot}, false},
        {"with a frame", "export", true, false, false, false, nullptr, "", {Id::shoot}, false},
    };
    for (const Case &each : cases) {
        SceneCardInput input;
        input.scene = scene("a", each.frame, each.clip);
        input.scene.referenceMode = QString::fromLatin1(each.referenceMode);
        input.busy = each.busy;
        input.frameBusy = each.frameBusy;
        SceneCardContext shared = context(each.stage);
        // A null engine leaves the project's default untouched, which is different from setting an
        // empty name.
        if (each.engine)
            shared.projectVideo.engine = QString::fromLatin1(each.engine);
        const SceneCardActionRowModel row = sceneCardActionRow(input, shared, false, false);
        EXPECT_EQ(ids(row.primary), each.primary) << each.name;
        EXPECT_EQ(row.drawingFrame, each.drawing) << each.name;
        // Busy, the secondary buttons still follow.
        EXPECT_EQ(row.secondary.back().id, Id::preparation) << each.name;
    }

    SceneCardInput fresh;
    fresh.scene = scene("a");
    SceneCardContext videos = context("videos");
    // This engine shoots without a first frame: a scene with no media goes straight to "Animate"
    // instead of asking for a frame to be drawn.
    videos.projectVideo.engine = QStringLiteral("seedance2");
    SceneCardActionRowModel row = sceneCardActionRow(fresh, videos, false, false);
    ASSERT_EQ(row.primary.size(), 1u);
    EXPECT_EQ(row.primary[0].title, QStringLiteral("Animate"));
    EXPECT_TRUE(row.primary[0].priced && row.primary[0].firstAction && row.primary[0].enabled);
    // While a submission is being confirmed the button stays in place and is only disabled, so the
    // row keeps its shape.
    videos.submissionBusy = true;
    EXPECT_FALSE(sceneCardActionRow(fresh, videos, false, false).primary[0].enabled);
    // The scene now has a clip but still no frame. On this engine that is an ordinary redo, not
    // the one that first asks for a frame, and the clip's presence turns firstAction off.
    fresh.scene = scene("a", false, true);
    videos.submissionBusy = false;
    videos.hasVideoSource = false;
    row = sceneCardActionRow(fresh, videos, false, false);
    EXPECT_EQ(row.primary[0].title, QStringLiteral("Redo clip"));
    EXPECT_FALSE(row.primary[0].firstAction) << "a repeat";
    EXPECT_FALSE(row.primary[0].enabled) << "no video source";
}

// Over a held call (its answer lost) the card's button for that work is Check again (Look in My work over a call that is
// never sent again), with no price of its own, pressable
// while no generation is being confirmed whatever the source: the frame's in the Frames step and where the engine
// needs its frame first, the clip's in the Video step. The other medium's button stays as it is.
TEST(SceneVideoCardRules, EveryButtonOverHeldWorkReadsCheckAgainWithoutAPrice)
{
    using Id = SceneCardButton::Id;
    const struct {
        const char *name;
        const char *stage;
        bool frame;
        bool frameHeld;
        bool clipHeld;
        // The button expected at the front of the row. A held call changes its title, price and
        // enabled state but not its id, so a press still arrives under the same id as before.
        Id button;
        const char *title;
        // The held call carries no operation id: it is never sent again.
        bool neverSentAgain = false;
    } cases[] = {
        {"a frame held, Frames step", "frames", true, true, false, Id::drawFrame, "Check again"},
        {"a first frame held, Frames step", "frames", false, true, false, Id::drawFrame, "Check again"},
        {"a clip held, Frames step", "frames", true, false, true, Id::drawFrame, "Redraw frame"},
        {"the frame an engine needs held, Video step", "videos", false, true, false, Id::drawFrameFirst, "Check again"},
        {"a clip held, Video step", "videos", true, false, true, Id::shoot, "Check again"},
        {"a frame held, Video step", "videos", true, true, false, Id::shoot, "Animate"},
        {"a frame never sent again, Frames step", "frames", true, true, false, Id::drawFrame, "Look in My work", true},
        {"a clip never sent again, Video step", "videos", true, false, true, Id::shoot, "Look in My work", true},
        {"the frame an engine needs, never sent again", "videos", false, true, false, Id::drawFrameFirst,
            "Look in My work", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SceneCardInput input;
        input.scene = scene("a", c.frame);
        input.frameHeld = c.frameHeld;
        input.clipHeld = c.clipHeld;
        input.frameLooksInMyWork = c.frameHeld && c.neverSentAgain;
        input.clipLooksInMyWork = c.clipHeld && c.neverSentAgain;
        SceneCardContext shared = context(c.stage);
        // Without a frame, the Video step must lead to "draw the frame first", so the project gets
        // an engine that cannot shoot without one.
        if (!c.frame)
            shared.projectVideo.engine = QStringLiteral("grok");
        // Both sources are taken away on purpose. A plain button would be disabled by that, so an
        // enabled one shows that a held call does not ask for a source.
        shared.hasImageSource = false;
        shared.hasVideoSource = false;
        const SceneCardActionRowModel row = sceneCardActionRow(input, shared, false, false);
        ASSERT_FALSE(row.primary.empty());
        const SceneCardButton &button = row.primary.front();
        EXPECT_EQ(button.id, c.button);
        EXPECT_EQ(button.title, QString::fromLatin1(c.title));
        // Decided by the title, which was compared just above. The two rows where the other medium
        // is held keep "Redraw frame" and "Animate", and so skip the checks that follow.
        const bool held = button.title == QStringLiteral("Check again") || button.title == QStringLiteral("Look in My work");
        if (c.neverSentAgain)
            EXPECT_EQ(button.toolTip, paidCallUnrepeatableText());
        if (held) {
            EXPECT_FALSE(button.priced) << "no price of its own: the call sent before is checked";
            EXPECT_TRUE(button.enabled) << "a missing source does not matter to a call already sent";
            // The one thing that still blocks a held button is a submission being confirmed. The
            // row is computed again from the same input with only this flag changed.
            shared.submissionBusy = true;
            EXPECT_FALSE(sceneCardActionRow(input, shared, false, false).primary.front().enabled);
        }
    }
}

// The ending is the third button of the Frames step. It needs a first frame, no ending of its own
// under way and no submission being confirmed; a failed ending may be drawn again.
TEST(SceneVideoCardRules, TheEndingButtonWaitsForTheFrameAndItsOwnRun)
{
    struct Case {
        bool frame;
        const char *status;
        bool submissionBusy;
        bool enabled;
    };
    const Case cases[] = {
        {false, "", false, false},
        {true, "", false, true},
        {true, "queued", false, false},
        // Status words are read in any case on the card, this one too.
        {true, "Queued", false, false},
        {true, "GENERATING", false, false},
        {true, "failed", false, true},
        {true, "done", true, false},
    };
    for (const Case &each : cases) {
        SceneCardInput input;
        input.scene = scene("a", each.frame);
        // The ending's status has no field of its own on the scene; it is read from the raw card
        // fields under this key.
        input.scene.cardFields.insert_or_assign(QStringLiteral("last_frame_status"), JSONValue(QString::fromLatin1(each.status)));
        SceneCardContext frames = context("frames");
        frames.supportsLastFrame = true;
        frames.submissionBusy = each.submissionBusy;
        const SceneCardActionRowModel row = sceneCardActionRow(input, frames, false, false);
        // Draw frame, upload frame and the ending, in that order. The size is asserted because the
        // next lines read index 2.
        ASSERT_EQ(row.primary.size(), 3u);
        EXPECT_EQ(row.primary[2].id, SceneCardButton::Id::drawEnding);
        EXPECT_EQ(row.primary[2].enabled, each.enabled) << each.frame << each.status << each.submissionBusy;
        if (!each.frame)
            EXPECT_EQ(row.primary[2].toolTip, QStringLiteral("Draw the first frame first."));
    }
    SceneCardInput drawn;
    drawn.scene = scene("a", true);
    // An address for the ending is what turns the title into "Redraw the ending"; no status is set
    // here.
    drawn.scene.cardFields.insert_or_assign(QStringLiteral("last_frame_url"), JSONValue(QStringLiteral("https://media.example.test/end.png")));
    SceneCardContext frames = context("frames");
    frames.supportsLastFrame = true;
    EXPECT_EQ(sceneCardActionRow(drawn, frames, false, false).primary[2].title, QStringLiteral("Redraw the ending"));
    // Without the server's support the button goes, even though this scene already has an ending.
    frames.supportsLastFrame = false;
    EXPECT_EQ(sceneCardActionRow(drawn, frames, false, false).primary.size(), 2u);
}

TEST(SceneVideoCardRules, TheSecondaryButtonsAndTheMenu)
{
    using Id = SceneCardButton::Id;
    SceneCardInput input;
    input.scene = scene("a", true, true);
    // Positions count from 0, so 3 is the fourth scene, and the menu's continuation entry has to
    // show the number 4.
    input.followingPosition = 3;
    // An open scene turns the arrow of the details button up, which is checked on the third
    // secondary button below.
    input.open = true;
    SceneCardActionRowModel row = sceneCardActionRow(input, context("videos"), true, true);
    EXPECT_EQ(ids(row.secondary), (std::vector<Id>{Id::editClip, Id::openFrame, Id::details, Id::preparation}));
    EXPECT_EQ(row.secondary[2].symbol, QStringLiteral("chevron.up"));
    EXPECT_EQ(ids(sceneCardActionRow(input, context("frames"), true, true).secondary),
        (std::vector<Id>{Id::openFrame, Id::details, Id::preparation})) << "no clip editing on the Frames step";
    // Differs from the first call in the third argument alone, and the edit button disappears: the
    // Video step by itself is not enough to offer it.
    EXPECT_EQ(ids(sceneCardActionRow(input, context("videos"), false, true).secondary).front(), Id::openFrame)
        << "not offered";

    using Entry = SceneCardMenuEntry::Id;
    ASSERT_EQ(row.menu.size(), 11u);
    const std::vector<Entry> order{Entry::uploadFrame, Entry::uploadClip, Entry::referenceFromClip,
        Entry::referenceFromFrame, Entry::pinFrame, Entry::report, Entry::shootAnyway, Entry::continuation,
        Entry::insertBefore, Entry::insertAfter, Entry::deleteScene};
    std::vector<Entry> shown;
    std::vector<std::size_t> dividers;
    for (std::size_t index = 0; index < row.menu.size(); ++index) {
        shown.push_back(row.menu[index].id);
        // The divider is a flag on an entry and not an entry of its own, so the 11 counts actions
        // alone and the indexes match the order above.
        if (row.menu[index].divider)
            dividers.push_back(index);
        // The scene has both media and the context allows all edits, so no entry has a reason to
        // be disabled.
        EXPECT_FALSE(row.menu[index].disabled) << index;
    }
    EXPECT_EQ(shown, order);
    EXPECT_EQ(dividers, (std::vector<std::size_t>{2, 8, 10}));
    EXPECT_TRUE(row.menu[10].destructive);
    EXPECT_EQ(row.menu[7].number, 4) << "the following scene counted from 1";

    // A scene without media, on a server that edits nothing: the media entries and the continuation wait.
    input.scene = scene("b");
    SceneCardContext bare = context("videos");
    bare.canInsertScene = bare.canDeleteScene = false;
    row = sceneCardActionRow(input, bare, false, false);
    ASSERT_EQ(row.menu.size(), 10u) << "no Shoot anyway…";
    // Without Shoot anyway… the entries after the report move up by one: 6 is the continuation, 7
    // and 8 the inserts and 9 the deletion. 2 to 4 are the references and the pin, which need
    // media this scene does not have.
    for (const std::size_t disabled : {2, 3, 4, 6, 7, 8, 9})
        EXPECT_TRUE(row.menu[disabled].disabled) << disabled;
    EXPECT_FALSE(row.menu[0].disabled);
    // Without a following scene the continuation entry is left out, not disabled, so 10 entries
    // become 9.
    input.followingPosition.reset();
    EXPECT_EQ(sceneCardActionRow(input, bare, false, false).menu.size(), 9u) << "the last scene has no continuation";
}

TEST(SceneVideoCardRules, TheValuesTheProductionViewHandsTheCard)
{
    // The inspector's room: 960 wide with it shown in a wide window leaves exactly 530.
    EXPECT_TRUE(sceneCardSideBySide(960, true, false));
    // One pixel less leaves 529 beside the inspector and the card stacks its parts.
    EXPECT_FALSE(sceneCardSideBySide(959, true, false));
    // With the inspector hidden the limit is 612, so showing it costs 960 − 612 = 348.
    EXPECT_TRUE(sceneCardSideBySide(612, false, false));
    // Narrow, the inspector takes its room only where 560 stay beside it.
    EXPECT_TRUE(sceneCardSideBySide(907, true, true));
    // In a narrow window, 907 − 348 = 559 is one short of 560, so the inspector takes nothing and
    // 907 is wide enough. 611 also keeps its full width but lies one below the limit of 612.
    EXPECT_FALSE(sceneCardSideBySide(611, true, true));

    // The snapshot of reasons is keyed by the scene's uid, so it has to use the uid the loop below
    // gives its scenes.
    const std::map<QString, QString> reasons{{QStringLiteral("a"), QStringLiteral("The engine refused the prompt.")}};
    struct Case {
        const char *videoStatus;
        const char *imageStatus;
        std::optional<JSONValue> code;
        bool withSnapshot;
        std::optional<QString> reason;
    };
    // The readable text for this code is taken from the rule itself, so the table does not repeat
    // its wording.
    const QString handoff = *shootReadinessMessage(QStringLiteral("handoff_no_frame"));
    // The snapshot's reason wins over the code in the scene's fields, and an unknown code gives
    // none. "error" counts as a failure for the clip, as the first row shows, but not for the
    // frame, as the fifth does.
    const Case cases[] = {
        {"error", "", JSONValue(QStringLiteral("handoff_no_frame")), false, handoff},
        {"error", "", JSONValue(QStringLiteral("quota")), false, std::nullopt},
        {"FAILED", "", JSONValue(QStringLiteral("handoff_no_frame")), true, QStringLiteral("The engine refused the prompt.")},
        {"", "failed", std::nullopt, true, QStringLiteral("The engine refused the prompt.")},
        // Not failed: no reason, whatever the snapshot says.
        {"", "error", JSONValue(QStringLiteral("handoff_no_frame")), true, std::nullopt},
        {"done", "", JSONValue(7.0), false, std::nullopt},
    };
    for (const Case &each : cases) {
        StoryboardScene made = scene("a");
        made.videoStatus = QString::fromLatin1(each.videoStatus);
        made.imageStatus = QString::fromLatin1(each.imageStatus);
        // Rows without a code leave the field absent instead of storing an empty value.
        if (each.code)
            made.cardFields.insert_or_assign(QStringLiteral("video_error"), *each.code);
        // A null snapshot means that no reasons were loaded. The code in the card's fields is then
        // the one source left.
        EXPECT_EQ(sceneCardFailureReason(made, each.withSnapshot ? &reasons : nullptr), each.reason)
            << each.videoStatus << each.imageStatus;
    }

    EXPECT_FALSE(scenePreviousHasSeam(nullptr)) << "the first scene";
    // A clip of the previous scene is enough for a seam, with no last frame recorded in its
    // fields.
    const StoryboardScene shot = scene("p", false, true);
    EXPECT_TRUE(scenePreviousHasSeam(&shot));
    // The field counts by being there, not by its value: 0 and false make a seam, while null, an
    // empty string and an absent field do not.
    const std::pair<std::optional<JSONValue>, bool> seams[] = {
        {JSONValue(QStringLiteral("https://media.example.test/last.png")), true},
        {JSONValue(QString()), false},
        {JSONValue(0.0), true},
        {JSONValue(false), true},
        {JSONValue(), false},
        {std::nullopt, false},
    };
    for (const auto &[value, seam] : seams) {
        // This scene has no clip, so the result hangs on the field alone.
        StoryboardScene previous = scene("p");
        if (value)
            previous.cardFields.insert_or_assign(QStringLiteral("last_frame_url"), *value);
        EXPECT_EQ(scenePreviousHasSeam(&previous), seam);
    }
}

namespace {

// A full card over recorded callbacks.
struct FullCard {
    // The names of the callbacks in the order they were called. It is declared before the card and
    // so still exists while the card is being destroyed.
    QStringList calls;
    CompactSceneCard::Data data;
    std::unique_ptr<CompactSceneCard> card;

    FullCard(const char *stage, StoryboardScene shown, SceneCardContext shared)
    {
        // The scene is stored twice, here for the card and below inside the full card's input. A
        // test that changes a scene's values has to change both copies to keep them in step.
        data.scene = shown;
        data.stage = QString::fromLatin1(stage);
        data.controls = shared;
        SceneCardInput input;
        input.scene = std::move(shown);
        data.card = input;
        CompactSceneCard::Actions actions;
        // The callbacks hold this object's address, so a FullCard has to stay where it was made
        // for as long as its card lives.
        actions.cardActions = [this](const StoryboardScene &) { return record(); };
        card = std::make_unique<CompactSceneCard>(nullptr, data, actions);
        card->resize(980, 900);
        // The card must be shown before a test can ask for visibility: isVisible() is false for
        // every child of a hidden window.
        card->show();
        spin();
    }

    // Returns a fresh set of callbacks each time the card asks. They do nothing but log a name, so
    // a click changes no data: the test itself has to pass on the new state, as the production
    // view would.
    SceneCardActions record()
    {
        SceneCardActions actions;
        // The name is captured as a pointer, which is fine for the string literals passed here
        // because they live as long as the program.
        const auto note = [this](const char *name) { return [this, name] { calls << QString::fromLatin1(name); }; };
        actions.inspect = note("inspect");
        actions.trim = note("trim");
        actions.watch = note("watch");
        actions.generate = note("generate");
        actions.stop = note("stop");
        actions.uploadFrame = note("uploadFrame");
        actions.drawFrame = note("drawFrame");
        actions.toggleDetails = note("details");
        actions.report = note("report");
        actions.deleteScene = note("delete");
        actions.reference = [this](QString action) { calls << QStringLiteral("reference ") + action; };
        // Unlike the others, this one makes a widget for the given parent. It is logged too, so a
        // test can count how often an editor was made.
        actions.editor = [this](QWidget *parent) -> QWidget * {
            calls << QStringLiteral("editor");
            return new QLabel(QStringLiteral("Scene editor"), parent);
        };
        return actions;
    }

    // Changes add up: each call starts from the data the previous one left, so a flag set earlier
    // in a test still holds later.
    void set(const std::function<void(CompactSceneCard::Data &)> &change)
    {
        change(data);
        card->setData(data);
        spin();
    }
};

} // namespace

// New callbacks alone draw nothing; a changed input does.
TEST(SceneVideoCard, EqualValuesDrawNothingAndAChangeRedraws)
{
    FullCard full("videos", scene("a", true, true), context("videos"));
    ASSERT_TRUE(full.card->isFull());
    // The scene's references loaded (it has none): the sidebar's spinner, which turns while they load and redraws
    // itself on every turn, goes, and nothing on the card moves of itself.
    full.set([](CompactSceneCard::Data &data) { data.references = std::vector<StoryboardReferenceCard>{}; });
    PaintCounter counter;
    const auto watch = [&](QWidget *widget) {
        // An event filter sees the events of the object it is installed on and not those of its
        // children, so each child present now gets it as well.
        widget->installEventFilter(&counter);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(&counter);
    };
    watch(full.card.get());
    spin();
    // Drops the paints left from the first showing, so that what is counted afterwards comes from
    // setData alone.
    counter.paints = 0;
    EXPECT_FALSE(full.card->setData(full.data)) << "equal data";
    spin();
    EXPECT_EQ(counter.paints, 0);
    // Both copies of the scene get the new status. The status capsule checked at the end has to
    // follow it.
    full.data.card->scene.videoStatus = QStringLiteral("running");
    full.data.scene.videoStatus = QStringLiteral("running");
    EXPECT_TRUE(full.card->setData(full.data));
    spin();
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(full.card->statusCapsule()->text(), QStringLiteral("Being shot"));
}

// On the Video step a trimmable clip's picture opens the trimmer; without clip trimming on the server a tap opens the
// scene. The badge, the windows' span and "Watch" follow the scene.
TEST(SceneVideoCard, ThePictureOpensTheSceneOrTrimsTheClip)
{
    StoryboardScene cut = scene("a", false, true);
    // The line under the picture runs from the first window's start to the last one's end and
    // leaves out the gap between them; 4.25 is shown with one decimal as 4.3.
    cut.cuts = {{0.5, 2}, {3, 4.25}};
    SceneCardContext trims = context("videos");
    trims.supportsSceneCuts = true;
    FullCard full("videos", cut, trims);
    ScenePoster *poster = full.card->poster();
    ASSERT_NE(poster->trimLayer(), nullptr);
    EXPECT_EQ(poster->trimLayer()->toolTip(), QStringLiteral("Trim clip"));
    EXPECT_EQ(poster->marks().badge->text, QStringLiteral("clip"));
    EXPECT_TRUE(poster->marks().keptBar);
    EXPECT_FALSE(poster->openButton()->isVisible()) << "the full card's Open scene stands under the picture";
    EXPECT_EQ(full.card->windowsLine()->text(), QStringLiteral("from 0.5 s  ·  to 4.3 s"));
    // The layer lies over the picture and takes the click itself, so just "trim" is logged and the
    // scene is not opened as well.
    QTest::mouseClick(poster->trimLayer(), Qt::LeftButton);
    EXPECT_EQ(full.calls, QStringList{QStringLiteral("trim")});
    full.card->openButton()->click();
    full.card->watchButton()->click();
    EXPECT_EQ(full.calls, (QStringList{QStringLiteral("trim"), QStringLiteral("inspect"), QStringLiteral("watch")}));

    full.calls.clear();
    // The poster survives the new data, so the pointer taken earlier stays in use; only its trim
    // layer goes.
    full.set([](CompactSceneCard::Data &data) { data.controls->supportsSceneCuts = false; });
    EXPECT_EQ(poster->trimLayer(), nullptr);
    // With the layer gone the click lands on the poster itself, near its top edge, and opens the
    // scene.
    QTest::mouseClick(poster, Qt::LeftButton, {}, QPoint(poster->width() / 2, 10));
    EXPECT_EQ(full.calls, QStringList{QStringLiteral("inspect")});

    FullCard empty("frames", scene("b"), context("frames"));
    EXPECT_EQ(empty.card->poster()->marks().badge->text, QStringLiteral("no frame yet"));
    EXPECT_FALSE(empty.card->watchButton()->isVisible()) << "nothing to watch";
    EXPECT_FALSE(empty.card->windowsLine()->isVisible());
}

// The row's buttons call their callbacks; "Redo clip" on an engine that needs the missing frame asks first, and its
// "Draw the frame" draws it instead of shooting. The price suffix follows the pricing pass.
TEST(SceneVideoCard, TheActionRowAsksBeforeARedoThatNeedsAFrame)
{
    SceneCardContext videos = context("videos");
    videos.pricingLoading = true;
    // The engine is set on a copy made in place, so that videos keeps the default engine for the
    // second card below.
    FullCard fresh("videos", scene("a"), [&] {
        SceneCardContext seedance = videos;
        seedance.projectVideo.engine = QStringLiteral("seedance2");
        return seedance;
    }());
    TessaryButton *animate = fresh.card->generateButton();
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->text(), QStringLiteral("Animate · calculating…"));
    // Loading has ended and no price was given, so the suffix changes from "calculating…" to
    // "price unavailable". The button is fetched again because new data may have the row's buttons
    // made anew.
    fresh.set([](CompactSceneCard::Data &data) { data.controls->pricingLoading = false; });
    EXPECT_EQ(fresh.card->generateButton()->text(), QStringLiteral("Animate · price unavailable"));
    // A missing price does not block the press: the callback is still reached.
    fresh.card->generateButton()->click();
    EXPECT_EQ(fresh.calls, QStringList{QStringLiteral("generate")});

    FullCard redo("videos", scene("b", false, true), videos);
    SceneCardActionRow *row = redo.card->actionRow();
    ASSERT_NE(row, nullptr);
    TessaryButton *again = row->button(SceneCardButton::Id::redoNeedsFrame);
    ASSERT_NE(again, nullptr);
    // The pricing pass is still loading in this context, yet the button carries no "calculating…"
    // suffix: its press asks a question and starts nothing that has a price.
    EXPECT_EQ(again->text(), QStringLiteral("Redo clip")) << "no price";
    again->click();
    EXPECT_TRUE(redo.calls.isEmpty()) << "nothing is shot";
    ASSERT_TRUE(row->askingForFrame());
    QMessageBox *question = row->frameQuestion();
    EXPECT_EQ(question->text(), QStringLiteral("This engine shoots again from the scene's first frame"));
    // Found by object name, so the check does not depend on the wording of the button.
    question->findChild<QPushButton *>(QStringLiteral("drawTheFrame"))->click();
    spin();
    EXPECT_FALSE(row->askingForFrame());
    // Answering with the frame logs just that one action; no "generate" follows it.
    EXPECT_EQ(redo.calls, QStringList{QStringLiteral("drawFrame")});

    // Busy: Stop, then the secondary buttons; the menu's entries call theirs.
    redo.calls.clear();
    // The row widget itself is kept and its buttons are made anew, so row stays usable while again
    // must not be used any more.
    redo.set([](CompactSceneCard::Data &data) { data.card->busy = true; });
    ASSERT_NE(row->button(SceneCardButton::Id::stop), nullptr);
    EXPECT_TRUE(row->menu()->isVisible()) << "the menu stays at the row's end after the row is made again";
    test::saveUiScreenshot(*row, QStringLiteral("SceneVideoCard-actionRow"));
    EXPECT_GT(row->menu()->geometry().left(), row->button(SceneCardButton::Id::preparation)->geometry().left());
    EXPECT_EQ(row->button(SceneCardButton::Id::redoNeedsFrame), nullptr);
    row->button(SceneCardButton::Id::stop)->click();
    // The preparation button and the menu's report entry share one callback, which is why the log
    // below shows "report" for this click.
    row->button(SceneCardButton::Id::preparation)->click();
    row->menu()->setOpen(true);
    const QList<PopoverMenuRow *> entries = row->menu()->rows();
    // Of the 11 possible entries two are absent: the scene has no following one to continue, and
    // Shoot anyway… is not offered.
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Reference from clip…"));
    entries[2]->click();
    spin();
    // The menu is opened again for the second pick, and its rows are read afresh instead of
    // reusing the list from before.
    row->menu()->setOpen(true);
    row->menu()->rows().back()->click();
    spin();
    EXPECT_EQ(redo.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("report"),
        QStringLiteral("reference grab_video_reference"), QStringLiteral("delete")}));
}

// The open scene's editor stands under its card, named for the scene; closed, it goes. The inspected card carries a
// border only while the inspector shows.
TEST(SceneVideoCard, TheOpenSceneShowsItsEditorUnderTheCard)
{
    FullCard full("frames", scene("a", true), context("frames"));
    EXPECT_EQ(full.card->editor(), nullptr);
    // The click is only reported. The editor appears once the data says the scene is open, so the
    // card does not decide on its own state.
    full.card->actionRow()->button(SceneCardButton::Id::details)->click();
    EXPECT_EQ(full.calls, QStringList{QStringLiteral("details")});
    full.set([](CompactSceneCard::Data &data) { data.card->open = true; });
    ASSERT_NE(full.card->editor(), nullptr);
    EXPECT_EQ(full.card->editor()->objectName(), QStringLiteral("editor.a"));
    // On the Frames step there is no edit button in front, so the details button is second and not
    // third.
    EXPECT_EQ(full.card->actionRow()->model().secondary[1].symbol, QStringLiteral("chevron.up"));
    QWidget *editor = full.card->editor();
    // This flag stays set for the rest of the test and is what lets the border appear once the
    // inspector is shown further down.
    full.set([](CompactSceneCard::Data &data) { data.card->inspected = true; });
    EXPECT_EQ(full.card->editor(), editor) << "the same editor while the scene stays open";
    full.set([](CompactSceneCard::Data &data) { data.card->open = false; });
    EXPECT_EQ(full.card->editor(), nullptr);
    // One making over the whole test: opening made the editor, and neither the inspected flag nor
    // closing made another.
    EXPECT_EQ(full.calls.count(QStringLiteral("editor")), 1);

    full.set([](CompactSceneCard::Data &data) {
        data.card->failureReason = QStringLiteral("The engine refused the prompt.");
        data.controls->showsInspector = true;
    });
    EXPECT_TRUE(full.card->failureLabel()->isVisible());
    // Compares the end of the text, so the label is free to put something in front of the reason.
    EXPECT_TRUE(full.card->failureLabel()->text().endsWith(QStringLiteral("The engine refused the prompt.")));
    const QImage drawn = full.card->grab().toImage();
    // The accent border along the top edge, away from the corners.
    const QColor edge = drawn.pixelColor(drawn.width() / 2, 0);
    // Only the inspector changes between the two pictures; the card stays inspected. A different
    // colour at the same point therefore comes from the border.
    full.set([](CompactSceneCard::Data &data) { data.controls->showsInspector = false; });
    const QColor plain = full.card->grab().toImage().pixelColor(drawn.width() / 2, 0);
    // The two colours are compared with each other and not with a fixed value, so the check holds
    // whatever the theme's accent is.
    EXPECT_NE(edge, plain);
}
