#include "Tessary/app/AppTexts.h"
#include "Tessary/app/CommandLine.h"
#include "Tessary/app/LaunchRefusal.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/ProgramRelaunch.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/editlab/cli/FilmRenderCommand.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/BuildInfo.h"
#include "Tessary/platform/DataFolderLock.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/platform/HelperProgram.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/StopSignals.h"
#include "Tessary/ui/WindowSystemOpening.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QThreadPool>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <cstring>
#include <optional>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything is allocated: large replies are read again and again, and memory the allocator keeps for a
    // while is not faulted in anew for each.
    tessary::keepFreedMemoryForReuse();
    // The film render of the command line: no window, no second-instance handoff; it reads its own options.
    if (argc >= 2 && std::strcmp(argv[1], tessary::editlab::kFilmRenderCommand) == 0)
        return tessary::editlab::filmRenderMain(argc, argv, 2, "tessary editlab-render");
    // The rest of the command line is read before any window system is opened: the usage and the version are printed
    // wherever they are asked, and a launch with no display to open on says so and ends instead of letting the window
    // system abort it.
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    switch (tessary::printAsked(arguments)) {
    case tessary::PrintAsked::usage:
        std::fputs(qUtf8Printable(tessary::commandLineUsage()), stdout);
        return 0;
    case tessary::PrintAsked::version:
        std::printf("%s %s\n", tessary::kApplicationName, tessary::buildinfo::kVersion);
        return 0;
    case tessary::PrintAsked::nothing:
        break;
    }
    // The program's log goes to the system's journal, not to the terminal it was started from.
    tessary::routeLogToPlatform();
    const QProcessEnvironment launchEnvironment = QProcessEnvironment::systemEnvironment();
    if (!tessary::namesWindowSystem(arguments, launchEnvironment)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(tessary::noDisplayMessage()));
        return 1;
    }
    // Playback runs on the GStreamer backend (the FFmpeg one of this Qt loses frames on paused seeks); a backend
    // the person chose stays.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // The built-in browser's web views share the program's GL contexts; this must be set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A display that is named but cannot be opened (an X server gone with the ssh login that named it, a Wayland
    // socket without its compositor, a window system not installed) is said in one sentence, and the launch ends.
    std::optional<tessary::WindowSystemOpening> opening(std::in_place, arguments, launchEnvironment);
    QApplication application(argc, argv);
    opening->requireScreen();
    opening.reset();
    // What is left once the application took its own options is the program's: an argument it does not take is named.
    if (const std::optional<QString> refused = tessary::refusedArgumentMessage(QCoreApplication::arguments().mid(1))) {
        std::fprintf(stderr, "tessary: %s\n", qUtf8Printable(*refused));
        return 2;
    }
    QApplication::setApplicationName(QString::fromLatin1(tessary::kApplicationName));
    // Window titles name their screen; the desktop shows them as "Screen — Tessary".
    QApplication::setApplicationDisplayName(QString::fromLatin1(tessary::kApplicationName));
    QApplication::setApplicationVersion(tessary::AppInfo::current().version);
    QApplication::setDesktopFileName(tessary::AppInfo::current().bundleId);

    // One program per person: a launch by the browser with a sign-in callback hands it to the running instance and
    // ends; any other launch that finds one running brings its main window forward and ends. The exit status when
    // the launch was handed over (or cannot be), none when nobody took it.
    const auto handOver = [argc, argv]() -> std::optional<int> {
        switch (tessary::forwardCallbackURLsToRunningInstance(argc, argv)) {
        case tessary::CallbackForwarding::forwarded:
            return 0;
        case tessary::CallbackForwarding::activated:
            std::fprintf(stderr, "tessary: %s\n", qUtf8Printable(tessary::runningProgramActivatedMessage()));
            return 0;
        case tessary::CallbackForwarding::unreachable:
            return tessary::refuseLaunch(tessary::callbackUnreachableMessage(), tessary::callbackUnreachableMessage());
        case tessary::CallbackForwarding::none:
            break;
        }
        return std::nullopt;
    };
    if (const std::optional<int> status = handOver())
        return *status;

    // One program per data folder: a second copy would write its own lists over the first one's. A fresh instance
    // of a restart first waits for the program it replaces to end. Before anything else is made: the environment's
    // settings already write.
    const QString dataFolderPath = tessary::programDataFolder(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), tessary::AppInfo::current().bundleId);
    tessary::DataFolderLock dataFolder = tessary::DataFolderLock::take(dataFolderPath, tessary::takeRestartedFromProcess());
    if (dataFolder.outcome() == tessary::DataFolderLock::Outcome::heldByOther) {
        // The running copy may have begun to listen since the first try, or be starting still (two launches at one
        // instant): it takes this launch over once its hand-over socket listens, if that comes soon. A copy that is
        // quitting takes no hand-over: this launch waits for it to let the folder go, and then runs.
        std::optional<int> status;
        tessary::InstanceWaitServices wait;
        wait.serverName = tessary::callbackHandoffServerName(tessary::AppInfo::current().bundleId);
        wait.handOver = [&status, &handOver] { return (status = handOver()) == 0; };
        wait.takeFolder = [&dataFolder, &dataFolderPath] {
            dataFolder = tessary::DataFolderLock::take(dataFolderPath);
            return dataFolder.outcome() != tessary::DataFolderLock::Outcome::heldByOther;
        };
        wait.waitsForClosing = [] {
            std::fprintf(stderr, "tessary: %s\n", qUtf8Printable(tessary::runningProgramClosingMessage()));
            std::fflush(stderr);
        };
        wait.longest = tessary::kRunningInstanceWait;
        wait.closingLongest = tessary::kClosingInstanceWait;
        int stoppedBy = 0;
        switch (tessary::awaitRunningInstance(wait, &stoppedBy)) {
        case tessary::InstanceWait::handedOver:
            return 0;
        case tessary::InstanceWait::folderFree:
            break;
        case tessary::InstanceWait::toldToStop:
            // Told to stop while it waited: nothing more to say.
            return tessary::exitStatusAfter(stoppedBy, 1);
        case tessary::InstanceWait::closing: {
            const QString sentence = tessary::runningProgramStillClosingMessage();
            return tessary::refuseLaunch(sentence, QStringLiteral("tessary: ") + sentence);
        }
        case tessary::InstanceWait::none: {
            // Already refused (no runtime folder for a callback): nothing more to say.
            if (status)
                return *status;
            // Said on stderr for a terminal, and in a window for a launch from a menu.
            const QString sentence = tessary::dataFolderInUseMessage(dataFolder.folder());
            return tessary::refuseLaunch(sentence, QStringLiteral("tessary: ") + sentence);
        }
        }
    }
    // Held alone, the program's own folders lose the temporary files of saves cut short by an earlier end (a kill in
    // the middle of a library's save), off the main thread; what this run writes meanwhile is newer and stays.
    if (dataFolder.outcome() == tessary::DataFolderLock::Outcome::held) {
        QThreadPool::globalInstance()->start([folders = QStringList{dataFolderPath,
                                                  QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                                      .filePath(tessary::AppInfo::current().bundleId)},
                                                 before = QDateTime::currentDateTimeUtc().addSecs(-2)] {
            for (const QString &folder : folders)
                (void)tessary::keptfiles::removeLeftoverTemporaries(folder, before);
        });
    }
    if (dataFolder.outcome() == tessary::DataFolderLock::Outcome::unavailable)
        std::fprintf(stderr, "tessary: the data folder %s cannot be held for this program alone: %s\n",
            qUtf8Printable(dataFolder.folder()), qUtf8Printable(dataFolder.failure()));

    // The helper programs beside the program: a missing one is named once, and the program still starts.
    for (const QString &line : tessary::missingHelperPrograms(
             {QString::fromLatin1(tessary::kPdfHelperProgram), QString::fromLatin1(tessary::editlab::kFilmRenderProgram)},
             QCoreApplication::applicationDirPath()))
        std::fprintf(stderr, "tessary: %s\n", qUtf8Printable(line));

    return tessary::runProgramToItsEnd(tessary::AppEnvironment::standard());
}
