/*
 * Writes the compact create screen setting through the environment's defaults and, in a separate
 * later call, sends the program's root navigator to the image tool.
 */
#include "Tessary/app/StudioScreenSwitch.h"

#ifdef TESSARY_TEST_HOOKS

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/SettingsKeys.h"

namespace tessary {

void turnOnStudioScreen(const AppEnvironment &environment)
{
    // With no defaults store, nothing is written and the call returns silently.
    if (environment.defaults)
        environment.defaults->setValue(QString::fromLatin1(kCompactCreateScreenKey), true);
}

void openStudioScreen(Program &program)
{
    program.window().root().navigator().open(AppTool::image);
}

} // namespace tessary

#endif
