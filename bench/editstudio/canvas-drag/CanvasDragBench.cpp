// A drag step of the player's canvas box, from the mouse move to the player repainted with the new frame, against
// the bare preview engine taking the same change and redrawing its paused frame.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/preview/PreviewEngine.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/studio/PlayerView.h"
#include "Tessary/editstudio/timeline/PreviewReach.h"

#include "bench/editlab/FFmpegReference.h"
#include "bench/editstudio/StudioBenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace tessary;
using namespace tessary::editlab;
using namespace tessary::editstudio;

namespace {

// Six seconds with a key frame every 60 frames, so one every 2 s; the paused time of 1 s is frame
// 30, halfway between two of them. studioClip checks only that the file exists, so after a change
// of length or interval the old clip stays in use until it is deleted or the name changes.
QString clip(const QDir &folder)
{
    return bench::studioClip(folder, QStringLiteral("canvas-drag-clip.mp4"), 6, 60);
}

// One 1080p clip with a title over it, paused at 1 s.
EditRecipe film(const QString &clipPath)
{
    EditRecipe recipe;
    recipe.output = EditRecipe::Output{qint64(1920), qint64(1080), qint64(30), {}};
    EditRecipe::Segment segment;
    segment.file = clipPath;
    recipe.segments.append(segment);
    EditRecipe::Overlay title;
    title.text = QStringLiteral("Canvas drag");
    title.start = 0;
    title.duration = 6;
    // The reference loop in main counts its moves from this same 0.3, so the two values belong
    // together.
    title.x = 0.3;
    title.y = 0.3;
    recipe.overlays = QList<EditRecipe::Overlay>{title};
    return recipe;
}

// Runs a nested event loop until the sink reports its next frame and returns the seconds on
// `timer`, which the caller starts before making the change. A frame reported before the
// connection is made goes unseen. After 10 s the wait ends anyway, and the elapsed time is
// returned like any other.
double untilFrame(PreviewFrameSink &sink, const QElapsedTimer &timer)
{
    QEventLoop loop;
    const QMetaObject::Connection quit = QObject::connect(&sink, &PreviewFrameSink::frameChanged, &loop,
                                                          &QEventLoop::quit);
    // With `loop` as its context, the shot is dropped when the loop goes out of scope, so an early
    // frame leaves no timer behind.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(quit);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Counts the stage's paints.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the paint go on to the stage; the count goes up just before the stage handles
        // it.
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 40;
    // The platform plugin is chosen when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    folder.mkpath(QStringLiteral("."));
    const EditRecipe recipe = film(clip(folder));

    // The reference: the engine alone takes the moved title and redraws the paused frame.
    std::vector<double> bare;
    {
        PreviewEngineEnvironment environment = PreviewEngineEnvironment::standard();
        environment.timer = false;
        PreviewEngine engine(std::move(environment));
        engine.rebuild(recipe, QDir::rootPath());
        if (!bench::until([&] { return engine.hasSession() && engine.status().isEmpty(); }))
            return 1;
        engine.seek(1, 0);
        QElapsedTimer seekTimer;
        seekTimer.start();
        untilFrame(engine.frameSink(), seekTimer);
        for (int i = 0; i < rounds; ++i) {
            // Each round starts from the untouched recipe and moves the title further: x is 0.302
            // in the first round and 0.38 in the fortieth, so consecutive rounds differ. The copy
            // is made before the timer starts and is not measured.
            EditRecipe moved = recipe;
            (*moved.overlays)[0].x = 0.3 + 0.002 * (i + 1);
            QElapsedTimer timer;
            timer.start();
            if (!engine.adoptPlan(moved))
                return 1;
            engine.redrawPausedFrame();
            bare.push_back(untilFrame(engine.frameSink(), timer));
        }
    }

    // The player: a title selected, its box dragged one step at a time, each step timed to the stage's repaint.
    std::vector<double> steps;
    {
        EditLabEnvironment environment = EditLabEnvironment::standard();
        EditLabDocument document(recipe, folder.filePath(QStringLiteral("CanvasDrag.editlab.json")),
                                 std::move(environment));
        // 1280 × 720 of picture: the stage's inset of 16 × 14 around it, the header, hairlines and transport.
        PlayerView player(document, [] { return false; }, [](bool) {});
        player.resize(1280 + 32, 720 + 28 + 34 + 40 + 2);
        player.show();
        PreviewFrameSink *sink = nullptr;
        // The sink is looked up again on each turn, as it may still be null; the uses of `*sink`
        // below rest on this wait having succeeded.
        if (!bench::until([&] { return (sink = previewFrameSink(document)) && !sink->frame().image.isNull(); })) {
            std::fprintf(stderr, "the preview did not draw: %s\n", qPrintable(document.previewStatus()));
            return 1;
        }
        document.seek(1);
        QElapsedTimer seekTimer;
        seekTimer.start();
        untilFrame(*sink, seekTimer);
        document.setSelection(EditLabSelection::overlay(0));
        QCoreApplication::processEvents();
        EditStudioCanvasOverlay *overlay = player.stage()->overlay();
        const std::optional<QRectF> box = overlay->box();
        if (!box) {
            std::fprintf(stderr, "the title has no box\n");
            return 1;
        }
        PaintCounter counter;
        player.stage()->installEventFilter(&counter);
        QPointF at = box->center();
        bench::sendMouse(overlay, QEvent::MouseButtonPress, at);
        // The first step opens the gesture; it is not counted.
        at += QPointF(3, 0);
        bench::sendMouse(overlay, QEvent::MouseMove, at);
        untilFrame(*sink, seekTimer);
        // Lets a repaint still pending from the uncounted step run now, so that it is not taken
        // for the first measured one.
        QCoreApplication::processEvents();
        for (int i = 0; i < rounds; ++i) {
            at += QPointF(3, 0);
            // Read before the move, because the repaint may already run inside untilFrame's loop;
            // a count taken after that would wait for a paint that has passed.
            const int paintsBefore = counter.paints;
            QElapsedTimer timer;
            timer.start();
            bench::sendMouse(overlay, QEvent::MouseMove, at);
            untilFrame(*sink, timer);
            if (!bench::until([&] { return counter.paints > paintsBefore; }))
                return 1;
            steps.push_back(double(timer.nsecsElapsed()) / 1e9);
        }
        bench::sendMouse(overlay, QEvent::MouseButtonRelease, at);
        player.stage()->removeEventFilter(&counter);
    }

    const double bareSeconds = bench::median(bare);
    const double stepSeconds = bench::median(steps);
    std::printf("canvas drag (%d rounds, a 1080p clip drawn at 1280x720, a title moved)\n", rounds);
    std::printf("  engine: plan adoption and paused redraw, to the frame  %8.2f ms\n", bareSeconds * 1000);
    // The target is only printed: 12 ms against 10 ms shows 1.20x, and the exit code is 0 whatever
    // the ratio.
    std::printf("  player: drag step to the repainted stage              %8.2f ms  %.2fx (target <= 1.2)\n",
                stepSeconds * 1000, stepSeconds / bareSeconds);
    return 0;
}
