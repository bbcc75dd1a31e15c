// An account deleted on the local stand-in ends in the full sign-out of the service provider: a key that sign-in
// minted is revoked exactly once (another key never is), the keychain item goes, "sign_out" is recorded once and
// the welcome screen is asked for.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ProviderSignOut.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

TEST(ProviderSignOutService, DeletingTheAccountRevokesOnlyAKeyThatSignInMinted)
{
    for (const bool minted : {true, false}) {
        SCOPED_TRACE(minted);
        WorkspaceServiceFixture fixture;
        fixture.start();
        StoryboardProjects::attach(*fixture.model);
        WorkspaceToolHub::attach(*fixture.model);
        Credits *credits = Credits::attach(*fixture.model);
        ChatServices::attach(*fixture.model);
        // The program's own wiring: the deletion records "sign_out" and hands over to the full sign-out.
        credits->signOutProvider = [model = fixture.model.get()](const QUuid &providerID) {
            signOutProvider(*model, providerID, false);
        };
        int signOuts = 0;
        credits->recordEvent = [&](const QString &event) { signOuts += event == QLatin1String("sign_out"); };

        // The stand-in is the service provider, signed in with its key.
        const MCPProvider standIn{QUuid::createUuid(), QStringLiteral("Service"), fixture.service.httpEndpoint(),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), true};
        auto providers = fixture.model->providers();
        providers.insert(providers.begin(), standIn);
        fixture.model->setProviders(providers);
        fixture.standInID = standIn.id;
        fixture.connections->selectProvider(standIn.id);
        MCPStoredCredential key = fixture.key();
        key.mintedBySignIn = minted;
        run(fixture.connections->connect(standIn.id, key, true));
        run(fixture.refreshAccount());
        ASSERT_EQ(serviceProviderID(*fixture.model), standIn.id);
        ASSERT_TRUE(fixture.keychainItem(standIn.id));
        ASSERT_FALSE(fixture.model->requiresWelcome());

        run(credits->deleteAccount(QStringLiteral("DELETE")));
        const auto billing = [&fixture] {
            return QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__billing"))).object();
        };
        if (minted) {
            EXPECT_TRUE(waitUntil([&] { return billing().value(QStringLiteral("revocations")).toInt() > 0; }));
        }
        // Whatever is still running has had its chance to reach the service.
        run(ChatServices::of(*fixture.model)->finishPendingWorkBeforeQuit());
        EXPECT_EQ(billing().value(QStringLiteral("revocations")).toInt(), minted ? 1 : 0);
        EXPECT_EQ(billing().value(QStringLiteral("deletions")).toInt(), 1);
        EXPECT_EQ(signOuts, 1);
        EXPECT_FALSE(fixture.keychainItem(standIn.id));
        EXPECT_FALSE(fixture.model->hasClient(standIn.id));
        EXPECT_TRUE(fixture.model->requiresWelcome());
        EXPECT_FALSE(fixture.model->showingConnection());
    }
}
