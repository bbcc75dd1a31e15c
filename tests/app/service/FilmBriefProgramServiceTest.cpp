// The film screen in the program as main() puts it together, signed in to the seeded stand-in: a brief handed to the
// main window is taken over by the film screen and its director resolved; a film opened from the start screen is
// opened by the film screen and the director the stand-in assigned to it resolved.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The film screen's workspace that is on screen now (an earlier one may still wait for deletion).
StoryChatWorkspaceView *shownWorkspace(RootView &root)
{
    for (StoryChatWorkspaceView *view : root.findChildren<StoryChatWorkspaceView *>()) {
        if (view->isVisible())
            return view;
    }
    return nullptr;
}

} // namespace

TEST(FilmBriefProgramService, TheFilmScreenTakesOverABriefAndResolvesTheDirectorOfTheBriefAndOfAnOpenedFilm)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    const std::optional<QString> scope = WorkspaceToolHub::of(model)->accountScope();
    ASSERT_TRUE(scope);

    // A brief for the stand-in's Noir, handed to the main window as the directors' brief screen hands it.
    StoryChatBrief brief;
    brief.draft.idea = QStringLiteral("A keeper counts the ships that never come");
    brief.draft.agentID = QStringLiteral("agent-noir");
    brief.draft.agentScope = scope;
    brief.style = QStringLiteral("noir");
    DirectorChanges::of(model)->setBriefRequest(brief);

    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (workspace = shownWorkspace(root)) != nullptr; }));
    StoryChatWorkspaceState &briefState = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return briefState.agent().has_value() && !briefState.agentLoading(); },
        std::chrono::seconds(30)));
    // Taken over once: the root forgot it, the screen works on its draft and opens no film over it.
    EXPECT_FALSE(root.storyChatBrief());
    EXPECT_EQ(briefState.draft(), brief.draft);
    EXPECT_EQ(briefState.directionStyle(), QStringLiteral("noir"));
    EXPECT_TRUE(briefState.makingNewFilm());
    EXPECT_FALSE(briefState.selected());
    EXPECT_EQ(briefState.agent()->name, u"Noir");
    EXPECT_FALSE(briefState.agentError());
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("read_agent_complexity")), 0);

    // Back on the start screen, the seeded film opened: the new film screen opens it and resolves its director,
    // the stand-in's Keeper, from the film's assignment.
    root.navigator().show(RootScreen::start());
    ASSERT_TRUE(waitUntil([&] { return shownWorkspace(root) == nullptr; }));
    const auto &films = StoryChatLists::of(model)->storyChatFilms();
    const auto lighthouse = std::find_if(films.begin(), films.end(),
        [](const StoryChatConversation &film) { return film.project.title == u"The Lighthouse Keeper"; });
    ASSERT_NE(lighthouse, films.end());
    const StoryChatConversation film = *lighthouse;
    root.openFilm(film);
    ASSERT_TRUE(waitUntil([&] { return (workspace = shownWorkspace(root)) != nullptr; }, std::chrono::seconds(30)));
    StoryChatWorkspaceState &filmState = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return filmState.agent().has_value() && !filmState.agentLoading(); },
        std::chrono::seconds(30)));
    ASSERT_TRUE(filmState.selected());
    EXPECT_EQ(filmState.selected()->id, film.id);
    EXPECT_FALSE(filmState.makingNewFilm());
    EXPECT_EQ(filmState.agent()->name, u"Keeper");
    EXPECT_FALSE(filmState.agentError());
    const std::vector<QJsonObject> asked = started.qa.toolArguments(QLatin1String("read_agent_complexity"));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().value(QStringLiteral("storyboard_id")).toString(), film.project.id);
    // The root's account work (the film list it reads on its own) ends before the program does.
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}
