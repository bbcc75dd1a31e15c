#pragma once

// The storyboard fixture with the tool hub and the editing feature attached, the workspace connected with the
// given extra tools, a signed-in account with a stored key, and one open project.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary::test {

struct EditingFixture : StoryboardFixture {
    explicit EditingFixture(std::vector<MCPTool> extras = {})
        : hub(WorkspaceToolHub::attach(*model))
        , editing(StoryboardEditing::attach(*model))
    {
        offer(std::move(extras));
        signIn("acct-1");
        storeWorkspaceKey();
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
    }

    // The workspace connected with the required tools and these.
    void offer(std::vector<MCPTool> tools)
    {
        for (const char *required : {"list_films", "read_scenes", "film_status"})
            tools.push_back(tool(required));
        const MCPProvider *provider = model->provider(workspaceProvider());
        model->setClient(workspaceProvider(), std::make_shared<MCPClient>(*provider, std::nullopt));
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
    }

    void answer(const char *name, QString json)
    {
        server.handlers[QString::fromLatin1(name)] = [json](const auto &) { return textResult(json); };
    }

    WorkspaceToolHub *hub;
    StoryboardEditing *editing;
};

} // namespace tessary::test
