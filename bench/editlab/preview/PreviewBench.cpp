// The preview engine against the decode floor: an exact seek, a paused redraw after a plan adoption, and the
// playback of composition R1 at preview size.
#include "Tessary/editlab/preview/PreviewAudioOutput.h"
#include "Tessary/editlab/preview/PreviewEngine.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include "bench/editlab/FFmpegReference.h"
#include "bench/editlab/R1Composition.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <sched.h>
#include <time.h>

#include <cstdio>
#include <vector>

using namespace tessary;
using namespace tessary::editlab;

namespace {

// Key frames every 2 s: both targets lie 1.5 s after one, 45 frames to decode after the seek.
constexpr double kTargets[] = {3.5, 7.5};

// Makes a media file once and returns its path. The output path is appended last, where ffmpeg
// expects it after the options. A failure ends the process, so callers get a usable path without
// checking. An existing file is taken by name alone, so changed arguments need a new name or a
// deleted file.
QString made(const QDir &folder, const QString &name, const QStringList &arguments)
{
    const QString path = folder.filePath(name);
    if (!QFile::exists(path) && !bench::runFFmpeg(arguments + QStringList{path})) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

// A 10 s test picture at 30 fps with a stereo tone. The 60-frame group, the equal minimum and the
// disabled scene cuts put key frames at exactly 0, 2, 4, 6 and 8 s. kTargets counts on this: 3.5 s
// is frame 105 and its key frame is frame 60. Changing the rate or the group changes how much each
// seek has to decode.
QString clip(const QDir &folder, const QString &name, int frequency, QSize size)
{
    return made(folder, name,
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=10").arg(size.width()).arg(size.height()), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=10").arg(frequency),
                 QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                 QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("60"),
                 QStringLiteral("-keyint_min"), QStringLiteral("60"), QStringLiteral("-sc_threshold"),
                 QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                 QStringLiteral("aac")});
}

// A bare FFmpeg decoder with the preview's two threads: seek to the key frame before the target and decode up to
// the target's frame, nothing converted.
class DecodeFloor {
public:
    // Opens the file and its best video stream once, so that seekAndDecode times neither opening
    // nor probing. A file or codec that cannot be opened ends the process.
    explicit DecodeFloor(const QString &path)
    {
        if (avformat_open_input(&m_format, path.toUtf8().constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0)
            std::exit(1);
        const AVCodec *codec = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        m_context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_context, m_format->streams[m_stream]->codecpar);
        // Must be set before avcodec_open2, which sets up the decoder's threads.
        m_context->thread_count = 2;
        if (avcodec_open2(m_context, codec, nullptr) < 0)
            std::exit(1);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
    }
    ~DecodeFloor()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
        avformat_close_input(&m_format);
    }

    // Seconds from the seek to the frame at `seconds` decoded.
    double seekAndDecode(double seconds)
    {
        const AVStream *stream = m_format->streams[m_stream];
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        // Turns seconds into the stream's own time units, rounded to the nearest and shifted by
        // the stream's first timestamp. With a time base of 1/15360 and a start of 0, 3.5 s
        // becomes 53760. A stream without a start time counts as starting at 0, since
        // AV_NOPTS_VALUE is a marker and not a time.
        const int64_t target = start + int64_t(seconds / av_q2d(stream->time_base) + 0.5);
        QElapsedTimer timer;
        timer.start();
        // The backward flag picks a key frame at or before the target; without it the seek could
        // land after the target, and the frames in between would never be decoded.
        av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD);
        // Drops what the decoder still holds from the previous round. After a seek to 7.5 s, a
        // leftover frame from there would pass the test for 3.5 s at once and make the floor far
        // too short.
        avcodec_flush_buffers(m_context);
        for (;;) {
            // The targets lie well before the clip's 10 s end, so the loop is normally left by the
            // return below and not here.
            if (av_read_frame(m_format, m_packet) < 0)
                break;
            // Sound packets are read and dropped; reading past them is part of the measured time.
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_context, m_packet);
            av_packet_unref(m_packet);
            // Takes out all frames that are ready before the next packet is sent, as the decoder
            // may refuse input while its output is full. With two threads, frames can come out
            // some packets later than they went in.
            while (avcodec_receive_frame(m_context, m_frame) == 0) {
                // Read before the unref, which resets the frame's fields.
                const int64_t pts = m_frame->best_effort_timestamp;
                av_frame_unref(m_frame);
                // One time unit of slack, so that a timestamp rounded just below the target still
                // counts as the target's frame.
                if (pts >= target - 1)
                    return double(timer.nsecsElapsed()) / 1e9;
            }
        }
        return double(timer.nsecsElapsed()) / 1e9;
    }

private:
    // Must start as null: avformat_open_input allocates the context itself when it is given a null
    // pointer.
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_context = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = 0;
};

// The standard environment with its sound output replaced, so that no run depends on a sound
// device. The seeks and redraws pass false for the timer, the playback passes true.
PreviewEngineEnvironment benchEnvironment(bool timer)
{
    PreviewEngineEnvironment environment = PreviewEngineEnvironment::standard();
    environment.makeAudioOutput = [] { return std::make_unique<NullAudioOutput>(); };
    environment.timer = timer;
    return environment;
}

// Turns the event loop until the sink has a new frame; the seconds it took from `timer`'s start.
double untilFrame(PreviewEngine &engine, const QElapsedTimer &timer)
{
    // Call this straight after asking for a frame, without turning the event loop in between: a
    // signal sent before the connection is missed, and the wait has no time limit. The loop is the
    // connection's context, so the connection goes away with it and later frames cannot reach a
    // destroyed loop.
    QEventLoop loop;
    QObject::connect(&engine.frameSink(), &PreviewFrameSink::frameChanged, &loop, &QEventLoop::quit);
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Rebuilds the engine for the recipe and turns the event loop until there is a session and the
// status text is empty, for at most 60 s. Only the session decides the result; the status is what
// gets printed when there is none. Both measurements call this first, so preparation stays out of
// their times.
bool ready(PreviewEngine &engine, const EditRecipe &recipe)
{
    engine.rebuild(recipe, QDir::rootPath());
    QElapsedTimer waited;
    waited.start();
    while (!(engine.hasSession() && engine.status().isEmpty()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!engine.hasSession())
        std::fprintf(stderr, "the preview was not prepared: %s\n", qPrintable(engine.status()));
    return engine.hasSession();
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 20;
    bool pinned = false;
    bool large = false;
    // Anything that is not one of the two flags is read as the number of rounds, 3 at the least.
    // Text that is not a number parses as 0 and so also gives 3.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--pinned")
            pinned = true;
        else if (QByteArray(argv[i]) == "--4k")
            large = true;
        else
            rounds = std::max(3, QString::fromLocal8Bit(argv[i]).toInt());
    }
    // 4096 × 2160 sources and film on four cores; 1080p on two.
    const QSize size = large ? QSize(4096, 2160) : QSize(1920, 1080);
    const int coreCount = large ? 4 : 2;
    // Before Qt counts the cores: its pools size themselves by the cores this process may use.
    if (pinned) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        for (int core = 0; core < coreCount; ++core)
            CPU_SET(core, &cores);
        // The 0 stands for the calling thread. Threads and child processes started later inherit
        // its mask, which is why this has to come before the application and the engine exist.
        sched_setaffinity(0, sizeof(cores), &cores);
    }
    // The cores this process may use (`taskset -c` pins from outside as well as --pinned does).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    const int usable = CPU_COUNT(&allowed);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    folder.mkpath(QStringLiteral("."));
    // The 1080p clips keep their first names (made once, kept between runs).
    const QString stem = large ? QStringLiteral("preview-4k-clip%1.mp4") : QStringLiteral("preview-clip%1.mp4");
    // The 4K clips have names of their own because made() looks only at the name: with shared
    // names, a --4k run would pick up the 1080p files.
    const QString clips[] = {clip(folder, stem.arg(1), 330, size), clip(folder, stem.arg(2), 440, size),
                             clip(folder, stem.arg(3), 550, size)};
    const QString title = made(folder, QStringLiteral("r1-title.png"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=yellow:size=600x120"), QStringLiteral("-frames:v"),
                                QStringLiteral("1")});

    // The decode floor.
    std::vector<double> floor;
    {
        // The block closes the decoder before an engine is built, so its threads and buffers are
        // gone when the engine is timed.
        DecodeFloor decoder(clips[0]);
        // Alternating between 3.5 s and 7.5 s makes each round a real jump, with the same distance
        // from key frame to target. The engine's seeks below use the same sequence, which makes
        // the two medians comparable.
        for (int i = 0; i < rounds; ++i)
            floor.push_back(decoder.seekAndDecode(kTargets[i % 2]));
    }
    const double floorSeconds = bench::median(floor);

    // Exact seeks and paused redraws on one clip drawn at preview size.
    EditRecipe single;
    EditRecipe::Segment segment;
    segment.file = clips[0];
    single.segments.append(segment);
    single.output = EditRecipe::Output{qint64(size.width()), qint64(size.height()), qint64(30), {}};
    std::vector<double> seeks;
    std::vector<double> redraws;
    {
        PreviewEngine engine(benchEnvironment(false));
        if (!ready(engine, single))
            return 1;
        // The clock starts before the call, so the time covers the whole way from seek() to the
        // sink's signal.
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            engine.seek(kTargets[i % 2], 0);
            seeks.push_back(untilFrame(engine, timer));
        }
        // The engine is still paused at the last seek's target. The background alternates between
        // two colours, so every adopted plan differs from the one before it. The plan has to be
        // adopted before the redraw is asked for, or the redraw would show the old one.
        for (int i = 0; i < rounds; ++i) {
            EditRecipe changed = single;
            changed.background = i % 2 ? QStringLiteral("#101010") : QStringLiteral("#202020");
            QElapsedTimer timer;
            timer.start();
            if (!engine.adoptPlan(changed))
                return 1;
            engine.redrawPausedFrame();
            redraws.push_back(untilFrame(engine, timer));
        }
    }
    const double seekSeconds = bench::median(seeks);
    const double redrawSeconds = bench::median(redraws);

    // Playback of R1.
    const EditRecipe r1 = bench::r1Pictures({clips[0], clips[1], clips[2]}, title, size);
    double drawnRate = 0;
    double shownRate = 0;
    double processorPerFrame = 0;
    {
        PreviewEngine engine(benchEnvironment(true));
        if (!ready(engine, r1))
            return 1;
        quint64 shown = 0;
        QObject::connect(&engine.frameSink(), &PreviewFrameSink::frameChanged, [&] { ++shown; });
        // Frames drawn while the engine was being prepared are subtracted below, so that they do
        // not raise the playback's figures.
        const qint64 drawnBefore = engine.framesDrawnAhead();
        // The processor time the whole process spends per frame drawn: less swayed by other work on the machine
        // than the rate (which on a busy machine shares its cores).
        timespec processorBefore{};
        // This clock adds up the time of all threads in the process, so it can advance faster than
        // the wall clock: by up to 2 s per second on two cores.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processorBefore);
        QElapsedTimer timer;
        timer.start();
        engine.play();
        QEventLoop loop;
        QTimer::singleShot(12000, &loop, &QEventLoop::quit);
        loop.exec();
        // The film position reached, which falls behind the wall clock when playback cannot keep
        // up. It is read before pause(), as is the processor clock, so that stopping adds nothing
        // to either.
        const double played = engine.currentTime();
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        timespec processorAfter{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processorAfter);
        engine.pause();
        // The nanosecond part may be negative and the sum still holds: from 1.9 s to 3.1 s gives 2
        // - 0.8 = 1.2 s.
        const double processor = double(processorAfter.tv_sec - processorBefore.tv_sec) +
                                 double(processorAfter.tv_nsec - processorBefore.tv_nsec) / 1e9;
        // The lower limit of 1 avoids a division by zero when no frame was drawn.
        processorPerFrame = processor / double(std::max<qint64>(1, engine.framesDrawnAhead() - drawnBefore));
        // Drawn frames are set against film time, shown frames against wall time. At 30 fps, 12 s
        // of film are 360 frames, so 396 drawn give 1.10, while 342 signals in 12 s of wall time
        // give 0.95.
        drawnRate = double(engine.framesDrawnAhead() - drawnBefore) / (played * 30);
        shownRate = double(shown) / wall / 30;
    }

    std::printf("preview (%d cores%s, %d rounds, %dx%d sources and film drawn at preview size)\n", usable,
                pinned ? (large ? ": 0 to 3" : ": 0 and 1") : "", rounds, size.width(), size.height());
    std::printf("  decode floor (seek + decode, 1.5 s after a key frame)  %8.1f ms\n", floorSeconds * 1000);
    // The targets are multiples of the floor, so they carry over between machines: with a floor of
    // 80 ms, a seek may take 100 ms and a redraw 20 ms.
    std::printf("  exact seek, call to frame in the sink                   %8.1f ms  %.2fx floor (target <= 1.25)\n",
                seekSeconds * 1000, seekSeconds / floorSeconds);
    std::printf("  paused redraw after a plan adoption                     %8.1f ms  %.2fx floor (target <= 0.25)\n",
                redrawSeconds * 1000, redrawSeconds / floorSeconds);
    std::printf("  R1 playback: frames drawn per film frame                %8.2fx (target >= 1.0)\n", drawnRate);
    std::printf("  R1 playback: frames reaching the sink per film frame    %8.2fx\n", shownRate);
    // The printed limit is the processor time available per film frame: two cores give 2 × 1000 /
    // 30 = 66.7 ms, four give 133.3 ms. A frame that costs more cannot be drawn at 30 fps on those
    // cores.
    std::printf("  R1 playback: processor time per frame drawn             %8.1f ms (%d cores: %.1f ms a frame keeps pace)\n",
                processorPerFrame * 1000, usable, usable * 1000.0 / 30);
    return 0;
}
