// The compact studio, stored on: the program opens the creation places on the studio, and the View menu's item,
// checked, turns it off again.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/SettingsKeys.h"
#include "tests/app/MenuBarAction.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

TEST(CompactStudioProgram, TheProgramStartsOnTheStudioAndTheViewMenuTurnsItOff)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    // The environment lives in the temporary folder, which is declared before the program and
    // therefore outlasts it.
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    // Stored before the program is constructed, so the setting is found at launch as it would be
    // from an earlier run.
    environment.defaults->setValue(QString::fromLatin1(kCompactCreateScreenKey), true);
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    program.start();
    program.window().root().navigator().open(AppTool::image);
    RootView &root = program.window().root();
    // The screen may not be in place as soon as open() returns, so the test waits for it. The cast
    // gives null for another class and for no view at all, so both keep it waiting.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<StudioView *>(root.detail()) != nullptr; }))
        << (root.detail() ? root.detail()->metaObject()->className() : "none");
    // The fallback is the opposite of the expected value, so a missing key cannot pass as a stored
    // true.
    EXPECT_TRUE(model.environment().defaults->boolean(QString::fromLatin1(kCompactCreateScreenKey), false));

    QAction *compact = menuBarAction(program.window(), QStringLiteral("view.compactCreate"));
    ASSERT_NE(compact, nullptr);
    EXPECT_TRUE(compact->isChecked()) << "the menu shows the switch's state";
    compact->trigger();
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<CreateHomeView *>(root.detail()) != nullptr; }));
    // Here the fallback is true, so only a false actually written passes; merely removing the key
    // would fail.
    EXPECT_FALSE(model.environment().defaults->boolean(QString::fromLatin1(kCompactCreateScreenKey), true));
}
