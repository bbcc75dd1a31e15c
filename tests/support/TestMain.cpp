// The main of every test executable: marks the run as a test run, keeps widgets offscreen and gives the
// tests a QApplication (and so an event loop) on the main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <dlfcn.h>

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
    // libjpeg comes first: LeakSanitizer's tracer (GCC 12) crashes at the exit leak check when libjpeg's
    // thread-local block arrives later by dlopen, with FFmpeg's libraries that the lazy loader brings in. The
    // program's own start loads no image library before its first paint, so nothing else would load it early.
    (void)dlopen("libjpeg.so.62", RTLD_NOW | RTLD_GLOBAL);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
