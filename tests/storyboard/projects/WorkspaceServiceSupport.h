#pragma once

// A model connected to the stand-in as the person's provider for the storyboard workspace, signed in to the
// stand-in's account: what the hub, credits and story-chat service tests start from.
#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/LibraryState.h"
#include "tests/model/connections/ConnectionsServiceSupport.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tessary::test {

struct WorkspaceServiceFixture : ServiceFixture {
    WorkspaceServiceFixture()
        : ServiceFixture(storyboardConfiguration())
    {
    }

    // Adds the stand-in as the person's provider, selects and connects it, and keeps the account its profile names.
    void connectAndSignIn()
    {
        const MCPProvider standIn = addOwn();
        standInID = standIn.id;
        connections->selectProvider(standInID);
        run(connections->connect(standInID, key(), true));
        run(refreshAccount());
    }

    // What the account refresh does: read the profile and keep its account id.
    QCoro::Task<> refreshAccount()
    {
        auto calling = connections->callTool(standInID, QStringLiteral("account_profile"), {});
        const JSONValue payload = co_await calling;
        const JSONValue answer(storyboardObject(MCPCallResult::fromPayload(payload)));
        ConnectedAccountProfile profile;
        profile.providerID = standInID;
        profile.accountID = answer["account"]["id"].plainText();
        model->library().setConnectedAccount(standInID, profile);
    }

    QUuid standInID;
};

} // namespace tessary::test
