// A full repaint of the Studio timeline's canvas with 200 items 1600 points wide, against painting 200 plain
// rectangles of the same blocks with QPainter into the same image.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include "bench/editlab/FFmpegReference.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace tessary;
using namespace tessary::editlab;
using namespace tessary::editstudio;

namespace {

// 60 one-second stills on the main track, 60 titles on two tracks, 40 layers on two tracks and 40 sounds on two:
// 200 items over a 60 s film.
EditRecipe twoHundredItems()
{
    EditRecipe recipe;
    QList<EditRecipe::Overlay> overlays;
    QList<EditRecipe::Layer> layers;
    QList<EditRecipe::AudioCue> audio;
    for (int i = 0; i < 60; ++i) {
        EditRecipe::Segment segment;
        segment.file = QStringLiteral("still-%1.png").arg(i);
        segment.end = 1;
        recipe.segments.append(segment);
        EditRecipe::Overlay title;
        title.text = QStringLiteral("Title %1").arg(i);
        // Titles start a second apart on alternating tracks: title 0 covers 0 to 0.9 s and title
        // 2, the next on its track, begins at 2 s, so none overlap.
        title.start = i;
        title.duration = 0.9;
        title.track = i % 2;
        overlays.append(title);
    }
    for (int i = 0; i < 40; ++i) {
        EditRecipe::Layer layer;
        layer.file = QStringLiteral("layer-%1.png").arg(i);
        // The last layer starts at 39 * 1.5 = 58.5 s and ends at 59.7 s, inside the 60 s of
        // stills.
        layer.at = i * 1.5;
        layer.duration = 1.2;
        layer.track = 1 + i % 2;
        layers.append(layer);
        EditRecipe::AudioCue cue;
        cue.file = QStringLiteral("sound-%1.m4a").arg(i);
        cue.at = i * 1.5;
        cue.end = 1.2;
        cue.track = i % 2;
        audio.append(cue);
    }
    recipe.overlays = overlays;
    recipe.layers = layers;
    recipe.audio = audio;
    return recipe;
}

} // namespace

int main(int argc, char **argv)
{
    // At least five rounds; an argument that is no number reads as 0 and so gives five too.
    const int rounds = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    EditLabEnvironment environment = EditLabEnvironment::standard();
    environment.mediaReaders = nullptr;
    EditLabDocument document(twoHundredItems(), folder.filePath(QStringLiteral("Paint.editlab.json")),
                             std::move(environment));
    document.refreshPlacements();
    EditStudioTimeline timeline(document, nullptr);
    timeline.resize(1600 + int(timeline::kHeaderWidth), 520);
    timeline.show();
    QCoreApplication::processEvents();
    // 25 points a second: the 60 s film takes 1500 of the 1600 points beside the header, so its
    // whole length fits without scrolling.
    timeline.setPps(1600.0 / 64);
    QCoreApplication::processEvents();
    TimelineCanvas *canvas = timeline.canvas();
    QWidget *viewport = canvas->viewport();
    qsizetype items = 0;
    std::vector<QRectF> blocks;
    for (qsizetype lane = 0; lane < timeline.content().lanes().size(); ++lane) {
        for (const TimelineItem &item : timeline.content().items(lane)) {
            ++items;
            // The same place and size in the viewport as the item has at this scale, so a title of
            // 0.9 s is 22.5 points wide. The blocks are worked out once, ahead of the timed
            // rounds.
            blocks.emplace_back(canvas->viewX(item.start), canvas->viewLaneTop(lane) + 2, item.length * canvas->pps(),
                                timeline::laneContentHeight(timeline.content().lanes()[lane].kind));
        }
    }
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> painted;
    std::vector<double> plain;
    // Both paintings are timed in turn within a round, so a change in the machine's speed over the
    // run touches both alike.
    for (int round = 0; round < rounds; ++round) {
        // Cleared before the timer starts, here and for the plain rectangles, so neither time
        // includes the fill.
        image.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        // Paints the viewport into the image at once, without waiting for a paint event, so no
        // event loop has to turn inside the timed part.
        viewport->render(&image);
        painted.push_back(double(timer.nsecsElapsed()) / 1e6);

        image.fill(Qt::transparent);
        timer.restart();
        {
            // The inner scope ends the painter before the time is read, so its setup and finish
            // count towards the plain figure.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            for (const QRectF &block : blocks)
                painter.fillRect(block, QColor(90, 120, 200));
        }
        plain.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The samples are already in milliseconds, having been divided by 1e6, and are printed without
    // further scaling.
    const double paintedMs = bench::median(painted);
    const double plainMs = bench::median(plain);
    std::printf("timeline paint (%d rounds, %lld items, %dx%d canvas)\n", rounds, static_cast<long long>(items),
                viewport->width(), viewport->height());
    std::printf("  plain rectangles                       %8.3f ms\n", plainMs);
    std::printf("  the canvas's full repaint              %8.3f ms  %.2fx (target <= 3)\n", paintedMs,
                paintedMs / plainMs);
    return 0;
}
