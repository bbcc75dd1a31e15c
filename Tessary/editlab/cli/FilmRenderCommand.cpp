#include "Tessary/editlab/cli/FilmRenderCommand.h"

#include "Tessary/editlab/cli/SymbolSetImages.h"

#include "Tessary/editlab/looks/LooksLibraries.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/media/MediaLibraries.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/editlab/render/FilmRender.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "Tessary/platform/BuildInfo.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/ProcessEnd.h"
#include "Tessary/ui/WindowSystemOpening.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <pthread.h>

namespace tessary::editlab {

namespace {

constexpr const char *kUsageLine = "usage: %s PROJECT --output FILE.mp4 [--report FILE.json] [--verbose]\n";

int usage(std::FILE *errors, const char *command, const char *problem)
{
    std::fprintf(errors, "%s\n", problem);
    std::fprintf(errors, kUsageLine, command);
    return 2;
}

// Asked with --help or -h: the usage and what the command does, on `out`.
int help(std::FILE *out, const char *command)
{
    std::fprintf(out, kUsageLine, command);
    std::fputs("Renders a Studio project to an MP4 film without a window. The stages and warnings go to stderr, the\n"
               "report to the report file or, without one, to stdout as JSON; --verbose adds the log.\n",
        out);
    return 0;
}

// Log lines of the program, Qt and FFmpeg: on stderr after the category's name with --verbose, else dropped, so
// stderr holds only the stages, warnings and errors.
bool verboseLog = false;

void logMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (!verboseLog)
        return;
    const char *category = context.category != nullptr ? context.category : "default";
    std::fprintf(stderr, "[%s] %s\n", category, qUtf8Printable(message));
    std::fflush(stderr);
}

} // namespace

int runFilmRenderCommand(const QStringList &arguments, std::FILE *out, std::FILE *errors, const char *command,
                         const CancellationToken &cancel)
{
    // The first of --help, -h and --version, wherever it is asked, as the program reads its own.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return help(out, command);
        if (argument == QLatin1String("--version")) {
            // The program's name and version, as `tessary --version` prints them.
            std::fprintf(out, "Tessary %s\n", buildinfo::kVersion);
            return 0;
        }
    }
    QString project;
    QString output;
    QString reportFile;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString &argument = arguments[at];
        if (argument == QLatin1String("--output") || argument == QLatin1String("--report")) {
            if (at + 1 >= arguments.size())
                return usage(errors, command, "An option lacks its file.");
            (argument == QLatin1String("--output") ? output : reportFile) = arguments[++at];
        } else if (argument == QLatin1String("--verbose")) {
            // Taken by filmRenderMain before the application starts.
        } else if (argument.startsWith(QLatin1String("--")) || !project.isEmpty()) {
            return usage(errors, command, "Unknown argument.");
        } else {
            project = argument;
        }
    }
    if (project.isEmpty() || output.isEmpty())
        return usage(errors, command, "A project and an output file are needed.");
    if (!output.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return usage(errors, command, "The output must be an .mp4 file.");

    // The libraries the program loads itself, all asked before anything is read: a missing one is named, not met
    // halfway through the film.
    const QString feature = QStringLiteral("The film render");
    for (const std::optional<QString> &missing : {media::missingFFmpeg(feature), missingPeopleDetector(feature)}) {
        if (missing) {
            std::fprintf(errors, "%s\n", qUtf8Printable(*missing));
            return 1;
        }
    }
    TitleRenderer::installSymbolImages(std::make_shared<SymbolSetImages>());
    try {
        const QFileInfo projectInfo(project);
        const EditRecipe recipe = EditRecipe::readProjectFile(projectInfo.absoluteFilePath());
        EditRenderer renderer(recipe, projectInfo.absolutePath(),
                              [errors](const QString &stage, std::optional<double> fraction) {
                                  if (fraction)
                                      std::fprintf(errors, "%s %.0f%%\n", qUtf8Printable(stage), *fraction * 100);
                                  else
                                      std::fprintf(errors, "%s\n", qUtf8Printable(stage));
                              });
        renderer.setPictureOps(std::make_shared<LooksPictureOps>());
        // What the timeline knows is said before the render starts; what the render finds, once it is done.
        auto told = std::make_shared<QStringList>();
        renderer.setOnWarning([errors, told](const QString &warning) {
            told->append(warning);
            std::fprintf(errors, "Warning: %s\n", qUtf8Printable(warning));
            std::fflush(errors);
        });
        FilmRenderSeams seams;
        seams.scratchFolder = renderScratchRoot();
        const EditRenderReport report =
            renderFilm(renderer, QFileInfo(output).absoluteFilePath(), cancel, seams);
        for (const QString &warning : report.warnings)
            if (!told->contains(warning))
                std::fprintf(errors, "Warning: %s\n", qUtf8Printable(warning));
        const QByteArray json = renderReportJSON(report);
        if (reportFile.isEmpty()) {
            std::fwrite(json.constData(), 1, std::size_t(json.size()), out);
        } else {
            // The report is a file the person names: written whole with the permissions a file there has.
            if (const std::optional<QString> failure =
                    keptfiles::replace(reportFile, json, keptfiles::Access::asBefore)) {
                std::fprintf(errors, "The report could not be written to %s: %s\n", qUtf8Printable(reportFile),
                    qUtf8Printable(*failure));
                return 1;
            }
        }
        return 0;
    } catch (const CancellationError &) {
        std::fprintf(errors, "The render was stopped.\n");
        return kFilmRenderStopped;
    } catch (const EditLabError &error) {
        std::fprintf(errors, "%s\n", qUtf8Printable(error.message()));
    } catch (const EditRecipeError &error) {
        std::fprintf(errors, "%s\n", error.what());
    } catch (const std::exception &error) {
        std::fprintf(errors, "%s\n", error.what());
    }
    return 1;
}

int filmRenderMain(int argc, char *argv[], int firstArgument, const char *command)
{
    // SIGTERM and SIGINT are taken by a thread of their own, not by a handler: it cancels the render, which then
    // removes its files on its way out. Blocked here, before any other thread starts, so every thread leaves them to it.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    CancellationSource stop;
    std::atomic<int> stoppedBy{0};
    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        int signal = 0;
        while (sigwait(&stopping, &signal) == 0 && !finished.load()) {
            stoppedBy.store(signal);
            stop.cancel();
            // The render ends at its next step and removes its files; a step that does not come back (a reader
            // stuck in a file) is not waited for.
            endProcessWithin(kProgramEndBound, 128 + signal);
        }
    });
    const auto endWatcher = [&] {
        finished.store(true);
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
    };

    // No window and no display needed: titles are drawn offscreen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The log is routed before the application starts, so its own start-up lines follow the same rule.
    for (int index = firstArgument; index < argc; ++index)
        verboseLog = verboseLog || std::strcmp(argv[index], "--verbose") == 0;
    qInstallMessageHandler(logMessage);
    if (verboseLog)
        QLoggingCategory::setFilterRules(QStringLiteral("tessary.*=true"));
    int result = 0;
    {
        // A window system chosen in the environment that cannot be opened is said, not aborted on.
        QStringList arguments;
        for (int index = firstArgument; index < argc; ++index)
            arguments.append(QString::fromLocal8Bit(argv[index]));
        std::optional<WindowSystemOpening> opening(std::in_place, arguments, QProcessEnvironment::systemEnvironment());
        const QGuiApplication application(argc, argv);
        opening.reset();
        result = runFilmRenderCommand(QGuiApplication::arguments().mid(firstArgument), stdout, stderr, command,
                                      stop.token());
    }
    endWatcher();
    // A render the signal stopped ends as the shells report a process ended by it.
    if (result == kFilmRenderStopped && stoppedBy.load() != 0)
        return 128 + stoppedBy.load();
    return result;
}

} // namespace tessary::editlab
