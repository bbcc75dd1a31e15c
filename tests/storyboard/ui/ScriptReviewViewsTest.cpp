// The script review's scene card and scene editor offscreen: the card's slug line, prompts in their order and lines
// under their speakers; the editor taking a card's place and Cancel (or Escape) bringing the card back; a refused
// save keeping the editor open with its message and every edit; the "Add line" speaker and the length control.
// Pictures of the review (a card, and the editor open under another card, 520 px wide), dark and light, when
// TESSARY_UI_SCREENSHOTS is set.
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the event loop five times, so that work queued while an earlier event was handled (a card
// swapped for the editor, then the layout it asks for) also gets its turn before widgets and
// positions are checked. It is a fixed count and not a wait for a condition: results of a save are
// awaited with waitUntil instead.
void settleReview()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Appearance is one instance shared by the tests in the process, so each test calls this first and
// does not inherit the scheme or the motion setting the last one left. Motion is reduced so that
// checks and pictures do not depend on the moment they are taken.
void reviewLook(ColorScheme scheme = ColorScheme::dark)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(scheme);
    Appearance::instance().setReduceMotion(true);
}

// Each call makes a new random id, so the same speaker and text built twice are still two
// different lines.
StoryboardDialogueLine spokenLine(const char *speaker, const char *text)
{
    return {QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(text)};
}

// position counts from 0 while the slug line counts from 1: position 0 reads "SCENE 1". The
// duration is in seconds.
StoryboardScene reviewScene(const char *uid, qint64 position, qint64 duration)
{
    StoryboardScene scene;
    scene.id = scene.uid = QString::fromLatin1(uid);
    scene.position = position;
    scene.duration = duration;
    scene.imagePrompt = QStringLiteral("Rain over a narrow street at night; neon signs ripple in the puddles.");
    scene.lastFramePrompt = QStringLiteral("The neon goes out, one letter after another.");
    scene.videoPrompt = QStringLiteral("slow dolly along the wet pavement");
    // One line for each way a speaker is shown: "narrator" in lower case, nobody at all, and a
    // member of the cast. The lower-case spelling matters in the editor test too, where it has to
    // stay apart from the "Narrator" the picker offers by itself.
    scene.dialogue = {spokenLine("narrator", "Every evening the street waits for its light."),
        spokenLine("", "Somewhere a tram bell."), spokenLine("Mara", "He said he would wait by the bakery.")};
    return scene;
}

// The output mode decides whether the editor has a last-frame field: the default
// "first_last_frame" gives one, "video" leaves the pointer null.
StoryboardProject review(const char *outputMode = "first_last_frame")
{
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    project.title = QStringLiteral("Rainy Street");
    project.outputMode = QString::fromLatin1(outputMode);
    return project;
}

// Theo speaks no line in reviewScene, so finding him in a speaker picker shows that the whole cast
// is offered and not only those who already speak.
std::vector<StoryboardCharacter> cast()
{
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    mara.name = QStringLiteral("Mara");
    StoryboardCharacter theo;
    theo.id = QStringLiteral("c2");
    theo.name = QStringLiteral("Theo");
    return {mara, theo};
}

// Gives the widget's top edge in the coordinates of `within`, so widgets nested at different
// depths can be compared. Qt requires `within` to be an ancestor of the widget.
int topIn(QWidget *widget, QWidget *within)
{
    return widget->mapTo(within, QPoint(0, 0)).y();
}

} // namespace

TEST(ScriptSceneCard, ReadsLikeAScreenplayInTheOrderOfTheScene)
{
    reviewLook();
    StoryboardScriptSceneCard card(reviewScene("s1", 0, 6), true, {});
    // heightForWidth answers -1 for a widget whose layout does not trade width for height; the
    // height is then 400 instead of an invalid size.
    card.resize(520, card.heightForWidth(520) > 0 ? card.heightForWidth(520) : 400);
    card.show();
    settleReview();

    EXPECT_EQ(card.slugLabel()->text(), QStringLiteral("SCENE 1"));
    EXPECT_EQ(card.lengthPill()->text(), QStringLiteral("6s"));
    EXPECT_EQ(card.slugLabel()->font().family(), QStringLiteral("DejaVu Sans Mono"));
    ASSERT_NE(card.actionLabel(), nullptr);
    ASSERT_NE(card.lastFrameLabel(), nullptr);
    ASSERT_NE(card.motionLabel(), nullptr);
    EXPECT_EQ(card.lastFrameLabel()->text(), QStringLiteral("Last Frame: The neon goes out, one letter after another."));
    // The scene holds this prompt in lower case without brackets; the capitals and the brackets
    // are added by the card for display.
    EXPECT_EQ(card.motionLabel()->text(), QStringLiteral("(SLOW DOLLY ALONG THE WET PAVEMENT)"));
    // Frame prompt, last frame, the lines, the motion: top to bottom.
    ASSERT_EQ(card.lineLabels().size(), 3);
    // The three comparisons chain the column together: action above last frame, last frame above
    // the first line, last line above the motion. They need real positions, hence the show and the
    // settling above.
    EXPECT_LT(topIn(card.actionLabel(), &card), topIn(card.lastFrameLabel(), &card));
    EXPECT_LT(topIn(card.lastFrameLabel(), &card), topIn(card.lineLabels().front(), &card));
    EXPECT_LT(topIn(card.lineLabels().back(), &card), topIn(card.motionLabel(), &card));
    // The narrator (in any case, or nobody) and a character, centred under their names.
    QStringList speakers;
    for (QLabel *speaker : card.speakerLabels())
        speakers << speaker->text();
    // "narrator" and the empty speaker both become "Narrator (V.O.)", while "Mara" is put in
    // capitals as a character's cue.
    EXPECT_EQ(speakers, (QStringList{QStringLiteral("Narrator (V.O.)"), QStringLiteral("Narrator (V.O.)"),
                            QStringLiteral("MARA")}));
    // Masked, so that a vertical alignment flag on the label does not matter to the comparison.
    EXPECT_EQ(card.lineLabels().back()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(card.regenerateButton()->isEnabled());
    EXPECT_TRUE(card.editButton()->isEnabled());

    // Without first and last frames the last-frame prompt is not shown.
    StoryboardScriptSceneCard plain(reviewScene("s1", 0, 6), false, {});
    // This scene still has a last-frame prompt; the flag alone leaves it out. The label is then
    // null and not merely hidden, so callers must test the pointer before using it.
    EXPECT_EQ(plain.lastFrameLabel(), nullptr);
}

TEST(ScriptSceneCard, ShowsTheRewriteUnderWayAndKeepsAPartialPromptFromTheEditor)
{
    reviewLook();
    StoryboardScene partial = reviewScene("s2", 1, 5);
    // A partial prompt blocks only the Edit button. Asking for a rewrite stays possible, since it
    // does not start from text the user would be saving back.
    partial.imagePromptPartial = true;
    StoryboardScriptSceneCard card(partial, false, {});
    EXPECT_FALSE(card.editButton()->isEnabled());
    EXPECT_TRUE(card.regenerateButton()->isEnabled());

    // With both flags set the button is gone (null) and the progress stands in its place. With
    // only the second set, as for the scene below, the button stays but cannot be pressed.
    StoryboardScriptSceneCard rewriting(reviewScene("s2", 1, 5), false, {true, true});
    EXPECT_EQ(rewriting.regenerateButton(), nullptr);
    EXPECT_NE(rewriting.progress(), nullptr);
    StoryboardScriptSceneCard waiting(reviewScene("s5", 4, 5), false, {false, true});
    EXPECT_FALSE(waiting.regenerateButton()->isEnabled());
}

TEST(ScriptReview, TheEditorTakesTheCardsPlaceAndCancelOrEscapeBringsItBack)
{
    reviewLook();
    StoryboardFixture fixture;
    // The preview works on the fixture's model, so the fixture is declared first and destroyed
    // last.
    StoryboardScriptPreview preview(*fixture.model, review());
    preview.setInputs({reviewScene("s1", 0, 6), reviewScene("s2", 1, 8)}, cast());
    preview.resize(520, 900);
    preview.show();
    settleReview();
    ASSERT_EQ(preview.cards().size(), 2);

    preview.cards().at(1)->editButton()->click();
    settleReview();
    ASSERT_NE(preview.editor(), nullptr);
    // The scene being edited has no entry in cards() while its editor is open, so indexes shift:
    // of s1 and s2 only s1 is left, and it is now both front and back.
    EXPECT_EQ(preview.cards().size(), 1);
    EXPECT_EQ(preview.editor()->scene().uid, QStringLiteral("s2"));
    EXPECT_EQ(preview.editor()->heading()->text(), QStringLiteral("SCENE 2"));
    EXPECT_LT(topIn(preview.cards().front(), &preview), topIn(preview.editor(), &preview));
    // The review offers lengths of 3 to 30 s, the cast, "Narrator", then the scene's other speakers.
    EXPECT_EQ(preview.editor()->durationStepper()->minimum(), 3);
    EXPECT_EQ(preview.editor()->durationStepper()->maximum(), 30);
    // The spin box's text includes its prefix and suffix; value() alone would be 8.
    EXPECT_EQ(preview.editor()->durationStepper()->text(), QStringLiteral("Duration: 8 s"));
    ASSERT_EQ(preview.editor()->speakerPickers().size(), 3);
    QComboBox *first = preview.editor()->speakerPickers().front();
    QStringList offered;
    for (int index = 0; index < first->count(); ++index)
        offered << first->itemText(index);
    // Names are compared with their case. "narrator" from the scene is therefore a fourth choice
    // next to the fixed "Narrator", and the line keeps the spelling it came with instead of being
    // changed by merely opening the editor. Mara speaks too but is already in the cast, so she is
    // not repeated.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Mara"), QStringLiteral("Theo"), QStringLiteral("Narrator"),
                           QStringLiteral("narrator")}));
    EXPECT_EQ(first->currentText(), QStringLiteral("narrator"));
    ASSERT_NE(preview.editor()->lastFramePromptEditor(), nullptr);
    saveUiScreenshot(preview, QStringLiteral("ScriptReview-EditorUnderACard.dark"));

    preview.editor()->cancelButton()->click();
    settleReview();
    EXPECT_EQ(preview.editor(), nullptr);
    EXPECT_EQ(preview.cards().size(), 2);
    // Which scene is edited is held by the state, so Cancel has to clear it there as well as
    // remove the widget.
    EXPECT_FALSE(preview.state().editing().has_value());

    // Escape in one of the editor's fields presses Cancel.
    preview.cards().at(0)->editButton()->click();
    settleReview();
    ASSERT_NE(preview.editor(), nullptr);
    preview.editor()->videoPromptEditor()->setFocus();
    // The key goes to the text field itself and not to the editor around it, which shows that
    // Escape still reaches Cancel when a field has the focus.
    QTest::keyClick(preview.editor()->videoPromptEditor(), Qt::Key_Escape);
    settleReview();
    EXPECT_EQ(preview.editor(), nullptr);
    EXPECT_EQ(preview.cards().size(), 2);
}

TEST(ScriptReview, ARefusedSaveShowsItsMessageAndKeepsTheEdits)
{
    reviewLook();
    StoryboardFixture fixture;
    StoryboardScriptPreview preview(*fixture.model, review("video"));
    preview.setInputs({reviewScene("s1", 0, 6)}, cast());
    preview.resize(520, 900);
    preview.show();
    preview.cards().front()->editButton()->click();
    settleReview();
    StoryboardScriptSceneEditor *editor = preview.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->lastFramePromptEditor(), nullptr);

    // The cursor of a freshly filled text field stands at its start, so the typed words land in
    // front of the prompt. That is why the text expected below begins with ", then stop".
    QTest::keyClicks(editor->videoPromptEditor(), QStringLiteral(", then stop"));
    editor->durationStepper()->setValue(9);
    editor->saveButton()->click();
    // The model has no scene editing: the edit is refused without a call.
    ASSERT_TRUE(waitUntil([&] { return editor->errorLabel()->isVisible(); }));
    EXPECT_EQ(editor->errorLabel()->text(), QStringLiteral("The scene was not saved."));
    EXPECT_EQ(editor->error(), editor->errorLabel()->text());
    // The same editor object, not a new one filled again: a rebuild after the refusal would lose
    // what was typed.
    EXPECT_EQ(preview.editor(), editor);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->edits().duration, 9);
    EXPECT_EQ(editor->videoPromptEditor()->toPlainText(), QStringLiteral(", then stopslow dolly along the wet pavement"));
    // Only the two fields that were changed are in the patch. The image prompt and the three lines
    // have values in the scene but are left out because they are as they were.
    EXPECT_EQ(JSONValue(editor->scenePatch()),
        JSONValue(JSONValue::Object{{QStringLiteral("video_prompt"), JSONValue(editor->videoPromptEditor()->toPlainText())},
            {QStringLiteral("duration"), JSONValue(9)}}));
    EXPECT_EQ(fixture.server.calls.size(), 0u);
    saveUiScreenshot(preview, QStringLiteral("ScriptReview-RefusedSave.dark"));

    // Saving without a change closes the editor without asking the service anything.
    preview.state().setEditing(std::nullopt);
    preview.cards().front()->editButton()->click();
    settleReview();
    ASSERT_NE(preview.editor(), nullptr);
    preview.editor()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return preview.editor() == nullptr; }));
    EXPECT_EQ(fixture.server.calls.size(), 0u);
}

TEST(ScriptSceneEditor, AddsLinesWithTheRightSpeakerAndOffersChoicesOfLength)
{
    reviewLook();
    StoryboardScene silent = reviewScene("s1", 2, 7);
    silent.dialogue.clear();
    // Stays empty until the save callback runs, which tells "not called yet" from "called with an
    // empty patch". It is declared before the editor because the callback writes to it by
    // reference.
    std::optional<JSONValue::Object> handed;
    StoryboardScriptSceneEditor editor(silent, {}, false, StoryboardDurations::choices({5, 10, 15}),
        [&handed](JSONValue::Object patch) -> QCoro::Task<> {
            handed = std::move(patch);
            co_return;
        },
        [] {});
    editor.resize(520, 600);
    editor.show();
    // 7 s is not offered: the picker starts on the nearest choice.
    EXPECT_TRUE(editor.durationPicker()->isVisible());
    EXPECT_FALSE(editor.durationStepper()->isVisible());
    // From 7 s, 5 is 2 away and 10 is 3 away, so 5 is the nearest.
    EXPECT_EQ(editor.durationPicker()->currentText(), QStringLiteral("5 s"));
    EXPECT_EQ(editor.durationPicker()->count(), 3);

    // No lines and no speakers: the narrator speaks; the next line keeps the last line's speaker.
    editor.addLineButton()->click();
    ASSERT_EQ(editor.speakerPickers().size(), 1);
    EXPECT_EQ(editor.speakerPickers().front()->currentText(), QStringLiteral("Narrator"));
    editor.addLineButton()->click();
    ASSERT_EQ(editor.speakerPickers().size(), 2);
    EXPECT_EQ(editor.edits().lines.at(1).speaker, QStringLiteral("Narrator"));
    QTest::keyClicks(editor.lineEditors().at(1), QStringLiteral("Listen."));

    editor.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return handed.has_value(); }));
    // The blank first line is dropped; the length moved to the nearest choice.
    JSONValue::Array lines{JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(QStringLiteral("Narrator"))},
        {QStringLiteral("text"), JSONValue(QStringLiteral("Listen."))}})};
    // The length is in the patch although nobody touched the picker: starting on 5 for a scene of
    // 7 s already counts as a change.
    EXPECT_EQ(JSONValue(*handed), JSONValue(JSONValue::Object{{QStringLiteral("duration"), JSONValue(5)},
                                      {QStringLiteral("dialogue"), JSONValue(std::move(lines))}}));

    // A partial image prompt is read-only with the card's note.
    StoryboardScene partial = reviewScene("s2", 0, 6);
    partial.imagePromptPartial = true;
    StoryboardScriptSceneEditor waiting(partial, {}, false, StoryboardDurations::range(3, 30), {}, [] {});
    EXPECT_TRUE(waiting.imagePromptEditor()->isReadOnly());
    ASSERT_NE(waiting.imagePromptNote(), nullptr);
    EXPECT_EQ(waiting.imagePromptNote()->text(), QStringLiteral("The full prompt is still loading."));
}

TEST(ScriptReview, PicturesInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        reviewLook(scheme);
        StoryboardFixture fixture;
        StoryboardScriptPreview preview(*fixture.model, review());
        preview.setInputs({reviewScene("s1", 0, 6), reviewScene("s2", 1, 8)}, cast());
        preview.resize(520, 1400);
        preview.show();
        preview.cards().at(1)->editButton()->click();
        settleReview();
        ASSERT_NE(preview.editor(), nullptr);
        // Nothing clipped at 520 px: the column is as wide as the review less its margins.
        EXPECT_LE(preview.editor()->minimumSizeHint().width(), 520 - 48);
        EXPECT_LE(preview.cards().front()->minimumSizeHint().width(), 520 - 48);
        saveUiScreenshot(preview, scheme == ColorScheme::dark ? QStringLiteral("ScriptReview.dark")
                                                              : QStringLiteral("ScriptReview.light"));
    }
    // Puts the shared appearance back to dark, as the loop ends on light.
    reviewLook();
}
