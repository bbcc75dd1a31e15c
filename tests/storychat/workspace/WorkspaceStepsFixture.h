#pragma once

// The film screen's state over a signed-in model whose workspace answers in process, with the brief hand-over and
// the director check installed as the film place installs them; a tool's answer can be held back until the test
// lets it go.
#include "Tessary/billing/Credits.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/workspace/StoryChatBriefHandOver.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

namespace tessary::test {

struct WorkspaceStepsFixture : StoryboardFixture {
    // With `manualTime` the model's sleeper waits until the test moves the clock.
    explicit WorkspaceStepsFixture(bool signedIn = true, bool manualTime = false)
        : StoryboardFixture(storyboardConfiguration(), manualTime)
        , hub(WorkspaceToolHub::attach(*model))
        , lists(StoryChatLists::attach(*model))
        , requests(ShellRequests::of(*model) ? ShellRequests::of(*model) : ShellRequests::attach(*model))
        , directors(DirectorChanges::of(*model) ? DirectorChanges::of(*model) : DirectorChanges::attach(*model))
        , credits(Credits::of(*model) ? Credits::of(*model) : Credits::attach(*model))
    {
        connectWorkspaceHub({"storychat_list_threads", "storychat_read_thread"});
        if (signedIn) {
            signIn("acct-1");
            storeWorkspaceKey();
        }
        projects->callTool = [this](std::shared_ptr<MCPClient>, StoryboardToolCall call, CancellationToken) {
            return answerWhenLetGo(this, std::move(call));
        };
        setFilms({});
    }

    // Answers once the tool's gate (if any) is let go; the gate stays for later calls until it is removed.
    static QCoro::Task<MCPCallResult> answerWhenLetGo(WorkspaceStepsFixture *fixture, StoryboardToolCall call)
    {
        const auto gate = fixture->gates.find(call.name);
        if (gate != fixture->gates.end()) {
            const std::shared_ptr<Completion<>> held = gate->second;
            co_await held->wait();
        }
        co_return fixture->server.answer(call);
    }

    // Holds the answers of a tool back until the returned gate completes.
    std::shared_ptr<Completion<>> hold(const char *tool)
    {
        auto gate = std::make_shared<Completion<>>();
        gates[QString::fromLatin1(tool)] = gate;
        return gate;
    }

    void reply(const char *tool, const QString &json)
    {
        server.handlers[QString::fromLatin1(tool)] = [json](const StoryboardToolCall &) { return textResult(json); };
    }

    // What storychat_list_threads answers: films by thread id and storyboard id.
    void setFilms(std::vector<std::pair<QString, QString>> films)
    {
        QJsonArray threads;
        for (const auto &[thread, storyboard] : films)
            threads.append(QJsonObject{{"thread_id", thread}, {"storyboard_id", storyboard}, {"title", thread}});
        reply("storychat_list_threads",
            QString::fromUtf8(QJsonDocument(QJsonObject{{"threads", threads}}).toJson(QJsonDocument::Compact)));
    }

    // `before` fills steps that are in place before the hand-over and the check are installed.
    void makeState(StoryChatWorkspaceInputs inputs = {},
        const std::function<void(StoryChatWorkspaceState &)> &before = {})
    {
        owner = std::make_unique<StoryChatWorkspaceState>(*model, std::move(inputs));
        state = owner.get();
        if (before)
            before(*state);
        check = StoryChatDirectorCheck::install(*state);
        handOver = StoryChatBriefHandOver::install(*state);
    }

    [[nodiscard]] std::optional<QString> scope() const { return hub->accountScope(); }

    static StoryChatConversation film(const QString &thread, const QString &storyboard)
    {
        StoryChatConversation made;
        made.id = thread;
        made.project.id = storyboard;
        return made;
    }

    WorkspaceToolHub *hub;
    StoryChatLists *lists;
    ShellRequests *requests;
    DirectorChanges *directors;
    Credits *credits;
    std::map<QString, std::shared_ptr<Completion<>>> gates;
    std::unique_ptr<StoryChatWorkspaceState> owner;
    StoryChatWorkspaceState *state = nullptr;
    StoryChatDirectorCheck *check = nullptr;
    StoryChatBriefHandOver *handOver = nullptr;
};

} // namespace tessary::test
