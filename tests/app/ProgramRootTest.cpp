// The program's own main window shows the root view over the model it built: the welcome while nobody is signed
// in, then the main layout, acting on the model's requests (the Create screen's included).
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/platform/AnalyticsQueue.h"
#include "Tessary/app/RootView.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/Popover.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <optional>

using namespace tessary;
using namespace tessary::test;

TEST(ProgramRoot, TheMainWindowNavigatesOverTheProgramsModel)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    EXPECT_EQ(root.face(), RootView::Face::welcome);
    // The welcome's language check restarts through the program's one relaunch.
    const ProviderConnections &connections = *ProviderConnections::of(model);
    EXPECT_TRUE(connections.relaunch && connections.languageOverride && connections.launchLanguage);

    model.setRequiresWelcome(false);
    EXPECT_EQ(root.face(), RootView::Face::main);
    EXPECT_EQ(root.detailID(), QStringLiteral("home"));
    // The Create screen asks for a destination by its name; the window follows.
    GenerationRuns::of(model)->requestTool(QStringLiteral("music"));
    EXPECT_EQ(root.detailID(), QStringLiteral("music"));
    EXPECT_EQ(root.navigator().backStack().size(), 1U);
    // Ctrl+K opens the palette over the window.
    ShellRequests::of(model)->post(AppCommand::commandPalette);
    EXPECT_TRUE(root.palettePanel().isShown());
}

// The welcome's relaunch starts the fresh instance through the environment's process start: this program's own
// file, and the failure handler runs when it does not start. A test environment's start never starts anything.
TEST(ProgramRoot, TheLanguageRelaunchStartsItsFreshInstanceThroughTheEnvironment)
{
    const RuntimeFolder runtime;
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "recorded start" : "the test environment's own start");
        QTemporaryDir folder;
        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
        QStringList started;
        if (recorded) {
            environment.startDetached = [&started](const QString &program, const QStringList &) {
                started << program;
                return false;
            };
        }
        Program program(environment);
        ASSERT_NE(program.model(), nullptr);
        const ProviderConnections &connections = *ProviderConnections::of(*program.model());
        ASSERT_TRUE(connections.relaunch);
        int failures = 0;
        connections.relaunch([&failures] { ++failures; });
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(started, recorded ? QStringList{QCoreApplication::applicationFilePath()} : QStringList());
        EXPECT_TRUE(program.environment().emptyServices().isEmpty());
    }
}

namespace {

// Keeps what Qt says about painting while it lives: an effect drawn inside another makes it complain on every
// repaint (and then draw nothing).
class PaintingComplaints {
public:
    PaintingComplaints() { s_previous = qInstallMessageHandler(&PaintingComplaints::handle); }
    ~PaintingComplaints()
    {
        qInstallMessageHandler(s_previous);
        s_messages.clear();
    }
    [[nodiscard]] QStringList messages() const { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("QPainter")) || message.contains(QLatin1String("paint device"))
            || message.contains(QLatin1String("QWidgetEffectSource")))
            s_messages.append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_messages;
};

// The program past its welcome and first-film intro, over a test configuration, not yet shown.
struct MainLayoutProgram {
    MainLayoutProgram()
    {
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
        program.emplace(environment);
        if (program->model() == nullptr)
            return;
        program->model()->setRequiresWelcome(false);
        program->model()->setShowsFirstFilmIntro(false);
    }

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    std::optional<Program> program;
};

} // namespace

// In a shown window Ctrl+K puts the keys in the palette's field, so typing narrows the rows at once; the palette
// fades in and is drawn without a word from the painter.
TEST(ProgramRoot, CtrlKPutsTheKeysInThePalettesFieldAndItDrawsQuietly)
{
    MainLayoutProgram started;
    ASSERT_NE(started.program->model(), nullptr);
    Program &program = *started.program;
    RootView &root = program.window().root();
    // Answered before, so that no question stands over the window.
    program.controller().analytics()->setConsent(false);
    const PaintingComplaints complaints;
    program.window().show();
    QApplication::setActiveWindow(&program.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));

    QTest::keyClick(program.window().windowHandle(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), palette->searchField());
    const auto all = palette->rowWidgets().size();
    ASSERT_GT(all, 1);
    // Typed where the keys go, not into the field by hand.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("my wo"));
    EXPECT_EQ(palette->searchField()->text(), QStringLiteral("my wo"));
    ASSERT_EQ(palette->rowWidgets().size(), 1);
    EXPECT_EQ(palette->rows().front().title, QStringLiteral("My work"));

    // Drawn through the fade and once more at rest.
    const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(root.palettePanel().graphicsEffect());
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        program.window().repaint();
        return fade->opacity() >= 1.0;
    }));
    program.window().repaint();
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->graphicsEffect(), nullptr);
    EXPECT_TRUE(complaints.messages().isEmpty()) << complaints.messages().join(u'\n').toStdString();

    // Escape closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(root.palettePanel().isShown());
}

// Ctrl+0 opens the Studio's start screen in place of the main layout, with the Studio's Edit commands in the Edit
// menu; a handed-over project shows at once; leaving returns to the main layout and takes the commands out again.
TEST(ProgramRoot, TheStudioOpensFromTheGoMenuAndFromAHandOver)
{
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    RootView &root = program.window().root();
    program.window().show();
    ASSERT_EQ(root.face(), RootView::Face::main);
    QMenu *edit = program.window().menuBar()->findChild<QMenu *>(QStringLiteral("menu.edit"));
    ASSERT_NE(edit, nullptr);
    auto studioActions = [edit] {
        QStringList names;
        for (QAction *action : edit->actions()) {
            if (action->objectName().startsWith(QStringLiteral("studio.")))
                names.append(action->objectName());
        }
        return names;
    };
    EXPECT_TRUE(studioActions().isEmpty());

    QAction *studio = program.controller().commands().action(QStringLiteral("go.studio"));
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    studio->trigger();
    ASSERT_EQ(root.face(), RootView::Face::studio);
    auto *entry = program.window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->showsStartScreen());
    EXPECT_EQ(studioActions(), (QStringList{QStringLiteral("studio.cut"), QStringLiteral("studio.copy"),
                                   QStringLiteral("studio.paste"), QStringLiteral("studio.delete"),
                                   QStringLiteral("studio.undo"), QStringLiteral("studio.redo")}));

    // Leaving through the start screen's way back.
    root.navigator().setStudioOpen(false);
    ASSERT_EQ(root.face(), RootView::Face::main);
    EXPECT_TRUE(studioActions().isEmpty());

    // A generated project handed over: the Studio opens with it, and it joins the recent projects.
    const QString project = QDir(folder.path()).filePath(QStringLiteral("Generated.editlab.json"));
    auto *handOff = editlab::EditStudioHandOff::of(model);
    ASSERT_NE(handOff, nullptr);
    handOff->post(std::make_unique<editlab::EditLabDocument>(EditRecipe(), project,
                                                             editlab::EditLabEnvironment::forModel(model)));
    ShellRequests::of(model)->requestEditStudio();
    ASSERT_EQ(root.face(), RootView::Face::studio);
    entry = program.window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->document(), nullptr);
    EXPECT_EQ(entry->document()->recipePath(), project);
    // Its import, export and LUT panels are the program's one file chooser.
    EXPECT_EQ(entry->document()->environment().chooser, program.environment().fileChooser);
    EXPECT_NE(program.environment().fileChooser, nullptr);
    EXPECT_FALSE(handOff->isPending());
    EXPECT_EQ(editlab::EditLabRecents::stored(*model.environment().standardDefaults).value(0), project);

    root.navigator().setStudioOpen(false);
    EXPECT_EQ(root.face(), RootView::Face::main);
}

// In the Studio the Clip menu works on the selected clip as the Studio's toolbar does, and the window's title is the
// Studio's, not the page it came from.
TEST(ProgramRoot, TheClipMenuWorksOnTheStudiosSelectedClipAndTheTitleIsTheStudios)
{
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    RootView &root = program.window().root();
    program.window().show();
    const QString before = program.window().windowTitle();
    CommandRegistry &commands = program.controller().commands();
    const QStringList clip{QStringLiteral("clip.split"), QStringLiteral("clip.markIn"), QStringLiteral("clip.markOut"),
        QStringLiteral("clip.removePiece")};
    EXPECT_EQ(commands.action(QStringLiteral("clip.removePiece"))->text(), QStringLiteral("Remove Piece (Delete)"));

    EditRecipe recipe;
    for (const char *file : {"a.mp4", "b.mp4", "c.mp4"}) {
        EditRecipe::Segment segment;
        segment.file = QString::fromLatin1(file);
        recipe.segments.append(segment);
    }
    const QString project = QDir(folder.path()).filePath(QStringLiteral("Clips.editlab.json"));
    editlab::EditStudioHandOff::of(model)->post(
        std::make_unique<editlab::EditLabDocument>(recipe, project, editlab::EditLabEnvironment::forModel(model)));
    ShellRequests::of(model)->requestEditStudio();
    ASSERT_EQ(root.face(), RootView::Face::studio);
    EXPECT_EQ(program.window().windowTitle(), QStringLiteral("Studio")) << "was " << before.toStdString();
    auto *entry = program.window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->document(), nullptr);
    editlab::EditLabDocument &document = *entry->document();
    for (const QString &name : clip)
        EXPECT_FALSE(commands.action(name)->isEnabled()) << name.toStdString() << " without a clip selected";

    document.setSelection(EditLabSelection::segment(1));
    for (const QString &name : clip)
        EXPECT_TRUE(commands.action(name)->isEnabled()) << name.toStdString() << " with a clip selected";
    // Remove Piece removes the selected clip, as the toolbar's Delete does.
    commands.action(QStringLiteral("clip.removePiece"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return document.recipe().segments.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(document.recipe().segments[0].file, QStringLiteral("a.mp4"));
    EXPECT_EQ(document.recipe().segments[1].file, QStringLiteral("c.mp4"));
    EXPECT_FALSE(ShellRequests::of(model)->menuCommand().has_value()) << "the command was taken";

    root.navigator().setStudioOpen(false);
    ASSERT_EQ(root.face(), RootView::Face::main);
    EXPECT_NE(program.window().windowTitle(), QStringLiteral("Studio"));
    for (const QString &name : clip)
        EXPECT_FALSE(commands.action(name)->isEnabled()) << name.toStdString() << " after the Studio";
}

// The Studio never traps the window: its start screen's Back, an Escape that nothing in it takes, a destination
// of the Go menu and the Go menu's Back each lead back to the main layout. With a project open, Escape is the
// Studio's own key and the Go menu still leads out.
TEST(ProgramRoot, TheStudioIsLeftByEachOfItsWays)
{
    MainLayoutProgram started;
    ASSERT_NE(started.program->model(), nullptr);
    Program &program = *started.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    program.controller().analytics()->setConsent(false);
    program.window().show();
    QApplication::setActiveWindow(&program.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    CommandRegistry &commands = program.controller().commands();
    const auto openStudio = [&] {
        commands.action(QStringLiteral("go.studio"))->trigger();
        return root.face() == RootView::Face::studio;
    };
    commands.action(QStringLiteral("go.library"))->trigger();
    ASSERT_EQ(root.detailID(), QStringLiteral("library"));

    ASSERT_TRUE(openStudio());
    auto *back = program.window().findChild<QPushButton *>(QStringLiteral("studio.back"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(root.face(), RootView::Face::main);
    EXPECT_EQ(root.detailID(), QStringLiteral("library"));

    ASSERT_TRUE(openStudio());
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(program.window().findChild<editstudio::EditLabView *>()->isAncestorOf(focused)
        || qobject_cast<editstudio::EditLabView *>(focused));
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(root.face(), RootView::Face::main);

    ASSERT_TRUE(openStudio());
    commands.action(QStringLiteral("go.music"))->trigger();
    EXPECT_EQ(root.face(), RootView::Face::main);
    EXPECT_EQ(root.detailID(), QStringLiteral("music"));

    // Back leaves the Studio without moving through the history.
    const std::vector<NavPoint> history = root.navigator().backStack();
    ASSERT_TRUE(openStudio());
    commands.action(QStringLiteral("go.back"))->trigger();
    EXPECT_EQ(root.face(), RootView::Face::main);
    EXPECT_EQ(root.detailID(), QStringLiteral("music"));
    EXPECT_EQ(root.navigator().backStack(), history);
    // The command was taken: Back works in the main layout afterwards.
    commands.action(QStringLiteral("go.back"))->trigger();
    EXPECT_EQ(root.detailID(), QStringLiteral("library"));

    // A project open: Escape first takes back its selection; with nothing selected it leaves the Studio; a
    // destination leads out too.
    auto *handOff = editlab::EditStudioHandOff::of(model);
    handOff->post(std::make_unique<editlab::EditLabDocument>(EditRecipe(),
        QDir(started.folder.path()).filePath(QStringLiteral("Open.editlab.json")), editlab::EditLabEnvironment::forModel(model)));
    ASSERT_TRUE(openStudio());
    auto *entry = program.window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry->document(), nullptr);
    entry->document()->setSelection(EditLabSelection::music());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(root.face(), RootView::Face::studio);
    EXPECT_EQ(entry->document()->selection(), EditLabSelection::project());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(root.face(), RootView::Face::main);
    ASSERT_TRUE(openStudio());
    commands.action(QStringLiteral("go.home"))->trigger();
    EXPECT_EQ(root.face(), RootView::Face::main);
    EXPECT_EQ(root.detailID(), QStringLiteral("home"));
}

// "Open Film…" shows the picker of every film under the brand; the film title's chevron does the same on the film
// screen.
TEST(ProgramRoot, OpenFilmShowsTheFilmPicker)
{
    MainLayoutProgram started;
    ASSERT_NE(started.program->model(), nullptr);
    Program &program = *started.program;
    RootView &root = program.window().root();
    program.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));

    QAction *openFilm = program.controller().commands().action(QStringLiteral("file.openFilm"));
    ASSERT_NE(openFilm, nullptr);
    EXPECT_TRUE(openFilm->isEnabled());
    openFilm->trigger();
    EXPECT_TRUE(root.navigator().filmPickerShown());
    Popover *popover = root.topBar()->filmPickerPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_NE(popover->content(), nullptr);
    popover->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.navigator().filmPickerShown(); }));

    root.navigator().show(RootScreen::film());
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.topBar()->filmTitleButton()->isVisible(); }));
    root.topBar()->filmTitleButton()->click();
    EXPECT_TRUE(root.navigator().filmPickerShown());
    EXPECT_NE(root.topBar()->filmPickerPopover(), nullptr);
}

TEST(ProgramRoot, ACatalogueRunWaitingInTheRecoveryQueueIsKeptAtLaunch)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    environment.doNotStartLaunchTasks = false;
    // The refresh loop waits for a clock nobody moves.
    auto clock = std::make_shared<TestClock>();
    environment.clock = clock;
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.sleeper = sleeper;
    const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
    const ToolRunJob job{QStringLiteral("run-7"), QStringLiteral("video"), QStringLiteral("Upscale a clip"), QUuid::createUuid(),
        QStringLiteral("Vemaris"), QStringLiteral("1")};
    const auto entry = toolRunPendingGeneration(job, QUuid::createUuid(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    ASSERT_TRUE(entry);
    PendingGenerationStore(folders.accountFolder(), {}).save({*entry});

    {
        Program program(environment);
        ASSERT_NE(program.model(), nullptr);
        SavedWork &savedWork = program.model()->savedWork();
        ASSERT_TRUE(waitUntil([&] { return !savedWork.pendingGenerations().empty(); }));
        EXPECT_EQ(savedWork.pendingGenerations(), std::vector<PendingGeneration>{*entry});
        EXPECT_TRUE(QDir(folders.accountFolder()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
        EXPECT_EQ(savedWork.pendingGenerationStore().load(), std::vector<PendingGeneration>{*entry});
    }
    // The program's end cancels the refresh loop's wait; it ends on a later turn of the loop.
    EXPECT_TRUE(waitUntil([&] { return sleeper->pendingCount() == 0; }));
    QCoreApplication::processEvents();
}
