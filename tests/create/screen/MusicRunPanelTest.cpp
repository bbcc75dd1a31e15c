// The music page's run panel: which card a run shows, the card's line and ready hint, the result that fits the page,
// its frame and face; offscreen over a model with the runs, the progress card, the failure notice with its fixing
// action, and the result panel whose download reveals the copy or, failing, opens the piece's details.
#include "Tessary/create/screen/MusicRunPanel.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/generation/runs/RunsTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::createresult;
using namespace tessary::test;

namespace {

// One pass of the event loop can post work for the next, such as a queued signal that then asks
// for a new layout, so a single processEvents could return half way. The count is fixed, so the
// loop ends even if something keeps posting; it does not wait for timers that are not yet due.
void drain()
{
    for (int turn = 0; turn < 6; ++turn)
        QCoreApplication::processEvents();
}

// Each call draws a fresh id, so two pieces are told apart by id whatever their titles. No size,
// ratio text or address is set: the ratio and face checks start from that bare state and add only
// what they are about.
GeneratedAsset piece(MediaKind kind, const char *name)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.title = QString::fromLatin1(name);
    asset.createdAt = QDateTime::currentDateTimeUtc();
    return asset;
}

} // namespace

TEST(CreateResult, RunPanelsProgressLinesAndReadyHints)
{
    using Case = GenerationState::Case;
    // Each row pairs a state with the panel it must bring up. Completed shows none here because
    // the result has a panel of its own, and a quote waiting for confirmation shows none either.
    // The case number in the message tells which row failed, as all rows share one check.
    for (const auto &[state, panel] : {std::pair{GenerationState::preparing(QStringLiteral("Preparing…")), RunPanel::progress},
             std::pair{GenerationState::quoting(QStringLiteral("Pricing…")), RunPanel::progress},
             std::pair{GenerationState::running(QStringLiteral("Composing…"), 0.4), RunPanel::progress},
             std::pair{GenerationState::failed(QStringLiteral("No")), RunPanel::failure},
             std::pair{GenerationState::needsConfirmation(GenerationQuote{}), RunPanel::none},
             std::pair{GenerationState::idle(), RunPanel::none}, std::pair{GenerationState::completed(), RunPanel::none}})
        EXPECT_EQ(runPanel(state), panel) << int(state.which);
    (void)Case::idle;

    // One reading of the clock serves both the start times and the call, so the ages are exact
    // however slowly the test runs: 83 s reads as 1:23.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    PendingGeneration song;
    song.kind = CreationKind::music;
    song.createdAt = now.addSecs(-83);
    PendingGeneration picture = song;
    picture.kind = CreationKind::image;
    picture.createdAt = now.addSecs(-5);
    PendingGeneration scene = song;
    // The scene is music like the song, but it has a storyboard target. Standing before the song
    // in the list, it would give 6:40 if it counted, and the picture ahead of it would give 0:05;
    // the expected 1:23 shows that both are passed over.
    scene.createdAt = now.addSecs(-400);
    scene.storyboardTarget = StoryboardAttachmentTarget{};
    EXPECT_EQ(progressText(QStringLiteral("Composing…"), {picture, scene, song}, CreationKind::music, now, QStringLiteral("en")),
        QStringLiteral("Composing… · 1:23 · usually about 2 min"));
    // With no job to measure, the time and the usual length are both left out and the state's own
    // words stand alone.
    EXPECT_EQ(progressText(QStringLiteral("Composing…"), {picture}, CreationKind::music, now, QStringLiteral("en")),
        QStringLiteral("Composing…"))
        << "nothing of the draft's kind is being made";

    // A video is named in the hint, while music gets the general "it". When no notice is due the
    // answer is no value at all, not an empty text.
    EXPECT_EQ(readyHint(CreationKind::video, true), QStringLiteral("We'll let you know when the video is ready."));
    EXPECT_EQ(readyHint(CreationKind::music, true), QStringLiteral("We'll let you know when it is ready."));
    EXPECT_EQ(readyHint(CreationKind::music, false), std::nullopt);
}

TEST(CreateResult, TheResultThatFitsThePageItsFrameAndFace)
{
    const GeneratedAsset song = piece(MediaKind::audio, "Song");
    const GeneratedAsset picture = piece(MediaKind::image, "Picture");
    const std::vector<GeneratedAsset> assets{picture, song};
    // Audio fits two pages: the same piece is a result for music and for speech.
    EXPECT_EQ(createResult(false, song.id, assets, CreationKind::music)->id, song.id);
    EXPECT_EQ(createResult(false, song.id, assets, CreationKind::speech)->id, song.id);
    EXPECT_EQ(createResult(false, picture.id, assets, CreationKind::music), std::nullopt) << "a picture on the music page";
    EXPECT_EQ(createResult(false, picture.id, assets, CreationKind::image)->id, picture.id);
    // The id, the list and the kind are those of the first check, which finds the song, so the
    // leading flag alone is what turns the result away.
    EXPECT_EQ(createResult(true, song.id, assets, CreationKind::music), std::nullopt) << "never on the films page";
    // An id that no listed piece has gives no result, just as having no id does.
    EXPECT_EQ(createResult(false, QUuid::createUuid(), assets, CreationKind::music), std::nullopt);
    EXPECT_EQ(createResult(false, std::nullopt, assets, CreationKind::music), std::nullopt);

    // The pixel size is asked first: 1080 by 1920 gives 0.5625.
    GeneratedAsset shaped = picture;
    shaped.pixelWidth = 1080;
    shaped.pixelHeight = 1920;
    EXPECT_DOUBLE_EQ(resultAspectRatio(shaped), 1080.0 / 1920.0);
    // Without a height the pixel size cannot give a ratio, since it would mean dividing by 0, so
    // the text decides: "4:5" is 4 / 5 = 0.8.
    shaped.pixelHeight = 0;
    shaped.aspectRatio = QStringLiteral("4:5");
    EXPECT_DOUBLE_EQ(resultAspectRatio(shaped), 0.8) << "a side of 0 falls back to the ratio text";
    // Text that is no ratio ends at 16:9, and so does a piece with neither size nor text, like the
    // song below.
    shaped.aspectRatio = QStringLiteral("tall");
    EXPECT_DOUBLE_EQ(resultAspectRatio(shaped), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(resultAspectRatio(song), 16.0 / 9.0);
    // The height is the width divided by the ratio, held between 240 and 380. 600 wide at 16:9 is
    // 337.5, rounded to 338; 300 wide is 168.75, raised to 240; 600 wide at 0.5625 is about 1067,
    // cut to 380.
    EXPECT_EQ(previewHeight(16.0 / 9.0, 600), 338);
    EXPECT_EQ(previewHeight(16.0 / 9.0, 300), 240);
    EXPECT_EQ(previewHeight(0.5625, 600), 380);

    // The whole face is compared here, so the placeholder kind and the missing address are checked
    // along with the symbol.
    EXPECT_EQ(previewFace(song), (PreviewFace{PreviewFace::Kind::placeholder, std::nullopt, QStringLiteral("waveform")}));
    EXPECT_EQ(previewFace(piece(MediaKind::unknown, "?")).symbol, QStringLiteral("sparkles"));
    EXPECT_EQ(previewFace(picture).symbol, QStringLiteral("photo")) << "a picture without an address";
    // Both addresses are set so that the choice between them shows: the face must carry the local
    // one.
    GeneratedAsset clip = piece(MediaKind::video, "Clip");
    clip.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/clip.mp4"));
    clip.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4"));
    EXPECT_EQ(previewFace(clip), (PreviewFace{PreviewFace::Kind::clip, clip.localURL, {}})) << "the local copy first";
}

namespace {

// Shows a real panel and real controls over the fixture's model, with the three outside services
// replaced by lambdas that write down their calls. A test clicks a button, drains, then reads the
// records; no file is fetched and no folder opened.
struct PanelFixture : RunsFixture {
    PanelFixture()
    {
        // The request object is attached before the widgets are made, and the Library check later
        // reads the request back through ShellRequests::of on the same model.
        ShellRequests::attach(*model);
        editDraft([](GenerationDraft &draft) {
            draft.kind = CreationKind::music;
            draft.prompt = QStringLiteral("A slow piano waltz");
        });
        MusicRunPanel::Services services;
        // The asset is taken by value, so the coroutine keeps its own copy. An exception thrown in
        // the body does not leave the call itself: the task holds it and throws it where it is
        // awaited.
        services.saveToDownloads = [this](GeneratedAsset asset) -> QCoro::Task<QString> {
            // Noted before the failure is thrown, so a failed attempt counts as an attempt too.
            saved.push_back(asset.id);
            if (saveFails)
                throw std::runtime_error("the file could not be fetched");
            co_return QStringLiteral("/downloads/") + asset.title + QStringLiteral(".mp3");
        };
        // Paths are appended, not replaced, so a second reveal would show as a longer list.
        services.reveal = [this](const QStringList &paths) { revealed.append(paths); };
        services.showDetails = [this](const GeneratedAsset &asset, QWidget *) { details.push_back(asset.id); };
        // The panel is given a plain pointer to the controls, so they are made first and must
        // outlive it.
        controls = std::make_unique<CreateControls>(*model, CreationKind::music);
        panel = std::make_unique<MusicRunPanel>(*model, controls.get(), services);
        panel->resize(600, 700);
        // isVisible is true only when all of a widget's parents are shown as well, so without this
        // every visibility check would read false.
        panel->show();
        drain();
    }
    // The widgets are ended here by hand, the panel before the controls it points to. Left to the
    // members' own order, saved, revealed and details would go first, as they are declared after
    // the widgets, while the services still refer to them. The last drain delivers what the
    // teardown posted, with the model still alive.
    ~PanelFixture()
    {
        panel.reset();
        controls.reset();
        drain();
    }

    std::unique_ptr<CreateControls> controls;
    std::unique_ptr<MusicRunPanel> panel;
    std::vector<QUuid> saved;
    QStringList revealed;
    std::vector<QUuid> details;
    // Read on each call of the service, so a test can let one download succeed and the next one
    // fail on the same panel.
    bool saveFails = false;
};

} // namespace

// Leads one panel through idle, running, a failure with a remedy, a failure without one, and idle
// again. Each change is drained before the widgets are read, as updates may arrive through the
// event loop.
TEST(MusicRunPanelWidget, TheProgressCardThenTheFailureNoticeWithItsFix)
{
    PanelFixture fixture;
    MusicRunPanel &panel = *fixture.panel;
    EXPECT_FALSE(panel.progressCard()->isVisible());
    EXPECT_FALSE(panel.failurePanel()->isVisible());
    EXPECT_FALSE(panel.resultPanel()->isVisible());

    PendingGeneration song = runsPendingJob(fixture.provider.id, CreationKind::music, "job-1");
    // The start is counted back from the model's own clock, not the system's, to give the age of
    // 1:23 expected below.
    song.createdAt = fixture.model->now().addSecs(-83);
    // The line needs both sources: the generation state gives "Composing…", and the pending job
    // gives the time and the estimate.
    fixture.model->savedWork().setPendingGenerations({song});
    fixture.model->setGenerationState(GenerationState::running(QStringLiteral("Composing…"), 0.5));
    drain();
    ASSERT_TRUE(panel.progressCard()->isVisible());
    EXPECT_EQ(panel.progressLabel()->text(), QStringLiteral("Composing… · 1:23 · usually about 2 min"));
    EXPECT_FALSE(panel.readyHintLabel()->isVisible()) << "no ready notice is due";

    fixture.model->savedWork().setPendingGenerations({});
    // The message is the input for the remedy: a spent key budget must lead to the Spending limit
    // button, while the message itself appears word for word in the detail line.
    fixture.model->setGenerationState(GenerationState::failed(QStringLiteral("key budget exceeded")));
    drain();
    EXPECT_FALSE(panel.progressCard()->isVisible());
    ASSERT_TRUE(panel.failurePanel()->isVisible());
    // Only checked for being there; the exact words to match are those of the detail line and the
    // button.
    EXPECT_FALSE(panel.failureLabel()->text().isEmpty());
    EXPECT_EQ(panel.failureDetailLabel()->text(), QStringLiteral("key budget exceeded"));
    ASSERT_TRUE(panel.failureActionButton()->isVisible());
    EXPECT_EQ(panel.failureActionButton()->text(), QStringLiteral("Open Spending limit"));
    int settingsAsked = 0;
    // The click has two effects to check: the model is told which settings tab to show, and the
    // signal asks once for the window. The signal is counted, so no window has to open.
    QObject::connect(fixture.model.get(), &AppModel::settingsWindowRequested, [&] { ++settingsAsked; });
    panel.failureActionButton()->click();
    EXPECT_EQ(settingsAsked, 1);
    EXPECT_EQ(fixture.model->settingsTab(), QStringLiteral("spending"));

    // From one failure straight to another: the button of the first must not stay behind for a
    // message it does not help.
    fixture.model->setGenerationState(GenerationState::failed(QStringLiteral("Blocked by moderation")));
    drain();
    EXPECT_FALSE(panel.failureActionButton()->isVisible()) << "nothing here fixes a refusal";
    fixture.model->setGenerationState(GenerationState::idle());
    drain();
    EXPECT_FALSE(panel.failurePanel()->isVisible());
}

// Follows one new song from its arrival in the library through a good download, a failed one and
// the two other buttons, then lets a picture take its place as the result.
TEST(MusicRunPanelWidget, TheResultDownloadsAndRevealsOrOpensItsDetails)
{
    PanelFixture fixture;
    MusicRunPanel &panel = *fixture.panel;
    const GeneratedAsset before = piece(MediaKind::audio, "Earlier");
    fixture.model->library().setAssets({before});
    // The order matters: the earlier piece is in the library when the wait begins, the new one
    // joins during the wait, and only then is the result noted. The result is the song that
    // arrived, not the piece that was there before.
    fixture.runs->beginAwaitingCreateResult();
    GeneratedAsset song = piece(MediaKind::audio, "Waltz");
    fixture.model->library().setAssets({song, before});
    fixture.runs->noteCreateResult();
    drain();
    ASSERT_EQ(fixture.runs->createResultID(), song.id);
    ASSERT_TRUE(panel.resultPanel()->isVisible());
    // Stops the test here, since the next lines go through this pointer.
    ASSERT_NE(panel.preview(), nullptr);
    EXPECT_EQ(panel.preview()->face().symbol, QStringLiteral("waveform"));
    // 240 is the lower bound that previewHeight keeps, so this holds whatever width the layout
    // gives the preview.
    EXPECT_GE(panel.preview()->height(), 240);

    // The good path: one save, one reveal of the path the service returned ("/downloads/" +
    // "Waltz" + ".mp3"), no details, and the button ready for another press.
    panel.downloadButton()->click();
    drain();
    EXPECT_EQ(fixture.saved, std::vector<QUuid>{song.id});
    EXPECT_EQ(fixture.revealed, QStringList{QStringLiteral("/downloads/Waltz.mp3")});
    EXPECT_TRUE(fixture.details.empty());
    EXPECT_TRUE(panel.downloadButton()->isEnabled());

    fixture.saveFails = true;
    panel.downloadButton()->click();
    drain();
    // Two attempts, because the service notes the id before it throws; the reveal count below
    // stays at 1.
    EXPECT_EQ(fixture.saved.size(), 2u);
    EXPECT_EQ(fixture.revealed.size(), 1) << "nothing was saved, nothing is shown";
    EXPECT_EQ(fixture.details, std::vector<QUuid>{song.id}) << "the details offer their own ways to save it";

    // The View button uses the same service as the failed download, so the list grows from one
    // entry to two.
    panel.viewButton()->click();
    EXPECT_EQ(fixture.details.size(), 2u);
    // Read before the click, so that the check is about this one request and not about how many
    // came earlier.
    const int requests = ShellRequests::of(*fixture.model)->toolRequestSerial();
    panel.libraryButton()->click();
    EXPECT_EQ(ShellRequests::of(*fixture.model)->toolRequest(), AppTool::library);
    EXPECT_EQ(ShellRequests::of(*fixture.model)->toolRequestSerial(), requests + 1);

    // A picture named as the result does not fit the music page.
    GeneratedAsset picture = piece(MediaKind::image, "Cover");
    // A second wait, with the song now among the known pieces, so the picture is the new one.
    fixture.runs->beginAwaitingCreateResult();
    fixture.model->library().setAssets({picture, song, before});
    fixture.runs->noteCreateResult();
    drain();
    // The runs accept a result of any kind; it is the panel that compares the piece with the page
    // and hides. Both checks together show where the choice is made.
    EXPECT_EQ(fixture.runs->createResultID(), picture.id);
    EXPECT_FALSE(panel.resultPanel()->isVisible());
}

// The Music page's Create controls along the form's foot, as the page lays them out: what they say of a paid request
// whose answer was lost (with Check again) has the form's width to wrap in, every line of it inside the form, and
// the Create button keeps to the form's trailing edge.
TEST(MusicRunPanelWidget, TheLostAnswersWordsOnTheMusicFormWrapAcrossTheFormsWidth)
{
    RunsFixture fixture;
    ShellRequests::attach(*fixture.model);
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::music;
        draft.prompt = QStringLiteral("A slow piano waltz");
    });
    // A kept receipt is what makes the controls speak of a lost answer. Its provider, kind and
    // prompt agree with the draft above, and its account is the one the saved work reports for
    // paid calls.
    ConfirmedCallReceipt kept;
    kept.id = QUuid::createUuid();
    kept.createdAt = fixture.model->now();
    kept.providerID = fixture.provider.id;
    kept.providerName = fixture.provider.name;
    kept.toolName = QStringLiteral("generate_music");
    kept.operationID = QStringLiteral("op-1");
    kept.kind = CreationKind::music;
    kept.prompt = QStringLiteral("A slow piano waltz");
    kept.account = fixture.model->savedWork().paidCallAccount();
    fixture.model->savedWork().setConfirmedCallReceipts({kept});

    // Declared after the fixture, so the page and the widgets in it are destroyed before the model
    // they were built on.
    QWidget page;
    auto *pageColumn = new QVBoxLayout(&page);
    pageColumn->setContentsMargins(24, 20, 12, 20);
    auto *controls = new CreateControls(*fixture.model, CreationKind::music);
    controls->setFieldsElsewhere(true);
    controls->setRunShownElsewhere(true);
    auto *form = new MusicStudioForm(*fixture.model, nullptr, controls, &page);
    // The alignment keeps the form at its own size in place of stretching it over the page; the
    // stretch below takes the remaining height.
    pageColumn->addWidget(form, 0, Qt::AlignTop | Qt::AlignHCenter);
    pageColumn->addStretch(1);
    // The side margins take 24 + 12 = 36 of the extra 48, so the form can have its full width with
    // 12 to spare, and narrow wrapping cannot be blamed on the page.
    page.resize(MusicStudioForm::kWidth + 48, 1400);
    page.show();
    drain();
    saveUiScreenshot(page, QStringLiteral("MusicStudioForm-lostAnswer"));

    QLabel *words = controls->runLineLabel();
    ASSERT_TRUE(words->isVisible());
    EXPECT_TRUE(words->text().contains(QStringLiteral("lost"))) << words->text().toStdString();
    // All the areas are measured in the form's coordinates, so they can be compared directly.
    // mapTo needs the form to be an ancestor of the widget, which holds only once the form has
    // taken the controls in.
    const QRect formArea(QPoint(0, 0), form->size());
    const QRect wordsArea(words->mapTo(form, QPoint(0, 0)), words->size());
    EXPECT_GE(wordsArea.width(), MusicStudioForm::kWidth / 2) << "a column the width of the form, not the button's";
    // A wrapped label needs more height the narrower it is; less than heightForWidth at its
    // present width would cut off lines.
    EXPECT_GE(words->height(), words->heightForWidth(words->width())) << "every line laid out";
    EXPECT_TRUE(formArea.contains(wordsArea)) << "inside the form";
    QWidget *create = controls->createButton();
    const QRect createArea(create->mapTo(form, QPoint(0, 0)), create->size());
    EXPECT_TRUE(formArea.contains(createArea));
    // Up to 40 pixels are allowed between the button and the form's edge, which leaves room for
    // inner margins but not for a button in the middle.
    EXPECT_GE(createArea.right(), formArea.right() - 40) << "at the form's trailing edge";
}
