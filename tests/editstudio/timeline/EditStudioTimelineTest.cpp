// The timeline pane offscreen: header switches, the rubber band, clicks on lanes and on the ruler, following the
// playhead, drops by lane, the selected block's border and the zoom kept in the settings.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/platform/Defaults.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;
using editlab::test::DocumentRig;
using editlab::test::RecordingPreview;
using Selection = EditLabSelection;
using Kind = TimelineLayout::Kind;

// Two stills of 4 s, a title from 1 s, a layer from 2 s on its locked track and a sound.
EditRecipe film()
{
    // The two clips lie end to end, a.png from 0 to 4 s and b.png from 4 to 8 s, so the film is 8
    // s long. The title spans 1 to 3 s, the layer 2 to 5 s and the sound 0.5 to 2.5 s. The tests
    // aim their clicks and drops by these times, so a changed number here moves what lies under
    // them.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}],
        "overlays": [{"text": "Hello", "start": 1, "duration": 2}],
        "layers": [{"file": "l.png", "at": 2, "duration": 3}],
        "audio": [{"file": "s.m4a", "at": 0.5, "duration": 2}],
        "tracks": {"layer.1": {"locked": true}}})"));
}

// Members are destroyed in reverse order, so the timeline goes before the document it refers to.
// The preview factory captures `this`, so a rig has to stay where it was built.
struct TimelineRig {
    DocumentRig rig;
    // Shared with the timeline, so a test can read back what the pane stored, and each rig starts
    // with settings of its own.
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    // Not owned: it points into the preview handed to the document, and tests use it to emit the
    // signals a playing preview would send.
    RecordingPreview *preview = nullptr;
    std::unique_ptr<EditLabDocument> document;
    std::unique_ptr<EditStudioTimeline> timeline;

    explicit TimelineRig(EditRecipe recipe = film())
    {
        editlab::EditLabEnvironment environment = rig.environment();
        auto record = rig.preview;
        // Each preview made here writes to the rig's own record, so seeks can be read from
        // rig.preview while signals are emitted through the raw pointer.
        environment.makePreview = [this, record] {
            auto made = std::make_unique<RecordingPreview>(record);
            preview = made.get();
            return made;
        };
        document = std::make_unique<EditLabDocument>(std::move(recipe), rig.path(QStringLiteral("F.editlab.json")),
                                                     environment);
        document->refreshPlacements();
        // Stored before the timeline is built, so 100 is the zoom it starts from; the first test
        // waits for the value to leave 100.
        defaults->setValue(QStringLiteral("EditStudio.pps"), 100.0);
        timeline = std::make_unique<EditStudioTimeline>(*document, defaults);
        // The headers take 122 of this width, which leaves a canvas 1000 wide: 10 s of film at 100
        // points a second.
        timeline->resize(1122, 420);
        timeline->show();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] TimelineCanvas &canvas() const { return *timeline->canvas(); }
    // Index of the first lane of this kind, or -1 when the film has none. at() uses the index
    // unchecked, so -1 must not reach it.
    [[nodiscard]] qsizetype lane(Kind kind) const
    {
        const QList<TimelineLayout::Lane> &lanes = timeline->content().lanes();
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            if (lanes[i].kind == kind)
                return i;
        }
        return -1;
    }
    // A point in the viewport at `seconds`, in the middle of lane `index`'s content.
    [[nodiscard]] QPoint at(double seconds, qsizetype index) const
    {
        const TimelineLayout::Lane &lane = timeline->content().lanes()[index];
        // Rounded to a whole pixel because the mouse helpers take a QPoint. At 100 points a second
        // a pixel is 0.01 s, which is why times read back from clicks and drops are compared
        // within 0.011.
        return QPointF(canvas().viewX(seconds), canvas().viewLaneTop(index) + 2 + timeline::laneContentHeight(lane.kind) / 2)
            .toPoint();
    }
    // Mouse events go to the viewport, not to the canvas around it, and the points from at() are
    // in its coordinates.
    [[nodiscard]] QWidget *viewport() const { return canvas().viewport(); }
};

TEST(EditStudioTimeline, TheZoomComesFromTheSettingsAndTheFilmIsFittedOnce)
{
    TimelineRig pane;
    // Shown with a film of 8 s: fitted at once to (1122 - 122 - 90) / 8.
    ASSERT_TRUE(test::waitUntil([&] { return pane.timeline->pps() != 100; }));
    // 910 / 8 gives 113.75, far enough from the stored 100 to show that the fit took place.
    EXPECT_NEAR(pane.timeline->pps(), (1122.0 - 212) / 8, 1e-9);
    EXPECT_NEAR(pane.defaults->value(QStringLiteral("EditStudio.pps")).toDouble(), pane.timeline->pps(), 1e-9);
    // Back to a zoom that differs from the fitted one, so a second fit after the longer film
    // arrives would show.
    pane.timeline->setPps(100);
    pane.document->insertClipSegments({QStringLiteral("c.png")}, std::nullopt);
    pane.document->refreshPlacements();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(pane.timeline->pps(), 100) << "later changes never refit by themselves";
    pane.timeline->zoomIn();
    EXPECT_DOUBLE_EQ(pane.timeline->pps(), 140);
    // Nothing was stored under EditStudio.snap, so this is the starting state: snapping on.
    EXPECT_TRUE(pane.timeline->snapping());
    pane.timeline->tool(QStringLiteral("arrow.right.and.line.vertical.and.arrow.left"))->click();
    EXPECT_FALSE(pane.timeline->snapping());
    EXPECT_EQ(pane.defaults->value(QStringLiteral("EditStudio.snap")).toBool(), false);
}

TEST(EditStudioTimeline, HeaderSwitchesStoreTheTrackFlags)
{
    TimelineRig pane;
    QAbstractButton *hide = pane.timeline->headers()->trackSwitch(QStringLiteral("main"), QStringLiteral("hide"));
    QAbstractButton *lock = pane.timeline->headers()->trackSwitch(QStringLiteral("layer.1"), QStringLiteral("lock"));
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isChecked());
    // A null result means that the lane has no such switch: a sound track cannot be hidden here,
    // nor a text track muted.
    EXPECT_EQ(pane.timeline->headers()->trackSwitch(QStringLiteral("audio.0"), QStringLiteral("hide")), nullptr);
    EXPECT_EQ(pane.timeline->headers()->trackSwitch(QStringLiteral("text.0"), QStringLiteral("mute")), nullptr);
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_TRUE(pane.document->recipe().isTrackHidden(QStringLiteral("main")));
    // The switch is looked up again on every try instead of through `hide`, so the check also
    // holds if the headers replace their buttons after the change.
    ASSERT_TRUE(test::waitUntil([&] {
        return pane.timeline->headers()->trackSwitch(QStringLiteral("main"), QStringLiteral("hide"))->isChecked();
    }));
    QTest::mouseClick(pane.timeline->headers()->trackSwitch(QStringLiteral("layer.1"), QStringLiteral("lock")),
                      Qt::LeftButton);
    // Unlocking leaves the flag unset instead of storing false.
    EXPECT_FALSE(pane.document->recipe().tracks->value(QStringLiteral("layer.1")).locked.has_value());
}

TEST(EditStudioTimeline, TheRubberBandSelectsOnlyUnlockedLanesAndAClickOnALaneSeeks)
{
    TimelineRig pane;
    // Replaces the fitted zoom, so that 100 pixels are 1 s in the points below.
    pane.timeline->setPps(100);
    QCoreApplication::processEvents();
    const qsizetype layer = pane.lane(Kind::layer);
    const qsizetype main = pane.lane(Kind::main);
    ASSERT_GE(layer, 0);
    ASSERT_GE(main, 0);
    // From empty lane space at 0.2 s on the layer lane down to the main lane at 5 s: the layer lane is locked.
    const QPoint from = pane.at(0.2, layer);
    const QPoint to = pane.at(5, main);
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(pane.viewport(), from + QPoint(10, 10));
    QTest::mouseMove(pane.viewport(), to);
    // The band exists only while the button is held: it is there after the moves and gone after
    // the release.
    ASSERT_TRUE(pane.canvas().marquee().has_value());
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, to);
    EXPECT_FALSE(pane.canvas().marquee().has_value());
    // The band runs from 0.2 to 5 s, so touching a clip is enough: the second one reaches on to 8
    // s. The first clip becomes the main selection and the other goes into also(), which does not
    // repeat the first. The layer at 2 to 5 s lies in the band too but is locked.
    EXPECT_EQ(pane.document->selection(), Selection::segment(0));
    EXPECT_EQ(pane.document->also(), (QSet<Selection>{Selection::segment(1)}));

    // A plain click on lane space selects the project and moves the playhead there.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.at(6.5, layer));
    EXPECT_EQ(pane.document->selection(), Selection::project());
    EXPECT_TRUE(pane.document->also().isEmpty());
    EXPECT_NEAR(pane.document->currentTime(), 6.5, 0.011);

    // A click on an item selects it; with Shift it is added.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.at(1, main));
    EXPECT_EQ(pane.document->selection(), Selection::segment(0));
    // 1.5 s falls inside the title, which runs from 1 to 3 s.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::ShiftModifier, pane.at(1.5, pane.lane(Kind::text)));
    EXPECT_TRUE(pane.document->isSelected(Selection::overlay(0)));
    EXPECT_TRUE(pane.document->isSelected(Selection::segment(0)));
}

TEST(EditStudioTimeline, TheRulerScrubsWhileDraggedAndSeeksExactlyOnRelease)
{
    TimelineRig pane;
    pane.timeline->setPps(100);
    QCoreApplication::processEvents();
    // Drops the seeks recorded while the pane was set up, so the list holds those of this drag.
    pane.rig.preview->seeks.clear();
    // A height of 12 is within the ruler. With no scroll, x = 100 is 1 s and the release at x =
    // 200 is 2 s.
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseMove(pane.viewport(), QPoint(150, 12));
    QTest::mouseMove(pane.viewport(), QPoint(200, 12));
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, QPoint(200, 12));
    const QList<std::pair<double, double>> &seeks = pane.rig.preview->seeks;
    // Each entry is a time and its tolerance. The number of scrubs is left open; at least one has
    // to come before the release.
    ASSERT_GE(seeks.size(), 2);
    // Scrubs ask with a tolerance; the release asks for the exact frame.
    for (qsizetype i = 0; i + 1 < seeks.size(); ++i)
        EXPECT_GT(seeks[i].second, 0) << i;
    EXPECT_NEAR(seeks.back().first, 2, 1e-6);
    EXPECT_EQ(seeks.back().second, 0);
    // Together with the check on the last entry, this proves that the release sent the one exact
    // seek.
    EXPECT_EQ(std::count_if(seeks.begin(), seeks.end(), [](const auto &seek) { return seek.second == 0; }), 1);
}

TEST(EditStudioTimeline, WhilePlayingTheCanvasTurnsPagesAndANudgeScrollsOnce)
{
    // 40 s at 100 points a second is 4000 wide, four times the viewport, so there is room to turn
    // pages.
    EditRecipe longFilm = EditRecipe::fromProjectFile(
        QByteArray(R"({"segments": [{"file": "a.png", "end": 40}]})"));
    TimelineRig pane(longFilm);
    pane.timeline->setPps(100);
    QCoreApplication::processEvents();
    QScrollBar *bar = pane.canvas().horizontalScrollBar();
    bar->setValue(0);
    ASSERT_NE(pane.preview, nullptr);
    // Paused, the playhead passing the edge scrolls nothing.
    emit pane.preview->timeChanged(12);
    // 12 s stands at x = 1200, outside the 1000 visible, so a pane that followed while paused
    // would have scrolled.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    emit pane.preview->playingChanged(true);
    // Pages of (1122 - 122) / 100 × 0.85 = 8.5 s: 18 s opens the third.
    emit pane.preview->timeChanged(18);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > 0; }, std::chrono::seconds(5)));
    // The turn puts the playhead 8 % into the viewport: 18 s is x = 1800, less 80, so the bar
    // comes to rest near 1720. The scroll is animated, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] {
        return std::abs(pane.canvas().viewX(18) - pane.canvas().viewport()->width() * 0.08) < 2;
    }, std::chrono::seconds(5)));
    QTest::qWait(300); // the scroll's ease-out ends
    // Read once the scroll has come to rest, because the checks below compare with it exactly.
    const int paged = bar->value();
    // Within the page nothing moves.
    emit pane.preview->timeChanged(18.5);
    // Long enough for an unwanted scroll to begin and show. 18.5 / 8.5 is still within the third
    // page.
    QTest::qWait(250);
    EXPECT_EQ(bar->value(), paged);
    // Stops the page turning, so that the nudge alone can move the bar.
    emit pane.preview->playingChanged(false);

    // A trim's nudge scrolls once, however often it is published.
    pane.document->trimLive().nudge(40);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == paged + 40; }));
    // Publishes again without a new nudge. The first 40 has been used up, so the bar must not
    // reach paged + 80.
    emit pane.document->trimLive().scrollNudged();
    // Two rounds, so that work queued during the first one has run as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), paged + 40);
}

TEST(EditStudioTimeline, DropsGoByLaneAndTheSelectedBlockIsCoral)
{
    TimelineRig pane;
    pane.timeline->setPps(100);
    QCoreApplication::processEvents();
    // The selected block wears the coral border (its edge pixel, antialiased, turns from the block's own to coral).
    const QPoint left = pane.at(0, pane.lane(Kind::main));
    const QColor coral = studioColor(StudioColor::accentCoral, pane.viewport());
    // Sum of the differences in red, green and blue, from 0 for equal colours up to 765.
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Sampled before the selection is set; the second check below proves that the block's own
    // colour is far from coral, so the first cannot pass by accident.
    const QColor plain(pane.viewport()->grab().toImage().pixel(left.x() + 1, left.y()));
    pane.document->setSelection(Selection::segment(0));
    QCoreApplication::processEvents();
    const QColor border(pane.viewport()->grab().toImage().pixel(left.x() + 1, left.y()));
    EXPECT_LT(distance(border, coral), 60) << border.name().toStdString();
    EXPECT_GT(distance(plain, coral), 150) << plain.name().toStdString();

    for (const char *name : {"x.wav", "y.mov", "z.png"}) {
        // Empty files are enough for these drops; each is closed at the end of its turn.
        QFile file(pane.rig.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const qsizetype audio = pane.lane(Kind::audio);
    const qsizetype main = pane.lane(Kind::main);
    const qsizetype cuesBefore = pane.document->recipe().audio.value_or(QList<EditRecipe::AudioCue>()).size();
    // A sound on the sound lane at 5 s; a movie and a picture on the main lane at 7 s (the movie after both clips,
    // the picture a layer).
    pane.canvas().dropFiles({pane.rig.path(QStringLiteral("x.wav"))}, pane.at(5, audio));
    // The import can finish after dropFiles returns, so the result is waited for.
    ASSERT_TRUE(test::waitUntil([&] {
        return pane.document->recipe().audio.value_or(QList<EditRecipe::AudioCue>()).size() == cuesBefore + 1;
    }));
    const EditRecipe::AudioCue cue = pane.document->recipe().audio->back();
    EXPECT_NEAR(cue.at, 5, 0.011);
    const qsizetype layersBefore = pane.document->recipe().layers->size();
    pane.canvas().dropFiles({pane.rig.path(QStringLiteral("y.mov")), pane.rig.path(QStringLiteral("z.png"))},
                            pane.at(7, main));
    // Waits for both counts, since the clip and the layer need not arrive in the same step.
    ASSERT_TRUE(test::waitUntil([&] {
        return pane.document->recipe().segments.size() == 3 && pane.document->recipe().layers->size() == layersBefore + 1;
    }));
    EXPECT_TRUE(pane.document->recipe().segments[2].file.endsWith(QStringLiteral("y.mov")));
    EXPECT_TRUE(pane.document->recipe().layers->back().file.endsWith(QStringLiteral("z.png")));
    // Dropped at 7 s, but as the second file of the drop the picture starts half a second later.
    EXPECT_NEAR(pane.document->recipe().layers->back().at, 7.5, 0.011);

    // A file the import leaves out is placed nowhere: an SVG dropped before a picture, which takes the drop's time.
    const QString svg = pane.rig.path(QStringLiteral("logo.svg"));
    {
        // The inner scope closes both files, which writes the buffered SVG text to disk before the
        // drop reads it.
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"/>\n");
        QFile picture(pane.rig.path(QStringLiteral("w.png")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    const qsizetype layersNow = pane.document->recipe().layers->size();
    pane.canvas().dropFiles({svg, pane.rig.path(QStringLiteral("w.png"))}, pane.at(9, main));
    ASSERT_TRUE(test::waitUntil([&] { return pane.document->recipe().layers->size() == layersNow + 1; }));
    EXPECT_TRUE(pane.document->recipe().layers->back().file.endsWith(QStringLiteral("w.png")));
    // 9 and not 9.5: the refused SVG ahead of it uses up no half-second step.
    EXPECT_NEAR(pane.document->recipe().layers->back().at, 9, 0.011);
    // The whole list is compared, so the picture dropped alongside must not appear in it.
    EXPECT_EQ(pane.document->importRefusals(), QStringList{QStringLiteral("logo.svg: pictures of this kind are not taken here")});
    // Still the two stills and y.mov: dropping on the main lane put neither of these files on its
    // track.
    EXPECT_EQ(pane.document->recipe().segments.size(), 3);
}

} // namespace
} // namespace tessary::editstudio
