/*
 * Applies the test server settings to the running model. If no provider has the endpoint, an entry
 * left by an earlier run on this computer is first moved to it. A provider found at the endpoint
 * is then selected and given the key; otherwise one is saved with the key, looked up again and
 * selected. Both ways end by refreshing the remote library if the provider has a client. The work
 * is a coroutine, so what it relies on is checked again after a wait.
 */
#include "Tessary/model/QAOverride.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ProviderStatus.h"
#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/platform/Logging.h"

#include <stdexcept>

namespace tessary {

QAOverride::QAOverride(AppModel &model, ProviderConnections &connections, CustomServices &services)
    : QObject(nullptr)
    , m_model(&model)
    , m_connections(&connections)
    , m_services(&services)
{
    environmentVariable = [](const char *name) -> std::optional<QString> {
        // A variable that is set but empty comes back as empty text, not as none, so readers of it
        // must handle both.
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qEnvironmentVariable(name);
    };
}

QAOverride *QAOverride::attach(AppModel &model)
{
    // A second call returns the first feature, so the model never gets two from here.
    if (auto *existing = of(model))
        return existing;
    auto *connections = ProviderConnections::of(model);
    auto *services = CustomServices::of(model);
    if (!connections || !services)
        throw std::logic_error("QAOverride needs ProviderConnections and CustomServices attached first");
    auto *feature = new QAOverride(model, *connections, *services);
    model.addFeature(feature);
    return feature;
}

QAOverride *QAOverride::of(const AppModel &model)
{
    return model.feature<QAOverride>();
}

const MCPProvider *QAOverride::firstProviderWithEndpoint(const QUrl &endpoint) const
{
    for (const auto &provider : m_model->providers()) {
        // Compares whole URLs, port included: the same server on another port does not match here.
        if (provider.endpoint == endpoint)
            return &provider;
    }
    return nullptr;
}

const MCPProvider *QAOverride::earlierRunOnThisComputer(const QUrl &endpoint, const QString &name) const
{
    // Entries are only taken over between loopback addresses; a test server elsewhere gets its own
    // entry.
    if (!isLoopbackHost(endpoint.host()))
        return nullptr;
    // The port is left out on purpose: port 5001 and port 5002 with the same name, scheme and path
    // are one server. The loopback hosts may be spelled differently, and built-in providers are
    // never taken over.
    const auto sameServer = [&](const MCPProvider &provider) {
        return !provider.isBuiltIn && provider.name == name && isLoopbackHost(provider.endpoint.host())
            && provider.endpoint.scheme() == endpoint.scheme() && provider.endpoint.path() == endpoint.path();
    };
    // The one in use last time first: its films and work are the ones the person left open.
    if (const MCPProvider *selected = m_model->provider(m_model->selectedProviderID()); selected && sameServer(*selected))
        return selected;
    const auto &providers = m_model->providers();
    // Searched from the end, so that of several matches the last in the list is taken.
    for (auto it = providers.rbegin(); it != providers.rend(); ++it) {
        if (sameServer(*it))
            return &*it;
    }
    return nullptr;
}

QCoro::Task<> QAOverride::applyTestServiceOverride()
{
    // Becomes null if this object is destroyed while the coroutine waits.
    QPointer<QAOverride> self(this);
    const auto found = readTestServiceOverride(environmentVariable);
    if (!found || !m_model || !m_connections || !m_services)
        co_return;
    qCInfo(lcConnections).noquote() << "using the test server" << found->endpoint.toDisplayString();

    // A test server started on this computer listens on a new port each time: the service of the same name there
    // is the same service, so it keeps its entry (and what was made with it) and only its address changes.
    if (!firstProviderWithEndpoint(found->endpoint)) {
        if (const MCPProvider *earlier = earlierRunOnThisComputer(found->endpoint, found->name)) {
            // The id is copied because the pointer leads into the model's list, which setProviders
            // replaces below.
            const QUuid id = earlier->id;
            std::vector<MCPProvider> list = m_model->providers();
            for (MCPProvider &entry : list) {
                if (entry.id == id)
                    entry.endpoint = found->endpoint;
            }
            m_model->setProviders(std::move(list));
            m_model->generationSourcesMemo().clear();
            m_connections->saveProviders();
        }
    }

    // Looked up afresh, so an entry just moved to the new address is found here and is not added a
    // second time.
    if (const MCPProvider *existing = firstProviderWithEndpoint(found->endpoint)) {
        const QUuid id = existing->id;
        m_connections->selectProvider(id);
        co_await m_connections->setProviderSecret(found->key, id);
        // The order matters: self is tested first, as the members may not be read once this object
        // is gone.
        if (!self || !m_model || !m_connections)
            co_return;
        if (m_model->hasClient(id) && m_connections->refreshRemoteLibrary)
            co_await m_connections->refreshRemoteLibrary();
        co_return;
    }

    MCPStoredCredential credential;
    credential.secret = found->key;
    try {
        // A failure is logged and does not end the run: the lookup below decides whether there is
        // a provider to select.
        co_await m_services->saveProvider(found->name, found->endpoint.toString(QUrl::FullyEncoded),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), credential);
    } catch (const std::exception &error) {
        qCWarning(lcConnections).noquote() << "the test server could not be added:" << QString::fromUtf8(error.what());
    }
    if (!self || !m_model || !m_connections)
        co_return;
    if (const MCPProvider *added = firstProviderWithEndpoint(found->endpoint)) {
        const QUuid id = added->id;
        m_connections->selectProvider(id);
        // It connected before it was chosen: the sign-in asked meanwhile for the service chosen before (nothing was
        // connected yet at launch) is not wanted any more.
        if (m_model->hasClient(id))
            m_model->setShowingConnection(false);
        // Nothing of this object is used after this wait, so no further check follows.
        if (m_model->hasClient(id) && m_connections->refreshRemoteLibrary)
            co_await m_connections->refreshRemoteLibrary();
    }
}

} // namespace tessary
