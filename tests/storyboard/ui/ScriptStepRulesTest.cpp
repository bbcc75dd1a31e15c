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
    EXPECT_EQ(asked.scriptSwitch->target, b);
    const Guards kept = keepScriptEdits(asked);
    EXPECT_EQ(kept.openScriptScene, a);
    EXPECT_TRUE(kept.scriptDirty);
    EXPECT_FALSE(kept.scriptSwitch);
    const Guards again = requestScriptScene(kept, b);
    ASSERT_TRUE(again.scriptSwitch);
    EXPECT_NE(again.scriptSwitch->id, asked.scriptSwitch->id);

    // Discard: the target opens clean; a close request discarded leaves none open.
    const Guards discarded = discardScriptEdits(again);
    EXPECT_EQ(discarded.openScriptScene, b);
    EXPECT_FALSE(discarded.scriptDirty);
    EXPECT_FALSE(discarded.scriptSwitch);
    EXPECT_EQ(discardScriptEdits(requestScriptScene(kept, std::nullopt)).openScriptScene, std::nullopt);

    // Escape (the editor's own close): none open, no question, edits dropped.
    const Guards escaped = closeScriptScene(asked);
    EXPECT_EQ(escaped, Guards{});
}

TEST(ScriptStepRules, RowsOfferWhatTheirPlaceAllows)
{
    const std::vector<StoryboardScene> scenes{scene("a"), scene("b"), scene("c")};
    EXPECT_EQ(scriptRowIndex(scenes, QStringLiteral("c")), 2);
    EXPECT_EQ(scriptRowIndex(scenes, QStringLiteral("gone")), 0);
    EXPECT_FALSE(moveUpEnabled(0, false));
    EXPECT_TRUE(moveUpEnabled(1, false));
    EXPECT_FALSE(moveUpEnabled(1, true));
    EXPECT_FALSE(moveDownEnabled(2, 3, false));
    EXPECT_TRUE(moveDownEnabled(1, 3, false));
    EXPECT_FALSE(moveDownEnabled(1, 3, true));
    EXPECT_EQ(insertBeforePredecessor(scenes, 0), std::nullopt);
    EXPECT_EQ(insertBeforePredecessor(scenes, 2)->id, QStringLiteral("b"));
    EXPECT_EQ(scriptSceneNumberText(0), QStringLiteral("01"));
    EXPECT_EQ(scriptSceneNumberText(99), QStringLiteral("100"));

    StoryboardScene cast = scene("a");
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
