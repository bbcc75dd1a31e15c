#include "Tessary/app/AppTexts.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/platform/AppInfo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tessary::kApplicationName));
    QApplication::setApplicationVersion(tessary::AppInfo::current().version);
    QApplication::setDesktopFileName(tessary::AppInfo::current().bundleId);

    tessary::MainWindow window;
    window.show();
    return QApplication::exec();
}
