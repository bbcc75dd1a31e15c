/*
 * Ties a chat's hand-off cards to the providers, catalogue, tools and settings window of the
 * model, through one feature object that attach() creates and of() finds again. Lookups fetch the
 * model's providers, catalogue entries and templates anew on each call and leave the matching to
 * the functions of ConnectionHandoffRules. Between calls the object holds the pending settings
 * request, which is announced by a signal when it changes, and the map of card states. Terminal
 * and clipboard work runs through the hooks, and a method whose hooks are not set does nothing.
 */
#include "Tessary/tools/connections/Connections.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/tools/connections/ConnectionHandoffCardState.h"
#include "Tessary/tools/connections/ConnectionHandoffRules.h"

#include <algorithm>
#include <stdexcept>

namespace tessary {

namespace {

// One constant serves both the test for an offered tool and the call, so the two cannot name
// different tools.
const char kStatusTool[] = "chat_connection_status";

} // namespace

Connections *Connections::attach(AppModel &model)
{
    // A repeated call ends here with the first object, before the needed features are looked up,
    // so it does not throw.
    if (auto *existing = of(model))
        return existing;
    auto *connections = ProviderConnections::of(model);
    auto *services = CustomServices::of(model);
    auto *hub = WorkspaceToolHub::of(model);
    auto *chat = ChatServices::of(model);
    // The constructor takes references, so null pointers have to stop here. Nothing has been
    // created yet, and a throw leaves the model without a half-made feature.
    if (!connections || !services || !hub || !chat)
        throw std::logic_error("Connections needs ProviderConnections, CustomServices, WorkspaceToolHub and ChatServices attached first");
    auto *feature = new Connections(model, *connections, *services, *hub, *chat);
    model.addFeature(feature);
    return feature;
}

Connections *Connections::of(const AppModel &model)
{
    return model.feature<Connections>();
}

Connections::Connections(AppModel &model, ProviderConnections &connections, CustomServices &services,
    WorkspaceToolHub &hub, ChatServices &chat)
    : m_model(&model)
    , m_connections(&connections)
    , m_services(&services)
    , m_hub(&hub)
    , m_chat(&chat)
    , m_localServers(std::make_unique<LocalServers>(connections, services))
{
}

Connections::~Connections() = default;

AppModel &Connections::model() const
{
    return *m_model;
}

ProviderConnections *Connections::providerConnections() const
{
    return m_connections;
}

CustomServices *Connections::customServices() const
{
    return m_services;
}

std::vector<ConnectorsCatalogConfiguration::Entry> Connections::connectorsCatalog() const
{
    return connectorsCatalogEntries(m_model->configuration());
}

std::optional<MCPProvider> Connections::provider(const GeneralChat::ConnectionHandoff &handoff) const
{
    return providerForHandoff(handoff, m_model->providers(), connectorsCatalog());
}

std::optional<LocalServerTemplate> Connections::localServerTemplate(const GeneralChat::ConnectionHandoff &handoff) const
{
    return localServerTemplateForHandoff(handoff, m_localServers->templates());
}

std::optional<QString> Connections::localServerText(const std::optional<QString> &text) const
{
    // No template ships with the program, so every template text is the configuration's own.
    if (!text)
        return std::nullopt;
    return m_model->localized(*text);
}

QString Connections::localized(const QString &text) const
{
    // The QPointer turns null once the model is destroyed; a card that outlives it still gets its
    // untranslated text.
    return m_model ? m_model->localized(text) : text;
}

void Connections::setConnectionsRequest(std::optional<ConnectionsRequest> request)
{
    // Setting an equal request emits nothing, so clearing one that is already none does not wake
    // the listeners a second time.
    if (m_connectionsRequest == request)
        return;
    m_connectionsRequest = std::move(request);
    emit connectionsRequestChanged();
}

void Connections::openConnections(std::optional<std::pair<QUrl, std::optional<QString>>> prefill)
{
    // The request is stored before the window is opened, so the tab finds it whether it reads it
    // on opening or waits for the signal.
    setConnectionsRequest(prefill ? ConnectionsRequest::add(prefill->first, prefill->second) : ConnectionsRequest::discover());
    m_model->openSettingsWindow(QStringLiteral("connections"));
}

// The parameters are taken by value because the coroutine may be suspended after the caller's own
// strings are gone; the coroutine frame keeps these copies. After the await no member of this
// object is touched.
QCoro::Task<bool> Connections::reportChatConnectionStatus(ChatHandoffLink link, QString status,
    std::optional<QString> providerName)
{
    if (!m_hub || !m_chat)
        co_return false;
    const std::vector<MCPTool> tools = m_hub->workspaceTools();
    const bool offered = std::any_of(tools.begin(), tools.end(),
        [](const MCPTool &tool) { return tool.name == QLatin1String(kStatusTool); });
    // The list of tools is read on each report, so a tool that appears or goes away later is taken
    // into account.
    if (!offered)
        co_return false;
    JSONValue::Object arguments;
    arguments[QStringLiteral("chat_id")] = JSONValue(link.chatID);
    arguments[QStringLiteral("message_id")] = JSONValue(link.messageID);
    arguments[QStringLiteral("status")] = JSONValue(status);
    // Without a name the key is left out altogether instead of being sent empty.
    if (providerName)
        arguments[QStringLiteral("provider_name")] = JSONValue(*providerName);
    QPointer<ChatServices> chat = m_chat;
    try {
        auto calling = chat->callChatTool(QString::fromLatin1(kStatusTool), std::move(arguments),
            ChatToolTimeouts::connectionStatus);
        (void)co_await calling;
    } catch (const std::exception &error) {
        // A failed call ends as a log line and false, so the card's own operation is not broken
        // off by a chat service that cannot be told.
        qCInfo(lcConnections).noquote() << "the chat did not take the hand-off's status:" << error.what();
        co_return false;
    }
    co_return true;
}

ConnectionHandoffCardState &Connections::cardState(const GeneralChat::ConnectionHandoff &handoff, const ChatHandoffLink &link)
{
    // Both ids are needed in the key: the same message id in two chats gives two cards.
    const auto key = std::pair(link.chatID, link.messageID);
    if (const auto found = m_cards.find(key); found != m_cards.end()) {
        // The existing object is kept and only its hand-off is replaced, so references given out
        // earlier and any operation running in the card stay valid.
        found->second->setHandoff(handoff);
        return *found->second;
    }
    // The last argument makes this object the Qt parent, which deletes the card. The map holds
    // plain pointers and must not delete them.
    auto *state = new ConnectionHandoffCardState(*this, handoff, link, this);
    m_cards.emplace(key, state);
    return *state;
}

bool Connections::openTerminal()
{
    if (!startDetached || !findExecutable)
        return false;
    // An empty TERMINAL counts as not set, so no empty name joins the candidates.
    const QString variable = qEnvironmentVariable("TERMINAL");
    const auto terminal = chooseTerminal(variable.isEmpty() ? std::nullopt : std::optional(variable), findExecutable);
    if (!terminal) {
        qCInfo(lcConnections) << "no terminal program is installed";
        return false;
    }
    return startDetached(*terminal, {});
}

void Connections::copyToClipboard(const QString &text)
{
    if (!setClipboardText)
        return;
    setClipboardText(QString());
    setClipboardText(text);
}

void Connections::clearClipboardIfHolding(const QString &text)
{
    // The comparison comes first so that something the person copied in the meantime is left
    // alone.
    if (clipboardText && setClipboardText && clipboardText() == text)
        setClipboardText(QString());
}

} // namespace tessary
