#pragma once

// The film screen's state over a signed-in model whose workspace answers in process, on manual time: the film
// list's waits and the outage retries end only when the test moves the clock.
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <memory>

namespace tessary::test {

struct FilmScreenFixture : StoryboardFixture {
    FilmScreenFixture()
        : StoryboardFixture(storyboardConfiguration(), true)
        , hub(WorkspaceToolHub::attach(*model))
        , lists(StoryChatLists::attach(*model))
        , requests(ShellRequests::attach(*model))
    {
        signInWithWorkspaceHub({"storychat_list_threads", "storychat_read_thread"});
        state = std::make_unique<StoryChatWorkspaceState>(*model, StoryChatWorkspaceInputs{});
    }

    // A film as a list reply carries it.
    static JSONValue filmJSON(const char *thread)
    {
        const QString id = QString::fromUtf8(thread);
        return JSONValue::object({{QStringLiteral("thread_id"), JSONValue(id)},
            {QStringLiteral("storyboard_id"), JSONValue(QStringLiteral("sb-") + id)},
            {QStringLiteral("title"), JSONValue(QStringLiteral("Film ") + id)}});
    }

    static StoryChatConversation film(const char *thread)
    {
        return *StoryChatConversation::fromJSON(filmJSON(thread));
    }

    // The ids of the model's films, in order.
    [[nodiscard]] QStringList filmIDs() const
    {
        QStringList ids;
        for (const StoryChatConversation &each : lists->storyChatFilms())
            ids << each.id;
        return ids;
    }

    // Lets every resumption that is due run (each one is a turn of the event loop).
    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    WorkspaceToolHub *hub;
    StoryChatLists *lists;
    ShellRequests *requests;
    std::unique_ptr<StoryChatWorkspaceState> state;
};

} // namespace tessary::test
