// One step of a clip's right-end trim on the Studio timeline, from the mouse move on the held edge to the edge frame
// delivered to the document's live trim state, against a bare FrameGrabber taking the same frames of the same clip.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditLabFileMediaReaders.h"
#include "Tessary/editlab/media/FrameGrabber.h"
#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/platform/Defaults.h"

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

constexpr int kFps = 30;
constexpr double kPps = 100;
constexpr int kStepPoints = 3;

QString clip(const QDir &folder)
{
    return bench::studioClip(folder, QStringLiteral("trim-step-clip.mp4"), 10, 30);
}

// Three 6 s cuts of the 10 s clip at 30 fps.
EditRecipe film(const QString &clipPath)
{
    EditRecipe recipe;
    recipe.output = EditRecipe::Output{qint64(1920), qint64(1080), qint64(kFps), {}};
    for (int i = 0; i < 3; ++i) {
        EditRecipe::Segment segment;
        segment.file = clipPath;
        segment.end = 6.0;
        recipe.segments.append(segment);
    }
    return recipe;
}

// The out-point a right-end trim dragged by `points` asks the edge frame of: one output frame before the new end.
double edgeTime(int points) { return 6.0 + points / kPps - 1.0 / kFps; }

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    folder.mkpath(QStringLiteral("."));
    const QString path = clip(folder);
    const EditRecipe recipe = film(path);
    const Ticks tolerance = ticksFromSeconds(1.0 / kFps);

    // The reference: one warm grabber at the document's edge-frame size, the same times in the same order.
    std::vector<double> bare;
    {
        const int side = EditLabFileMediaReaders::kEdgeFrameSide;
        FrameGrabber grabber(path, QSize(side, side), true);
        (void)grabber.grab(ticksFromSeconds(edgeTime(-kStepPoints)), tolerance, tolerance);
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            const std::optional<VideoFrame> frame =
                grabber.grab(ticksFromSeconds(edgeTime(-kStepPoints * (i + 2))), tolerance, tolerance);
            bare.push_back(double(timer.nsecsElapsed()) / 1e9);
            if (!frame || frame->image.isNull()) {
                std::fprintf(stderr, "the bare grabber decoded nothing\n");
                return 1;
            }
        }
    }

    // The timeline: clip 0's right end held and pulled left a few points at a time, each step timed from the move
    // to its edge frame in the live trim state.
    std::vector<double> steps;
    {
        EditLabDocument document(recipe, folder.filePath(QStringLiteral("TrimStep.editlab.json")),
                                 EditLabEnvironment::standard());
        document.setSourceDuration(path, 10);
        EditStudioTimeline timeline(document, std::make_shared<MemoryDefaults>());
        timeline.resize(1600, 420);
        timeline.show();
        QCoreApplication::processEvents();
        timeline.setPps(kPps);
        QCoreApplication::processEvents();
        TimelineCanvas &canvas = *timeline.canvas();
        QWidget *viewport = canvas.viewport();
        double top = -1;
        const QList<TimelineLayout::Lane> &lanes = timeline.content().lanes();
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            if (lanes[i].kind == TimelineLayout::Kind::main)
                top = canvas.viewLaneTop(i) + 12;
        }
        if (top < 0) {
            std::fprintf(stderr, "the timeline has no main track\n");
            return 1;
        }
        EditStudioTrimLive &live = document.trimLive();
        int frames = 0;
        QObject::connect(&live, &EditStudioTrimLive::edgeFrameChanged, [&] { ++frames; });
        QPointF at(canvas.viewX(6) - 5, top);
        bench::sendMouse(viewport, QEvent::MouseButtonPress, at);
        if (!canvas.trimming()) {
            std::fprintf(stderr, "the press did not hold the clip's end\n");
            return 1;
        }
        // The first step opens the grabber; it is not counted.
        at -= QPointF(kStepPoints, 0);
        bench::sendMouse(viewport, QEvent::MouseMove, at);
        if (!bench::until([&] { return frames > 0 && !document.edgeBusy(); })) {
            std::fprintf(stderr, "no edge frame arrived\n");
            return 1;
        }
        for (int i = 0; i < rounds; ++i) {
            at -= QPointF(kStepPoints, 0);
            const int before = frames;
            QElapsedTimer timer;
            timer.start();
            bench::sendMouse(viewport, QEvent::MouseMove, at);
            if (!bench::until([&] { return frames > before; }))
                return 1;
            steps.push_back(double(timer.nsecsElapsed()) / 1e9);
            if (!live.state() || live.edgeFrame().isNull()) {
                std::fprintf(stderr, "the step left no live state or picture\n");
                return 1;
            }
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &escape);
        bench::sendMouse(viewport, QEvent::MouseButtonRelease, at);
    }

    const double bareSeconds = bench::median(bare);
    const double stepSeconds = bench::median(steps);
    std::printf("trim step (%d rounds, a 1080p30 clip's right end pulled %d points a step at %g points a second)\n",
                rounds, kStepPoints, kPps);
    std::printf("  bare FrameGrabber, warm, the same frames            %8.2f ms\n", bareSeconds * 1000);
    std::printf("  timeline: move to the edge frame in the live state  %8.2f ms  %.2fx (target <= 1.2)\n",
                stepSeconds * 1000, stepSeconds / bareSeconds);
    return 0;
}
