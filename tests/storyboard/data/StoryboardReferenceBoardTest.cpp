/*
 * Checks how a reference board and its slots are read from JSON, how a slot is written back, and
 * how purpose keys become titles. Board replies are read leniently: elements or fields of the
 * wrong type are skipped or replaced by defaults, and the rest of the reply still counts. Slots
 * are also tested on their own, because their identity covers less than their equality does.
 */
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::json;
using test::jsonObject;

// Fields of the wrong type count as missing: an object for cards, a number for slots and the text
// "true" for analyzing leave the board equal to the empty one.
TEST(StoryboardReferenceBoard, EmptyReplyGivesTheEmptyBoard)
{
    EXPECT_EQ(StoryboardReferenceBoard::fromJSON({}), StoryboardReferenceBoard::empty());
    EXPECT_EQ(StoryboardReferenceBoard::fromJSON(jsonObject(R"({"cards": {}, "slots": 3, "analyzing": "true"})")),
              StoryboardReferenceBoard::empty());
    const StoryboardReferenceBoard &empty = StoryboardReferenceBoard::empty();
    EXPECT_TRUE(empty.cards.empty());
    EXPECT_TRUE(empty.referenceSlots.empty());
    EXPECT_EQ(empty.slotCount, 0);
    EXPECT_FALSE(empty.analyzing);
}

// A card's position is its index in the array as sent. The string at index 0 yields no card, yet
// "Hall" keeps position 1 instead of moving up to 0.
TEST(StoryboardReferenceBoard, CardPlacesCountSkippedElements)
{
    const StoryboardReferenceBoard board =
        StoryboardReferenceBoard::fromJSON(jsonObject(R"({"cards": ["not a card", {"title": "Hall"}], "analyzing": true})"));
    // ASSERT stops the test here, since indexing an empty list below would be undefined behaviour.
    ASSERT_EQ(board.cards.size(), 1u);
    EXPECT_EQ(board.cards[0].position, 1);
    EXPECT_EQ(board.cards[0].title, "Hall");
    EXPECT_TRUE(board.analyzing);
}

// A readable total_slots wins, otherwise the count is the length of the slots array, including
// elements that were refused. In the first row the numeric prompt rejects the slot, so none is
// read but the count is 1. "six" and "1e300" are not readable integers, so those rows fall back to
// array lengths 1 and 0. Empty strings still make a slot.
TEST(StoryboardReferenceBoard, SlotsAndSlotCount)
{
    struct Case {
        const char *json;
        size_t slotsRead;
        qint64 slotCount;
    } cases[] = {
        {R"({"slots": [{"name": "Hall", "prompt": 5}]})", 0, 1},
        {R"({"slots": [{"name": "Hall", "prompt": "A hall"}, {"name": 1, "prompt": "x"}], "total_slots": "6"})", 1, 6},
        {R"({"slots": [{"name": "", "prompt": ""}], "total_slots": "six"})", 1, 1},
        {R"({"total_slots": 4.8})", 0, 4},
        {R"({"total_slots": "1e300", "slots": []})", 0, 0},
    };
    for (const Case &c : cases) {
        const StoryboardReferenceBoard board = StoryboardReferenceBoard::fromJSON(jsonObject(c.json));
        EXPECT_EQ(board.referenceSlots.size(), c.slotsRead) << c.json;
        EXPECT_EQ(board.slotCount, c.slotCount) << c.json;
    }
}

// Scene indices follow the integer reading rules, and unreadable entries are dropped without
// rejecting the slot: "2" becomes 2, 4.7 becomes 4, and " 3", "x", null and "nan" disappear.
TEST(StoryboardReferenceSlot, ReaderAndWriter)
{
    const auto slot = StoryboardReferenceSlot::fromJSON(
        json(R"({"name": "Hall", "prompt": "A hall", "scene_indices": [1, "2", " 3", "x", 4.7, null, "nan"]})"));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->assetType, "general");
    EXPECT_EQ(slot->sceneIndices, (std::vector<qint64>{1, 2, 4}));
    // A null asset type falls back to "general" just as a missing one does, but a boolean is
    // turned into text.
    EXPECT_EQ(StoryboardReferenceSlot::fromJSON(json(R"({"name": "a", "prompt": "b", "asset_type": null})"))->assetType,
              "general");
    EXPECT_EQ(StoryboardReferenceSlot::fromJSON(json(R"({"name": "a", "prompt": "b", "asset_type": true})"))->assetType,
              "true");
    EXPECT_FALSE(StoryboardReferenceSlot::fromJSON(json(R"(["Hall", "A hall"])")));

    // An empty index list is written as an empty array, not left out.
    const StoryboardReferenceSlot empty{"", "", "general", {}};
    EXPECT_EQ(empty.jsonValue(), json(R"({"name": "", "prompt": "", "asset_type": "general", "scene_indices": []})"));
    EXPECT_EQ(slot->jsonValue(),
              json(R"({"name": "Hall", "prompt": "A hall", "asset_type": "general", "scene_indices": [1, 2, 4]})"));
}

// Asset type and scene indices stay out of the id, so a and b share one although they compare
// unequal.
TEST(StoryboardReferenceSlot, IdentityIsNameNulPrompt)
{
    const StoryboardReferenceSlot a{"Hall", "A hall", "location", {1}};
    const StoryboardReferenceSlot b{"Hall", "A hall", "prop", {2}};
    EXPECT_EQ(a.id(), QString("Hall") + QChar(0) + "A hall");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    // The NUL keeps "ab"+"c" and "a"+"bc" apart.
    EXPECT_NE((StoryboardReferenceSlot{"ab", "c"}.id()), (StoryboardReferenceSlot{"a", "bc"}.id()));
}

// Known keys match exactly, including case, and an empty purpose shares the title of
// primary_environment. Other keys are split at underscores, and each word gets a capital first
// letter and lower case after it. "STYLE_ONLY" therefore misses the fixed title and becomes "Style
// Only", and the double underscore in "cOLOR__key" leaves two spaces.
TEST(ReferencePurposeTitle, FixedAndDerivedTitles)
{
    struct Case {
        const char *purpose;
        const char *title;
    } cases[] = {
        {"primary_environment", "Where the scene takes place"},
        {"", "Where the scene takes place"},
        {"continuity_only", "Keeps things consistent, not the setting"},
        {"set_detail", "A detail of the set"},
        {"style_only", "The look only"},
        {"STYLE_ONLY", "Style Only"},
        {"light_source", "Light Source"},
        {"mood", "Mood"},
        {"cOLOR__key", "Color  Key"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(referencePurposeTitle(c.purpose), c.title) << c.purpose;
}

} // namespace
} // namespace tessary
