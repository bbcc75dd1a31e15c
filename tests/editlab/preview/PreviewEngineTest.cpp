// The preview engine on a manual clock: sessions swapped in at the playhead or kept out (cancelled, outdated,
// failed, not ready), scrub coalescing, paused redraws from kept frames, the clock from the sound or the steady
// clock, frames in order at 720p, the end of the film, an emptied preview, and one exact seek through real files.

#include "Tessary/editlab/cli/SymbolSetImages.h"
#include "Tessary/editlab/preview/PreviewAudioOutput.h"
#include "Tessary/editlab/preview/PreviewEngine.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/editlab/preview/PreviewSession.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/ClipFrames.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"

#include "tests/editlab/support/TestMediaKit.h"
#include "tests/editlab/support/TitledFrames.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace tessary::editlab {
namespace {

// Two frames at 30 a second. The scrub test expects it to reach the reader as 3200 ticks.
constexpr double kScrubTolerance = 2.0 / 30;

// What the level-coded readers of a test were asked, and the gate that holds them.
struct ReaderLog {
    // Guards the log, because readers fill it on worker threads while the test looks at it from
    // its own.
    std::mutex mutex;
    std::condition_variable gate;
    bool holding = false;
    // Raised before the wait at the gate and lowered after it, so a value of 1 while holding means
    // that a worker is stopped inside frames().
    int held = 0;
    // When set, a read that has passed the gate throws this as a media error and leaves no entry
    // in `decoded`.
    std::optional<QString> failure;
    // Time and tolerance of each read that got past the gate without failing, in the order they
    // were served.
    QList<std::pair<Ticks, Ticks>> decoded;
    int keptReads = 0;
    int opened = 0;
    int closed = 0;
    // With a key frame every `keyInterval` frames the reader says where they are and moves `clock` on by
    // `perFrame` for each frame it decodes: on from the last one read, or from the key frame before the one asked for.
    int keyInterval = 0;
    std::chrono::milliseconds perFrame{0};
    std::shared_ptr<TestClock> clock;

    void hold()
    {
        const std::lock_guard guard(mutex);
        holding = true;
    }
    void release()
    {
        {
            const std::lock_guard guard(mutex);
            holding = false;
        }
        // Notifying after the lock is dropped lets the woken readers take the mutex straight away.
        gate.notify_all();
    }
    // Runs the callable under the lock and returns its result by value, so a list is copied before
    // the lock goes. The mutex is not recursive: the callable must not call read(), hold() or
    // release() itself.
    template<typename Read>
    auto read(Read reading)
    {
        const std::lock_guard guard(mutex);
        return reading();
    }
};

// Uniform pictures whose red value is the clip's frame number at 30 a second and whose green is its id × 40.
class LevelReader final : public PreviewFrameReader {
public:
    // The opened and closed counts let a test see when a session's reader has been created and
    // when it has been let go.
    LevelReader(const EditRenderer::Timeline &timeline, std::shared_ptr<ReaderLog> log)
        : m_timeline(timeline), m_log(std::move(log))
    {
        m_log->read([&] { return ++m_log->opened; });
    }
    ~LevelReader() override
    {
        m_log->read([&] { return ++m_log->closed; });
    }

    // Passes the gate, then fails or logs the request, then moves the clock by the pretended
    // decoding time, and last paints one picture for each clip that covers the time. The pictures
    // are kept for keptFrames().
    SourceFrames frames(const EditLabFramePlan::Content &, Ticks time, Ticks tolerance) override
    {
        {
            std::unique_lock guard(m_log->mutex);
            ++m_log->held;
            // The wait gives up the mutex, so the test can read `held` and call release() while
            // the worker stands here.
            m_log->gate.wait(guard, [&] { return !m_log->holding; });
            --m_log->held;
            if (m_log->failure)
                throw EditLabError::media(*m_log->failure);
            m_log->decoded.append({time, tolerance});
        }
        if (m_log->keyInterval > 0) {
            const qint64 frame = time * 30 / ticksPerSecond;
            const qint64 key = frame / m_log->keyInterval * m_log->keyInterval;
            // Counts the frames a real decoder would go through. With a key frame every 10 and
            // frame 4 read last, frame 5 costs 1, frame 34 costs 5 (30 to 34) and frame 50 costs
            // 1. Reading the same frame again costs 0, and going back starts from the key frame
            // before the target.
            const qint64 decoded = m_last >= 0 && frame >= m_last && key <= m_last ? frame - m_last : frame - key + 1;
            m_last = frame;
            if (m_log->clock)
                m_log->clock->advance(m_log->perFrame * decoded);
        }
        SourceFrames frames;
        for (const EditRenderer::Visual &visual : m_timeline.segments) {
            // The end counts as inside, so a seek to the very end of the film still has a picture.
            // At a cut between two clips both deliver one.
            if (time < visual.range.start || time > visual.range.end())
                continue;
            const qint64 index = ClipFrames::sourceTimeOf(visual, time) * 30 / ticksPerSecond;
            QImage image(visual.size, QImage::Format_RGBA8888_Premultiplied);
            // Red holds 8 bits, so the frame number wraps to 0 at frame 256, a little after 8.5 s
            // of a clip. Expected indexes have to stay below that.
            image.fill(QColor(int(index % 256), visual.id * 40, 0));
            frames.emplace(visual.id, image);
        }
        m_kept = frames;
        return frames;
    }
    // Hands back the pictures of the last frames() call whatever time is asked for, without the
    // gate, the failure or an entry in `decoded`. That is how a test tells a redraw from a new
    // decode.
    SourceFrames keptFrames(const EditLabFramePlan::Content &, Ticks) override
    {
        m_log->read([&] { return ++m_log->keptReads; });
        return m_kept;
    }
    std::optional<Ticks> keyFrameAtOrAfter(const EditLabFramePlan::Content &, Ticks time) override
    {
        if (m_log->keyInterval <= 0)
            return std::nullopt;
        const Ticks interval = Ticks(m_log->keyInterval) * ticksPerSecond / 30;
        // Rounds up to a multiple of the interval: with a key frame every 10, frame 31 gives 40,
        // while frame 40 gives itself.
        return (time + interval - 1) / interval * interval;
    }

private:
    EditRenderer::Timeline m_timeline;
    std::shared_ptr<ReaderLog> m_log;
    SourceFrames m_kept;
    // -1 until the first read, which therefore counts from its key frame.
    qint64 m_last = -1;
};

// Clips of the given lengths, one after another, at an output size and 30 frames a second.
EditRecipe levelRecipe(const QList<double> &lengths, QSize output = QSize(320, 180))
{
    // The file names are only labels here, since LevelReader paints its pictures and opens
    // nothing.
    EditRecipe recipe;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        EditRecipe::Segment segment;
        segment.file = QStringLiteral("clip-%1.mp4").arg(i);
        segment.end = lengths.at(i);
        recipe.segments.append(segment);
    }
    recipe.output = EditRecipe::Output{output.width(), output.height(), 30, std::nullopt};
    return recipe;
}

// Lays the clips end to end without overlaps: lengths 4 and 4 give ranges starting at 0 s and 4 s
// and a duration of 8 s. The recipe must have an output with width and height, as both are read
// without a check.
EditRenderer::Timeline levelTimeline(const EditRecipe &recipe)
{
    EditRenderer::Timeline timeline;
    Ticks at = 0;
    const QSize size(int(*recipe.output->width), int(*recipe.output->height));
    for (qsizetype i = 0; i < recipe.segments.size(); ++i) {
        EditRenderer::Visual visual;
        // Ids count from 1, so the first clip already has a green value above 0.
        visual.id = int(i) + 1;
        visual.file = recipe.segments.at(i).file;
        const Ticks length = ticksFromSeconds(recipe.segments.at(i).end.value_or(4));
        visual.range = TickRange{at, length};
        visual.sourceRange = TickRange{0, length};
        visual.size = size;
        timeline.segments.append(visual);
        timeline.overlaps.append(0);
        at += length;
    }
    timeline.duration = at;
    return timeline;
}

// The builds of a test: made at once, failed, or held until the test answers them.
struct BuildDesk {
    // Looked at once, when a build arrives. Switching it off later does not free the builds
    // already waiting; each of those needs its own answer.
    bool holding = false;
    std::optional<QString> failure;
    // One entry for each held build, in order of arrival, so a test can answer them by index.
    QList<Completion<bool>> waiting;
};

// The desk and the recipe are taken by value because the coroutine goes on using them after it is
// suspended, when a caller's references could be gone.
QCoro::Task<EditRenderer::Timeline> deskBuild(std::shared_ptr<BuildDesk> desk, EditRecipe recipe)
{
    if (desk->failure)
        throw EditLabError::media(*desk->failure);
    if (desk->holding) {
        Completion<bool> answer;
        // The list gets a copy of the handle this coroutine awaits, and completing that copy is
        // what lets the build go on.
        desk->waiting.append(answer);
        co_await answer;
    }
    co_return levelTimeline(recipe);
}

// An audio output whose played time the test sets.
struct FakeAudio {
    bool device = true;
    // Counted from the latest start, not from the beginning of the film.
    double played = 0;
    QList<Ticks> starts;
    int stops = 0;
};

class FakeAudioOutput final : public PreviewAudioOutput {
public:
    explicit FakeAudioOutput(std::shared_ptr<FakeAudio> state) : m_state(std::move(state)) {}
    [[nodiscard]] bool hasDevice() const override { return m_state->device; }
    void start(std::shared_ptr<AudioMixer>, Ticks from) override
    {
        m_state->starts.append(from);
        // A new start begins counting at zero; the engine adds the start position itself, as in 3
        // + 0.5 = 3.5 after a seek to 3.
        m_state->played = 0;
    }
    void stop() override { ++m_state->stops; }
    [[nodiscard]] double playedSeconds() const override { return m_state->played; }

private:
    std::shared_ptr<FakeAudio> m_state;
};

// Waits, turning the event loop, until `done` holds (the build and the drawing run on worker threads).
template<typename Done>
bool settleUntil(Done done)
{
    // Gives false when the condition has not come true within 30 s. The condition is run again and
    // again, which the playback tests use to call tick() inside it.
    return tessary::test::waitUntil(done, std::chrono::seconds(30));
}

// An engine with its clock, sleeper, audio, builder and reader replaced by ones the test controls,
// along with a record of the signals it sends. The fakes are shared pointers because the factories
// given to the engine hold them too. The clock has to be declared before the sleeper, which is
// made from it.
struct EngineRig {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    std::shared_ptr<ReaderLog> log = std::make_shared<ReaderLog>();
    std::shared_ptr<BuildDesk> desk = std::make_shared<BuildDesk>();
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::unique_ptr<PreviewEngine> engine;
    QStringList statuses;
    QList<bool> playing;
    QList<bool> built;

    explicit EngineRig(bool withDevice = false, bool realFiles = false)
    {
        audio->device = withDevice;
        PreviewEngineEnvironment environment = PreviewEngineEnvironment::standard();
        environment.clock = clock;
        environment.sleeper = sleeper;
        // With the timer off, the playhead moves on when the test calls tick(), so the test
        // decides which moments the engine sees.
        environment.timer = false;
        auto audioState = audio;
        environment.makeAudioOutput = [audioState] { return std::make_unique<FakeAudioOutput>(audioState); };
        // With real files the standard builder and frame reader stay in place, and `desk` and
        // `log` are left unused.
        if (!realFiles) {
            auto buildDesk = desk;
            environment.buildTimeline = [buildDesk](EditRenderer renderer) {
                return deskBuild(buildDesk, renderer.recipe());
            };
            auto readerLog = log;
            environment.openFrames = [readerLog](const EditRenderer::Timeline &timeline) {
                return std::make_unique<LevelReader>(timeline, readerLog);
            };
        }
        engine = std::make_unique<PreviewEngine>(environment);
        // These connections capture the rig itself, so it must stay at one address for as long as
        // the engine lives. That is why copying is deleted below.
        QObject::connect(engine.get(), &EditLabPreview::statusChanged, [this](const QString &s) { statuses.append(s); });
        QObject::connect(engine.get(), &EditLabPreview::playingChanged, [this](bool p) { playing.append(p); });
        QObject::connect(engine.get(), &EditLabPreview::timelineBuilt, [this](bool b) { built.append(b); });
    }
    ~EngineRig()
    {
        // Held readers and unanswered builds are let go first, since work still waiting on them
        // could not finish while the engine is taken down.
        log->release();
        for (Completion<bool> &answer : desk->waiting)
            answer.complete(true);
        // Reset by hand because the signal lists are declared after the engine and would otherwise
        // be destroyed before it, leaving a late signal to write into a dead list.
        engine.reset();
        QCoreApplication::processEvents();
    }
    EngineRig(const EngineRig &) = delete;
    EngineRig &operator=(const EngineRig &) = delete;

    // Builds the recipe and waits until it plays.
    [[nodiscard]] bool ready(const EditRecipe &recipe)
    {
        engine->rebuild(recipe, QStringLiteral("/project"));
        const double length = secondsFromTicks(levelTimeline(recipe).duration);
        // Both durations come from the same tick sum, so they can be compared exactly. The status
        // is needed as well: when the new film is as long as the old one, the duration matches
        // before the swap, but rebuild() has already set the building message.
        return settleUntil([&] { return engine->duration() == length && engine->status().isEmpty(); });
    }
    // Goes up by one with each picture that reaches the sink, so tests compare it with an earlier
    // value to see whether something new was shown.
    [[nodiscard]] quint64 serial() const { return engine->frameSink().frame().serial; }
    // The pictures are uniform, so one pixel gives the clip's own frame number.
    [[nodiscard]] int shownIndex() const { return engine->frameSink().frame().image.pixelColor(4, 4).red(); }
    // Lets the event loop turn a few times with nothing expected of it.
    static void idle()
    {
        // Gives unwanted work at least 20 ms to show itself. It can't prove that nothing comes
        // later, so the tests first wait for a definite event where there is one.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }
};

TEST(PreviewEngineSize, PicturesFitTheViewAndTheLargestPreviewWithoutGrowing)
{
    struct Case {
        RenderSize film;
        QSize view;
        RenderSize preview;
    };
    // An empty view sets no limit of its own. The upright film is bound by its height: 720 / 1920
    // = 0.375, and 1080 × 0.375 = 405. The last case has a view larger than 1280×720, and the
    // preview's own limit wins.
    for (const Case &c : {Case{{1920, 1080}, {}, {1280, 720}}, Case{{1080, 1920}, {}, {405, 720}},
                          Case{{640, 360}, {}, {640, 360}}, Case{{1920, 1080}, {800, 600}, {800, 450}},
                          Case{{3840, 2160}, {2560, 1440}, {1280, 720}}}) {
        SCOPED_TRACE(c.film.width);
        EXPECT_EQ(previewSizeOf(c.film, c.view), c.preview);
    }

    // Pictures are decoded no larger than the preview needs, and land where the whole ones would.
    struct Shrink {
        QSize natural;
        QTransform stored;
        RenderSize preview;
        QSize decoded;
    };
    // The turn alone would put the picture at x from -1080 to 0; the shift brings it back to start
    // at 0. A stored 1920×1080 picture thus stands upright as 1080×1920.
    const QTransform quarter = QTransform().rotate(90) * QTransform::fromTranslate(1080, 0);
    for (const Shrink &c : {Shrink{{1920, 1080}, {}, {1280, 720}, {1280, 720}},
                            Shrink{{1920, 1080}, quarter, {405, 720}, {720, 405}},
                            Shrink{{640, 360}, {}, {1280, 720}, {640, 360}}}) {
        SCOPED_TRACE(c.preview.width);
        EditRenderer::Timeline timeline;
        EditRenderer::Visual clip;
        clip.id = 1;
        clip.size = c.natural;
        clip.transform = c.stored;
        EditRenderer::Visual still;
        still.size = c.natural;
        still.transform = c.stored;
        still.still = QImage(c.natural, QImage::Format_RGBA8888);
        timeline.segments = {clip, still};
        const EditRenderer::Timeline shrunk = previewTimeline(timeline, c.preview);
        for (qsizetype i = 0; i < 2; ++i) {
            const EditRenderer::Visual &visual = shrunk.segments.at(i);
            EXPECT_EQ(visual.size, c.decoded);
            // Each picture goes through its own transform, so previewTimeline() has to adapt the
            // transform when it changes the size. Half a pixel is allowed for rounding to whole
            // sizes.
            const QRectF whole = orientation(c.natural, c.stored, c.preview, false).mapRect(QRectF(QPointF(), c.natural));
            const QRectF small =
                orientation(visual.size, visual.transform, c.preview, false).mapRect(QRectF(QPointF(), QSizeF(visual.size)));
            EXPECT_NEAR(small.left(), whole.left(), 0.5);
            EXPECT_NEAR(small.top(), whole.top(), 0.5);
            EXPECT_NEAR(small.width(), whole.width(), 0.5);
            EXPECT_NEAR(small.height(), whole.height(), 0.5);
        }
        // A still carries its pixels along, so the image must shrink too and not just the size
        // noted beside it.
        EXPECT_EQ(shrunk.segments.at(1).still.size(), c.decoded);
    }

    // Blurs are in the film's pixels: at a third of the height, a third of the radius; transitions and effects are
    // drawn by the services made for the preview's scale.
    class BlurringOps final : public PictureOps {
    public:
        // Keeps the pixel scale it was made for and writes it into the first pixel when it draws,
        // so the test can see which instance did the drawing.
        explicit BlurringOps(double scale = 1) : drawnAt(scale) {}
        double drawnAt;
        void personCutout(WorkImage &, bool) const override {}
        void chromaKey(WorkImage &, const std::optional<EditRecipe::Chroma> &) const override {}
        void look(WorkImage &, const std::optional<EditRecipe::Look> &, const QString &) const override {}
        Coverage crop(const std::optional<QList<double>> &, const QRectF &) const override { return {}; }
        Coverage mask(const std::optional<EditRecipe::Mask> &, const QRectF &, RenderSize) const override
        {
            return {};
        }
        AnimationPose animate(const std::optional<EditRecipe::Animation> &,
                              const std::optional<EditRecipe::Animation> &,
                              const std::optional<EditRecipe::Animation> &, double, double) const override
        {
            AnimationPose pose;
            pose.blur = 12;
            pose.scale = 2;
            return pose;
        }
        void transition(const QString &, const WorkImage &, const WorkImage &, qint64, double,
                        WorkImage &into) const override
        {
            into.pixels[0] = float(drawnAt);
        }
        void effect(const QString &, WorkImage &canvas, qint64, double, double) const override
        {
            canvas.pixels[0] = float(drawnAt);
        }
        std::shared_ptr<const PictureOps> atPixelScale(double scale) const override
        {
            return std::make_shared<BlurringOps>(drawnAt * scale);
        }
    };
    const PreviewPictureOps scaled(std::make_shared<BlurringOps>(), 720.0 / 2160);
    const AnimationPose pose = scaled.animate({}, {}, {}, 0, 1);
    // 12 × 720 / 2160 = 4. The pose's scale is a ratio rather than a length in pixels, so it stays
    // at 2.
    EXPECT_DOUBLE_EQ(pose.blur, 4);
    EXPECT_EQ(pose.scale, 2);
    WorkImage drawn = makeWorkImage(QRect(0, 0, 2, 2));
    scaled.effect(QStringLiteral("blur"), drawn, 0, 1, 0);
    EXPECT_FLOAT_EQ(drawn.pixels[0], float(720.0 / 2160));
    // Cleared so that the value left by the effect cannot pass for the transition's.
    drawn.pixels[0] = 0;
    scaled.transition(QStringLiteral("blur"), drawn, drawn, 0, 0.5, drawn);
    EXPECT_FLOAT_EQ(drawn.pixels[0], float(720.0 / 2160));
}

TEST(PreviewEngineSessions, ASwapKeepsPlayStateAndThePlayheadClampedToAShorterFilm)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({8})));
    EXPECT_EQ(rig.built, QList<bool>{true});
    rig.engine->seek(6, 0);
    rig.engine->play();
    rig.clock->advance(std::chrono::milliseconds(500));
    rig.engine->tick();
    EXPECT_DOUBLE_EQ(rig.engine->currentTime(), 6.5);

    // The old session plays on while the new one is built.
    rig.desk->holding = true;
    rig.engine->rebuild(levelRecipe({5}), QStringLiteral("/project"));
    EXPECT_EQ(rig.statuses.last(), QStringLiteral("Building preview…"));
    // The build runs asynchronously, so there is no entry to answer until it has reached the desk.
    ASSERT_TRUE(settleUntil([&] { return rig.desk->waiting.size() == 1; }));
    rig.clock->advance(std::chrono::milliseconds(200));
    rig.engine->tick();
    EXPECT_DOUBLE_EQ(rig.engine->currentTime(), 6.7);
    // Still the old film's length, while the playhead has moved on from 6.5 to 6.7.
    EXPECT_EQ(rig.engine->duration(), 8);

    rig.desk->waiting[0].complete(true);
    ASSERT_TRUE(settleUntil([&] { return rig.engine->duration() == 5; }));
    EXPECT_TRUE(rig.engine->isPlaying());
    // Only the first play() is in the list: the swap must not send a pause and a play of its own.
    EXPECT_EQ(rig.playing, QList<bool>{true});
    // 6.7 lies past the new end and is brought back to 5. Playing goes on because no tick has yet
    // looked at the end.
    EXPECT_DOUBLE_EQ(rig.engine->currentTime(), 5);
    EXPECT_EQ(rig.statuses.last(), QString());
    EXPECT_EQ(rig.built, (QList<bool>{true, true}));

    // Paused, a longer film keeps the playhead where it was.
    rig.engine->pause();
    rig.engine->seek(3, 0);
    // Must be switched off before ready(), whose build would otherwise wait at the desk until the
    // time limit.
    rig.desk->holding = false;
    ASSERT_TRUE(rig.ready(levelRecipe({10})));
    EXPECT_FALSE(rig.engine->isPlaying());
    EXPECT_DOUBLE_EQ(rig.engine->currentTime(), 3);
    EXPECT_EQ(rig.playing, (QList<bool>{true, false}));
}

TEST(PreviewEngineSessions, CancelledAndOutdatedRebuildsPublishNothingAndUnload)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({4})));
    // The number of readers the first session needed, used below to see that outdated builds open
    // none and that a dropped session closes its own.
    const int opened = rig.log->read([&] { return rig.log->opened; });
    const qsizetype builtSignals = rig.built.size();

    // Replaced while building, then outdated by a change of the timeline's shape.
    rig.desk->holding = true;
    rig.engine->rebuild(levelRecipe({6}), QStringLiteral("/project"));
    rig.engine->rebuild(levelRecipe({7}), QStringLiteral("/project"));
    // The replaced build reaches the desk as well, so both can be answered and both have to come
    // to nothing.
    ASSERT_TRUE(settleUntil([&] { return rig.desk->waiting.size() == 2; }));
    // Two clips are another shape than the session's one clip. The plan is refused, and the
    // rebuild under way no longer counts either.
    EXPECT_FALSE(rig.engine->adoptPlan(levelRecipe({9, 1})));
    rig.desk->waiting[0].complete(true);
    rig.desk->waiting[1].complete(true);
    EngineRig::idle();
    EXPECT_EQ(rig.engine->duration(), 4);
    EXPECT_EQ(rig.log->read([&] { return rig.log->opened; }), opened);
    EXPECT_EQ(rig.built.size(), builtSignals);
    // No session arrived to clear the message, so it stays.
    EXPECT_EQ(rig.statuses.last(), QStringLiteral("Building preview…"));

    // Outdated while its first frame is drawn: the prepared session is let go, never shown.
    rig.desk->holding = false;
    rig.log->hold();
    rig.engine->rebuild(levelRecipe({6}), QStringLiteral("/project"));
    // The worker now stands at the gate with the new session's first frame, so the timeline is
    // built and its reader open, but nothing has been shown.
    ASSERT_TRUE(settleUntil([&] { return rig.log->read([&] { return rig.log->held; }) == 1; }));
    EXPECT_FALSE(rig.engine->adoptPlan(levelRecipe({2, 2})));
    rig.log->release();
    // The first session keeps its readers, so the ones closed here belong to the dropped session.
    ASSERT_TRUE(settleUntil([&] { return rig.log->read([&] { return rig.log->closed; }) == opened; }));
    EngineRig::idle();
    EXPECT_EQ(rig.engine->duration(), 4);
    EXPECT_EQ(rig.built.size(), builtSignals);
}

TEST(PreviewEngineSessions, AFailedSessionKeepsTheOldOneWithItsReason)
{
    // The two places where a new session can fail: while its timeline is built, or afterwards when
    // its first frame is read.
    enum class Fault { build, frame };
    struct Case {
        Fault fault;
        QString status;
    };
    for (const Case &c : {Case{Fault::build, QStringLiteral("No picture in clip-0.mp4.")},
                          Case{Fault::frame, QStringLiteral("The clip could not be decoded.")}}) {
        SCOPED_TRACE(c.status.toStdString());
        EngineRig rig;
        ASSERT_TRUE(rig.ready(levelRecipe({4})));
        const quint64 shown = rig.serial();
        // Set only once the first session is ready, which would otherwise fail too and leave
        // nothing to keep.
        if (c.fault == Fault::build)
            rig.desk->failure = c.status;
        if (c.fault == Fault::frame)
            rig.log->failure = c.status;
        rig.engine->rebuild(levelRecipe({6}), QStringLiteral("/project"));
        ASSERT_TRUE(settleUntil([&] { return rig.engine->status() == c.status; }));
        EXPECT_EQ(rig.engine->duration(), 4);
        EXPECT_EQ(rig.built, QList<bool>{true});
        // The same serial means the old picture was not even drawn again, and a failure adds
        // nothing to `built` either.
        EXPECT_EQ(rig.serial(), shown);
    }
}

TEST(PreviewEngineSessions, ASlowFirstFrameStillSwapsInAndANewerEditReplacesIt)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({4})));
    const quint64 shown = rig.serial();

    // The first frame takes far longer than the notice time: the old session stays on screen and the status says
    // the new one is still coming, then it swaps in when drawn.
    rig.log->hold();
    rig.engine->rebuild(levelRecipe({6}), QStringLiteral("/project"));
    ASSERT_TRUE(settleUntil([&] { return rig.log->read([&] { return rig.log->held; }) == 1; }));
    // Stops one millisecond short of the notice at 5000 ms, so both sides of the limit are
    // checked.
    rig.sleeper->advance(std::chrono::milliseconds(4999));
    EngineRig::idle();
    EXPECT_EQ(rig.engine->status(), QStringLiteral("Building preview…"));
    rig.sleeper->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(settleUntil([&] { return rig.engine->status() == QStringLiteral("Still preparing the preview…"); }));
    // Further timeouts change nothing: the slow session is neither given up nor swapped in
    // undrawn.
    for (int wait = 0; wait < 4; ++wait) {
        rig.sleeper->advance(PreviewEngine::kReadyTimeout);
        EngineRig::idle();
    }
    EXPECT_EQ(rig.engine->duration(), 4);
    EXPECT_EQ(rig.serial(), shown);
    EXPECT_EQ(rig.built, QList<bool>{true});
    rig.log->release();
    ASSERT_TRUE(settleUntil([&] { return rig.engine->duration() == 6 && rig.engine->status().isEmpty(); }));
    EXPECT_EQ(rig.built, (QList<bool>{true, true}));
    EXPECT_NE(rig.serial(), shown);

    // A newer edit while a slow one waits: the newer one is the one shown, the slow one never is.
    rig.log->hold();
    rig.engine->rebuild(levelRecipe({7}), QStringLiteral("/project"));
    ASSERT_TRUE(settleUntil([&] { return rig.log->read([&] { return rig.log->held; }) == 1; }));
    rig.sleeper->advance(PreviewEngine::kReadyTimeout);
    ASSERT_TRUE(settleUntil([&] { return rig.engine->status() == QStringLiteral("Still preparing the preview…"); }));
    // Sent while the 7 s film is still at the gate, so opening the gate afterwards lets the old
    // and the new one race.
    rig.engine->rebuild(levelRecipe({3}), QStringLiteral("/project"));
    rig.log->release();
    ASSERT_TRUE(settleUntil([&] { return rig.engine->duration() == 3 && rig.engine->status().isEmpty(); }));
    // Gives the replaced session time to turn up late.
    EngineRig::idle();
    EXPECT_EQ(rig.engine->duration(), 3);
    // One entry each for the films of 4, 6 and 3 s, and none for the 7 s one.
    EXPECT_EQ(rig.built, (QList<bool>{true, true, true}));
}

TEST(PreviewEngineSessions, TheDuckCurveFollowsTheMusicOfTheSwappedInSession)
{
    EngineRig rig;
    EditRecipe withMusic = levelRecipe({2});
    withMusic.music = EditRecipe::Music{QStringLiteral("music.m4a"), {}, {}, {}, {}};
    ASSERT_TRUE(rig.ready(withMusic));
    // The timeline has no music bed (the test's builds lay none), so nothing ducks: one unit gain per window.
    ASSERT_TRUE(settleUntil([&] { return !rig.engine->duckCurve().isEmpty(); }));
    // 20 windows over a 2 s film, so each covers 0.1 s.
    EXPECT_EQ(rig.engine->duckCurve(), QList<double>(20, 1.0));
    ASSERT_TRUE(rig.ready(levelRecipe({3})));
    EXPECT_TRUE(rig.engine->duckCurve().isEmpty());
}

TEST(PreviewEngineSeeks, ScrubsDuringASeekLeaveOnlyTheNewestWaiting)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({8})));
    // Drops the request for the first frame, so the list holds nothing but the scrubs.
    rig.log->read([&] { rig.log->decoded.clear(); return 0; });
    const quint64 shown = rig.serial();
    // The event loop does not turn between these calls. The seek to 1 starts at once, 2 and 3 are
    // each replaced while they wait, and 4 is the one left when the first is done.
    for (const double t : {1.0, 2.0, 3.0, 4.0})
        rig.engine->seek(t, kScrubTolerance);
    ASSERT_TRUE(settleUntil([&] { return rig.serial() == shown + 2; }));
    EngineRig::idle();
    const QList<std::pair<Ticks, Ticks>> expected{{ticksFromSeconds(1), 3200}, {ticksFromSeconds(4), 3200}};
    EXPECT_EQ(rig.log->read([&] { return rig.log->decoded; }), expected);
    EXPECT_EQ(rig.serial(), shown + 2);
    // 4 s × 30 frames a second.
    EXPECT_EQ(rig.shownIndex(), 120);
    EXPECT_DOUBLE_EQ(rig.engine->currentTime(), 4);

    // An exact seek shows the frame of its time; out-of-range targets are clamped.
    rig.engine->seek(2.5, 0);
    ASSERT_TRUE(settleUntil([&] { return rig.serial() == shown + 3; }));
    EXPECT_EQ(rig.shownIndex(), 75);
    rig.engine->seek(-3, 0);
    // The playhead moves within the call itself, so the clamped time can be read without waiting
    // for a picture.
    EXPECT_EQ(rig.engine->currentTime(), 0);
    rig.engine->seek(30, 0);
    EXPECT_EQ(rig.engine->currentTime(), 8);
}

TEST(PreviewEngineSeeks, PausingHoldsIntrosAndRedrawsFromKeptFrames)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({8})));
    rig.engine->seek(2, 0);
    ASSERT_TRUE(settleUntil([&] { return rig.shownIndex() == 60; }));
    EXPECT_TRUE(rig.engine->livePlan()->holdIntros());
    rig.engine->play();
    EXPECT_FALSE(rig.engine->livePlan()->holdIntros());
    // Neither the seek nor play() draws from kept frames, so the count starts at zero for the
    // pause.
    EXPECT_EQ(rig.log->read([&] { return rig.log->keptReads; }), 0);

    const int decodes = rig.log->read([&] { return int(rig.log->decoded.size()); });
    rig.engine->pause();
    EXPECT_TRUE(rig.engine->livePlan()->holdIntros());
    // Read before the event loop turns again, so the redraw that the pause asks for is the next
    // picture counted.
    const quint64 shown = rig.serial();
    ASSERT_TRUE(settleUntil([&] { return rig.serial() == shown + 1; }));
    EXPECT_EQ(rig.log->read([&] { return rig.log->keptReads; }), 1);

    // A per-frame change adopted in place is drawn again from the same source frames.
    EditRecipe recoloured = levelRecipe({8});
    // The background is no part of the timeline's shape, so the running session can take the new
    // plan without a rebuild.
    recoloured.background = QStringLiteral("#ff0000");
    ASSERT_TRUE(rig.engine->adoptPlan(recoloured));
    EXPECT_EQ(rig.engine->livePlan()->content()->background, QStringLiteral("#ff0000"));
    // Adopting changes the plan at once, but this test asks for the picture separately, and
    // exactly one more kept read follows.
    rig.engine->redrawPausedFrame();
    ASSERT_TRUE(settleUntil([&] { return rig.serial() == shown + 2; }));
    EXPECT_EQ(rig.log->read([&] { return rig.log->keptReads; }), 2);
    // Frames drawn ahead while playing may have decoded; the redraws themselves did not.
    const int afterPause = rig.log->read([&] { return int(rig.log->decoded.size()); });
    EngineRig::idle();
    EXPECT_EQ(rig.log->read([&] { return int(rig.log->decoded.size()); }), afterPause);
    EXPECT_GE(afterPause, decodes);
}

TEST(PreviewEngineSeeks, APlanOfAnotherTimelineIsRefusedAndTheLivePlanKept)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({4, 4})));
    const auto before = rig.engine->livePlan()->content();
    EXPECT_FALSE(rig.engine->adoptPlan(levelRecipe({4, 4, 4})));
    EXPECT_FALSE(rig.engine->adoptPlan(levelRecipe({4})));
    // The clips are the same here; another output size is enough to refuse the plan.
    EXPECT_FALSE(rig.engine->adoptPlan(levelRecipe({4, 4}, QSize(640, 360))));
    EXPECT_EQ(rig.engine->livePlan()->content(), before);
}

TEST(PreviewEngineSessions, AnEmptyRecipeEmptiesThePreview)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({4})));
    rig.engine->seek(2, 0);
    rig.engine->play();
    rig.engine->rebuild(EditRecipe(), QStringLiteral("/project"));
    // Checked without waiting, since emptying needs no build and is done when rebuild() returns.
    EXPECT_FALSE(rig.engine->hasSession());
    EXPECT_FALSE(rig.engine->isPlaying());
    EXPECT_EQ(rig.engine->currentTime(), 0);
    EXPECT_EQ(rig.built, (QList<bool>{true, false}));
    EXPECT_EQ(rig.statuses.last(), QString());
    EXPECT_TRUE(rig.engine->frameSink().frame().image.isNull());
    // With no session there is no timeline to compare with, so even the plan that played before is
    // refused.
    EXPECT_FALSE(rig.engine->adoptPlan(levelRecipe({4})));
}

TEST(PreviewEngineClock, TheSoundDrivesTimeWhenThereIsADeviceElseTheSteadyClock)
{
    EngineRig silent(false);
    ASSERT_TRUE(silent.ready(levelRecipe({8})));
    silent.engine->play();
    silent.clock->advance(std::chrono::milliseconds(1000));
    silent.engine->tick();
    EXPECT_DOUBLE_EQ(silent.engine->currentTime(), 1);
    EXPECT_TRUE(silent.audio->starts.isEmpty());

    EngineRig sounding(true);
    ASSERT_TRUE(sounding.ready(levelRecipe({8})));
    sounding.engine->play();
    EXPECT_EQ(sounding.audio->starts, QList<Ticks>{0});
    // The steady clock moves a full second while the sound has played only 0.25 s, and the
    // playhead must follow the sound.
    sounding.clock->advance(std::chrono::milliseconds(1000));
    sounding.audio->played = 0.25;
    sounding.engine->tick();
    EXPECT_DOUBLE_EQ(sounding.engine->currentTime(), 0.25);
    // A seek while playing starts the sound again from there.
    sounding.engine->seek(3, 0);
    EXPECT_EQ(sounding.audio->starts, (QList<Ticks>{0, 3 * ticksPerSecond}));
    sounding.audio->played = 0.5;
    sounding.engine->tick();
    EXPECT_DOUBLE_EQ(sounding.engine->currentTime(), 3.5);
    sounding.engine->pause();
    // The seek started the sound again without a stop() before it, so the pause accounts for the
    // only one.
    EXPECT_EQ(sounding.audio->stops, 1);
}

TEST(PreviewEngineClock, WithoutAnAudioDeviceTheOutputIsTheNullOne)
{
    // Asks Qt what this machine has, so the check holds with or without a sound device.
    const bool device = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(makeDefaultAudioOutput()->hasDevice(), device);
    EXPECT_FALSE(NullAudioOutput().hasDevice());
}

TEST(PreviewEnginePlayback, FramesArriveInOrderAtPreviewSizeAndTheEndPauses)
{
    EngineRig rig;
    ASSERT_TRUE(rig.ready(levelRecipe({1}, QSize(1920, 1080))));
    rig.engine->play();
    QList<int> shown;
    for (int frame = 1; frame <= 10; ++frame) {
        // Rounded up because 33 ms would fall just before frame 1, due at 33.3 ms; 34 ms is past
        // it.
        const auto target = std::chrono::milliseconds(qint64(std::ceil(frame * 1000.0 / 30)));
        // Advances by the difference to the absolute target, so the rounding does not add up from
        // frame to frame.
        rig.clock->advance(target - rig.clock->elapsed());
        ASSERT_TRUE(settleUntil([&] {
            // Ticks again on each try because the picture comes from a worker and may not be drawn
            // yet. The clock stands still meanwhile, so repeated ticks cannot run past the frame.
            rig.engine->tick();
            return std::lround(rig.engine->frameSink().frame().seconds * 30) == frame;
        }));
        const QImage image = rig.engine->frameSink().frame().image;
        EXPECT_EQ(image.size(), QSize(1280, 720));
        shown.append(rig.shownIndex());
    }
    EXPECT_EQ(shown, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    rig.clock->advance(std::chrono::milliseconds(2000));
    // A single tick far past the end must stop playing and leave the playhead at 1 s, not beyond
    // it.
    rig.engine->tick();
    EXPECT_FALSE(rig.engine->isPlaying());
    EXPECT_DOUBLE_EQ(rig.engine->currentTime(), 1);
}

// The engine on one clip of its own at 64 x 36, 30 frames a second, its session ready.
testing::AssertionResult openOneClip(EngineRig &rig, const QString &clip)
{
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = clip;
    recipe.segments.append(segment);
    recipe.output = EditRecipe::Output{64, 36, 30, std::nullopt};
    rig.engine->rebuild(recipe, QStringLiteral("/"));
    // A returned result carries the engine's status to the caller's ASSERT_TRUE; the fatal
    // assertions themselves cannot be used in a function that returns a value.
    if (!settleUntil([&] { return rig.engine->hasSession() && rig.engine->status().isEmpty(); }))
        return testing::AssertionFailure() << rig.engine->status().toStdString();
    return testing::AssertionSuccess();
}

TEST(PreviewEngineRealFiles, AnExactSeekShowsTheFrameOfThatTime)
{
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    EngineRig rig(false, true);
    ASSERT_TRUE(openOneClip(rig, clip));
    EXPECT_EQ(testmedia::frameIndexOf(rig.engine->frameSink().frame().image), 0);
    const quint64 shown = rig.serial();
    rig.engine->seek(1.5, 0);
    // 1.5 s × 30 is frame 45, and it must come as the very next picture, with no other frame shown
    // on the way.
    ASSERT_TRUE(settleUntil([&] { return rig.serial() == shown + 1; }));
    EXPECT_EQ(testmedia::frameIndexOf(rig.engine->frameSink().frame().image), 45);
}

TEST(PreviewEngineRealFiles, AnEmojiStickerIsItsColourPictureBesideASymbolStickerAndATitle)
{
    const QString clip = testmedia::codedFrames(30, 1.0, false);
    ASSERT_FALSE(clip.isEmpty());
    TitleRenderer::clearCaches();
    // Installed before the engine exists and after the caches are cleared, so no title drawn
    // earlier without these images can be reused.
    TitleRenderer::installSymbolImages(std::make_shared<SymbolSetImages>());
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = clip;
    recipe.segments.append(segment);
    recipe.output = EditRecipe::Output{320, 180, 30, std::nullopt};
    recipe.overlays = testmedia::titleStarAndFire(1);
    {
        // The inner scope ends the engine and its drawing before the symbol images are taken away
        // again, so nothing is still using them then.
        EngineRig rig(false, true);
        rig.engine->rebuild(recipe, QStringLiteral("/"));
        ASSERT_TRUE(settleUntil([&] { return rig.engine->hasSession() && rig.engine->status().isEmpty(); }))
            << rig.engine->status().toStdString();
        const quint64 shown = rig.serial();
        rig.engine->seek(0.5, 0);
        ASSERT_TRUE(settleUntil([&] { return rig.serial() > shown; }));
        testmedia::expectTitleStarAndFire(rig.engine->frameSink().frame().image.scaled(320, 180));
    }
    TitleRenderer::installSymbolImages(nullptr);
    TitleRenderer::clearCaches();
}

TEST(PreviewEnginePlayback, FarBehindWithDecodingAtTheFilmsPaceSkipsToAKeyFrame)
{
    // Decoding a frame takes 50 ms of the clock (a frame lasts 33), a key frame every 10. The clock jumps a second
    // ahead, as under a stall: about 35 frames behind, the preview skips to the key frame past the frame due and
    // what a skip is guessed to take (50), drawing none in between.
    EngineRig rig;
    // Set before ready(), as the reader already consults these values for the session's first
    // frame.
    rig.log->keyInterval = 10;
    rig.log->perFrame = std::chrono::milliseconds(50);
    // The engine's own clock: each decoded frame also moves the film on by 50 ms, so decoding
    // can't catch up by going frame by frame.
    rig.log->clock = rig.clock;
    ASSERT_TRUE(rig.ready(levelRecipe({3})));
    QList<int> shown;
    QObject::connect(&rig.engine->frameSink(), &PreviewFrameSink::frameChanged,
                     [&] { shown.append(rig.shownIndex()); });
    rig.engine->play();
    // The four frames ahead drawn, their decoding measured.
    ASSERT_TRUE(settleUntil([&] { return rig.engine->framesDrawnAhead() >= 4; }));
    rig.clock->advance(std::chrono::milliseconds(1000));
    const qint64 drawn = rig.engine->framesDrawnAhead();
    rig.engine->tick();
    ASSERT_TRUE(settleUntil([&] { return rig.engine->framesDrawnAhead() >= drawn + 1; }));
    // The four frames drawn ahead took 200 ms, the jump 1000, the skip at least 50 and this step
    // 500: at least 1750 ms in all, past the 1667 ms at which frame 50 is due.
    rig.clock->advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(settleUntil([&] {
        rig.engine->tick();
        return !shown.isEmpty() && shown.last() >= 50;
    }));
    for (const int index : shown)
        EXPECT_TRUE(index <= 4 || index >= 50) << index;
    const QList<std::pair<Ticks, Ticks>> decoded = rig.log->read([&] { return rig.log->decoded; });
    // Looks at the requests too, because a frame decoded and then thrown away would not appear in
    // `shown`.
    for (const auto &[time, tolerance] : decoded)
        EXPECT_FALSE(time > Ticks(4) * ticksPerSecond / 30 && time < Ticks(50) * ticksPerSecond / 30) << time;
}

TEST(PreviewEngineRealFiles, FarBehindWithDecodingWellAheadOfTheFilmGoesOnToTheFrameDue)
{
    // The clips' own decoders on a small clip, far faster than the film: a second behind, the preview decodes on
    // to the frame due (30) rather than waiting for the key frame at 40.
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    EngineRig rig(false, true);
    ASSERT_TRUE(openOneClip(rig, clip));
    QList<int> shown;
    // These are coded pictures from a real clip, so the number is read from the code in the image
    // and not from its red value.
    QObject::connect(&rig.engine->frameSink(), &PreviewFrameSink::frameChanged,
                     [&] { shown.append(testmedia::frameIndexOf(rig.engine->frameSink().frame().image)); });
    rig.engine->play();
    ASSERT_TRUE(settleUntil([&] { return rig.engine->framesDrawnAhead() >= 3; }));
    // Here only the test moves the clock, so the frame due stays exactly 30 however long the
    // decoding takes.
    rig.clock->advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(settleUntil([&] {
        rig.engine->tick();
        return !shown.isEmpty() && shown.last() >= 30;
    }));
    EXPECT_EQ(shown.last(), 30);
    for (const int index : shown)
        EXPECT_TRUE(index <= 4 || index == 30) << index;
}

} // namespace
} // namespace tessary::editlab
