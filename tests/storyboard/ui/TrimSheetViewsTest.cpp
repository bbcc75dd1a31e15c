// The clip cutter offscreen over a fake player engine, a scripted clip reader and a scripted save: what shows while
// the clip is read and after, the keys of the sheet, the Clip menu flag while it is on screen, the discard question
// from Escape and the close button, the dropped pieces' chips, the strip's zoom; and its player: the source and the
// final cut with their time maps, an edit or seek back to the source, the scrub throttle on a test clock. The
// collapsed clip tools section builds its tools only while open.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/scenedetail/LazyClipTools.h"
#include "Tessary/storyboard/ui/scenedetail/StoryboardTrimSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

using Windows = std::vector<StoryboardCut>;

void spin()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

QList<QImage> plainThumbnails(int count)
{
    QList<QImage> pictures;
    for (int index = 0; index < count; ++index) {
        QImage picture(200, 112, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(index * 12 % 360, 120, 160));
        pictures.append(picture);
    }
    return pictures;
}

// A sheet over scene 3's 6 s clip at 25 frames a second, in a dialog over a window, on a fake engine whose final cuts
// are made at once (or fail with `cutFailure`); the scrub clock is `now`.
struct TrimFixture {
    explicit TrimFixture(Windows stored = {}, bool withClip = true, double clipLength = 6)
    {
        AppLanguage::setChosen(QStringLiteral("en"));
        requests = ShellRequests::attach(*model);
        scene.id = scene.uid = QStringLiteral("scene-3");
        scene.position = 2;
        scene.duration = 6;
        scene.hasVideo = withClip;
        if (withClip)
            scene.videoURL = QUrl(QStringLiteral("https://media.example.com/scene-3.mp4"));
        scene.cuts = std::move(stored);

        TrimSheetModel::Services services;
        services.loadClip = [clipLength](QUrl, double, CancellationToken) -> QCoro::Task<TrimClipLoad> {
            co_return TrimClipLoad{QUrl(QStringLiteral("file:///cache/scene-3.mp4")),
                mediacache::ClipInfo{clipLength, 25, plainThumbnails(30)}};
        };
        services.saveCuts = [this](StoryboardScene, Windows, Windows cuts) -> QCoro::Task<std::optional<QString>> {
            saved.push_back(cuts);
            std::optional<QString> answer = saveAnswer;
            co_return answer;
        };
        services.requests = requests;

        TrimSheetPlayer::Services player;
        player.makeEngine = [this] {
            auto fake = std::make_unique<FakePlayerEngine>();
            engine = fake.get();
            return fake;
        };
        player.localClipURL = [](const QUrl &url) { return url; };
        player.makeCut = [this](QUrl source, QList<StoryboardCut> windows) -> QCoro::Task<FinalCut> {
            ++cutsMade;
            if (cutFailure)
                throw FinalCutError(*cutFailure);
            co_return FinalCut{QUrl(QStringLiteral("file:///cache/cuts/kept.mp4")), windows};
        };
        player.now = [this] { return now; };
        TessaryVideoPlayer::Services view;
        view.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
        view.localClipURL = [](const QUrl &url) { return url; };
        view.fetchClip = [](const QUrl &) {};

        window.resize(1000, 800);
        sheet = new StoryboardTrimSheet(new TrimSheetModel(scene, std::move(services)), std::move(player), view);
        dialog = new SheetDialog(&window, sheet);
        QObject::connect(dialog, &QDialog::finished, [this] { closed = true; });
        window.show();
        dialog->open();
        spin();
    }
    ~TrimFixture()
    {
        delete dialog;
        AppLanguage::setChosen(std::nullopt);
    }

    void load()
    {
        run(sheet->model().load());
        spin();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (QApplication::activeWindow() != dialog) {
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        QTest::keyClick(dialog, key, modifiers);
        spin();
    }
    [[nodiscard]] const Windows &windows() { return sheet->model().editor()->windows(); }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ShellRequests *requests = nullptr;
    StoryboardScene scene;
    FakePlayerEngine *engine = nullptr;
    int cutsMade = 0;
    std::optional<QString> cutFailure;
    qint64 now = 1000;
    std::vector<Windows> saved;
    std::optional<QString> saveAnswer;
    QWidget window;
    StoryboardTrimSheet *sheet = nullptr;
    QPointer<SheetDialog> dialog;
    bool closed = false;
};

} // namespace

TEST(StoryboardTrimSheet, ReadingTheClipThenTheStripTheSummaryAndTheFooter)
{
    TrimFixture trim;
    EXPECT_EQ(trim.sheet->findChild<QLabel *>(QStringLiteral("trimSheet.title"))->text(), QStringLiteral("Trim scene 3"));
    EXPECT_EQ(trim.sheet->size(), StoryboardTrimSheet::kSize);
    // While the clip is read: no strip, no summary, nothing to save or reset, the player on the clip's address.
    EXPECT_FALSE(trim.sheet->strip()->isVisibleTo(trim.sheet));
    EXPECT_TRUE(trim.sheet->keptText().isEmpty());
    EXPECT_FALSE(trim.sheet->saveButton()->isEnabled());
    EXPECT_FALSE(trim.sheet->resetButton()->isEnabled());
    EXPECT_TRUE(trim.sheet->cancelButton()->isEnabled());
    ASSERT_TRUE(trim.engine);
    EXPECT_EQ(trim.engine->source(), QUrl(QStringLiteral("https://media.example.com/scene-3.mp4")));

    trim.load();
    EXPECT_TRUE(trim.sheet->strip()->isVisibleTo(trim.sheet));
    EXPECT_EQ(trim.sheet->keptText(), QStringLiteral("Kept 6.0 s of 6.0 s · 1 pieces"));
    EXPECT_EQ(trim.sheet->timeText(), QStringLiteral("0.0 s"));
    // The local copy replaces the streamed item.
    EXPECT_EQ(trim.engine->source(), QUrl(QStringLiteral("file:///cache/scene-3.mp4")));
    EXPECT_EQ(trim.sheet->model().thumbnails().size(), 30);
    EXPECT_FALSE(trim.sheet->saveButton()->isEnabled());
    EXPECT_TRUE(trim.sheet->droppedChips().isEmpty());
    EXPECT_TRUE(trim.sheet->selectedText().isEmpty());

    // A scene without a clip shows neither strip nor summary, and closes without a question.
    TrimFixture none({}, false);
    none.load();
    EXPECT_FALSE(none.sheet->model().loading());
    EXPECT_FALSE(none.sheet->strip()->isVisibleTo(none.sheet));
    EXPECT_TRUE(none.engine->source().isEmpty());
    none.sheet->cancelButton()->click();
    spin();
    EXPECT_TRUE(none.closed);
}

TEST(StoryboardTrimSheet, TheKeysSplitMarkRemoveStepAndUndo)
{
    TrimFixture trim;
    trim.load();
    trim.sheet->model().seek(2);
    trim.press(Qt::Key_S);
    EXPECT_EQ(trim.windows(), (Windows{{0, 2}, {2, 6}}));
    trim.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(trim.windows(), (Windows{{0, 6}}));
    trim.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(trim.windows(), (Windows{{0, 2}, {2, 6}}));
    trim.sheet->model().seek(4);
    trim.press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(trim.windows(), (Windows{{0, 2}, {2, 4}, {4, 6}}));

    // The arrows step a frame, or a second with Shift.
    trim.press(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(trim.sheet->model().playhead(), 4 - 1.0 / 25);
    trim.press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(trim.sheet->model().playhead(), 5 - 1.0 / 25);
    EXPECT_EQ(trim.sheet->timeText(), QStringLiteral("5.0 s"));

    // I and O mark a range shown in coral words; Delete takes it out, and its chip puts it back.
    trim.sheet->model().seek(4.5);
    trim.press(Qt::Key_I);
    trim.sheet->model().seek(5.5);
    trim.press(Qt::Key_O);
    EXPECT_EQ(trim.sheet->selectedText(), QStringLiteral("Selected 4.5 s–5.5 s"));
    EXPECT_TRUE(trim.sheet->removeButton()->isEnabled());
    trim.press(Qt::Key_Delete);
    EXPECT_EQ(trim.windows(), (Windows{{0, 2}, {2, 4}, {4, 4.5}, {5.5, 6}}));
    EXPECT_EQ(trim.sheet->keptText(), QStringLiteral("Kept 5.0 s of 6.0 s · 4 pieces"));
    ASSERT_EQ(trim.sheet->droppedChips().size(), 1);
    EXPECT_EQ(trim.sheet->droppedChips().front()->text(), QStringLiteral("4.5 s–5.5 s"));
    EXPECT_TRUE(trim.sheet->saveButton()->isEnabled());
    EXPECT_TRUE(trim.sheet->resetButton()->isEnabled());
    saveUiScreenshot(*trim.sheet, QStringLiteral("StoryboardTrimSheet-RangeRemoved"));
    trim.sheet->droppedChips().front()->click();
    spin();
    EXPECT_TRUE(trim.sheet->droppedChips().isEmpty());
    EXPECT_FALSE(trim.sheet->saveButton()->isEnabled());
}

TEST(StoryboardTrimSheet, TheClipMenuFollowsTheSheetAndItsCommandsAreTaken)
{
    TrimFixture trim;
    trim.load();
    EXPECT_TRUE(trim.requests->clipEditing());
    trim.sheet->model().seek(3);
    trim.requests->post(AppCommand::splitClip);
    EXPECT_EQ(trim.windows(), (Windows{{0, 3}, {3, 6}}));
    EXPECT_FALSE(trim.requests->menuCommand());
    trim.requests->post(AppCommand::find);
    EXPECT_EQ(trim.requests->menuCommand(), AppCommand::find);

    // Saved: the sheet closes and the menu goes quiet.
    trim.sheet->model().reset();
    trim.sheet->model().seek(1);
    trim.press(Qt::Key_I);
    trim.sheet->model().seek(2);
    trim.press(Qt::Key_O);
    trim.press(Qt::Key_Delete);
    trim.sheet->saveButton()->click();
    spin();
    ASSERT_EQ(trim.saved.size(), 1u);
    EXPECT_EQ(trim.saved[0], (Windows{{0, 1}, {2, 6}}));
    EXPECT_TRUE(trim.closed);
    EXPECT_FALSE(trim.requests->clipEditing());
}

TEST(StoryboardTrimSheet, EscapeAndTheCloseButtonAskBeforeUnsavedCutsGo)
{
    // Unchanged: Escape closes at once.
    {
        TrimFixture clean;
        clean.load();
        clean.press(Qt::Key_Escape);
        EXPECT_TRUE(clean.closed);
        EXPECT_FALSE(clean.requests->clipEditing());
    }
    TrimFixture trim;
    trim.load();
    trim.sheet->model().seek(2);
    trim.press(Qt::Key_S);
    trim.press(Qt::Key_Left);
    trim.sheet->model().stripDragChanged(100, 100, 600);
    trim.sheet->model().stripDragEnded();
    trim.press(Qt::Key_Delete);
    ASSERT_EQ(trim.windows(), (Windows{{2, 6}}));
    EXPECT_TRUE(trim.sheet->property(SheetDialog::kRefusesDismissalProperty).toBool());

    trim.press(Qt::Key_Escape);
    QMessageBox *question = trim.sheet->discardQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), QStringLiteral("Discard changes?"));
    EXPECT_EQ(question->informativeText(), QStringLiteral("The trim has changes that are not saved."));
    // "Keep editing": everything as it was, the sheet open.
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Keep editing"))
            button->click();
    }
    spin();
    EXPECT_FALSE(trim.closed);
    EXPECT_FALSE(trim.sheet->model().confirmingDiscard());
    EXPECT_EQ(trim.windows(), (Windows{{2, 6}}));
    // The window manager's close does nothing while cuts are unsaved.
    trim.dialog->reject();
    spin();
    EXPECT_FALSE(trim.closed);

    trim.sheet->closeButton()->click();
    spin();
    question = trim.sheet->discardQuestion();
    ASSERT_TRUE(question);
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Discard changes"))
            button->click();
    }
    spin();
    EXPECT_TRUE(trim.closed);
    EXPECT_TRUE(trim.saved.empty());
    EXPECT_FALSE(trim.requests->clipEditing());
}

TEST(StoryboardTrimSheet, TheStripZoomsFromOneToSixAndScrollsOnlyWhenZoomed)
{
    TrimFixture trim;
    trim.load();
    QScrollArea *scroll = trim.sheet->stripScroll();
    const int visible = scroll->viewport()->width();
    ASSERT_GT(visible, 600);
    EXPECT_EQ(trim.sheet->strip()->width(), visible);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    trim.sheet->zoomSlider()->setValue(30);
    spin();
    EXPECT_EQ(trim.sheet->model().zoom(), 3);
    EXPECT_EQ(trim.sheet->strip()->width(), 3 * scroll->viewport()->width());
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    trim.sheet->model().setZoom(40);
    EXPECT_EQ(trim.sheet->model().zoom(), 6);

    // At zoom 3 a press a third of the way along the strip's own width is a third of the clip.
    trim.sheet->model().setZoom(3);
    spin();
    const int width = trim.sheet->strip()->width();
    QTest::mouseClick(trim.sheet->strip(), Qt::LeftButton, {}, QPoint(width / 3, 40));
    spin();
    EXPECT_NEAR(trim.sheet->model().playhead(), 2, 6.0 / width);
}

TEST(StoryboardTrimSheet, TheFinalCutPlaysTheKeptPiecesInCutTimeAndAnyEditReturnsToTheSource)
{
    // Stored cuts: the sheet opens on the final cut, paused at its start.
    TrimFixture trim({{2, 4}, {6, 9}}, true, 10);
    trim.load();
    EXPECT_EQ(trim.cutsMade, 1);
    EXPECT_TRUE(trim.sheet->player().playsFinalCut());
    EXPECT_FALSE(trim.engine->isPlayRequested());
    EXPECT_EQ(trim.engine->calls.last(), QStringLiteral("seek 0"));
    // Windows 2-4 and 6-9 of a 6 s clip as read: source 3 is cut time 1, cut time 2.5 is source 6.5.
    EXPECT_DOUBLE_EQ(FinalCut::cutTime(3, {{2, 4}, {6, 9}}), 1);
    EXPECT_DOUBLE_EQ(FinalCut::cutTime(7, {{2, 4}, {6, 9}}), 3);
    EXPECT_DOUBLE_EQ(FinalCut::clipTime(2.5, {{2, 4}, {6, 9}}), 6.5);

    TrimSheetPlayer &player = trim.sheet->player();
    trim.sheet->model().seek(3);
    trim.engine->calls.clear();
    run(player.playFinalCut(true));
    EXPECT_TRUE(player.playsFinalCut());
    EXPECT_EQ(trim.engine->calls, (QStringList{"pause", "source file:///cache/cuts/kept.mp4", "seek 1", "play"}));
    // The tick reads cut time and hands on source time.
    trim.engine->reportPosition(2.5);
    QTest::qWait(2 * TrimSheetPlayer::kTickMilliseconds);
    EXPECT_DOUBLE_EQ(trim.sheet->model().playhead(), 6.5);

    // An edit goes back to the whole clip at the playhead.
    trim.engine->calls.clear();
    trim.press(Qt::Key_S);
    EXPECT_FALSE(player.playsFinalCut());
    EXPECT_EQ(trim.engine->calls.first(), QStringLiteral("source file:///cache/scene-3.mp4"));

    // Again, then a seek: the source too. A final cut asked at the last kept piece's end starts from its beginning.
    trim.sheet->model().seek(9);
    run(player.playFinalCut(false));
    EXPECT_TRUE(player.playsFinalCut());
    EXPECT_TRUE(trim.engine->calls.contains(QStringLiteral("seek 0")));
    EXPECT_FALSE(trim.engine->isPlayRequested());
    trim.sheet->model().seek(1);
    EXPECT_FALSE(player.playsFinalCut());
    EXPECT_EQ(trim.engine->source(), QUrl(QStringLiteral("file:///cache/scene-3.mp4")));

    // A cut that cannot be made is said in the failure line; the player stays on the source.
    trim.cutFailure = QStringLiteral("No room left on the disk");
    run(player.playFinalCut(true));
    spin();
    EXPECT_FALSE(player.playsFinalCut());
    EXPECT_EQ(trim.sheet->errorText(), QStringLiteral("No room left on the disk"));
}

TEST(StoryboardTrimSheet, ScrubsCloserThanThirtyMillisecondsAreDroppedAndTheDragEndSeeksOnce)
{
    TrimFixture trim;
    trim.load();
    TrimSheetPlayer &player = trim.sheet->player();
    trim.engine->calls.clear();
    for (const qint64 at : {1000, 1010, 1035}) {
        trim.now = at;
        player.scrub(double(at - 1000) / 10);
    }
    EXPECT_EQ(trim.engine->calls.filter(QStringLiteral("seek")), (QStringList{"seek 0", "seek 3.5"}));

    // An edge dragged from the clip's end: scrubbed on the way, one exact seek where it was let go.
    trim.engine->calls.clear();
    const int width = trim.sheet->strip()->width();
    QWidget *strip = trim.sheet->strip();
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(width - 2, 40));
    for (int step = 1; step <= 5; ++step) {
        trim.now += 40;
        QMouseEvent move(QEvent::MouseMove, QPointF(width - 2 - step * width / 12, 40), strip->mapToGlobal(QPointF(0, 0)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &move);
    }
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(width - 2 - 5 * width / 12, 40));
    spin();
    ASSERT_EQ(trim.windows().size(), 1u);
    const double end = trim.windows()[0].end;
    EXPECT_NEAR(end, 3.5, 0.1);
    const QStringList seeks = trim.engine->calls.filter(QStringLiteral("seek"));
    ASSERT_GE(seeks.size(), 2);
    EXPECT_EQ(seeks.last(), QStringLiteral("seek %1").arg(end));
    EXPECT_DOUBLE_EQ(trim.sheet->model().playhead(), end);
    EXPECT_EQ(trim.sheet->model().editor()->undoStack().size(), 1u);
}

// The cutter's texts are looked up as the program's other texts are: the configuration's table of the interface
// language first, the English key without one.
TEST(StoryboardTrimSheet, ItsTextsFollowTheInterfaceLanguagesTable)
{
    struct Case {
        bool germanTable;
        const char *play;
    } cases[] = {
        {true, "Finalen Schnitt abspielen"},
        {false, "Play final cut"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.play);
        auto document = configuration("1");
        if (each.germanTable)
            document.localizations = TessaryRemoteConfiguration::Localizations{
                {QStringLiteral("de"), {{QStringLiteral("Play final cut"), QStringLiteral("Finalen Schnitt abspielen")}}}};
        ModelFixture fixture(document);
        fixture.environment.interfaceLanguage = [] { return QStringLiteral("de"); };
        const std::unique_ptr<AppModel> model = fixture.makeModel();
        StoryboardScene scene;
        scene.id = scene.uid = QStringLiteral("scene-1");
        scene.hasVideo = true;
        scene.videoURL = QUrl(QStringLiteral("https://media.example.com/scene-1.mp4"));
        TrimSheetModel::Services services = TrimSheetModel::Services::of(*model);
        services.loadClip = [](QUrl, double, CancellationToken) -> QCoro::Task<TrimClipLoad> {
            co_return TrimClipLoad{QUrl(QStringLiteral("file:///cache/scene-1.mp4")), mediacache::ClipInfo{4, 25, {}}};
        };
        TrimSheetPlayer::Services player;
        player.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
        player.localClipURL = [](const QUrl &url) { return url; };
        TessaryVideoPlayer::Services view;
        view.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
        view.localClipURL = [](const QUrl &url) { return url; };
        view.fetchClip = [](const QUrl &) {};
        StoryboardTrimSheet sheet(new TrimSheetModel(scene, std::move(services)), std::move(player), view);
        EXPECT_EQ(sheet.playFinalCutButton()->text(), QString::fromUtf8(each.play));
        EXPECT_EQ(sheet.saveButton()->text(), QStringLiteral("Save trim"));
    }
}

TEST(LazyClipTools, TheToolsExistOnlyWhileTheSectionIsOpenAndAreMadeAfreshEachTime)
{
    StoryboardScene shot;
    shot.uid = QStringLiteral("scene-1");
    shot.hasVideo = true;
    shot.videoURL = QUrl(QStringLiteral("https://media.example.com/scene-1.mp4"));
    EXPECT_TRUE(LazyClipTools::offeredFor(shot));
    StoryboardScene drawn = shot;
    drawn.videoURL.reset();
    EXPECT_FALSE(LazyClipTools::offeredFor(drawn));
    drawn = shot;
    drawn.hasVideo = false;
    EXPECT_FALSE(LazyClipTools::offeredFor(drawn));

    // Each made tools view stands for the tools' start-up request to the server.
    int made = 0;
    LazyClipTools section(shot, [&made](const StoryboardScene &scene, QWidget *parent) -> QWidget * {
        ++made;
        auto *tools = new QLabel(scene.uid, parent);
        tools->setObjectName(QStringLiteral("clipToolsFor"));
        return tools;
    });
    section.show();
    EXPECT_EQ(section.toggle()->text(), QStringLiteral("Clip tools"));
    EXPECT_FALSE(section.isOpen());
    EXPECT_EQ(section.tools(), nullptr);
    EXPECT_EQ(section.findChild<QLabel *>(QStringLiteral("clipToolsFor")), nullptr);

    section.toggle()->click();
    ASSERT_NE(section.tools(), nullptr);
    EXPECT_EQ(made, 1);
    QPointer<QWidget> first = section.tools();
    section.toggle()->click();
    EXPECT_FALSE(section.isOpen());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(section.findChild<QLabel *>(QStringLiteral("clipToolsFor")), nullptr);
    section.setOpen(true);
    EXPECT_EQ(made, 2);
    EXPECT_NE(section.tools(), first.data());
    EXPECT_TRUE(section.toggle()->isChecked());
}
