// The character sheet as drawn over scripted cast operations: fields held until the full read ends and then
// filled from it, a failed save that keeps the sheet and its edits, an extra view that opens as a piece of work
// titled with the character's name, removing a view and deleting the character only after asking, the picture side
// by what the character has (main picture only, a turnaround sheet alone, nothing yet), and uploads that take only
// picture files.
#include "Tessary/media/CachedImageView.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace tessary;
using namespace tessary::test;

namespace {

// Each test calls this before it builds a widget. Appearance is one shared instance for the whole
// process, so the scheme and the motion setting are set again each time instead of being taken
// over from the test that ran before.
void sheetLook()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

// Gives a fresh value on each call, so a test can change its copy freely. It has a portrait and
// two angles but neither `imageURL` nor `turnaroundURL`; the other picture cases are made by
// resetting or adding these fields.
StoryboardCharacter mara()
{
    StoryboardCharacter character;
    character.id = QStringLiteral("char-mara");
    character.name = QStringLiteral("Mara");
    character.description = QStringLiteral("Thirty, quick to laugh");
    character.appearance = QStringLiteral("Yellow raincoat");
    character.sceneCount = 3;
    character.portraitURL = QUrl(QStringLiteral("https://media.test/mara.png"));
    character.angles = {QUrl(QStringLiteral("https://media.test/mara-left.png")),
        QUrl(QStringLiteral("https://media.test/mara-back.png"))};
    return character;
}

GenerationSourceOption imageSource()
{
    return GenerationSourceOption{QUuid(QStringLiteral("{6f0d5c38-6c7e-4f8e-9b44-1a2b3c4d5e6f}")),
        QStringLiteral("Stand-in"), QStringLiteral("generate_image"), QStringLiteral("flux"), QStringLiteral("Flux")};
}

// Fills in just the `configuration` service, with the built-in voices; the remaining services keep
// their default values.
VoiceEditorServices voices()
{
    VoiceEditorServices made;
    made.configuration = [] { return StoryboardVoiceConfiguration::builtIn(); };
    return made;
}

// Finds the button by role, so a test can check its wording separately. The first match wins, and
// a question without such a button gives null.
QAbstractButton *roleButton(QMessageBox *question, QMessageBox::ButtonRole role)
{
    for (QAbstractButton *button : question->buttons()) {
        if (question->buttonRole(button) == role)
            return button;
    }
    return nullptr;
}

// The cast operations: the full read waits for `readGate`; the rest are noted and answered at once.
struct ScriptedCast {
    // The operations capture `this`, so the cast must outlive any sheet built on it; the tests
    // declare it first for that reason. The scripted fields are read when an operation runs, not
    // when it is handed over, so a test can change `saveSucceeds` or `chosen` between two clicks.
    CharacterDetailServices services()
    {
        CharacterDetailServices made;
        // `full` is read only after the gate opens. When it is empty, the read returns the
        // character exactly as it was passed in.
        made.loadFull = [this](StoryboardCharacter character) -> QCoro::Task<StoryboardCharacter> {
            co_await readGate.wait();
            co_return full.value_or(character);
        };
        // The patch is noted before the answer is given, so a refused save counts in `edits` as
        // well.
        made.edit = [this](StoryboardCharacter, JSONValue::Object patch) -> QCoro::Task<bool> {
            edits.push_back(std::move(patch));
            co_return saveSucceeds;
        };
        made.remove = [this](StoryboardCharacter character) -> QCoro::Task<bool> {
            removals << character.id;
            co_return true;
        };
        // A fixed price, whatever the source or text; the generate button shows it as "~12.5 cr".
        made.quotePortrait = [](GenerationSourceOption, QString, QString) -> QCoro::Task<double> { co_return 12.5; };
        made.detachView = [this](StoryboardCharacter, QUrl url) -> QCoro::Task<bool> {
            detached.push_back(url);
            co_return true;
        };
        // An empty `chosen` plays the part of a file dialog that was cancelled.
        made.choosePicture = [this]() -> QCoro::Task<std::optional<QString>> { co_return chosen; };
        made.uploadPortrait = [this](StoryboardCharacter, QString file, bool asMain) -> QCoro::Task<bool> {
            portraitUploads.push_back({file, asMain});
            co_return true;
        };
        // A fixed moment in UTC, so the clock given to the sheet reads the same on every run and
        // in every time zone.
        made.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()); };
        return made;
    }

    // Completing the gate before a sheet is built lets its read run straight through; leaving it
    // closed holds the sheet in its loading state. It stays open once completed, so several sheets
    // can share one cast.
    Completion<> readGate;
    std::optional<StoryboardCharacter> full;
    bool saveSucceeds = true;
    std::vector<JSONValue::Object> edits;
    QStringList removals;
    std::vector<QUrl> detached;
    std::optional<QString> chosen;
    std::vector<std::pair<QString, bool>> portraitUploads;
};

// A shown sheet together with what it reports back. `owner` is declared before `sheet`, so it is
// destroyed after it. The callbacks capture `this`, and the QObject member rules out copying or
// moving, which keeps that pointer valid.
struct Sheet {
    Sheet(ScriptedCast &cast, StoryboardCharacter character, bool portraitOnly = false)
    {
        auto *controller = new CharacterDetailController(std::move(character), {imageSource()}, QString(), cast.services());
        // Set before the sheet is built on the controller, because a portrait-only sheet has no
        // stage switch and no extra views section at all: both accessors return null.
        controller->setPortraitOnly(portraitOnly);
        sheet = std::make_unique<CharacterDetailSheet>(controller, voices(), QStringLiteral("video"),
            [this](const GeneratedAsset &asset) { opened.push_back(asset); }, new SheetOperation(&owner));
        // Connected before the read starts, so no close request can be missed. It is a count and
        // not a flag, so closing twice would not pass as closing once.
        QObject::connect(sheet.get(), &EditingSheet::closeRequested, [this] { ++closes; });
        controller->reload();
        sheet->show();
    }

    QObject owner;
    std::unique_ptr<CharacterDetailSheet> sheet;
    std::vector<GeneratedAsset> opened;
    int closes = 0;
};

} // namespace

// The sheet opens with the short character, while the read returns one with a longer appearance
// and a voice. Finding those values in the editor and in the saved patch shows that they came from
// the read.
TEST(CharacterDetailSheet, HoldsTheFieldsUntilTheFullReadThenSavesAndKeepsEditsOnFailure)
{
    sheetLook();
    ScriptedCast cast;
    StoryboardCharacter full = mara();
    full.appearance = QStringLiteral("Yellow raincoat, short dark hair, freckles");
    full.voiceProvider = QStringLiteral("grok");
    cast.full = full;
    Sheet shown(cast, mara());
    CharacterDetailSheet &sheet = *shown.sheet;
    EXPECT_EQ(sheet.size(), CharacterDetailSheet::kSize);
    EXPECT_FALSE(sheet.nameField()->isEnabled());
    EXPECT_FALSE(sheet.appearanceEditor()->isEnabled());
    // `isVisible()` is true only when the parents are shown too, so this check relies on `Sheet`
    // having called `show()`.
    EXPECT_TRUE(sheet.loadingSpinner()->isVisible());
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    // Opening the gate lets the read resume. The fields are then waited for, since the rest of the
    // load may need further turns of the event loop.
    cast.readGate.complete();
    ASSERT_TRUE(waitUntil([&] { return sheet.nameField()->isEnabled(); }));
    EXPECT_FALSE(sheet.loadingSpinner()->isVisible());
    EXPECT_EQ(sheet.appearanceEditor()->text(), full.appearance);
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Mara"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // A name of blanks cannot be saved; the header falls back to "Character". The field's text is set as a screen
    // reader sets it, through the field itself.
    sheet.nameField()->field()->setText(QString());
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Character"));
    sheet.nameField()->field()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    // The blank at the end matters: the field and the patch are both expected to hold "Mara B. "
    // untrimmed, although a name made only of blanks is refused.
    sheet.nameField()->field()->setText(QStringLiteral("Mara B. "));
    cast.saveSucceeds = false;
    sheet.primaryButton()->click();
    // Both conditions are needed. The patch is noted before the save is answered, so the count
    // alone could be right while the save is still running.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isSaving() && cast.edits.size() == 1; }));
    EXPECT_EQ(shown.closes, 0);
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Mara B. "));
    // This refers into `cast.edits`. The second save appends to that vector and may move its
    // contents, so `patch` must not be read after the next click.
    const JSONValue::Object &patch = cast.edits.front();
    // Only the name was edited, yet seven entries are sent: the patch carries the sheet's fields
    // as a whole, not just the difference.
    EXPECT_EQ(patch.size(), 7u);
    EXPECT_EQ(patch.at(QStringLiteral("name")), JSONValue(QStringLiteral("Mara B. ")));
    EXPECT_EQ(patch.at(QStringLiteral("appearance_prompt")), JSONValue(full.appearance));
    EXPECT_EQ(patch.at(QStringLiteral("voice_provider")), JSONValue(QStringLiteral("grok")));

    cast.saveSucceeds = true;
    ASSERT_TRUE(sheet.primaryButton()->isEnabled());
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown.closes == 1; }));
    // The refused save and the repeated one make two.
    EXPECT_EQ(cast.edits.size(), 2u);
}

TEST(CharacterDetailSheet, AnExtraViewOpensAsAPieceOfWorkAndIsRemovedOnlyAfterAsking)
{
    sheetLook();
    ScriptedCast cast;
    cast.readGate.complete();
    Sheet shown(cast, mara());
    CharacterDetailSheet &sheet = *shown.sheet;
    ASSERT_EQ(sheet.viewTiles().size(), 2u);

    // The callback runs inside `click()`, so the result can be checked without waiting.
    sheet.viewTiles()[0]->click();
    ASSERT_EQ(shown.opened.size(), 1u);
    EXPECT_EQ(shown.opened[0].title, QStringLiteral("Mara \u00b7 extra view"));
    EXPECT_EQ(shown.opened[0].sourceURL, QUrl(QStringLiteral("https://media.test/mara-left.png")));
    EXPECT_EQ(shown.opened[0].providerName, QStringLiteral("Vemaris Storyboard"));
    // Compared with the controller's own prompt, so this test doesn't depend on its wording.
    EXPECT_EQ(shown.opened[0].prompt, sheet.controller().anglePrompt());
    EXPECT_EQ(shown.opened[0].kind, MediaKind::image);

    // Cancel sends nothing.
    sheet.viewTiles()[1]->removeButton()->click();
    // The question is already there when `click()` returns, and the test goes on while it is open,
    // so it does not block as a modal `exec()` would.
    QMessageBox *question = sheet.question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Remove this view?"));
    roleButton(question, QMessageBox::RejectRole)->click();
    // Gives a removal that was started by mistake the chance to run; without it, the empty list
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(cast.detached.empty());

    sheet.viewTiles()[1]->removeButton()->click();
    // Fetched again, because the first question has been answered and its pointer should no longer
    // be used.
    question = sheet.question();
    ASSERT_NE(question, nullptr);
    QAbstractButton *remove = roleButton(question, QMessageBox::DestructiveRole);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return !cast.detached.empty(); }));
    QCoreApplication::processEvents();
    // The tile at index 1 stands for the second entry of `angles`, so exactly that address is
    // sent, and only once.
    EXPECT_EQ(cast.detached, (std::vector<QUrl>{QUrl(QStringLiteral("https://media.test/mara-back.png"))}));
    // Removing a view leaves the sheet open, unlike deleting the character, which closes it.
    EXPECT_EQ(shown.closes, 0);
}

TEST(CharacterDetailSheet, DeletesTheCharacterOnlyAfterTheQuestionAndThenCloses)
{
    sheetLook();
    ScriptedCast cast;
    cast.readGate.complete();
    Sheet shown(cast, mara());
    CharacterDetailSheet &sheet = *shown.sheet;
    // An enabled name field marks the end of the full read, so the deletion is tried on a loaded
    // sheet.
    ASSERT_TRUE(waitUntil([&] { return sheet.nameField()->isEnabled(); }));

    sheet.deleteButton()->click();
    QMessageBox *question = sheet.question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Delete Mara?"));
    EXPECT_EQ(question->informativeText(),
        QStringLiteral("This removes the character from every scene. Generated portraits remain recoverable through "
                       "Vemaris history."));
    roleButton(question, QMessageBox::RejectRole)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(cast.removals.isEmpty());
    EXPECT_EQ(shown.closes, 0);

    sheet.deleteButton()->click();
    QAbstractButton *confirm = roleButton(sheet.question(), QMessageBox::DestructiveRole);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete"));
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return shown.closes == 1; }));
    // Comparing the whole list shows that the cancelled question added nothing and the confirmed
    // one sent a single removal, by id.
    EXPECT_EQ(cast.removals, QStringList{QStringLiteral("char-mara")});
}

// Each block builds its own sheet and destroys it at the closing brace. They share one cast whose
// gate is already open.
TEST(CharacterDetailSheet, ThePictureSideFollowsWhatTheCharacterHas)
{
    sheetLook();
    ScriptedCast cast;
    cast.readGate.complete();

    // The main picture only: no stages, readiness or extra views; the portrait stands in for a missing image.
    {
        // The last argument asks for the portrait-only form. `mara()` has a portrait but no
        // `imageURL`, which is the case where the portrait fills the preview.
        Sheet shown(cast, mara(), true);
        CharacterDetailSheet &sheet = *shown.sheet;
        EXPECT_EQ(sheet.stageSwitch(), nullptr);
        EXPECT_EQ(sheet.extraViewsSection(), nullptr);
        EXPECT_EQ(sheet.previewImage()->url(), mara().portraitURL);
        // Without a main image there is nothing to edit from.
        EXPECT_TRUE(sheet.referenceToggle()->isHidden());
        // The price is quoted asynchronously, so the button's text is read only once the button is
        // enabled.
        ASSERT_TRUE(waitUntil([&] { return sheet.generateButton()->isEnabled(); }));
        EXPECT_EQ(sheet.generateButton()->text(), QStringLiteral("Generate portrait \u00b7 ~12.5 cr"));
    }
    // A turnaround sheet alone: stage 2 with its note; the portrait stage shows the portrait's text.
    {
        StoryboardCharacter sheetOnly = mara();
        sheetOnly.portraitURL.reset();
        sheetOnly.angles.clear();
        sheetOnly.turnaroundURL = QUrl(QStringLiteral("https://media.test/mara-sheet.png"));
        Sheet shown(cast, sheetOnly);
        CharacterDetailSheet &sheet = *shown.sheet;
        ASSERT_NE(sheet.stageSwitch(), nullptr);
        EXPECT_EQ(sheet.stageSwitch()->value(), QStringLiteral("2"));
        EXPECT_FALSE(sheet.stageNote()->isHidden());
        EXPECT_EQ(sheet.previewImage()->url(), sheetOnly.turnaroundURL);
        // Segment 1 is the portrait stage. The switch reports its value as text ("2") while the
        // controller keeps the stage as a number, so the two are checked in different types.
        sheet.stageSwitch()->segment(1)->click();
        EXPECT_EQ(sheet.controller().portraitStage(), 1);
        EXPECT_TRUE(sheet.stageNote()->isHidden());
        // The wording depends on the other stages: with a turnaround sheet present it points to
        // the switch, while the bare character below is told that nothing is drawn.
        EXPECT_EQ(sheet.missingViewLabel()->text(),
            QStringLiteral("There is no portrait yet. Other views of this character are ready: switch above."));
        EXPECT_EQ(sheet.noViewsLabel()->text(), QStringLiteral("No extra views yet."));
    }
    // Nothing drawn: the placeholder's text, no reference choice, no view to generate.
    {
        StoryboardCharacter bare = mara();
        bare.portraitURL.reset();
        bare.angles.clear();
        Sheet shown(cast, bare);
        CharacterDetailSheet &sheet = *shown.sheet;
        EXPECT_EQ(sheet.missingViewLabel()->text(), QStringLiteral("Nothing is drawn for this character yet."));
        EXPECT_TRUE(sheet.referenceToggle()->isHidden());
        EXPECT_FALSE(sheet.generateViewButton()->isEnabled());
        // With a turnaround sheet the same label only said that there were no views yet; with
        // nothing drawn it names the main portrait as the first step.
        EXPECT_EQ(sheet.noViewsLabel()->text(), QStringLiteral("Create the main portrait before generating angles."));
    }
}

// One sheet goes through three choices in turn: a text file with a picture's name, no file, and a
// real picture. The refused file shows that the content decides, not the ending.
TEST(CharacterDetailSheet, UploadsOnlyAPictureFile)
{
    sheetLook();
    QTemporaryDir folder;
    // Named like a picture, holding text.
    const QString fake = folder.filePath(QStringLiteral("portrait.png"));
    QFile text(fake);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("This is a shopping list, not a picture.\n");
    // Closing writes the buffered text out, so the sheet finds the content and not an empty file.
    text.close();
    const QString real = folder.filePath(QStringLiteral("mara.png"));
    QImage picture(24, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    // `QImage::save` takes the format from the file ending, so this is a real PNG.
    ASSERT_TRUE(picture.save(real));

    ScriptedCast cast;
    cast.readGate.complete();
    Sheet shown(cast, mara());
    CharacterDetailSheet &sheet = *shown.sheet;

    cast.chosen = fake;
    sheet.uploadButton()->click();
    // `isHidden()` looks at the label's own state and does not depend on whether its parents are
    // shown.
    ASSERT_TRUE(waitUntil([&] { return !sheet.uploadRefusalLabel()->isHidden(); }));
    EXPECT_TRUE(cast.portraitUploads.empty());
    EXPECT_TRUE(sheet.uploadRefusalLabel()->text().contains(QStringLiteral("portrait.png")));

    // A cancelled choice does nothing.
    cast.chosen.reset();
    sheet.uploadButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(cast.portraitUploads.empty());

    cast.chosen = real;
    sheet.uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cast.portraitUploads.size() == 1; }));
    // The second value is `asMain`: this upload is sent as not the main picture.
    EXPECT_EQ(cast.portraitUploads[0], std::make_pair(real, false));
    // Accepting a file also clears the refusal left by the first choice.
    EXPECT_TRUE(sheet.uploadRefusalLabel()->isHidden());
}

TEST(CharacterDetailSheet, PicturesTheSheetWithItsStagesPriceAndExtraViews)
{
    sheetLook();
    ScriptedCast cast;
    cast.readGate.complete();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        StoryboardCharacter character = mara();
        // With a body picture added the sheet opens on stage 0, and the reference choice appears
        // because there is now an image to edit from.
        character.imageURL = QUrl(QStringLiteral("https://media.test/mara-body.png"));
        character.voiceProvider = QStringLiteral("grok");
        Sheet shown(cast, character);
        CharacterDetailSheet &sheet = *shown.sheet;
        // Waiting for the button means the price has arrived before the picture is taken.
        ASSERT_TRUE(waitUntil([&] { return sheet.generateButton()->isEnabled(); }));
        EXPECT_EQ(sheet.stageSwitch()->value(), QStringLiteral("0"));
        EXPECT_FALSE(sheet.referenceToggle()->isHidden());
        // The scheme is part of the name, so the second picture does not overwrite the first.
        saveUiScreenshot(sheet, QStringLiteral("CharacterDetailSheet-stages.")
                + (scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    // The scheme is shared by the whole process, and the loop ends on light.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
