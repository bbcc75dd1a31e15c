// The studio composer offscreen over a model with the runs: its kept form, the busy display and Stop waiting, the
// input slots of a video engine with its elements, voices and preview sheet, the rail's controls writing the draft,
// the model picker, the collapsed bar's one line, and one price shared with the Create screen.
#include "Tessary/create/studio/ComposerView.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/create/studio/ComposerControls.h"
#include "Tessary/create/studio/ModelPickerPopover.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/create/studio/ComposerTestSupport.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/ChipMenus.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/ToneWave.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// Lets a test reach a steady state before it checks anything. It waits until no inputs panel is
// still judging files, then runs the event loop a few turns. The result of the wait is dropped, so
// a judgement that does not finish shows up as a failed expectation in the calling test and not
// here.
void drain()
{
    // Files given to the inputs are judged by their contents off the main thread first.
    const auto judging = [] {
        // The search covers the whole application and not just the fixture's composer, because
        // several tests build a VideoInputsPanel of their own beside it.
        const QWidgetList widgets = QApplication::allWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](QWidget *widget) {
            // The cast gives null for every other kind of widget, so only inputs panels are asked
            // whether they are judging.
            const auto *panel = qobject_cast<VideoInputsPanel *>(widget);
            return panel && panel->judgingFiles();
        });
    };
    (void)waitUntil([&] { return !judging(); });
    // One turn is not enough: a handler run in one turn can post work that only arrives in the
    // next, such as a change of the draft that then updates a view.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// The composer over the fixture, with scripted prices (one shared cache) and a scripted file chooser.
struct ComposerWidgetFixture : ComposerFixture {
    // Sets up everything the views look for before any view exists: shell requests on the model,
    // scripted prices, the chooser and a draft. Tests change the draft afterwards and then call
    // make(), or build their own views over the same model.
    ComposerWidgetFixture()
        : clock(std::make_shared<TestClock>())
        , sleeper(std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual))
        , chooser(std::make_shared<ScriptedFileChooser>())
    {
        // Tests later fetch this object with ShellRequests::of(*model) and dereference the result
        // without a check, so it has to be attached here first.
        ShellRequests::attach(*model);
        // The services are handed over while no view exists yet, so the composer and the Create
        // screen both meet these scripted prices when they ask the shared quotes.
        CreateQuotes::Services services;
        // The draft is ignored: each call counts itself and answers with whatever `price` holds at
        // that moment. A test can therefore change the price between two quotes and tell from the
        // count how many were really asked.
        services.quote = [this](GenerationDraft) -> QCoro::Task<std::optional<double>> {
            ++quoteCalls;
            co_return price;
        };
        // In manual mode time moves only when a test advances it, so a quote that waits on the
        // sleeper stays pending until settle().
        services.sleeper = sleeper;
        services.clock = clock;
        (void)CreateQuotes::shared(*model, services);
        // The model was made with the fixture's environment: the chooser is read from there at every pick.
        const_cast<AppEnvironment &>(model->environment()).fileChooser = chooser;
        // Every test starts from a picture draft with a prompt. Tests about clips switch the kind
        // through useVideo(), which leaves this prompt in place.
        editDraft([](GenerationDraft &draft) {
            draft.kind = CreationKind::image;
            draft.prompt = QStringLiteral("A lighthouse at dusk");
        });
    }
    // The composer goes first, and the events it leaves behind are run while the model, the
    // sleeper and the members captured by the quote function still exist. Without the drain those
    // events could arrive after the fixture is gone.
    ~ComposerWidgetFixture()
    {
        composer.reset();
        drain();
    }
    // Builds a shown composer over the fixture's model and returns a reference that is good until
    // the next call. Everything kept outside the widget, such as the draft and the stored
    // defaults, carries over to the next one, which is how a restart is played.
    ComposerView &make(int width = 900)
    {
        // The new composer is built before the assignment destroys the old one, so for a moment
        // both exist over one model. After this line any reference or pointer into the earlier
        // composer is dangling.
        composer = std::make_unique<ComposerView>(*model);
        composer->resize(width, 260);
        composer->show();
        drain();
        return *composer;
    }
    // Brings prices up to date. The first drain lets a changed draft reach the point where it
    // waits on the sleeper, the advance ends that wait, and the second drain carries the answer to
    // the buttons. Advancing before the first drain would move the time while nothing is waiting
    // yet.
    void settle()
    {
        drain();
        sleeper->advance(300ms);
        drain();
    }
    // Writes a real file into the fixture's folder and returns its local URL. The same name given
    // twice overwrites the first file, which is why the tests use a new name for each input.
    QUrl file(const char *name)
    {
        const QString path = folder.path() + QLatin1Char('/') + QString::fromLatin1(name);
        // What its name says it is, by its contents too: the inputs judge files by what they hold.
        const QString suffix = QFileInfo(path).suffix();
        // The comparison is exact, so only the lower-case suffixes get this branch; any other name
        // becomes a picture. The PDF is just its header line, and the sound is a generated tone.
        if (suffix == u"pdf" || suffix == u"mp3") {
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(suffix == u"pdf" ? QByteArray("%PDF-1.4\n") : toneWave(1));
        } else {
            QImage picture(8, 6, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            // The format is named because QImage would otherwise choose it from the suffix. So
            // "b.jpg" and "c.webp" hold PNG data too, and no JPEG or WebP writer is needed on the
            // machine that runs the tests.
            picture.save(path, "PNG");
        }
        return QUrl::fromLocalFile(path);
    }
    // Reads the stored flag and not the widget, so a test can tell that the form was written down
    // as well as shown. Nothing stored counts as expanded.
    [[nodiscard]] bool kept() const
    {
        return environment.defaults->boolean(QString::fromLatin1(kComposerCollapsedKey), false);
    }
    // The titles come back as the menu shows them, with "✓ " before the current value. A row
    // picked with choose() is named without the mark when it is not the current one.
    static QStringList rowTitles(ChipButton *chip) { return chipMenuTitles(chip); }
    static void choose(ChipButton *chip, const QString &title) { chooseInChipMenu(chip, title); }

    // The order of these members matters: the sleeper is built from *clock, so the clock must be
    // declared before it.
    std::shared_ptr<TestClock> clock;
    std::shared_ptr<TestSleeper> sleeper;
    std::shared_ptr<ScriptedFileChooser> chooser;
    // Counts quotes really asked for, so a price served from the shared cache does not raise it.
    int quoteCalls = 0;
    // Read when a quote runs, so a new value affects later quotes and leaves the ones already
    // answered alone.
    std::optional<double> price = 12;
    // Declared last, so it is the first member to be destroyed even without the explicit reset in
    // the destructor.
    std::unique_ptr<ComposerView> composer;
};

} // namespace

// Follows the collapsed form through its three writers: the composer's own buttons, a second
// composer that reads the stored flag, and a write to the defaults from outside.
TEST(ComposerViewWidget, TheFormIsKeptAndTheShellsWriteExpandsIt)
{
    ComposerWidgetFixture fixture;
    ComposerView &composer = fixture.make();
    EXPECT_FALSE(composer.isCollapsed()) << "a fresh installation shows the panel";
    EXPECT_TRUE(composer.expandedPanel()->isVisible());
    composer.collapseButton()->click();
    EXPECT_TRUE(composer.isCollapsed());
    EXPECT_TRUE(fixture.kept());
    EXPECT_TRUE(composer.collapsedBar()->isVisible());
    EXPECT_FALSE(composer.expandedPanel()->isVisible());

    // A new composer (a restart) comes back collapsed; a focus request waits while it stays collapsed.
    ShellRequests *shell = ShellRequests::of(*fixture.model);
    // Set before the second composer is built, so the request is already waiting when it comes up
    // collapsed. The collapsed bar has no prompt to focus, and dropping the request there would
    // lose it.
    shell->composerFocusRequested = true;
    // This replaces the first composer, so `composer` must not be used from here on.
    ComposerView &again = fixture.make();
    EXPECT_TRUE(again.isCollapsed());
    EXPECT_TRUE(shell->composerFocusRequested);
    // One click has to do three things: show the panel, clear the stored flag and use up the
    // waiting focus request.
    again.expandChevron()->click();
    EXPECT_FALSE(again.isCollapsed());
    EXPECT_FALSE(fixture.kept());
    EXPECT_FALSE(shell->composerFocusRequested) << "taken by the prompt of the expanded panel";

    // The shell opening a kind of creation writes the flag under the same key: the composer shows expanded.
    again.setCollapsed(true);
    // The flag changes while the composer is hidden, so what is tested is the form it takes on the
    // next show. The setCollapsed(true) before it makes sure there is a collapsed form to leave.
    again.hide();
    fixture.environment.defaults->setValue(QString::fromLatin1(kComposerCollapsedKey), false);
    again.show();
    drain();
    EXPECT_FALSE(again.isCollapsed());
}

// Separates two things that look alike in the display: the app's wait for a result, which Stop
// ends, and the service's job, which has to stay in the saved work so that its result can still be
// collected.
TEST(ComposerViewWidget, BusyShowsStopWaitingWhichLeavesTheServiceJob)
{
    ComposerWidgetFixture fixture;
    ComposerView &composer = fixture.make();
    // The job is recorded before the state turns busy, so there is something that a wrong Stop
    // could delete.
    const PendingGeneration job = runsPendingJob(fixture.provider.id, CreationKind::image, "job-1");
    fixture.runs->addPendingGeneration(job);

    fixture.model->setGenerationState(GenerationState::running(QStringLiteral("Rendering the picture"), 0.427));
    drain();
    EXPECT_TRUE(composer.stopWaitingButton()->isVisible());
    EXPECT_FALSE(composer.generateButton()->isEnabled());
    EXPECT_EQ(composer.generateButton()->text(), QStringLiteral("Creating"));
    EXPECT_EQ(composer.generateButton()->toolTip(), QStringLiteral("Generation is continuing in the gallery"));
    // Progress, the message and the second Stop button belong to the collapsed bar, so the form
    // has to change before they can be checked.
    composer.setCollapsed(true);
    drain();
    // The share is cut and not rounded: 0.427 is 42.7 percent and shows as 42%, where rounding
    // would give 43%.
    EXPECT_EQ(composer.progressLabel()->text(), QStringLiteral("42%"));
    EXPECT_TRUE(composer.collapsedStopButton()->isVisible());
    // The third text of the bar has two sources: the message of the run while the state is busy,
    // and the draft's prompt once it is not, as the check after the stop shows.
    EXPECT_EQ(composer.collapsedTexts().at(2), QStringLiteral("Rendering the picture"));

    composer.collapsedStopButton()->click();
    drain();
    EXPECT_FALSE(fixture.model->generationState().isBusy());
    // An assertion and not an expectation, because the next line takes the front of the list.
    ASSERT_EQ(fixture.model->savedWork().pendingGenerations().size(), 1u) << "the service's work goes on";
    EXPECT_EQ(fixture.model->savedWork().pendingGenerations().front().jobID, QStringLiteral("job-1"));
    EXPECT_FALSE(composer.collapsedStopButton()->isVisible());
    EXPECT_EQ(composer.collapsedTexts().at(2), QStringLiteral("A lighthouse at dusk"));

    // Waiting for a confirmation is no run: Generate reads as usual and nothing offers to stop.
    composer.setCollapsed(false);
    GenerationQuote quote;
    fixture.model->setGenerationState(GenerationState::needsConfirmation(quote));
    // A plain drain would not do here, as the price arrives only after the sleeper has moved. The
    // button's text is compared by its beginning because a price may follow the word.
    fixture.settle();
    EXPECT_FALSE(composer.stopWaitingButton()->isVisible());
    EXPECT_TRUE(composer.generateButton()->text().startsWith(QStringLiteral("Generate")));
}

// Runs one draft through all the inputs in order, so each step builds on the counts left by the
// one before: four pictures, then three, then two, then an element and a voice that come and go,
// and last a first frame.
TEST(ComposerViewWidget, InputSlotsFollowTheLimitsAndThePreviewRemovesOneInput)
{
    ComposerWidgetFixture fixture;
    // The engine is chosen before the composer is built, so the first list of slots already
    // follows the limits in that model's "x-model-inputs".
    fixture.useVideo("kling_v2-pro");
    ComposerView &composer = fixture.make();
    const auto slotTexts = [&] {
        QStringList texts;
        for (VideoInputSlot *slot : composer.inputSlots()) {
            // isHidden() asks about the slot itself, while isVisible() would also depend on every
            // parent being shown.
            if (!slot->isHidden())
                texts.append(slot->text() + QLatin1Char(' ') + slot->detail());
        }
        return texts;
    };
    // The number after the slash is the limit the engine gives: "reference_image_urls":4 makes
    // "Images 0/4". A frame holds one file, so its slot shows a word in place of a count.
    EXPECT_EQ(slotTexts(), (QStringList{"Reference 0/4", "Images 0/4", "First frame Start", "Last frame End"}));

    // Three pictures and a PDF picked for the pictures: three chips, the PDF named with why, the slot at 3/4.
    composer.importFiles({fixture.file("a.png"), fixture.file("b.jpg"), fixture.file("c.webp"), fixture.file("notes.pdf")},
        ImportTarget::forRole(ReferenceRole::referenceImage));
    // Needed after each import: the contents are judged off the main thread, so the draft has not
    // changed yet when importFiles() returns.
    drain();
    // A refused file does not stop the others: of four files given, three become references and
    // one becomes the message.
    EXPECT_EQ(composer.referenceChips().size(), 3);
    EXPECT_EQ(slotTexts(), (QStringList{"Reference 0/4", "Images 3/4", "First frame Start", "Last frame End"}));
    EXPECT_EQ(composer.problemLabel()->text(), QStringLiteral("notes.pdf is not a picture.")) << "named by what it holds";
    // The fourth picture makes 3 + 1 = 4, which equals the limit, so there is no room left to
    // offer.
    composer.importFiles({fixture.file("d.png")}, ImportTarget::forRole(ReferenceRole::referenceImage));
    drain();
    EXPECT_EQ(slotTexts(), (QStringList{"Reference 0/4", "First frame Start", "Last frame End"})) << "the slot goes at the limit";
    // A last frame before a first one is refused by the draft: said under the inputs, the draft unchanged.
    composer.importFiles({fixture.file("end.png")}, ImportTarget::forRole(ReferenceRole::lastFrame));
    drain();
    EXPECT_EQ(composer.problemLabel()->text(), QStringLiteral("Add the first frame before the last frame."));
    // Still the four pictures a, b, c and d; "end.png" was not added under another role either.
    EXPECT_EQ(fixture.model->draft().references.size(), 4u);

    // Removing a chip brings the slot back; removing it again (it is gone) changes nothing.
    ReferenceChip *first = composer.referenceChips().front();
    // The id is copied before the click, because the chip belongs to a reference that is about to
    // go and may be deleted with it.
    const QUuid removed = first->reference().id;
    first->removeButton()->click();
    drain();
    EXPECT_EQ(slotTexts(), (QStringList{"Reference 0/4", "Images 3/4", "First frame Start", "Last frame End"}));
    GenerationDraft before = fixture.model->draft();
    // Opens the sheet by hand on a reference that has just been removed, as can happen when an
    // input goes away while its preview is open. Remove looks for the id, finds nothing and has to
    // leave the whole draft equal to the copy taken above.
    composer.preview({QUuid::createUuid(), ReferenceAsset{removed, {}, ReferenceRole::referenceImage, {}}, QStringLiteral("Images"),
        {ReferencePreviewOrigin::Case::reference, removed, {}}});
    composer.previewSheet()->removeButton()->click();
    drain();
    EXPECT_EQ(fixture.model->draft(), before);

    // The preview sheet's Remove takes out that one picture only and closes.
    ReferenceChip *second = composer.referenceChips().front();
    const QUuid shown = second->reference().id;
    second->previewButton()->click();
    // The sheet is there as soon as the click returns. Closing it is checked only after a drain.
    ASSERT_NE(composer.previewSheet(), nullptr);
    EXPECT_EQ(composer.previewSheet()->selection().title, QStringLiteral("Images"));
    composer.previewSheet()->removeButton()->click();
    drain();
    EXPECT_EQ(composer.previewSheet(), nullptr);
    // Four pictures less the one removed by its chip and the one removed by the sheet leaves two.
    // The loop below then makes sure that it was the right one that went.
    EXPECT_EQ(fixture.model->draft().references.size(), 2u);
    for (const ReferenceAsset &reference : fixture.model->draft().references)
        EXPECT_NE(reference.id, shown);

    // The identity kit: Pro makes elements of angles or of one clip, Standard of angles only.
    ASSERT_NE(composer.addElementMenu(), nullptr);
    // The second row comes from elementVideos, which the configuration sets for Pro only. The
    // upper number in the first row is maximumElementImages.
    EXPECT_EQ(ComposerWidgetFixture::rowTitles(composer.addElementMenu()), (QStringList{"2–4 image angles", "One reference video"}));
    // Two pictures given together make one element with two angles, not two elements. With a
    // maximum of four angles there is room for two more, so the card still offers its add button.
    composer.importFiles({fixture.file("front.png"), fixture.file("side.png")}, ImportTarget::newElement(false));
    drain();
    ASSERT_EQ(composer.elementCards().size(), 1);
    EXPECT_EQ(composer.elementCards().front()->chips().size(), 2);
    EXPECT_NE(composer.elementCards().front()->addAnglesButton(), nullptr) << "room for up to four angles";
    composer.elementCards().front()->chips().front()->previewButton()->click();
    ASSERT_NE(composer.previewSheet(), nullptr);
    // The sheet is titled with the name the prompt uses for the element and not with the file's
    // name.
    EXPECT_EQ(composer.previewSheet()->selection().title, QStringLiteral("@Element1"));
    composer.previewSheet()->doneButton()->click();
    drain();
    EXPECT_EQ(fixture.model->draft().klingElements.size(), 1u) << "Done closes without changing anything";

    ASSERT_NE(composer.addVoiceButton(), nullptr);
    // The model takes one voice sample, so a single file fills the limit and the add button is not
    // just disabled but gone.
    composer.importFiles({fixture.file("voice.mp3")}, ImportTarget::voices());
    drain();
    EXPECT_EQ(composer.voiceCards().size(), 1);
    EXPECT_EQ(composer.addVoiceButton(), nullptr) << "one voice sample is the most";
    composer.voiceCards().front()->playButton()->click();
    ASSERT_NE(composer.previewSheet(), nullptr);
    EXPECT_EQ(composer.previewSheet()->selection().title, QStringLiteral("Kling voice"));
    ASSERT_NE(composer.previewSheet()->soundPreview(), nullptr) << "a voice sample plays in the sheet";
    composer.previewSheet()->removeButton()->click();
    drain();
    EXPECT_TRUE(fixture.model->draft().klingVoices.empty());

    // Removing the element's last angles through its chips removes the element with them.
    while (!composer.elementCards().isEmpty() && !composer.elementCards().front()->chips().isEmpty()) {
        // Cards and chips are asked for again on each turn, since a removal can replace the
        // widgets. The loop condition checks the card before its chips, so it ends cleanly when
        // the last removal takes the card away.
        composer.elementCards().front()->chips().front()->removeButton()->click();
        drain();
    }
    EXPECT_TRUE(fixture.model->draft().klingElements.empty());

    // Same family, other variant: elements stay on offer, but Standard has elementVideos off, so
    // the row for a clip drops out.
    fixture.runs->selectSource(fixture.provider.id, QStringLiteral("make_video"), QStringLiteral("kling_v2-std"));
    drain();
    ASSERT_NE(composer.addElementMenu(), nullptr);
    EXPECT_EQ(ComposerWidgetFixture::rowTitles(composer.addElementMenu()), (QStringList{"2–4 image angles"}));

    // A picked file goes where its slot says, through the desktop's panel with that slot's types.
    fixture.chooser->answers.push_back(fixture.file("start.png").toLocalFile());
    // Counted from the end because the two frames come last. With two pictures left the slots are
    // Reference, Images, First frame and Last frame, so 4 - 2 = 2 is the first frame.
    composer.inputSlots().at(composer.inputSlots().size() - 2)->click();
    drain();
    ASSERT_EQ(fixture.chooser->requests.size(), 1);
    EXPECT_EQ(fixture.chooser->panels.front(), ScriptedFileChooser::Panel::openFile) << "a first frame is one file";
    EXPECT_EQ(fixture.chooser->requests.front().fileTypes, pictureFileTypes());
    // The file came back from the scripted chooser and landed in the role of the slot that was
    // clicked, with no import target named by the test.
    EXPECT_EQ(roleCount(fixture.model->draft(), ReferenceRole::firstFrame), 1);
}

// Walks the rail through a picture, a clip and music on one composer. It covers both directions: a
// control writes the draft, and a draft changed from outside updates the control.
TEST(ComposerViewWidget, TheRailsControlsWriteTheDraft)
{
    ComposerWidgetFixture fixture;
    ComposerView &composer = fixture.make();

    // A picture: the shape popover writes and closes; the choice menus mark the value and write the chosen one.
    ComposerAspectRatioMenu *aspect = composer.aspectRatioMenu();
    // A control that the current kind or engine does not have is null and not merely hidden, so
    // each one is asserted before use.
    ASSERT_NE(aspect, nullptr);
    aspect->face()->click();
    ASSERT_TRUE(aspect->isPresented());
    QToolButton *wide = nullptr;
    for (QToolButton *row : aspect->rows()) {
        if (row->text() == u"16:9")
            wide = row;
    }
    if (wide) {
        wide->click();
        drain();
        EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("16:9"));
        EXPECT_FALSE(aspect->isPresented());
    }
    ChipButton *quality = composer.railChip(RailControl::quality);
    ASSERT_NE(quality, nullptr);
    // Written past the rail on purpose: the menu has to mark a value it did not set itself.
    fixture.editDraft([](GenerationDraft &draft) { draft.imageQuality = QStringLiteral("medium"); });
    drain();
    EXPECT_EQ(ComposerWidgetFixture::rowTitles(quality),
        (QStringList{"Low  ·  Fastest and lightest", "✓ Medium  ·  Balanced detail", "High  ·  Best visual fidelity"}));
    ComposerWidgetFixture::choose(quality, QStringLiteral("High  ·  Best visual fidelity"));
    EXPECT_EQ(fixture.model->draft().imageQuality, QStringLiteral("high"));
    // The face shows the short name only, while the row it was chosen from also carries the
    // description.
    EXPECT_EQ(quality->title(), QStringLiteral("High"));

    ImageCountStepper *count = composer.imageCountStepper();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->countLabel()->text(), QStringLiteral("1/4"));
    // One picture is the least, so there is no step down from the start value.
    EXPECT_FALSE(count->minusButton()->isEnabled());
    count->plusButton()->click();
    drain();
    EXPECT_EQ(fixture.model->draft().imageCount, 2);
    // A draft can hold more than the engine's limit, for example after a change of engine. The
    // stepper shows the number as it is and does not cut it to 4; it blocks going up and steps
    // down by one, so 6 becomes 5 and not 4.
    fixture.editDraft([](GenerationDraft &draft) { draft.imageCount = 6; });
    drain();
    EXPECT_EQ(count->countLabel()->text(), QStringLiteral("6/4"));
    EXPECT_FALSE(count->plusButton()->isEnabled());
    count->minusButton()->click();
    drain();
    EXPECT_EQ(fixture.model->draft().imageCount, 5);

    // A clip of the Kling family: the family and variant menus choose engines; a length option writes and closes.
    fixture.useVideo("kling_v2-pro");
    drain();
    ChipButton *family = composer.railChip(RailControl::familyMenu);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->title(), QStringLiteral("Kling 2"));
    // The two Kling models share one row because they have the same family; Veo 3 has no family
    // and stands for itself. The rows name the service as well, while the chip's face shows only
    // the family.
    EXPECT_EQ(ComposerWidgetFixture::rowTitles(family), (QStringList{"✓ Own · Kling 2", "Own · Veo 3"})) << "two providers";
    ChipButton *variant = composer.railChip(RailControl::variantMenu);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(ComposerWidgetFixture::rowTitles(variant), (QStringList{"✓ Pro", "Standard"}));
    ComposerWidgetFixture::choose(variant, QStringLiteral("Standard"));
    // Checked without a drain: the choice is in the draft as soon as the menu's action returns.
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("kling_v2-std"));

    ComposerDurationMenu *duration = composer.durationMenu();
    ASSERT_NE(duration, nullptr);
    duration->face()->click();
    ASSERT_TRUE(duration->isPresented());
    // The two options are the tool's "duration" enum of 5 and 10, so the second button writes 10.
    ASSERT_EQ(duration->optionButtons().size(), 2);
    EXPECT_EQ(duration->optionButtons()[0]->text(), QStringLiteral("5s"));
    EXPECT_EQ(duration->slider(), nullptr) << "options win over the range";
    duration->optionButtons()[1]->click();
    drain();
    EXPECT_EQ(fixture.model->draft().durationSeconds, 10);
    EXPECT_FALSE(duration->isPresented());
    EXPECT_EQ(duration->face()->title(), QStringLiteral("10s"));

    ChipButton *sound = composer.railChip(RailControl::sound);
    ASSERT_NE(sound, nullptr);
    // The starting value is read and not assumed, so the checks hold whichever way the sound
    // stands for this engine. Title and tooltip describe the current choice and not what the next
    // click would do.
    const bool was = fixture.model->draft().videoGenerateAudio;
    EXPECT_EQ(sound->title(), was ? QStringLiteral("Sound") : QStringLiteral("Silent"));
    sound->click();
    drain();
    EXPECT_EQ(fixture.model->draft().videoGenerateAudio, !was);
    EXPECT_EQ(sound->title(), !was ? QStringLiteral("Sound") : QStringLiteral("Silent"));
    EXPECT_EQ(sound->toolTip(), !was ? QStringLiteral("Generate native sound") : QStringLiteral("Generate without sound"));

    // The chip found before the variant, length and sound changes is used again here, so the rail
    // has to update its chips in place and not build new ones for each change.
    ComposerWidgetFixture::choose(family, QStringLiteral("Own · Veo 3"));
    drain();
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("veo-3"));
    // Veo 3 belongs to no family with variants, so its variant menu is taken off the rail.
    EXPECT_EQ(composer.railChip(RailControl::variantMenu), nullptr);

    // Music: the length opens the generation settings.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::music;
        draft.durationSeconds = 30;
    });
    drain();
    ChipButton *length = composer.railChip(RailControl::lengthButton);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->title(), QStringLiteral("30s"));
    // Without a chevron the chip does not promise a menu, which fits its click: it asks the shell
    // for the generation settings and leaves the draft alone.
    EXPECT_FALSE(length->showsChevron());
    length->click();
    EXPECT_TRUE(ShellRequests::of(*fixture.model)->showingGenerationSettings());
}

// Uses the menu alone, without a model or a composer, because the fixture's video tool offers
// fixed lengths and these win over a range.
TEST(ComposerViewWidget, TheDurationSliderWritesWholeSecondsAndStaysOpen)
{
    // Returns each key unchanged, so the menu needs no translations.
    const ComposerTexts texts = [](const QString &key) { return key; };
    ComposerDurationMenu menu(texts);
    std::vector<qint64> written;
    QObject::connect(&menu, &ComposerDurationMenu::chosen, [&written](qint64 seconds) { written.push_back(seconds); });
    menu.show();
    // An empty option list together with a range is the case that gives a slider. It starts at 5,
    // inside the bounds of 3 and 15.
    menu.showValues(5, {}, DurationRangeConfiguration{3, 15, 5});
    menu.setPresented(true);
    ASSERT_NE(menu.slider(), nullptr);
    EXPECT_EQ(menu.slider()->minimum(), 3);
    EXPECT_EQ(menu.slider()->maximum(), 15);
    menu.slider()->setValue(8);
    menu.slider()->setValue(12);
    // One write for each change of value and none for opening: the start value of 5 is not in the
    // list.
    EXPECT_EQ(written, (std::vector<qint64>{8, 12}));
    EXPECT_TRUE(menu.isPresented()) << "a drag never closes the popover";
    menu.setPresented(false);
    // The popover is closed first and opened again after the values change, so this checks content
    // built for the new values. With neither options nor a range it has nothing to choose from.
    menu.showValues(5, {}, std::nullopt);
    menu.setPresented(true);
    EXPECT_EQ(menu.slider(), nullptr);
    EXPECT_TRUE(menu.optionButtons().isEmpty()) << "only the heading";
    menu.setPresented(false);
}

TEST(ComposerViewWidget, ModelPickerSearchesChoosesAndOpensTheManager)
{
    ComposerWidgetFixture fixture;
    ComposerView &composer = fixture.make();
    ChipButton *button = composer.railChip(RailControl::modelButton);
    ASSERT_NE(button, nullptr);
    // No model has been chosen yet, so the button falls back to the name of the service.
    EXPECT_EQ(button->title(), QStringLiteral("Own"));
    button->click();
    drain();
    ModelPickerPopover *picker = composer.modelPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->countLabel()->text(), QStringLiteral("1/2 services connected"));
    EXPECT_TRUE(picker->footerConnected());
    EXPECT_EQ(picker->rows().size(), 5) << "the managed provider's empty row and four of the own tool";
    // The search ignores case: "FLUX" finds the label "Flux Pro". The other two models of the tool
    // drop out.
    QTest::keyClicks(picker->searchField(), QStringLiteral("FLUX"));
    drain();
    ASSERT_EQ(picker->rows().size(), 2);
    EXPECT_EQ(picker->rows()[1]->text(), QStringLiteral("Flux Pro"));
    picker->rows()[1]->click();
    drain();
    // One click writes the model and its tool together, so the draft cannot name a model of one
    // tool and still point to another.
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("flux-pro"));
    EXPECT_EQ(fixture.model->draft().toolName, QStringLiteral("make_image"));
    EXPECT_EQ(composer.modelPicker(), nullptr) << "a choice closes the picker";
    // The pointer taken before the choice still holds: the chip keeps its place and only its title
    // changes. The next opening uses it again.
    EXPECT_EQ(button->title(), QStringLiteral("Flux Pro"));

    button->click();
    drain();
    // The earlier popover went away with the choice, so its pointer must be replaced before use.
    picker = composer.modelPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->searchField()->text().isEmpty()) << "every opening starts with an empty search";
    picker->manageButton()->click();
    drain();
    EXPECT_EQ(composer.modelPicker(), nullptr);
    EXPECT_TRUE(ShellRequests::of(*fixture.model)->showingProviderManager());
}

// Checks the elided line twice, first through the texts the bar reports and then through the
// pixels it draws, since a correct text can still be painted past its room.
TEST(ComposerViewWidget, TheCollapsedSummaryIsOneElidedLineAt560)
{
    ComposerWidgetFixture fixture;
    fixture.editDraft([](GenerationDraft &draft) {
        draft.prompt = QStringLiteral("A long slow pan across a harbour at dawn with fishing boats coming home, gulls over the "
                                      "water and the town waking up behind them in soft pink light");
    });
    ComposerView &composer = fixture.make(560);
    composer.setCollapsed(true);
    // Collapsing changes the form, but make() had set a taller size, so the test gives the widget
    // its collapsed height as a parent layout would.
    composer.resize(560, ComposerView::kCollapsedHeight);
    drain();
    EXPECT_EQ(composer.collapsedBar()->height(), ComposerView::kCollapsedHeight);
    const QStringList shown = composer.collapsedTexts();
    ASSERT_EQ(shown.size(), 3);
    // The character is the single ellipsis U+2026 and not three dots. That is why cutting one
    // character off is enough to compare the rest with the prompt, which also shows that the text
    // is cut at the end and not in the middle.
    EXPECT_TRUE(shown[2].endsWith(QChar(0x2026))) << shown[2].toStdString();
    EXPECT_TRUE(fixture.model->draft().prompt.startsWith(shown[2].chopped(1)));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Image"))) << shown[1].toStdString();

    // Nothing is drawn in the last pixels before the chevron: the line ends inside its room.
    QAbstractButton *summary = composer.expandButton();
    // A focus frame would draw into the very pixels that are examined below.
    summary->clearFocus();
    const QImage picture = summary->grab().toImage();
    // The colour is sampled near the top right corner, where no text is expected. The last three
    // columns must match it over the full height, so a single stray pixel of a letter fails the
    // test with its position.
    const QColor background = picture.pixelColor(picture.width() - 1, 1);
    for (int x = picture.width() - 3; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y)
            ASSERT_EQ(picture.pixelColor(x, y), background) << x << "," << y;
    }
}

// Two views over one draft must agree on the price and must not each ask for it. The count of
// quotes shows the second part, which equal texts alone would not.
TEST(ComposerViewWidget, TheComposerAndTheCreateScreenShowOnePriceForOneDraft)
{
    ComposerWidgetFixture fixture;
    // Built before the composer but over the same model, so both find the one set of quotes that
    // the fixture installed.
    CreateControls create(*fixture.model, CreationKind::image);
    create.resize(900, 420);
    create.show();
    ComposerView &composer = fixture.make();
    fixture.settle();
    EXPECT_EQ(fixture.quoteCalls, 1) << "one quote for the key both show";
    EXPECT_EQ(composer.generateButton()->text(), QStringLiteral("Generate · 12 cr"));
    EXPECT_EQ(create.createButton()->text(), QStringLiteral("Create · 12 cr"));
    // The key is what joins the two views: equal settings give an equal key, and the price is
    // stored under it.
    EXPECT_EQ(composer.settingsKeyNow(), create.settingsKeyNow());
    EXPECT_TRUE(composer.generateButton()->isEnabled());

    // A change made on the composer's rail is the Create screen's draft too, priced once.
    composer.aspectRatioMenu()->face()->click();
    for (QToolButton *row : composer.aspectRatioMenu()->rows()) {
        if (row->text() == u"16:9")
            row->click();
    }
    // Changed after the click but before settle(). The new quote runs only once the sleeper moves,
    // so it already reads 20.
    fixture.price = 20;
    fixture.settle();
    // One more and not two: the new shape makes a new key, which both views wait for together.
    EXPECT_EQ(fixture.quoteCalls, 2);
    EXPECT_EQ(composer.generateButton()->text(), QStringLiteral("Generate · 20 cr"));
    EXPECT_EQ(create.createButton()->text(), QStringLiteral("Create · 20 cr"));
}

// The Create screen's controls and a separate inputs panel share one draft here. Files must have
// one place to be added and shown, and that place changes with the engine.
TEST(ComposerViewWidget, TheClipPagesPanelTakesTheEnginesInputsAndThePaperclipGivesWay)
{
    ComposerWidgetFixture fixture;
    fixture.useVideo("kling_v2-pro");
    CreateControls controls(*fixture.model, CreationKind::video);
    VideoInputsPanel panel(*fixture.model);
    // Tells the controls that a panel stands beside them. It does not hide the paperclip for good:
    // whether it shows still depends on the engine, as the end of the test checks.
    controls.setVideoInputsElsewhere(true);
    controls.resize(900, 420);
    controls.show();
    panel.show();
    fixture.settle();
    // isVisibleTo() asks whether the button would show inside the controls, so the answer does not
    // depend on the window itself.
    EXPECT_FALSE(controls.attachButton()->isVisibleTo(&controls)) << "the panel takes the engine's inputs";
    EXPECT_EQ(panel.inputSlots().size(), 4);
    panel.importFiles({fixture.file("a.png")}, ImportTarget::forRole(ReferenceRole::referenceImage));
    drain();
    fixture.settle();
    EXPECT_EQ(panel.referenceChips().size(), 1);
    EXPECT_FALSE(controls.attachmentStrip()->isVisibleTo(&controls)) << "the picture shows once, in the panel";

    // A clip engine without inputs of its own: the panel shows nothing and the paperclip is back.
    fixture.connectTools({runsTool("make_video", R"({"type":"object","properties":{"prompt":{"type":"string"}}})")});
    fixture.editDraft([](GenerationDraft &draft) {
        // The old model is no longer on offer, so the draft must stop naming it. The references go
        // too, because files that an engine cannot take stay visible with their remove controls
        // and would keep the panel open.
        draft.model.clear();
        draft.references.clear();
    });
    fixture.settle();
    EXPECT_TRUE(panel.inputSlots().isEmpty());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(controls.attachButton()->isVisibleTo(&controls));
}

// Files given on an engine that takes them stay when the person picks one that does not (Kling Pro's last frame,
// element and voice sample on Veo 3), on the clip page's panel and in the composer alike: each shows with its own
// remove control, the page and the composer name them, nothing starts, and removing them through those controls
// frees the draft.
TEST(ComposerViewWidget, FilesTheNewEngineCannotTakeStayWithTheirRemoveControlsAndAreNamed)
{
    // The draft is filled to the full on Kling Pro, moved to Veo 3 and then emptied piece by
    // piece. After each step the same state is read from the clip page and from the composer.
    ComposerWidgetFixture fixture;
    // The tool lists the properties the models' rules speak of, and the routing names its frames.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        document.routing.aliases.firstFrame = {QStringLiteral("first_frame_url")};
        document.routing.aliases.lastFrame = {QStringLiteral("last_frame_url")};
    });
    std::string tool = kComposerVideoTool;
    // A replace of length zero is an insertion: the new properties go in front of
    // "generate_audio", inside the tool's "properties". The key appears once in the text, so the
    // first match is the right one.
    tool.replace(tool.find(R"("generate_audio")"), 0,
        R"("first_frame_url":{"type":"string"},"last_frame_url":{"type":"string"},"kling_elements":{"type":"array"},)"
        R"("kling_voice_urls":{"type":"array"},)");
    // The colon and the brace are part of the search text, so it finds the entry with the model's
    // rules and not the same name in the "enum" list, which comes first.
    const std::string veo = R"("veo-3":{)";
    tool.replace(tool.find(veo), veo.size(), R"("veo-3":{"last_frame_url":false,)");
    fixture.connectTools({runsTool("make_video", tool.c_str()), runsTool("make_image", kComposerImageTool)});
    fixture.useVideo("kling_v2-pro");
    // The references are written directly and not imported, so no files are judged. The element
    // gets two angles, the least that an element of pictures is offered with.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.prompt = QStringLiteral("The keeper climbs the stairs");
        draft.references = {runsReference(ReferenceRole::firstFrame), runsReference(ReferenceRole::lastFrame)};
        draft.klingElements = {{QUuid::createUuid(), QStringLiteral("Element 1"),
            {runsReference(ReferenceRole::klingElementImage), runsReference(ReferenceRole::klingElementImage)}}};
        draft.klingVoices = {runsReference(ReferenceRole::klingVoice)};
        draft.videoGenerateAudio = true;
    });
    CreateControls controls(*fixture.model, CreationKind::video);
    VideoInputsPanel panel(*fixture.model);
    controls.setVideoInputsElsewhere(true);
    controls.resize(900, 420);
    controls.show();
    panel.show();
    ComposerView &composer = fixture.make();
    // The composer's panel is a child widget of the same type as the free-standing one, so both
    // can be put through the same checks below.
    VideoInputsPanel *composerPanel = composer.findChild<VideoInputsPanel *>();
    ASSERT_NE(composerPanel, nullptr);
    fixture.settle();
    // The starting point has to be a valid draft: only then is the refusal that follows due to the
    // change of engine alone.
    EXPECT_EQ(fixture.runs->validateDraft(), std::nullopt);
    EXPECT_EQ(panel.elementCards().size(), 1);

    fixture.runs->selectSource(fixture.provider.id, QStringLiteral("make_video"), QStringLiteral("veo-3"));
    fixture.settle();
    const QString said = QStringLiteral(
        "This engine takes no last frame, Kling elements or Kling voice samples: remove them or choose another engine.");
    // Changing the engine drops nothing by itself; first and last frame are both still in the
    // draft.
    EXPECT_EQ(fixture.model->draft().references.size(), 2u);
    for (VideoInputsPanel *shown : {&panel, composerPanel}) {
        SCOPED_TRACE(shown == &panel ? "the clip page" : "the composer");
        EXPECT_EQ(shown->referenceChips().size(), 2) << "the first frame in its slot, the last frame after";
        EXPECT_EQ(shown->elementCards().size(), 1);
        EXPECT_EQ(shown->voiceCards().size(), 1);
        EXPECT_EQ(shown->addElementMenu(), nullptr) << "nothing more of what it cannot take";
        EXPECT_EQ(shown->addVoiceButton(), nullptr);
    }
    // The sentence names just the kinds that Veo 3 refuses. The first frame is not in it, because
    // its rules allow one.
    EXPECT_EQ(controls.problemLabel()->text(), said);
    EXPECT_FALSE(controls.createButton()->isEnabled());
    EXPECT_EQ(composerPanel->untakenLabel()->text(), said);
    EXPECT_TRUE(composerPanel->untakenLabel()->isVisibleTo(composerPanel));
    EXPECT_FALSE(composer.generateButton()->isEnabled());
    EXPECT_TRUE(panel.untakenLabel()->text().isEmpty()) << "the clip page says it under its prompt";

    // Removed through their own controls, one after another.
    panel.referenceChips().back()->removeButton()->click();
    fixture.settle();
    EXPECT_EQ(controls.problemLabel()->text(),
        QStringLiteral("This engine takes no Kling elements or Kling voice samples: remove them or choose another engine."));
    while (!panel.elementCards().isEmpty() && !panel.elementCards().front()->chips().isEmpty()) {
        panel.elementCards().front()->chips().front()->removeButton()->click();
        fixture.settle();
    }
    panel.voiceCards().front()->removeButton()->click();
    fixture.settle();
    EXPECT_EQ(fixture.runs->validateDraft(), std::nullopt);
    EXPECT_TRUE(controls.problemLabel()->text().isEmpty());
    // Only the free-standing panel was used for removing, yet the composer's message is gone as
    // well, because both read the same draft.
    EXPECT_TRUE(composerPanel->untakenLabel()->isHidden());
    ASSERT_EQ(fixture.model->draft().references.size(), 1u);
    EXPECT_EQ(fixture.model->draft().references.front().role, ReferenceRole::firstFrame);
    EXPECT_TRUE(panel.elementCards().isEmpty());
    EXPECT_TRUE(panel.voiceCards().isEmpty());
}

namespace {

// Joins each slot's title and detail with " / ", so a test compares all slots, their order and
// their words in one step.
QStringList slotLines(const VideoInputsPanel &panel)
{
    QStringList lines;
    for (VideoInputSlot *slot : panel.inputSlots())
        lines << slot->text() + QStringLiteral(" / ") + slot->detail();
    return lines;
}

} // namespace

// Two panels over one model differ in their words but not in their limits. The rest of the test
// follows the name fields, whose widgets must survive the very changes they cause.
TEST(ComposerViewWidget, TheClipPagesPanelSpeaksItsOwnWordsAndNamesTheReferencePictures)
{
    ComposerWidgetFixture fixture;
    // Kling Pro takes names for its reference pictures ("@Hero" in the prompt).
    std::string tool = kComposerVideoTool;
    // The search text begins with the model's name, so the new rule reaches Pro alone and Standard
    // stays without names.
    const std::string pro = R"("kling_v2-pro":{"first_frame_url":true,)";
    tool.replace(tool.find(pro), pro.size(), R"("kling_v2-pro":{"reference_image_labels":true,"first_frame_url":true,)");
    // The property is also listed on the tool itself, beside the rule that names it for the model.
    tool.replace(tool.find(R"("generate_audio")"), 0, R"("reference_image_labels":{"type":"array"},)");
    fixture.connectTools({runsTool("make_video", tool.c_str()), runsTool("make_image", kComposerImageTool)});
    fixture.useVideo("kling_v2-pro");
    VideoInputsPanel panel(*fixture.model);
    panel.resize(900, 300);
    panel.show();
    fixture.settle();
    EXPECT_EQ(slotLines(panel), (QStringList{"Reference / 0/8", "Reference pictures / 0/4",
                                    "First frame / The clip starts here", "Last frame / The clip ends here"}));
    ASSERT_NE(panel.kitTitleLabel(), nullptr);
    EXPECT_EQ(panel.kitTitleLabel()->text(), QStringLiteral("Elements and voices"));
    EXPECT_EQ(panel.inputSlots().at(1)->toolTip(), QStringLiteral("Add: Reference pictures"));

    // The composer keeps its own words for the same engine.
    ComposerView &composer = fixture.make();
    fixture.settle();
    QStringList composerTitles;
    for (VideoInputSlot *slot : composer.inputSlots())
        composerTitles << slot->text() + QStringLiteral(" / ") + slot->detail();
    EXPECT_EQ(composerTitles, (QStringList{"Reference / 0/8", "Images / 0/4", "First frame / Start", "Last frame / End"}));

    // Two pictures and a first frame: two name fields, one per picture; typing names the picture it stands under
    // on every key, and the panel keeps the field (and its focus) while the draft changes.
    panel.importFiles({fixture.file("hero.png"), fixture.file("street.png")}, ImportTarget::forRole(ReferenceRole::referenceImage));
    drain();
    panel.importFiles({fixture.file("start.png")}, ImportTarget::forRole(ReferenceRole::firstFrame));
    drain();
    fixture.settle();
    // Three files but two fields: a first frame gets no name.
    ASSERT_EQ(panel.nameFields().size(), 2);
    EXPECT_EQ(slotLines(panel), (QStringList{"Reference / 0/8", "Reference pictures / 2/4", "Last frame / The clip ends here"}))
        << "the first frame's slot went with its file";
    QLineEdit *name = panel.nameFields().front();
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Name"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("He"));
    // Read right after the keys with no drain between, so each key has to write the draft at once
    // and not when the field loses focus.
    ASSERT_EQ(fixture.model->draft().references[0].label, QStringLiteral("He"));
    // Typed on without setting the focus again. Had the panel rebuilt its fields after "He", the
    // pointer would be stale and the name would not grow to "Hero".
    QTest::keyClicks(name, QStringLiteral("ro"));
    fixture.settle();
    EXPECT_EQ(fixture.model->draft().references[0].label, QStringLiteral("Hero"));
    EXPECT_TRUE(fixture.model->draft().references[1].label.isEmpty()) << "the other picture keeps its own name";
    EXPECT_EQ(panel.nameFields().front(), name);

    // A plain reference's sheet is titled with the panel's word; a voice's with "Voice sample".
    panel.referenceChips().front()->previewButton()->click();
    ASSERT_NE(panel.previewSheet(), nullptr);
    EXPECT_EQ(panel.previewSheet()->selection().title, QStringLiteral("Reference pictures"));
    panel.previewSheet()->doneButton()->click();
    panel.importFiles({fixture.file("voice.mp3")}, ImportTarget::voices());
    drain();
    fixture.settle();
    ASSERT_EQ(panel.voiceCards().size(), 1);
    panel.voiceCards().front()->playButton()->click();
    ASSERT_NE(panel.previewSheet(), nullptr);
    EXPECT_EQ(panel.previewSheet()->selection().title, QStringLiteral("Voice sample"));
    panel.previewSheet()->doneButton()->click();
    fixture.settle();

    // An engine that takes no names: no fields.
    fixture.runs->selectSource(fixture.provider.id, QStringLiteral("make_video"), QStringLiteral("veo-3"));
    fixture.settle();
    EXPECT_TRUE(panel.nameFields().isEmpty());
}

// Keeps two facts of the draft apart: whether the clip has sound, and whether the person has
// chosen that. The second is what lets a choice outlast an engine's default.
TEST(ComposerViewWidget, TheSoundChipShowsForAnEngineWithItsOwnSoundAndMarksTheChoice)
{
    ComposerWidgetFixture fixture;
    fixture.useVideo("kling_v2-pro");
    CreateControls controls(*fixture.model, CreationKind::video);
    controls.setSoundChip(new VideoSoundChip(*fixture.model));
    controls.resize(900, 420);
    controls.show();
    fixture.settle();
    // soundChip() gives a more general type, so the cast is needed to reach isOn().
    auto *chip = qobject_cast<VideoSoundChip *>(controls.soundChip());
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisibleTo(&controls));
    const bool before = fixture.model->draft().videoGenerateAudio;
    EXPECT_EQ(chip->text(), before ? QStringLiteral("Sound") : QStringLiteral("Silent"));
    // The sound already has a value here, but it is a default. The flag turns true only with the
    // click below.
    EXPECT_FALSE(fixture.model->draft().videoSoundChosen);

    chip->click();
    fixture.settle();
    EXPECT_EQ(fixture.model->draft().videoGenerateAudio, !before);
    EXPECT_TRUE(fixture.model->draft().videoSoundChosen) << "the person's choice is kept over the engine's default";
    EXPECT_EQ(chip->isOn(), !before);
    EXPECT_EQ(chip->toolTip(), !before ? QStringLiteral("The clip comes with its own sound. It changes the price.")
                                       : QStringLiteral("The clip comes without sound. It changes the price."));
    // Space presses the chip like a click does, so a second press brings back the value read at
    // the start.
    QTest::keyClick(chip, Qt::Key_Space);
    fixture.settle();
    EXPECT_EQ(fixture.model->draft().videoGenerateAudio, before) << "the keyboard turns it back";

    // An engine without a sound of its own, and a picture: no chip.
    fixture.connectTools({runsTool("make_video", R"({"type":"object","properties":{"prompt":{"type":"string"}}})")});
    // The model named in the draft is no longer offered by the new tool, so it is cleared. What
    // remains is an engine with no "generate_audio" property, and the chip hides itself.
    fixture.editDraft([](GenerationDraft &draft) { draft.model.clear(); });
    fixture.settle();
    EXPECT_FALSE(chip->isVisibleTo(&controls));
}

TEST(ComposerViewWidget, ThePreviewSheetPlaysSoundsAndClipsAndShowsPictures)
{
    // The file need not exist: the kind of preview is judged from the role and the name alone. A
    // fresh id for each reference keeps them distinct.
    const auto reference = [](ReferenceRole role, const char *name) {
        ReferenceAsset made;
        made.id = QUuid::createUuid();
        made.role = role;
        made.url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + QLatin1String(name));
        return made;
    };
    using Content = ReferencePreviewContent;
    // The role decides before the extension, and a sound before a clip.
    const struct {
        ReferenceRole role;
        const char *name;
        Content content;
    } cases[] = {
        {ReferenceRole::klingVoice, "sample.png", Content::sound},
        {ReferenceRole::referenceAudio, "take.wav", Content::sound},
        {ReferenceRole::referenceImage, "theme.MP3", Content::sound},
        {ReferenceRole::referenceVideo, "theme.mp3", Content::sound},
        {ReferenceRole::klingElementVideo, "walk.png", Content::clip},
        {ReferenceRole::sourceVideo, "take", Content::clip},
        {ReferenceRole::reference, "clip.MOV", Content::clip},
        {ReferenceRole::reference, "beach-02.png", Content::picture},
        {ReferenceRole::reference, "notes.txt", Content::unavailable},
        {ReferenceRole::firstFrame, "frame", Content::unavailable},
    };
    // Read from top to bottom, "sample.png" is a sound because of its voice role. "theme.MP3" is
    // one by its extension, in any case, though its role is a picture's. "theme.mp3" as a
    // reference video shows that sound is tested before clip. "take" has no extension but a video
    // role, while "frame" has neither a deciding role nor an extension and stays unavailable.
    for (const auto &each : cases)
        EXPECT_EQ(referencePreviewContent(reference(each.role, each.name)), each.content) << each.name;
    // Only the extension is cut; the rest of the name is shown as it is.
    EXPECT_EQ(referenceDisplayName(reference(ReferenceRole::reference, "beach-02.png")), QStringLiteral("beach-02"));

    // A voice sample: the first press makes the player and plays, the second pauses, the third resumes the same
    // player; closing the sheet pauses it.
    int made = 0;
    // A view of the engine, which is owned by whoever receives the unique_ptr. It may be read only
    // while the sheet that asked for it is alive.
    FakePlayerEngine *player = nullptr;
    // Counts the engines it makes, which is how the test can tell a resumed player from a second
    // one.
    const MakePreviewPlayer makePlayer = [&]() -> std::unique_ptr<PlayerEngine> {
        ++made;
        auto engine = std::make_unique<FakePlayerEngine>();
        player = engine.get();
        return engine;
    };
    const auto same = [](const QString &key) { return key; };
    // Declared before the sheet whose callback captures it by reference, so it outlives that
    // sheet.
    int removed = 0;
    ReferencePreviewSheet voice({QUuid::createUuid(), reference(ReferenceRole::klingVoice, "voice.m4a"), QStringLiteral("Voice sample"), {}},
        [&] { ++removed; }, same, nullptr, makePlayer);
    voice.show();
    AudioReferencePreview *sound = voice.soundPreview();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(voice.clipPlayer(), nullptr);
    EXPECT_EQ(sound->playButton()->text(), QStringLiteral("Play voice sample"));
    EXPECT_EQ(made, 0) << "no player before the first press";
    sound->playButton()->click();
    EXPECT_EQ(sound->playButton()->text(), QStringLiteral("Pause"));
    sound->playButton()->click();
    EXPECT_EQ(sound->playButton()->text(), QStringLiteral("Play voice sample"));
    sound->playButton()->click();
    ASSERT_EQ(made, 1);
    // Three presses, but one "source": the file is loaded when the player is made, and the third
    // press goes on from the pause without loading it again.
    EXPECT_EQ(player->calls, (QStringList{"source file:///tmp/voice.m4a", "play", "pause", "play"}));
    voice.doneButton()->click();
    EXPECT_EQ(player->calls.back(), QStringLiteral("pause")) << "closing the sheet pauses the sound";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(removed, 0) << "Done removes nothing";

    // A clip in the full player, not started; a picture; anything else says so with the file's name.
    ReferencePreviewSheet clip({QUuid::createUuid(), reference(ReferenceRole::sourceVideo, "take.mp4"), QStringLiteral("Source video"), {}},
        {}, same, nullptr, makePlayer);
    // The clip player exists as soon as the sheet does, unlike the sound's engine, but it waits
    // for the person to start it.
    ASSERT_NE(clip.clipPlayer(), nullptr);
    EXPECT_EQ(clip.clipPlayer()->style(), TessaryVideoPlayer::Style::full);
    EXPECT_FALSE(clip.clipPlayer()->started());
    EXPECT_EQ(clip.unavailableLabel(), nullptr);
    // No player factory is given, as a file that is neither sound nor clip has no use for one.
    ReferencePreviewSheet notes({QUuid::createUuid(), reference(ReferenceRole::reference, "notes.txt"), QStringLiteral("Reference"), {}},
        {}, same);
    EXPECT_EQ(notes.soundPreview(), nullptr);
    EXPECT_EQ(notes.clipPlayer(), nullptr);
    ASSERT_NE(notes.unavailableLabel(), nullptr);
    EXPECT_EQ(notes.unavailableLabel()->text(), QStringLiteral("Preview unavailable"));
}
