// The reference board's inspectors: the scenes text of a proposed slot, the pager's steps, and both inspectors
// offscreen (what shows for a card with and without a picture, description and purpose, Remove only with the
// removal tool, the pager over the cards and the slots and its ends, Edit and Remove handing their card on).
#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/production/CharacterInspector.h"
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <QUrl>

using namespace tessary;

namespace {

// The title is made from the id, so card("a") is titled "Card a". Description, purpose and picture
// stay unset; a test that needs one adds it.
StoryboardReferenceCard card(const char *id, const char *kind = "location")
{
    StoryboardReferenceCard made;
    made.id = QString::fromLatin1(id);
    made.title = QStringLiteral("Card ") + made.id;
    made.kind = QString::fromLatin1(kind);
    return made;
}

// The prompt is what separates two slots of one name. The scenes are optional, and leaving them
// out gives a slot that belongs to none.
StoryboardReferenceSlot slot(const char *name, const char *prompt, std::vector<qint64> scenes = {})
{
    StoryboardReferenceSlot made;
    made.name = QString::fromLatin1(name);
    made.prompt = QString::fromLatin1(prompt);
    made.assetType = QStringLiteral("prop");
    made.sceneIndices = std::move(scenes);
    return made;
}

} // namespace

TEST(ReferenceInspectorRules, ScenesTextAndPagerSteps)
{
    // Stored scene indices count from zero and the text counts from one, so 0, 2, 5 reads "1, 3,
    // 6".
    EXPECT_EQ(slotScenesText({0, 2, 5}), QStringLiteral("1, 3, 6"));
    EXPECT_EQ(slotScenesText({4}), QStringLiteral("5"));
    EXPECT_EQ(slotScenesText({5, 0}), QStringLiteral("6, 1")) << "the stored order";
    // A negative index names no scene, and adding one to the largest qint64 would overflow. Both
    // are dropped, which leaves 3, shown as "4".
    EXPECT_EQ(slotScenesText({-1, 3, std::numeric_limits<qint64>::max()}), QStringLiteral("4"));
    EXPECT_TRUE(slotScenesText({}).isEmpty());

    // Steps stop at the ends and do not wrap. From index 2 of 3, one step forward would be 3,
    // which is outside the list, so there is no result. Without a current index there is nothing
    // to step from.
    EXPECT_EQ(steppedIndex(0, +1, 3), 1);
    EXPECT_EQ(steppedIndex(2, +1, 3), std::nullopt);
    EXPECT_EQ(steppedIndex(0, -1, 3), std::nullopt);
    EXPECT_EQ(steppedIndex(std::nullopt, +1, 3), std::nullopt);
}

TEST(ReferenceInspectorRules, PagerStepsNameTheNeighbouringSubject)
{
    const std::vector<StoryboardReferenceCard> cards{card("a"), card("b"), card("c")};
    // The current subject is found in the list through this function, so a card only has to share
    // the id with its entry there.
    const auto id = [](const StoryboardReferenceCard &each) { return each.id; };
    struct Case {
        std::optional<StoryboardReferenceCard> current;
        int step;
        std::optional<QString> expected;
    };
    // Beside the two ends, a subject that is not in the list and no subject at all also have no
    // neighbour. "gone" must not be treated as if it stood before the first card.
    const Case cases[] = {
        {card("b"), +1, QStringLiteral("c")},
        {card("b"), -1, QStringLiteral("a")},
        {card("c"), +1, std::nullopt},
        {card("a"), -1, std::nullopt},
        {card("gone"), +1, std::nullopt},
        {std::nullopt, +1, std::nullopt},
    };
    for (const Case &each : cases) {
        EXPECT_EQ(steppedSubjectID(cards, each.current, each.step, id), each.expected)
            << (each.current ? each.current->id.toStdString() : "none") << " by " << each.step;
    }
}

TEST(ReferenceCardInspector, ShowsWhatTheCardHasAndOffersRemoveOnlyWithTheTool)
{
    // The texts compared below are English. The choice is application-wide, so the test takes it
    // back at the end.
    AppLanguage::setChosen(QStringLiteral("en"));
    QStringList asked;
    ReferenceCardInspector::Actions actions;
    // Every action adds to one list, so the single comparison at the end covers which actions ran,
    // for which card and in what order.
    actions.inspect = [&](const QString &id) { asked << QStringLiteral("inspect ") + id; };
    actions.edit = [&](const StoryboardReferenceCard &each) { asked << QStringLiteral("edit ") + each.id; };
    actions.remove = [&](const StoryboardReferenceCard &each) { asked << QStringLiteral("remove ") + each.id; };
    ReferenceCardInspector inspector(nullptr, actions);
    // isVisible() is false for every child of a window that is not shown, so without this the
    // checks for visible parts would fail and those for hidden ones would prove nothing.
    inspector.show();

    // A card with only a title and a kind. The kind is shown with each word capitalised, so "hero
    // prop" becomes "Hero Prop".
    StoryboardReferenceCard bare = card("a", "hero prop");
    inspector.setCard(bare, {bare}, QStringLiteral("film"), false, false);
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Card a"));
    EXPECT_EQ(inspector.kindLabel()->text(), QStringLiteral("Hero Prop"));
    EXPECT_FALSE(inspector.descriptionLabel()->isVisible());
    EXPECT_FALSE(inspector.purposeLabel()->isVisible());
    EXPECT_FALSE(inspector.pager()->isVisible()) << "one card, no pager";
    EXPECT_FALSE(inspector.removeButton()->isVisible());
    EXPECT_TRUE(inspector.editButton()->isVisible());
    EXPECT_EQ(inspector.drawPanel(), nullptr) << "no picture, no draw panel";

    StoryboardReferenceCard first = card("a");
    first.description = QStringLiteral("A rainy street at night.");
    first.purpose = QStringLiteral("set_detail");
    const std::vector<StoryboardReferenceCard> cards{first, card("b"), card("c")};
    // The same inspector takes a fuller card, so the parts hidden by the first one must come back.
    inspector.setCard(first, cards, QStringLiteral("film"), true, true);
    EXPECT_EQ(inspector.kindLabel()->text(), QStringLiteral("Location"));
    EXPECT_TRUE(inspector.descriptionLabel()->isVisible());
    EXPECT_TRUE(inspector.purposeLabel()->isVisible());
    // Only that the purpose is explained is checked here, not the wording.
    EXPECT_FALSE(inspector.purposeLabel()->text().isEmpty());
    ASSERT_TRUE(inspector.pager()->isVisible());
    EXPECT_EQ(inspector.pager()->positionText(), QStringLiteral("1 of 3"));
    EXPECT_FALSE(inspector.pager()->backButton()->isEnabled());
    // The back button is disabled on the first card, so this click must add nothing. A stray step
    // would show up ahead of "inspect b" in the final list.
    inspector.pager()->backButton()->click();
    inspector.pager()->forwardButton()->click();
    EXPECT_TRUE(inspector.removeButton()->isVisible());
    inspector.editButton()->click();
    inspector.removeButton()->click();
    // Forward names the neighbour, card b, while Edit and Remove still hand on card a: asking to
    // inspect another card does not by itself change the one shown.
    EXPECT_EQ(asked, (QStringList{"inspect b", "edit a", "remove a"}));
    AppLanguage::setChosen(std::nullopt);
}

// Slots are told apart by an id made of name and prompt. With the name alone, both umbrellas would
// be the same subject and the pager could not get from one to the other.
TEST(ReferenceSlotInspector, NamesTheScenesAndStepsBetweenSlotsOfOneName)
{
    AppLanguage::setChosen(QStringLiteral("en"));
    QStringList asked;
    ReferenceSlotInspector::Actions actions;
    actions.inspect = [&](const QString &id) { asked << id; };
    ReferenceSlotInspector inspector(nullptr, actions);
    inspector.show();
    // Two slots of one name, told apart by their prompts.
    const std::vector<StoryboardReferenceSlot> proposals{slot("Umbrella", "red", {0, 2, 5}), slot("Umbrella", "blue")};
    inspector.setSlot(proposals[0], proposals, QStringLiteral("film"));
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Umbrella"));
    EXPECT_EQ(inspector.promptLabel()->text(), QStringLiteral("red"));
    EXPECT_EQ(inspector.scenesLabel()->text(), QStringLiteral("1, 3, 6"));
    EXPECT_EQ(inspector.pager()->positionText(), QStringLiteral("1 of 2"));
    inspector.pager()->forwardButton()->click();
    // Must hold before asked[0] is read, as an empty list has no first entry.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], proposals[1].id());

    // The step was only reported through the inspect action. The test now sets the second slot
    // itself, as whoever handles that action would.
    inspector.setSlot(proposals[1], proposals, QStringLiteral("film"));
    EXPECT_FALSE(inspector.scenesLabel()->isVisible()) << "no scenes, no Scenes box";
    EXPECT_FALSE(inspector.pager()->forwardButton()->isEnabled());
    inspector.pager()->forwardButton()->click();
    EXPECT_EQ(asked.size(), 1) << "past the last slot nothing happens";
    // A slot that is not on the board: no pager.
    inspector.setSlot(slot("Lamp", "old"), proposals, QStringLiteral("film"));
    EXPECT_FALSE(inspector.pager()->isVisible());
    AppLanguage::setChosen(std::nullopt);
}

// The inspector shows the shortened look it was given, asks loadFull for the whole one and
// remembers the answer by character, so refreshing the list does not read again.
TEST(CharacterInspector, AShortenedLookIsReadInFullOncePerCharacter)
{
    AppLanguage::setChosen(QStringLiteral("en"));
    QStringList loads;
    CharacterInspector::Actions actions;
    // The character is taken by value and completed in place. The coroutine never suspends, so the
    // full look can be checked right after setCharacter.
    actions.loadFull = [&loads](StoryboardCharacter character) -> QCoro::Task<StoryboardCharacter> {
        loads << character.id;
        character.appearance = QStringLiteral("A long grey coat, a red umbrella and boots worn at the heels.");
        // The answer is marked as whole, so it does not call for another read itself.
        character.appearanceTruncated = false;
        co_return character;
    };
    CharacterInspector inspector(nullptr, actions);
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c-mara");
    mara.name = QStringLiteral("Mara");
    mara.appearance = QStringLiteral("A long grey coat…");
    mara.appearanceTruncated = true;
    EXPECT_TRUE(needsFullCharacter(mara));
    inspector.setCharacter(mara, {}, {}, QString());
    EXPECT_EQ(inspector.lookLabel()->text(), QStringLiteral("A long grey coat, a red umbrella and boots worn at the heels."));
    // Shown again (the list refreshed): no second read, the full look stays.
    inspector.setCharacter(mara, {}, {}, QString());
    // Mara was passed in shortened both times, so it is the inspector's memory that keeps this at
    // one read.
    EXPECT_EQ(loads, QStringList{"c-mara"});
    EXPECT_EQ(inspector.lookLabel()->text(), QStringLiteral("A long grey coat, a red umbrella and boots worn at the heels."));

    // A character whose look is whole is not read again.
    StoryboardCharacter theo;
    theo.id = QStringLiteral("c-theo");
    theo.name = QStringLiteral("Theo");
    theo.appearance = QStringLiteral("A yellow raincoat.");
    // Theo's look is not marked as shortened, so it is shown as given and the list of reads stays
    // as it was.
    inspector.setCharacter(theo, {}, {}, QString());
    EXPECT_EQ(inspector.lookLabel()->text(), QStringLiteral("A yellow raincoat."));
    EXPECT_EQ(loads, QStringList{"c-mara"});
    AppLanguage::setChosen(std::nullopt);
}

TEST(CharacterInspector, TheViewPickerMarksThePicturesThereAndThePagerStepsToANeighbour)
{
    AppLanguage::setChosen(QStringLiteral("en"));
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c-mara");
    mara.name = QStringLiteral("Mara");
    // Two of the three pictures exist; the middle one is left out on purpose.
    mara.imageURL = QUrl(QStringLiteral("https://media.example.test/mara.png"));
    mara.turnaroundURL = QUrl(QStringLiteral("https://media.example.test/mara-sheet.png"));
    const std::vector<CharacterPictureChoice> pictures = characterPictures(mara);
    // There is an entry for each view even when its picture is missing. The gap keeps its place
    // with no address, so a view number means the same picture for every character.
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].url, mara.imageURL);
    EXPECT_EQ(pictures[1].url, std::nullopt);
    EXPECT_EQ(pictures[2].url, mara.turnaroundURL);
    // View numbers are held to the range 0 to 2: 7 becomes 2 and -1 becomes 0.
    EXPECT_EQ(heldCharacterView(7), 2);
    EXPECT_EQ(heldCharacterView(-1), 0);

    QStringList asked;
    CharacterInspector::Actions actions;
    actions.inspect = [&](const QString &id) { asked << QStringLiteral("inspect ") + id; };
    // Records choices of a view, so the comparison further down also shows when none was reported.
    actions.chooseView = [&](int view) { asked << QStringLiteral("view %1").arg(view); };
    CharacterInspector inspector(nullptr, actions);
    inspector.show();
    StoryboardCharacter theo;
    theo.id = QStringLiteral("c-theo");
    theo.name = QStringLiteral("Theo");
    // Set before any character is there and beyond the last view; it must read 2 once Mara is
    // shown.
    inspector.setView(9);
    inspector.setCharacter(mara, {}, {}, QString());
    EXPECT_EQ(inspector.view(), 2) << "held to the last picture";
    // The neighbours come separately from the character, and the pager needs at least two of them
    // to appear.
    inspector.setNeighbours({mara});
    EXPECT_FALSE(inspector.pager()->isVisible()) << "one character, no pager";
    inspector.setNeighbours({mara, theo});
    ASSERT_TRUE(inspector.pager()->isVisible());
    EXPECT_EQ(inspector.pager()->positionText(), QStringLiteral("1 of 2"));
    inspector.pager()->forwardButton()->click();
    // Only the pager's step is listed. Setting the view and holding it to the range are not
    // reported as a choice by the user.
    EXPECT_EQ(asked, QStringList{"inspect c-theo"});

    // No voice and no angles: "Choose" and "Add", each opening the character's sheet.
    actions.edit = [&](const StoryboardCharacter &each) { asked << QStringLiteral("edit ") + each.id; };
    // A second inspector, built once the edit action is there; the first one was made without it.
    CharacterInspector bare(nullptr, actions);
    bare.show();
    // Theo has no voice and no pictures, so both offers to add something must be visible.
    bare.setCharacter(theo, {}, {}, QString());
    EXPECT_EQ(bare.voiceLabel()->text(), QStringLiteral("No voice"));
    ASSERT_TRUE(bare.chooseVoiceButton()->isVisible());
    ASSERT_TRUE(bare.addAnglesButton()->isVisible());
    // Both buttons lead to the same edit action, so the list gains "edit c-theo" twice after the
    // entry left by the first inspector.
    bare.chooseVoiceButton()->click();
    bare.addAnglesButton()->click();
    EXPECT_EQ(asked, (QStringList{"inspect c-theo", "edit c-theo", "edit c-theo"}));
    theo.voiceID = QStringLiteral("v-1");
    // Shown again with a voice, the same character no longer needs the offer, so the button must
    // go away.
    bare.setCharacter(theo, {}, {}, QString());
    EXPECT_FALSE(bare.chooseVoiceButton()->isVisible());
}
