// The films in the program as main() puts it together, signed in to the seeded stand-in by the QA variables: the
// main window's sidebar is the start side panel with the account's films, the film switcher's chevron opens the
// film picker in a popover that Escape closes, and a film renamed through the switcher's pencil shows its new title
// in the sidebar; a scene added in the open film counts in its sidebar row at once.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmPicker.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/RenameFilmSheet.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

QStringList rowTitles(const FilmListSection &section)
{
    QStringList titles;
    for (const FilmRowButton *row : section.rows())
        titles.append(row->title());
    return titles;
}

} // namespace

TEST(FilmsProgramService, TheSidebarListsTheFilmsThePickerOpensAndClosesAndARenameShows)
{
    QAService qa;
    qa.reset();
    qa.seed();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    // The program's own configuration, as the QA variables meet it in a person's program.
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    RootView &root = program.window().root();
    StoryChatLists *lists = StoryChatLists::of(model);
    ASSERT_NE(lists, nullptr);
    ASSERT_TRUE(waitUntil([&] { return lists->storyChatFilms().size() == 4; }, std::chrono::seconds(30)));

    // The sidebar is the start side panel; its films block lists the seeded films.
    auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("StartSidePanel"));
    FilmListSection &films = *panel->filmsSection();
    EXPECT_EQ(rowTitles(films), (QStringList{"The Lighthouse Keeper", "\u00c9t\u00e9 \u00e0 Marseille", "Night Ferry",
                                    "The Orchard in Winter"}));
    EXPECT_EQ(films.heading()->count(), 4);

    // A row opens its film; the switcher's chevron then shows the picker in a popover, and Escape closes it.
    films.rows().front()->click();
    ASSERT_EQ(root.navigator().screen(), RootScreen::film());
    RootTopBar &bar = *root.topBar();
    ASSERT_TRUE(waitUntil([&] { return bar.filmTitleButton()->isVisible(); }));
    bar.filmTitleButton()->click();
    EXPECT_TRUE(root.navigator().filmPickerShown());
    Popover *popover = bar.filmPickerPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    auto *picker = qobject_cast<FilmPicker *>(popover->content());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->rows().size(), 4u);
    EXPECT_TRUE(picker->searchField()->hasFocus());
    saveUiScreenshot(*popover, QStringLiteral("FilmPicker-popover"));
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(root.navigator().filmPickerShown());
    EXPECT_TRUE(waitUntil([&] { return bar.filmPickerPopover() == nullptr; }));

    // The pencil renames the open film once the account is known; the new title reaches the sidebar and the
    // switcher.
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); },
        std::chrono::seconds(20)));
    bar.renameButton()->click();
    ASSERT_TRUE(root.renaming().has_value());
    RenameFilmSheet *sheet = nullptr;
    for (SheetBinding *binding : root.sheets()) {
        if (auto *view = binding->sheet() ? qobject_cast<RenameFilmSheet *>(binding->sheet()->view()) : nullptr)
            sheet = view;
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleField()->text(), QStringLiteral("The Lighthouse Keeper"));
    sheet->titleField()->setText(QStringLiteral(" The Lighthouse at Dawn "));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return rowTitles(films).value(0) == QLatin1String("The Lighthouse at Dawn"); },
        std::chrono::seconds(20)));
    EXPECT_TRUE(waitUntil([&] { return !root.renaming().has_value(); }));
    EXPECT_TRUE(bar.filmTitleButton()->text().startsWith(QStringLiteral("The Lighthouse at Dawn")));

    // The stand-in ran one rename, with the trimmed title, on the film's thread.
    const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("storychat_production_action"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][QStringLiteral("action")], QJsonValue(QStringLiteral("rename_project")));
    EXPECT_EQ(sent[0][QStringLiteral("thread_id")], QJsonValue(QStringLiteral("th-seed-lighthouse")));
    EXPECT_EQ(sent[0][QStringLiteral("parameters")].toObject()[QStringLiteral("title")],
        QJsonValue(QStringLiteral("The Lighthouse at Dawn")));
}

// The rail's row of the open film counted the scenes the list read at launch: after a scene was added it still said
// 4 while the top bar said 5 scenes.
TEST(FilmsProgramService, ASceneAddedInTheOpenFilmCountsInItsSidebarRow)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryChatLists *lists = StoryChatLists::of(model);
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardEditing *editing = StoryboardEditing::of(model);
    ASSERT_TRUE(lists && projects && editing);
    ASSERT_TRUE(waitUntil([&] { return lists->storyChatFilms().size() == 4; }, std::chrono::seconds(30)));
    auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
    ASSERT_NE(panel, nullptr);
    FilmListSection &films = *panel->filmsSection();
    const auto lighthouseRow = [&films]() -> const FilmRowButton * {
        for (const FilmRowButton *row : films.rows()) {
            if (row->title() == u"The Lighthouse Keeper")
                return row;
        }
        return nullptr;
    };
    ASSERT_NE(lighthouseRow(), nullptr);
    EXPECT_EQ(lighthouseRow()->trailing(), QStringLiteral("4"));

    const_cast<FilmRowButton *>(lighthouseRow())->click();
    ASSERT_TRUE(waitUntil([&] {
        return projects->storyboardState() == StoryboardWorkspaceState::ready() && projects->storyboardScenes().size() == 4;
    }, std::chrono::seconds(30)));
    const StoryboardScene last = projects->storyboardScenes().back();
    ASSERT_TRUE(QCoro::waitFor(editing->insertScene(last, QStringLiteral("The keeper climbs the stairs with a lantern."),
        QStringLiteral("A slow climb."), 5, {}, {}, std::nullopt)));
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 5; }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return lighthouseRow() && lighthouseRow()->trailing() == u"5"; },
        std::chrono::seconds(10)))
        << (lighthouseRow() ? lighthouseRow()->trailing().toStdString() : "no row");
    EXPECT_TRUE(root.topBar()->filmSubtitleLabel()->text().startsWith(u"5 scenes"))
        << root.topBar()->filmSubtitleLabel()->text().toStdString();
}
