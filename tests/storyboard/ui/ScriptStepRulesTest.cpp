/*
 * Checks the script step's rules as plain functions on values, with no widget involved. The first
 * test follows one Guards value through its states: a request either opens a scene at once or,
 * with unsaved edits, records a pending switch that is then kept, discarded or closed. The other
 * two cover what a scene's row offers and shows: moves, insertion, numbering, roles, the film mark
 * and the summary line.
 */
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

StoryboardScene scene(const char *id)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(id);
    return made;
}

} // namespace

// The steps form a chain in which later values are built from earlier ones, so their order
// matters. Each function returns a new Guards and leaves its argument as it was, which is why
// "asked" can be used again at the end.
TEST(ScriptStepRules, AnOpenSceneWithUnsavedEditsIsLeftOnlyAfterTheQuestion)
{
    using Guards = ProductionState::Guards;
    const std::optional<QString> a(QStringLiteral("a"));
    const std::optional<QString> b(QStringLiteral("b"));
    // Clean: the switch is at once; the same target changes nothing.
    Guards guards = requestScriptScene(Guards{}, a);
    EXPECT_EQ(guards.openScriptScene, a);
    EXPECT_FALSE(guards.scriptSwitch);
    EXPECT_EQ(requestScriptScene(guards, a), guards);
    EXPECT_EQ(requestScriptScene(guards, std::nullopt).openScriptScene, std::nullopt);

    // Dirty: a switch waits, nothing else changes; keep editing, then asking again asks anew.
    guards.scriptDirty = true;
    const Guards asked = requestScriptScene(guards, b);
    EXPECT_EQ(asked.openScriptScene, a);
    EXPECT_TRUE(asked.scriptDirty);
    ASSERT_TRUE(asked.scriptSwitch);
    // The target is itself optional: an empty one is a request to close, not a missing question.
    EXPECT_EQ(asked.scriptSwitch->target, b);
    const Guards kept = keepScriptEdits(asked);
    EXPECT_EQ(kept.openScriptScene, a);
    EXPECT_TRUE(kept.scriptDirty);
    EXPECT_FALSE(kept.scriptSwitch);
    const Guards again = requestScriptScene(kept, b);
    ASSERT_TRUE(again.scriptSwitch);
    // Both questions aim at scene b, so only the id tells the second from the first.
    EXPECT_NE(again.scriptSwitch->id, asked.scriptSwitch->id);

    // Discard: the target opens clean; a close request discarded leaves none open.
    const Guards discarded = discardScriptEdits(again);
    EXPECT_EQ(discarded.openScriptScene, b);
    EXPECT_FALSE(discarded.scriptDirty);
    EXPECT_FALSE(discarded.scriptSwitch);
    EXPECT_EQ(discardScriptEdits(requestScriptScene(kept, std::nullopt)).openScriptScene, std::nullopt);

    // Escape (the editor's own close): none open, no question, edits dropped.
    const Guards escaped = closeScriptScene(asked);
    // Comparing with a default Guards checks the open scene, the dirty flag and the pending
    // question together.
    EXPECT_EQ(escaped, Guards{});
}

TEST(ScriptStepRules, RowsOfferWhatTheirPlaceAllows)
{
    const std::vector<StoryboardScene> scenes{scene("a"), scene("b"), scene("c")};
    EXPECT_EQ(scriptRowIndex(scenes, QStringLiteral("c")), 2);
    // An unknown id gives 0, the same as the first row, so the result cannot tell whether the
    // scene exists.
    EXPECT_EQ(scriptRowIndex(scenes, QStringLiteral("gone")), 0);
    EXPECT_FALSE(moveUpEnabled(0, false));
    EXPECT_TRUE(moveUpEnabled(1, false));
    EXPECT_FALSE(moveUpEnabled(1, true));
    // Index 2 of 3 is the last row and cannot go down. The final flag switches off both moves
    // wherever the row stands.
    EXPECT_FALSE(moveDownEnabled(2, 3, false));
    EXPECT_TRUE(moveDownEnabled(1, 3, false));
    EXPECT_FALSE(moveDownEnabled(1, 3, true));
    // The first row has no predecessor, so the result must be checked before it is dereferenced;
    // inserting before index 2 gives the scene at index 1.
    EXPECT_EQ(insertBeforePredecessor(scenes, 0), std::nullopt);
    EXPECT_EQ(insertBeforePredecessor(scenes, 2)->id, QStringLiteral("b"));
    // Indexes start at 0 and shown numbers at 1, padded to two digits; 99 becomes "100" uncut.
    EXPECT_EQ(scriptSceneNumberText(0), QStringLiteral("01"));
    EXPECT_EQ(scriptSceneNumberText(99), QStringLiteral("100"));

    StoryboardScene cast = scene("a");
    // Theo is in both lists: "passive" then wins as the word, while the speaking flag stays true.
    // Names match by exact case, so "mara" is in neither list and gets "acting".
    cast.speakers = {QStringLiteral("Mara"), QStringLiteral("Theo")};
    cast.passive = {QStringLiteral("Theo"), QStringLiteral("Pepper")};
    EXPECT_STREQ(scriptRole(cast, QStringLiteral("Mara")).word, "speaking");
    EXPECT_TRUE(scriptRole(cast, QStringLiteral("Mara")).speaking);
    EXPECT_STREQ(scriptRole(cast, QStringLiteral("Theo")).word, "passive");
    EXPECT_TRUE(scriptRole(cast, QStringLiteral("Theo")).speaking);
    EXPECT_STREQ(scriptRole(cast, QStringLiteral("Pepper")).word, "passive");
    EXPECT_FALSE(scriptRole(cast, QStringLiteral("Pepper")).speaking);
    EXPECT_STREQ(scriptRole(cast, QStringLiteral("mara")).word, "acting");
}

// What a row reads: "not in film" only for the JSON bool false; the summary is the prompt's first sentence, cut at
// 84 characters, else the first line spoken, else the word for a scene.
TEST(ScriptStepRules, ARowSummarisesItsSceneInOneLine)
{
    StoryboardScene row = scene("a");
    EXPECT_FALSE(scriptSceneOutOfFilm(row));
    for (const auto &[value, out] : std::vector<std::pair<JSONValue, bool>>{{JSONValue(false), true},
             {JSONValue(true), false}, {JSONValue(QStringLiteral("false")), false}, {JSONValue(0.0), false}}) {
        // The row is reused, so the value must be overwritten; a plain insert would keep the first
        // false for every later pair.
        row.cardFields.insert_or_assign(QStringLiteral("in_film"), value);
        EXPECT_EQ(scriptSceneOutOfFilm(row), out);
    }

    const QString word = QStringLiteral("Scene");
    struct Case {
        QString imagePrompt;
        QString preview;
        QString expected;
    };
    // At 100 characters this is cut to 84 plus an ellipsis, while the 84 y's below just fit. The
    // other cases show that runs of spaces shrink to one, that the dot in "3.5" ends no sentence
    // and that the preview stands in for an empty image prompt.
    const QString longSentence = QString(100, u'x');
    for (const Case &each : std::vector<Case>{
             {QStringLiteral("  Rain   falls.  Then the tram comes."), QString(), QStringLiteral("Rain falls.")},
             {QString(), QStringLiteral("Is it 3.5 metres? Yes."), QStringLiteral("Is it 3.5 metres?")},
             {QStringLiteral("No end mark at all"), QString(), QStringLiteral("No end mark at all")},
             {longSentence, QString(), QString(84, u'x') + QStringLiteral("…")},
             {QString(84, u'y'), QString(), QString(84, u'y')},
         }) {
        StoryboardScene described = scene("b");
        described.imagePrompt = each.imagePrompt;
        described.promptPreview = each.preview;
        EXPECT_EQ(scriptSceneSummary(described, word), each.expected) << each.imagePrompt.toStdString();
    }
    StoryboardScene spoken = scene("c");
    // Mara's line has no text, so it is passed over and Theo's becomes the summary.
    spoken.dialogue = {StoryboardDialogueLine{QUuid::createUuid(), QStringLiteral("Mara"), QString()},
        StoryboardDialogueLine{QUuid::createUuid(), QStringLiteral("Theo"), QStringLiteral("Bread's warm.")}};
    EXPECT_EQ(scriptSceneSummary(spoken, word), QStringLiteral("Bread's warm."));
    EXPECT_EQ(scriptSceneSummary(scene("d"), word), word);
}
