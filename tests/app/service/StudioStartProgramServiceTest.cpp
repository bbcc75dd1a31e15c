// The Studio's start screen in the program put together as main() puts it together, signed in to the stand-in:
// reached from the Create side panel's "Studio" row, it offers the stand-in's Studio film, opens it with its progress
// into the Studio, and back on the start screen shows the made project as a card and a recent that opens it again.
// An empty project takes a title and a filter from the library panels onto its timeline.

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/AppController.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editlab/document/EditLabRecovery.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/projects/EditLabStart.h"
#include "Tessary/editstudio/projects/EditStudioFilmRow.h"
#include "Tessary/editstudio/projects/EditStudioProjectGrid.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editstudio/studio/EditStudioShellRules.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ChildCase.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The Create side panel's "Studio" row pressed: the Studio's face with its start screen, or none (a failure said).
editstudio::EditLabView *studioFromTheSidePanel(MainWindow &window)
{
    QAbstractButton *row = nullptr;
    // A window that opened on the welcome builds its main layout after its first paint.
    (void)waitUntil([&] { return (row = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.studio"))); });
    if (!row) {
        ADD_FAILURE() << "no Studio row";
        return nullptr;
    }
    row->click();
    if (!waitUntil([&] { return window.root().face() == RootView::Face::studio; })) {
        ADD_FAILURE() << "the Studio's face did not come";
        return nullptr;
    }
    auto *entry = window.findChild<editstudio::EditLabView *>();
    if (!entry || !entry->showsStartScreen()) {
        ADD_FAILURE() << "no start screen";
        return nullptr;
    }
    return entry;
}

// The project at `project` opened by its card on the Studio's start screen, as a person opens it, and its document
// waited for (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void openFromTheProjectGrid(editstudio::EditLabView &entry, const QString &project)
{
    auto *start = qobject_cast<editstudio::EditLabStart *>(entry.startScreen());
    ASSERT_NE(start, nullptr);
    editstudio::EditStudioProjectGrid *grid = start->projectGrid();
    ASSERT_NE(grid, nullptr);
    qsizetype card = -1;
    ASSERT_TRUE(waitUntil([&] {
        for (qsizetype index = 0; index < grid->projects().size() && index < grid->cards().size(); ++index)
            if (grid->projects()[index].path == project)
                card = index;
        return card >= 0;
    }));
    grid->cards()[card]->openOnce();
    ASSERT_TRUE(waitUntil([&] { return !entry.showsStartScreen() && entry.document(); }));
}

} // namespace

TEST(StudioStartProgramService, TheStartScreenOpensTheStandInsFilmAndThenItsProjectFromTheGrid)
{
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn stand(ProgramOnStandIn::Setup{{}, [chooser](AppEnvironment &environment) {
        environment.fileChooser = chooser;
    }, {}});
    stand.steer("/__studio-film", QJsonObject());
    AppModel &model = *stand.program->model();
    MainWindow &window = stand.program->window();
    window.show();

    editstudio::EditLabView *entry = studioFromTheSidePanel(window);
    ASSERT_NE(entry, nullptr);
    QPointer<editstudio::EditLabStart> start = qobject_cast<editstudio::EditLabStart *>(entry->startScreen());
    ASSERT_NE(start, nullptr);

    editstudio::EditStudioFilmRow *films = start->filmRow();
    ASSERT_NE(films, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !films->cards().isEmpty(); }));
    ASSERT_EQ(films->films().size(), 1u);
    const StoryboardProject film = films->films().front();
    // Its poster comes from the list.
    auto *poster = static_cast<editstudio::StudioCardContent *>(films->cards().front()->content())->well();
    EXPECT_TRUE(waitUntil([&] { return poster->hasImage(); }));

    QStringList shown;
    QObject watcher;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &watcher, [&] {
        if (start && start->opening() && (shown.isEmpty() || shown.last() != *start->opening()))
            shown.append(*start->opening());
    });
    sample.start(1);
    films->cards().front()->openOnce();
    ASSERT_TRUE(start->opening());
    EXPECT_TRUE(films->cards().front()->isDisabled());
    ASSERT_TRUE(waitUntil([&] { return !entry->showsStartScreen(); }));
    sample.stop();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.contains(QStringLiteral("Downloading 1 of 3"))) << shown.join(u'|').toStdString();
    editlab::EditLabDocument *opened = entry->document();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->recipe().segments.size(), 3);
    EXPECT_EQ(opened->filmTitle(), film.title);
    const QString project = opened->recipePath();
    ASSERT_FALSE(project.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return opened->hasPreviewTimeline() && opened->previewStatus().isEmpty(); }));

    // Back on the start screen: the project is a recent and a card, named after the film.
    entry->closeDocument();
    ASSERT_TRUE(entry->showsStartScreen());
    editlab::EditLabFolders *folders = editlab::EditLabFolders::of(model);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(editlab::EditLabRecents::stored(*folders->context().defaults).value(0), project);
    start = qobject_cast<editstudio::EditLabStart *>(entry->startScreen());
    ASSERT_NE(start, nullptr);
    editstudio::EditStudioProjectGrid *grid = start->projectGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(grid->projects().begin(), grid->projects().end(),
                           [&](const editstudio::EditStudioProject &each) { return each.path == project; });
    }));
    ASSERT_FALSE(grid->cards().isEmpty());
    // A click on the card opens the project again, through its listed film (nothing downloaded twice).
    grid->cards().front()->openOnce();
    ASSERT_TRUE(waitUntil([&] { return !entry->showsStartScreen(); }));
    ASSERT_NE(entry->document(), nullptr);
    EXPECT_EQ(entry->document()->recipePath(), project);
    EXPECT_TRUE(waitUntil([&] {
        return entry->document()->hasPreviewTimeline() && entry->document()->previewStatus().isEmpty();
    }));
    // The document's file panels are the program's.
    EXPECT_EQ(entry->document()->environment().chooser, chooser);
    window.hide();
}

TEST(StudioStartProgramService, ChosenClipsOfAProjectFirstSavedByItsExportOpenAgainFromTheGrid)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn stand(ProgramOnStandIn::Setup{{}, [chooser](AppEnvironment &environment) {
        environment.fileChooser = chooser;
    }, {}});
    MainWindow &window = stand.program->window();
    window.show();

    // The test's folder is the home folder the Studio's documents see, and two clips of a second lie under it: a
    // path stored relative to the home folder would name another file once the project has its own folder.
    struct Home {
        QByteArray saved = qgetenv("HOME");
        explicit Home(const QString &home) { qputenv("HOME", QFile::encodeName(home)); }
        ~Home() { qputenv("HOME", saved); }
    } home(stand.folder.path());
    const QDir videos(stand.folder.filePath(QStringLiteral("Videos")));
    ASSERT_TRUE(QDir().mkpath(videos.path()));
    QStringList clips;
    for (const char *name : {"dawn.mp4", "dusk.mp4"}) {
        clips.append(videos.filePath(QString::fromLatin1(name)));
        QProcess ffmpeg;
        ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=64x36:rate=25:duration=1"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), clips.last()});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    }

    editstudio::EditLabView *entry = studioFromTheSidePanel(window);
    ASSERT_NE(entry, nullptr);

    // "Choose clips…" with both, and the Studio folder question cancelled.
    chooser->fileListAnswers.push_back(clips);
    chooser->answers.push_back(std::nullopt);
    auto *choose = entry->startScreen()->findChild<QAbstractButton *>(QStringLiteral("studio.start.choose"));
    ASSERT_NE(choose, nullptr);
    choose->click();
    ASSERT_TRUE(waitUntil([&] { return !entry->showsStartScreen(); }));
    editlab::EditLabDocument *document = entry->document();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->recipePath().isEmpty());
    ASSERT_EQ(document->environment().homeFolder, stand.folder.path());
    ASSERT_EQ(document->recipe().segments.size(), 2);

    // Export asks where the project and the film go: another folder.
    const QDir films(stand.folder.filePath(QStringLiteral("Films")));
    ASSERT_TRUE(QDir().mkpath(films.path()));
    const QString project = films.filePath(QStringLiteral("P.editlab.json"));
    chooser->answers.push_back(project);
    chooser->answers.push_back(films.filePath(QStringLiteral("P.mp4")));
    auto *exportButton = window.findChild<QAbstractButton *>(QStringLiteral("studio.topbar.render"));
    ASSERT_NE(exportButton, nullptr);
    ASSERT_TRUE(waitUntil([&] { return exportButton->isEnabled(); }));
    exportButton->click();
    editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(*document);
    ASSERT_TRUE(waitUntil([&] { return film->lastReport().has_value() && !film->exporting(); }, std::chrono::seconds(120)))
        << film->exportStage().toStdString() << " | " << document->failure().value_or(QString()).toStdString();
    EXPECT_EQ(editstudio::StudioShell::exportStatusLine(*document).kind,
              editstudio::StudioShell::ExportStatusLine::Kind::report);
    EXPECT_EQ(QFileInfo(film->lastReport()->output).absolutePath(), films.path());
    EXPECT_TRUE(QFileInfo(film->lastReport()->output).isFile());
    EXPECT_EQ(document->recipePath(), project);

    // Back: the project has a file now, so no question; its card on the start screen opens it with both clips.
    auto *back = window.findChild<QAbstractButton *>(QStringLiteral("studio.topbar.back"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("studio.leaveQuestion")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return entry->showsStartScreen(); }));
    ASSERT_NO_FATAL_FAILURE(openFromTheProjectGrid(*entry, project));
    editlab::EditLabDocument *again = entry->document();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->recipePath(), project);
    ASSERT_EQ(again->recipe().segments.size(), 2);
    for (qsizetype index = 0; index < 2; ++index)
        EXPECT_EQ(again->resolve(again->recipe().segments[index].file), clips[index]);
    EXPECT_TRUE(waitUntil([&] {
        return again->sourceDurations().value(again->recipe().segments[0].file) > 0.9
            && again->sourceDurations().value(again->recipe().segments[1].file) > 0.9;
    }));
    window.hide();
}

namespace {

// Clicks the library pane's tab `tab` as a person does.
bool chooseLibraryTab(QWidget &window, const QString &tab)
{
    auto *tabs = window.findChild<editstudio::StudioTabs *>(QStringLiteral("studio.library.tabs"));
    if (!tabs)
        return false;
    for (auto *button : tabs->findChildren<editstudio::StudioTabButton *>()) {
        if (button->item().tab == tab && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}

// The first shown library tile whose name starts with `prefix`.
editstudio::StudioTile *shownTile(QWidget &window, QStringView prefix)
{
    for (auto *tile : window.findChildren<editstudio::StudioTile *>()) {
        if (tile->objectName().startsWith(prefix) && tile->isVisible())
            return tile;
    }
    return nullptr;
}

// The blocks of the timeline's lanes of `kind`.
QList<editstudio::TimelineItem> blocksOf(const editstudio::EditStudioTimeline &timeline, editstudio::TimelineLayout::Kind kind)
{
    QList<editstudio::TimelineItem> blocks;
    const QList<editstudio::TimelineLayout::Lane> &lanes = timeline.content().lanes();
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        if (lanes[i].kind == kind)
            blocks += timeline.content().items(i);
    }
    return blocks;
}

} // namespace

TEST(StudioStartProgramService, AnEmptyProjectTakesATitleTemplateAndAFilterFromTheLibrary)
{
    ProgramOnStandIn stand;
    MainWindow &window = stand.program->window();
    window.show();
    auto *row = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.studio"));
    ASSERT_NE(row, nullptr);
    row->click();
    ASSERT_TRUE(waitUntil([&] { return window.root().face() == RootView::Face::studio; }));
    auto *entry = window.findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    auto *empty = entry->findChild<QAbstractButton *>(QStringLiteral("studio.start.empty"));
    ASSERT_NE(empty, nullptr);
    empty->click();
    ASSERT_TRUE(waitUntil([&] { return !entry->showsStartScreen() && entry->document(); }));
    editlab::EditLabDocument &document = *entry->document();
    ASSERT_TRUE(waitUntil([&] { return window.findChild<editstudio::EditStudioTimeline *>() != nullptr; }));
    auto *timeline = window.findChild<editstudio::EditStudioTimeline *>();
    auto *inspector = window.findChild<editstudio::EditStudioInspector *>();
    ASSERT_NE(inspector, nullptr);

    // The text panel's first template: a title block on a text lane, the inspector on its Text tab.
    ASSERT_TRUE(chooseLibraryTab(window, QStringLiteral("text")));
    editstudio::StudioTile *style = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (style = shownTile(window, u"studio.library.textStyle.")) != nullptr; }));
    style->click();
    ASSERT_TRUE(waitUntil([&] { return !blocksOf(*timeline, editstudio::TimelineLayout::Kind::text).isEmpty(); }));
    EXPECT_EQ(document.recipe().overlays.value_or(QList<EditRecipe::Overlay>{}).size(), 1);
    EXPECT_EQ(blocksOf(*timeline, editstudio::TimelineLayout::Kind::text).size(), 1);
    EXPECT_TRUE(waitUntil([&] { return inspector->currentTab() == u"text"; })) << inspector->currentTab().toStdString();
    ASSERT_NE(inspector->currentPage(), nullptr);
    EXPECT_EQ(inspector->currentPage()->objectName(), QStringLiteral("studio.inspector.page.text"));

    // A filter tile with no clip under the playhead: an adjustment block, the inspector on its Adjust tab.
    ASSERT_TRUE(chooseLibraryTab(window, QStringLiteral("filters")));
    editstudio::StudioTile *filter = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (filter = shownTile(window, u"studio.library.filter.")) != nullptr; }));
    filter->click();
    ASSERT_TRUE(waitUntil([&] { return !blocksOf(*timeline, editstudio::TimelineLayout::Kind::filter).isEmpty(); }));
    EXPECT_EQ(document.recipe().adjustments.value_or(QList<EditRecipe::Adjustment>{}).size(), 1);
    EXPECT_EQ(blocksOf(*timeline, editstudio::TimelineLayout::Kind::filter).size(), 1);
    EXPECT_TRUE(waitUntil([&] { return inspector->currentTab() == u"adjust"; })) << inspector->currentTab().toStdString();
    ASSERT_NE(inspector->currentPage(), nullptr);
    EXPECT_EQ(inspector->currentPage()->objectName(), QStringLiteral("studio.inspector.page.adjust"));
    window.hide();
}

namespace {

// The Studio from the side panel, an empty project, and the text panel's first template on it: a project that holds
// something and has no file. None (a failure said) when a step fails.
editlab::EditLabDocument *titledEmptyProject(MainWindow &window, editstudio::EditLabView *&entry)
{
    entry = studioFromTheSidePanel(window);
    if (!entry)
        return nullptr;
    auto *empty = entry->findChild<QAbstractButton *>(QStringLiteral("studio.start.empty"));
    if (!empty) {
        ADD_FAILURE() << "no empty project";
        return nullptr;
    }
    empty->click();
    if (!waitUntil([&] { return !entry->showsStartScreen() && entry->document(); }) || !chooseLibraryTab(window, QStringLiteral("text"))) {
        ADD_FAILURE() << "no project or no text panel";
        return nullptr;
    }
    editstudio::StudioTile *style = nullptr;
    if (!waitUntil([&] { return (style = shownTile(window, u"studio.library.textStyle.")) != nullptr; })) {
        ADD_FAILURE() << "no title template";
        return nullptr;
    }
    style->click();
    editlab::EditLabDocument *document = entry->document();
    if (!waitUntil([&] { return !document->recipe().overlays.value_or(QList<EditRecipe::Overlay>{}).isEmpty(); })) {
        ADD_FAILURE() << "the template did not land";
        return nullptr;
    }
    return document;
}

// The Studio's question named `name`, once it shows.
QMessageBox *shownQuestion(MainWindow &window, const QString &name)
{
    QMessageBox *question = nullptr;
    (void)waitUntil([&] {
        question = window.findChild<QMessageBox *>(name);
        return question && question->isVisible();
    });
    return question;
}

// The Studio's question about the project in front, once it shows.
QMessageBox *leaveQuestion(MainWindow &window)
{
    return shownQuestion(window, QStringLiteral("studio.leaveQuestion"));
}

// Presses one of the question's buttons ("save", "discard", "cancel") and waits until it is gone.
bool answer(MainWindow &window, const char *button)
{
    QMessageBox *question = leaveQuestion(window);
    if (!question)
        return false;
    auto *pressed = question->findChild<QPushButton *>(QStringLiteral("studio.leaveQuestion.") + QLatin1String(button));
    if (!pressed)
        return false;
    pressed->click();
    return waitUntil([&] { return !window.findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")); });
}

// The menu bar's item with `shortcut`.
QAction *menuItemWithShortcut(MainWindow &window, const QKeySequence &shortcut)
{
    for (QAction *menu : window.menuBar()->actions()) {
        for (QAction *item : menu->menu() ? menu->menu()->actions() : QList<QAction *>{}) {
            if (item->shortcut() == shortcut)
                return item;
        }
    }
    ADD_FAILURE() << "no menu item " << shortcut.toString().toStdString();
    return nullptr;
}

// Every file below `folder`.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(walk.next());
    return files;
}

// The program started again shows its Studio's start screen, whose grid lists the project at `file` (fatal failures:
// call in ASSERT_NO_FATAL_FAILURE).
void expectTheStudioGridLists(Program &program, const QString &file)
{
    MainWindow &again = program.window();
    again.show();
    program.model()->setRequiresWelcome(false);
    editstudio::EditLabView *entry = studioFromTheSidePanel(again);
    ASSERT_NE(entry, nullptr);
    auto *start = qobject_cast<editstudio::EditLabStart *>(entry->startScreen());
    ASSERT_NE(start, nullptr);
    editstudio::EditStudioProjectGrid *grid = start->projectGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(grid->projects().begin(), grid->projects().end(),
                           [&](const editstudio::EditStudioProject &each) { return each.path == file; });
    }));
    again.hide();
}

} // namespace

// A home where no Studio folder was chosen: an empty project with a title, then each way out of the Studio that can
// wait shows the same question; Cancel keeps the project and the Studio, Don't Save leaves and writes nothing.
TEST(StudioStartProgramService, EveryWayOutOfTheStudioAsksAboutAProjectThatWouldBeLost)
{
    struct WayOut {
        const char *name;
        std::function<void(ProgramOnStandIn &)> take;
        // The way out was taken (after Don't Save).
        std::function<bool(ProgramOnStandIn &, editstudio::EditLabView &)> taken;
    };
    const auto leftTheStudio = [](ProgramOnStandIn &stand, editstudio::EditLabView &) {
        return stand.program->window().root().face() == RootView::Face::main;
    };
    QPointer<editlab::EditLabDocument> handedOver;
    const WayOut ways[] = {
        {"Ctrl+1",
         [](ProgramOnStandIn &stand) {
             menuItemWithShortcut(stand.program->window(), QKeySequence(Qt::CTRL | Qt::Key_1))->trigger();
         },
         leftTheStudio},
        {"Ctrl+[",
         [](ProgramOnStandIn &stand) {
             menuItemWithShortcut(stand.program->window(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft))->trigger();
         },
         leftTheStudio},
        {"the account menu's My work",
         [](ProgramOnStandIn &stand) {
             RootTopBar *bar = stand.program->window().root().topBar();
             bar->accountMenu()->findChild<QAction *>(QStringLiteral("account.go.library"))->trigger();
         },
         [](ProgramOnStandIn &stand, editstudio::EditLabView &) {
             return stand.program->window().root().face() == RootView::Face::main
                 && stand.program->window().root().navigator().screen().is(AppTool::library);
         }},
        {"the window's close", [](ProgramOnStandIn &stand) { stand.program->window().close(); },
         [](ProgramOnStandIn &stand, editstudio::EditLabView &) { return !stand.program->window().isVisible(); }},
        {"a finished Edit the cut",
         [&handedOver](ProgramOnStandIn &stand) {
             AppModel &model = *stand.program->model();
             auto film = std::make_unique<editlab::EditLabDocument>(EditRecipe(), QString(),
                                                                    editlab::EditLabEnvironment::forModel(model));
             handedOver = film.get();
             editlab::EditStudioHandOff::of(model)->post(std::move(film));
         },
         [&handedOver](ProgramOnStandIn &, editstudio::EditLabView &entry) {
             return handedOver && entry.document() == handedOver.data();
         }},
    };
    for (const WayOut &way : ways) {
        SCOPED_TRACE(way.name);
        ProgramOnStandIn stand;
        MainWindow &window = stand.program->window();
        window.show();
        AppModel &model = *stand.program->model();
        editstudio::EditLabView *entry = nullptr;
        QPointer<editlab::EditLabDocument> project = titledEmptyProject(window, entry);
        ASSERT_NE(project, nullptr);
        const QString kept = editlab::keptStudioProjectsFolder(model.folders().applicationSupportFolder());

        // Cancel: the Studio and its project stay.
        way.take(stand);
        ASSERT_NE(leaveQuestion(window), nullptr);
        EXPECT_EQ(leaveQuestion(window)->windowModality(), Qt::WindowModal);
        ASSERT_TRUE(answer(window, "cancel"));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.root().face(), RootView::Face::studio);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(entry->document(), project.data());

        // Don't Save: the way out is taken and nothing is written, now or when the program ends.
        way.take(stand);
        ASSERT_TRUE(answer(window, "discard"));
        EXPECT_TRUE(waitUntil([&] { return way.taken(stand, *entry); }));
        EXPECT_TRUE(waitUntil([&] { return !project; })) << "the project is given up";
        EXPECT_TRUE(editlab::EditLabRecents::stored(*editlab::EditLabFolders::of(model)->context().defaults).isEmpty());
        stand.program.reset();
        EXPECT_TRUE(filesBelow(kept).isEmpty()) << filesBelow(kept).join(u' ').toStdString();
    }
}

// A project whose folder cannot be written any more (gone, as a full disk refuses it): a trim shows "Not saved", and
// Quit asks first; Save As… to another folder keeps the trim there, and only then does the program quit.
TEST(StudioStartProgramService, QuittingWithEditsTheProjectFolderCannotTakeAsksAndSaveAsKeepsThem)
{
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn stand(ProgramOnStandIn::Setup{{}, [chooser](AppEnvironment &environment) {
        environment.fileChooser = chooser;
    }, {}});
    MainWindow &window = stand.program->window();
    window.show();
    AppModel &model = *stand.program->model();
    QDir full(stand.folder.filePath(QStringLiteral("Full disk")));
    ASSERT_TRUE(QDir().mkpath(full.path()));
    EditRecipe recipe;
    EditRecipe::Segment clip;
    clip.file = stand.folder.filePath(QStringLiteral("Videos/harbour.mp4"));
    recipe.segments = {clip};
    const QString project = full.filePath(QStringLiteral("Harbour.editlab.json"));
    recipe.writeProjectFile(project);

    editstudio::EditLabView *entry = studioFromTheSidePanel(window);
    ASSERT_NE(entry, nullptr);
    editlab::EditStudioHandOff::of(model)->post(
        editlab::EditLabDocument::open(project, editlab::EditLabEnvironment::forModel(model)));
    ASSERT_TRUE(waitUntil([&] { return entry->document() && entry->document()->recipePath() == project; }));
    editlab::EditLabDocument *document = entry->document();
    ASSERT_TRUE(full.removeRecursively());
    document->edit([](EditRecipe &edited) { edited.segments[0].end = 0.5; });

    window.quitAction()->trigger();
    QMessageBox *question = leaveQuestion(window);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(editstudio::StudioShell::saveState(*document), QStringLiteral("Not saved: trying again"));
    EXPECT_EQ(question->findChild<QPushButton *>(QStringLiteral("studio.leaveQuestion.save"))->text(),
              QStringLiteral("Save As…"));
    QSignalSpy ending(&stand.program->controller(), &AppController::applicationEnding);
    EXPECT_FALSE(stand.program->controller().isQuitting());
    EXPECT_EQ(ending.count(), 0);

    const QDir elsewhere(stand.folder.filePath(QStringLiteral("Elsewhere")));
    ASSERT_TRUE(QDir().mkpath(elsewhere.path()));
    const QString saved = elsewhere.filePath(QStringLiteral("Harbour.editlab.json"));
    chooser->answers.push_back(saved);
    ASSERT_TRUE(answer(window, "save"));
    ASSERT_TRUE(waitUntil([&] { return ending.count() == 1; }));
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::save), 1);
    const EditRecipe onDisk = EditRecipe::readProjectFile(saved);
    EXPECT_EQ(onDisk.segments.value(0).end, 0.5);
    EXPECT_EQ(editlab::EditLabRecents::stored(*editlab::EditLabFolders::of(model)->context().defaults).value(0), saved);
    EXPECT_EQ(document->recipePath(), saved);
    EXPECT_FALSE(document->saveFailure().has_value());
}

// The program told to stop while the Studio holds a project with a title and no file, in a home without a Studio
// folder, in each state a person's quit can be in: none, refused at the Studio's question (the project changed while
// the quit waited for pending work, and Cancel answered), or with that question open. The program runs in a child
// process (the case below) with its real event loop, and the signals are real ones, a second one among them as the
// main window goes (a logout sends one after another). It ends soon, asking nothing; the project is kept in the
// program's kept-projects folder, owner-only, and the next start lists it on the Studio's start screen.
constexpr char kStoppedProgramHome[] = "TESSARY_TEST_STOPPED_PROGRAM_HOME";
constexpr char kStoppedProgramBundle[] = "TESSARY_TEST_STOPPED_PROGRAM_BUNDLE";
// What the child does before it is told to stop: "unsaved", "refused quit" or "quit asking".
constexpr char kStoppedProgramState[] = "TESSARY_TEST_STOPPED_PROGRAM_STATE";
// The signal the child sends itself as its main window goes, when set.
constexpr char kStoppedProgramSecondSignal[] = "TESSARY_TEST_STOPPED_PROGRAM_SECOND_SIGNAL";
// The child's lines on its standard output.
constexpr char kChildReady[] = "studio project ready";
constexpr char kChildAsked[] = "studio question shown";
constexpr char kChildEnded[] = "event loop ended";

TEST(StudioStartProgramService, ToldToStopTheProgramKeepsAProjectThatWouldBeLostAndTheNextStartListsIt)
{
    struct Case {
        const char *name;
        int signal;
        const char *state;
        int secondSignal; // 0: none
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, "unsaved", 0},
        {"SIGHUP", SIGHUP, "unsaved", 0},
        {"SIGINT", SIGINT, "unsaved", 0},
        {"SIGTERM, and SIGHUP as the main window goes", SIGTERM, "unsaved", SIGHUP},
        {"SIGTERM after a quit refused at the Studio's question", SIGTERM, "refused quit", 0},
        {"SIGTERM while the Studio's question of a quit is open", SIGTERM, "quit asking", 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // The child's program and the next start keep their data under one name.
        const QString bundle = QStringLiteral("com.vemaris.tessary.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcess child;
        // The child runs the one case below.
        QProcessEnvironment environment = childCaseEnvironment();
        environment.insert(QString::fromLatin1(kStoppedProgramHome), home.path());
        environment.insert(QString::fromLatin1(kStoppedProgramBundle), bundle);
        environment.insert(QString::fromLatin1(kStoppedProgramState), QString::fromLatin1(test.state));
        if (test.secondSignal)
            environment.insert(QString::fromLatin1(kStoppedProgramSecondSignal), QString::number(test.secondSignal));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StudioStartProgramService.ChildProgramHoldingAnUnsavedProject")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        const bool ready = QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains(kChildReady) || child.state() == QProcess::NotRunning;
        }, 180'000);
        ASSERT_TRUE(ready && said.contains(kChildReady)) << said.toStdString();

        ASSERT_TRUE(signalProcess(child, test.signal)) << "ended before the signal: " << said.toStdString();
        // The hang guard: a program that asks waits for an answer that never comes.
        const bool ended = processEnded(child, 10s);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        said += child.readAllStandardOutput();
        ASSERT_TRUE(ended) << "still running after the signal: " << said.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains(kChildAsked)) << said.toStdString();
        EXPECT_TRUE(said.contains(kChildEnded)) << said.toStdString();

        // The next start: the project was kept, for its owner's eyes only, and the Studio's start screen lists it.
        AppEnvironment next = AppEnvironment::forTests(home.path());
        next.appInfo.bundleId = bundle;
        next.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
        Program program(next);
        const QString kept = editlab::keptStudioProjectsFolder(program.model()->folders().applicationSupportFolder());
        const QString file = QDir(kept).filePath(QStringLiteral("Untitled.editlab.json"));
        ASSERT_TRUE(QFileInfo(file).isFile()) << filesBelow(home.path()).join(u' ').toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_FALSE(EditRecipe::readProjectFile(file).overlays.value_or(QList<EditRecipe::Overlay>{}).isEmpty());
        ASSERT_NO_FATAL_FAILURE(expectTheStudioGridLists(program, file));
    }
}

// The child of the case above (skipped in any other run): the program on the home it is given, started as main()
// starts it, its event loop running, with a titled empty project in the Studio, reached in the state it is told;
// it says when it is there and whether the Studio's question shows from then on, and runs until the program ends.
TEST(StudioStartProgramService, ChildProgramHoldingAnUnsavedProject)
{
    const QString home = qEnvironmentVariable(kStoppedProgramHome);
    if (home.isEmpty())
        GTEST_SKIP() << "run by ToldToStopTheProgramKeepsAProjectThatWouldBeLostAndTheNextStartListsIt";
    const QString state = qEnvironmentVariable(kStoppedProgramState);
    const auto say = [](const char *line) {
        std::fprintf(stdout, "%s\n", line);
        std::fflush(stdout);
    };
    AppEnvironment environment = AppEnvironment::forTests(home);
    environment.appInfo.bundleId = qEnvironmentVariable(kStoppedProgramBundle);
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    auto program = std::make_unique<Program>(environment);
    // Work a quit waits for (as a deletion in My work is), finished when this case says.
    bool workPending = false;
    Completion<> workDone;
    program->model()->addQuitWork({[&workPending] { return workPending; }, [workDone]() -> QCoro::Task<> {
        auto finishing = workDone;
        co_await finishing;
    }});
    program->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
    program->model()->setRequiresWelcome(false);
    program->model()->setShowsFirstFilmIntro(false);
    MainWindow &window = program->window();
    AppController &controller = program->controller();

    struct QuestionWatch : QObject {
        std::function<void()> shown;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("studio.leaveQuestion"))
                shown();
            return false;
        }
    } watch;
    watch.shown = [&say] { say(kChildAsked); };
    // A quit's end asks the windows through the running event loop: the steps run inside it.
    const auto reachState = [&] {
        editstudio::EditLabView *entry = nullptr;
        if (state == QStringLiteral("unsaved")) {
            ASSERT_NE(titledEmptyProject(window, entry), nullptr);
        } else {
            // Quit while the Studio holds nothing to lose: the quit waits for the pending work, and meanwhile the
            // person makes a project in the Studio.
            workPending = true;
            window.quitAction()->trigger();
            ASSERT_TRUE(controller.isQuitting());
            ASSERT_NE(titledEmptyProject(window, entry), nullptr);
            workPending = false;
            workDone.complete();
            ASSERT_NE(leaveQuestion(window), nullptr) << "the project made during the wait is asked about";
            if (state == QStringLiteral("refused quit")) {
                // Cancel: the program is as it was before the quit, and a quit asks again.
                ASSERT_TRUE(answer(window, "cancel"));
                EXPECT_FALSE(controller.isQuitting());
                EXPECT_TRUE(window.isVisible());
                EXPECT_EQ(window.root().face(), RootView::Face::studio);
                window.quitAction()->trigger();
                ASSERT_NE(leaveQuestion(window), nullptr) << "Ctrl+Q after the Cancel asks again";
                ASSERT_TRUE(answer(window, "cancel"));
                EXPECT_TRUE(window.isVisible());
            }
        }
        qApp->installEventFilter(&watch);
        say(kChildReady);
    };
    QTimer::singleShot(0, &window, [&] {
        reachState();
        if (::testing::Test::HasFailure())
            QCoreApplication::exit(1);
    });
    // The second signal, sent as the main window goes: before its views, the Studio's among them, go.
    if (const int second = qEnvironmentVariableIntValue(kStoppedProgramSecondSignal)) {
        QObject::connect(&window, &QObject::destroyed, [second] { ::raise(second); });
    }
    EXPECT_EQ(QApplication::exec(), 0);
    say(kChildEnded);
    qApp->removeEventFilter(&watch);
    // The program goes as main()'s does, once its event loop ended.
    program.reset();
}

// A project whose clips lie beside it (relative paths, as the Studio writes them) in a folder that refuses its save:
// a read-only one, or one on a full disk. The program (a child process, as above) opens it in the Studio and trims its
// first clip, which shows "Not saved: trying again"; then it is told to stop. The trim is kept for the project in a
// recovery copy in the program's own folder (owner-only), also where that folder lies on the disk that filled while
// the project was open (the room kept at its opening is given up to the copy); the project's own file is as it was.
// When the project is opened next, from the Studio's grid of projects, the Studio offers the kept edits: taken, the
// trim is in the project (and in its file once the file takes it; the copy goes then); let go, the copy goes and the
// project is as its file holds it. Where nothing could be kept (the program's data on a disk full before it started),
// the next start says the trim was lost. These cases need the folders of tests/support/in-small-folders.sh
// (tests_app_small_folders runs them).
constexpr char kRefusingProjectHome[] = "TESSARY_TEST_REFUSING_PROJECT_HOME";
constexpr char kRefusingProjectBundle[] = "TESSARY_TEST_REFUSING_PROJECT_BUNDLE";
constexpr char kRefusingProjectFile[] = "TESSARY_TEST_REFUSING_PROJECT_FILE";
// The program's data folder, when it is not the home's own.
constexpr char kRefusingProjectData[] = "TESSARY_TEST_REFUSING_PROJECT_DATA";
// The file the child fills its disk with once the project is open, when set.
constexpr char kRefusingProjectFiller[] = "TESSARY_TEST_REFUSING_PROJECT_FILLER";

namespace {

// A blue clip of a second at 64 × 36 made by ffmpeg.
bool makeSmallClip(const QString &path)
{
    return QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
               {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=blue:s=64x36:r=10:d=1"),
                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), path})
        == 0;
}

// Fills the file system of `path` with the file at `path` until a write is refused for want of room.
bool fillDiskWith(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(64 * 1024, 'x');
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    // What is left below a whole chunk goes too.
    while (filler.write(chunk.constData(), 1) == 1 && filler.flush()) {
    }
    return filler.error() == QFileDevice::ResourceError || filler.error() == QFileDevice::WriteError;
}

// Makes `folder` read-only where it lies: bound over itself and the binding remounted read-only (the private mount
// namespace of in-small-folders.sh allows it, where permission bits do not stop root).
bool makeReadOnly(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    return ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Whether this process has no file open below `folder` (one removed since included).
bool holdsNoFileBelow(const QString &folder)
{
    QDirIterator descriptors(QStringLiteral("/proc/self/fd"), QDir::Files | QDir::System);
    while (descriptors.hasNext()) {
        if (QFileInfo(descriptors.next()).symLinkTarget().startsWith(folder + u'/'))
            return false;
    }
    return true;
}

} // namespace

TEST(StudioStartSmallFolders, ToldToStopTheProgramKeepsTheEditsAProjectsFolderRefusesAndOffersThemAtTheNextOpening)
{
    const QString small = qEnvironmentVariable("TESSARY_TEST_SMALL_FOLDER");
    if (small.isEmpty())
        GTEST_SKIP() << "needs the folders of tests/support/in-small-folders.sh";
    ASSERT_LISTED_INSTALLED("ffmpeg");
    enum class Refusal {
        readOnly,
        fullDisk,
        // The disk of the project and the program's data fills once the project is open.
        fillsWithTheProgramsData,
        // The same disk, full before the program starts.
        fullBeforeTheStartWithTheProgramsData,
    };
    enum class Answer { take, letGo };
    struct Case {
        const char *name;
        Refusal refusal;
        int signal;
        Answer answer;
    };
    const Case cases[] = {
        {"a read-only folder, SIGTERM, the kept edits taken", Refusal::readOnly, SIGTERM, Answer::take},
        {"a full disk, SIGHUP, the kept edits taken", Refusal::fullDisk, SIGHUP, Answer::take},
        {"a full disk, SIGTERM, the kept edits let go", Refusal::fullDisk, SIGTERM, Answer::letGo},
        {"a disk that fills while the project is open and holds the program's data too, SIGTERM",
         Refusal::fillsWithTheProgramsData, SIGTERM, Answer::take},
        {"a disk full before the start that holds the program's data too, SIGTERM",
         Refusal::fullBeforeTheStartWithTheProgramsData, SIGTERM, Answer::take},
    };
    const QString filler = QDir(small).filePath(QStringLiteral("filler"));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const bool dataOnTheSmallDisk = test.refusal == Refusal::fillsWithTheProgramsData
            || test.refusal == Refusal::fullBeforeTheStartWithTheProgramsData;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QDir folder((test.refusal == Refusal::readOnly ? home.path() : small) + QStringLiteral("/Trip"));
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const QString first = folder.filePath(QStringLiteral("first.mp4"));
        const QString second = folder.filePath(QStringLiteral("second.mp4"));
        ASSERT_TRUE(makeSmallClip(first) && makeSmallClip(second));
        EditRecipe recipe;
        for (const char *clip : {"first.mp4", "second.mp4"}) {
            EditRecipe::Segment segment;
            segment.file = QString::fromLatin1(clip);
            recipe.segments.append(segment);
        }
        const QString project = folder.filePath(QStringLiteral("Trip.editlab.json"));
        recipe.writeProjectFile(project);
        const QByteArray before = fileBytes(project);
        const QString data = dataOnTheSmallDisk ? QDir(small).filePath(QStringLiteral("data"))
                                                : home.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data));
        if (test.refusal == Refusal::readOnly)
            ASSERT_TRUE(makeReadOnly(folder.path())) << std::strerror(errno);
        else if (test.refusal != Refusal::fillsWithTheProgramsData)
            ASSERT_TRUE(fillDiskWith(filler));
        const auto cleanUp = qScopeGuard([&] {
            if (test.refusal == Refusal::readOnly)
                ::umount2(QFile::encodeName(folder.path()).constData(), MNT_DETACH);
            QFile::remove(filler);
            if (test.refusal != Refusal::readOnly) {
                QDir(folder).removeRecursively();
                QDir(data).removeRecursively();
                // The next case's full disk stays full: the files removed give their room back once this process's
                // readers of them (the Studio's, still reading in the background) let them go.
                EXPECT_TRUE(waitUntil([&] { return holdsNoFileBelow(small); }));
            }
        });

        const QString bundle =
            QStringLiteral("com.vemaris.tessary.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcess child;
        QProcessEnvironment environment = childCaseEnvironment();
        environment.insert(QString::fromLatin1(kRefusingProjectHome), home.path());
        environment.insert(QString::fromLatin1(kRefusingProjectBundle), bundle);
        environment.insert(QString::fromLatin1(kRefusingProjectFile), project);
        environment.insert(QString::fromLatin1(kRefusingProjectData), data);
        if (test.refusal == Refusal::fillsWithTheProgramsData)
            environment.insert(QString::fromLatin1(kRefusingProjectFiller), filler);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StudioStartSmallFolders.ChildProgramEditingAProjectItsFolderRefuses")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        const bool ready = QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains(kChildReady) || child.state() == QProcess::NotRunning;
        }, 180'000);
        ASSERT_TRUE(ready && said.contains(kChildReady)) << said.toStdString();
        ASSERT_TRUE(signalProcess(child, test.signal)) << "ended before the signal: " << said.toStdString();
        const bool ended = processEnded(child, 10s);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        said += child.readAllStandardOutput();
        ASSERT_TRUE(ended) << "still running after the signal: " << said.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(kChildEnded)) << said.toStdString();
        // The project's own file is as it was: its folder took nothing.
        EXPECT_EQ(fileBytes(project), before);
        // Room again on the disk (a read-only folder stays so).
        QFile::remove(filler);

        AppEnvironment next = AppEnvironment::forTests(home.path());
        next.appInfo.bundleId = bundle;
        next.dataRoot = data;
        next.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
        Program program(next);
        const QString application = program.model()->folders().applicationSupportFolder();
        const QString recovery = editlab::studioRecoveryFolder(application);
        const QString copy = editlab::recoveryCopyPath(recovery, project);
        // Nothing of it is a project of its own on the start screen.
        const QDir keptProjects(editlab::keptStudioProjectsFolder(application));
        EXPECT_FALSE(QFileInfo::exists(
            keptProjects.filePath(QStringLiteral("Trip (kept when the program was closed).editlab.json"))));
        if (test.refusal == Refusal::fullBeforeTheStartWithTheProgramsData) {
            // Nothing could be kept: the next start says so, naming the project.
            EXPECT_FALSE(QFileInfo::exists(copy));
            std::vector<QString> texts;
            for (const KeepingNotices::Notice &notice : KeepingNotices::of(*program.model())->notices())
                texts.push_back(notice.text);
            EXPECT_THAT(texts, ::testing::Contains(QStringLiteral(
                "The latest edits of the Studio project “Trip” could not be kept when the program was closed.")));
            continue;
        }
        ASSERT_TRUE(QFileInfo(copy).isFile()) << filesBelow(home.path()).join(u' ').toStdString() << " "
                                              << filesBelow(data).join(u' ').toStdString();
        EXPECT_TRUE(isOwnerOnlyFolder(recovery));
        EXPECT_EQ(QFileInfo(copy).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // The project opened again from the Studio's grid: the kept edits are offered.
        MainWindow &again = program.window();
        again.show();
        program.model()->setRequiresWelcome(false);
        editstudio::EditLabView *entry = studioFromTheSidePanel(again);
        ASSERT_NE(entry, nullptr);
        ASSERT_NO_FATAL_FAILURE(openFromTheProjectGrid(*entry, project));
        editlab::EditLabDocument *document = entry->document();
        ASSERT_EQ(document->recipePath(), project);
        EXPECT_EQ(document->recipe().segments.value(0).end, std::nullopt) << "the project as its file holds it";
        QMessageBox *question = shownQuestion(again, QStringLiteral("studio.recoveryQuestion"));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->informativeText().contains(QStringLiteral("“Trip”")))
            << question->informativeText().toStdString();
        auto *pressed = question->findChild<QPushButton *>(
            test.answer == Answer::take ? QStringLiteral("studio.recoveryQuestion.take")
                                        : QStringLiteral("studio.recoveryQuestion.letGo"));
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        ASSERT_TRUE(waitUntil([&] {
            return !again.findChild<QMessageBox *>(QStringLiteral("studio.recoveryQuestion"));
        }));
        EXPECT_FALSE(document->recoveredEdits());
        if (test.answer == Answer::letGo) {
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_EQ(document->recipe().segments.value(0).end, std::nullopt);
            EXPECT_EQ(fileBytes(project), before);
            again.hide();
            continue;
        }
        ASSERT_EQ(document->recipe().segments.size(), 2);
        EXPECT_EQ(document->recipe().segments[0].end, 0.5) << "the trim is back";
        // One undo step: the project as its file held it.
        EXPECT_TRUE(document->canUndo());
        if (test.refusal == Refusal::readOnly) {
            // The file still refuses it: the copy stays until it takes the edits.
            EXPECT_EQ(editstudio::StudioShell::saveState(*document), QStringLiteral("Not saved: trying again"));
            EXPECT_EQ(fileBytes(project), before);
            EXPECT_TRUE(QFileInfo::exists(copy));
        } else {
            EXPECT_EQ(EditRecipe::readProjectFile(project).segments.value(0).end, 0.5);
            EXPECT_FALSE(QFileInfo::exists(copy));
        }
        again.hide();
    }
}

// The child of the case above (skipped in any other run): the program on the home it is given, its event loop
// running, with the project it is given open in the Studio and its first clip trimmed to half a second (the disk
// filled first when it is told to fill it); it says when the Studio shows that the trim could not be saved, and runs
// until the program ends.
TEST(StudioStartSmallFolders, ChildProgramEditingAProjectItsFolderRefuses)
{
    const QString home = qEnvironmentVariable(kRefusingProjectHome);
    if (home.isEmpty())
        GTEST_SKIP() << "run by ToldToStopTheProgramKeepsTheEditsAProjectsFolderRefusesAndOffersThemAtTheNextOpening";
    const QString project = qEnvironmentVariable(kRefusingProjectFile);
    const QString filler = qEnvironmentVariable(kRefusingProjectFiller);
    AppEnvironment environment = AppEnvironment::forTests(home);
    environment.appInfo.bundleId = qEnvironmentVariable(kRefusingProjectBundle);
    environment.dataRoot = qEnvironmentVariable(kRefusingProjectData);
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    auto program = std::make_unique<Program>(environment);
    program->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
    program->model()->setRequiresWelcome(false);
    program->model()->setShowsFirstFilmIntro(false);
    MainWindow &window = program->window();
    AppModel &model = *program->model();
    QTimer::singleShot(0, &window, [&] {
        const auto reach = [&] {
            editstudio::EditLabView *entry = studioFromTheSidePanel(window);
            ASSERT_NE(entry, nullptr);
            editlab::EditStudioHandOff::of(model)->post(
                editlab::EditLabDocument::open(project, editlab::EditLabEnvironment::forModel(model)));
            ASSERT_TRUE(waitUntil([&] { return entry->document() && entry->document()->recipePath() == project; }));
            editlab::EditLabDocument *document = entry->document();
            // The clips were read: the main track is laid out.
            ASSERT_TRUE(waitUntil([&] { return document->placements().size() == 2; }));
            if (!filler.isEmpty())
                ASSERT_TRUE(fillDiskWith(filler));
            document->edit([](EditRecipe &edited) { edited.segments[0].end = 0.5; });
            ASSERT_TRUE(waitUntil([&] {
                return editstudio::StudioShell::saveState(*document) == QStringLiteral("Not saved: trying again");
            })) << editstudio::StudioShell::saveState(*document).toStdString();
            std::fprintf(stdout, "%s\n", kChildReady);
            std::fflush(stdout);
        };
        reach();
        if (::testing::Test::HasFailure())
            QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    std::fprintf(stdout, "%s\n", kChildEnded);
    std::fflush(stdout);
    program.reset();
}

// A project of three clips and a music bed, opened from the start screen's grid after its middle clip was deleted: the
// main track keeps all three, the missing one in its place with its own length (kept in the project file by the last
// save) and its label saying it is missing, the player plays the rest, and the music is there. Back writes nothing:
// the file neither the Studio nor the person changed stays as it was. A project saved before projects kept their
// files' lengths opens the same way, its missing clip standing in for 5 s.
TEST(StudioStartProgramService, AProjectMissingAMainTrackClipOpensWithTheClipInItsPlaceAndBackWritesNothing)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    ProgramOnStandIn stand;
    MainWindow &window = stand.program->window();
    window.show();
    AppModel &model = *stand.program->model();
    const QDir folder(stand.folder.filePath(QStringLiteral("Trip")));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const auto ffmpeg = [](const QStringList &input, const QString &output) {
        return QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                   QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")}
                       + input + QStringList{output})
            == 0;
    };
    const struct {
        const char *name;
        int seconds;
    } clips[] = {{"first.mp4", 1}, {"second.mp4", 2}, {"third.mp4", 1}};
    for (const auto &clip : clips) {
        ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=64x36:rate=25:duration=%1").arg(clip.seconds),
                            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p")},
                           folder.filePath(QString::fromLatin1(clip.name))));
    }
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=330:duration=5")},
                       folder.filePath(QStringLiteral("music.wav"))));
    const QString project = folder.filePath(QStringLiteral("Trip.editlab.json"));
    const QByteArray written = QByteArrayLiteral(R"({"segments": [{"file": "first.mp4"}, {"file": "second.mp4"},
        {"file": "third.mp4"}], "music": {"file": "music.wav"}})");
    const auto writeProject = [&](const QByteArray &bytes) {
        QFile file(project);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeProject(written));

    // Opened with every clip there and trimmed at its end: saved, with the lengths of its files.
    editstudio::EditLabView *entry = studioFromTheSidePanel(window);
    ASSERT_NE(entry, nullptr);
    editlab::EditStudioHandOff::of(model)->post(
        editlab::EditLabDocument::open(project, editlab::EditLabEnvironment::forModel(model)));
    ASSERT_TRUE(waitUntil([&] { return entry->document() && entry->document()->recipePath() == project; }));
    ASSERT_TRUE(waitUntil([&] { return entry->document()->placements().size() == 3; }));
    entry->document()->edit([](EditRecipe &recipe) { recipe.segments[2].end = 0.5; });
    const QList<EditRecipe::Placement> laidOut = entry->document()->placements();
    const double length = entry->document()->totalDuration();
    ASSERT_NEAR(laidOut[1].duration, 2, 0.05);
    auto *back = window.findChild<QAbstractButton *>(QStringLiteral("studio.topbar.back"));
    ASSERT_NE(back, nullptr);
    back->click();
    ASSERT_TRUE(waitUntil([&] { return entry->showsStartScreen(); }));
    ASSERT_EQ(EditRecipe::readProjectFile(project).segments.value(2).end, 0.5);
    const QByteArray saved = fileBytes(project);
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("second.mp4"))));

    struct Case {
        const char *name;
        QByteArray bytes;
        double missingLength;
    };
    const Case cases[] = {
        {"kept by the Studio with its files' lengths", saved, laidOut[1].duration},
        {"saved before projects kept their files' lengths", written, 5},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(writeProject(test.bytes));
        const QDateTime longAgo = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
        {
            QFile file(project);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        ASSERT_NO_FATAL_FAILURE(openFromTheProjectGrid(*entry, project));
        editlab::EditLabDocument &document = *entry->document();
        // The timeline of the project in front (the one left goes once this turn is over).
        editstudio::EditStudioTimeline *timeline = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            timeline = nullptr;
            for (auto *each : window.findChildren<editstudio::EditStudioTimeline *>())
                if (each->isVisible())
                    timeline = each;
            return timeline && blocksOf(*timeline, editstudio::TimelineLayout::Kind::main).size() == 3
                && document.missingMedia().contains(QStringLiteral("second.mp4")) && document.hasPreviewTimeline()
                && document.previewStatus().isEmpty();
        })) << document.previewStatus().toStdString();
        const QList<editstudio::TimelineItem> main = blocksOf(*timeline, editstudio::TimelineLayout::Kind::main);
        EXPECT_EQ(main[1].label, QStringLiteral("second.mp4 · Missing"));
        EXPECT_FALSE(main[0].label.contains(QStringLiteral("Missing")));
        EXPECT_DOUBLE_EQ(main[1].length, test.missingLength);
        EXPECT_DOUBLE_EQ(main[2].start, main[1].start + test.missingLength);
        if (test.missingLength == laidOut[1].duration) {
            EXPECT_EQ(document.placements(), laidOut);
            EXPECT_DOUBLE_EQ(document.totalDuration(), length);
        }
        // The music bed is there under the whole film.
        EXPECT_EQ(blocksOf(*timeline, editstudio::TimelineLayout::Kind::music).size(), 1);
        EXPECT_EQ(document.failure(), std::nullopt);

        // Back: nothing was changed, so nothing is written.
        back = window.findChild<QAbstractButton *>(QStringLiteral("studio.topbar.back"));
        ASSERT_NE(back, nullptr);
        back->click();
        ASSERT_TRUE(waitUntil([&] { return entry->showsStartScreen(); }));
        EXPECT_EQ(fileBytes(project), test.bytes);
        EXPECT_EQ(QFileInfo(project).lastModified(), longAgo);
    }
    window.hide();
}

// The program (a child process, as above) exporting a real project of a 4 s clip, and Quit pressed once the render is
// under way: it asks "An export is running (… %). Stop it and quit?" before anything ends. Keep exporting leaves the
// render going, and it ends in a whole film; closing the program's one window asks the same; Stop and quit ends the
// program with no film; a stop signal still ends it at once, asking nothing.
constexpr char kExportingHome[] = "TESSARY_TEST_EXPORTING_HOME";
constexpr char kExportingProject[] = "TESSARY_TEST_EXPORTING_PROJECT";
// What the child does once the render is under way: "keep" (Quit, then Keep exporting), "close" (the window's close,
// then Keep exporting), "stop" (Quit, then Stop and quit) or "signal" (nothing: the parent sends SIGTERM).
constexpr char kExportingAnswer[] = "TESSARY_TEST_EXPORTING_ANSWER";
constexpr char kChildRendering[] = "studio export rendering";
constexpr char kChildExported[] = "studio export done";

TEST(StudioStartProgramService, QuitWhileTheStudioExportsAsksAndKeepExportingEndsInAWholeFilm)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    struct Case {
        const char *answer;
        bool film;
    };
    const Case cases[] = {{"keep", true}, {"close", true}, {"stop", false}, {"signal", false}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.answer);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QDir folder(home.filePath(QStringLiteral("Trip")));
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        ASSERT_EQ(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=320x180:rate=25:duration=4"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=4"),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                       folder.filePath(QStringLiteral("harbour.mp4"))}),
                  0);
        EditRecipe recipe;
        recipe.segments = {EditRecipe::Segment{.file = QStringLiteral("harbour.mp4")}};
        recipe.output = EditRecipe::Output{qint64(320), qint64(180), qint64(25), QStringLiteral("Trip.mp4")};
        const QString project = folder.filePath(QStringLiteral("Trip.editlab.json"));
        recipe.writeProjectFile(project);
        const QString film = folder.filePath(QStringLiteral("Trip.mp4"));

        QProcess child;
        QProcessEnvironment environment = childCaseEnvironment();
        environment.insert(QString::fromLatin1(kExportingHome), home.path());
        environment.insert(QString::fromLatin1(kExportingProject), project);
        environment.insert(QString::fromLatin1(kExportingAnswer), QString::fromLatin1(test.answer));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StudioStartProgramService.ChildProgramExportingAProject")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        const auto saidOrEnded = [&](const char *line) {
            return QTest::qWaitFor([&] {
                said += child.readAllStandardOutput();
                return said.contains(line) || child.state() == QProcess::NotRunning;
            }, 180'000) && said.contains(line);
        };
        ASSERT_TRUE(saidOrEnded(kChildRendering)) << said.toStdString();
        if (QByteArrayView(test.answer) == "signal")
            ASSERT_TRUE(signalProcess(child, SIGTERM)) << "ended before the signal: " << said.toStdString();
        // Answered, it may have ended while its words were awaited.
        const bool ended = processEnded(child, test.film ? 180s : 10s);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        said += child.readAllStandardOutput();
        ASSERT_TRUE(ended) << "still running: " << said.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(kChildEnded)) << said.toStdString();
        const QRegularExpression asked(QStringLiteral("An export is running \\(\\d+ %\\)\\. Stop it and quit\\?"));
        EXPECT_EQ(asked.match(QString::fromUtf8(said)).hasMatch(), QByteArrayView(test.answer) != "signal")
            << said.toStdString();
        EXPECT_EQ(said.contains(kChildExported), test.film) << said.toStdString();
        EXPECT_EQ(QFileInfo::exists(film), test.film);
        // Nothing of the render is left beside the project.
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.sort();
        QStringList expected{QStringLiteral("Trip.editlab.json"), QStringLiteral("harbour.mp4")};
        if (test.film)
            expected.append(QStringLiteral("Trip.mp4"));
        expected.sort();
        EXPECT_EQ(left, expected);
        if (!test.film)
            continue;
        // The whole film: both streams, its four seconds, and every packet decodes.
        QProcess probe;
        probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("format=duration:stream=codec_type"), QStringLiteral("-of"),
                     QStringLiteral("json"), film});
        ASSERT_TRUE(probe.waitForFinished(60'000) && probe.exitCode() == 0);
        const QJsonObject facts = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        QStringList kinds;
        for (const QJsonValue &stream : facts.value(QStringLiteral("streams")).toArray())
            kinds.append(stream.toObject().value(QStringLiteral("codec_type")).toString());
        kinds.sort();
        EXPECT_EQ(kinds, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));
        EXPECT_NEAR(facts.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(),
                    4, 0.1);
        QProcess decode;
        decode.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-xerror"), QStringLiteral("-i"), film, QStringLiteral("-f"),
                      QStringLiteral("null"), QStringLiteral("-")});
        ASSERT_TRUE(decode.waitForFinished(60'000));
        EXPECT_EQ(decode.exitCode(), 0);
        EXPECT_TRUE(decode.readAllStandardError().isEmpty());
    }
}

// The child of the case above (skipped in any other run): the program on the home it is given, its event loop
// running, with the project open in the Studio and its export started by the top bar's button. The first report of
// the render's frames triggers Quit (or the window's close); the child says what the question asks and answers it as
// it is told ("signal": it only says the render is under way). After Keep exporting it says when the film is made and
// quits again.
TEST(StudioStartProgramService, ChildProgramExportingAProject)
{
    const QString home = qEnvironmentVariable(kExportingHome);
    if (home.isEmpty())
        GTEST_SKIP() << "run by QuitWhileTheStudioExportsAsksAndKeepExportingEndsInAWholeFilm";
    const QString answer = qEnvironmentVariable(kExportingAnswer);
    const auto say = [](const QString &line) {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    AppEnvironment environment = AppEnvironment::forTests(home);
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    auto program = std::make_unique<Program>(environment);
    program->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
    program->model()->setRequiresWelcome(false);
    program->model()->setShowsFirstFilmIntro(false);
    MainWindow &window = program->window();
    AppModel &model = *program->model();
    bool quitAsked = false;
    QTimer::singleShot(0, &window, [&] {
        const auto reach = [&] {
            editstudio::EditLabView *entry = studioFromTheSidePanel(window);
            ASSERT_NE(entry, nullptr);
            const QString project = qEnvironmentVariable(kExportingProject);
            editlab::EditStudioHandOff::of(model)->post(
                editlab::EditLabDocument::open(project, editlab::EditLabEnvironment::forModel(model)));
            ASSERT_TRUE(waitUntil([&] { return entry->document() && entry->document()->recipePath() == project; }));
            editlab::EditLabDocument *document = entry->document();
            editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(*document);
            QObject::connect(film, &editlab::EditLabFilmExport::changed, &window, [&, film] {
                const bool keeps = answer == QStringLiteral("keep") || answer == QStringLiteral("close");
                if (film->lastReport() && !film->exporting() && keeps) {
                    say(QString::fromLatin1(kChildExported));
                    // Nothing runs now: Quit ends the program without a question.
                    window.quitAction()->trigger();
                    return;
                }
                if (quitAsked || film->exportStage() != QStringLiteral("Rendering"))
                    return;
                quitAsked = true;
                say(QString::fromLatin1(kChildRendering));
                if (answer == QStringLiteral("signal"))
                    return;
                // All in this turn: the render's end, posted to this thread, cannot come before the answer.
                if (answer == QStringLiteral("close"))
                    window.close();
                else
                    window.quitAction()->trigger();
                auto *question = window.findChild<QMessageBox *>(QStringLiteral("studio.exportQuestion"));
                if (!question || !question->isVisible()) {
                    ADD_FAILURE() << "no question";
                    QCoreApplication::exit(1);
                    return;
                }
                say(question->text());
                const QString button = keeps ? QStringLiteral("keep") : answer;
                question->findChild<QPushButton *>(QStringLiteral("studio.exportQuestion.") + button)->click();
                if (!window.isVisible())
                    ADD_FAILURE() << "the window went while its export was kept";
            });
            auto *render = window.findChild<QAbstractButton *>(QStringLiteral("studio.topbar.render"));
            ASSERT_NE(render, nullptr);
            ASSERT_TRUE(waitUntil([&] { return render->isEnabled(); }));
            render->click();
        };
        reach();
        if (::testing::Test::HasFailure())
            QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    say(QString::fromLatin1(kChildEnded));
    program.reset();
}
