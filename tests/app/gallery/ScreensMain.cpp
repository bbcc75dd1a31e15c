// tessary-screens: the gallery of the program's screens (scripts/screens.sh, `make screens`).
//
//   tessary-screens --out DIR [--settle MS] [--timeout S] [--part K/N] [--only ID-START]
//
// Needs a stand-in started with --seed and its variables (VEMARIS_QA_ENDPOINT, VEMARIS_QA_KEY_FILE, and
// QASERVICE_CA_FILE for seeded media on its https listener). Runs offscreen on a 1440x900 screen, with folders, settings
// and credentials of its own (never the person's), and without the session bus. Writes DIR/<kind>-<id>.<dark|light>.png
// for every place of the view catalogue, DIR/index.html and the program's messages in DIR/gallery.log. Exit status 0
// when every picture was written and none is blank, 1 otherwise. DIR/accessibility.txt lists the controls on show at
// each place that a screen reader finds without a name or sharing one with their siblings. With --part, only the
// K-th of every N places and scenes (both appearances of each): N runs with K = 1 .. N picture the whole gallery
// between them. With --only, only the places and scenes whose id starts with ID-START ("studioLibrary."), or with
// any of several separated by commas.
#include "Tessary/app/Program.h"
#include "Tessary/app/AppTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/FreedMemory.h"
#include "tests/app/gallery/ScreenGallery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

using namespace tessary;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tessary-screens --out DIR [--settle MS] [--timeout S] [--part K/N] [--only ID-START]\n");
    return 2;
}

// Folders of this run only: the program's data, settings, caches and its single-instance socket stay here.
void useFoldersOf(const QTemporaryDir &home)
{
    const QDir root(home.path());
    for (const char *name : {"data", "config", "cache", "state", "runtime"})
        QDir().mkpath(root.filePath(QString::fromLatin1(name)));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    // A Downloads folder of its own, whatever the machine has (the chat model's folders list it).
    QDir().mkpath(root.filePath(QStringLiteral("Downloads")));
    QFile dirs(root.filePath(QStringLiteral("config/user-dirs.dirs")));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(root.filePath(QStringLiteral("Downloads"))) + "\"\n");
}

// An offscreen screen of the main window's size, so that windows and sheets place themselves as on a desktop.
void useOffscreenScreen(const QTemporaryDir &home)
{
    const QString config = QDir(home.path()).filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(R"({"screens": [{"name": "gallery", "x": 0, "y": 0, "width": 1440, "height": 900,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

// The program's own messages (its logging, Qt's notes on what the offscreen platform lacks) go to the log file;
// critical ones also to standard error.
QFile *g_log = nullptr;

void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = (context.category && std::strcmp(context.category, "default") != 0
                                    ? QByteArray(context.category) + ": "
                                    : QByteArray())
        + message.toUtf8() + '\n';
    if (g_log)
        g_log->write(line);
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fputs(line.constData(), stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    keepFreedMemoryForReuse();
    gallery::GalleryOptions options;
    for (int index = 1; index < argc; ++index) {
        const bool hasValue = index + 1 < argc;
        if (std::strcmp(argv[index], "--out") == 0 && hasValue)
            options.folder = QString::fromLocal8Bit(argv[++index]);
        else if (std::strcmp(argv[index], "--settle") == 0 && hasValue)
            options.settle = std::chrono::milliseconds(std::stoi(argv[++index]));
        else if (std::strcmp(argv[index], "--timeout") == 0 && hasValue)
            options.readyTimeout = std::chrono::seconds(std::stoi(argv[++index]));
        else if (std::strcmp(argv[index], "--only") == 0 && hasValue)
            options.only = QString::fromLocal8Bit(argv[++index]);
        else if (std::strcmp(argv[index], "--part") == 0 && hasValue) {
            const auto part = gallery::parsePart(QString::fromLocal8Bit(argv[++index]));
            if (!part)
                return usage();
            std::tie(options.part, options.parts) = *part;
        }
        else
            return usage();
    }
    if (options.folder.isEmpty())
        return usage();
    if (qEnvironmentVariableIsEmpty("VEMARIS_QA_ENDPOINT") || qEnvironmentVariableIsEmpty("VEMARIS_QA_KEY_FILE")) {
        std::fprintf(stderr, "tessary-screens: VEMARIS_QA_ENDPOINT and VEMARIS_QA_KEY_FILE must name a stand-in "
                             "started with --seed (scripts/screens.sh starts one)\n");
        return 2;
    }

    if (!QDir().mkpath(options.folder)) {
        std::fprintf(stderr, "tessary-screens: cannot make %s\n", qUtf8Printable(options.folder));
        return 1;
    }
    QFile log(QDir(options.folder).filePath(QStringLiteral("gallery.log")));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        g_log = &log;
        qInstallMessageHandler(logMessage);
    }
    // Before the file closes, messages go back to Qt's own handler.
    struct LogEnd {
        ~LogEnd()
        {
            qInstallMessageHandler(nullptr);
            g_log = nullptr;
        }
    } logEnd;

    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "tessary-screens: cannot make a temporary folder\n");
        return 1;
    }
    useFoldersOf(home);
    useOffscreenScreen(home);
    // A test run: credentials in memory only, no launch tasks, no language restart, no desktop appearance.
    qputenv("TESSARY_TEST_RUN", "1");
    // Nothing reaches the person's desktop (notices, the launcher badge, the appearance portal).
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");

    // As the program: the built-in browser's web views share the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationName));
    // Seeded media on the stand-in's https listener come with its test certificate (those on its plain http
    // listener need nothing).
    if (const QString ca = qEnvironmentVariable("QASERVICE_CA_FILE"); !ca.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(ca);
        QSslConfiguration::setDefaultConfiguration(ssl);
    }

    try {
        const QString folder = QDir(options.folder).absolutePath();
        options.folder = folder;
        const std::vector<gallery::GalleryPicture> pictures =
            gallery::runScreenGallery([] { return AppEnvironment::standard(); }, options);
        gallery::writeContactSheet(folder, pictures);
        const qsizetype nameFaults = gallery::writeNameFaults(folder, pictures);
        int blank = 0;
        for (const gallery::GalleryPicture &picture : pictures) {
            if (picture.blank) {
                ++blank;
                std::fprintf(stderr, "tessary-screens: %s is blank\n", qUtf8Printable(picture.file));
            }
        }
        std::printf("screens: %zu pictures (%zu places in 2 appearances) in %s, contact sheet %s\n", pictures.size(),
            pictures.size() / 2, qUtf8Printable(folder), qUtf8Printable(QDir(folder).filePath(QStringLiteral("index.html"))));
        std::printf("screens: %lld controls named wrongly, in %s\n", static_cast<long long>(nameFaults),
            qUtf8Printable(QDir(folder).filePath(QStringLiteral("accessibility.txt"))));
        return blank == 0 ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tessary-screens: %s (the program's messages: %s)\n", error.what(),
            qUtf8Printable(log.fileName()));
        return 1;
    }
}
