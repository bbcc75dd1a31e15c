// The Studio's start screen in the program put together as main() puts it together, signed in to the stand-in:
// reached from the Create side panel's "Studio" row, it offers the stand-in's Studio film, opens it with its progress
// into the Studio, and back on the start screen shows the made project as a card and a recent that opens it again.

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/projects/EditLabStart.h"
#include "Tessary/editstudio/projects/EditStudioFilmRow.h"
#include "Tessary/editstudio/projects/EditStudioProjectGrid.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/platform/FileChooser.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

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

    auto *row = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.studio"));
    ASSERT_NE(row, nullptr);
    row->click();
    ASSERT_TRUE(waitUntil([&] { return window.root().face() == RootView::Face::studio; }));
    auto *entry = window.findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->showsStartScreen());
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
