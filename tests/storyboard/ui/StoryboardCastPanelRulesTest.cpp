// The cast panel's rules without a screen: the drawing state and the panel's own picture order, the narrator rule,
// the collapsed header's portraits, the portrait prompt, the rename and removal texts, and the open flag in the user
// defaults (absent, unreadable, round trip through the INI store).
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessary;

namespace {

StoryboardCharacter character(const QString &name, const QString &status = {}, const char *image = nullptr,
    const char *portrait = nullptr)
{
    StoryboardCharacter made;
    made.id = QStringLiteral("char-") + name;
    made.name = name;
    made.imageStatus = status;
    if (image)
        made.imageURL = QUrl(QString::fromUtf8(image));
    if (portrait)
        made.portraitURL = QUrl(QString::fromUtf8(portrait));
    return made;
}

// The uid is the same for each scene made here, so two scenes in one list differ only in their
// speakers.
StoryboardScene sceneSpoken(const QStringList &speakers)
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("scene");
    scene.speakers = speakers;
    return scene;
}

} // namespace

TEST(CastPanelRules, DrawingStateAndPicture)
{
    const char *image = "https://cdn.example.com/image.png";
    const char *portrait = "https://cdn.example.com/portrait.png";
    struct Case {
        const char *name;
        StoryboardCharacter character;
        CastCardState state;
        // nullopt means that no address may be loaded, either because none is set or because the
        // chosen one is refused.
        std::optional<QUrl> picture;
    };
    // State and picture are two separate answers: row B is drawing and still keeps its picture.
    // The status is compared without regard to case or outer spaces, so " processing " counts.
    // "failed" and "stopped" are not drawing, so those rows fall back to whether a usable picture
    // exists. The main picture is chosen before its scheme is checked, which is why row J ends
    // with no picture although its portrait would load.
    const Case cases[] = {
        {"capitalised generating draws", character("A", "Generating"), CastCardState::drawing, std::nullopt},
        {"queued in capitals draws, picture kept", character("B", "QUEUED", image), CastCardState::drawing, QUrl(image)},
        {"processing with spaces draws", character("C", " processing "), CastCardState::drawing, std::nullopt},
        {"failed shows by its picture", character("D", "failed", image), CastCardState::picture, QUrl(image)},
        {"stopped without picture", character("E", "stopped"), CastCardState::noPicture, std::nullopt},
        {"main picture before portrait", character("F", "", image, portrait), CastCardState::picture, QUrl(image)},
        {"portrait alone", character("G", "", nullptr, portrait), CastCardState::picture, QUrl(portrait)},
        {"plain http off this computer", character("H", "", "http://cdn.example.com/a.png"), CastCardState::noPicture,
            std::nullopt},
        {"a local file", character("I", "", "file:///home/me/a.png"), CastCardState::noPicture, std::nullopt},
        {"a bad main picture does not fall back", character("J", "", "file:///a.png", portrait),
            CastCardState::noPicture, std::nullopt},
        {"http from this computer", character("K", "", "http://127.0.0.1:8080/a.png"), CastCardState::picture,
            QUrl("http://127.0.0.1:8080/a.png")},
    };
    for (const Case &row : cases) {
        EXPECT_EQ(castDrawingState(row.character), row.state) << row.name;
        EXPECT_EQ(castPictureURL(row.character), row.picture) << row.name;
    }
}

TEST(CastPanelRules, MissingPortraitsCountOnlyCharactersWithoutMainPictureAndPortrait)
{
    // A turnaround picture is neither a main picture nor a portrait, so this character still
    // counts as missing one.
    StoryboardCharacter turnaroundOnly = character("T");
    turnaroundOnly.turnaroundURL = QUrl("https://cdn.example.com/t.png");
    // A has a main picture and B a portrait, so neither counts. C and the turnaround-only
    // character have neither, which gives 2; that C is being drawn does not take it off the count.
    const std::vector<StoryboardCharacter> cast{character("A", "", "https://x.example/a.png"),
        character("B", "", nullptr, "https://x.example/b.png"), character("C", "generating"), turnaroundOnly};
    EXPECT_EQ(castMissingPortraits(cast), 2);
    EXPECT_EQ(castMissingPortraits({}), 0);
}

TEST(CastPanelRules, NarratorShownWhenSetOrSpokenInAnyCase)
{
    struct Case {
        const char *name;
        bool set;
        std::vector<StoryboardScene> scenes;
        bool shown;
    };
    // The speaker is compared as a whole name without regard to case: "NARRATOR" matches,
    // "Narrator Jones" does not. In the capitals row the match is in the second scene, so the
    // search has to go past the first one.
    const Case cases[] = {
        {"set, no scenes", true, {}, true},
        {"nothing", false, {}, false},
        {"capitals", false, {sceneSpoken({"Ada"}), sceneSpoken({"NARRATOR"})}, true},
        {"lower case", false, {sceneSpoken({"narrator"})}, true},
        {"another speaker only", false, {sceneSpoken({"Ada", "Narrator Jones"})}, false},
    };
    for (const Case &row : cases)
        EXPECT_EQ(narratorShown(row.set, row.scenes), row.shown) << row.name;
}

TEST(CastPanelRules, CollapsedHeaderTakesTheFirstFiveInOrder)
{
    // The names are "0" to "6", so a name shows the position it came from and a wrong order is
    // caught as well as a wrong count.
    std::vector<StoryboardCharacter> seven;
    for (int index = 0; index < 7; ++index)
        seven.push_back(character(QString::number(index)));
    const auto five = collapsedPortraits(seven);
    ASSERT_EQ(five.size(), 5u);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(five[std::size_t(index)].name, QString::number(index));
    // With fewer than five characters the whole list comes back, without padding.
    EXPECT_EQ(collapsedPortraits({seven.begin(), seven.begin() + 3}).size(), 3u);
    EXPECT_TRUE(collapsedPortraits({}).empty());
}

TEST(CastPanelRules, PortraitPromptAppearanceThenDescriptionThenName)
{
    // The outer spaces in the name are deliberate: they show below that the last fallback is not
    // trimmed.
    StoryboardCharacter hero = character(QStringLiteral(" Hero "));
    hero.appearance = QStringLiteral("  tall, red coat\n");
    hero.description = QStringLiteral("A sailor");
    EXPECT_EQ(generateOnePrompt(hero), QStringLiteral("tall, red coat"));
    // Text of nothing but white space counts as absent after trimming, so the prompt moves on to
    // the description.
    hero.appearance = QStringLiteral(" \n ");
    EXPECT_EQ(generateOnePrompt(hero), QStringLiteral("A sailor"));
    hero.description = QStringLiteral("\t");
    EXPECT_EQ(generateOnePrompt(hero), QStringLiteral(" Hero ")) << "the name goes unchanged";
}

TEST(CastPanelRules, NamesAndTooltips)
{
    // An empty name and one made only of spaces both give "?", so a card has something to show in
    // place of its name.
    EXPECT_EQ(castCardName(character(QString())), QStringLiteral("?"));
    EXPECT_EQ(castCardName(character(QStringLiteral("  "))), QStringLiteral("?"));
    EXPECT_EQ(castCardName(character(QStringLiteral("Ada"))), QStringLiteral("Ada"));

    StoryboardCharacter ada = character(QStringLiteral("Ada"));
    ada.description = QStringLiteral("The keeper");
    EXPECT_EQ(castCardTooltip(ada), QStringLiteral("Ada")) << "no appearance: the name, not the description";
    ada.appearance = QStringLiteral("Grey hair");
    EXPECT_EQ(castCardTooltip(ada), QStringLiteral("Grey hair"));
}

TEST(CastPanelRules, GenerateAllNeedsTheActionAndAMissingPortrait)
{
    CastPanelModel model;
    // A count alone does not show the button. With no callback set, a click would have nothing to
    // run.
    model.missingPortraits = 3;
    EXPECT_FALSE(generateAllShown(model));
    model.generateAll = [] {};
    EXPECT_TRUE(generateAllShown(model));
    model.missingPortraits = 0;
    EXPECT_FALSE(generateAllShown(model));
    EXPECT_EQ(generateAllTitle(3), QStringLiteral("Generate Characters (3)"));
}

TEST(CastPanelRules, RenameSendsOnlyAChangedNonEmptyTitle)
{
    struct Case {
        const char *old;
        const char *text;
        // nullopt means that nothing is sent to the host, which is not the same as sending an
        // empty title.
        std::optional<QString> sent;
    };
    // The text is trimmed before it is compared: "  Hero " becomes "Hero", equals the old title
    // and is dropped. The comparison minds case, so "hero" is a real change and is sent. An empty
    // old title can still receive its first one.
    const Case cases[] = {
        {"Hero", "  Hero ", std::nullopt},
        {"Hero", "", std::nullopt},
        {"Hero", " \n\t", std::nullopt},
        {"Hero", " Villain\n", QStringLiteral("Villain")},
        {"Hero", "hero", QStringLiteral("hero")},
        {"", "Logo", QStringLiteral("Logo")},
    };
    for (const Case &row : cases)
        EXPECT_EQ(renameCommit(QString::fromUtf8(row.old), QString::fromUtf8(row.text)), row.sent) << row.text;
}

TEST(CastPanelRules, ThumbnailTexts)
{
    StoryboardReferenceCard card;
    card.id = QStringLiteral("ref-1");
    EXPECT_EQ(removeConfirmationTitle(card), QStringLiteral("Remove this reference from the board?"));
    EXPECT_EQ(referenceThumbTitle(card), QStringLiteral("Describe…"));
    card.title = QStringLiteral("Logo");
    EXPECT_EQ(removeConfirmationTitle(card), QStringLiteral("Remove Logo from the board?"));
    EXPECT_EQ(referenceThumbTitle(card), QStringLiteral("Logo"));

    // The kind is empty here, so the text starts with the bare ": ". The title stands in only
    // because there is no description; once one is set below, "A red mug" takes its place.
    EXPECT_EQ(referenceThumbTooltip(card), QStringLiteral(": Logo"));
    card.kind = QStringLiteral("product");
    card.description = QStringLiteral("A red mug");
    EXPECT_EQ(referenceThumbTooltip(card), QStringLiteral("product: A red mug"));

    // Either source is enough to make a thumbnail busy: the flag passed in, or the card's own
    // analysis status, compared without regard to case.
    EXPECT_FALSE(referenceThumbBusy(card, false));
    EXPECT_TRUE(referenceThumbBusy(card, true));
    for (const char *status : {"Pending", "ANALYZING", "pending"}) {
        card.analysisStatus = QString::fromUtf8(status);
        EXPECT_TRUE(referenceThumbBusy(card, false)) << status;
    }
    card.analysisStatus = QStringLiteral("done");
    EXPECT_FALSE(referenceThumbBusy(card, false));
}

TEST(CastPanelRules, OpenFlagInTheUserDefaults)
{
    // With no store at all the panel counts as open, the same answer as for an absent key.
    EXPECT_TRUE(castPanelOpen(nullptr));
    MemoryDefaults memory;
    EXPECT_TRUE(castPanelOpen(&memory)) << "absent";
    setCastPanelOpen(&memory, false);
    EXPECT_EQ(memory.value(QString::fromUtf8(kCastPanelOpenKey)), QVariant(false));
    EXPECT_FALSE(castPanelOpen(&memory));
    // A value that can't be read as a flag must give the default, open. A plain QVariant::toBool
    // would return false for the list and the empty text and so start the panel closed.
    for (const QVariant &unreadable : {QVariant(QStringLiteral("maybe")), QVariant(QVariantList{}), QVariant(QString())}) {
        memory.setValue(QString::fromUtf8(kCastPanelOpenKey), unreadable);
        EXPECT_TRUE(castPanelOpen(&memory)) << unreadable.toString().toStdString();
    }
    // The number 0 is readable as a flag, so it closes the panel and does not fall back to the
    // default.
    memory.setValue(QString::fromUtf8(kCastPanelOpenKey), 0);
    EXPECT_FALSE(castPanelOpen(&memory));

    // Through the INI store, which gives text back.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("defaults.ini"));
    {
        // The inner scope ends the first store before the second one opens the same file, so the
        // value below has to come from disk.
        SettingsDefaults stored(file);
        setCastPanelOpen(&stored, false);
        ASSERT_TRUE(stored.sync());
    }
    SettingsDefaults reread(file);
    // The INI format holds the flag as the text "false", so the reader has to accept text as well
    // as a bool.
    EXPECT_FALSE(castPanelOpen(&reread));
    setCastPanelOpen(&reread, true);
    EXPECT_TRUE(castPanelOpen(&reread));
}

TEST(CastPanelRules, TheGenerateButtonNamesAHeldCallFirstThenAPictureNotAttached)
{
    // This variable hides the helper function of the same name for the rest of the test, so it is
    // filled in by hand.
    StoryboardCharacter character;
    character.id = QStringLiteral("c1");
    // Makes a predicate that gives the same answer for whichever character it is asked about.
    const auto is = [](bool value) { return [value](const StoryboardCharacter &) { return value; }; };
    struct Case {
        const char *name;
        std::function<bool(const StoryboardCharacter &)> held, unattached;
        const char *title;
        // The default lets most rows leave this out. An empty function stands for a host that does
        // not offer the check.
        std::function<bool(const StoryboardCharacter &)> neverSentAgain = {};
    };
    // A held call outranks an unattached picture, so "both" reads "Check again". `neverSentAgain`
    // only changes the wording of a held call: with nothing held, the last row gives no title.
    const std::vector<Case> cases{
        {"nothing offered", {}, {}, nullptr},
        {"neither", is(false), is(false), nullptr},
        {"held", is(true), is(false), "Check again"},
        {"not attached", is(false), is(true), "Attach the drawn picture"},
        {"both", is(true), is(true), "Check again"},
        {"held, never sent again", is(true), is(false), "Look in My work", is(true)},
        {"never sent again, nothing held", is(false), is(false), nullptr, is(true)},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        CastPanelModel model;
        model.portraitHeld = row.held;
        model.portraitUnattached = row.unattached;
        model.portraitNeverSentAgain = row.neverSentAgain;
        const char *title = castGenerateTitle(model, character);
        // Both sides become QString because EXPECT_EQ on two `const char *` would compare
        // pointers, not text. A null title turns into a null QString on either side.
        EXPECT_EQ(title ? QString::fromLatin1(title) : QString(), row.title ? QString::fromLatin1(row.title) : QString());
    }
}
