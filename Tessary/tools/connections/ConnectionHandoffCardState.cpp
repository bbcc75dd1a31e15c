/*
 * Holds the state behind one hand-off card and runs its operations. The getters work out their
 * answer from the hand-off and Connections at each call and cache nothing, so a changed signal is
 * enough to bring a view up to date. A button's operation runs as a coroutine: it turns working
 * on, waits for the service, then passes through report(), which sets the local status, tells the
 * chat service and re-reads the chat. This object or Connections can go during a wait, so the
 * coroutines keep a QPointer to themselves and test it before touching members again.
 */
#include "Tessary/tools/connections/ConnectionHandoffCardState.h"

#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/tools/connections/Connections.h"

namespace tessary {

namespace {

// The format is already translated when it comes here, because the lookup key is the English
// sentence with its placeholder. "Connect %@" with "Notes" gives "Connect Notes"; a format without
// the placeholder comes back unchanged.
QString filled(QString format, const QString &value)
{
    return format.replace(QLatin1String("%@"), value);
}

} // namespace

ConnectionHandoffCardState::ConnectionHandoffCardState(Connections &connections, GeneralChat::ConnectionHandoff handoff,
    ChatHandoffLink link, QObject *parent)
    : QObject(parent)
    , m_connections(&connections)
    , m_handoff(std::move(handoff))
    , m_link(std::move(link))
{
    // What the card derives follows the providers, their status and the configuration.
    AppModel &model = connections.model();
    // The three signals are passed on as they are. With this object as the receiver, Qt drops the
    // connections when it is destroyed.
    QObject::connect(&model, &AppModel::providersChanged, this, &ConnectionHandoffCardState::changed);
    QObject::connect(&model, &AppModel::connectionStatusChanged, this, &ConnectionHandoffCardState::changed);
    QObject::connect(&model, &AppModel::configurationChanged, this, &ConnectionHandoffCardState::changed);
}

void ConnectionHandoffCardState::setHandoff(const GeneralChat::ConnectionHandoff &handoff)
{
    // A re-read that brings the same hand-off causes no redraw. The local status is not cleared by
    // a new hand-off, so it goes on overriding the status the chat sends.
    if (m_handoff == handoff)
        return;
    m_handoff = handoff;
    emit changed();
}

void ConnectionHandoffCardState::lendRefresh(const QObject *view, std::function<QCoro::Task<>()> refresh)
{
    m_refreshLender = view;
    m_refresh = std::move(refresh);
}

void ConnectionHandoffCardState::takeBackRefresh(const QObject *view)
{
    // The lender is only compared, never dereferenced. If view A lends, then view B lends, A's
    // take-back finds B here and leaves B's refresh in place.
    if (m_refreshLender != view)
        return;
    m_refreshLender = nullptr;
    // Dropping the function also releases what it captured. A report() that finishes later sees it
    // empty and skips the re-read.
    m_refresh = nullptr;
}

QString ConnectionHandoffCardState::text(const char *english) const
{
    // The English sentence is itself the translation key, so it can stand in as the text once
    // Connections is gone.
    const QString key = QString::fromUtf8(english);
    return m_connections ? m_connections->localized(key) : key;
}

// --- Derived

std::optional<ConnectorsCatalogConfiguration::Entry> ConnectionHandoffCardState::catalogEntry() const
{
    if (!m_connections)
        return std::nullopt;
    return catalogEntryForHandoff(m_handoff, m_connections->connectorsCatalog());
}

std::optional<QUrl> ConnectionHandoffCardState::endpointURL() const
{
    // The catalogue's address wins over the one in the hand-off, which counts only when there is
    // no entry or the entry has no address.
    if (const auto entry = catalogEntry(); entry && entry->url)
        return entry->url->url;
    return m_handoff.url;
}

std::optional<ConnectorsCatalogConfiguration::Entry> ConnectionHandoffCardState::unavailableEntry() const
{
    auto entry = catalogEntry();
    // An unknown catalogue id gives none, just as a connectable entry does, so it does not make
    // the card say "not available yet".
    if (entry && !entry->canConnect())
        return entry;
    return std::nullopt;
}

std::optional<LocalServerTemplate> ConnectionHandoffCardState::localTemplate() const
{
    if (!m_connections)
        return std::nullopt;
    return m_connections->localServerTemplate(m_handoff);
}

std::optional<MCPProvider> ConnectionHandoffCardState::provider() const
{
    if (!m_connections)
        return std::nullopt;
    return m_connections->provider(m_handoff);
}

bool ConnectionHandoffCardState::isAlreadyConnected() const
{
    // Limited to connect hand-offs because handoffActionArea() tests this fact first: a disconnect
    // hand-off for a connected provider would otherwise show "connected" and never offer the
    // disconnect choice.
    if (m_handoff.action != GeneralChat::ConnectionHandoff::Action::connect || !m_connections)
        return false;
    const auto found = provider();
    if (!found)
        return false;
    const auto &status = m_connections->model().connectionStatus();
    const auto entry = status.find(found->id);
    // A provider without a status entry counts as not connected.
    return entry != status.end() && entry->second.state == ConnectionStatus::State::connected;
}

HandoffActionArea ConnectionHandoffCardState::actionArea() const
{
    // Only gathers the facts; the order in which they decide is kept in handoffActionArea().
    HandoffFacts facts;
    facts.status = status();
    facts.providerFound = provider().has_value();
    facts.alreadyConnected = isAlreadyConnected();
    facts.unavailableEntry = unavailableEntry().has_value();
    facts.localTemplate = localTemplate().has_value();
    return handoffActionArea(m_handoff, facts);
}

QString ConnectionHandoffCardState::title() const
{
    const bool disconnects = m_handoff.action == GeneralChat::ConnectionHandoff::Action::disconnect;
    return filled(text(disconnects ? "Disconnect %@" : "Connect %@"), m_handoff.name);
}

std::optional<QString> ConnectionHandoffCardState::description() const
{
    // First match wins: the hand-off's own purpose, the catalogue blurb, the template blurb, then
    // the hand-off's blurb. A template can only come from a live Connections, so the template
    // branch uses the pointer without testing it again.
    if (m_handoff.whatFor)
        return m_handoff.whatFor;
    if (const auto entry = catalogEntry(); entry && !entry->blurb.isEmpty())
        return entry->blurb;
    if (const auto serverTemplate = localTemplate(); serverTemplate && !serverTemplate->blurb.isEmpty())
        return m_connections->localServerText(serverTemplate->blurb);
    return m_handoff.blurb;
}

std::optional<QString> ConnectionHandoffCardState::originLine() const
{
    return handoffOriginLine(m_handoff, catalogEntry(), endpointURL(),
        [this](const QString &english) { return m_connections ? m_connections->localized(english) : english; });
}

QString ConnectionHandoffCardState::mainButtonTitle() const
{
    const QString english = handoffMainButtonTitle(m_handoff, endpointURL(), status());
    return m_connections ? m_connections->localized(english) : english;
}

QString ConnectionHandoffCardState::connectedLabel() const
{
    QString name = m_handoff.name;
    // The provider name carried by the hand-off comes first, then the name of the provider found
    // now, and last the name the hand-off proposed.
    if (m_handoff.providerName)
        name = *m_handoff.providerName;
    else if (const auto found = provider())
        name = found->name;
    return filled(text("Connected: %@"), name);
}

QString ConnectionHandoffCardState::unavailableLabel() const
{
    QString label = text("Not available yet");
    // Label and note are translated separately and then joined: a note "Coming soon" gives "Not
    // available yet · Coming soon".
    if (const auto entry = unavailableEntry(); entry && entry->note && !entry->note->isEmpty())
        label += QStringLiteral(" · ") + text(entry->note->toUtf8().constData());
    return label;
}

std::optional<QString> ConnectionHandoffCardState::command() const
{
    const auto serverTemplate = localTemplate();
    if (!serverTemplate || !m_connections)
        return std::nullopt;
    // Display, copying and the later clipboard clearing all go through this method, which keeps
    // their texts equal as long as the template and credentials stay the same.
    return localServerCommand(*serverTemplate, m_connections->localServers().credentials(*serverTemplate));
}

QString ConnectionHandoffCardState::warningLine() const
{
    const auto serverTemplate = localTemplate();
    QString maker = serverTemplate ? serverTemplate->by : QString();
    // With no maker in the template, the name falls back to the hand-off's maker, then the
    // template's name, then the hand-off's name, so the sentence still names a source.
    if (maker.isEmpty())
        maker = m_handoff.by.value_or(serverTemplate ? serverTemplate->name : m_handoff.name);
    return filled(text("This runs a program from %@ on your computer."), maker);
}

bool ConnectionHandoffCardState::credentialsKept() const
{
    const auto serverTemplate = localTemplate();
    // Without a template there is nothing to keep, which counts as kept.
    return !serverTemplate || !m_connections || m_connections->localServers().isKept(*serverTemplate);
}

std::optional<QString> ConnectionHandoffCardState::requiresText() const
{
    const auto serverTemplate = localTemplate();
    if (!serverTemplate || !m_connections)
        return std::nullopt;
    return m_connections->localServerText(localServerTemplateText(serverTemplate->requires_));
}

std::optional<QString> ConnectionHandoffCardState::inAppText() const
{
    const auto serverTemplate = localTemplate();
    if (!serverTemplate || !m_connections)
        return std::nullopt;
    return m_connections->localServerText(localServerTemplateText(serverTemplate->inApp));
}

// --- State

void ConnectionHandoffCardState::setWorking(bool working)
{
    // Like the other setters here, emits only on a real change, so repeated calls cause no redraw.
    if (m_working == working)
        return;
    m_working = working;
    emit changed();
}

void ConnectionHandoffCardState::setFailure(std::optional<QString> failure)
{
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    emit changed();
}

void ConnectionHandoffCardState::setLocalStatus(std::optional<QString> status)
{
    if (m_localStatus == status)
        return;
    m_localStatus = std::move(status);
    emit changed();
}

void ConnectionHandoffCardState::setConfirmingDisconnect(bool confirming)
{
    if (m_confirmingDisconnect == confirming)
        return;
    m_confirmingDisconnect = confirming;
    emit changed();
}

// --- Operations

QCoro::Task<> ConnectionHandoffCardState::report(QString status, std::optional<QString> providerName)
{
    QPointer<ConnectionHandoffCardState> self(this);
    // Set before the wait so the card changes at once, and left in place if the service does not
    // take the status. The text is copied here because it is moved away below.
    setLocalStatus(status);
    if (!m_connections)
        co_return;
    auto reporting = m_connections->reportChatConnectionStatus(m_link, std::move(status), std::move(providerName));
    const bool taken = co_await reporting;
    // The view may have taken its refresh back during the wait, so it is tested now and not
    // before.
    if (!self || !taken || !m_refresh)
        co_return;
    // Runs a copy: takeBackRefresh() during the re-read would otherwise destroy the function, with
    // its captures, while its coroutine is still using them.
    auto refresh = m_refresh;
    co_await refresh();
}

QCoro::Task<> ConnectionHandoffCardState::connect()
{
    QPointer<ConnectionHandoffCardState> self(this);
    if (!m_connections)
        co_return;
    const std::optional<QUrl> endpoint = endpointURL();
    if (m_handoff.source == GeneralChat::ConnectionHandoff::Source::local || !endpoint) {
        std::optional<std::pair<QUrl, std::optional<QString>>> prefill;
        // Without any endpoint the hand-off has no address either, so a prefill only arises for a
        // local hand-off that carries one.
        if (m_handoff.url)
            prefill = std::pair(*m_handoff.url, std::optional(m_handoff.name));
        m_connections->openConnections(prefill);
        co_return;
    }
    setWorking(true);
    setFailure(std::nullopt);
    // A connectable catalogue entry is added under its own name and address, as the catalogue adds it.
    QUrl address = *endpoint;
    std::optional<QString> name = m_handoff.name;
    if (const auto entry = catalogEntry(); entry && entry->canConnect() && entry->url) {
        address = entry->url->url;
        name = entry->name;
    }
    // C++ does not allow co_await inside a catch handler, so the exception is kept and reported
    // after the try block.
    std::exception_ptr failed;
    std::optional<MCPProvider> added;
    try {
        CustomServices *services = m_connections->customServices();
        // A missing service list takes the cancellation path: working ends, with no failure line
        // and no report.
        if (!services)
            throw CancellationError();
        auto adding = services->addProvider(address, name);
        added = co_await adding;
    } catch (const CancellationError &) {
        if (self)
            setWorking(false);
        co_return;
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self)
        co_return;
    if (added) {
        co_await report(QStringLiteral("connected"), added->name);
    } else {
        // The message is set before the report, so it is already there when the "failed" status
        // turns the button into "Try again".
        setFailure(filled(text("Could not connect: %@"), classifyFailure(failed).message));
        co_await report(QStringLiteral("failed"), std::nullopt);
    }
    // Working stays on through the report and the chat's re-read, not just the sign-in.
    if (self)
        setWorking(false);
}

QCoro::Task<> ConnectionHandoffCardState::connectLocalServer(LocalServerTemplate serverTemplate)
{
    QPointer<ConnectionHandoffCardState> self(this);
    if (!m_connections)
        co_return;
    setWorking(true);
    setFailure(std::nullopt);
    // The command the person copied, to take the token off the clipboard once it served.
    const std::optional<QString> copiedCommand = m_copied ? command() : std::nullopt;
    QPointer<Connections> connections = m_connections;
    std::optional<MCPProvider> added;
    std::optional<QString> failure;
    // Cancellation leaves both results empty, so only working is reset. A LocalServerProblem
    // brings its own message; other errors are classified first.
    try {
        auto connecting = m_connections->localServers().connect(serverTemplate);
        added = co_await connecting;
    } catch (const LocalServerProblem &problem) {
        failure = problem.message();
    } catch (const CancellationError &) {
    } catch (...) {
        failure = filled(text("Could not connect: %@"), classifyFailure(std::current_exception()).message);
    }
    if (!self)
        co_return;
    if (added) {
        // Done before the report, so the token does not stay on the clipboard while the chat
        // service answers.
        if (copiedCommand && connections)
            connections->clearClipboardIfHolding(*copiedCommand);
        co_await report(QStringLiteral("connected"), added->name);
        if (!self)
            co_return;
    } else if (failure) {
        setFailure(failure);
    }
    setWorking(false);
}

QCoro::Task<> ConnectionHandoffCardState::disconnect()
{
    QPointer<ConnectionHandoffCardState> self(this);
    // The provider is copied out before the sign-out, so its name is still at hand for the report.
    // With no provider found, nothing happens and nothing is reported.
    const auto found = provider();
    if (!found || !m_connections)
        co_return;
    setWorking(true);
    if (ProviderConnections *connections = m_connections->providerConnections())
        connections->signOut(found->id);
    co_await report(QStringLiteral("disconnected"), found->name);
    if (self)
        setWorking(false);
}

void ConnectionHandoffCardState::notNow()
{
    // Uses a slot of its own, apart from the one start() uses for operations.
    m_reports.start([self = QPointer<ConnectionHandoffCardState>(this)](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->report(QStringLiteral("cancelled"), std::nullopt);
    });
}

void ConnectionHandoffCardState::connectAfterAll()
{
    // Overrides a "cancelled" status on this card only; the chat service is not told.
    // handoffActionArea() has no case for "pending", so the choices come back. The fields are
    // written directly so that both changes share one signal.
    m_localStatus = QStringLiteral("pending");
    m_failure.reset();
    emit changed();
}

void ConnectionHandoffCardState::copyCommand()
{
    const auto shown = command();
    if (!shown || !m_connections)
        return;
    m_connections->copyToClipboard(*shown);
    // Each press copies again, but only the first changes the card. The flag is not reset, and it
    // is what lets connectLocalServer() clear the clipboard.
    if (!m_copied) {
        m_copied = true;
        emit changed();
    }
}

bool ConnectionHandoffCardState::openTerminal()
{
    return m_connections && m_connections->openTerminal();
}

void ConnectionHandoffCardState::start(std::function<QCoro::Task<>(ConnectionHandoffCardState &)> operation)
{
    // The operation gets a reference only after the pointer is tested, so it does not begin on a
    // destroyed state.
    m_work.start([self = QPointer<ConnectionHandoffCardState>(this), operation = std::move(operation)](
                     CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await operation(*self);
    });
}

} // namespace tessary
