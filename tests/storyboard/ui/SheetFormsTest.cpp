// The production sheets' forms without their widgets: the add-scene form (what enables Save, the durations per scene
// type, the header's scene number, the speakers of new lines, the insert's arguments), the add-reference form (its
// opening values, the label from a chosen file, the prompt's fallback, the library key and type), the reference
// detail form (Save, the header, options the server does not list) and the scene references selection (the first
// focus, a reload's focus, toggling and the applied set).
#include "Tessary/storyboard/ui/sheets/AddReferenceForm.h"
#include "Tessary/storyboard/ui/sheets/AddSceneForm.h"
#include "Tessary/storyboard/ui/sheets/ReferenceDetailForm.h"
#include "Tessary/storyboard/ui/sheets/SceneReferencesSelection.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Only the id and the name are filled in. The form shows speakers by name but keeps the cast by
// id, so the tests can give two members the same name.
StoryboardCharacter castMember(const char *id, const char *name)
{
    StoryboardCharacter character;
    character.id = QString::fromLatin1(id);
    character.name = QString::fromLatin1(name);
    return character;
}

// A card is complete by default. Passing false for the picture leaves imageURL without a value,
// which is the state the add form must refuse.
StoryboardReferenceCard libraryCard(const char *id, const char *title = "Card", bool picture = true)
{
    StoryboardReferenceCard card;
    card.id = QString::fromLatin1(id);
    card.title = QString::fromLatin1(title);
    card.kind = QStringLiteral("prop");
    card.description = QStringLiteral("A description");
    // The address is built from the card's id, so two cards with different ids also differ in
    // their picture.
    if (picture)
        card.imageURL = QUrl(QStringLiteral("https://cdn.example.com/%1.png").arg(card.id));
    return card;
}

// Provider and model are the same for each option made here, so the tool name is what tells two
// identities apart.
GenerationSourceOption pictureSource(const char *tool)
{
    GenerationSourceOption option;
    option.providerID = QUuid::fromString(QStringLiteral("{6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}"));
    option.providerName = QStringLiteral("North");
    option.toolName = QString::fromLatin1(tool);
    option.model = QStringLiteral("m");
    return option;
}

} // namespace

TEST(AddSceneForm, SaveNeedsAPromptOrALineThatIsNotBlank)
{
    AddSceneForm form;
    EXPECT_FALSE(form.canSave());
    // Blank means any mix of spaces, tabs and line breaks, not just an empty string. Here both
    // prompts and the one line hold blanks, and Save stays off.
    form.framePrompt = QStringLiteral("  \n\t");
    form.motionPrompt = QStringLiteral(" ");
    form.addLine();
    form.lines.back().text = QStringLiteral("\n ");
    EXPECT_FALSE(form.canSave());
    // One line with real text is enough while both prompts are still blank. The spaces around
    // "Hello" do not count against it.
    form.lines.back().text = QStringLiteral(" Hello ");
    EXPECT_TRUE(form.canSave());
    // A save under way turns Save off whatever the form holds, so a second press cannot start
    // another insert.
    form.saving = true;
    EXPECT_FALSE(form.canSave());
    form.saving = false;
    // With the lines gone and the frame prompt still blank, the motion prompt alone has to enable
    // Save.
    form.lines.clear();
    form.motionPrompt = QStringLiteral("x");
    EXPECT_TRUE(form.canSave());
}

TEST(AddSceneForm, ASwitchOfSceneTypeSetsItsSecondQuickDurationAndRange)
{
    AddSceneForm form;
    // The opening 5 is the second entry of the list 3, 5, 7, 10. A switch of type sets that same
    // position in the new type's list.
    EXPECT_EQ(form.duration, 5);
    EXPECT_EQ(AddSceneForm::durationOptions(form.sceneType), (std::vector<qint64>{3, 5, 7, 10}));
    // 7 would also be a legal length for the next type, but the switch replaces it: the second
    // entry of 5, 10, 15, 30 is 10.
    form.setDuration(7);
    form.setSceneType(QStringLiteral("image_voiceover"));
    EXPECT_EQ(form.duration, 10);
    EXPECT_EQ(AddSceneForm::maximumDuration(form.sceneType), 120);
    EXPECT_EQ(AddSceneForm::durationOptions(form.sceneType), (std::vector<qint64>{5, 10, 15, 30}));
    // setDuration clamps to the range of the current type instead of refusing the value: 500
    // becomes 120 here, and further down 0 becomes 1.
    form.setDuration(500);
    EXPECT_EQ(form.duration, 120);
    // Going back to video must not carry 120 over, since that type ends at 30. The reset to 5
    // keeps the length within the new range.
    form.setSceneType(QStringLiteral("video"));
    EXPECT_EQ(form.duration, 5);
    EXPECT_EQ(AddSceneForm::maximumDuration(form.sceneType), 30);
    form.setDuration(0);
    EXPECT_EQ(form.duration, 1);
    // The same type again keeps the chosen length; an unknown type behaves as video.
    form.setDuration(9);
    // setSceneType has to compare with the current type before it resets anything. Without that,
    // picking the same entry again would turn the chosen 9 back into 5.
    form.setSceneType(QStringLiteral("video"));
    EXPECT_EQ(form.duration, 9);
    EXPECT_EQ(AddSceneForm::maximumDuration(QStringLiteral("comic")), 30);
}

TEST(AddSceneForm, TheHeaderNamesTheSceneAfterWhichItIsInserted)
{
    AddSceneForm form;
    // With no scene to insert after, the number is 0, and the header still reads as a full
    // sentence.
    EXPECT_EQ(form.afterSceneNumber(), 0);
    EXPECT_EQ(form.headerText(), QStringLiteral("The scene is inserted after scene 0. You can render it later."));
    StoryboardScene third;
    third.uid = QStringLiteral("s3");
    // Positions count from zero while the header counts from one, so position 2 is shown as scene
    // 3. The number comes from the position, not from the digits in the uid.
    third.position = 2;
    form.after = third;
    EXPECT_EQ(form.headerText(), QStringLiteral("The scene is inserted after scene 3. You can render it later."));
}

TEST(AddSceneForm, NewLinesTakeTheLastSpeakerAndRemovalTakesOnlyThatLine)
{
    const std::vector<StoryboardCharacter> characters{castMember("c1", "Mara"), castMember("c2", "Theo"),
        castMember("c3", "Mara")};
    // The list is the narrator followed by the cast in its own order. Names are not merged, so two
    // members called Mara give two entries.
    EXPECT_EQ(AddSceneForm::speakerOptions(characters), (QStringList{"Narrator", "Mara", "Theo", "Mara"}));

    AddSceneForm form;
    form.addLine();
    ASSERT_EQ(form.lines.size(), 1u);
    // The first line has no earlier speaker to copy, so it starts with the narrator.
    EXPECT_EQ(form.lines[0].speaker, QStringLiteral("Narrator"));
    form.lines[0].speaker = QStringLiteral("Theo");
    form.addLine();
    form.addLine();
    ASSERT_EQ(form.lines.size(), 3u);
    EXPECT_EQ(form.lines[1].speaker, QStringLiteral("Theo"));
    EXPECT_NE(form.lines[1].id, form.lines[2].id);
    // Two lines alike: only the one removed goes.
    const QUuid middle = form.lines[1].id;
    form.removeLine(middle);
    ASSERT_EQ(form.lines.size(), 2u);
    EXPECT_NE(form.lines[0].id, middle);
    EXPECT_NE(form.lines[1].id, middle);
}

TEST(AddSceneForm, TheInsertGetsTheCastInCastOrderAndTheSceneTypeOnlyWhenTaken)
{
    const std::vector<StoryboardCharacter> characters{castMember("c1", "Mara"), castMember("c2", "Theo"),
        castMember("c3", "Pepper")};
    AddSceneForm form;
    // The ids are toggled in the order c3, c1, gone, c2, c2. The second toggle of c2 takes it out
    // again, which leaves c3, c1 and an id that no cast member has.
    form.toggleCast(QStringLiteral("c3"));
    form.toggleCast(QStringLiteral("c1"));
    form.toggleCast(QStringLiteral("gone"));
    form.toggleCast(QStringLiteral("c2"));
    form.toggleCast(QStringLiteral("c2"));
    // The blanks at both ends are there on purpose: Save ignores them when it looks for text, but
    // the request must carry the prompt as typed.
    form.framePrompt = QStringLiteral(" spaces kept ");
    form.addLine();

    const AddSceneForm::InsertRequest plain = form.insertRequest(characters, false);
    // The list is built by walking the cast and keeping the chosen members. That gives c1 before
    // c3 although c3 was chosen first, and it drops "gone" because no member matches it.
    EXPECT_EQ(plain.characterIDs, (QStringList{"c1", "c3"}));
    EXPECT_EQ(plain.imagePrompt, QStringLiteral(" spaces kept "));
    EXPECT_EQ(plain.videoPrompt, QString());
    EXPECT_EQ(plain.duration, 5);
    // The lines go into the request as they stand, including the one for which no text was set.
    EXPECT_EQ(plain.dialogue, form.lines);
    // The second argument decides whether the scene type is sent at all. With false the request
    // leaves it out, even though the form has one.
    EXPECT_EQ(plain.sceneType, std::nullopt);
    EXPECT_EQ(plain.after, std::nullopt);

    form.setSceneType(QStringLiteral("image_voiceover"));
    const AddSceneForm::InsertRequest typed = form.insertRequest(characters, true);
    EXPECT_EQ(typed.sceneType, QStringLiteral("image_voiceover"));
    // The duration follows from the switch of type above, which set the second entry of that
    // type's list.
    EXPECT_EQ(typed.duration, 10);
}

TEST(AddReferenceForm, OpensInUploadModeAndAChosenFileNamesAnEmptyLabel)
{
    AddReferenceForm form;
    EXPECT_EQ(form.mode, ReferenceCreationMode::upload);
    EXPECT_EQ(form.assetType, QStringLiteral("location"));
    // Upload mode looks at neither the library nor the sources, so both are passed empty in this
    // test. What is lacking here is a file and a label.
    EXPECT_FALSE(form.canSubmit({}, {}));

    // The label is taken from the file name without its folder and last extension. That alone
    // makes the form ready, since the location type is already set.
    form.chooseFile(QStringLiteral("/home/a/Pictures/Sunset.png"));
    EXPECT_EQ(form.label, QStringLiteral("Sunset"));
    EXPECT_TRUE(form.canSubmit({}, {}));
    // Cancelling the chooser clears the choice; the label stays.
    form.chooseFile(std::nullopt);
    // The file and the label are separate state: once the file is gone the label it supplied
    // remains, but the label alone does not allow a submit.
    EXPECT_EQ(form.selectedFile, std::nullopt);
    EXPECT_EQ(form.label, QStringLiteral("Sunset"));
    EXPECT_FALSE(form.canSubmit({}, {}));

    // A label typed, even of blanks, is left alone (and blanks cannot be submitted).
    AddReferenceForm spaces;
    // The test for filling in a label is "empty", while the test for submitting is "blank". Two
    // spaces are not empty, so the file name does not replace them, and they are blank, so the
    // form is refused although a file is chosen.
    spaces.label = QStringLiteral("  ");
    spaces.chooseFile(QStringLiteral("/tmp/hero.final.png"));
    EXPECT_EQ(spaces.label, QStringLiteral("  "));
    EXPECT_FALSE(spaces.canSubmit({}, {}));
    AddReferenceForm dotted;
    dotted.chooseFile(QStringLiteral("/tmp/hero.final.png"));
    EXPECT_EQ(dotted.label, QStringLiteral("hero.final"));
}

TEST(AddReferenceForm, GenerateFallsBackToTheTrimmedDescriptionAndNeedsASource)
{
    const std::vector<GenerationSourceOption> sources{pictureSource("draw"), pictureSource("paint")};
    AddReferenceForm form;
    form.mode = ReferenceCreationMode::generate;
    form.label = QStringLiteral("Tram");
    form.description = QStringLiteral("  An old green tram  ");
    // The prompt field is still untouched, so the description takes its place, trimmed at both
    // ends.
    EXPECT_EQ(form.generationPrompt(), QStringLiteral("An old green tram"));
    // This test has set no source id yet. A list with a source in it is enough for a submit, and
    // an empty list, in the next check, is not.
    EXPECT_TRUE(form.canSubmit({}, sources));
    EXPECT_FALSE(form.canSubmit({}, {}));
    form.prompt = QStringLiteral(" lit windows ");
    EXPECT_EQ(form.generationPrompt(), QStringLiteral("lit windows"));
    // A prompt of blanks counts as no prompt and falls through to the description. That is blank
    // too, so there is no prompt at all and the form is refused even with sources on offer.
    form.prompt = QStringLiteral(" ");
    form.description = QStringLiteral("\n");
    EXPECT_EQ(form.generationPrompt(), std::nullopt);
    EXPECT_FALSE(form.canSubmit({}, sources));

    // The production view's source when offered, else the first, else none.
    form.selectedSourceID = sources[1].identity();
    // checkSource writes to the form: an id found among the sources is left alone, and any other
    // is replaced by the first source's identity.
    form.checkSource(sources);
    EXPECT_EQ(form.selectedSourceID, sources[1].identity());
    form.selectedSourceID = QStringLiteral("gone");
    form.checkSource(sources);
    EXPECT_EQ(form.selectedSourceID, sources[0].identity());
    // With no sources the stale id is cleared, so the form does not go on holding a source that is
    // no longer offered.
    form.checkSource({});
    EXPECT_EQ(form.selectedSourceID, QString());
}

TEST(AddReferenceForm, ALibraryEntryNeedsATitleAndAPictureAndFillsTheDetails)
{
    // One entry is complete, one has a title of blanks and one has no picture, so each refusal
    // below has a single cause.
    const std::vector<StoryboardReferenceCard> library{libraryCard("a", "Bakery"), libraryCard("b", "  "),
        libraryCard("c", "No picture", false)};
    AddReferenceForm form;
    form.mode = ReferenceCreationMode::library;
    // Picking an entry copies its title, kind and description into the form, where they replace
    // the "location" the form opens with.
    form.pickLibraryEntry(library[0]);
    EXPECT_EQ(form.label, QStringLiteral("Bakery"));
    EXPECT_EQ(form.assetType, QStringLiteral("prop"));
    EXPECT_EQ(form.description, QStringLiteral("A description"));
    EXPECT_TRUE(form.canSubmit(library, {}));
    // The entry gone from a reload: nothing to add.
    EXPECT_FALSE(form.canSubmit({library[1]}, {}));
    form.pickLibraryEntry(library[1]);
    EXPECT_FALSE(form.canSubmit(library, {}));
    form.pickLibraryEntry(library[2]);
    EXPECT_FALSE(form.canSubmit(library, {}));

    // The load's key and type: "all" and a blank filter send no type.
    form.libraryQuery = QStringLiteral("tram");
    // The key joins the word "library", the type and the query, and the type starts as "all". A
    // change to the type or the query gives a new key.
    EXPECT_EQ(form.libraryRequestKey(), QStringLiteral("library|all|tram"));
    EXPECT_EQ(form.libraryTypeFilter(), std::nullopt);
    form.libraryAssetType = QStringLiteral("vehicle");
    EXPECT_EQ(form.libraryTypeFilter(), QStringLiteral("vehicle"));
    form.libraryAssetType = QStringLiteral(" ");
    EXPECT_EQ(form.libraryTypeFilter(), std::nullopt);
    form.mode = ReferenceCreationMode::upload;
    // The mode alone switches the library load off here; the query typed above is still in the
    // form.
    EXPECT_FALSE(form.loadsLibrary());
}

TEST(ReferenceDetailForm, SaveNeedsALabelAndUnlistedValuesStayAsTheyAre)
{
    StoryboardReferenceCard card = libraryCard("r1", "Bakery");
    card.kind = QStringLiteral("signage");
    card.purpose = QStringLiteral("set_detail");
    // The form is filled from the card and also keeps a card of its own, which the last check
    // changes without touching the local one.
    ReferenceDetailForm form = ReferenceDetailForm::of(card);
    EXPECT_TRUE(form.canSave());
    // An unknown kind is shown unselected and kept.
    EXPECT_EQ(ReferenceDetailForm::optionIndex(ReferenceDetailForm::assetTypeFallback(), form.assetType), -1);
    EXPECT_EQ(form.assetType, QStringLiteral("signage"));
    EXPECT_EQ(ReferenceDetailForm::optionIndex(ReferenceDetailForm::purposeFallback(), form.purpose), 2);

    form.label = QStringLiteral("   ");
    EXPECT_FALSE(form.canSave());
    // Save and the header judge the label differently. Save needs something other than blanks,
    // while the header falls back to "Reference" for an empty label and shows three spaces as they
    // are.
    EXPECT_EQ(form.headerTitle(), QStringLiteral("   "));
    form.label.clear();
    EXPECT_FALSE(form.canSave());
    EXPECT_EQ(form.headerTitle(), QStringLiteral("Reference"));
    // The label is valid again, blanks around it included, so the refusal that follows can come
    // from nothing but the save under way.
    form.label = QStringLiteral(" Bakery ");
    form.saving = true;
    EXPECT_FALSE(form.canSave());

    struct Case {
        const char *purpose;
        const char *explanation;
    };
    // The last three rows share one text: it belongs to "primary_environment" and also serves any
    // value that is not matched. The match is case-sensitive, so "Style_Only" gets the fallback
    // and not the style text.
    const Case cases[] = {
        {"continuity_only", "Keeps materials, palette and spatial continuity without introducing another location."},
        {"set_detail", "Treats the image as a detail of the existing environment."},
        {"style_only", "Uses palette and finish only; objects and location are not copied."},
        {"primary_environment", "Defines the principal environment used by the selected scenes."},
        {"", "Defines the principal environment used by the selected scenes."},
        {"Style_Only", "Defines the principal environment used by the selected scenes."},
    };
    for (const Case &testCase : cases) {
        form.purpose = QString::fromLatin1(testCase.purpose);
        // The explanation is a plain C string, so it is compared by content; EXPECT_EQ would
        // compare the two pointers.
        EXPECT_STREQ(form.purposeExplanation(), testCase.explanation) << testCase.purpose;
    }

    // Why Save and Remove cannot be pressed, instead of a press that does nothing.
    EXPECT_EQ(form.unavailableReason(true, true), std::nullopt);
    EXPECT_TRUE(form.unavailableReason(false, true).has_value());
    EXPECT_TRUE(form.unavailableReason(true, false).has_value());
    // The form reads the picture from its own card, so clearing it there is enough to bring a
    // reason back with both flags still true.
    form.card.imageURL.reset();
    EXPECT_TRUE(form.unavailableReason(true, true).has_value());
}

TEST(SceneReferencesSelection, TheFirstLoadFocusesAChosenReferenceElseTheFirstCard)
{
    const std::vector<StoryboardReferenceCard> library{libraryCard("a"), libraryCard("b"), libraryCard("c")};

    SceneReferencesSelection chosen;
    // Reloading on a key change stays off until the first load has finished, as the same check
    // after firstLoadFinished shows.
    EXPECT_FALSE(chosen.reloadsOnKeyChange());
    // The scene's current references have to be read before the first load finishes, because that
    // step chooses the focus from the selected ids.
    chosen.currentReferencesRead({QStringLiteral("c"), QStringLiteral("hidden")});
    EXPECT_EQ(chosen.selectedIDs.size(), 2);
    chosen.firstLoadFinished(library);
    EXPECT_FALSE(chosen.loading);
    EXPECT_TRUE(chosen.reloadsOnKeyChange());
    // Two ids are selected but only "c" is in the list, so it takes the focus ahead of both the
    // unlisted id and the first card. The selection is a set without an order, so being listed is
    // what decides.
    EXPECT_EQ(chosen.focusedID, QStringLiteral("c"));
    EXPECT_EQ(chosen.focusedCard(library), library[2]);

    SceneReferencesSelection none;
    none.currentReferencesRead({});
    // Nothing is selected, so the focus goes to the first card in the list. With an empty list, as
    // in the next case, there is no focus at all.
    none.firstLoadFinished(library);
    EXPECT_EQ(none.focusedID, QStringLiteral("a"));
    SceneReferencesSelection empty;
    empty.firstLoadFinished({});
    EXPECT_EQ(empty.focusedID, std::nullopt);
    // A chosen reference the list does not show still takes the focus; the inspector has no card for it.
    SceneReferencesSelection unlisted;
    unlisted.currentReferencesRead({QStringLiteral("hidden")});
    unlisted.firstLoadFinished(library);
    EXPECT_EQ(unlisted.focusedID, QStringLiteral("hidden"));
    // The focus is just an id, so it can name a card that is not in the list. A caller must expect
    // no card back even when the focus is set.
    EXPECT_EQ(unlisted.focusedCard(library), std::nullopt);
}

TEST(SceneReferencesSelection, AReloadMovesAFocusThatIsGoneAndKeepsTheSelection)
{
    SceneReferencesSelection selection;
    selection.currentReferencesRead({QStringLiteral("a"), QStringLiteral("b")});
    selection.firstLoadFinished({libraryCard("a"), libraryCard("b")});
    // A toggle moves the focus to its card whichever way it goes: "b" leaves the selection here
    // and is focused all the same.
    selection.toggle(QStringLiteral("b"));
    EXPECT_EQ(selection.focusedID, QStringLiteral("b"));
    EXPECT_EQ(selection.selectedIDs, QSet<QString>{QStringLiteral("a")});
    selection.toggle(QStringLiteral("b"));
    EXPECT_EQ(selection.selectedIDs, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    // "b" is second in the new list and keeps the focus. A reload falls back to the first card
    // only if the focused one is gone, as with the list of "x" and "y" that follows.
    selection.reloaded({libraryCard("x"), libraryCard("b")});
    EXPECT_EQ(selection.focusedID, QStringLiteral("b"));
    selection.reloaded({libraryCard("x"), libraryCard("y")});
    EXPECT_EQ(selection.focusedID, QStringLiteral("x"));
    // Neither "a" nor "b" is in the list any more, yet both are still applied. A filtered list
    // must not unselect what it hides.
    EXPECT_EQ(selection.applySet(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    selection.reloaded({});
    EXPECT_EQ(selection.focusedID, std::nullopt);

    // Every reference unselected: an empty set is applied.
    selection.toggle(QStringLiteral("a"));
    selection.toggle(QStringLiteral("b"));
    EXPECT_TRUE(selection.applySet().isEmpty());
    // The key is the type and the query joined by a bar. "all" is part of the key but is turned
    // into no type when the filter is built.
    EXPECT_EQ(SceneReferencesSelection::requestKey(QStringLiteral("all"), QStringLiteral("car")), QStringLiteral("all|car"));
    EXPECT_EQ(SceneReferencesSelection::typeFilter(QStringLiteral("all")), std::nullopt);
    EXPECT_EQ(SceneReferencesSelection::typeFilter(QStringLiteral("prop")), QStringLiteral("prop"));
}
