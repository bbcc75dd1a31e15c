// The home screen left alone: the whole program composed as main() does, signed in (no request reaches a
// server), its window at 1440 × 900 in front, on Home with twelve reels on the reel wall, for 10 s; beside four
// StyleLoopPlayers in a bare window of the same size playing the clips the wall plays, at the wall's card size. Both
// are measured in CPU time of the whole process (every decoding thread included) after their loops have shown
// their first frames and two more seconds have passed. The target: Home within 1.3 × the bare players' CPU time.
// Then the program's window is hidden for as long (target: no CPU time at all while it is), its loops held where
// they were, and shown again (they go on, each from its own frame).
//   bench_home_idle            # QT_QPA_PLATFORM=offscreen without a display; HOME_IDLE_SECONDS=N to measure longer
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/home/HomeReels.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/model/AppModel.h"
#include "bench/BuiltInOnlySource.h"
#include "bench/SignedInProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace tessary;

namespace {

constexpr int kReels = 12;
constexpr int kPlayers = kMaxPlayingReelLoops;
// The reel wall's loop inside its 186 × 330 card.
constexpr QSize kLoopSize(184, 328);

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop (sleeping while there is nothing to do) for `ms`.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, at most `ms`; whether it held.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        runFor(50);
    }
    return true;
}

// CPU seconds spent while the event loop ran for `seconds`.
double measure(int seconds)
{
    const double before = cpuSeconds();
    runFor(seconds * 1000);
    return cpuSeconds() - before;
}

// A vertical 720 × 1280 H.264 loop of 8 s at 30 frames a second, as the service's reels are, tinted by `index`
// so that no two clips are alike.
QUrl makeClip(const QTemporaryDir &folder, int index)
{
    const QString path = folder.filePath(QStringLiteral("reel-%1.mp4").arg(index));
    QProcess::execute(QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=720x1280:rate=30:duration=8"),
            QStringLiteral("-vf"), QStringLiteral("hue=h=%1").arg(index * 30), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), path});
    if (!QFile::exists(path))
        qFatal("the ffmpeg tool made no clip");
    return QUrl::fromLocalFile(path);
}

struct Run {
    double cpu = 0;
    int playing = 0;
    // Home only: with the window hidden, and the loops that went on once it was shown again.
    double hiddenCpu = 0;
    int held = 0;
    int wentOn = 0;
};

Run bareWindow(const std::vector<QUrl> &clips, int seconds)
{
    QWidget window;
    window.resize(1440, 900);
    std::vector<StyleLoopPlayer *> players;
    for (int index = 0; index < kPlayers; ++index) {
        auto *player = new StyleLoopPlayer(clips[std::size_t(index)], true, &window);
        player->setGeometry(24 + index * (kLoopSize.width() + 14), 200, kLoopSize.width(), kLoopSize.height());
        players.push_back(player);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    const auto shown = [&] {
        int count = 0;
        for (StyleLoopPlayer *player : players)
            count += player->surfaceShown() ? 1 : 0;
        return count;
    };
    if (!runUntil([&] { return shown() == kPlayers; }, 20'000))
        qFatal("the bare players showed no frames");
    runFor(2000);
    Run run;
    run.cpu = measure(seconds);
    run.playing = shown();
    return run;
}

Run home(const std::vector<QUrl> &clips, int seconds)
{
    QTemporaryDir root;
    AppEnvironment environment = AppEnvironment::forTests(root.path());
    environment.appInfo.bundleId = QStringLiteral("com.vemaris.tessary.home-idle-bench");
    environment.configurationSource = std::make_shared<bench::BuiltInOnlySource>();
    bench::useRealClocks(environment);
    bench::signInOffline(environment);
    Program program(std::move(environment));
    AppModel *model = program.model();
    if (!model)
        qFatal("the program could not be composed");
    program.window().resize(1440, 900);
    program.start();
    model->setRequiresWelcome(false);
    model->setShowsFirstFilmIntro(false);
    QApplication::setActiveWindow(&program.window());
    HomeView *view = nullptr;
    if (!runUntil([&] { return (view = qobject_cast<HomeView *>(program.window().root().detail())) != nullptr; }, 20'000))
        qFatal("the signed-in program did not open on Home");
    // The reels as the configuration would list them, their clips on this computer instead of the service's hosts.
    std::vector<HomeReel> reels;
    for (int index = 0; index < kReels; ++index) {
        HomeReel reel;
        reel.id = QStringLiteral("reel-%1").arg(index);
        reel.title = QStringLiteral("A lighthouse keeper's last night, part %1").arg(index + 1);
        reel.idea = QStringLiteral("A lighthouse keeper's last night before the light goes automatic");
        reel.director = QStringLiteral("default");
        reel.seconds = 40;
        reel.loop = clips[std::size_t(index)];
        reels.push_back(reel);
    }
    HomeReelWall *wall = view->reelWall();
    wall->setReels(reels);
    const auto shown = [&] {
        int count = 0;
        for (int index = 0; index < kReels; ++index) {
            StyleLoopPlayer *loop = wall->loopPlayer(index);
            count += loop && loop->engine() && loop->isPlaying() && loop->surfaceShown() ? 1 : 0;
        }
        return count;
    };
    if (!runUntil([&] { return shown() == kPlayers; }, 20'000))
        qFatal("the reel wall played %d loops, not %d", shown(), kPlayers);
    runFor(2000);
    Run run;
    run.cpu = measure(seconds);
    run.playing = wall->reels().size() == std::size_t(kReels) ? shown() : -1;

    // Hidden: every loop paused where it is, its decoder kept.
    std::vector<PlayerEngine *> engines;
    for (int index = 0; index < kReels; ++index)
        if (StyleLoopPlayer *loop = wall->loopPlayer(index); loop && loop->engine() && loop->isPlaying())
            engines.push_back(loop->engine());
    program.window().hide();
    runFor(1000);
    run.hiddenCpu = measure(seconds);
    for (int index = 0; index < kReels; ++index)
        if (StyleLoopPlayer *loop = wall->loopPlayer(index); loop && loop->engine() && !loop->isPlaying())
            run.held += 1;
    program.window().show();
    QApplication::setActiveWindow(&program.window());
    runUntil([&] { return shown() == kPlayers; }, 20'000);
    for (int index = 0; index < kReels; ++index)
        if (StyleLoopPlayer *loop = wall->loopPlayer(index); loop && loop->isPlaying()
            && std::find(engines.begin(), engines.end(), loop->engine()) != engines.end())
            run.wentOn += 1;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Credentials stay in memory.
    qputenv("TESSARY_TEST_RUN", "1");
    QApplication application(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("HOME_IDLE_SECONDS") > 0 ? qEnvironmentVariableIntValue("HOME_IDLE_SECONDS") : 10;
    QTemporaryDir folder;
    std::vector<QUrl> clips;
    for (int index = 0; index < kReels; ++index)
        clips.push_back(makeClip(folder, index));

    const Run reference = bareWindow(clips, seconds);
    const Run ours = home(clips, seconds);
    std::printf("four bare StyleLoopPlayers: %.2f s CPU in %d s, %d playing\n", reference.cpu, seconds, reference.playing);
    std::printf("Home with %d reels:         %.2f s CPU in %d s, %d playing\n", kReels, ours.cpu, seconds, ours.playing);
    std::printf("ratio %.2f (target at most 1.3)\n", reference.cpu > 0 ? ours.cpu / reference.cpu : 0.0);
    std::printf("Home hidden:                %.2f s CPU in %d s (target 0), %d loops held; shown again, %d went on with "
                "their own players\n",
        ours.hiddenCpu, seconds, ours.held, ours.wentOn);
    return 0;
}
