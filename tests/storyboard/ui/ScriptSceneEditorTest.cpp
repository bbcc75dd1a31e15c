// The script step's scene editor: its rules without a screen (what counts as a change, the patch of a save, the
// cast added and taken out, the full read of a scene), and the editor over fake services: a prompt that came in
// pieces or could not be read stays read-only and out of the patch; a save sends the patch, then the added names
// before the removed ones, stops at the first refusal and sends only what is left the next time; without an
// account it says so and reads nothing; the rewrite's priced button starts over with each edit of the instruction.
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// A new id for each line. The rules below compare speaker and text only, so two lines made from
// the same words count as equal.
StoryboardDialogueLine said(const char *speaker, const char *text)
{
    return {QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(text)};
}

// The prompt, its preview and the line all differ from what FakeSceneService answers, so a test
// can tell from the text on screen whether it came from the list or from the full read. The length
// of 5 s leaves room for one step either way within the service's 1 to 15.
StoryboardScene stepScene()
{
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("s3");
    scene.position = 2;
    scene.duration = 5;
    scene.imagePrompt = QStringLiteral("A tram passes.");
    scene.promptPreview = QStringLiteral("A tram…");
    scene.inFrame = {QStringLiteral("Mara"), QStringLiteral("Theo")};
    scene.dialogue = {said("Theo", "Listed line.")};
    return scene;
}

// The id is the name in lower case ("Mara" gives "mara"), so a mix-up of id and name shows up as a
// wrong string in the checks.
StoryboardCharacter person(const char *name)
{
    StoryboardCharacter made;
    made.id = QString::fromLatin1(name).toLower();
    made.name = QString::fromLatin1(name);
    return made;
}

// What the fake services saw and answer.
struct FakeSceneService {
    // Empty stands for nobody signed in.
    std::optional<QString> scope = QStringLiteral("scope-1");
    // The answer to a full read; empty stands for a read that failed. The bare string among the
    // dialogue is there to be skipped: the editor must show one line from this list, not two.
    std::optional<JSONValue::Object> detail = JSONValue::Object{
        {QStringLiteral("image_prompt"), JSONValue(QStringLiteral("A tram passes; its windows light both faces."))},
        {QStringLiteral("dialogue"), JSONValue(JSONValue::Array{
             JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(QStringLiteral("Theo"))},
                 {QStringLiteral("text"), JSONValue(QStringLiteral("Not tonight."))}}),
             JSONValue(QStringLiteral("not a line"))})}};
    // Empty means the edit is accepted; a text means it is refused with that message.
    std::optional<QString> editFailure;
    // Names for which assignCast throws, whether they are being added or taken out.
    QStringList refusedNames;
    int reads = 0;
    std::vector<JSONValue::Object> patches;
    QStringList castCalls;

    // The callbacks hold `this`, so the service must outlive the editor; the tests declare it
    // first. They read the fields at the time of each call, which lets a test change an answer
    // between two saves, as when refusedNames is cleared.
    ScriptSceneEditorServices services()
    {
        ScriptSceneEditorServices made;
        made.scope = [this] { return scope; };
        made.readScene = [this](StoryboardScene) -> QCoro::Task<std::optional<JSONValue::Object>> {
            ++reads;
            co_return detail;
        };
        // The patch is recorded before the answer is given, so refused patches count in `patches`
        // too.
        made.editScene = [this](StoryboardScene, JSONValue::Object patch) -> QCoro::Task<std::optional<QString>> {
            patches.push_back(std::move(patch));
            co_return editFailure;
        };
        // Records "+name" or "-name" first and throws afterwards, so a refused name still appears
        // in castCalls. A refusal here arrives as an exception, unlike editScene, which returns
        // its message; the editor has to show both in the same label.
        made.assignCast = [this](StoryboardScene, QString name, bool add) -> QCoro::Task<> {
            castCalls.append((add ? QStringLiteral("+") : QStringLiteral("-")) + name);
            if (refusedNames.contains(name))
                throw MCPClientError::transport(0, name + QStringLiteral(" cannot join."));
            co_return;
        };
        // Ada is the one character who is not in stepScene's frame, which leaves exactly one entry
        // for the "add character" menu.
        made.characters = [] { return std::vector<StoryboardCharacter>{person("Mara"), person("Theo"), person("Ada")}; };
        made.lengths = [] { return std::optional<std::pair<qint64, qint64>>(std::pair<qint64, qint64>{1, 15}); };
        return made;
    }
};

void editorLook()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

} // namespace

TEST(ScriptSceneEditorRules, WhatCountsAsAChange)
{
    const std::vector<StoryboardDialogueLine> lines{said("Theo", "Not tonight.")};
    const ScriptSceneBaseline baseline{QStringLiteral("Rain."), 5, lines, {QStringLiteral("Mara"), QStringLiteral("Theo")}};
    // Equal to the baseline except for the order of the cast, so every case starts from values
    // that already test that order does not matter.
    const ScriptSceneValues same{QStringLiteral("Rain."), 5, lines, {QStringLiteral("Theo"), QStringLiteral("Mara")}};
    struct Case {
        const char *name;
        std::function<void(ScriptSceneValues &)> change;
        bool changed;
    };
    // Each case changes a fresh copy of `same`. Even one trailing space in the prompt is a change,
    // and so is a new empty line, although a patch leaves blank lines out. Repeating Mara is none,
    // because the cast is compared as a set of names.
    const Case cases[] = {
        {"nothing", [](ScriptSceneValues &) {}, false},
        {"new line ids only", [](ScriptSceneValues &v) { v.lines[0].id = QUuid::createUuid(); }, false},
        {"the cast in another order, repeated", [](ScriptSceneValues &v) { v.cast.append(QStringLiteral("Mara")); }, false},
        {"the prompt", [](ScriptSceneValues &v) { v.prompt += u' '; }, true},
        {"the length", [](ScriptSceneValues &v) { v.duration = 6; }, true},
        {"a line's text", [](ScriptSceneValues &v) { v.lines[0].text = QStringLiteral("Tonight."); }, true},
        {"a line's speaker", [](ScriptSceneValues &v) { v.lines[0].speaker = QStringLiteral("Mara"); }, true},
        {"a new empty line", [](ScriptSceneValues &v) { v.lines.push_back(said("Mara", "")); }, true},
        {"a name taken out", [](ScriptSceneValues &v) { v.cast.removeAll(QStringLiteral("Theo")); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptSceneValues values = same;
        c.change(values);
        EXPECT_EQ(scriptSceneHasChanges(true, baseline, values), c.changed);
        // With the first argument false there is no change to report, whatever the values are.
        EXPECT_FALSE(scriptSceneHasChanges(false, baseline, values));
    }

    // The patch: only what changed; blank lines left out, texts untrimmed, line breaks kept; no prompt unless whole;
    // no length outside what the engine takes.
    ScriptSceneValues edited = same;
    edited.prompt = QStringLiteral("Rain, harder.");
    edited.duration = 7;
    // Three lines that look alike but are treated differently: the first keeps its outer spaces,
    // the second (spaces and a tab) counts as blank and is dropped, and the third stays because a
    // line break counts as content, even with no speaker.
    edited.lines = {said("Theo", " Not tonight. "), said("Mara", " \t "), said("", "\n")};
    const JSONValue::Object whole = scriptSceneEditPatch(true, baseline, edited, std::pair<qint64, qint64>{1, 15});
    EXPECT_EQ(JSONValue(whole), JSONValue(JSONValue::Object{
        {QStringLiteral("image_prompt"), JSONValue(QStringLiteral("Rain, harder."))},
        {QStringLiteral("duration"), JSONValue(7.0)},
        {QStringLiteral("dialogue"), JSONValue(JSONValue::Array{
             JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(QStringLiteral("Theo"))},
                 {QStringLiteral("text"), JSONValue(QStringLiteral(" Not tonight. "))}}),
             JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(QString())},
                 {QStringLiteral("text"), JSONValue(QStringLiteral("\n"))}})})}}));
    // The same edits, but the prompt is not whole and the longest length is 6. The prompt is left
    // out for the first reason and 7 s for the second; the dialogue depends on neither and is
    // still sent.
    const JSONValue::Object pieces = scriptSceneEditPatch(false, baseline, edited, std::pair<qint64, qint64>{1, 6});
    EXPECT_FALSE(pieces.contains(QStringLiteral("image_prompt")));
    EXPECT_FALSE(pieces.contains(QStringLiteral("duration")));
    EXPECT_TRUE(pieces.contains(QStringLiteral("dialogue")));
    // Values that differ only in the order of the cast give an empty patch. The cast never travels
    // in the patch: it has calls of its own.
    EXPECT_TRUE(scriptSceneEditPatch(true, baseline, same).empty());

    // The cast: added in the order of the cast, taken out in the order of the scene, once each.
    EXPECT_EQ(scriptSceneCastChanges({QStringLiteral("Mara"), QStringLiteral("Theo")},
                  {QStringLiteral("Ada"), QStringLiteral("Theo"), QStringLiteral("Bo"), QStringLiteral("Ada")}),
        (ScriptSceneCastChanges{{QStringLiteral("Ada"), QStringLiteral("Bo")}, {QStringLiteral("Mara")}}));

    // The full read: partial or truncated prompts are not whole; a number is its text; no object, the scene's own.
    const StoryboardScene scene = stepScene();
    // Either flag is enough on its own. The number 12.0 becomes the text "12", without a decimal
    // part.
    for (const char *flag : {"image_prompt_partial", "image_prompt_truncated"}) {
        const ScriptSceneReading read = readScriptScene(JSONValue::Object{{QStringLiteral("image_prompt"), JSONValue(12.0)},
            {QString::fromLatin1(flag), JSONValue(true)}}, scene);
        EXPECT_EQ(read.prompt, QStringLiteral("12"));
        EXPECT_FALSE(read.whole);
    }
    // Only a real true sets the flag; the string "true" does not. The read has no prompt either,
    // so the scene's own is used.
    const ScriptSceneReading flaggedOther = readScriptScene(JSONValue::Object{
        {QStringLiteral("image_prompt_truncated"), JSONValue(QStringLiteral("true"))}}, scene);
    EXPECT_TRUE(flaggedOther.whole);
    EXPECT_EQ(flaggedOther.prompt, scene.imagePrompt);
    // No answer at all also gives "whole", so this value does not tell a failed read from a good
    // one. The editor test below covers how a failed read is kept from being edited.
    EXPECT_TRUE(readScriptScene(std::nullopt, scene).whole);

    // Speakers: the cast in order, a stranger in front; a new line's speaker.
    const std::vector<StoryboardCharacter> characters{person("Mara"), person("Theo")};
    EXPECT_EQ(scriptSceneSpeakerOptions(characters, QStringLiteral("Narrator")),
        (QStringList{QStringLiteral("Narrator"), QStringLiteral("Mara"), QStringLiteral("Theo")}));
    // Theo is already in the cast, so he keeps his place and is not put in front a second time.
    EXPECT_EQ(scriptSceneSpeakerOptions(characters, QStringLiteral("Theo")), (QStringList{QStringLiteral("Mara"), QStringLiteral("Theo")}));
    // The given speaker comes first, then the first of the cast, and an empty name when there is
    // neither.
    EXPECT_EQ(scriptSceneNewLineSpeaker({QStringLiteral("Theo")}, characters), QStringLiteral("Theo"));
    EXPECT_EQ(scriptSceneNewLineSpeaker({}, characters), QStringLiteral("Mara"));
    EXPECT_EQ(scriptSceneNewLineSpeaker({}, {}), QString());
}

TEST(ScriptStepSceneEditor, APromptInPiecesOrAFailedReadStaysReadOnlyAndOutOfThePatch)
{
    editorLook();
    PaidWorkspaceFixture f;
    // Each round makes its own service, so the recorded patches start from none.
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "failed read" : "truncated prompt");
        FakeSceneService service;
        if (failed)
            service.detail.reset();
        else
            service.detail->emplace(QStringLiteral("image_prompt_truncated"), JSONValue(true));
        ScriptSceneEditor editor(*f.model, service.services(), stepScene(), QStringLiteral("film-1"), {}, {});
        editor.resize(640, 700);
        editor.show();
        // loaded() also turns true after a failed read; it says that the read is over, not that it
        // succeeded.
        ASSERT_TRUE(waitUntil([&] { return editor.model().loaded(); }));
        EXPECT_FALSE(editor.promptEditor()->isVisible());
        ASSERT_TRUE(editor.promptText()->isVisible());
        // A failed read shows the list's preview and the lines the opener gave.
        EXPECT_EQ(editor.promptText()->text(), failed ? QStringLiteral("A tram…")
                                                      : QStringLiteral("A tram passes; its windows light both faces."));
        EXPECT_EQ(editor.promptNotice()->text(), failed ? QStringLiteral("The scene could not be read.")
                                                        : QStringLiteral("The server returned this text in pieces, so it is shown but not edited here: saving a piece would replace the whole prompt."));
        // The read held two dialogue entries, and the one that is not an object was skipped. After
        // a failed read the single line is the one from stepScene.
        ASSERT_EQ(editor.lineEditors().size(), 1);
        EXPECT_EQ(editor.lineEditors().front()->toPlainText(), failed ? QStringLiteral("Listed line.") : QStringLiteral("Not tonight."));
        // Goes past the hidden field straight to the model. The patch checked below therefore
        // shows that the prompt is kept out by more than the lack of a field to type in.
        editor.model().setPrompt(QStringLiteral("Typed over."));
        editor.moreButton()->click();
        EXPECT_EQ(editor.lengthLabel()->text(), QStringLiteral("6 s"));
        editor.saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return service.patches.size() == 1; }));
        // One step from 5 to 6 is all that is sent. The lines that came with the read are the new
        // starting point and so are no change, even where they differ from the scene in the list.
        EXPECT_EQ(JSONValue(service.patches.front()), JSONValue(JSONValue::Object{{QStringLiteral("duration"), JSONValue(6.0)}}));
    }
}

TEST(ScriptStepSceneEditor, SavesAddsBeforeRemovesStopsAtARefusalAndSendsOnlyTheRestAgain)
{
    editorLook();
    PaidWorkspaceFixture f;
    FakeSceneService service;
    service.refusedNames = {QStringLiteral("Ada")};
    int closed = 0;
    // Keeps each call of the callback in order, so the test can check how often it came as well as
    // its last value.
    std::vector<bool> dirt;
    ScriptSceneEditor editor(*f.model, service.services(), stepScene(), QStringLiteral("film-1"),
        [&dirt](bool dirty) { dirt.push_back(dirty); }, [&closed] { ++closed; });
    editor.resize(640, 700);
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.model().loaded(); }));
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    // The menu offers the one character not in frame.
    ASSERT_EQ(editor.addCharacterButton()->menu()->actions().size(), 1);
    EXPECT_EQ(editor.addCharacterButton()->menu()->actions().front()->text(), QStringLiteral("Ada"));

    editor.lineEditors().front()->setPlainText(QStringLiteral("Tonight, then."));
    editor.addCharacterButton()->menu()->actions().front()->trigger();
    // Bo is not among the service's characters, so the menu cannot offer him and he is added
    // through the model.
    editor.model().addToCast(QStringLiteral("Bo"));
    // Theo taken out by his chip's button.
    ASSERT_EQ(editor.castChips().size(), 4);
    // The chips stand in cast order: Mara, Theo, Ada, Bo, so index 1 is Theo. The button is found
    // by its object name, and renaming it would make findChild return null here.
    editor.castChips().at(1)->findChild<QToolButton *>(QStringLiteral("scriptSceneTakeOut"))->click();
    EXPECT_EQ(editor.model().values().cast, (QStringList{QStringLiteral("Mara"), QStringLiteral("Ada"), QStringLiteral("Bo")}));
    // Four edits, one call: the callback tells when the editor goes from unchanged to changed, not
    // about every edit.
    EXPECT_EQ(dirt, std::vector<bool>{true});
    ASSERT_TRUE(editor.saveButton()->isEnabled());

    // The patch, then Ada (refused): Bo and Theo's removal are never sent; the editor stays with the message.
    editor.saveButton()->click();
    // saving() ends after a refusal as well as after a success, so what follows must check which
    // of the two it was.
    ASSERT_TRUE(waitUntil([&] { return !editor.model().saving(); }));
    ASSERT_EQ(service.patches.size(), 1u);
    EXPECT_EQ(JSONValue(service.patches.front())[QStringLiteral("dialogue")],
        JSONValue(JSONValue::Array{JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(QStringLiteral("Theo"))},
            {QStringLiteral("text"), JSONValue(QStringLiteral("Tonight, then."))}})}));
    EXPECT_EQ(service.castCalls, (QStringList{QStringLiteral("+Ada")}));
    EXPECT_EQ(editor.saveErrorLabel()->text(), QStringLiteral("Ada cannot join."));
    EXPECT_TRUE(editor.saveErrorLabel()->isVisible());
    EXPECT_EQ(closed, 0);

    // Save again once Ada is allowed: no second patch, the names left, adds before removes.
    service.refusedNames.clear();
    editor.pressSave();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    // The patch was accepted the first time and counts as saved, so trying again does not send it
    // twice. Only the cast calls that did not go through are left.
    EXPECT_EQ(service.patches.size(), 1u);
    // The list covers both attempts: the first "+Ada" is the refused one, the other three belong
    // to the second save.
    EXPECT_EQ(service.castCalls, (QStringList{QStringLiteral("+Ada"), QStringLiteral("+Ada"), QStringLiteral("+Bo"),
                                     QStringLiteral("-Theo")}));
    EXPECT_EQ(dirt.back(), false);
}

TEST(ScriptStepSceneEditor, ARefusedEditSendsNoCastAndEscapeClosesWithoutSaving)
{
    editorLook();
    PaidWorkspaceFixture f;
    FakeSceneService service;
    service.editFailure = QStringLiteral("This scene setting is unavailable on the server.");
    int closed = 0;
    ScriptSceneEditor editor(*f.model, service.services(), stepScene(), QStringLiteral("film-1"), {}, [&closed] { ++closed; });
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.model().loaded(); }));
    // Takes the length from 5 to 4. With Mara taken out as well, both a patch and a cast change
    // are waiting, so an empty castCalls means that the refused patch held the cast back.
    editor.lessButton()->click();
    editor.model().takeOutOfCast(QStringLiteral("Mara"));
    editor.pressSave();
    ASSERT_TRUE(waitUntil([&] { return editor.saveErrorLabel()->isVisible(); }));
    EXPECT_EQ(editor.saveErrorLabel()->text(), QStringLiteral("This scene setting is unavailable on the server."));
    EXPECT_TRUE(service.castCalls.isEmpty());
    // The edits are still there after the refusal, so the user can press Save again.
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and `closed` can be checked on the next line.
    QCoreApplication::sendEvent(&editor, &escape);
    EXPECT_EQ(closed, 1);
    // Still the one refused patch: closing with unsaved edits sends nothing.
    EXPECT_EQ(service.patches.size(), 1u);
}

TEST(ScriptStepSceneEditor, WithoutAnAccountItSaysSoAndReadsNothing)
{
    editorLook();
    PaidWorkspaceFixture f;
    FakeSceneService service;
    // Has to come before the editor is made, since the editor asks for the account as it starts.
    service.scope.reset();
    ScriptSceneEditor editor(*f.model, service.services(), stepScene(), QStringLiteral("film-1"), {}, {});
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.model().signedOut(); }));
    EXPECT_EQ(editor.readingLabel()->text(), QStringLiteral("Sign in to edit this scene."));
    EXPECT_TRUE(editor.readingLabel()->isVisible());
    EXPECT_FALSE(editor.body()->isVisible());
    EXPECT_EQ(service.reads, 0);
    EXPECT_TRUE(service.patches.empty());
}

TEST(ScriptStepSceneEditor, TheRewriteStartsOverWithEachEditOfTheInstructionAndConfirmsOnce)
{
    editorLook();
    // This is set for the whole process and not for one editor. The last line of the test clears
    // it, so that later tests do not inherit it.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("rewrite_scene")]
        = QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12})");
    // The action's schema has to name both parameters the rewrite sends, the scene's index and the
    // instruction.
    f.server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
            "scene_index": {"type": "integer"}, "instruction": {"type": "string"}}, "required": ["scene_index", "instruction"]}})");
    };
    FakeSceneService service;
    ScriptSceneEditor editor(*f.model, service.services(), stepScene(), QStringLiteral("film-1"), {}, {});
    editor.resize(640, 800);
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.model().loaded(); }));
    // Blanks: no button.
    editor.instructionField()->setText(QStringLiteral("   "));
    EXPECT_EQ(editor.rewriteButton(), nullptr);
    editor.instructionField()->setText(QStringLiteral("closer"));
    // The next edit of the instruction replaces this button. The QPointer turns null when the old
    // one is deleted, where a plain pointer would be left dangling.
    QPointer<PaidProductionButton> first = editor.rewriteButton();
    ASSERT_NE(first, nullptr);
    // The price is asked on the press: the dialog shows it.
    run(first->press());
    ASSERT_NE(first->confirmationDialog(), nullptr);
    ASSERT_TRUE(first->priceCredits().has_value());
    // Another instruction: the quote and its dialog go with the old button; a fresh one has no price yet.
    editor.instructionField()->setText(QStringLiteral("closer, add thunder "));
    PaidProductionButton *second = editor.rewriteButton();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    // Accepts either end for the old button: already deleted, or still waiting for deletion but
    // hidden together with its dialog. What matters is that the old price can no longer be
    // confirmed on screen.
    ASSERT_TRUE(waitUntil([&] { return first.isNull() || (first->isHidden() && (!first->confirmationDialog() || !first->confirmationDialog()->isVisible())); }));
    EXPECT_FALSE(second->priceCredits().has_value());
    // The first press only asked for a price; dropping its dialog must not have confirmed
    // anything.
    EXPECT_TRUE(f.requests("rewrite_scene", true).empty());
    run(second->press());
    ASSERT_NE(second->confirmationDialog(), nullptr);
    const std::vector<JSONValue> quotes = f.requests("rewrite_scene", false);
    // One quote for each press, so setting the new instruction asked for no price by itself.
    ASSERT_EQ(quotes.size(), 2u);
    // scene_index is the scene's position as it stands, counted from 0, so 2 is the third scene.
    // The instruction was typed with a space at its end and is sent without it.
    EXPECT_EQ(quotes.back()["parameters"], JSONValue(JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(2.0)},
                                                {QStringLiteral("instruction"), JSONValue(QStringLiteral("closer, add thunder"))}}));
    second->dialogButton(QStringLiteral("Confirm · 12 cr"))->click();
    ASSERT_TRUE(waitUntil([&] { return f.requests("rewrite_scene", true).size() == 1; }));
    // The confirmed request repeats the 12 credits the dialog showed, so the service can compare
    // them with what it is about to charge.
    EXPECT_EQ(f.requests("rewrite_scene", true).front()["expected_cost"], JSONValue(12.0));
    // One more turn of the event loop, so that a second request queued by the same click would be
    // counted by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.requests("rewrite_scene", true).size(), 1u);
    ScenePaidAction::setAcceptsExpectedCost({});
}
