// The sheet of the Studio control kit: `tessary-studio-kit --out` starts offscreen, draws every piece in the dark and
// the light appearance side by side, closes its window and ends with status 0.

#include "Tessary/editstudio/kit/StudioColors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace tessary;

TEST(StudioKitGalleryProgram, DrawsBothAppearancesAndEndsWithStatusZeroWhenClosed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess process;
    process.setProgram(QStringLiteral(TESSARY_STUDIO_KIT_EXECUTABLE));
    process.setArguments({QStringLiteral("--out"), home.filePath(QStringLiteral("pictures"))});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start();
    ASSERT_TRUE(process.waitForFinished(120'000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const QImage picture(home.filePath(QStringLiteral("pictures/studio-kit.png")));
    ASSERT_FALSE(picture.isNull());
    // Two columns, each on the Studio's ground of its appearance.
    const int half = picture.width() / 2;
    const QColor dark = picture.pixelColor(4, 4);
    const QColor light = picture.pixelColor(half + 4, 4);
    EXPECT_EQ(dark, namedColor(editstudio::StudioColor::baseFill, ColorScheme::dark));
    EXPECT_EQ(light, namedColor(editstudio::StudioColor::baseFill, ColorScheme::light));
    EXPECT_GT(picture.height(), 600);
}
