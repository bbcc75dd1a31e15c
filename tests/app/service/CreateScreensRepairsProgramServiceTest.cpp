// The creation pages of the program as `make run` starts it, on the seeded stand-in: each page is priced by its
// own creation tool; a confirmed clip is followed by the status tool the built-in configuration names until it is
// on the page; a paid answer lost on the way shows on the page with Check again, a second press asks before
// anything is sent, and checking charges nothing twice; a status that cannot be read ends the run as failed; each
// page sends only the inputs it shows.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "tests/support/ListedPackages.h"

#include "Tessary/app/AppController.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"

#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QTest>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {


struct CreatePages {
    explicit CreatePages(const std::function<void(QAService &)> &steer = {},
        std::function<void(AppEnvironment &)> prepare = {})
    {
        started.prepare = std::move(prepare);
        started.start(steer);
    }

    CreateControls *open(AppTool tool)
    {
        started.window().root().navigator().open(tool);
        CreateControls *controls = nullptr;
        (void)waitUntil([&] {
            QWidget *detail = started.window().root().detail();
            controls = detail ? detail->findChild<CreateControls *>() : nullptr;
            return controls && controls->isVisible();
        }, std::chrono::seconds(10));
        return controls;
    }

    // The button shows the stand-in's price of 8 credits (after the clip's length on the video page).
    static bool priced(CreateControls *controls)
    {
        return waitUntil([&] {
            const QString title = controls->createButton()->text();
            return title.startsWith(QStringLiteral("Create · ")) && title.endsWith(QStringLiteral(" · 8 cr"))
                && controls->createButton()->isEnabled();
        }, std::chrono::seconds(20));
    }

    QuoteConfirmationView *sheet() const
    {
        QuoteConfirmationView *shown = nullptr;
        (void)waitUntil([&] {
            for (QuoteConfirmationView *view : started.window().findChildren<QuoteConfirmationView *>()) {
                if (view->isVisible())
                    shown = view;
            }
            return shown != nullptr;
        }, std::chrono::seconds(20));
        return shown;
    }

    // The tools/call requests of `tool`, confirmed (confirm true) or not.
    std::vector<QJsonObject> calls(const char *tool, bool confirmed) const
    {
        std::vector<QJsonObject> found;
        for (const auto &entry : started.qa.log(0, QStringLiteral("/mcp"))) {
            const auto params = QJsonDocument::fromJson(entry.body).object().value(QStringLiteral("params")).toObject();
            if (params.value(QStringLiteral("name")).toString() != QLatin1String(tool))
                continue;
            const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
            if ((arguments.value(QStringLiteral("confirm")) == QJsonValue(true)) == confirmed)
                found.push_back(arguments);
        }
        return found;
    }
    // The account's balance in the stand-in's ledger.
    double ledgerBalance() const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__billing")))
            .object()
            .value(QStringLiteral("balance"))
            .toDouble(-1);
    }
    int totalCharges() const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__generation")))
            .object()
            .value(QStringLiteral("totalCharges"))
            .toInt(-1);
    }
    // Polling shortened so that a run ends within a test's wait.
    void quickPolling() const
    {
        TessaryRemoteConfiguration document = model().configuration();
        document.routing.polling.maxAttempts = 3;
        document.routing.polling.fastAttempts = 3;
        document.routing.polling.fastIntervalSeconds = 0.05;
        document.routing.polling.steadyIntervalSeconds = 0.05;
        model().setConfiguration(document);
    }

    [[nodiscard]] AppModel &model() const { return started.model(); }

    StartedProgramOnStandIn started;
};

} // namespace

TEST(CreateScreensRepairsProgramService, EveryPageIsPricedByItsOwnCreationTool)
{
    CreatePages pages;
    const struct {
        AppTool tool;
        const char *toolName;
    } cases[] = {
        {AppTool::image, "generate_image"},
        {AppTool::video, "generate_video"},
        {AppTool::music, "generate_music"},
    };
    for (const auto &page : cases) {
        SCOPED_TRACE(page.toolName);
        CreateControls *controls = pages.open(page.tool);
        ASSERT_NE(controls, nullptr);
        controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
        EXPECT_TRUE(pages.priced(controls)) << controls->createButton()->text().toStdString();
        EXPECT_FALSE(controls->priceNotice()->isVisible());
        EXPECT_FALSE(pages.calls(page.toolName, false).empty()) << "the creation tool was asked for the price";
    }
    EXPECT_TRUE(pages.calls("music_action", false).empty()) << "a track operation is never asked to make music";
    EXPECT_EQ(pages.totalCharges(), 0);
}

TEST(CreateScreensRepairsProgramService, AConfirmedClipIsFollowedToThePageAndAStatusThatFailsEndsTheRun)
{
    CreatePages pages;
    pages.quickPolling();
    CreateControls *controls = pages.open(AppTool::video);
    ASSERT_NE(controls, nullptr);
    controls->promptField()->setPlainText(QStringLiteral("A ferry crossing a dark harbour"));
    ASSERT_TRUE(pages.priced(controls));
    const size_t assetsBefore = pages.model().library().assets().size();

    controls->createButton()->click();
    QuoteConfirmationView *sheet = pages.sheet();
    ASSERT_NE(sheet, nullptr);
    for (QLabel *label : sheet->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QLatin1Char('{'))) << "no raw answer on the sheet: " << label->text().toStdString();
    sheet->confirm();
    // The page says how the run goes until its clip is in: starting, then making.
    EXPECT_TRUE(waitUntil([&] { return controls->runLine()->isVisible(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return pages.model().library().assets().size() == assetsBefore + 1; }, std::chrono::seconds(30)))
        << controls->runLineLabel()->text().toStdString();
    EXPECT_EQ(pages.calls("generate_video", true).size(), 1u);
    EXPECT_FALSE(pages.calls("generation_status", false).empty()) << "followed by the configured status tool";
    EXPECT_EQ(pages.totalCharges(), 1);
    EXPECT_TRUE(waitUntil([&] { return standalonePendingGenerations(pages.model()).empty(); }, std::chrono::seconds(10)));

    // A status that keeps failing: after the polls allowed the run ends failed, saved but no longer "making".
    pages.started.qa.setScenario(QJsonObject{{QStringLiteral("generationStatus"), QStringLiteral("error")}});
    controls->promptField()->setPlainText(QStringLiteral("The lighthouse in fog"));
    ASSERT_TRUE(pages.priced(controls));
    controls->createButton()->click();
    sheet = pages.sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return pages.model().generationState().which == GenerationState::Case::failed; },
        std::chrono::seconds(30)));
    EXPECT_TRUE(pages.model().generationState().text.contains(QStringLiteral("could not say how the work is going")))
        << pages.model().generationState().text.toStdString();
    EXPECT_EQ(pages.model().savedWork().pendingGenerations().size(), 1u) << "kept for Check again";
    EXPECT_TRUE(standalonePendingGenerations(pages.model()).empty()) << "no longer counted as being made";
    EXPECT_TRUE(waitUntil([&] { return controls->checkAgainButton()->isVisible(); }, std::chrono::seconds(5)));

    // Check again follows it again; the service answers this time.
    pages.started.qa.setScenario(QJsonObject{{QStringLiteral("generationStatus"), QStringLiteral("completed")}});
    controls->checkAgainButton()->click();
    EXPECT_TRUE(waitUntil([&] { return pages.model().savedWork().pendingGenerations().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(pages.model().library().assets().size(), assetsBefore + 2);
    EXPECT_EQ(pages.totalCharges(), 2);
}

TEST(CreateScreensRepairsProgramService, ALostPaidAnswerIsShownAndCheckedWithoutASecondCharge)
{
    CreatePages pages([](QAService &qa) { qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}}); });
    CreateControls *controls = pages.open(AppTool::image);
    ASSERT_NE(controls, nullptr);
    controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    ASSERT_TRUE(pages.priced(controls));
    const size_t assetsBefore = pages.model().library().assets().size();

    controls->createButton()->click();
    QuoteConfirmationView *sheet = pages.sheet();
    ASSERT_NE(sheet, nullptr);
    const size_t askedBeforeCharge = pages.calls("generate_image", false).size();
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return pages.model().savedWork().confirmedCallReceipts().size() == 1
                                    && pages.model().generationState().which == GenerationState::Case::failed; },
        std::chrono::seconds(30)));
    EXPECT_EQ(pages.totalCharges(), 1) << "the service took the work";
    EXPECT_TRUE(waitUntil([&] { return controls->runLine()->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(controls->runLineLabel()->text().contains(QStringLiteral("was lost on the way")))
        << controls->runLineLabel()->text().toStdString();
    EXPECT_TRUE(controls->checkAgainButton()->isVisible());
    EXPECT_TRUE(controls->checkAgainButton()->isEnabled());

    // The Activity page lists the kept call with its own Check again.
    auto activity = std::make_unique<ActivityView>(pages.model());
    EXPECT_EQ(activity->cards(QStringLiteral("activity.keptCall")).size(), 1);

    // A second press asks first; checking on it sends no new paid call. The balance read after the confirmed
    // charge prices the page again: the press comes, as a person's would, once the balance shows the charge and the
    // new price is on the button.
    const size_t confirmedBefore = pages.calls("generate_image", true).size();
    Credits *credits = Credits::of(pages.model());
    ASSERT_NE(credits, nullptr);
    const double charged = pages.ledgerBalance();
    ASSERT_TRUE(waitUntil([&] { return credits->storyChatBalance() == std::optional<double>(charged); },
        std::chrono::seconds(20)))
        << "the balance after the charge: " << charged;
    ASSERT_TRUE(waitUntil([&] { return pages.calls("generate_image", false).size() > askedBeforeCharge; },
        std::chrono::seconds(20)))
        << "the page is priced again after the balance read";
    ASSERT_TRUE(pages.priced(controls));
    controls->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return controls->keptCallQuestion() != nullptr; }, std::chrono::seconds(5)));
    QMessageBox *question = controls->keptCallQuestion();
    EXPECT_EQ(question->defaultButton()->text(), QStringLiteral("Check again"));
    const size_t asked = pages.calls("generate_image", false).size();
    QTest::qWait(300);
    EXPECT_EQ(pages.calls("generate_image", false).size(), asked) << "nothing asked while the question is open";
    question->defaultButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pages.model().savedWork().confirmedCallReceipts().empty(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return pages.model().library().assets().size() == assetsBefore + 1; }, std::chrono::seconds(30)));
    const std::vector<QJsonObject> confirmed = pages.calls("generate_image", true);
    ASSERT_EQ(confirmed.size(), confirmedBefore + 1) << "one resend";
    EXPECT_EQ(confirmed.back().value(QStringLiteral("op_id")), confirmed.front().value(QStringLiteral("op_id")))
        << "the same operation";
    EXPECT_EQ(pages.totalCharges(), 1) << "one charge in all";
    EXPECT_TRUE(waitUntil([&] { return activity->cards(QStringLiteral("activity.keptCall")).isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(waitUntil([&] { return !controls->checkAgainButton()->isVisible(); }, std::chrono::seconds(5)));
}

// A HEIC picture left as the Video page's first frame stays the Video page's: the Music page's Create neither uploads
// it nor sends it nor refuses the song for it (no tool identifier, nothing the page does not show), and the Video
// page has it back afterwards.
TEST(CreateScreensRepairsProgramService, EachPageSendsOnlyTheInputsItShows)
{
    ASSERT_LISTED_INSTALLED("heif-enc");
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("harbour.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(png));
    const QString heic = folder.filePath(QStringLiteral("harbour.heic"));
    QProcess encoder;
    encoder.start(QStandardPaths::findExecutable(QStringLiteral("heif-enc")), {QStringLiteral("-q"), QStringLiteral("90"), png,
        QStringLiteral("-o"), heic});
    ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0) << encoder.readAllStandardError().toStdString();

    CreatePages pages;
    CreateControls *video = pages.open(AppTool::video);
    ASSERT_NE(video, nullptr);
    video->attachFiles({QUrl::fromLocalFile(heic)});
    ASSERT_TRUE(waitUntil([&] { return !video->judgingAttachments() && !pages.model().draft().references.empty(); }))
        << video->attachProblemLabel()->text().toStdString();
    const ReferenceAsset frame = pages.model().draft().references.front();
    EXPECT_EQ(frame.role, ReferenceRole::firstFrame);

    CreateControls *music = pages.open(AppTool::music);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(pages.model().draft().references.empty()) << "the Music page holds no picture";
    GenerationDraft draft = pages.model().draft();
    draft.prompt = QStringLiteral("A sea shanty about the harbour lights");
    pages.model().setDraft(draft);
    ASSERT_TRUE(pages.priced(music)) << music->createButton()->text().toStdString();
    music->createButton()->click();
    QuoteConfirmationView *sheet = pages.sheet();
    ASSERT_NE(sheet, nullptr) << pages.model().generationState().text.toStdString();
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return pages.calls("generate_music", true).size() == 1; }, std::chrono::seconds(20)))
        << pages.model().generationState().text.toStdString();
    const QJsonObject song = pages.calls("generate_music", true).front();
    const QString sent = QString::fromUtf8(QJsonDocument(song).toJson(QJsonDocument::Compact));
    EXPECT_FALSE(sent.contains(QLatin1String("frame")) || sent.contains(QLatin1String("data:"))) << sent.toStdString();
    for (const char *upload : {"upload_media", "upload_file", "upload_reference"})
        EXPECT_TRUE(pages.calls(upload, false).empty()) << upload;
    EXPECT_TRUE(QJsonDocument::fromJson(pages.started.qa.controlRequest("GET", QStringLiteral("/__uploads")))
                    .object()
                    .value(QStringLiteral("received"))
                    .toArray()
                    .isEmpty());
    for (const QString &shown : {music->problemLabel()->text(), music->runLineLabel()->text(), pages.model().generationState().text})
        EXPECT_FALSE(shown.contains(QLatin1String("generate_")) || shown.contains(QLatin1String("first frame"))) << shown.toStdString();

    // Back on the Video page, its first frame is where it was.
    video = pages.open(AppTool::video);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(pages.model().draft().references.size(), 1u);
    EXPECT_EQ(pages.model().draft().references.front(), frame);
}

namespace {

// Fills the file system of `path` with the file at `path`, then gives back `room` bytes of it: a small file still
// fits, a large one does not.
bool fillDiskLeaving(const QString &path, qint64 room)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const QByteArray chunk(64 * 1024, 'x');
    int error = 0;
    while (error == 0) {
        if (::write(descriptor, chunk.constData(), size_t(chunk.size())) < 0 && errno != EINTR)
            error = errno;
    }
    while (::write(descriptor, chunk.constData(), 1) == 1) {
    }
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    const bool given = size > room && ::ftruncate(descriptor, size - room) == 0;
    ::close(descriptor);
    return error == ENOSPC && given;
}

} // namespace

// A paid picture made on Create › Image while the data folder is full (the account's library far larger than the room
// left; the receipt and a small note still fit) is not lost at Quit: Quit says so and is answered Quit Anyway; room
// made, the program started again: the picture is in the library once, charged once, and nothing was sent again.
// Needs the folders of tests/support/in-small-folders.sh (tests_app_small_folders runs it).
TEST(CreateSmallFolders, APaidPictureMadeWhileTheLibraryCannotBeWrittenIsInTheLibraryAfterAQuitChargedOnce)
{
    const QString small = qEnvironmentVariable("TESSARY_TEST_SMALL_FOLDER");
    if (small.isEmpty())
        GTEST_SKIP() << "needs the folders of tests/support/in-small-folders.sh";
    const QString dataRoot = QDir(small).filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(dataRoot));
    const QString filler = QDir(small).filePath(QStringLiteral("filler"));
    // Both starts keep their data under one name.
    const QString bundle = QStringLiteral("com.vemaris.tessary.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    CreatePages pages({}, [dataRoot, bundle](AppEnvironment &environment) {
        environment.dataRoot = dataRoot;
        environment.appInfo.bundleId = bundle;
    });
    pages.quickPolling();
    AppModel &model = pages.model();
    ASSERT_TRUE(waitUntil([&] { return model.library().libraryAccountID().has_value(); }));
    // The account's library of 300 pieces made before: some 450 KB on disk.
    std::vector<GeneratedAsset> before = model.library().assets();
    for (int index = 0; index < 300; ++index) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.kind = MediaKind::image;
        asset.providerName = QStringLiteral("Vemaris");
        asset.prompt = QStringLiteral("a harbour at dusk, boat %1, ").arg(index).repeated(50);
        asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/before-%1.png").arg(index));
        before.push_back(asset);
    }
    model.library().setAssets(before);
    model.library().assetStore().save(before);

    CreateControls *controls = pages.open(AppTool::image);
    ASSERT_NE(controls, nullptr);
    const QString prompt = QStringLiteral("A lighthouse at dawn");
    controls->promptField()->setPlainText(prompt);
    ASSERT_TRUE(pages.priced(controls));
    ASSERT_TRUE(fillDiskLeaving(filler, 96 * 1024));
    controls->createButton()->click();
    QuoteConfirmationView *sheet = pages.sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->confirm();
    GenerationRuns &runs = *GenerationRuns::of(model);
    const auto made = [&model, &prompt] {
        const auto &assets = model.library().assets();
        return std::count_if(assets.begin(), assets.end(), [&](const GeneratedAsset &asset) { return asset.prompt == prompt; });
    };
    ASSERT_TRUE(waitUntil([&] { return made() == 1 && runs.libraryWriteFailure().has_value(); }, std::chrono::seconds(30)))
        << controls->runLineLabel()->text().toStdString();
    EXPECT_TRUE(QFile::exists(model.library().assetStore().unwrittenPiecesURL()));
    EXPECT_EQ(pages.totalCharges(), 1);

    MainWindow &window = pages.started.window();
    QSignalSpy ending(&pages.started.program->controller(), &AppController::applicationEnding);
    window.quitAction()->trigger();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = window.findChild<QMessageBox *>(QStringLiteral("quit.unkeptWork"));
        return question && question->isVisible();
    }));
    question->findChild<QPushButton *>(QStringLiteral("quit.unkeptWork.quit"))->click();
    ASSERT_TRUE(waitUntil([&] { return ending.count() == 1; }));
    pages.started.program.reset();

    // Room made, the program started again on the same folders and service.
    ASSERT_TRUE(QFile::remove(filler));
    ASSERT_NO_FATAL_FAILURE(pages.started.start({}, false));
    AppModel &next = pages.started.model();
    ASSERT_TRUE(waitUntil([&] {
        const auto &assets = next.library().assets();
        return std::any_of(assets.begin(), assets.end(), [&](const GeneratedAsset &asset) { return asset.prompt == prompt; });
    }, std::chrono::seconds(30))) << next.library().assets().size();
    const auto &assets = next.library().assets();
    EXPECT_EQ(std::count_if(assets.begin(), assets.end(), [&](const GeneratedAsset &asset) { return asset.prompt == prompt; }), 1);
    EXPECT_FALSE(QFile::exists(next.library().assetStore().unwrittenPiecesURL()));
    EXPECT_EQ(pages.calls("generate_image", true).size(), 1u);
    EXPECT_EQ(pages.totalCharges(), 1);
    pages.started.program.reset();
    ASSERT_TRUE(QDir(dataRoot).removeRecursively());
}
