/*
 * Adds, signs in and removes the services a person enters by address, keeping the model's provider
 * list in step with the connection feature. The central path is saveProvider, which addProvider
 * and connectCatalogEntry also run through: it checks the input, probes the server, lists the
 * provider and connects it, then either rolls back or drops older entries for the same address.
 * Connection results are read back from the model's status map and the recorded failures. The
 * model and the connection feature are held weakly, so the save path tests them again after its
 * waits.
 */
#include "Tessary/model/CustomServices.h"

#include "Tessary/auth/CredentialHeaders.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/AuthorizationProbe.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ProviderStatus.h"

#include <QNetworkAccessManager>

#include <algorithm>

#include <stdexcept>

namespace tessary {

namespace {

// Inclusive: eight headers pass the size test in saveProvider, a ninth is refused before any
// header is validated.
constexpr size_t kMaximumCustomHeaders = 8;
// One reason covers a wrong count, name or value, so the error does not tell which header caused
// it.
constexpr char kInvalidHeadersReason[] = "invalid name, reserved header, or too many headers";

// The challenge of the latest attempt's failure when the server asked for a sign-in on a request without a
// credential; with `afterOpeningOnly`, only when it asked once the session was open.
std::optional<OAuthChallenge> signInChallengeOf(const ProviderConnections &connections, const QUuid &id,
    bool afterOpeningOnly)
{
    const auto found = connections.connectionFailures().find(id);
    // A null exception pointer must not be rethrown, so it counts as no recorded failure.
    if (found == connections.connectionFailures().end() || !found->second)
        return std::nullopt;
    // The failure is stored as an exception pointer, and rethrowing it is how its type is learnt.
    // Other exception types end in the catch-all and mean no challenge.
    try {
        std::rethrow_exception(found->second);
    } catch (const MCPClientError &error) {
        if (afterOpeningOnly && error.isSignInAskedAtOpening())
            return std::nullopt;
        if (const std::optional<QString> challenge = error.signInChallenge())
            return OAuthChallenge::fromHeader(*challenge);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

MCPProvider::Authentication authenticationAfterProbe(const MCPProvider::Authentication &chosen,
    std::optional<bool> requiresAuthorization)
{
    using Kind = MCPProvider::Authentication::Kind;
    if (chosen.type != Kind::oauth && chosen.type != Kind::none)
        return chosen;
    // True only when the optional holds false. A probe without an answer is not a "no": chosen
    // OAuth stays OAuth for none and for true, and becomes no sign-in for false alone.
    if (requiresAuthorization == false)
        return MCPProvider::Authentication(Kind::none);
    // A server that refuses the person who chose no sign-in is told so when it connects (it asks for a sign-in), in
    // place of a sign-in nobody chose.
    return chosen;
}

CustomServices::CustomServices(AppModel &model, ProviderConnections &connections)
    : QObject(nullptr)
    , m_model(&model)
    , m_connections(&connections)
{
    const auto &makeNetworkAccess = model.environment().makeNetworkAccess;
    // Without a factory in the environment, a plain manager is created as a child of this object.
    m_probeNetwork = makeNetworkAccess ? makeNetworkAccess(this) : new QNetworkAccessManager(this);
    // The manager is captured weakly: once it is gone the function answers none, the same value
    // the probe gives for a transport failure.
    probeAuthorization = [network = QPointer<QNetworkAccessManager>(m_probeNetwork)](QUrl endpoint)
        -> QCoro::Task<std::optional<bool>> {
        if (!network)
            co_return std::nullopt;
        co_return co_await probeRequiresAuthorization(*network, endpoint);
    };
}

CustomServices *CustomServices::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *connections = ProviderConnections::of(model);
    if (!connections)
        throw std::logic_error("CustomServices needs ProviderConnections attached first");
    auto *services = new CustomServices(model, *connections);
    model.addFeature(services);
    return services;
}

CustomServices *CustomServices::of(const AppModel &model)
{
    return model.feature<CustomServices>();
}

void CustomServices::removeFromList(const QUuid &id)
{
    std::vector<MCPProvider> remaining;
    for (const auto &provider : m_model->providers()) {
        if (provider.id != id)
            remaining.push_back(provider);
    }
    m_model->setProviders(std::move(remaining));
    // The memo is cleared after each setProviders call in this class, so that nothing remembered
    // from the old list is used with the new one.
    m_model->generationSourcesMemo().clear();
}

void CustomServices::forgetProvider(const QUuid &id)
{
    // The selection is compared before the list changes, and sign-out runs while the provider is
    // still listed. Saving is left to the callers, which do it once after their last removal.
    const bool wasSelected = m_model->selectedProviderID() == id;
    m_connections->signOut(id);
    removeFromList(id);
    // With A and B listed and B selected, forgetting B selects A. When the list ends up empty
    // there is nothing to select and the selection is not set.
    if (wasSelected && !m_model->providers().empty())
        m_model->setSelectedProviderID(m_model->providers().front().id);
}

QCoro::Task<> CustomServices::saveProvider(QString name, QString address,
    MCPProvider::Authentication authentication, std::optional<MCPStoredCredential> credential, CancellationToken token)
{
    // This object can be destroyed during a wait. The local `self` lives in the coroutine's frame,
    // so it can be tested without touching a member, and for that reason it comes first in each
    // check below.
    QPointer<CustomServices> self(this);
    // 1.
    const QUrl endpoint(address.trimmed(), QUrl::StrictMode);
    // Strict parsing rejects a malformed address instead of repairing it. Nothing is listed before
    // step 4, so errors up to there need no roll-back.
    if (!endpoint.isValid() || !isAllowedEndpointURL(endpoint))
        throw MCPClientError::invalidEndpoint();
    // 2.
    if (authentication.headers.size() > kMaximumCustomHeaders)
        throw MCPAuthorizationError::invalidHeader(QString::fromLatin1(kInvalidHeadersReason));
    for (const auto &header : authentication.headers) {
        try {
            validateCustomHeader(header.name, header.value);
        } catch (const MCPAuthorizationError &) {
            throw MCPAuthorizationError::invalidHeader(QString::fromLatin1(kInvalidHeadersReason));
        }
    }
    // 3.
    using Kind = MCPProvider::Authentication::Kind;
    // Kept because the probe's answer may overwrite `authentication`. Step 5 must still tell a
    // person who chose no sign-in from one whose OAuth choice was turned into none by an open
    // server.
    const Kind chosen = authentication.type;
    if ((authentication.type == Kind::oauth || authentication.type == Kind::none) && probeAuthorization) {
        const std::optional<bool> answer = co_await probeAuthorization(endpoint);
        if (!self || !m_model || !m_connections)
            throw CancellationError();
        authentication = authenticationAfterProbe(authentication, answer);
    }
    // 4.
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    // A name made of spaces counts as empty and gives way to the host.
    provider.name = !name.trimmed().isEmpty() ? name.trimmed()
        : !endpoint.host().isEmpty()          ? endpoint.host()
                                              : QStringLiteral("Connected service");
    provider.endpoint = endpoint;
    provider.authentication = authentication;
    provider.isBuiltIn = false;
    {
        // The connection calls below receive only the id, so the provider goes on the list first.
        // An older entry for the same address stays beside it until step 6.
        std::vector<MCPProvider> list = m_model->providers();
        list.push_back(provider);
        m_model->setProviders(std::move(list));
        m_model->generationSourcesMemo().clear();
    }
    // 5.
    ProviderConnections &connections = *m_connections;
    if (authentication.type == Kind::oauth) {
        co_await connections.authorizeWithOAuth(provider.id, token);
    } else {
        // Taken before the credential is moved away, and needed again below: a supplied credential
        // rules out the switch to a browser sign-in.
        const bool given = credential.has_value();
        co_await connections.connect(provider.id, std::move(credential), given, false);
        if (!self || !m_model || !m_connections)
            throw CancellationError();
        // A server that opened the session without a credential and then asked for a sign-in gets the same
        // sign-in as one that asks on initialize, with what its challenge says; once, so a refusal after it stays
        // a refusal. Under "No sign-in" only then: one that refuses the opening itself asks the person to choose.
        if (const std::optional<OAuthChallenge> challenge
            = signInChallengeOf(*m_connections, provider.id, chosen == Kind::none);
            challenge && !given && authentication.type == Kind::none) {
            // Changes the local copy; signInThroughBrowser changes the listed entry. After an
            // OAuth choice turned into none, a refusal at the opening or later leads here; after a
            // chosen none, only a later one does.
            provider.authentication.type = Kind::oauth;
            co_await signInThroughBrowser(provider.id, challenge, token);
        }
    }
    if (!self || !m_model || !m_connections)
        throw CancellationError();
    // 6.
    const auto rollBack = [&] {
        // Undoes the listing and the connection without calling saveProviders, which the success
        // path reaches only at its end.
        m_connections->signOut(provider.id);
        removeFromList(provider.id);
    };
    // Tested before the status, so a cancelled attempt ends as a cancellation even when it also
    // recorded a failure.
    if (token.isCancelled()) {
        rollBack();
        throw CancellationError();
    }
    const auto &status = m_model->connectionStatus();
    // A failed connection can show up as a status instead of an exception. A missing entry, or a
    // state other than failed, goes on as success.
    if (const auto found = status.find(provider.id);
        found != status.end() && found->second.state == ConnectionStatus::State::failed) {
        // Copied first because `found` points into the model's status map, which signing out may
        // change.
        const QString message = found->second.message;
        rollBack();
        throw MCPClientError::transport(0, message);
    }
    const QString serviceAddress = normalizedProviderAddress(endpoint);
    // A copy, since forgetProvider replaces the model's list while this loop runs.
    const std::vector<MCPProvider> snapshot = m_model->providers();
    for (const auto &other : snapshot) {
        if (other.id == provider.id || other.isBuiltIn || normalizedProviderAddress(other.endpoint) != serviceAddress)
            continue;
        // Older entries go only now that the new one has got through, so a failed attempt leaves
        // them in place. Built-in providers at the same address are kept.
        forgetProvider(other.id);
    }
    m_connections->saveProviders();
}

QCoro::Task<MCPProvider> CustomServices::addProvider(QUrl url, std::optional<QString> name, CancellationToken token)
{
    QPointer<CustomServices> self(this);
    // OAuth is the starting choice; the probe inside turns it into no sign-in for an open server.
    co_await saveProvider(name.value_or(QString()), url.toString(QUrl::FullyEncoded),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::oauth), std::nullopt, token);
    if (!self || !m_model)
        throw CancellationError();
    const QString wanted = normalizedProviderAddress(url);
    const auto &list = m_model->providers();
    // saveProvider returns nothing, so the new entry is found again by its address. It was
    // appended, hence the search from the back.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->isBuiltIn && normalizedProviderAddress(it->endpoint) == wanted)
            co_return *it;
    }
    throw MCPClientError::invalidResponse();
}

QCoro::Task<> CustomServices::connectCatalogEntry(ConnectorsCatalogConfiguration::Entry entry, CancellationToken token)
{
    // The second test protects the dereference below, whatever canConnect answers.
    if (!entry.canConnect() || !entry.url)
        throw MCPClientError::invalidEndpoint();
    co_await addProvider(entry.url->url, entry.name, token);
}

QCoro::Task<> CustomServices::signInWhereAsked(QUuid providerID, CancellationToken token)
{
    if (!m_model || !m_connections)
        co_return;
    const std::vector<MCPProvider> &listed = m_model->providers();
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const MCPProvider &each) { return each.id == providerID; });
    if (found == listed.end() || found->isBuiltIn || found->authentication.type != MCPProvider::Authentication::Kind::none)
        co_return;
    // Asked for by the person, a refusal of the opening counts too.
    const std::optional<OAuthChallenge> challenge = signInChallengeOf(*m_connections, providerID, false);
    // A missing challenge does not stop the sign-in; it then starts without the server's hints.
    // The reference into the provider list is not used past this point.
    co_await signInThroughBrowser(providerID, challenge, std::move(token));
}

QCoro::Task<> CustomServices::signInThroughBrowser(QUuid providerID, std::optional<OAuthChallenge> challenge,
    CancellationToken token)
{
    std::vector<MCPProvider> list = m_model->providers();
    for (MCPProvider &entry : list)
        if (entry.id == providerID)
            entry.authentication.type = MCPProvider::Authentication::Kind::oauth;
    // The new kind is published before the sign-in, which is given only the id. An id that is not
    // listed changes no entry.
    m_model->setProviders(std::move(list));
    m_model->generationSourcesMemo().clear();
    // No member is used after this wait, so no lifetime check follows; saveProvider does its own
    // on return.
    co_await m_connections->authorizeWithOAuth(providerID, std::move(token), std::move(challenge));
}

void CustomServices::removeProvider(const MCPProvider &provider)
{
    if (provider.isBuiltIn || !m_connections)
        return;
    forgetProvider(provider.id);
    m_connections->saveProviders();
}

CustomServices::CatalogConnectionState CustomServices::connectionState(
    const ConnectorsCatalogConfiguration::Entry &entry) const
{
    // An empty host would otherwise match a provider whose endpoint has no host either.
    if (!entry.url || entry.url->url.host().isEmpty())
        return CatalogConnectionState::notConnected;
    // Only hosts are compared, not paths, so two entries on one host show the same state.
    const QString host = entry.url->url.host().toLower();
    bool connecting = false;
    const auto &status = m_model->connectionStatus();
    for (const auto &provider : m_model->providers()) {
        if (provider.isBuiltIn || provider.endpoint.host().toLower() != host)
            continue;
        const auto found = status.find(provider.id);
        if (found == status.end())
            continue;
        if (found->second.state == ConnectionStatus::State::connected)
            return CatalogConnectionState::connected;
        // Only remembered, because a later provider may be connected and that wins. Failed plus
        // connecting gives signingIn; failed alone gives notConnected.
        connecting = connecting || found->second.state == ConnectionStatus::State::connecting;
    }
    return connecting ? CatalogConnectionState::signingIn : CatalogConnectionState::notConnected;
}

} // namespace tessary
