// The final video panel offscreen over scripted replies: which card shows for its inputs, the film card's poster,
// download, soundtrack button and web links (only the web is opened), the soundtrack's three roads, and the export
// card's ring, spinner, error and "Checking again…". Pictures of the film card and of the card at "Animating
// images… 3/8", dark and light, when TESSARY_UI_SCREENSHOTS is set.
#include "tests/storyboard/ui/ExportPollerFixture.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/workspace/ExportProgressCard.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The https scheme matters: a film off https gets no play circle and no subtitles or dub link. The
// subtitles test also spells this address out percent-encoded, so the two change together.
const QUrl kFinalFilm(QStringLiteral("https://media.example.com/final.mp4"));

// Appearance is one instance shared by the whole test program, so each test calls this first
// instead of relying on what an earlier test left set.
void darkFinalVideoViews()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

// For pictures, where no single condition says that layout and painting are done. Events posted
// while one turn runs may be handled only in a later one, hence several turns.
void settleFinalVideoViews()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// The poller's fixture with the generation runs attached, a panel whose links and soundtrack are recorded, and
// the film's inputs.
struct PanelFixture : ExportPollerFixture {
    PanelFixture()
        : runs(GenerationRuns::attach(*model))
    {
        // Records the frames and title instead of starting a run; the third argument is dropped.
        // The closure writes to this fixture, so it may only be called while the fixture lives.
        runs->makeSoundtrackFromFrames = [this](std::vector<QUrl> frames, QString title, std::optional<QString>) {
            frameRequests.push_back(std::move(frames));
            frameTitles.push_back(std::move(title));
        };
    }

    // The panel's services capture this fixture. Left to member order, the panel would outlive
    // measureRelease, measured and opened, which are declared after it and so destroyed before it.
    // It goes first here, and the events it leaves behind run while the recorders still exist.
    ~PanelFixture()
    {
        made.reset();
        drainEvents();
    }

    // A panel over recording services: the project's page is `page`, the film's length `duration`.
    FinalVideoPanel &panel(std::optional<QUrl> page = QUrl(QStringLiteral("https://h/p/1?a=b#x")))
    {
        FinalVideoPanel::Services services;
        // The address is recorded before the wait, so a measurement counts as started even while
        // it is held. The duration is read after the wait, so the value at the time of release is
        // the one returned.
        services.measureDuration = [this](QUrl url) -> QCoro::Task<double> {
            measured.push_back(url);
            if (holdMeasure)
                co_await measureRelease.wait();
            co_return duration;
        };
        services.download = MediaDownload::Settings::program();
        // The player owns the engine; the fixture keeps only a QPointer, which is null until a
        // player is first made and turns null again when the engine is deleted.
        services.player.makeEngine = [this] {
            auto fake = std::make_unique<FakePlayerEngine>();
            engine = fake.get();
            return fake;
        };
        // The page is copied into the closure, since the parameter is gone once panel() returns.
        // The project is ignored: every film gets the same page.
        services.projectPage = [page](const StoryboardProject &) { return page; };
        services.openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        // A second call replaces the panel and destroys the earlier one, so a reference from the
        // first call must not be used afterwards.
        made = std::make_unique<FinalVideoPanel>(*model, std::move(services));
        made->resize(720, 640);
        return *made;
    }

    // Without a url and with exporting false the panel is empty; exporting alone gives the export
    // card; a url gives the film card even while exporting is still true.
    [[nodiscard]] FinalVideoInputs inputs(std::optional<QUrl> url, bool exporting) const
    {
        FinalVideoInputs made;
        made.project.id = kExportFilm;
        made.project.title = QStringLiteral("Rain");
        made.url = std::move(url);
        made.exporting = exporting;
        made.sceneCount = 8;
        made.title = QStringLiteral("Rain");
        return made;
    }

    // The closure keeps the bare pointer and parses the text on each call, so pass a string
    // literal or something else that outlives the route. The default schema has a video_urls
    // property, which the soundtrack button needs in order to show.
    void offerMusicTool(const char *schema = R"({"type": "object", "properties": {"video_urls": {"type": "array"}}})")
    {
        runs->musicRoute = [schema]() -> std::optional<MCPTool> {
            return MCPTool{QStringLiteral("generate_music"), std::nullopt, JSONValue::parse(QByteArray(schema))};
        };
    }

    GenerationRuns *runs;
    std::unique_ptr<FinalVideoPanel> made;
    QPointer<FakePlayerEngine> engine;
    std::vector<QUrl> opened;
    std::vector<QUrl> measured;
    // In seconds. 60 is well below the 241 at which a film still goes to the music section whole.
    double duration = 60;
    bool holdMeasure = false;
    Completion<> measureRelease;
    std::vector<std::vector<QUrl>> frameRequests;
    std::vector<QString> frameTitles;
};

// Without inFilm the field is left out altogether, which is not the same as false: the soundtrack
// test expects a scene without the field to count as part of the film.
StoryboardScene sceneWith(const char *image, std::optional<bool> inFilm = std::nullopt)
{
    StoryboardScene scene;
    scene.imageURL = QUrl(QString::fromUtf8(image));
    if (inFilm)
        scene.cardFields[QStringLiteral("in_film")] = JSONValue(*inFilm);
    return scene;
}

// A picture of a harbour at dusk, for the poster of the pictures.
QUrl posterPicture(const QTemporaryDir &folder)
{
    // 1280 by 720 is 16:9, the shape of the player area, so the poster has the film's proportions.
    QImage picture(1280, 720, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 720);
    sky.setColorAt(0, QColor(40, 48, 92));
    sky.setColorAt(0.6, QColor(236, 128, 96));
    sky.setColorAt(1, QColor(30, 36, 60));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 214, 150));
    // Centre 400 and radius 70 reach from 330 to 470, so the disc just touches the dark band that
    // starts at 470 and fills the remaining 250 rows.
    painter.drawEllipse(QPointF(880, 400), 70, 70);
    painter.setBrush(QColor(22, 26, 44));
    painter.drawRect(0, 470, 1280, 250);
    painter.drawRect(180, 330, 40, 140);
    // The painter must let go of the picture before it is saved; it would otherwise stay active
    // until the function returns.
    painter.end();
    const QString path = folder.filePath(QStringLiteral("poster.png"));
    picture.save(path);
    // The address is good only as long as the folder object lives. Each call writes the same file
    // name, replacing the earlier picture.
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(FinalVideoPanelView, TheCardsFollowTheInputs)
{
    darkFinalVideoViews();
    PanelFixture f;
    FinalVideoPanel &panel = f.panel();
    // A child widget reports itself visible only when its parents are shown, so the panel is shown
    // before any visibility is checked.
    panel.show();
    panel.setInputs(f.inputs(std::nullopt, false));
    EXPECT_EQ(panel.state(), FinalVideoPanelState::empty);
    // The film card does not exist before the first film, so callers must allow for null. The
    // export card exists from the start and is only hidden.
    EXPECT_EQ(panel.filmCard(), nullptr);
    EXPECT_FALSE(panel.exportCard()->isVisible());

    panel.setInputs(f.inputs(std::nullopt, true));
    EXPECT_TRUE(panel.exportCard()->isVisible());
    // The poll reads in the event loop, not inside setInputs. The fake sleeper is never advanced
    // in this test, so one read is all that a running poll makes.
    ASSERT_TRUE(waitUntil([&] { return f.reads() == 1; }));
    EXPECT_TRUE(panel.poller().isRunning());

    // The film while the snapshot still says exporting: the film card, and the poll ends.
    panel.setInputs(f.inputs(kFinalFilm, true));
    EXPECT_EQ(panel.state(), FinalVideoPanelState::film);
    ASSERT_NE(panel.filmCard(), nullptr);
    EXPECT_TRUE(panel.filmCard()->isVisible());
    EXPECT_FALSE(panel.exportCard()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !panel.poller().isRunning(); }));
    // Ending the poll must not cause a last read.
    EXPECT_EQ(f.reads(), 1);
}

TEST(FinalVideoPanelView, TheFilmCardOffersDownloadAndOpensOnlyWebLinks)
{
    darkFinalVideoViews();
    PanelFixture f;
    FinalVideoPanel &panel = f.panel();
    panel.show();
    panel.setInputs(f.inputs(kFinalFilm, false));
    ASSERT_NE(panel.downloadButton(), nullptr);
    EXPECT_TRUE(panel.downloadButton()->isVisible());
    EXPECT_TRUE(panel.playerArea()->poster()->showsPlayCircle());
    EXPECT_FALSE(panel.playerArea()->playing());
    // No music tool: no soundtrack button.
    EXPECT_FALSE(panel.soundtrackButton()->isVisible());
    ASSERT_TRUE(panel.linksRow()->isVisible());
    EXPECT_TRUE(panel.subtitlesLink()->isVisible());
    EXPECT_TRUE(panel.dubLink()->isVisible());
    EXPECT_EQ(panel.publishLink()->toolTip(), QStringLiteral("Opens on the web"));

    panel.publishLink()->click();
    panel.subtitlesLink()->click();
    panel.dubLink()->click();
    ASSERT_EQ(f.opened.size(), 3u);
    // The publish link opens the project page unchanged, with its query and fragment.
    EXPECT_EQ(f.opened[0], QUrl(QStringLiteral("https://h/p/1?a=b#x")));
    // The tool links keep only the page's scheme and host; its path, query and fragment are
    // replaced. The film's address is percent-encoded, so its colon and slashes become %3A and %2F
    // and cannot be taken for parts of the outer address.
    EXPECT_EQ(f.opened[1].toString(),
        QStringLiteral("https://h/create/subtitles?videoUrl=https%3A%2F%2Fmedia.example.com%2Ffinal.mp4"));
    EXPECT_EQ(f.opened[2].path(), QStringLiteral("/create/audio/dub"));

    // The film's area: 16:9 within the card's width, never above 500 px.
    EXPECT_EQ(panel.playerArea()->heightForWidth(640), 360);
    EXPECT_EQ(panel.playerArea()->heightForWidth(1600), FinalFilmPlayerArea::kMaximumHeight);
    panel.playerArea()->resize(1600, 500);
    // With the height held at 500 the width is 500 × 16 / 9 = 888.9, rounded to 889. The film sits
    // at the left edge, not in the middle of the 1600.
    EXPECT_EQ(panel.playerArea()->filmRect(), QRect(0, 0, 889, 500));
}

TEST(FinalVideoPanelView, ThePosterTurnsIntoThePlayingFilmWhichStaysWhileTheFilmStays)
{
    darkFinalVideoViews();
    PanelFixture f;
    FinalVideoPanel &panel = f.panel();
    panel.show();
    panel.setInputs(f.inputs(kFinalFilm, false));
    EXPECT_EQ(panel.playerArea()->poster()->toolTip(), QStringLiteral("Play the film"));
    // No engine is made for a film that only shows its poster; the first click on it creates one.
    EXPECT_EQ(f.engine, nullptr);

    panel.playerArea()->poster()->click();
    ASSERT_TRUE(panel.playerArea()->playing());
    TessaryVideoPlayer *player = panel.playerArea()->player();
    EXPECT_EQ(player->style(), TessaryVideoPlayer::Style::full);
    ASSERT_NE(f.engine, nullptr);
    EXPECT_EQ(f.engine->source(), kFinalFilm);
    EXPECT_TRUE(f.engine->isPlayRequested());
    // The player exists as soon as the click returns, but the poster goes later, so both are there
    // for a while and its removal has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return panel.playerArea()->poster() == nullptr; }));

    // A new title keeps the film playing (the download is named anew); another film starts at its poster.
    FinalVideoInputs renamed = f.inputs(kFinalFilm, false);
    renamed.title = QStringLiteral("Rain, cut two");
    panel.setInputs(renamed);
    // The pointer is compared, not just the playing state: a player rebuilt for the same film
    // would start over and still report that it plays.
    EXPECT_EQ(panel.playerArea()->player(), player);
    panel.setInputs(f.inputs(QUrl(QStringLiteral("https://media.example.com/other.mp4")), false));
    EXPECT_FALSE(panel.playerArea()->playing());
    ASSERT_NE(panel.playerArea()->poster(), nullptr);
}

TEST(FinalVideoPanelView, AProjectPageOffTheWebHidesTheLinksAndOpensNothing)
{
    darkFinalVideoViews();
    PanelFixture f;
    FinalVideoPanel &panel = f.panel(QUrl(QStringLiteral("file:///x")));
    panel.show();
    panel.setInputs(f.inputs(kFinalFilm, false));
    EXPECT_FALSE(panel.linksRow()->isVisible());
    // click() also works on a hidden button as long as it is enabled, so this checks that the
    // handlers themselves refuse a page off the web, beyond the row being hidden.
    panel.publishLink()->click();
    panel.subtitlesLink()->click();
    EXPECT_TRUE(f.opened.empty());

    // A film off https: no player behind the poster, no web tools for it.
    PanelFixture g;
    FinalVideoPanel &plain = g.panel();
    plain.show();
    plain.setInputs(g.inputs(QUrl(QStringLiteral("http://127.0.0.1:9/final.mp4")), false));
    EXPECT_FALSE(plain.playerArea()->poster()->showsPlayCircle());
    plain.playerArea()->poster()->click();
    EXPECT_FALSE(plain.playerArea()->playing());
    // The row stays for the publish link, which depends on the project page alone; the other two
    // need a film on https.
    EXPECT_TRUE(plain.linksRow()->isVisible());
    EXPECT_FALSE(plain.subtitlesLink()->isVisible());
    EXPECT_FALSE(plain.dubLink()->isVisible());
}

TEST(FinalVideoPanelView, TheSoundtrackHandsOverTheWholeFilmItsFramesOrShowsTheNote)
{
    darkFinalVideoViews();
    PanelFixture f;
    f.offerMusicTool();
    // One scene for each rule: the first and fourth are kept, the second is out because in_film is
    // false, the third because its frame is http.
    f.projects->setStoryboardScenes({sceneWith("https://cdn.example.com/1.png"),
        sceneWith("https://cdn.example.com/2.png", false), sceneWith("http://cdn.example.com/3.png"),
        sceneWith("https://cdn.example.com/4.png")});
    FinalVideoPanel &panel = f.panel();
    panel.show();
    panel.setInputs(f.inputs(kFinalFilm, false));
    ASSERT_TRUE(panel.soundtrackButton()->isVisible());
    EXPECT_EQ(panel.soundtrackButton()->text(), QStringLiteral("Make a soundtrack"));

    // 241 s: the film itself goes to the music section. The button rests while the length is read.
    f.duration = 241;
    f.holdMeasure = true;
    // Later checks count from this value, so they do not depend on where the serial starts.
    const qint64 requests = f.runs->toolRequestSerial();
    panel.soundtrackButton()->click();
    EXPECT_TRUE(panel.measuring());
    EXPECT_FALSE(panel.soundtrackButton()->isEnabled());
    EXPECT_TRUE(panel.soundtrackButton()->isBusy());
    // Qt ignores click() on a disabled button, so the second click must not start a second
    // measurement.
    panel.soundtrackButton()->click();
    EXPECT_EQ(f.measured.size(), 1u);
    f.measureRelease.complete();
    ASSERT_TRUE(waitUntil([&] { return !panel.measuring(); }));
    EXPECT_TRUE(panel.soundtrackButton()->isEnabled());
    EXPECT_EQ(f.runs->toolRequestSerial(), requests + 1);
    EXPECT_EQ(f.runs->toolRequest(), QStringLiteral("music"));
    EXPECT_TRUE(f.frameRequests.empty());
    EXPECT_FALSE(panel.soundtrackNote()->isVisible());

    // 241.1 s: the https frames of the scenes in the film.
    f.holdMeasure = false;
    // Just past the limit, so the frames go instead of the film. They keep the scenes' order and
    // carry the title from the inputs.
    f.duration = 241.1;
    panel.soundtrackButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel.measuring(); }));
    ASSERT_EQ(f.frameRequests.size(), 1u);
    EXPECT_EQ(f.frameRequests[0],
        (std::vector<QUrl>{QUrl(QStringLiteral("https://cdn.example.com/1.png")), QUrl(QStringLiteral("https://cdn.example.com/4.png"))}));
    EXPECT_EQ(f.frameTitles[0], QStringLiteral("Rain"));

    // A length that cannot be read counts as a short film.
    f.duration = std::nan("");
    panel.soundtrackButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel.measuring(); }));
    EXPECT_EQ(f.runs->toolRequestSerial(), requests + 2);

    // A long film without https frames: the note, nothing handed over; the next run clears it.
    f.projects->setStoryboardScenes({sceneWith("http://cdn.example.com/3.png")});
    f.duration = 600;
    panel.soundtrackButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel.measuring(); }));
    EXPECT_TRUE(panel.soundtrackNote()->isVisible());
    EXPECT_EQ(panel.soundtrackNote()->text(),
        QStringLiteral("The film is longer than 4:01 and has no frames to send instead."));
    EXPECT_EQ(f.frameRequests.size(), 1u);
    EXPECT_EQ(f.runs->toolRequestSerial(), requests + 2);
    f.duration = 30;
    panel.soundtrackButton()->click();
    // Checked before any waiting: the click itself clears the old note, not the end of the
    // measurement.
    EXPECT_FALSE(panel.soundtrackNote()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !panel.measuring(); }));

    // A music tool that takes no video: no button.
    f.offerMusicTool(R"({"type": "object", "properties": {"image_urls": {}}})");
    PanelFixture g;
    // The copied route holds only a pointer to a string literal and nothing of the first fixture,
    // so it can serve the second one.
    g.runs->musicRoute = f.runs->musicRoute;
    FinalVideoPanel &other = g.panel();
    other.show();
    other.setInputs(g.inputs(kFinalFilm, false));
    EXPECT_FALSE(other.soundtrackButton()->isVisible());
}

TEST(FinalVideoPanelView, TheExportCardShowsTheRingOrTheSpinnerTheErrorAndCheckingAgain)
{
    darkFinalVideoViews();
    PanelFixture f;
    // The current count is a string and the total a number; both forms are accepted and give 3/8.
    f.settings = QStringLiteral(R"({"metadata": {"export_step": "animating_images", "export_current": "3", "export_total": 8}})");
    f.ensureFailures = 1;
    FinalVideoPanel &panel = f.panel();
    panel.show();
    panel.setInputs(f.inputs(std::nullopt, true));
    ExportProgressCard &card = *panel.exportCard();
    // The film's thread is not found at first: the spinner, and "Checking again…" until it is.
    ASSERT_TRUE(waitUntil([&] { return card.checkingLabel()->isVisible(); }));
    EXPECT_EQ(card.checkingLabel()->text(), QStringLiteral("Checking again…"));
    EXPECT_TRUE(card.spinner()->isVisible());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Exporting Final Video…"));
    // The failed attempt to find the thread comes before any snapshot is read, so the count is
    // still zero.
    EXPECT_EQ(f.reads(), 0);
    // Moves the fake clock past the poll's pause between attempts, so the test does not really
    // wait five seconds.
    f.sleeper->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return card.ring()->isVisible(); }));
    EXPECT_FALSE(card.checkingLabel()->isVisible());
    EXPECT_FALSE(card.spinner()->isVisible());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Animating images… 3/8"));
    EXPECT_EQ(card.ring()->counter(), QStringLiteral("3/8"));
    EXPECT_EQ(card.noteLabel()->text(), QStringLiteral("Stitching 8 scenes together. This usually takes 20-40 seconds."));
    EXPECT_FALSE(card.failureLabel()->isVisible());
    EXPECT_FALSE(card.checkingLabel()->isVisible());

    // " 3" is no count: the spinner; the error shows under it.
    f.settings = QStringLiteral(R"({"metadata": {"export_step": "animating_images", "export_current": " 3",
        "export_total": 8, "stitch_error": " The film could not be stitched. "}})");
    // The settings changed above reach the card only with the next read, which this step lets
    // happen. Unlike the count, the error text may have spaces around it: they are trimmed.
    f.sleeper->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return card.spinner()->isVisible(); }));
    EXPECT_FALSE(card.ring()->isVisible());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Exporting Final Video…"));
    EXPECT_TRUE(card.failureLabel()->isVisible());
    EXPECT_EQ(card.failureLabel()->text(), QStringLiteral("The film could not be stitched."));
    EXPECT_TRUE(card.failureLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Leaving the screen ends the poll; coming back starts it again.
    panel.hide();
    ASSERT_TRUE(waitUntil([&] { return !panel.poller().isRunning(); }));
    // Taken only after the poll has ended, so no late read can slip in between. Showing the panel
    // again then reads at once, without the sleeper being advanced.
    const int reads = f.reads();
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return f.reads() == reads + 1; }));
    EXPECT_TRUE(panel.poller().isRunning());
    panel.hide();
    ASSERT_TRUE(waitUntil([&] { return !panel.poller().isRunning(); }));
}

TEST(FinalVideoPanelView, PicturesOfTheFilmCardAndTheExportCard)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_UI_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only when TESSARY_UI_SCREENSHOTS names a folder";
    QTemporaryDir folder;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        darkFinalVideoViews();
        // Must follow darkFinalVideoViews(), which sets the dark scheme each time round.
        Appearance::instance().setColorScheme(scheme);
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        PanelFixture f;
        QWidget page;
        page.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);

        FinalVideoPanel &film = f.panel();
        FinalVideoInputs inputs = f.inputs(kFinalFilm, false);
        inputs.posterImage = posterPicture(folder);
        f.offerMusicTool();
        film.setInputs(inputs);
        column->addWidget(&film);
        page.resize(760, 620);
        page.show();
        // The poster loads in the background; a picture taken earlier would show the card without
        // it.
        ASSERT_TRUE(waitUntil([&] { return film.playerArea()->poster()->imageView()->hasImage(); }));
        settleFinalVideoViews();
        EXPECT_FALSE(saveUiScreenshot(page, QStringLiteral("FinalVideoPanel.film.") + name).isEmpty());
        column->removeWidget(&film);
        // The layout made the page the panel's parent, and a parent deletes its children. Taking
        // the panel out leaves the fixture as its only owner; otherwise it would be deleted twice.
        film.setParent(nullptr);

        // Held apart from the fixture, whose panel() would destroy the film panel. It uses the
        // fixture's model, so it must go before the fixture does, which the order of declaration
        // ensures.
        auto exporting = std::make_unique<FinalVideoPanel>(*f.model);
        exporting->setInputs(f.inputs(std::nullopt, true));
        QWidget card;
        card.setAutoFillBackground(true);
        auto *holder = new QVBoxLayout(&card);
        holder->setContentsMargins(24, 24, 24, 24);
        holder->addWidget(exporting.get());
        card.resize(760, 260);
        card.show();
        ASSERT_TRUE(waitUntil([&] { return exporting->exportCard()->ring()->isVisible(); }));
        settleFinalVideoViews();
        EXPECT_FALSE(saveUiScreenshot(card, QStringLiteral("FinalVideoPanel.exporting.") + name).isEmpty());
        // Hiding ends the poll before the panel is taken out. As with the film panel, it must lose
        // its parent here, because the card is destroyed before the pointer that owns the panel.
        exporting->hide();
        holder->removeWidget(exporting.get());
        exporting->setParent(nullptr);
    }
    // The last round leaves the shared appearance light; this puts dark back for whatever runs
    // next in the same program.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
