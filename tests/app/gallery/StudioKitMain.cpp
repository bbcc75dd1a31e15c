// The sheet of the Studio control kit in both appearances, in a window of its own (`--out <folder>`: written to
// studio-kit.png there, then closed).
#include "tests/app/gallery/StudioKitGallery.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return tessary::editstudio::studioKitGalleryMain(QCoreApplication::arguments());
}
