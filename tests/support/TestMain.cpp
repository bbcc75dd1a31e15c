// The main of every test executable: marks the run as a test run, keeps widgets offscreen and gives the
// tests a QApplication (and so an event loop) on the main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    qputenv("TESSARY_TEST_RUN", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Playback on the backend the program uses (see main()).
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Keep whatever a test writes through QStandardPaths out of the person's own folders.
    QStandardPaths::setTestModeEnabled(true);

    // The built-in browser's web engine: GL contexts shared as the program does, and no GPU offscreen.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
