#pragma once

#include "Tessary/tools/connections/ConnectionHandoffCardState.h"
#include "Tessary/ui/ChatHandoffCard.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace tessary {

class TessaryButton;

// The card under a general-chat message that proposes to connect or disconnect a service: the title, what the
// service is for and where it comes from, then one action area (connected, disconnected, not connected, the
// disconnect choice, not available yet, the local-server steps, or the connect choice) and the failure line. The
// local-server steps show the command to run in a terminal (the text copied is the text shown), Copy, Open a
// terminal and "I've started it — Connect". Its state lives in Connections, so a running operation outlives the
// card.
class ConnectionHandoffCard final : public ChatHandoffCard {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 560;

    ConnectionHandoffCard(ConnectionHandoffCardState &state, std::function<QCoro::Task<>()> refresh,
        QWidget *parent = nullptr);
    ~ConnectionHandoffCard() override;

    [[nodiscard]] ConnectionHandoffCardState &state() const { return *m_state; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *descriptionLabel() const { return m_description; }
    [[nodiscard]] QLabel *originLabel() const { return m_origin; }
    [[nodiscard]] QLabel *statusLabel() const { return m_statusText; }
    [[nodiscard]] QLabel *commandLabel() const { return m_command; }
    [[nodiscard]] QLabel *warningLabel() const { return m_warning; }
    [[nodiscard]] QLabel *notKeptLabel() const { return m_notKept; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    [[nodiscard]] TessaryButton *mainButton() const { return m_main; }
    [[nodiscard]] TessaryButton *notNowButton() const { return m_notNow; }
    [[nodiscard]] TessaryButton *copyButton() const { return m_copy; }
    [[nodiscard]] TessaryButton *terminalButton() const { return m_terminal; }
    [[nodiscard]] TessaryButton *localConnectButton() const { return m_localConnect; }
    [[nodiscard]] TessaryButton *localNotNowButton() const { return m_localNotNow; }
    [[nodiscard]] TessaryButton *connectAfterAllButton() const { return m_connectAfterAll; }
    [[nodiscard]] TessaryButton *disconnectButton() const { return m_disconnect; }
    [[nodiscard]] TessaryButton *keepButton() const { return m_keep; }
    [[nodiscard]] QWidget *localSteps() const { return m_localSteps; }
    // confirmation(): the disconnect question while it is open.

protected:
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;

private:
    void redraw();
    void showConfirmation();

    QPointer<ConnectionHandoffCardState> m_state;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
    QLabel *m_origin;
    // The one-line outcomes: connected, disconnected, no longer connected, not available yet.
    QWidget *m_statusRow;
    QLabel *m_statusSymbol;
    QLabel *m_statusText;
    QWidget *m_cancelledRow;
    QLabel *m_notConnected;
    TessaryButton *m_connectAfterAll;
    QWidget *m_disconnectRow;
    TessaryButton *m_disconnect;
    TessaryButton *m_keep;
    QWidget *m_connectRow;
    TessaryButton *m_main;
    QProgressBar *m_busy;
    TessaryButton *m_notNow;
    QLabel *m_hint;
    QWidget *m_localSteps;
    QLabel *m_requires;
    QLabel *m_warning;
    QLabel *m_stepRun;
    QScrollArea *m_commandBox;
    QLabel *m_command;
    TessaryButton *m_copy;
    TessaryButton *m_terminal;
    QLabel *m_notKept;
    QLabel *m_stepInApp;
    TessaryButton *m_localConnect;
    QProgressBar *m_localBusy;
    TessaryButton *m_localNotNow;
    QLabel *m_localFootnote;
    QLabel *m_failure;
};

} // namespace tessary
