// The Studio's player: the film fitted in its stage, stage points as canvas fractions, the frame shapes, which
// dropped files go on the track, the canvas box's move, corner and turn maths; offscreen, a frame painted in its fit
// with black bars, the transport and the bigger player, a drop of a clip and a picture, and a canvas drag that is one
// undo step even when it is cancelled.

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/studio/PlayerRules.h"
#include "Tessary/editstudio/studio/PlayerView.h"
#include "Tessary/ui/PopoverMenu.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;

TEST(PlayerRules, TheFilmFitsCentredInItsStageAndStagePointsBecomeCanvasFractions)
{
    // A tall film in a wide stage: as high as the stage, centred across.
    const QRectF tall = studioFitRect({1080, 1920}, QRectF(16, 14, 968, 572));
    EXPECT_DOUBLE_EQ(tall.height(), 572);
    EXPECT_NEAR(tall.left() - 16, 984 - tall.right(), 1e-9);
    EXPECT_NEAR(tall.width(), 572 * 1080.0 / 1920, 1e-9);
    // A wide film in a tall stage: as wide as the stage, centred up and down.
    const QRectF wide = studioFitRect({1920, 1080}, QRectF(0, 0, 400, 900));
    EXPECT_EQ(wide, QRectF(0, 450 - 112.5, 400, 225));
    // No extent: the rectangle itself.
    EXPECT_EQ(studioFitRect({0, 1080}, QRectF(1, 2, 30, 40)), QRectF(1, 2, 30, 40));
    EXPECT_EQ(studioFitRect({1920, -1}, QRectF(1, 2, 30, 40)), QRectF(1, 2, 30, 40));

    const QRectF picture(100, 50, 200, 100);
    EXPECT_EQ(stageToCanvas({200, 100}, picture), QPointF(0.5, 0.5));
    EXPECT_EQ(stageToCanvas({50, 175}, picture), QPointF(-0.25, 1.25));

    EditRecipe recipe;
    EXPECT_EQ(studioFilmSize(recipe), QSizeF(1920, 1080));
    EXPECT_EQ(studioFilmFps(recipe), 30);
    recipe.output = EditRecipe::Output{.width = 1080, .height = std::nullopt, .fps = 0, .file = std::nullopt};
    EXPECT_EQ(studioFilmSize(recipe), QSizeF(1080, 1080));
    EXPECT_EQ(studioFilmFps(recipe), 1);

    QStringList shapes;
    for (const StudioFrameShape &shape : studioFrameShapes())
        shapes.append(QStringLiteral("%1 %2x%3").arg(shape.label).arg(shape.width).arg(shape.height));
    EXPECT_EQ(shapes, (QStringList{"16:9 1920x1080", "9:16 1080x1920", "1:1 1080x1080", "4:5 1080x1350",
                                   "4:3 1440x1080", "3:4 1080x1440", "21:9 2560x1080", "2:1 2160x1080"}));
    for (const char *clip : {"a.mp4", "b.MOV", "c.m4v", "d.qt"})
        EXPECT_TRUE(isTrackClipPath(QString::fromLatin1(clip))) << clip;
    for (const char *other : {"a.png", "b.txt", "c.mp3", "mov"})
        EXPECT_FALSE(isTrackClipPath(QString::fromLatin1(other))) << other;
}

TEST(PlayerRules, TheBoxMovesWithACentreSnapPerAxisScalesFromItsStartAndTurns)
{
    const QSizeF picture(1000, 500);
    const QPointF snap(0.5, 0.5);
    const struct {
        QPointF origin;
        QPointF drag;
        QPointF target;
    } moves[] = {
        // Within 0.012 of the centre on x only: x snaps, y moves freely.
        {{0.3, 0.2}, {190, 50}, {0.5, 0.3}},
        {{0.3, 0.2}, {188, 150}, {0.488, 0.5}},
        {{0.3, 0.2}, {212, 10}, {0.512, 0.22}},
        {{0.5, 0.5}, {0, 0}, {0.5, 0.5}},
    };
    for (const auto &each : moves) {
        const QPointF target = canvasMoveTarget(each.origin, each.drag, picture, snap);
        EXPECT_NEAR(target.x(), each.target.x(), 1e-9) << each.drag.x();
        EXPECT_NEAR(target.y(), each.target.y(), 1e-9) << each.drag.y();
    }

    // Pulling the bottom-right corner out by the half-diagonal doubles the scale, however many steps the drag took:
    // every step measures from the box as it was when the drag began.
    const QSizeF box(100, 60);
    double scale = 1.5;
    for (int step = 1; step <= 20; ++step)
        scale = cornerScale(3, box, QPointF(50, 30) * (step / 20.0), 1.5);
    EXPECT_NEAR(scale, 3.0, 1e-9);
    // The top-left corner up and left enlarges, down and right shrinks; no drag keeps the scale.
    EXPECT_GT(cornerScale(0, box, {-10, -10}, 1), 1);
    EXPECT_LT(cornerScale(0, box, {10, 10}, 1), 1);
    EXPECT_DOUBLE_EQ(cornerScale(2, box, {0, 0}, 0.7), 0.7);
    // A tiny box measures from at least a point.
    EXPECT_DOUBLE_EQ(cornerScale(1, {0, 0}, {3, -4}, 1), 5);

    EXPECT_DOUBLE_EQ(turnAngle(0, 10), -6);
    EXPECT_DOUBLE_EQ(turnAngle(15, 100), -45);
    EXPECT_DOUBLE_EQ(turnAngle(15, -10), 21);
}

struct PlayerRig {
    editlab::test::DocumentRig rig;
    std::unique_ptr<EditLabDocument> document;
    bool playerOnly = false;
    std::unique_ptr<PlayerView> view;

    explicit PlayerRig(EditRecipe recipe)
    {
        document = rig.make(std::move(recipe), rig.path(QStringLiteral("Film.editlab.json")));
        view = std::make_unique<PlayerView>(*document, [this] { return playerOnly; },
                                            [this](bool only) { playerOnly = only; });
        view->resize(1000, 600);
        view->show();
        QCoreApplication::processEvents();
    }
};

EditRecipe filmWithTitle()
{
    EditRecipe recipe;
    recipe.output = EditRecipe::Output{.width = 1080, .height = 1920, .fps = 30, .file = std::nullopt};
    recipe.segments.append(EditRecipe::Segment{.file = QStringLiteral("clip.mp4")});
    EditRecipe::Overlay title;
    title.text = QStringLiteral("Hello");
    title.start = 0;
    title.duration = 5;
    recipe.overlays = QList<EditRecipe::Overlay>{title};
    return recipe;
}

TEST(PlayerView, AFrameIsPaintedInItsFitWithBlackBarsAndTheTransportActs)
{
    PlayerRig player(filmWithTitle());
    EditStudioStage *stage = player.view->stage();
    editlab::PreviewFrameSink sink;
    QImage red(540, 960, QImage::Format_RGBA8888_Premultiplied);
    red.fill(Qt::red);
    sink.deliver(red, 0);
    stage->setSink(&sink);
    const QRectF picture = stage->picture();
    // 9:16 in a wide stage: bars on both sides.
    ASSERT_GT(picture.left(), 100);
    const QImage shot = stage->grab().toImage();
    const auto colourAt = [&](QPointF point) { return QColor(shot.pixel(point.toPoint())); };
    EXPECT_EQ(colourAt(picture.center()), QColor(Qt::red));
    EXPECT_EQ(colourAt(picture.topLeft() + QPointF(3, 3)), QColor(Qt::red));
    EXPECT_NE(colourAt(QPointF(picture.left() - 20, picture.center().y())), QColor(Qt::red));

    // While a timeline trim drags an edge, its still covers the picture, fitted with black bars of its own; the
    // live picture comes back when the trim ends.
    editlab::EditStudioTrimLive &trim = player.document->trimLive();
    QImage blue(320, 180, QImage::Format_RGBA8888_Premultiplied);
    blue.fill(Qt::blue);
    trim.setEdgeFrame(blue);
    EXPECT_FALSE(stage->showsEdgeFrame()); // no trim under way: the still is not taken
    trim.setState(editlab::EditStudioTrimLive::State{.start = 0, .length = 2});
    trim.setEdgeFrame(blue);
    const QImage edged = stage->grab().toImage();
    EXPECT_EQ(QColor(edged.pixel(picture.center().toPoint())), QColor(Qt::blue));
    EXPECT_EQ(QColor(edged.pixel((picture.topLeft() + QPointF(picture.width() / 2, 4)).toPoint())), QColor(Qt::black));
    trim.setState(std::nullopt);
    EXPECT_EQ(QColor(stage->grab().toImage().pixel(picture.center().toPoint())), QColor(Qt::red));

    // The play button and Space both toggle the preview; the other tools move the playhead.
    player.view->playButton()->click();
    EXPECT_EQ(player.rig.preview->plays, 1);
    player.view->findChild<StudioTool *>(QStringLiteral("studio.player.next"))->click();
    player.view->findChild<StudioTool *>(QStringLiteral("studio.player.start"))->click();
    EXPECT_FALSE(player.rig.preview->seeks.isEmpty());
    EXPECT_EQ(player.view->timecodes(), QStringLiteral("00:00:00:00 / 00:00:00:00"));

    // The bigger player flips the window's switch and shows it.
    StudioTool *bigger = player.view->biggerTool();
    EXPECT_FALSE(bigger->isOn());
    bigger->click();
    EXPECT_TRUE(player.playerOnly);
    EXPECT_TRUE(bigger->isOn());
    EXPECT_EQ(bigger->symbol(), QStringLiteral("arrow.down.right.and.arrow.up.left"));
    bigger->click();
    EXPECT_FALSE(player.playerOnly);

    // The frame-shape menu checks the film's own shape; a shape chosen from it sets the output.
    PopoverMenu *shapes = player.view->shapeMenu();
    EXPECT_EQ(shapes->findChild<StudioLabel *>()->text(), QStringLiteral("Ratio · 9:16"));
    QTest::mouseClick(shapes, Qt::LeftButton);
    ASSERT_TRUE(shapes->isOpen());
    const QList<PopoverMenuRow *> rows = shapes->rows();
    ASSERT_EQ(rows.size(), qsizetype(studioFrameShapes().size()) + 1);
    EXPECT_EQ(rows[1]->checkMark(), true);  // 9:16
    EXPECT_EQ(rows[0]->checkMark(), false);
    EXPECT_EQ(rows.back()->text(), QStringLiteral("Original (first clip)"));
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_FALSE(shapes->isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return player.document->recipe().output->width == 1920; }));
    EXPECT_EQ(player.document->recipe().output->height, 1080);
    EXPECT_TRUE(test::waitUntil([&] {
        return shapes->findChild<StudioLabel *>()->text() == QStringLiteral("Ratio · 16:9");
    }));
}

TEST(PlayerView, ADropImportsEveryFileAndPutsOnlyTheClipsOnTheTrack)
{
    EditRecipe empty;
    PlayerRig player(empty);
    for (const char *name : {"Beach.MOV", "still.png"}) {
        QFile file(player.rig.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    player.view->stage()->dropFiles({player.rig.path(QStringLiteral("Beach.MOV")), player.rig.path(QStringLiteral("still.png"))});
    ASSERT_TRUE(test::waitUntil([&] { return !player.document->recipe().segments.isEmpty(); }));
    ASSERT_EQ(player.document->recipe().segments.size(), 1);
    EXPECT_TRUE(player.document->recipe().segments[0].file.endsWith(QStringLiteral("Beach.MOV")));
    const QList<QString> media = player.document->recipe().media.value_or(QList<QString>());
    EXPECT_EQ(media.size(), 2) << QStringList(media).join(u',').toStdString();
}

TEST(PlayerView, AClickSelectsWhatIsUnderItAndACanvasDragIsOneUndoStepEvenWhenCancelled)
{
    PlayerRig player(filmWithTitle());
    EditStudioStage *stage = player.view->stage();
    const QRectF picture = stage->picture();
    // A click beside the picture selects the project.
    player.document->setSelection(EditLabSelection::overlay(0));
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(picture.left() - 10, picture.top() + 5), QPointF(),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stage, &outside);
    EXPECT_EQ(player.document->selection(), EditLabSelection::project());

    player.document->setSelection(EditLabSelection::overlay(0));
    EditStudioCanvasOverlay *overlay = stage->overlay();
    const std::optional<QRectF> box = overlay->box();
    ASSERT_TRUE(box);
    EXPECT_GE(box->width(), 12);
    const QPointF start = box->center();
    const QPointF before = player.document->selectionCentre();
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, overlay->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(overlay, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_EQ(overlay->drag(), EditStudioCanvasOverlay::Drag::move);
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, start + QPointF(step * 4, 0), Qt::LeftButton);
    EXPECT_TRUE(player.document->inGesture());
    // Cancelled with Escape instead of released: the gesture still ends, as one undo step.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(overlay, &escape);
    EXPECT_FALSE(player.document->inGesture());
    EXPECT_EQ(overlay->drag(), EditStudioCanvasOverlay::Drag::none);
    const QPointF after = player.document->selectionCentre();
    EXPECT_NEAR(after.x() - before.x(), 40 / picture.width(), 1e-3);
    EXPECT_TRUE(player.document->canUndo());
    player.document->undo();
    EXPECT_NEAR(player.document->selectionCentre().x(), before.x(), 1e-9);
    EXPECT_FALSE(player.document->canUndo());
    // A press and release without movement changes nothing.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    EXPECT_FALSE(player.document->canUndo());
}

} // namespace
} // namespace tessary::editstudio
