#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storychat/StoryChatIntent.h"
#include "Tessary/tools/connections/ConnectionHandoffRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tessary {

class Connections;

// What the card of one connection hand-off holds and does: its own status and failure, whether it is working, the
// disconnect question and the copied command; what it derives from the model each time it is drawn (the catalogue
// entry, the address, the provider, the template and its command); and its operations, which report the outcome
// to the chat service and re-read the chat through the host's refresh. Kept by Connections for the model's life,
// so that an operation goes on after the card's view is gone. Main thread only.
class ConnectionHandoffCardState final : public QObject {
    Q_OBJECT

public:
    ConnectionHandoffCardState(Connections &connections, GeneralChat::ConnectionHandoff handoff, ChatHandoffLink link,
        QObject *parent = nullptr);

    [[nodiscard]] const GeneralChat::ConnectionHandoff &handoff() const { return m_handoff; }
    // The hand-off as the chat read it again.
    void setHandoff(const GeneralChat::ConnectionHandoff &handoff);
    [[nodiscard]] const ChatHandoffLink &link() const { return m_link; }
    // The chat's re-read of itself, lent by the view that shows the card; the view takes it back when it goes
    // (unless a newer view lent its own since).
    void lendRefresh(const QObject *view, std::function<QCoro::Task<>()> refresh);
    void takeBackRefresh(const QObject *view);

    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool confirmingDisconnect() const { return m_confirmingDisconnect; }
    [[nodiscard]] const std::optional<QString> &localStatus() const { return m_localStatus; }
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] QString status() const { return handoffStatus(m_handoff, m_localStatus); }

    // A fixed sentence of the card in the interface language.
    [[nodiscard]] QString text(const char *english) const;

    // --- Derived, each time
    [[nodiscard]] std::optional<ConnectorsCatalogConfiguration::Entry> catalogEntry() const;
    [[nodiscard]] std::optional<QUrl> endpointURL() const;
    [[nodiscard]] std::optional<ConnectorsCatalogConfiguration::Entry> unavailableEntry() const;
    [[nodiscard]] std::optional<LocalServerTemplate> localTemplate() const;
    [[nodiscard]] std::optional<MCPProvider> provider() const;
    [[nodiscard]] bool isAlreadyConnected() const;
    [[nodiscard]] HandoffActionArea actionArea() const;
    // Translated texts of the card.
    [[nodiscard]] QString title() const;
    [[nodiscard]] std::optional<QString> description() const;
    [[nodiscard]] std::optional<QString> originLine() const;
    [[nodiscard]] QString mainButtonTitle() const;
    [[nodiscard]] QString connectedLabel() const;
    [[nodiscard]] QString unavailableLabel() const;
    // The local-server command shown and copied, the same text byte for byte; none without a template (or when
    // its port and token do not have their form).
    [[nodiscard]] std::optional<QString> command() const;
    // "This runs a program from <maker> on your computer".
    [[nodiscard]] QString warningLine() const;
    // Whether the template's port and token are kept in the keychain (false: for this session only).
    [[nodiscard]] bool credentialsKept() const;
    [[nodiscard]] std::optional<QString> requiresText() const;
    [[nodiscard]] std::optional<QString> inAppText() const;

    // --- Operations
    // Sets the status at once, tells the chat service and re-reads the chat when it took the status.
    QCoro::Task<> report(QString status, std::optional<QString> providerName);
    // The main button of an address or catalogue hand-off: opens the Connections settings for a local or
    // address-less one; otherwise adds and signs in to the service and reports "connected" or "failed".
    QCoro::Task<> connect();
    // The main button of the local-server steps: connects the server the person started; a failure shows on
    // the card and reports nothing, so the steps stay for another try.
    QCoro::Task<> connectLocalServer(LocalServerTemplate serverTemplate);
    // The confirmed disconnect: signs the provider out and reports "disconnected".
    QCoro::Task<> disconnect();

    // The buttons that do not wait.
    void notNow();
    void connectAfterAll();
    void setConfirmingDisconnect(bool confirming);
    void copyCommand();
    bool openTerminal();
    // Starts an operation that nobody awaits (the buttons' way); it goes on after the view is gone.
    void start(std::function<QCoro::Task<>(ConnectionHandoffCardState &)> operation);

signals:
    void changed();

private:
    void setWorking(bool working);
    void setFailure(std::optional<QString> failure);
    void setLocalStatus(std::optional<QString> status);

    QPointer<Connections> m_connections;
    GeneralChat::ConnectionHandoff m_handoff;
    ChatHandoffLink m_link;
    std::function<QCoro::Task<>()> m_refresh;
    const QObject *m_refreshLender = nullptr;
    bool m_working = false;
    std::optional<QString> m_failure;
    bool m_confirmingDisconnect = false;
    std::optional<QString> m_localStatus;
    bool m_copied = false;
    TaskSlot m_work;
    TaskSlot m_reports;
};

} // namespace tessary
