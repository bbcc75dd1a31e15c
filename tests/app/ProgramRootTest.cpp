// The program's own main window shows the root view over the model it built: the welcome while nobody is signed
// in, then the main layout, acting on the model's requests (the Create screen's included).
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/AppController.h"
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
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

TEST(ProgramRoot, TheMainWindowNavigatesOverTheProgramsModel)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    Program program(environment);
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

// Ctrl+0 opens the Studio's start screen in place of the main layout, with the Studio's Edit commands in the Edit
// menu; a handed-over project shows at once; leaving returns to the main layout and takes the commands out again.
TEST(ProgramRoot, TheStudioOpensFromTheGoMenuAndFromAHandOver)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    Program program(environment);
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
