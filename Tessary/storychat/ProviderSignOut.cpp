#include "Tessary/storychat/ProviderSignOut.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/ui/ShellRequests.h"

#include <memory>

namespace tessary {

namespace {

constexpr double kRevokeTimeout = 10;

// The key is useless to anyone once revoked, but the sign-out must not wait on the service: any failure is only
// a key left for the service to expire.
QCoro::Task<> revokeKey(std::shared_ptr<MCPClient> client)
{
    try {
        auto calling = client->callTool(QStringLiteral("revoke_key"), {}, kRevokeTimeout);
        (void)co_await calling;
    } catch (...) {
    }
}

void startRevocation(AppModel &model, const QUuid &providerID)
{
    const std::optional<MCPStoredCredential> credential = model.storedCredential(providerID);
    if (!credential || !credential->mintedBySignIn.value_or(false))
        return;
    const auto client = model.clients().find(providerID);
    ChatServices *services = ChatServices::of(model);
    // Without the quit's keeper the task would have no owner to finish under.
    if (client == model.clients().end() || !client->second || !services)
        return;
    services->setPendingRevoke(SharedTask<>(revokeKey(client->second)));
}

} // namespace

void signOutProvider(AppModel &model, const QUuid &providerID, bool recordSignOut)
{
    // The client and the credential are read before the connection is forgotten.
    startRevocation(model, providerID);
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connections->signOut(providerID);
    model.setConnectionStatus(providerID, ConnectionStatus::disconnected());
    if (ManagedAccountSignIn *signIn = ManagedAccountSignIn::of(model))
        signIn->forgetSignIn(providerID);
    LibraryState &library = model.library();
    library.setConnectedAccount(providerID, std::nullopt);

    const QUuid service = serviceProviderID(model);
    const bool isService = providerID == service;
    if (isService) {
        library.showSignedOutLibrary();
        Credits *credits = Credits::of(model);
        if (recordSignOut && credits && credits->recordEvent)
            credits->recordEvent(QStringLiteral("sign_out"));
    }
    library.forgetProvider(providerID);
    library.saveLibraryCacheLater();

    if (isService) {
        model.setRequiresWelcome(true);
        model.setShowingConnection(false);
        if (ShellRequests *shell = ShellRequests::of(model))
            shell->setShowingProviderManager(false);
    } else if (providerID == model.selectedProviderID()) {
        if (ProviderConnections *connections = ProviderConnections::of(model))
            connections->selectProvider(service);
        else
            model.setSelectedProviderID(service);
    }
}

} // namespace tessary
