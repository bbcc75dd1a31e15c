// The program's own main window shows the root view over the model it built: the welcome while nobody is signed
// in, then the main layout, acting on the model's requests (the Create screen's included).
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/PalettePanel.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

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
