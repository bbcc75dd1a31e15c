// The film sheets' parts as drawn, offscreen in the program's look: the source picker and its menu, the reference
// chip and what pressing it opens, the editing sheet's save flow, and the voice editor over a scripted catalogue, a
// manual test clock and fake players; pictures of the voice editor in both appearances for `make screens`.
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/sheets/StoryboardCharacterVoiceEditor.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The sample references' pictures are fetched by the program's shared pipeline (their hosts do not answer). The run
// waits for those fetches to end, so that none is still on the wire when the application goes.
class SharedPipelineQuiet final : public ::testing::Environment {
public:
    // Runs once after the last test. Waiting turns the event loop, which needs an application
    // object; without one the wait is skipped. The wait ends after 60 seconds at the latest.
    void TearDown() override
    {
        if (QCoreApplication::instance())
            waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, 60s);
    }
};
// The initialiser registers the environment before main() runs. GoogleTest owns the object from
// then on, so nothing here may delete it; the constant exists just to make the call happen.
[[maybe_unused]] ::testing::Environment *const kSharedPipelineQuiet =
    ::testing::AddGlobalTestEnvironment(new SharedPipelineQuiet);

// The appearance is shared by the whole process, so a test that switches to light calls this again
// at its end to hand the default dark look to the next one.
void filmSheetLook(ColorScheme scheme = ColorScheme::dark)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(scheme);
    Appearance::instance().setReduceMotion(true);
}

// Several turns, since handling one event, such as a resize, can post others that are handled in
// the next turn.
void filmSheetSettle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Tool and model are the same for each source, so the uuid is what keeps two sources apart.
GenerationSourceOption filmSheetSource(const char *provider, const char *label, const char *uuid)
{
    return {QUuid(QString::fromLatin1(uuid)), QString::fromUtf8(provider), QStringLiteral("draw"), QStringLiteral("m"),
        QString::fromUtf8(label)};
}

} // namespace

TEST(StoryboardSourcePicker, EmptyIsDisabledAndAChoiceInTheMenuIsTheOnlyWrite)
{
    filmSheetLook();
    StoryboardSourcePicker picker(QStringLiteral("Image model"), QStringLiteral("sparkles"));
    EXPECT_FALSE(picker.isEnabled());
    EXPECT_EQ(picker.menuModel().summary, QStringLiteral("Connect a compatible service"));

    const auto zeta = filmSheetSource("Zeta", "Fast", "{00000000-0000-0000-0000-00000000000a}");
    // "alpha" comes after "Zeta" on purpose of the check: the menu lists the providers in the
    // order given, not by the alphabet.
    const auto alpha = filmSheetSource("alpha", "Fine", "{00000000-0000-0000-0000-00000000000b}");
    picker.setSources({zeta, alpha});
    // A key that matches neither source. The picker goes on reporting it as its selection, while
    // the menu below marks the first source as the one in effect.
    picker.setSelection(QStringLiteral("stale"));
    EXPECT_TRUE(picker.isEnabled());
    std::vector<QString> written;
    // Connected after the sources and the selection are set, so the list records what building the
    // menu would write.
    QObject::connect(&picker, &StoryboardSourcePicker::selectionChanged, [&](const QString &id) { written.push_back(id); });
    EXPECT_EQ(picker.selection(), QStringLiteral("stale"));

    // Made without a parent, so the test owns the menu and must delete it.
    std::unique_ptr<QMenu> menu(picker.buildMenu(nullptr));
    QStringList shown;
    // The menu is flattened to text, with headings in brackets and a star on the checked entry, so
    // a single comparison covers order, grouping and mark.
    for (QAction *action : menu->actions())
        shown << (action->isSeparator() ? QString(QStringLiteral("[") + action->text() + QStringLiteral("]"))
                                        : QString(action->text() + (action->isChecked() ? QStringLiteral("*") : QString())));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("[Zeta]"), QStringLiteral("Fast*"), QStringLiteral("[alpha]"),
                         QStringLiteral("Fine")}));
    // Marking the first source in the menu is display alone. Were it written back, the stored key
    // would be lost just by opening the menu.
    EXPECT_TRUE(written.empty());
}

namespace {

// Takes the place of the browser and the preview window and records what would have been opened.
struct OpenedReferences {
    QList<QUrl> browser;
    QStringList previews;

    StoryboardReferenceChip::Openers openers()
    {
        // Both functions hold this object's address, so it must stay alive and in place for as
        // long as a chip may call them.
        return {[this](const QUrl &url) { browser << url; },
            [this](const QString &path, QWidget *) { previews << path; }};
    }
};

} // namespace

TEST(StoryboardReferenceChip, AVoiceRoleShowsTheWaveformAndPressingOpensOnlyWebAddresses)
{
    filmSheetLook();
    OpenedReferences opened;
    // The address ends in .png but the role is a voice: the role decides, so the chip shows the
    // waveform and makes no picture.
    ReferenceAsset voice{QUuid::createUuid(), QUrl(QStringLiteral("https://h/a/hero.final.png")), ReferenceRole::klingVoice, {}};
    StoryboardReferenceChip chip(voice, nullptr, opened.openers());
    EXPECT_EQ(chip.thumbnail(), ReferenceThumbnail::audio);
    EXPECT_EQ(chip.picture(), nullptr);
    // Only the last extension is cut: "hero.final.png" keeps its inner dot and reads "hero.final".
    EXPECT_EQ(chip.fileText(), QStringLiteral("hero.final"));
    bool removed = false;
    QObject::connect(&chip, &StoryboardReferenceChip::removeRequested, [&] { removed = true; });
    chip.show();
    filmSheetSettle();
    EXPECT_LE(chip.chipButton()->width(), 156);
    // Pressing remove only sends the signal. The chip stays as it is, and taking it away is left
    // to the listener; the next click still works on it.
    chip.removeButton()->click();
    EXPECT_TRUE(removed);
    chip.chipButton()->click();
    EXPECT_EQ(opened.browser, (QList<QUrl>{voice.url}));

    ReferenceAsset picture{QUuid::createUuid(), QUrl(QStringLiteral("https://h/a/still.png")), ReferenceRole::firstFrame, {}};
    StoryboardReferenceChip pictured(picture, nullptr, opened.openers());
    // The picture widget is there as soon as the chip is made, before any fetch could have ended.
    EXPECT_NE(pictured.picture(), nullptr);

    // Addresses of other schemes are refused before either opener is called, so the browser list
    // still holds the one entry from the click above and no preview is recorded.
    for (const char *refused : {"file:///x.desktop", "javascript:alert(1)"}) {
        EXPECT_EQ(StoryboardReferenceChip::openReferenceURL(QUrl(QString::fromLatin1(refused)), nullptr, opened.openers()),
            ReferenceOpening::Way::refused);
    }
    EXPECT_EQ(opened.browser.size(), 1);
    EXPECT_TRUE(opened.previews.isEmpty());
}

namespace {

// An editing sheet whose operation answers when the test says.
class GatedSheet final : public EditingSheet {
public:
    GatedSheet(SheetOperation *operation, Completion<bool> &gate, int &started, QSize size = QSize(520, 360))
        : EditingSheet(size, QStringLiteral("Edit"), QStringLiteral("A subtitle"), QStringLiteral("Save"), operation)
        , m_gate(gate)
        , m_started(started)
    {
    }

protected:
    SheetOperation::Operation makeOperation() override
    {
        // The lambda takes a copy of the gate and a reference to the counter, and nothing of the
        // sheet, so the operation can outlive the sheet. The coroutine reads these captures from
        // the lambda itself, which must therefore be kept until the coroutine ends.
        return [gate = m_gate, &started = m_started]() -> QCoro::Task<bool> {
            // Counted before the first wait, so the number tells how many operations began, not
            // how many ended.
            ++started;
            co_return co_await gate;
        };
    }

private:
    Completion<bool> &m_gate;
    int &m_started;
};

} // namespace

TEST(EditingSheet, SavingShowsTheSpinnerAFailureKeepsItOpenAndClosingLetsTheOperationFinish)
{
    filmSheetLook();
    QObject owner;
    // The operation belongs to the owner and not to the sheet; this is what lets it go on when a
    // sheet is destroyed in the middle of saving.
    auto *operation = new SheetOperation(&owner);
    Completion<bool> gate;
    int started = 0;
    auto sheet = std::make_unique<GatedSheet>(operation, gate, started);
    int closes = 0;
    QObject::connect(sheet.get(), &EditingSheet::closeRequested, [&] { ++closes; });
    sheet->show();
    EXPECT_EQ(sheet->closeButton()->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(sheet->size(), QSize(520, 360));

    // The state changes within the click itself, so the checks that follow need no turn of the
    // event loop.
    sheet->primaryButton()->click();
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_TRUE(sheet->savingSpinner()->isVisible());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    sheet->primaryButton()->click(); // disabled: no second start
    EXPECT_EQ(started, 1);
    // An answer of false is a failed save: the sheet does not ask to close and its button works
    // again, so the person can retry.
    gate.complete(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSaving(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());

    // Closed while saving: the operation goes on, and its owner hears how it ended.
    Completion<bool> second;
    // Another sheet over the same operation, which is free again since the first run has ended.
    auto again = std::make_unique<GatedSheet>(operation, second, started);
    again->primaryButton()->click();
    ASSERT_TRUE(operation->isRunning());
    again.reset();
    bool finished = false;
    // Connected to the operation, as the sheet is already gone, and before the gate opens, so that
    // the signal cannot be missed.
    QObject::connect(operation, &SheetOperation::finished, [&](bool ok) { finished = ok; });
    second.complete(true);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // One start for each of the two sheets; the press on the disabled button added none.
    EXPECT_EQ(started, 2);

    // A success closes the sheet.
    Completion<bool> third;
    // The sheet asks to be closed through a signal and does not destroy itself, which lets it live
    // on the stack here.
    GatedSheet last(operation, third, started);
    int lastCloses = 0;
    QObject::connect(&last, &EditingSheet::closeRequested, [&] { ++lastCloses; });
    last.primaryButton()->click();
    third.complete(true);
    ASSERT_TRUE(waitUntil([&] { return lastCloses == 1; }));
}

namespace {

// The voice editor over scripted services: the built-in configuration, a catalogue of 60 voices, a manual clock and
// fake players.
struct VoiceEditorStage {
    // The sleeper is built over the clock, so the clock must be declared first. With a manual
    // sleeper a delay ends when a test moves the time and not by itself.
    TestClock clock;
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    std::vector<VoicePageRequest> requests;
    // The message for one failing request. It is taken out as it is thrown, so the request after
    // it succeeds again.
    std::optional<QString> failNext;
    // The players belong to whoever asked for them, and these pointers turn null when a player is
    // destroyed. The index is the order of creation: one entry for each preview started.
    std::vector<QPointer<FakePlayerEngine>> players;

    VoiceEditorServices services()
    {
        VoiceEditorServices made;
        made.configuration = [] { return StoryboardVoiceConfiguration::builtIn(); };
        made.sleeper = &sleeper;
        made.makeEngine = [this] {
            auto player = std::make_unique<FakePlayerEngine>();
            players.emplace_back(player.get());
            return player;
        };
        made.fetchPage = [this](VoicePageRequest request) -> QCoro::Task<StoryboardVoicePage> {
            // Recorded before a failure can be thrown, so failed requests are counted too.
            requests.push_back(request);
            if (failNext)
                throw MCPClientError::transport(0, *std::exchange(failNext, std::nullopt));
            StoryboardVoicePage page;
            // The voices are numbered from 1. With a limit of 24, offset 0 gives 1 to 24, and
            // offset 48 stops at 60 instead of 72. The filters in the request are not applied; the
            // tests read them from the recorded request.
            for (qint64 number = request.offset + 1; number <= std::min<qint64>(60, request.offset + request.limit); ++number) {
                StoryboardVoice voice;
                voice.id = QStringLiteral("v-%1").arg(number);
                voice.name = QStringLiteral("Voice %1").arg(number);
                voice.detail = QStringLiteral("Calm storyteller \u00B7 warm \u00B7 female \u00B7 en-US");
                voice.previewURL = QUrl(QStringLiteral("https://media.example/v-%1.mp3").arg(number));
                voice.isMine = number % 10 == 0 || number == 2;
                page.voices.push_back(voice);
            }
            // The last page carries no next offset: 48 + 24 is past 60, which tells the editor
            // that nothing more can be loaded.
            if (request.offset + request.limit < 60)
                page.nextOffset = request.offset + request.limit;
            co_return page;
        };
        return made;
    }

    void rest()
    {
        // The time must move first: it wakes the waiting load, and the event turns after it let
        // the answer arrive and be drawn.
        sleeper.advance(VoiceCatalogueLoader::kDebounce);
        filmSheetSettle();
    }
};

// Gives null when no row has the name, so callers check the result before they use it.
VoiceRow *rowNamed(const StoryboardCharacterVoiceEditor &editor, const QString &name)
{
    for (VoiceRow *row : editor.voiceRows()) {
        if (row->voice().name == name)
            return row;
    }
    return nullptr;
}

} // namespace

TEST(StoryboardCharacterVoiceEditor, ModesDecideWhatShows)
{
    filmSheetLook();
    VoiceEditorStage stage;
    // The last argument makes this the narrator's editor: it offers a voice even in the "video"
    // mode, but neither a direction nor a choice of provider.
    StoryboardCharacterVoiceEditor narrator(stage.services(), QStringLiteral("video"), true);
    EXPECT_EQ(narrator.directionEditor(), nullptr);
    EXPECT_NE(narrator.voiceSection(), nullptr);
    EXPECT_EQ(narrator.providerPicker(), nullptr);

    // The same mode without the narrator flag turns it round: a direction and a note, and no voice
    // section.
    StoryboardCharacterVoiceEditor allVideo(stage.services(), QStringLiteral("video"), false);
    EXPECT_NE(allVideo.directionEditor(), nullptr);
    EXPECT_EQ(allVideo.voiceSection(), nullptr);
    EXPECT_NE(allVideo.allVideoNote(), nullptr);

    StoryboardCharacterVoiceEditor voiced(stage.services(), QStringLiteral("voiceover"), false);
    ASSERT_NE(voiced.providerPicker(), nullptr);
    EXPECT_EQ(voiced.providerPicker()->width(), 244);
}

TEST(StoryboardCharacterVoiceEditor, ProvidersPresetsAndPreviewsFollowThePerson)
{
    filmSheetLook();
    VoiceEditorStage stage;
    StoryboardCharacterVoiceEditor editor(stage.services(), QStringLiteral("voiceover"), false);
    // The provider is in no list the editor knows. The bindings are written before the signal is
    // connected and before the editor is shown, since the correction comes on appearance.
    editor.setBindings({QStringLiteral("gone"), QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("warm")});
    std::vector<VoiceBindings> written;
    QObject::connect(&editor, &StoryboardCharacterVoiceEditor::bindingsChanged,
        [&](const VoiceBindings &bindings) { written.push_back(bindings); });
    editor.resize(600, 700);
    editor.show();
    filmSheetSettle();
    // An unknown provider on appearance: the first one, the voice cleared, the direction kept.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(editor.bindings(), (VoiceBindings{QStringLiteral("grok"), QString(), QString(), QStringLiteral("warm")}));
    EXPECT_FALSE(editor.chosenVoiceChip()->isVisible());
    ASSERT_EQ(editor.voiceRows().size(), 6u);

    VoiceRow *eve = rowNamed(editor, QStringLiteral("Eve"));
    VoiceRow *ara = rowNamed(editor, QStringLiteral("Ara"));
    ASSERT_TRUE(eve && ara);
    eve->previewButton()->click();
    EXPECT_TRUE(eve->previewButton()->showsStop());
    ara->previewButton()->click();
    // Each preview gets a player of its own. The second start pauses the first player and gives
    // its button the play mark back, so one voice sounds at a time.
    ASSERT_EQ(stage.players.size(), 2u);
    EXPECT_EQ(stage.players[0]->calls.last(), QStringLiteral("pause"));
    EXPECT_FALSE(eve->previewButton()->showsStop());
    EXPECT_TRUE(ara->previewButton()->showsStop());

    // Choosing a voice while another one previews leaves the preview playing.
    QTest::mouseClick(eve, Qt::LeftButton, {}, QPoint(eve->width() - 20, eve->height() / 2));
    EXPECT_EQ(editor.bindings().voiceID, QStringLiteral("eve"));
    EXPECT_EQ(editor.chosenVoiceName()->text(), QStringLiteral("Eve"));
    EXPECT_TRUE(editor.chosenVoiceChip()->isVisible());
    EXPECT_TRUE(ara->previewButton()->showsStop());

    // End of media gives the button its play mark back.
    stage.players[1]->reachEnd();
    EXPECT_FALSE(ara->previewButton()->showsStop());

    // Another provider in the picker: the voice is cleared and a preview stops.
    eve->previewButton()->click();
    ASSERT_EQ(editor.preview().playingVoiceID(), QStringLiteral("eve"));
    // A change of provider by the person clears the voice, whose id means nothing to another
    // provider, and keeps the direction. The playing preview is paused, and the catalogue takes
    // the place of the presets.
    editor.providerPicker()->segment(1)->click();
    EXPECT_EQ(editor.bindings(), (VoiceBindings{QStringLiteral("elevenlabs"), QString(), QString(), QStringLiteral("warm")}));
    EXPECT_EQ(editor.preview().playingVoiceID(), std::nullopt);
    EXPECT_EQ(stage.players[2]->calls.last(), QStringLiteral("pause"));
    EXPECT_TRUE(editor.catalogueBrowser()->isVisible());

    // A stored voice written by the sheet together with its provider stays as written.
    editor.setBindings({QStringLiteral("grok"), QStringLiteral("rex"), QString(), QStringLiteral("warm")});
    EXPECT_EQ(editor.bindings().voiceID, QStringLiteral("rex"));
    EXPECT_EQ(editor.chosenVoiceName()->text(), QStringLiteral("Voice selected"));
    EXPECT_TRUE(stage.requests.empty() || stage.requests.size() == 1u);
}

TEST(StoryboardCharacterVoiceEditor, TheCatalogueListsPagesAndShowsItsFailures)
{
    filmSheetLook();
    VoiceEditorStage stage;
    StoryboardCharacterVoiceEditor editor(stage.services(), QStringLiteral("voice_first"), false);
    editor.setBindings({QStringLiteral("elevenlabs"), QString(), QString(), QString()});
    editor.resize(600, 800);
    editor.show();
    filmSheetSettle();
    // The faces as this test meets them: 3 while the first page is awaited, 2 for the list of
    // voices, 1 for a failure.
    EXPECT_EQ(editor.listFace(), 3);
    EXPECT_TRUE(stage.requests.empty());
    // Nothing is requested until the pause has passed, so quick changes to the filters lead to one
    // request.
    stage.rest();
    ASSERT_EQ(stage.requests.size(), 1u);
    EXPECT_EQ(editor.listFace(), 2);
    EXPECT_EQ(editor.voiceRows().size(), 24u);
    EXPECT_TRUE(editor.loadMoreButton()->isVisible());
    // "en-US" is not among the built-in languages' first entry but is listed: shown as chosen.
    EXPECT_EQ(editor.languageMenu()->currentData().toString(), QStringLiteral("en-US"));
    EXPECT_EQ(editor.genderMenu()->currentText(), QStringLiteral("Any gender"));

    // Further pages come without moving the clock, so loading more does not wait for the pause. 24
    // + 24 + 12 makes 60, and the button goes with the last page.
    editor.loadMoreButton()->click();
    filmSheetSettle();
    editor.loadMoreButton()->click();
    filmSheetSettle();
    EXPECT_EQ(editor.voiceRows().size(), 60u);
    EXPECT_FALSE(editor.loadMoreButton()->isVisible());

    // "My voices" hides the language and gender menus; a failed reload shows the message and "Try again".
    stage.failNext = QStringLiteral("The voice library is resting.");
    editor.scopePicker()->segment(1)->click();
    EXPECT_FALSE(editor.filterRow()->isVisible());
    stage.rest();
    EXPECT_EQ(editor.listFace(), 1);
    EXPECT_EQ(editor.errorMessage()->text(), QStringLiteral("The voice library is resting."));
    EXPECT_TRUE(stage.requests.back().mineOnly);
    // The language chosen in the menu is not sent for the person's own voices; a hidden filter
    // must not narrow the list.
    EXPECT_EQ(stage.requests.back().language, std::nullopt);
    // A retry starts at once, without the pause that a change of filter has, and succeeds because
    // the failure was used up.
    editor.tryAgainButton()->click();
    filmSheetSettle();
    EXPECT_EQ(editor.listFace(), 2);

    // Choosing a catalogue voice writes its id and name.
    VoiceRow *row = rowNamed(editor, QStringLiteral("Voice 3"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 20, row->height() / 2));
    EXPECT_EQ(editor.bindings().voiceID, QStringLiteral("v-3"));
    EXPECT_EQ(editor.bindings().voiceName, QStringLiteral("Voice 3"));

    // Leaving the editor stops a preview.
    row->previewButton()->click();
    ASSERT_TRUE(editor.preview().playingVoiceID());
    // Hiding is enough to stop the sound; the editor need not be destroyed.
    editor.hide();
    EXPECT_EQ(editor.preview().playingVoiceID(), std::nullopt);
}

namespace {

// The voice section as the character sheet will hold it: an editing sheet with the editor in its "Voice" section.
class VoiceSheetSample final : public EditingSheet {
public:
    VoiceSheetSample(SheetOperation *operation, VoiceEditorServices services)
        : EditingSheet(QSize(640, 860), QStringLiteral("Mara"), QStringLiteral("Character · voice and direction"),
            QStringLiteral("Save"), operation)
    {
        // The section and the sheet's layout take the editor into the widget tree, so the pointer
        // kept for the tests is valid for as long as the sheet lives.
        editor = new StoryboardCharacterVoiceEditor(std::move(services), QStringLiteral("voiceover"), false);
        bodyLayout()->addWidget(new SheetSection(QStringLiteral("Voice"), editor));
        bodyLayout()->addStretch(1);
    }

    StoryboardCharacterVoiceEditor *editor;

protected:
    SheetOperation::Operation makeOperation() override
    {
        // Saving succeeds at once. The lambda captures nothing, so it depends on nothing that
        // could be gone when it runs.
        return [] () -> QCoro::Task<bool> { co_return true; };
    }
};

} // namespace

TEST(StoryboardCharacterVoiceEditor, PicturesOfTheCatalogueInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        filmSheetLook(scheme);
        // Stage and owner are declared before the sheet, so they are destroyed after it: the
        // editor holds functions that point into the stage, and the sheet uses an operation that
        // the owner holds.
        VoiceEditorStage stage;
        QObject owner;
        VoiceSheetSample sheet(new SheetOperation(&owner), stage.services());
        // The chosen voice matches the second one of the scripted catalogue by id and name, so the
        // picture shows a row that is chosen.
        sheet.editor->setBindings({QStringLiteral("elevenlabs"), QStringLiteral("v-2"), QStringLiteral("Voice 2"),
            QStringLiteral("Low, unhurried, a little amused; she has told this story before.")});
        sheet.show();
        filmSheetSettle();
        stage.rest();
        // Index 2 is "Voice 3", next to the chosen "Voice 2": the picture shows a playing row and
        // a chosen row apart.
        sheet.editor->voiceRows().at(2)->previewButton()->click();
        filmSheetSettle();
        ASSERT_EQ(sheet.editor->listFace(), 2);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveUiScreenshot(sheet, QStringLiteral("sheet-voiceEditor-catalogue.") + suffix);

        // The same sheet changes to the preset list for its second picture, by bindings set from
        // outside and without a click.
        sheet.editor->setBindings({QStringLiteral("grok"), QStringLiteral("ara"), QStringLiteral("Ara"), QString()});
        filmSheetSettle();
        saveUiScreenshot(sheet, QStringLiteral("sheet-voiceEditor-presets.") + suffix);
        sheet.editor->preview().stop();
    }
    filmSheetLook();
}

// The name field's editor, and the multi-line editor of the same family, lie on their field's own fill in both
// appearances, with and without the focus, and write in the appearance's text colour: no box of another colour
// inside them. The window region carries a style sheet of its own, as the program's detail area does, and the
// fields are made in the other appearance first.
TEST(FilmSheetBlocks, TheNameFieldsEditorShowsTheFieldsFillInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // The fields are made in the opposite appearance and switched after they are shown, so a
        // colour fixed when they were made would be seen in the picture.
        filmSheetLook(scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);
        QWidget stage;
        stage.setObjectName(QStringLiteral("stage"));
        // The rule names the stage by its object name, so the background does not pass to the
        // fields inside it.
        stage.setStyleSheet(QStringLiteral("#stage { background: %1; }")
                                .arg(namedColor(NamedColor::appBackground, scheme).name()));
        auto *layout = new QVBoxLayout(&stage);
        layout->setContentsMargins(10, 10, 10, 10);
        auto *name = new LabeledTextField(QStringLiteral("Name"));
        auto *notes = new LabeledTextEditor(QStringLiteral("Description"), 60);
        layout->addWidget(name);
        layout->addWidget(notes);
        stage.resize(300, 170);
        stage.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
        filmSheetLook(scheme);
        const std::string look = scheme == ColorScheme::dark ? "dark" : "light";
        // Without focus comes first, because the second round gives the focus and nothing takes it
        // back.
        for (const bool focused : {false, true}) {
            if (focused) {
                // A field can hold the focus only in an active window, so the test waits for
                // activation before it asks for it.
                stage.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
                name->field()->setFocus();
                ASSERT_TRUE(name->field()->hasFocus());
            }
            filmSheetSettle();
            const QImage picture = stage.grab().toImage();
            // A multi-line editor paints its text on an inner viewport widget, so that is the one
            // measured; the single-line field paints itself.
            for (QWidget *editor : {static_cast<QWidget *>(name->field()), notes->editor()->viewport()}) {
                // Beside the editor (the field's padding) and well inside it, past any text.
                const QPoint padding = editor->mapTo(&stage, QPoint(-5, editor->height() / 2));
                // Ten pixels in from the right edge, at half height. The point is mapped to the
                // stage because the picture covers the whole stage.
                const QPoint inside = editor->mapTo(&stage, QPoint(editor->width() - 10, editor->height() / 2));
                EXPECT_EQ(picture.pixelColor(inside).name(), picture.pixelColor(padding).name())
                    << look << (focused ? ", focused, " : ", ") << editor->metaObject()->className();
            }
            // The pixels prove the fill alone, so the text colour is checked in the palette.
            EXPECT_EQ(name->field()->palette().color(QPalette::Text), primaryColor(scheme)) << look;
            EXPECT_EQ(notes->editor()->palette().color(QPalette::Text), primaryColor(scheme)) << look;
        }
    }
    filmSheetLook();
}

TEST(FilmSheetBlocks, PicturesOfThePartsInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        filmSheetLook(scheme);
        QObject owner;
        // This gate is never opened: the sheet is only drawn and its save button is not pressed.
        Completion<bool> never;
        int started = 0;
        GatedSheet sheet(new SheetOperation(&owner), never, started, QSize(560, 600));
        auto *picker = new StoryboardSourcePicker(QStringLiteral("Image model"), QStringLiteral("sparkles"));
        picker->setSources({filmSheetSource("Vemaris", "Portrait XL", "{00000000-0000-0000-0000-00000000000a}")});
        // Left without sources, so the picture shows the disabled picker below one that has a
        // source.
        auto *empty = new StoryboardSourcePicker(QStringLiteral("Video model"), QStringLiteral("play.rectangle"));
        auto *name = new LabeledTextField(QStringLiteral("Name"));
        name->setText(QStringLiteral("Mara"));
        auto *chips = new QWidget;
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 0, 0, 0);
        OpenedReferences opened;
        // One chip for each kind of reference: a still frame, a video and a voice. The first name
        // has an inner dot and is the longest, which shows how a chip treats a long text.
        for (const auto &[url, role] : {std::pair{"https://h/a/harbour_at_dusk.final.png", ReferenceRole::firstFrame},
                 std::pair{"https://h/a/take-3.mp4", ReferenceRole::referenceVideo},
                 std::pair{"https://h/a/line.mp3", ReferenceRole::klingVoice}})
            row->addWidget(new StoryboardReferenceChip({QUuid::createUuid(), QUrl(QString::fromLatin1(url)), role, {}},
                nullptr, opened.openers()));
        row->addStretch(1);
        sheet.bodyLayout()->addWidget(new SheetSection(QStringLiteral("Identity"), name));
        sheet.bodyLayout()->addWidget(picker);
        sheet.bodyLayout()->addWidget(empty);
        sheet.bodyLayout()->addWidget(new SheetSection(QStringLiteral("References"), chips));
        sheet.bodyLayout()->addStretch(1);
        sheet.show();
        filmSheetSettle();
        EXPECT_FALSE(empty->isEnabled());
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveUiScreenshot(sheet, QStringLiteral("sheet-buildingBlocks.") + suffix);
    }
    // Gives the dark look back after the light round, as the appearance outlives this test.
    filmSheetLook();
}
