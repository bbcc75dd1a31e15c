// The "Edit the cut" card of the stand-in's Studio film in the program put together as main() puts it together: its
// place in the catalogue, the clips downloaded, the project handed over and the window's root on the Studio face;
// then the Studio's export for other video editors of the handed-over project, through the program's file chooser.

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/VisualTab.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/EditStudioLibrary.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editstudio/studio/PlayerView.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/WindowMetrics.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QSlider>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the stand-in with its Studio film (three shot scenes among five) open, as the production view holds
// it, and the film's "Edit the cut" place.
struct CardStand {
    // A constructor can't use the ASSERT macros, which return from the enclosing void function, so
    // a failed set-up is not reported here. It leaves the scenes empty instead, and a test notices
    // through its own checks or those in useCard().
    explicit CardStand(ProgramOnStandIn::Setup setup = {})
        : stand(setup)
    {
        // The film has to be on the service before the projects are loaded, otherwise the load
        // below would find no project and the constructor would give up.
        stand.steer("/__studio-film", QJsonObject());
        model = stand.program->model();
        StoryboardProjects *projects = StoryboardProjects::of(*model);
        run(projects->loadStoryboardProjects());
        // front() below is undefined on an empty list, and with two or more projects it would be
        // unclear which one is the film. Anything but exactly one ends the set-up.
        if (projects->storyboardProjects().size() != 1u)
            return;
        film.id = QStringLiteral("th-studio");
        film.project = projects->storyboardProjects().front();
        // The scenes are read after the selection has been run, because they are taken from the
        // selected project.
        run(projects->selectStoryboard(film.project));
        scenes = projects->storyboardScenes();
    }

    // Counts over the whole life of the stand and is not reset between openings. The tests
    // therefore compare totals: 3 after the first opening, and still 3 after a second one that
    // fetched nothing.
    [[nodiscard]] qsizetype mediaRequests() const
    {
        qsizetype count = 0;
        for (const char *name : {"/media/clip.mp4", "/media/video-only.mp4", "/media/black-start.mp4"})
            count += stand.service.log(0, QString::fromLatin1(name)).size();
        return count;
    }
    [[nodiscard]] RootView &root() const { return stand.program->window().root(); }
    // Searches the window anew at each call and gives null while no Studio view exists. Callers
    // check the result before using it, and fetch it again after another opening rather than keep
    // an old pointer.
    [[nodiscard]] editstudio::EditLabView *entry() const
    {
        return stand.program->window().findChild<editstudio::EditLabView *>();
    }

    // Makes the film's card from its place, presses "Edit the cut" and waits for the opening to end.
    void useCard()
    {
        // These locals, the context and the place are declared before the card, so they are
        // destroyed after it. The context also points into this stand's scenes, which must not be
        // changed while the card exists.
        const RootActions actions;
        WindowMetrics metrics;
        FilmCardContext context{film, std::nullopt, &scenes};
        ViewContext place{model, actions, metrics, film.id, nullptr, &context};
        // The unique_ptr deletes the card when this function ends, also when an ASSERT leaves
        // early. The card's run is used through a plain pointer, so the whole wait for it has to
        // happen in here.
        std::unique_ptr<QWidget> made(makeView(ViewKind::filmCard, QStringLiteral("editTheCut"), place, nullptr));
        auto *card = qobject_cast<editstudio::EditTheCutCard *>(made.get());
        // A failing ASSERT in this helper leaves the helper, not the test that called it. That is
        // why the tests check the root's face, the entry or the document again after the call.
        ASSERT_NE(card, nullptr);
        // Three of the film's five scenes are shots, and the card counts those three.
        EXPECT_EQ(card->shotClipCount(), 3);
        auto *main = card->findChild<QPushButton *>(QStringLiteral("editTheCut.main"));
        ASSERT_TRUE(main->isEnabled());
        // click() runs the connected slots before it returns, so the run can be expected to be
        // opening on the next lines without a wait.
        main->click();
        editstudio::EditTheCutRun *run = card->run();
        // The run is also not opening before the press. Without this check, a press that started
        // nothing would pass the wait below at once and look like a finished opening.
        ASSERT_TRUE(run->isOpening());
        ASSERT_TRUE(waitUntil([&] { return !run->isOpening(); }));
        // The end of the opening alone does not mean success. A run that went well is back in its
        // idle state; for any other state the status text is printed with the failure.
        EXPECT_EQ(run->state(), editstudio::EditTheCutRun::State::idle) << run->status().toStdString();
    }

    // Shows the window and opens the film in the Studio through its card: the Studio's entry, its preview built.
    editstudio::EditLabView *openStudio()
    {
        // The window is shown first because tests that use this helper check the visibility of
        // panels, grab the stage's picture or send mouse events to the canvas.
        stand.program->window().show();
        useCard();
        editstudio::EditLabView *view = entry();
        // EXPECT is used since ASSERT can't return from a function that gives back a value. If the
        // view or its document is absent, the view is returned as it is and the caller's own
        // assertions report it.
        if (view && view->document())
            EXPECT_TRUE(previewBuilt(*view->document()));
        return view;
    }

    // The preview of what the Studio shows is built before a test moves on (no build is left running).
    static bool previewBuilt(const editlab::EditLabDocument &document)
    {
        // Both conditions are needed: a preview timeline that exists while a status text still
        // stands counts as unfinished.
        return waitUntil([&] { return document.hasPreviewTimeline() && document.previewStatus().isEmpty(); });
    }

    // Declared first, so it is destroyed last: the model pointer below belongs to the program in
    // here and must not be used beyond it.
    ProgramOnStandIn stand;
    AppModel *model = nullptr;
    StoryChatConversation film;
    // useCard() hands out the address of this vector, so it has to live as long as the stand and
    // not as a local of the constructor.
    std::vector<StoryboardScene> scenes;
};

} // namespace

// Opens the same film twice in one program. The first opening must fetch each clip, the second
// must find them already there, and both must end on the Studio face with a three-segment recipe.
TEST(EditTheCutProgramService, TheCardOfAFilmDownloadsItsClipsOnceAndMovesTheRootToTheStudioWithTheProject)
{
    CardStand stand;
    // This is where a set-up that the constructor gave up on shows itself: the scenes would be
    // empty.
    ASSERT_EQ(stand.scenes.size(), 5u);
    ASSERT_EQ(stand.root().face(), RootView::Face::main);

    stand.useCard();
    EXPECT_EQ(stand.mediaRequests(), 3);
    ASSERT_EQ(stand.root().face(), RootView::Face::studio);
    editstudio::EditLabView *entry = stand.entry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->document(), nullptr);
    EXPECT_EQ(entry->document()->recipe().segments.size(), 3);
    EXPECT_EQ(entry->document()->filmTitle(), stand.film.project.title);
    EXPECT_TRUE(entry->document()->isLinkedToFilm());
    // Nothing may be left waiting in the hand-off once the Studio has its document; a project
    // still pending would mean that the entry had not taken it.
    EXPECT_FALSE(editlab::EditStudioHandOff::of(*stand.model)->isPending());
    EXPECT_TRUE(CardStand::previewBuilt(*entry->document()));

    // Back on the film, the card again: nothing is downloaded, and the Studio's document is replaced by the
    // reopened project.
    stand.root().navigator().setStudioOpen(false);
    // useCard() makes a new card each time, so the clips being known already can't come from
    // anything kept in the first card.
    stand.useCard();
    EXPECT_EQ(stand.mediaRequests(), 3);
    ASSERT_EQ(stand.root().face(), RootView::Face::studio);
    // The entry is looked up again, as the pointer from the first opening need not be the view
    // that now shows the project.
    entry = stand.entry();
    ASSERT_NE(entry->document(), nullptr);
    EXPECT_EQ(entry->document()->recipe().segments.size(), 3);
    EXPECT_TRUE(CardStand::previewBuilt(*entry->document()));
}

TEST(EditTheCutProgramService, TheStudiosInterchangeItemWritesTheHandedOverFilmWithItsClipsWhereThePersonChose)
{
    // Shared between the test and the program's environment: the program asks it for a path, while
    // the test queues the answers and reads the requests afterwards.
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    // The chooser goes in through the set-up because the program already exists when the stand's
    // constructor body runs, which is too late to exchange a part of its environment.
    CardStand stand(ProgramOnStandIn::Setup{{}, [chooser](AppEnvironment &environment) {
        environment.fileChooser = chooser;
    }, {}});
    stand.useCard();
    editstudio::EditLabView *entry = stand.entry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->document(), nullptr);
    const editlab::EditLabDocument &document = *entry->document();
    EXPECT_TRUE(CardStand::previewBuilt(document));
    auto *item = entry->findChild<QAction *>(QStringLiteral("studio.topbar.fcpxml"));
    ASSERT_NE(item, nullptr);
    // Triggering a disabled action does nothing, so without this check the test would fail much
    // later, as a wait for a file that never appears.
    ASSERT_TRUE(item->isEnabled());

    // The file name differs from the name the Studio suggests, so the test can tell the person's
    // choice from the suggestion. The folder for the clips is named after the choice as well:
    // "Harbour cut.fcpxml" gets "Harbour cut Media".
    const QString target = QDir(stand.stand.folder.path()).filePath(QStringLiteral("Exports/Harbour cut.fcpxml"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    // The answer must be queued before the action is triggered, as the program asks the chooser in
    // response to the trigger.
    chooser->answers.push_back(target);
    item->trigger();
    // Waiting for either outcome lets a failed export end the wait early. The next line then shows
    // the reason instead of a bare timeout.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(target) || document.failure().has_value(); }));
    EXPECT_EQ(document.failure(), std::nullopt);
    ASSERT_EQ(chooser->requests.size(), 1);
    // One request, with the film's title plus the extension as its suggestion: a film called
    // "Harbour" would be suggested as "Harbour.fcpxml".
    EXPECT_EQ(chooser->requests.at(0).suggestedName, stand.film.project.title + QStringLiteral(".fcpxml"));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<fcpxml"));
    // One copy of each of the film's three clips beside it.
    const QStringList copies = QDir(QFileInfo(target).absolutePath() + QStringLiteral("/Harbour cut Media"))
                                   .entryList(QDir::Files, QDir::Name);
    // On a mismatch the names found are printed, which shows whether a clip is absent or was
    // copied twice.
    EXPECT_EQ(copies.size(), 3) << copies.join(u',').toStdString();
}

TEST(EditTheCutProgramService, TheHandedOverFilmShowsThePreviewEnginesFirstFrameInThePlayer)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->document(), nullptr);
    auto *player = entry->findChild<editstudio::PlayerView *>();
    ASSERT_NE(player, nullptr);
    editstudio::EditStudioStage *stage = player->stage();
    // The engine's sink is the stage's; its first frame is painted in the film's frame.
    const auto lit = [stage] {
        // Grabs what the widget really paints and looks at the middle of the film's picture, so
        // the letterbox around it can't count. The three channels must add up to more than 60 of
        // 765: (20, 20, 20) is still black, (21, 20, 20) is lit.
        const QImage shot = stage->grab().toImage();
        const QColor middle(shot.pixel(stage->picture().center().toPoint()));
        return middle.red() + middle.green() + middle.blue() > 60;
    };
    EXPECT_TRUE(waitUntil(lit)) << "the picture stayed black";
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, TheInspectorOfTheHandedOverFilmShowsTheTabsOfTheSelection)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_NE(entry, nullptr);
    editlab::EditLabDocument *document = entry->document();
    ASSERT_NE(document, nullptr);
    auto *inspector = entry->findChild<editstudio::EditStudioInspector *>();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->isVisible());

    // A new title is selected: its Text tab shows first.
    document->addText(std::nullopt, QStringLiteral("Hello"), std::nullopt, 0);
    // The tabs follow the selection with a delay, so the change is waited for rather than checked
    // straight after the title is added.
    ASSERT_TRUE(waitUntil([&] { return inspector->currentTab() == QStringLiteral("text"); }));
    ASSERT_NE(inspector->tabRow(), nullptr);
    EXPECT_EQ(inspector->tabs().size(), 2);
    // Nothing selected: the project's settings under their heading.
    document->setSelection(EditLabSelection::project());
    ASSERT_TRUE(waitUntil([&] { return inspector->heading() != nullptr; }));
    EXPECT_EQ(inspector->heading()->key(), QStringLiteral("Draft settings"));

    // A control bound through the pane shows the value again after an undo.
    document->setSelection(EditLabSelection::segment(0));
    // Lets the inspector build its page for the segment first. The slider made next becomes a
    // child of the current page, and a page about to be replaced would take the slider with it.
    QCoreApplication::processEvents();
    auto *scale = new editstudio::StudioSlider(QStringLiteral("Scale"), 0.05, 4, std::nullopt,
                                               [](double value) { return editstudio::percentText(value); },
                                               inspector->currentPage());
    // The binding joins the slider to the scale of segment 0 in both directions: moving the slider
    // writes the recipe, and a change of the recipe, here the undo, is shown by the slider again.
    inspector->bindings().bind(scale, editstudio::liveTransformBinding(EditLabSelection::segment(0),
                                                                       QStringLiteral("scale"),
                                                                       &EditRecipe::Keyframe::scale, 1,
                                                                       editstudio::InspectorRounding::none));
    // Moves the inner slider relative to where it stands, in its own whole steps, as a person's
    // drag would. The step must be large enough to take the scale from 1 to above 1.2.
    scale->slider()->setValue(scale->slider()->value() + 250);
    // A segment without a transform, or with a transform that has no scale, counts as scale 1. An
    // unwritten value therefore fails here instead of reading an empty optional.
    ASSERT_GT(document->recipe().segments[0].transform.value_or(EditRecipe::Transform()).scale.value_or(1), 1.2);
    document->undo();
    // After the undo the recipe's scale is 1 again, which percentText shows as "100%". The text is
    // read from the control, so this proves that the slider was refreshed and not just the recipe.
    EXPECT_TRUE(waitUntil([&] { return scale->valueText() == QStringLiteral("100%"); }));
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, TheTimelineOfTheHandedOverFilmShowsItsLanesAndItsRulerMovesThePlayhead)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_NE(entry, nullptr);
    editlab::EditLabDocument *document = entry->document();
    ASSERT_NE(document, nullptr);
    auto *timeline = entry->findChild<editstudio::EditStudioTimeline *>();
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(timeline->isVisible());
    // Every clip of the handed-over film is a block of the main lane.
    const QList<editstudio::TimelineLayout::Lane> &lanes = timeline->content().lanes();
    // -1 stands for "no such lane"; the assertion after the loop stops the test before it is used
    // as an index.
    qsizetype main = -1;
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        if (lanes[i].kind == editstudio::TimelineLayout::Kind::main)
            main = i;
    }
    ASSERT_GE(main, 0);
    ASSERT_TRUE(waitUntil([&] { return timeline->content().items(main).size() == document->recipe().segments.size(); }));
    // Without this, an empty lane and an empty recipe would have satisfied the comparison above as
    // 0 == 0.
    EXPECT_FALSE(document->recipe().segments.isEmpty());

    // A click on the ruler at 2 s: the real preview's playhead goes there.
    ASSERT_GT(document->totalDuration(), 2);
    editstudio::TimelineCanvas *canvas = timeline->canvas();
    // Scrolled to the start, so that the point for 2 s is computed from a known position and lies
    // near the left of the view.
    canvas->horizontalScrollBar()->setValue(0);
    const QPoint at(int(std::lround(canvas->viewX(2))), 12);
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, at);
    // The click lands on a whole pixel, so the time can't be exact. Two pixels plus a hundredth of
    // a second are allowed: at 50 pixels per second that is 0.04 + 0.01 = 0.05 s.
    ASSERT_TRUE(waitUntil([&] { return std::abs(document->currentTime() - 2) < 2.0 / timeline->pps() + 0.01; }));
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, TheMediaTabListsTheHandedOverClipsWithTheirPicturesAndAClickAddsOne)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_NE(entry, nullptr);
    editlab::EditLabDocument *document = entry->document();
    ASSERT_NE(document, nullptr);
    auto *media = entry->findChild<editstudio::MediaPanel *>();
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(media->isVisible());
    // Every clip of the film is a tile, and the real readers give each its pictures and its length.
    ASSERT_TRUE(waitUntil([&] { return media->shown().size() >= document->recipe().segments.size(); }));
    // The panel may list sounds besides the clips, hence "at least" in the wait above. Counting
    // just the movie paths gives an exact comparison with the segments.
    EXPECT_EQ(std::count_if(media->shown().begin(), media->shown().end(),
                            [](const QString &path) { return editlab::isMoviePath(path); }),
              document->recipe().segments.size());
    for (const QString &path : media->shown()) {
        // Clips show their pictures; the narration's sounds their waveform mark.
        if (editlab::isMoviePath(path)) {
            // value() gives an empty list for a path whose pictures have not been read yet, so the
            // wait covers both a missing and an unfinished entry.
            EXPECT_TRUE(waitUntil([&] { return !document->thumbnails().value(path).isEmpty(); })) << path.toStdString();
        }
        EXPECT_TRUE(waitUntil([&] { return !media->tile(path)->badge().isEmpty(); })) << path.toStdString();
    }
    // Taken before the tile is activated; the check below depends on the difference, not on a
    // fixed number of clips.
    const qsizetype clips = document->recipe().segments.size();
    // Sends the tile's own signal directly, so the test does not depend on where the tile lies in
    // the scrolled panel.
    emit media->tile(media->shown().front())->activated();
    ASSERT_TRUE(waitUntil([&] { return document->recipe().segments.size() == clips + 1; }));
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, TheVideoTabsChromaKeyTakesTheGreenOutOfThePausedPicture)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_NE(entry, nullptr);
    editlab::EditLabDocument *document = entry->document();
    ASSERT_NE(document, nullptr);
    auto *player = entry->findChild<editstudio::PlayerView *>();
    ASSERT_NE(player, nullptr);
    editstudio::EditStudioStage *stage = player->stage();
    // A pure green point of the paused picture (the test clips' bars).
    std::optional<QPoint> green;
    // Keeps the first point found in "green", which is compared again after keying. It must run
    // while the key is still off, and it is repeated by the wait because early grabs may come
    // before the picture is painted.
    const auto findGreen = [&] {
        const QImage shot = stage->grab().toImage();
        const QRect picture = stage->picture().toRect();
        // Both loops stop as soon as a point is found. Four pixels at the edges are left out,
        // where the picture may blend with its surroundings, and each third pixel is enough to hit
        // a colour bar.
        for (int y = picture.top() + 4; y < picture.bottom() - 4 && !green; y += 3) {
            for (int x = picture.left() + 4; x < picture.right() - 4 && !green; x += 3) {
                const QColor c(shot.pixel(x, y));
                // Strict limits keep out mixed colours: (0, 255, 0) is taken, while (60, 255, 0)
                // or a dark green such as (0, 180, 0) is not.
                if (c.green() > 200 && c.red() < 50 && c.blue() < 50)
                    green = QPoint(x, y);
            }
        }
        return green.has_value();
    };
    ASSERT_TRUE(waitUntil(findGreen)) << "no green in the paused picture";

    document->setSelection(EditLabSelection::segment(0));
    auto *tab = entry->findChild<editstudio::VisualTab *>();
    // The tab may appear some time after the segment is selected, so it is searched for at each
    // turn of the wait and the pointer is set from the latest search.
    ASSERT_TRUE(waitUntil([&] { return (tab = entry->findChild<editstudio::VisualTab *>()) != nullptr; }));
    tab->setPage(QStringLiteral("cutout"));
    // The page's controls are looked up by name next, so the events of the page change are handled
    // first.
    QCoreApplication::processEvents();
    auto *chroma = entry->findChild<editstudio::StudioBlock *>(QStringLiteral("studio.inspector.video.chroma"));
    ASSERT_NE(chroma, nullptr);
    chroma->enabledSwitch()->click();
    // The transform and the chroma key inside it are both optional. Each is asserted before it is
    // read, and with no wait, since the switch has to write the recipe directly.
    ASSERT_TRUE(document->recipe().segments[0].transform.has_value());
    ASSERT_TRUE(document->recipe().segments[0].transform->chroma.has_value());
    EXPECT_EQ(document->recipe().segments[0].transform->chroma->color, QStringLiteral("#00FF00"));
    // The keyed green is gone from the paused picture.
    EXPECT_TRUE(waitUntil([&] {
        // Looks at the same point with the same limits as the search. What is behind the key is
        // not prescribed; the point just may no longer count as green.
        const QColor c(stage->grab().toImage().pixel(*green));
        return !(c.green() > 200 && c.red() < 50 && c.blue() < 50);
    }));
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, TheSpeedTabReversesAClipWithTheRealMediaJob)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_NE(entry, nullptr);
    editlab::EditLabDocument *document = entry->document();
    ASSERT_NE(document, nullptr);
    auto *inspector = entry->findChild<editstudio::EditStudioInspector *>();
    ASSERT_NE(inspector, nullptr);
    document->setSelection(EditLabSelection::segment(0));
    inspector->chooseTab(QStringLiteral("speed"));
    QCoreApplication::processEvents();
    auto *reverse = inspector->findChild<QAbstractButton *>(QStringLiteral("studio.inspector.speed.reverse"));
    ASSERT_NE(reverse, nullptr);
    // A copy from before the job, as the job puts another file into the segment and the old name
    // is needed for both comparisons below.
    const QString forward = document->recipe().segments[0].file;
    bool sawProgress = false;
    // Connected before the click so that early progress is not missed. The flag stays true once
    // set, because the progress text may be gone again when the job has finished.
    QObject::connect(document, &editlab::EditLabDocument::jobsChanged, [&] {
        sawProgress = sawProgress || document->processing().value_or(QString()).startsWith(QStringLiteral("Reversing"));
    });
    reverse->click();
    // The job processes a real clip, so it gets a limit of its own of two minutes.
    ASSERT_TRUE(waitUntil([&] { return document->recipe().segments[0].reversedFrom.has_value(); },
                          std::chrono::seconds(120)));
    // The segment keeps the name of the forward file beside the new one. That pair marks it as
    // reversed and lets the button offer the way back.
    EXPECT_EQ(document->recipe().segments[0].reversedFrom, forward);
    EXPECT_NE(document->recipe().segments[0].file, forward);
    EXPECT_TRUE(sawProgress) << "the job named its progress";
    EXPECT_TRUE(waitUntil([&] { return reverse->text() == QStringLiteral("Play forwards again"); }));
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, TheTextTabSpeaksATitleIntoACueAtItsStart)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_TRUE(entry && entry->document());
    editlab::EditLabDocument *document = entry->document();
    EditRecipe::Overlay title;
    title.text = QStringLiteral("Hello there");
    // A start other than 0 makes the later check meaningful: a cue simply placed at the beginning
    // would not be at 1.5.
    title.start = 1.5;
    title.duration = 2;
    document->appendOverlay(title);
    const qsizetype index = document->recipe().overlays->size() - 1;
    // The film may already have sounds, such as its narration, or no audio list at all, which
    // counts as 0. The test expects one cue more than this.
    const qsizetype cues = document->recipe().audio ? document->recipe().audio->size() : 0;
    auto *inspector = entry->findChild<editstudio::EditStudioInspector *>();
    ASSERT_NE(inspector, nullptr);
    document->setSelection(EditLabSelection::overlay(index));
    inspector->chooseTab(QStringLiteral("text"));
    QAbstractButton *speak = nullptr;
    // The button is searched for at each turn, since the page may be rebuilt meanwhile, and it has
    // to be enabled as well: a click on a disabled button would do nothing.
    ASSERT_TRUE(waitUntil([&] {
        speak = inspector->findChild<QAbstractButton *>(QStringLiteral("studio.inspector.text.speak"));
        return speak && speak->isEnabled();
    })) << "the synthesiser's voices never came";
    speak->click();
    ASSERT_TRUE(waitUntil([&] { return document->recipe().audio && document->recipe().audio->size() == cues + 1; },
                          std::chrono::seconds(60)))
        << document->failure().value_or(QString()).toStdString();
    // The new cue is taken from the end of the list, which the size check above has shown to have
    // grown by one.
    const EditRecipe::AudioCue &spoken = document->recipe().audio->last();
    EXPECT_DOUBLE_EQ(spoken.at, 1.5);
    EXPECT_TRUE(spoken.file.endsWith(QStringLiteral(".caf"))) << spoken.file.toStdString();
    EXPECT_EQ(spoken.role, QStringLiteral("voice"));
    // The recipe names the file relative to the document's folder. A file that does not exist has
    // size 0, so this covers both a missing and an empty recording.
    EXPECT_TRUE(QFileInfo(QDir(document->baseFolder()).filePath(spoken.file)).size() > 0);
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, ATitleDraggedOnTheTimelineMovesOneSecondInOneStep)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_TRUE(entry && entry->document());
    editlab::EditLabDocument *document = entry->document();
    EditRecipe::Overlay title;
    title.text = QStringLiteral("Moving");
    title.start = 0.5;
    title.duration = 2;
    document->appendOverlay(title);
    const qsizetype index = document->recipe().overlays->size() - 1;
    auto *timeline = entry->findChild<editstudio::EditStudioTimeline *>();
    ASSERT_NE(timeline, nullptr);
    // With snapping on, the title could be pulled to a nearby edge and end up somewhere other than
    // one second later.
    if (timeline->snapping())
        timeline->toggleSnapping();
    editstudio::TimelineCanvas *canvas = timeline->canvas();
    qsizetype lane = -1;
    // The text lane appears once the timeline has taken in the new title, so the lanes are read
    // afresh at each turn.
    ASSERT_TRUE(waitUntil([&] {
        const QList<editstudio::TimelineLayout::Lane> &lanes = timeline->content().lanes();
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            if (lanes[i].kind == editstudio::TimelineLayout::Kind::text)
                lane = i;
        }
        return lane >= 0;
    }));
    // The title covers 0.5 s to 2.5 s, so 1.0 s lies well inside it, away from its ends, and the
    // press takes hold of the whole block.
    const QPoint from = QPointF(canvas->viewX(1.0), canvas->viewLaneTop(lane) + 15).toPoint();
    const int second = int(std::lround(canvas->pps()));
    const qsizetype steps = document->historySize();
    QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, from);
    // The drag arrives as two moves, yet the history may grow by one entry: the steps in between
    // must not be recorded separately.
    QTest::mouseMove(canvas->viewport(), from + QPoint(second / 2, 0));
    QTest::mouseMove(canvas->viewport(), from + QPoint(second, 0));
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, from + QPoint(second, 0));
    // The distance dragged is a whole number of pixels, so the expected start is computed from it.
    // At 33.4 pixels per second, 33 pixels are 0.988 s and the title starts at 1.488. The next
    // line checks that this is still about one second.
    EXPECT_NEAR(document->recipe().overlays->at(index).start, 0.5 + second / canvas->pps(), 0.011);
    EXPECT_NEAR(document->recipe().overlays->at(index).start, 1.5, 0.05);
    EXPECT_EQ(document->historySize(), steps + 1) << "one undo step";
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, AClipsRightEndTrimmedOnTheTimelineShortensItInOneStep)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_TRUE(entry && entry->document());
    editlab::EditLabDocument *document = entry->document();
    auto *timeline = entry->findChild<editstudio::EditStudioTimeline *>();
    ASSERT_NE(timeline, nullptr);
    editstudio::TimelineCanvas *canvas = timeline->canvas();
    const QList<editstudio::TimelineLayout::Lane> &lanes = timeline->content().lanes();
    qsizetype main = -1;
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        if (lanes[i].kind == editstudio::TimelineLayout::Kind::main)
            main = i;
    }
    ASSERT_GE(main, 0);
    // The placements depend on the clips' lengths, and two are needed: the one to trim and the one
    // that must follow it.
    ASSERT_TRUE(waitUntil([&] { return document->placements().size() >= 2; })) << "the clips' lengths are read";
    // A copy, because the trim changes the document's placements and the old duration is compared
    // with the new one.
    const EditRecipe::Placement first = document->placements()[0];
    const double nextStart = document->placements()[1].start;
    // Zoomed so half a second is a long way, the clip's right end is pulled half a second to the left.
    timeline->setPps(100);
    // The zoom has to have reached the canvas before viewX() is asked, otherwise the press would
    // be aimed with the old scale.
    QCoreApplication::processEvents();
    // Five pixels inside the clip's right end, close enough to take hold of the end instead of the
    // block.
    const QPoint from = QPointF(canvas->viewX(first.start + first.duration) - 5, canvas->viewLaneTop(main) + 10).toPoint();
    const qsizetype steps = document->historySize();
    QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, from);
    // Shows that the press began a trim. Had it taken hold of the whole block, the moves below
    // would shift the clip instead of shortening it.
    ASSERT_TRUE(canvas->trimming().has_value());
    QTest::mouseMove(canvas->viewport(), from - QPoint(25, 0));
    // At 100 pixels per second, 50 pixels to the left are 0.5 s, so a clip of 3 s becomes one of
    // 2.5 s.
    QTest::mouseMove(canvas->viewport(), from - QPoint(50, 0));
    EXPECT_TRUE(document->trimLive().state().has_value());
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, from - QPoint(50, 0));
    // The size is tested first, as indexing is not allowed should the list be short while the
    // placements are worked out again.
    ASSERT_TRUE(waitUntil([&] { return document->placements().size() >= 2 && document->placements()[0].duration < first.duration; }));
    // The tolerance of 0.02 s is two pixels at this zoom, which leaves room for the rounding of
    // the press position.
    EXPECT_NEAR(document->placements()[0].duration, first.duration - 0.5, 0.02);
    EXPECT_NEAR(document->placements()[1].start, nextStart - 0.5, 0.02) << "the later clips follow";
    EXPECT_EQ(document->historySize(), steps + 1) << "one undo step";
    EXPECT_FALSE(document->trimLive().state().has_value());
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}

TEST(EditTheCutProgramService, ATransitionTileGoesOnTheCutNearestThePlayheadAndAFilterTileOnAFilterTrack)
{
    CardStand stand;
    editstudio::EditLabView *entry = stand.openStudio();
    ASSERT_TRUE(entry && entry->document());
    editlab::EditLabDocument *document = entry->document();
    // Three placements give two cuts, so there is a wrong cut the tile could have chosen.
    ASSERT_TRUE(waitUntil([&] { return document->placements().size() >= 3; })) << "the clips' lengths are read";
    // The playhead just after the second cut, nothing selected.
    const EditRecipe::Placement second = document->placements()[1];
    document->setSelection(EditLabSelection::project());
    // With clips of 2 s each, the cuts are at 2 s and 4 s and the playhead goes to 4.1 s: 0.1 s
    // from the second cut and 2.1 s from the first.
    document->seek(second.start + second.duration + 0.1);
    auto *library = entry->findChild<editstudio::EditStudioLibrary *>();
    ASSERT_NE(library, nullptr);
    library->setTab(QStringLiteral("transitions"));
    editstudio::StudioTile *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (tile = library->findChild<editstudio::StudioTile *>(QStringLiteral("studio.library.transition.dip-black")));
    }));
    const qsizetype steps = document->historySize();
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    // A transition is stored on the segment before its cut, so the second cut belongs to segment
    // 1. Segment 0 must stay without one.
    ASSERT_TRUE(document->recipe().segments[1].transition.has_value());
    EXPECT_EQ(document->recipe().segments[1].transition->kind, QStringLiteral("dip-black"));
    EXPECT_FALSE(document->recipe().segments[0].transition.has_value());
    EXPECT_EQ(document->historySize(), steps + 1) << "one undo step";
    // The new transition is selected by the click. The next part therefore has to clear the
    // selection before it tries the filter tile.
    EXPECT_EQ(document->selection(), EditLabSelection::transition(1));

    // With nothing selected a filter tile puts a filter item at the playhead, in one step.
    document->setSelection(EditLabSelection::project());
    library->setTab(QStringLiteral("filters"));
    editstudio::StudioTile *filter = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The name is built from the first preset of the catalogue's first group, so the test does
        // not depend on a particular filter.
        filter = library->findChild<editstudio::StudioTile *>(QStringLiteral("studio.library.filter.") +
                                                              editlab::LookCatalogue::presets().front().presets.front().id);
        return filter != nullptr;
    }));
    const qsizetype before = document->historySize();
    QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
    ASSERT_TRUE(document->recipe().adjustments.has_value());
    EXPECT_EQ(document->recipe().adjustments->size(), 1);
    EXPECT_EQ(document->historySize(), before + 1) << "one undo step";

    // The Text tab opens on its plain styles; a style's tile puts that title at the playhead, in one step.
    library->setTab(QStringLiteral("text"));
    editstudio::StudioTile *title = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (title = library->findChild<editstudio::StudioTile *>(QStringLiteral("studio.library.textStyle.Title")));
    }));
    // The list of overlays is optional and may be absent until the first title is added; that
    // counts as 0.
    const qsizetype overlaysBefore = document->recipe().overlays ? document->recipe().overlays->size() : 0;
    const qsizetype beforeTitle = document->historySize();
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    ASSERT_TRUE(document->recipe().overlays.has_value());
    ASSERT_EQ(document->recipe().overlays->size(), overlaysBefore + 1);
    // The text size shows that the tile's own style was applied and not just some title added.
    EXPECT_EQ(document->recipe().overlays->last().size, 110);
    EXPECT_EQ(document->historySize(), beforeTitle + 1) << "one undo step";
    EXPECT_TRUE(CardStand::previewBuilt(*document));
    stand.stand.program->window().hide();
}
