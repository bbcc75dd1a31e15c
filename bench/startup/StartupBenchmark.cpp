// Start-up as a person meets it: each round starts a fresh process that composes the program as main() does
// (launch tasks on) over a data folder holding the cached library of an account, with no library and with 43,000
// assets (about 20 MB), opening on the welcome (no credential stored) and signed in (on the main screens), both as a
// first start on this computer (an empty cache folder) and as a person's who has signed in before returns (the
// trends of their last start kept in the cache), on the offscreen platform and on X (a virtual display of its own
// when none is set). Measured
// from the moment the process is started: when main() is reached, when the main window first paints, when the
// cached library is all in the model, and the longest the event loop was held up from the first paint until a
// moment after that. Beside it on each platform, the reference: a bare QMainWindow of the same size in a process
// that links Qt Widgets alone (bench_startup_bare), whose first paint the program's is compared with.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/tools/catalogue/AppTrend.h"
#include "bench/CachedLibrary.h"
#include "bench/ProcessMemory.h"
#include "bench/SignedInProgram.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <time.h>

using namespace tessary;

namespace {

constexpr char kStartedAt[] = "STARTUP_BENCH_STARTED_NS";
constexpr char kBundleId[] = "com.vemaris.tessary.startup-bench";
constexpr char kAccount[] = "bench";

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

AppEnvironment environmentOver(const QString &root)
{
    return bench::programEnvironment(root, QString::fromLatin1(kBundleId), QString::fromLatin1(kAccount));
}

// What a returning person's start finds in the cache folder `cacheHome` (XDG_CACHE_HOME): the trends their last
// start read, twelve with a price for each resolution, kept where the program keeps them, in its language.
void keepTrends(const QString &cacheHome)
{
    QByteArray feed = "{\"trends\": [";
    for (int index = 0; index < 12; ++index) {
        if (index > 0)
            feed += ", ";
        feed += QStringLiteral(R"({"slug": "trend-%1", "title": "Trend %1", "tagline": "Your photo, %1 ways.",
            "aspect_ratio": "9:16", "duration": 8, "photos": [{"label": "You"}], "resolutions": ["480p", "720p"],
            "default_resolution": "480p", "prices": {"480p": %2, "720p": %3},
            "preview": {"video_url": "https://cdn.example.test/trends/%1.mp4",
                        "poster_url": "https://cdn.example.test/trends/%1.jpg"}})")
                    .arg(index + 1)
                    .arg(20 + index * 2.5)
                    .arg(35 + index * 4.25)
                    .toUtf8();
    }
    feed += "]}";
    const TrendsCache cache(
        QDir(QDir(cacheHome).filePath(AppInfo::current().bundleId)).filePath(QStringLiteral("trends")));
    if (!cache.save(*JSONValue::parse(feed).asObject(), AppLanguage::current()))
        qFatal("the kept trends could not be written");
}

// --- One round, in a process of its own.

// The window's first frame: the first paint of the window or of any widget in it (where opaque children cover the
// window, the window itself is not sent a paint for that frame).
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at == 0 && window && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window)
            at = monotonicNanoseconds();
        return QObject::eventFilter(watched, event);
    }
    QWidget *window = nullptr;
    qint64 at = 0;
};

// Prints: ms from the process's start to main(), to the first paint, to the whole library in the model, the
// longest event-loop gap (ms) from the first paint to half a second after the library is in, and the resident
// memory (kB) then, at rest.
int runRound(int argc, char *argv[], const QString &root, int assets, bool signedIn)
{
    const qint64 started = qEnvironmentVariable(kStartedAt).toLongLong();
    const qint64 mainAt = monotonicNanoseconds();
    keepFreedMemoryForReuse(); // as main() does
    QApplication application(argc, argv);
    // On X, the pointer to the screen's far corner, off the window: a virtual display starts with it in the middle,
    // over a Home card, whose loop would then start playing (its player, the media stack) as the window maps, and
    // the memory at rest would be a clip's.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (QScreen *screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen, screen->geometry().bottomRight());
    FirstPaint paint;
    qint64 libraryAt = 0;
    qint64 longestGap = 0;
    qint64 residentKb = 0;
    {
        AppEnvironment environment = environmentOver(root);
        if (signedIn)
            bench::signInOffline(environment);
        Program program(std::move(environment));
        paint.window = &program.window();
        application.installEventFilter(&paint);
        program.start();
        const LibraryState &library = program.model()->library();
        const auto libraryIn = [&] {
            return assets == 0
                || (library.remoteLibraryAssets().size() == std::size_t(assets) && !library.isApplyingSnapshot());
        };
        // A timer that should fire every millisecond: the longest wait between two of its turns is the longest
        // the event loop was held up.
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        qint64 lastTick = 0;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = monotonicNanoseconds();
            if (paint.at != 0 && lastTick != 0)
                longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        ticks.start();
        QElapsedTimer limit;
        limit.start();
        qint64 settledAt = 0;
        // Under a profiler (STARTUP_BENCH_UNTIL_PAINT=1, e.g. in callgrind), the round ends at the first paint.
        const bool untilPaint = qEnvironmentVariableIntValue("STARTUP_BENCH_UNTIL_PAINT") != 0;
        // How long after the library is in the round waits before it counts as at rest: half a second, or longer
        // under a profiler (STARTUP_BENCH_REST_MS), which runs the program many times slower while the network's
        // answers and timers keep the clock's pace.
        const qint64 restMs = qEnvironmentVariableIsSet("STARTUP_BENCH_REST_MS")
            ? qEnvironmentVariableIntValue("STARTUP_BENCH_REST_MS")
            : 500;
        while (limit.elapsed() < 60'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            if (untilPaint && paint.at != 0) {
                // Without the tear-down, which is no part of the start.
                std::printf("%f %f\n", double(mainAt - started) / 1e6, double(paint.at - started) / 1e6);
                std::fflush(stdout);
                std::_Exit(0);
            }
            if (paint.at != 0 && libraryAt == 0 && libraryIn())
                libraryAt = monotonicNanoseconds();
            if (libraryAt != 0 && settledAt == 0)
                settledAt = limit.elapsed();
            if (settledAt != 0 && limit.elapsed() - settledAt > restMs)
                break;
        }
        residentKb = bench::restingResidentKilobytes();
        // Under a heap profiler (STARTUP_BENCH_EXIT_AT_REST=1, e.g. in massif), the round ends at rest: what is
        // allocated then is what the program holds.
        if (qEnvironmentVariableIntValue("STARTUP_BENCH_EXIT_AT_REST") != 0) {
            std::printf("%lld\n", static_cast<long long>(residentKb));
            std::fflush(stdout);
            std::_Exit(0);
        }
    }
    const auto ms = [started](qint64 at) { return at == 0 ? -1.0 : double(at - started) / 1e6; };
    std::printf("%f %f %f %f %lld\n", ms(mainAt), ms(paint.at), ms(libraryAt), double(longestGap) / 1e6,
        static_cast<long long>(residentKb));
    return 0;
}

// --- The runs.

struct Round {
    double mainMs = 0;
    double paintMs = 0;
    double libraryMs = 0;
    double gapMs = 0;
    double residentMiB = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// `cacheHome`, when given, is the round's cache folder (XDG_CACHE_HOME): never the person's own.
Round runProgram(const QString &program, const QStringList &arguments, const QString &platform, const QString &display,
    const QString &cacheHome = QString())
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!cacheHome.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("TESSARY_TEST_RUN"), QStringLiteral("1")); // credentials in memory only
    environment.insert(QString::fromLatin1(kStartedAt), QString::number(monotonicNanoseconds()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(120'000) || child.exitCode() != 0)
        qFatal("a start-up round did not finish");
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (fields.size() != 5)
        qFatal("a start-up round answered badly");
    return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(),
        fields[4].toDouble() / 1024};
}

// How a round opens: on the welcome, signed in for the first time here, or signed in again with the trends of the last
// start kept.
enum class Opening { welcome, fresh, returning };

// A round over `root`; a returning one's cache is `keptCache`, any other's a new empty folder.
Round runInChild(const QString &root, int assets, Opening opening, const QString &keptCache, const QString &platform,
    const QString &display)
{
    const QTemporaryDir emptyCache;
    return runProgram(QStringLiteral("/proc/self/exe"),
        {QStringLiteral("--round"), root, QString::number(assets),
            opening == Opening::welcome ? QStringLiteral("welcome") : QStringLiteral("signed-in")},
        platform, display, opening == Opening::returning ? keptCache : emptyCache.path());
}

// The reference's first paint (ms from its process's start) and its resident memory at rest, medians of `rounds`.
Round bareRound(int rounds, const QString &platform, const QString &display)
{
    std::vector<double> paints, residents;
    for (int i = 0; i < rounds; ++i) {
        const Round round = runProgram(
            QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare"), {}, platform, display);
        paints.push_back(round.paintMs);
        residents.push_back(round.residentMiB);
    }
    Round reference;
    reference.paintMs = median(paints);
    reference.residentMiB = median(residents);
    return reference;
}

// A virtual X display of our own when none is set; none when Xvfb is missing.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            m_name = qEnvironmentVariable("DISPLAY");
            return;
        }
        for (int number = 77; number < 99 && m_name.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            const QString name = QStringLiteral(":%1").arg(number);
            m_server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                       QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                                       QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                return;
            for (int wait = 0; wait < 50 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); ++wait)
                QThread::msleep(100);
            if (m_server.state() == QProcess::Running)
                m_name = name;
        }
    }
    ~VirtualDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }
    [[nodiscard]] const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--round") == 0)
        return runRound(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
            std::strcmp(argv[4], "signed-in") == 0);
    QCoreApplication application(argc, argv);
    // A returning person's cache, for a round run by hand or by scripts/startup-order.sh (XDG_CACHE_HOME=FOLDER).
    if (argc == 3 && std::strcmp(argv[1], "--keep-trends") == 0) {
        keepTrends(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    const int rounds = std::max(1, qEnvironmentVariableIntValue("STARTUP_BENCH_ROUNDS") ?: 5);
    VirtualDisplay display;
    std::printf("%-9s %-9s %7s %7s %15s %17s %17s %22s %9s %14s %9s\n", "platform", "opens on", "assets", "rounds",
        "main() (ms)", "first paint (ms)", "library in (ms)", "longest gap (ms)", "× bare", "at rest (MiB)", "× bare");
    // The reference on each platform, measured again beside each row of the program's.
    const auto bare = [&](const QString &platform) { return bareRound(rounds, platform, display.name()); };
    for (const int assets : {0, 43000}) {
        QTemporaryDir root;
        const QString keptCache = QDir(root.path()).filePath(QStringLiteral("kept-cache"));
        keepTrends(keptCache);
        {
            // What the rounds' settings hold is written here, before them: a round writes no settings of its own.
            AppEnvironment environment = environmentOver(root.path());
            bench::answerUsageQuestion(environment);
            if (assets > 0)
                bench::writeCachedLibrary(environment, QString::fromLatin1(kAccount), bench::cachedLibrary(assets));
        }
        for (const QString &platform : {QStringLiteral("offscreen"), QStringLiteral("xcb")}) {
            if (platform == QStringLiteral("xcb") && display.name().isEmpty()) {
                std::printf("%-9s (no X display and no Xvfb)\n", "xcb");
                continue;
            }
            for (const Opening opening : {Opening::welcome, Opening::fresh, Opening::returning}) {
                std::vector<double> mains, paints, libraries, gaps, residents;
                for (int i = 0; i < rounds; ++i) {
                    const Round round = runInChild(root.path(), assets, opening, keptCache, platform, display.name());
                    mains.push_back(round.mainMs);
                    paints.push_back(round.paintMs);
                    libraries.push_back(round.libraryMs);
                    gaps.push_back(round.gapMs);
                    residents.push_back(round.residentMiB);
                }
                const Round reference = bare(platform);
                std::printf("%-9s %-9s %7d %7d %15.1f %17.1f %17.1f %22.1f %9.2f %14.1f %9.2f\n", qPrintable(platform),
                    opening == Opening::welcome ? "welcome" : opening == Opening::fresh ? "main" : "returning", assets, rounds, median(mains), median(paints), median(libraries),
                    median(gaps), median(paints) / reference.paintMs, median(residents),
                    median(residents) / reference.residentMiB);
                std::printf("%-9s %-9s %7s %7d %15s %17.1f %17s %22s %9s %14.1f\n", qPrintable(platform), "bare", "",
                    rounds, "", reference.paintMs, "", "", "", reference.residentMiB);
                std::fflush(stdout);
            }
        }
    }
    std::printf("(main: signed in, the first start on this computer, its cache empty; returning: signed in again, the "
                "trends of the last start kept in the cache)\n");
    std::printf("(medians; times from the start of the process; the longest gap is the longest the event loop was "
                "held up from the first paint until half a second after the library is in; × bare: the first paint "
                "against a bare QMainWindow's measured right after; at rest: the resident memory half a second after the library "
                "is in, the bare window's half a second after its first paint)\n");
    return 0;
}
