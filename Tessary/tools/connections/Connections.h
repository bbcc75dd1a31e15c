#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/model/LocalServers.h"
#include "Tessary/storychat/StoryChatIntent.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class AppModel;
class ChatServices;
class ConnectionHandoffCardState;
class CustomServices;
class ProviderConnections;
class WorkspaceToolHub;

// The Connections side of the model: the one LocalServers of the program, the request left for the Connections
// settings tab, the lookups a chat's connection hand-off needs, the report of a hand-off's outcome to the chat
// service, and the state of every hand-off card (kept here so that an operation started from a card goes on, and
// shows, after the chat redraws its messages). The terminal and the clipboard arrive through hooks the program
// fills. A feature object attached after the catalogue service. Main thread only.
class Connections final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when ProviderConnections, CustomServices, WorkspaceToolHub or
    // ChatServices is not attached).
    static Connections *attach(AppModel &model);
    [[nodiscard]] static Connections *of(const AppModel &model);
    ~Connections() override;

    [[nodiscard]] AppModel &model() const;
    [[nodiscard]] LocalServers &localServers() { return *m_localServers; }
    [[nodiscard]] const LocalServers &localServers() const { return *m_localServers; }
    [[nodiscard]] ProviderConnections *providerConnections() const;
    [[nodiscard]] CustomServices *customServices() const;

    // --- Lookups
    // The connectors catalogue in effect: the configuration's entries, else the built-in ones.
    [[nodiscard]] std::vector<ConnectorsCatalogConfiguration::Entry> connectorsCatalog() const;
    [[nodiscard]] std::optional<MCPProvider> provider(const GeneralChat::ConnectionHandoff &handoff) const;
    [[nodiscard]] std::optional<LocalServerTemplate> localServerTemplate(const GeneralChat::ConnectionHandoff &handoff) const;
    // A template text in the interface language (the configuration's table first, then the program's own).
    [[nodiscard]] std::optional<QString> localServerText(const std::optional<QString> &text) const;
    // A fixed sentence of these screens in the interface language.
    [[nodiscard]] QString localized(const QString &text) const;

    // --- The Connections settings tab
    [[nodiscard]] const std::optional<ConnectionsRequest> &connectionsRequest() const { return m_connectionsRequest; }
    // The tab sets it back to none once it has served it.
    void setConnectionsRequest(std::optional<ConnectionsRequest> request);
    // Leaves the request to add this address (and name) or, without one, to show the catalogue, and brings the
    // settings window forward on its Connections tab.
    void openConnections(std::optional<std::pair<QUrl, std::optional<QString>>> prefill);

    // --- The chat service
    // Tells the chat service how a hand-off ended (chat_connection_status, 30 s): false at once when the service
    // does not offer the tool, else whether the call succeeded. Never throws.
    QCoro::Task<bool> reportChatConnectionStatus(ChatHandoffLink link, QString status, std::optional<QString> providerName);

    // --- Cards
    // The state of the card of a message, made on first use and kept for the model's life; later calls give it
    // the hand-off as the chat read it again.
    ConnectionHandoffCardState &cardState(const GeneralChat::ConnectionHandoff &handoff, const ChatHandoffLink &link);

    // --- Terminal and clipboard
    // Starts the first terminal program found, with no arguments: the person pastes the command there. The
    // program never runs a template's command itself. False when no terminal is installed or it did not start.
    bool openTerminal();
    // Clears the clipboard and puts the text on it.
    void copyToClipboard(const QString &text);
    // Empties the clipboard when it still holds exactly this text (the copied command held the server's token).
    void clearClipboardIfHolding(const QString &text);

    // Hooks the program fills: starting a program detached (program, arguments), the clipboard's text and setting
    // it, and finding an executable by name (its full path, or empty).
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    std::function<QString()> clipboardText;
    std::function<void(const QString &text)> setClipboardText;
    std::function<QString(const QString &name)> findExecutable;

signals:
    void connectionsRequestChanged();

private:
    Connections(AppModel &model, ProviderConnections &connections, CustomServices &services, WorkspaceToolHub &hub,
        ChatServices &chat);

    QPointer<AppModel> m_model;
    QPointer<ProviderConnections> m_connections;
    QPointer<CustomServices> m_services;
    QPointer<WorkspaceToolHub> m_hub;
    QPointer<ChatServices> m_chat;
    std::unique_ptr<LocalServers> m_localServers;
    std::optional<ConnectionsRequest> m_connectionsRequest;
    // By (chat id, message id); children of this object.
    std::map<std::pair<QString, QString>, ConnectionHandoffCardState *> m_cards;
};

} // namespace tessary
