// CPU time of playing 10 s of a 1080p30 clip in our VideoSurface (frames painted from the sink) beside Qt's own
// QVideoWidget, each in a window of its own, with the frames that reached the sink counted (a dropped frame is one
// the sink never saw). The target: the surface within 1.5 × the widget's CPU time, with no dropped frames.
//   bench_video_surface [platform-independent: runs under the offscreen platform too]
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/VideoSurface.h"
#include "bench/media/TestClip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <cstdio>
#include <sys/resource.h>

using namespace tessary;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double cpu = 0;
    int frames = 0;
};

// Plays until the end and returns the CPU time spent and the frames the sink saw.
Run play(QMediaPlayer &player, QVideoSink *sink)
{
    Run run;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [&run](const QVideoFrame &frame) {
        run.frames += frame.isValid() ? 1 : 0;
    });
    bool ended = false;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player, [&ended](QMediaPlayer::MediaStatus status) {
        ended = ended || status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia;
    });
    const double before = cpuSeconds();
    player.play();
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 30'000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    run.cpu = cpuSeconds() - before;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip-1080p30.mp4"));
    bench::makeTestClip1080p(clip, 10);

    QtPlayerEngine engine;
    VideoSurface surface;
    surface.resize(960, 540);
    surface.setVideoSink(engine.videoSink());
    surface.show();
    engine.setSource(QUrl::fromLocalFile(clip));
    const Run ours = play(engine.mediaPlayer(), engine.videoSink());
    surface.hide();

    QMediaPlayer reference;
    QVideoWidget widget;
    widget.resize(960, 540);
    reference.setVideoOutput(&widget);
    widget.show();
    reference.setSource(QUrl::fromLocalFile(clip));
    const Run theirs = play(reference, widget.videoSink());

    std::printf("VideoSurface: %.2f s CPU, %d frames\nQVideoWidget: %.2f s CPU, %d frames\nratio %.2f\n", ours.cpu,
                ours.frames, theirs.cpu, theirs.frames, theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0.0);
    return 0;
}
