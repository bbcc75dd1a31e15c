// The Studio's start screen: every way in hands over one document (an empty project, chosen or dropped clips in name
// order, a project file, a film), a project file that cannot be read shows its error, a film's opening shows its
// progress and can be cancelled without a failure; the project grid's cards and their menu; the film row's paging and
// its cards disabled while a film opens.

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/projects/EditLabStart.h"
#include "Tessary/editstudio/projects/EditStudioFilmRow.h"
#include "Tessary/editstudio/projects/StudioFilms.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/projects/StudioStartRules.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Completion.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;

StoryboardProject film(const char *id, const char *title, qint64 videoCount = 2)
{
    StoryboardProject made;
    made.id = QString::fromLatin1(id);
    made.title = QString::fromUtf8(title);
    made.videoCount = videoCount;
    return made;
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// A start screen over a document rig, a scripted chooser, films the test sets and a film opener it drives: each
// opening tells "Downloading 1 of 2", then waits for the test's word (true: a document, false: a failure) or its
// cancellation.
struct StartRig {
    editlab::test::DocumentRig documents;
    std::shared_ptr<test::ScriptedFileChooser> chooser = std::make_shared<test::ScriptedFileChooser>();
    std::shared_ptr<StudioFilms> films = std::make_shared<StudioFilms>();
    Completion<bool> outcome;
    QStringList openedFilms;
    std::vector<std::unique_ptr<EditLabDocument>> opened;
    std::unique_ptr<EditLabStart> start;

    static QCoro::Task<std::unique_ptr<EditLabDocument>> openFilm(StartRig *rig, StoryboardProject film,
        EditLabStartServices::Progress progress, CancellationToken cancel)
    {
        rig->openedFilms.append(film.id);
        progress(QStringLiteral("Downloading 1 of 2"));
        const Completion<bool> outcome = rig->outcome;
        if (!co_await outcome.wait(cancel))
            throw EditLabError::media(QStringLiteral("Scene 2 could not be downloaded."));
        co_return rig->documents.make(EditRecipe(), rig->documents.path(film.id + QStringLiteral(".editlab.json")));
    }

    explicit StartRig(EditStudioProjectGrid::Services grid = {})
    {
        EditLabStartServices services;
        services.makeDocument = [this](const QString &path) -> std::unique_ptr<EditLabDocument> {
            if (path.isEmpty())
                return documents.make(blankStudioRecipe());
            return EditLabDocument::open(path, documents.environment());
        };
        services.chooser = chooser;
        services.openFilm = [this](StoryboardProject film, EditLabStartServices::Progress progress,
                                   CancellationToken cancel) {
            return openFilm(this, std::move(film), std::move(progress), std::move(cancel));
        };
        services.films = films;
        grid.films = films.get();
        services.grid = grid;
        StudioFilms::State state;
        state.available = true;
        state.projects = {film("harbour", "Harbour"), film("empty", "Nothing shot", 0)};
        films->setState(state);
        start = std::make_unique<EditLabStart>(std::move(services), [this](std::unique_ptr<EditLabDocument> document) {
            opened.push_back(std::move(document));
        }, [] {});
    }

    [[nodiscard]] QLabel *label(const char *name) const
    {
        return start->findChild<QLabel *>(QString::fromLatin1(name));
    }
    [[nodiscard]] QStringList segmentFiles() const
    {
        QStringList files;
        for (const EditRecipe::Segment &segment : opened.back()->recipe().segments)
            files.append(QFileInfo(segment.file).fileName());
        return files;
    }
};

TEST(EditLabStart, EveryWayInHandsOverOneDocumentAndClipsComeInNameOrder)
{
    StartRig rig;
    // An empty project: the blank recipe, no file.
    rig.start->findChild<QPushButton *>(QStringLiteral("studio.start.empty"))->click();
    ASSERT_EQ(rig.opened.size(), 1U);
    EXPECT_EQ(rig.opened[0]->recipe(), blankStudioRecipe());
    EXPECT_TRUE(rig.opened[0]->recipePath().isEmpty());

    // Chosen clips, in name order; the panel asks for movies.
    for (const char *name : {"clip 10.mov", "Clip 2.mov", "clip 1.mov", "still.png"})
        ASSERT_TRUE(touch(rig.documents.path(QString::fromLatin1(name))));
    rig.chooser->fileListAnswers.push_back(QStringList{rig.documents.path(QStringLiteral("clip 10.mov")),
        rig.documents.path(QStringLiteral("Clip 2.mov")), rig.documents.path(QStringLiteral("clip 1.mov"))});
    rig.chooser->fileListAnswers.push_back(std::nullopt);
    test::run(rig.start->chooseClips());
    ASSERT_EQ(rig.opened.size(), 2U);
    EXPECT_EQ(rig.segmentFiles(), (QStringList{"clip 1.mov", "Clip 2.mov", "clip 10.mov"}));
    EXPECT_TRUE(fileChooserAccepts(rig.chooser->requests.last().fileTypes, QStringLiteral("a.MOV")));
    EXPECT_FALSE(fileChooserAccepts(rig.chooser->requests.last().fileTypes, QStringLiteral("a.png")));
    // A cancelled panel opens nothing.
    test::run(rig.start->chooseClips());
    EXPECT_EQ(rig.opened.size(), 2U);

    // A drop of pictures and documents opens nothing and says nothing; a mix opens only its clips, in name order.
    test::run(rig.start->dropClips({rig.documents.path(QStringLiteral("still.png")), QStringLiteral("/tmp/notes.txt")}));
    EXPECT_EQ(rig.opened.size(), 2U);
    EXPECT_EQ(rig.start->failure(), std::nullopt);
    test::run(rig.start->dropClips({rig.documents.path(QStringLiteral("still.png")),
        rig.documents.path(QStringLiteral("clip 10.mov")), rig.documents.path(QStringLiteral("clip 1.mov"))}));
    ASSERT_EQ(rig.opened.size(), 3U);
    EXPECT_EQ(rig.segmentFiles(), (QStringList{"clip 1.mov", "clip 10.mov"}));

    // A project file: a film copy gets its film's title; one that cannot be read shows its error and opens nothing.
    EditRecipe linked;
    linked.storyboard = QStringLiteral("harbour");
    linked.title = QStringLiteral("Harbour");
    linked.writeProjectFile(rig.documents.path(QStringLiteral("harbour copy.editlab.json")));
    rig.chooser->answers.push_back(rig.documents.path(QStringLiteral("harbour copy.editlab.json")));
    test::run(rig.start->openProjectPanel());
    ASSERT_EQ(rig.opened.size(), 4U);
    EXPECT_EQ(rig.opened.back()->filmTitle(), QStringLiteral("Harbour"));
    ASSERT_TRUE(touch(rig.documents.path(QStringLiteral("broken.editlab.json"))));
    rig.start->openFile(rig.documents.path(QStringLiteral("broken.editlab.json")));
    EXPECT_EQ(rig.opened.size(), 4U);
    ASSERT_TRUE(rig.start->failure());
    EXPECT_FALSE(rig.start->failure()->isEmpty());
    EXPECT_TRUE(rig.label("studio.start.failure")->isVisibleTo(rig.start.get()));
}

TEST(EditLabStart, AFilmOpensWithItsProgressCancelsWithoutAFailureAndDisablesTheRowMeanwhile)
{
    StartRig rig;
    EditStudioFilmRow *row = rig.start->filmRow();
    ASSERT_NE(row, nullptr);
    // Only the film with clips is offered.
    ASSERT_EQ(row->cards().size(), 1);
    StudioOpenCard *card = row->cards().front();
    EXPECT_EQ(static_cast<StudioCardContent *>(card->content())->detail(), QStringLiteral("2 clips"));

    card->openOnce();
    EXPECT_EQ(rig.openedFilms, QStringList{QStringLiteral("harbour")});
    EXPECT_EQ(rig.start->opening(), QStringLiteral("Downloading 1 of 2"));
    EXPECT_TRUE(rig.start->findChild<QWidget *>(QStringLiteral("studio.start.opening"))->isVisibleTo(rig.start.get()));
    EXPECT_TRUE(row->cards().front()->isDisabled());
    // A second opening meanwhile is not started.
    rig.start->openFilm(film("harbour", "Harbour"));
    EXPECT_EQ(rig.openedFilms.size(), 1);

    rig.start->findChild<QPushButton *>(QStringLiteral("studio.start.cancel"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.start->opening(); }));
    EXPECT_EQ(rig.start->failure(), std::nullopt);
    EXPECT_EQ(rig.start->note(), QStringLiteral("Cancelled. Clips already downloaded are kept."));
    EXPECT_FALSE(row->cards().front()->isDisabled());
    EXPECT_TRUE(rig.opened.empty());

    // A failure shows its text; a success hands the document over.
    rig.start->openFilm(film("harbour", "Harbour"));
    EXPECT_TRUE(rig.start->note().isEmpty());
    rig.outcome.complete(false);
    ASSERT_TRUE(test::waitUntil([&] { return !rig.start->opening(); }));
    EXPECT_EQ(rig.start->failure(), QStringLiteral("Scene 2 could not be downloaded."));
    rig.outcome = Completion<bool>();
    rig.start->openFilm(film("harbour", "Harbour"));
    EXPECT_EQ(rig.start->failure(), std::nullopt);
    rig.outcome.complete(true);
    ASSERT_TRUE(test::waitUntil([&] { return !rig.opened.empty(); }));
    EXPECT_EQ(rig.opened[0]->recipePath(), rig.documents.path(QStringLiteral("harbour.editlab.json")));
    EXPECT_EQ(rig.start->opening(), std::nullopt);

    // A grid project of a listed film opens through the film; of a film no longer listed, from its file.
    EditStudioProject copy;
    copy.name = QStringLiteral("harbour");
    copy.storyboard = QStringLiteral("harbour");
    copy.path = rig.documents.path(QStringLiteral("copy.editlab.json"));
    rig.outcome = Completion<bool>();
    rig.start->openProject(copy);
    EXPECT_EQ(rig.openedFilms.size(), 4);
    rig.start->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.start->opening(); }));
    EditRecipe recipe;
    recipe.storyboard = QStringLiteral("gone");
    recipe.writeProjectFile(rig.documents.path(QStringLiteral("gone.editlab.json")));
    EditStudioProject unlisted = copy;
    unlisted.storyboard = QStringLiteral("gone");
    unlisted.path = rig.documents.path(QStringLiteral("gone.editlab.json"));
    rig.start->openProject(unlisted);
    EXPECT_EQ(rig.openedFilms.size(), 4);
    ASSERT_EQ(rig.opened.size(), 2U);
    EXPECT_EQ(rig.opened[1]->recipePath(), unlisted.path);
    // Linked but without a title: no film title.
    EXPECT_EQ(rig.opened[1]->filmTitle(), std::nullopt);
}

TEST(EditLabStart, TheFilmRowPagesByFourAndShowsItsChevronsOnlyPastOnePage)
{
    StudioFilms films;
    EditStudioFilmRow row(films, nullptr);
    StudioFilms::State state;
    state.available = true;
    for (int index = 0; index < 4; ++index)
        state.projects.push_back(film(QByteArray::number(index).constData(), "Film"));
    films.setState(state);
    EXPECT_EQ(row.cards().size(), 4);
    EXPECT_FALSE(row.nextButton()->isVisibleTo(&row));
    for (int index = 4; index < 10; ++index)
        state.projects.push_back(film(QByteArray::number(index).constData(), "Film"));
    films.setState(state);
    ASSERT_EQ(row.cards().size(), 10);
    EXPECT_TRUE(row.nextButton()->isVisibleTo(&row));
    QList<int> seen;
    for (int press = 0; press < 3; ++press) {
        row.nextButton()->click();
        seen.append(row.first());
    }
    row.previousButton()->click();
    seen.append(row.first());
    EXPECT_EQ(seen, (QList<int>{4, 8, 9, 5}));
    // The grid keeps the place; it has no chevrons.
    row.setShowAll(true);
    EXPECT_FALSE(row.nextButton()->isVisibleTo(&row));
    EXPECT_EQ(row.first(), 5);
    // Signed out: nothing at all.
    state.available = false;
    films.setState(state);
    EXPECT_FALSE(row.isVisibleTo(nullptr));
    EXPECT_TRUE(row.cards().isEmpty());
}

// A grid over the model's project list, scanning what the test gives, with a trash the test decides.
struct GridRig {
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    StudioProjects *projects = StudioProjects::attach(*model);
    editlab::FolderAccessContext folders;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    QTemporaryDir folder;
    QList<EditStudioProject> found;
    std::optional<QString> trashFailure;
    QStringList trashed;

    GridRig()
    {
        folders.defaults = defaults;
        folders.facts = std::make_shared<editlab::SystemFileSystemFacts>();
        projects->setScannerForTesting([this](ProjectScanPlaces) -> QCoro::Task<QList<EditStudioProject>> {
            co_return found;
        });
    }

    EditStudioProject project(const char *name, std::optional<QString> film = std::nullopt)
    {
        EditStudioProject made;
        made.name = QString::fromLatin1(name);
        made.path = folder.filePath(made.name + QStringLiteral(".editlab.json"));
        made.storyboard = film;
        EditRecipe recipe;
        recipe.storyboard = film;
        recipe.writeProjectFile(made.path);
        editlab::EditLabRecents::add(folders, made.path);
        return made;
    }

    EditStudioProjectGrid::Services services()
    {
        EditStudioProjectGrid::Services services;
        services.projects = projects;
        services.folders = &folders;
        services.moveToTrash = [this](const QString &path) -> std::optional<QString> {
            if (trashFailure)
                return trashFailure;
            trashed.append(path);
            QFile::remove(path);
            return std::nullopt;
        };
        return services;
    }
};

TEST(EditLabStart, TheGridShowsTheScannedProjectsAndItsMenuTrashesAndDuplicates)
{
    GridRig grid;
    const EditStudioProject sea = grid.project("Sea");
    const EditStudioProject copy = grid.project("harbour", QStringLiteral("harbour"));
    grid.found = {copy, sea};
    StartRig rig(grid.services());
    EditStudioProjectGrid *view = rig.start->projectGrid();
    ASSERT_NE(view, nullptr);
    rig.start->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->isLoaded(); }));
    ASSERT_EQ(view->cards().size(), 2);
    // The film copy shows its film's title, which its file now carries too.
    auto content = [&](int index) { return static_cast<StudioCardContent *>(view->cards()[index]->content()); };
    EXPECT_EQ(content(0)->name(), QStringLiteral("Harbour"));
    EXPECT_EQ(EditRecipe::readProjectFile(copy.path).title, QStringLiteral("Harbour"));
    EXPECT_TRUE(content(0)->well()->hasFilmBadge());
    EXPECT_FALSE(content(1)->well()->hasFilmBadge());
    EXPECT_EQ(view->cards()[1]->toolTip(), sea.path);

    std::unique_ptr<QMenu> menu(view->menuFor(sea, nullptr));
    QStringList entries;
    for (QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, (QStringList{"Open", "-", "Show in Folder", "Duplicate", "-", "Move to Trash"}));
    menu->actions()[0]->trigger();
    ASSERT_EQ(rig.opened.size(), 1U);
    EXPECT_EQ(rig.opened[0]->recipePath(), sea.path);

    // A failing trash keeps the card and says why; a later success does not clear the text.
    grid.trashFailure = QStringLiteral("The trash is full.");
    view->moveToTrash(sea);
    EXPECT_EQ(view->cards().size(), 2);
    EXPECT_EQ(view->problem(), QStringLiteral("The trash is full."));
    grid.trashFailure.reset();
    view->moveToTrash(sea);
    EXPECT_EQ(grid.trashed, QStringList{sea.path});
    ASSERT_EQ(view->cards().size(), 1);
    EXPECT_FALSE(editlab::EditLabRecents::stored(*grid.defaults).contains(sea.path));
    EXPECT_EQ(view->problem(), QStringLiteral("The trash is full."));

    // A copy goes first in the recents and the list is scanned again.
    grid.found = {};
    view->duplicate(copy);
    const QString duplicated = editlab::EditLabRecents::stored(*grid.defaults).front();
    EXPECT_TRUE(duplicated.endsWith(QStringLiteral(" copy.editlab.json"))) << duplicated.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return view->cards().isEmpty(); }));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("studio.start.projects.empty"))->isVisibleTo(view));
}

} // namespace
} // namespace tessary::editstudio
