#pragma once

// The credits feature over a scripted storyboard workspace, signed in with a stored key.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

namespace tessary::test {

// The workspace connected with the account tools, a signed-in account with a stored key, the hub and the credits.
struct CreditsFixture : StoryboardFixture {
    // With `manualTime` the model's sleeper waits until the test moves the clock.
    explicit CreditsFixture(TessaryRemoteConfiguration local = storyboardConfiguration(), bool manualTime = false)
        : StoryboardFixture(std::move(local), manualTime)
        , hub(WorkspaceToolHub::attach(*model))
        , credits(Credits::attach(*model))
        , clock(std::dynamic_pointer_cast<TestClock>(environment.clock))
        , sleeper(dynamic_cast<TestSleeper *>(environment.sleeper.get()))
    {
        offer({});
        signIn("acct-1");
        storeWorkspaceKey();
        credits->followAccountScope();
    }

    void offer(std::vector<MCPTool> tools)
    {
        for (const char *name : {"list_films", "read_scenes", "film_status", "account_profile", "quote_generation"})
            tools.push_back(tool(name));
        connect(workspaceProvider(), {});
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
    }

    void answer(const char *toolName, QByteArray json)
    {
        server.handlers[QString::fromLatin1(toolName)] = [json](const auto &) { return jsonResult(json.constData()); };
    }

    void openStoryboardWithScenes()
    {
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
        std::vector<StoryboardScene> scenes(2);
        scenes[0].uid = scenes[0].id = QStringLiteral("scene-a");
        scenes[1].uid = scenes[1].id = QStringLiteral("scene-b");
        projects->setStoryboardScenes(std::move(scenes));
    }

    void refresh() { run(credits->refreshStoryChatBalance()); }

    WorkspaceToolHub *hub;
    Credits *credits;
    std::shared_ptr<TestClock> clock;
    TestSleeper *sleeper;
};

} // namespace tessary::test
