// The Studio window around an open document: splitter drags within their limits and written at once, the library
// tab remembered, the bigger player, the conflict banner and its two answers, the top bar's texts and the states of
// its buttons, the export status's marks and the export for other video editors.
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/library/EditStudioLibrary.h"
#include "Tessary/editstudio/studio/EditStudio.h"
#include "Tessary/platform/Defaults.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;

// Adds a settings store and a close counter to the document rig. The windows made through studio()
// share the one store, so a later window opens with what an earlier one wrote, or with what a test
// put there in between. closes counts the close callbacks of all of them together.
struct StudioRig : DocumentRig {
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    int closes = 0;

    // The window holds on to neither its document nor this rig by ownership: the document comes by
    // reference and the close callback captures this. Both must outlive the window, which locals
    // declared in the order rig, document, studio give.
    [[nodiscard]] std::unique_ptr<EditStudio> studio(editlab::EditLabDocument &document, QSize size = {1400, 900})
    {
        auto made = std::make_unique<EditStudio>(document, defaults, [this] { ++closes; });
        made->resize(size);
        made->show();
        // Posted layout requests run here, so a test can read sizes and colours straight after the
        // call.
        QCoreApplication::processEvents();
        return made;
    }
};

// Searches all descendants by object name. A name that fits no descendant of that type gives null,
// and most callers dereference the result at once, so the names and widget types used in these
// tests have to match those the window sets.
template<typename Widget = QWidget>
Widget *child(const QWidget &parent, const char *name)
{
    return parent.findChild<Widget *>(QString::fromLatin1(name));
}

// The signal carries the move since the last report, not since the press, because its receivers
// add each part to the current size. Reporting the whole distance each time would count the first
// part again.
TEST(StudioSplitter, ReportsOnlyTheNewPartOfEachDragAndStartsAgainAtZero)
{
    StudioSplitter splitter(StudioSplitter::Axis::vertical);
    splitter.resize(6, 200);
    QList<double> reports;
    QObject::connect(&splitter, &StudioSplitter::moved, [&reports](double points) { reports.append(points); });
    // From the press at x = 3 the first move gives 43 - 3 = 40 and the second 13 - 43 = -30. The
    // parts add up to 10, the net way from 3 to 13. The 20 points down in the second move are not
    // reported, as a standing bar follows x alone.
    QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(3, 100));
    QTest::mouseMove(&splitter, QPoint(43, 100));
    QTest::mouseMove(&splitter, QPoint(13, 120));
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(13, 120));
    EXPECT_EQ(reports, (QList<double>{40, -30}));
    reports.clear();
    // The new press sets the start again: 8 - 3 = 5. Measured from where the first drag ended, at
    // 13, it would be -5.
    QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(3, 100));
    QTest::mouseMove(&splitter, QPoint(8, 100));
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(8, 100));
    EXPECT_EQ(reports, (QList<double>{5}));

    // A lying bar reports vertical moves.
    StudioSplitter lying(StudioSplitter::Axis::horizontal);
    lying.resize(200, 6);
    QObject::connect(&lying, &StudioSplitter::moved, [&reports](double points) { reports.append(points); });
    reports.clear();
    // Only y counts for a lying bar: -17 - 3 = -20, and the 50 points to the right are dropped.
    // The pointer has left the 6 point high bar by then, and the drag still goes on.
    QTest::mousePress(&lying, Qt::LeftButton, {}, QPoint(100, 3));
    QTest::mouseMove(&lying, QPoint(150, -17));
    QTest::mouseRelease(&lying, Qt::LeftButton, {}, QPoint(150, -17));
    EXPECT_EQ(reports, (QList<double>{-20}));
}

// The drags are made by emitting the splitters' signal, so this covers what the window does with a
// move and not how the mouse makes one. Each step builds on the sizes and stored values the
// previous step left behind.
TEST(EditStudio, FreshSizesDragsWithinLimitsWrittenAtOnceAndTheBiggerPlayer)
{
    StudioRig rig;
    auto document = rig.make(EditRecipe{});
    auto studio = rig.studio(*document);
    // The order is timeline height, library width, inspector width.
    EXPECT_EQ(studio->paneSizes(), (StudioPaneSizes{300, 500, 340}));
    EXPECT_EQ(studio->library()->width(), 500);
    EXPECT_EQ(studio->inspector()->width(), 340);
    EXPECT_TRUE(studio->banner()->isHidden());

    // 500 + 100 = 600 is cut to the upper limit of 560. No events are processed before the checks,
    // so the size, the stored value and the widget's width all have to be up to date when the
    // signal returns.
    emit studio->librarySplitter()->moved(100);
    EXPECT_EQ(studio->paneSizes().libraryWidth, 560);
    EXPECT_EQ(rig.defaults->value(QStringLiteral("EditStudio.libraryWidth")).toDouble(), 560);
    EXPECT_EQ(studio->library()->width(), 560);
    // Dragging left widens the inspector.
    emit studio->inspectorSplitter()->moved(-30);
    // The inspector lies right of its splitter, so the move is subtracted: 340 - (-30) = 370.
    EXPECT_EQ(studio->paneSizes().inspectorWidth, 370);
    EXPECT_EQ(rig.defaults->value(QStringLiteral("EditStudio.inspectorWidth")).toDouble(), 370);
    // Dragging down shrinks the timeline; the pane row takes the rest.
    const double body = studio->bodyHeight();
    // Again subtracted: 300 - 50 = 250.
    emit studio->timelineSplitter()->moved(50);
    EXPECT_EQ(studio->paneSizes().timelineHeight, 250);
    EXPECT_EQ(rig.defaults->value(QStringLiteral("EditStudio.timelineHeight")).toDouble(), 250);
    // The 6 is the height of the timeline's own splitter. With a body of 800 the panes would get
    // 800 - 250 - 6 = 544.
    EXPECT_EQ(studio->library()->height(), int(body - 250 - 6));

    // isHidden() tells whether the widget itself was hidden, whatever its parents' state. The two
    // side panes go together with their splitters, while the timeline's splitter stays usable
    // below the bigger player.
    studio->setPlayerOnly(true);
    EXPECT_TRUE(studio->library()->isHidden());
    EXPECT_TRUE(studio->inspector()->isHidden());
    EXPECT_TRUE(studio->librarySplitter()->isHidden());
    EXPECT_TRUE(studio->inspectorSplitter()->isHidden());
    EXPECT_FALSE(studio->timelineSplitter()->isHidden());
    studio->setPlayerOnly(false);
    EXPECT_FALSE(studio->library()->isHidden());

    // Stored sizes outside the limits are used as they stand until their splitter moves; a low window gives the
    // timeline its least height on the first drag.
    rig.defaults->setValue(QStringLiteral("EditStudio.libraryWidth"), 900);
    auto low = rig.studio(*document, QSize(1400, 420));
    EXPECT_EQ(low->library()->width(), 900);
    // The window opens with the 250 written above, and 10 up would make it 260. The upper limit is
    // the available height less 280, at most 140 in a window 420 high, which is under the lower
    // limit of 170; in that clash the lower limit wins.
    emit low->timelineSplitter()->moved(-10);
    EXPECT_EQ(low->paneSizes().timelineHeight, 170);
    // What remains beside the timeline is at most 420 - 170 - 6 = 244, so the pane row's own
    // minimum of 260 applies here.
    EXPECT_GE(low->library()->height(), 260);
}

// The tab goes through the shared store, so each new window made here shows how a stored value is
// read. Values that name no tab fall back to media and raise no error.
TEST(EditStudio, TheLibraryTabIsRememberedAtOnceAndAnUnusableStoredOneIsMedia)
{
    StudioRig rig;
    auto document = rig.make(EditRecipe{});
    auto studio = rig.studio(*document);
    EXPECT_EQ(studio->libraryTab(), QStringLiteral("media"));
    // Falling back to media must not write it: the store gets a tab only once one is chosen.
    EXPECT_FALSE(rig.defaults->value(QStringLiteral("EditStudio.libraryTab")).isValid());
    studio->setLibraryTab(QStringLiteral("audio"));
    EXPECT_EQ(studio->libraryTab(), QStringLiteral("audio"));
    EXPECT_EQ(rig.defaults->value(QStringLiteral("EditStudio.libraryTab")).toString(), QStringLiteral("audio"));
    // The unnamed window lives until the end of this statement, long enough for its tab to be
    // read.
    EXPECT_EQ(rig.studio(*document)->libraryTab(), QStringLiteral("audio"));

    // The library pane follows: a stored "captions" reopens it, a click on a tab is written at once.
    rig.defaults->setValue(QStringLiteral("EditStudio.libraryTab"), QStringLiteral("captions"));
    auto reopened = rig.studio(*document);
    auto *library = qobject_cast<EditStudioLibrary *>(reopened->library());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->tab(), QStringLiteral("captions"));
    // The second visible tab is audio. The click takes the way from the tab bar through the
    // library pane to the window and the store, where setLibraryTab above starts at the window.
    QTest::mouseClick(library->tabs()->visibleTabs().at(1), Qt::LeftButton);
    EXPECT_EQ(rig.defaults->value(QStringLiteral("EditStudio.libraryTab")).toString(), QStringLiteral("audio"));
    EXPECT_EQ(reopened->libraryTab(), QStringLiteral("audio"));
    rig.defaults->setValue(QStringLiteral("EditStudio.libraryTab"), QStringLiteral("bogus"));
    // Here the library pane itself is asked, so an unknown name must be replaced before it reaches
    // the pane.
    EXPECT_EQ(qobject_cast<EditStudioLibrary *>(rig.studio(*document)->library())->tab(), QStringLiteral("media"));

    // The list matters because QVariant turns a string list with exactly one entry into that entry
    // when asked for a string. A check of the converted text alone would take it for a tab called
    // "text"; the stored type has to be looked at too.
    for (const QVariant &stored : {QVariant(QString()), QVariant(3), QVariant(QStringList{QStringLiteral("text")})}) {
        rig.defaults->setValue(QStringLiteral("EditStudio.libraryTab"), stored);
        EXPECT_EQ(rig.studio(*document)->libraryTab(), QStringLiteral("media")) << stored.typeName();
    }
}

// The document holds the conflicts and the banner only mirrors them: it appears when they are set
// and goes when an answer has emptied them. No events are processed in between, so the banner has
// to follow at once.
TEST(EditStudio, TheBannerShowsTheConflictAndEitherAnswerEndsIt)
{
    StudioRig rig;
    auto document = rig.make(EditRecipe{});
    auto studio = rig.studio(*document);
    // The first argument holds the trims' conflicts, the second the narration's. With the first
    // empty, the message speaks of narration alone.
    document->setFilmConflicts({}, {{QStringLiteral("scene-a"), 1.5}});
    EXPECT_FALSE(studio->banner()->isHidden());
    EXPECT_EQ(child<StudioLabel>(*studio, "studio.banner.text")->key(),
              QStringLiteral("The film's narration was moved elsewhere."));
    // The banner lies on the accent at 12 % over the Studio's ground.
    const QImage picture = studio->grab().toImage();
    const QRect banner = studio->banner()->geometry();
    // The point must hit the bare banner, as a pixel of text or a button would spoil the
    // comparison. The geometry is in logical and the picture in device pixels, so the two agree at
    // a pixel ratio of 1.
    const QColor sample = picture.pixelColor(banner.center().x(), banner.top() + 2);
    const QColor ground = studioColor(StudioColor::baseFill, studio.get());
    const QColor accent = studioColor(StudioColor::accentCoral, studio.get());
    // Mixes one channel as painting at 12 % opacity does: 250 over 20 gives 30 + 17.6 = 47.6,
    // rounded to 48. The checks allow 2 either way for rounding in the drawing.
    const auto blend = [](int over, int under) { return int(std::lround(over * 0.12 + under * 0.88)); };
    EXPECT_NEAR(sample.red(), blend(accent.red(), ground.red()), 2);
    EXPECT_NEAR(sample.green(), blend(accent.green(), ground.green()), 2);
    EXPECT_NEAR(sample.blue(), blend(accent.blue(), ground.blue()), 2);

    child<QPushButton>(*studio, "studio.banner.keep")->click();
    EXPECT_TRUE(document->narrationConflicts().isEmpty());
    EXPECT_TRUE(studio->banner()->isHidden());

    // Conflicts that come after an answer open the banner again, now with the message for both
    // kinds. The one click on the other answer has to clear both lists; clearing only one would
    // leave the banner up.
    document->setFilmConflicts({{QStringLiteral("scene-a"), {{0.0, 1.0}}}}, {{QStringLiteral("scene-a"), 1.5}});
    EXPECT_EQ(child<StudioLabel>(*studio, "studio.banner.text")->key(),
              QStringLiteral("The film's trims and narration were changed elsewhere."));
    child<QPushButton>(*studio, "studio.banner.take")->click();
    EXPECT_TRUE(document->cutConflicts().isEmpty());
    EXPECT_TRUE(document->narrationConflicts().isEmpty());
    EXPECT_TRUE(studio->banner()->isHidden());
}

// Compares a new project without file or clips with a film's project that has both, then follows a
// failure through the status area. The texts and button states come from the document, so changing
// the document is enough to change the bar.
TEST(EditStudio, TopBarTextsAndButtons)
{
    StudioRig rig;
    auto fresh = rig.make(EditRecipe{});
    auto studio = rig.studio(*fresh);
    EXPECT_EQ(child<StudioLabel>(*studio, "studio.topbar.saved")->key(), QStringLiteral("Not saved yet"));
    EXPECT_EQ(child<StudioLabel>(*studio, "studio.topbar.title")->key(), QStringLiteral("Untitled"));
    // Without clips nothing can be exported; a project of the person's own sends no trims.
    auto *render = child<QPushButton>(*studio, "studio.topbar.render");
    EXPECT_FALSE(render->isEnabled());
    EXPECT_EQ(render->text(), QStringLiteral("Export"));
    EXPECT_FALSE(child<QToolButton>(*studio, "studio.topbar.interchange")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*studio, "studio.topbar.sendCuts")->isHidden());
    EXPECT_TRUE(child<QWidget>(*studio, "studio.topbar.status")->isHidden());

    // A film's saved project with clips.
    EditRecipe film;
    // The storyboard marks the project as a film's. No film title is set, so the bar's title comes
    // from the file name, Trailer.
    film.storyboard = QStringLiteral("film-1");
    // A segment in the recipe is enough to enable the export buttons; the clip itself is not
    // looked for until an export runs.
    film.segments.append(EditRecipe::Segment{.file = QStringLiteral("scene-1-ab.mp4")});
    auto linked = rig.make(film, rig.path(QStringLiteral("Trailer.editlab.json")));
    // The handler is there for the button's sake and is not called in this test. It has to be set
    // before the window is made, since the button is checked with no change in between.
    linked->setSendCuts([](QList<editlab::EditStudioFilm::SceneCuts>) -> QCoro::Task<qint64> { co_return 0; });
    auto filmStudio = rig.studio(*linked);
    EXPECT_EQ(child<StudioLabel>(*filmStudio, "studio.topbar.saved")->key(), QStringLiteral("Auto saved"));
    EXPECT_EQ(child<StudioLabel>(*filmStudio, "studio.topbar.title")->key(), QStringLiteral("Trailer"));
    EXPECT_TRUE(child<QPushButton>(*filmStudio, "studio.topbar.render")->isEnabled());
    EXPECT_EQ(child<QPushButton>(*filmStudio, "studio.topbar.render")->text(),
              QStringLiteral("Export on this computer"));
    EXPECT_TRUE(child<QToolButton>(*filmStudio, "studio.topbar.interchange")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*filmStudio, "studio.topbar.sendCuts")->isHidden());

    // A failure shows with its dismissal; the title and the failure are drawn whole.
    linked->setFailure(QStringLiteral("Nothing to export."));
    // The labels get their new widths in the layout pass that the changed text asks for, so it has
    // to run before they are measured.
    QCoreApplication::processEvents();
    for (const char *name : {"studio.topbar.title", "studio.topbar.statusText"}) {
        const auto *label = child<StudioLabel>(*filmStudio, name);
        // A label narrower than its size hint would have its text cut off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
    EXPECT_FALSE(child<QWidget>(*filmStudio, "studio.topbar.status")->isHidden());
    EXPECT_EQ(child<StudioLabel>(*filmStudio, "studio.topbar.statusText")->key(), QStringLiteral("Nothing to export."));
    // The dismissal clears the failure in the document, not just in this window, so the status
    // area empties because nothing is left to show.
    child<QPushButton>(*filmStudio, "studio.topbar.dismiss")->click();
    EXPECT_EQ(linked->failure(), std::nullopt);
    EXPECT_TRUE(child<QWidget>(*filmStudio, "studio.topbar.status")->isHidden());

    // Texts known before the window is made are drawn whole too.
    auto again = rig.studio(*linked);
    linked->setFailure(QStringLiteral("Nothing to export."));
    // This window finds the failure already set when it is built, so the first layout has to make
    // room for the text; there is no later change to trigger another one.
    auto preset = rig.studio(*linked);
    for (const char *name : {"studio.topbar.title", "studio.topbar.statusText"}) {
        const auto *label = child<StudioLabel>(*preset, name);
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
    linked->setFailure(std::nullopt);

    // The way back saves and closes.
    child<QPushButton>(*filmStudio, "studio.topbar.back")->click();
    // The count is read straight after the click: a project that has a file leaves without a
    // question. The other windows on this document share the counter and stay open.
    EXPECT_EQ(rig.closes, 1);
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("Trailer.editlab.json"))));
}

// The colour at the middle of the status mark as drawn.
QColor markColor(const QLabel &mark)
{
    const QImage picture = mark.pixmap().toImage();
    // The sample lies an eighth of the height below the middle: in a picture 16 pixels high, row 8
    // + 2 = 10. It has to fall on the filled part of the symbol for both marks, or the colour
    // checks compare the wrong thing.
    return picture.pixelColor(picture.width() / 2, picture.height() / 2 + picture.height() / 8);
}

// Each channel may differ by up to 8, so 200 against 208 passes and 209 does not. Alpha is not
// compared.
bool near(const QColor &drawn, const QColor &expected)
{
    return std::abs(drawn.red() - expected.red()) <= 8 && std::abs(drawn.green() - expected.green()) <= 8
        && std::abs(drawn.blue() - expected.blue()) <= 8;
}

// A saved project with a clip and its film's place in its folder (so the render asks no panel), whose panels and
// render the test answers.
struct ExportRig : StudioRig {
    std::shared_ptr<test::ScriptedFileChooser> chooser = std::make_shared<test::ScriptedFileChooser>();

    [[nodiscard]] std::unique_ptr<editlab::EditLabDocument> document()
    {
        EditRecipe recipe;
        recipe.segments.append(EditRecipe::Segment{.file = QStringLiteral("scene-1-ab.mp4")});
        recipe.output = EditRecipe::Output{qint64(640), {}, {}, QStringLiteral("films/Trailer.mp4")};
        // The document receives its environment when it is constructed, so the scripted chooser
        // has to be put into this copy first.
        editlab::EditLabEnvironment made = environment();
        made.chooser = chooser;
        auto document = std::make_unique<editlab::EditLabDocument>(recipe, path(QStringLiteral("Trailer.editlab.json")),
                                                                   made);
        // Stands in for the real render and returns at once without writing a file. The report's
        // numbers are those the status text is checked against: 65.3 seconds reads 1:05.3 and -14
        // reads -14.0 LUFS. A test that needs another render sets its own before it starts an
        // export.
        editlab::EditLabFilmExport::of(*document)->setRender([](const editlab::EditRenderer &, const QString &destination, const CancellationToken &) {
            editlab::EditRenderReport report;
            report.output = destination;
            report.duration = 65.3;
            report.finalLoudness = -14;
            return report;
        });
        return document;
    }
};

// Checks the symbol's name and also its drawn colour, as a right name with a wrong tint would pass
// the first check alone.
TEST(EditStudio, TheExportStatusMarksAResultDoneAndAFailureWithAWarning)
{
    ExportRig rig;
    auto document = rig.document();
    auto studio = rig.studio(*document);
    auto *mark = child<QLabel>(*studio, "studio.topbar.statusSymbol");
    ASSERT_NE(mark, nullptr);

    child<QPushButton>(*studio, "studio.topbar.render")->click();
    // The click only starts the export; its report arrives later through the event loop. The bar
    // is read after one more round of events so that it has caught up with the report.
    ASSERT_TRUE(test::waitUntil([&] { return editlab::EditLabFilmExport::of(*document)->lastReport().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(child<StudioLabel>(*studio, "studio.topbar.statusText")->key(), QStringLiteral("1:05.3 · -14.0 LUFS"));
    EXPECT_FALSE(mark->isHidden());
    EXPECT_EQ(mark->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(near(markColor(*mark), studioColor(StudioColor::successGreen, studio.get())))
        << markColor(*mark).name().toStdString();
    EXPECT_FALSE(child<QPushButton>(*studio, "studio.topbar.play")->isHidden());

    // A newer render's failure is not shown over the result; without the result it is, with its warning.
    document->setFailure(QStringLiteral("The disk is full."));
    // The document now has both a report and a failure, and the report wins. That is why the
    // failure's look needs the second document below, which has no report.
    EXPECT_EQ(mark->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    auto fresh = rig.make(EditRecipe{});
    auto failing = rig.studio(*fresh);
    fresh->setFailure(QStringLiteral("The disk is full."));
    auto *warning = child<QLabel>(*failing, "studio.topbar.statusSymbol");
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->property("symbol").toString(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_TRUE(near(markColor(*warning), studioWarningOrange(failing.get())))
        << markColor(*warning).name().toStdString();
    child<QPushButton>(*failing, "studio.topbar.dismiss")->click();
    EXPECT_TRUE(child<QWidget>(*failing, "studio.topbar.status")->isHidden());
}

// A render that reports 42 % and then waits until it is let go (its film made) or stopped.
struct HeldRender {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;

    editlab::EditLabFilmExport::Render render()
    {
        return [this](const editlab::EditRenderer &renderer, const QString &destination, const CancellationToken &cancel) {
            // Reported before the wait, so that the test can see the export standing at 0.42 and
            // knows the render has begun.
            renderer.onProgress()(QStringLiteral("Rendering"), 0.42);
            // Cancelling does not wake a condition variable by itself, so this callback does. It
            // takes the lock before notifying: otherwise a stop could fall between the check of
            // the condition and the sleep, and the render would wait on. It is registered before
            // the lock is taken below, so the callback does not meet a mutex its own thread
            // already holds.
            const CancellationRegistration woken = cancel.onCancel([this] {
                const std::lock_guard guard(lock);
                changed.notify_all();
            });
            std::unique_lock waiting(lock);
            // The condition is checked before the first sleep and after each wake, so an earlier
            // release or stop and a spurious wake are all handled.
            changed.wait(waiting, [&] { return released || cancel.isCancelled(); });
            // A render that was both released and stopped counts as made; only a stop without a
            // release ends in the error.
            if (!released)
                throw CancellationError();
            editlab::EditRenderReport report;
            report.output = destination;
            return report;
        };
    }
    void release()
    {
        const std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

// While the project's export runs, a way out asks first: Keep exporting stays with the render going on, Stop and
// leave (Stop and quit where the program is to end) stops it and goes; an export that ends while the question is open
// takes the question away and the way out goes on.
TEST(EditStudio, WhileItsExportRunsAWayOutAsksWhetherToStopIt)
{
    ExportRig rig;
    auto document = rig.document();
    HeldRender held;
    editlab::EditLabFilmExport &film = *editlab::EditLabFilmExport::of(*document);
    // Replaces the instant render the rig has set, before the first export starts.
    film.setRender(held.render());
    auto studio = rig.studio(*document);
    // Looked up anew each time, because each way out makes its own question and an answered one is
    // deleted. Null means that no question is open.
    const auto question = [&] { return studio->findChild<QMessageBox *>(QStringLiteral("studio.exportQuestion")); };
    const auto exportAt42 = [&] {
        child<QPushButton>(*studio, "studio.topbar.render")->click();
        // The progress crosses from the render to the document through the event loop. Comparing
        // with == holds, as the same 0.42 is handed on unchanged.
        return test::waitUntil([&] { return film.exporting() && film.exportProgress() == 0.42; });
    };
    ASSERT_TRUE(exportAt42());

    child<QPushButton>(*studio, "studio.topbar.back")->click();
    // The click has returned and the question is open, so the window shows it without blocking;
    // the answer is handled later in a callback.
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(question()->isVisible());
    EXPECT_EQ(question()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(question()->text(), QStringLiteral("An export is running (42 %). Stop it and leave the project?"));
    EXPECT_EQ(child<QPushButton>(*question(), "studio.exportQuestion.stop")->text(), QStringLiteral("Stop and leave"));
    child<QPushButton>(*question(), "studio.exportQuestion.keep")->click();
    EXPECT_TRUE(test::waitUntil([&] { return question() == nullptr; }));
    // One more round of events gives a wrongly queued close the chance to show itself before the
    // count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.closes, 0);
    EXPECT_TRUE(film.exporting());

    // The program's end asks in its words; Stop and quit stops the render, and the way out goes on.
    std::vector<EditStudio::LeaveAnswer> answers;
    // The caller's own callback gets the outcome here in place of the window's close callback. The
    // way changes only the wording and the button's text.
    studio->leaveThen([&answers](EditStudio::LeaveAnswer answer) { answers.push_back(answer); }, EditStudio::Way::quit);
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->text(), QStringLiteral("An export is running (42 %). Stop it and quit?"));
    child<QPushButton>(*question(), "studio.exportQuestion.stop")->click();
    // The answer and the end of the render may come in either order, so the wait covers both
    // before anything is checked.
    EXPECT_TRUE(test::waitUntil([&] { return answers.size() == 1 && !film.exporting(); }));
    // kept, as the project has its file; stopping the export loses the film and not the edits.
    EXPECT_EQ(answers, std::vector<EditStudio::LeaveAnswer>{EditStudio::LeaveAnswer::kept});
    EXPECT_EQ(document->failure(), QStringLiteral("The export was stopped."));
    EXPECT_FALSE(film.lastReport().has_value());

    // The render ends while Back asks: the question goes, and so does the project.
    document->setFailure(std::nullopt);
    // The first render ended by being stopped, so released is still false and this one waits at 42
    // % again.
    ASSERT_TRUE(exportAt42());
    child<QPushButton>(*studio, "studio.topbar.back")->click();
    ASSERT_NE(question(), nullptr);
    // Nobody answers this question. The render's end alone has to remove it and let Back go on to
    // the close callback.
    held.release();
    EXPECT_TRUE(test::waitUntil([&] { return rig.closes == 1; }));
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(film.lastReport().has_value());
}

TEST(EditStudio, TheInterchangeItemAsksWhereToSaveAndShowsWhatFailed)
{
    ExportRig rig;
    auto document = rig.document();
    auto studio = rig.studio(*document);
    auto *interchange = child<QToolButton>(*studio, "studio.topbar.interchange");
    ASSERT_NE(interchange->menu(), nullptr);
    const QList<QAction *> items = interchange->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Export for other video editors (FCPXML)…"));
    EXPECT_EQ(items.at(0)->objectName(), QStringLiteral("studio.topbar.fcpxml"));

    // A cancelled panel writes nothing and reports nothing.
    items.at(0)->trigger();
    // The panel is asked for asynchronously, so its request is awaited. No answer was queued,
    // which the chooser treats as a cancelled panel.
    ASSERT_TRUE(test::waitUntil([&] { return rig.chooser->count(test::ScriptedFileChooser::Panel::save) == 1; }));
    QCoreApplication::processEvents();
    // The suggested name is the project's, with the extension changed: Trailer.editlab.json
    // becomes Trailer.fcpxml.
    EXPECT_EQ(rig.chooser->requests.at(0).suggestedName, QStringLiteral("Trailer.fcpxml"));
    EXPECT_EQ(document->failure(), std::nullopt);
    EXPECT_TRUE(child<QWidget>(*studio, "studio.topbar.status")->isHidden());

    // A chosen place whose clip cannot be read: the failure shows in the bar with its warning, and no document is
    // written.
    const QString target = rig.path(QStringLiteral("Out/Trailer.fcpxml"));
    // The answer has to be queued before the item is triggered, as the chooser takes it when the
    // panel is asked for.
    rig.chooser->answers.push_back(target);
    items.at(0)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return document->failure().has_value(); }));
    QCoreApplication::processEvents();
    // The segment names its clip without a folder, and the message gives the full path: the name
    // is resolved against the project's folder.
    EXPECT_EQ(*document->failure(),
              QStringLiteral("Cannot read %1.").arg(rig.path(QStringLiteral("scene-1-ab.mp4"))));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(child<QWidget>(*studio, "studio.topbar.status")->isHidden());
    EXPECT_EQ(child<StudioLabel>(*studio, "studio.topbar.statusText")->key(), *document->failure());
    EXPECT_EQ(child<QLabel>(*studio, "studio.topbar.statusSymbol")->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle.fill"));
}

TEST(EditStudio, LeavingAProjectWithoutAFileAsksWhetherToSaveIt)
{
    // escape and cancel must end alike, with the project still open. saveDeclined presses Save and
    // then cancels the panel that asks where, which also has to count as staying.
    enum class Answer { escape, cancel, discard, save, saveDeclined };
    struct Case {
        Answer answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {{Answer::escape, false, false},
                          {Answer::cancel, false, false},
                          {Answer::discard, true, false},
                          {Answer::save, true, true},
                          {Answer::saveDeclined, false, false}};
    for (const Case &item : cases) {
        SCOPED_TRACE(int(item.answer));
        // A new rig for each case gives each its own folder and chooser, so the files listed at
        // the end can only come from this case.
        editlab::test::MediaRig rig(true);
        // The chooser's answer is queued before Save is pressed. The other cases queue nothing, as
        // they must not reach a panel.
        if (item.answer == Answer::save)
            rig.chooser->answers.push_back(rig.studio);
        if (item.answer == Answer::saveDeclined)
            rig.chooser->answers.push_back(std::nullopt);
        auto document = rig.makeWithMedia(EditRecipe{});
        // The overlay makes the project worth asking about; an untouched one leaves without a
        // question, as the end of this test shows.
        document->edit([](EditRecipe &recipe) {
            EditRecipe::Overlay title;
            title.text = QStringLiteral("Hello");
            title.duration = 3;
            recipe.overlays = QList<EditRecipe::Overlay>{title};
        });
        // Taken after the edit, so the later comparison proves that staying, declining and
        // discarding all leave the recipe in memory as it was.
        const EditRecipe before = document->recipe();
        int closes = 0;
        EditStudio studio(*document, std::make_shared<MemoryDefaults>(), [&closes] { ++closes; });
        studio.resize(1400, 900);
        studio.show();
        QCoreApplication::processEvents();

        child<QPushButton>(studio, "studio.topbar.back")->click();
        auto *question = studio.findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion"));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->isVisible());
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        EXPECT_EQ(question->text(), QStringLiteral("Save this project?"));
        EXPECT_EQ(question->informativeText(),
                  QStringLiteral("This project has not been saved yet. If you leave now, its edits are lost."));
        EXPECT_EQ(closes, 0);
        switch (item.answer) {
        case Answer::escape:
            QTest::keyClick(question, Qt::Key_Escape);
            break;
        case Answer::cancel:
            child<QPushButton>(*question, "studio.leaveQuestion.cancel")->click();
            break;
        case Answer::discard:
            child<QPushButton>(*question, "studio.leaveQuestion.discard")->click();
            break;
        case Answer::save:
        case Answer::saveDeclined:
            EXPECT_EQ(child<QPushButton>(*question, "studio.leaveQuestion.save")->text(), QStringLiteral("Save…"));
            child<QPushButton>(*question, "studio.leaveQuestion.save")->click();
            break;
        }
        // The question is deleted through the event loop after its answer. Waiting for that and
        // running one more round lets a save and the close finish before they are counted.
        EXPECT_TRUE(test::waitUntil([&] { return !studio.findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(closes, item.closes ? 1 : 0);
        const QStringList written = QDir(rig.studio).entryList({QStringLiteral("*.editlab.json")}, QDir::Files);
        if (item.written) {
            ASSERT_EQ(written.size(), 1);
            // Saving gives the document its path, and reading the file back proves that the edit
            // itself was written and not just an empty project.
            EXPECT_EQ(document->recipePath(), QDir(rig.studio).filePath(written[0]));
            EXPECT_EQ(EditRecipe::readProjectFile(document->recipePath()).overlays, before.overlays);
        } else {
            EXPECT_TRUE(written.isEmpty());
            EXPECT_TRUE(document->recipePath().isEmpty());
            EXPECT_EQ(document->recipe(), before);
        }
    }

    // A blank project goes at once.
    editlab::test::MediaRig rig(true);
    auto blank = rig.makeWithMedia(EditRecipe{});
    int closes = 0;
    EditStudio studio(*blank, std::make_shared<MemoryDefaults>(), [&closes] { ++closes; });
    studio.show();
    child<QPushButton>(studio, "studio.topbar.back")->click();
    EXPECT_EQ(studio.findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")), nullptr);
    // Read without processing events after the click: a blank project closes within the click,
    // with neither a question nor a panel.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(rig.chooser->requests.isEmpty());
}

} // namespace
} // namespace tessary::editstudio
