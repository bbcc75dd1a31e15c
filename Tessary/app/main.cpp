#include "Tessary/app/AppTexts.h"
#include "Tessary/app/Program.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/AppInfo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tessary::kApplicationName));
    QApplication::setApplicationVersion(tessary::AppInfo::current().version);
    QApplication::setDesktopFileName(tessary::AppInfo::current().bundleId);

    // A launch by the browser with a sign-in callback hands it to the running instance and ends.
    if (tessary::forwardCallbackURLsToRunningInstance(argc, argv))
        return 0;

    tessary::Program program(tessary::AppEnvironment::standard());
    return program.run();
}
