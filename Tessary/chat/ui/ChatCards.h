#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/screen/ChatCardRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessary {

class ChipButton;
class TessaryButton;

namespace GeneralChat {

class GeneralChatController;

// What the cards of an answer reach outside the chat; any member may be empty.
struct ChatCardServices {
    std::function<QString(const QString &key)> localized;
    std::function<QString()> language;
    // The account's known balance in credits (none: not known).
    std::function<std::optional<double>()> balance;
    // Whether the person's spend rule lets a priced run of this kind go on without asking (and then says so).
    std::function<bool(bool video, double price)> spendRuleAllows;
    // Refreshes the films list, and opens the film of a storyboard.
    std::function<QCoro::Task<>()> refreshFilms;
    std::function<void(const QString &storyboardID)> openFilm;
};

// A proposed generation in an answer. While it waits: its header and prompt, the engines (the recommended one as
// "Auto · <name>") with their prices, the shape chips and a "More" menu for other shapes, the resolutions when
// there are two or more, the last failure and "Create · <n> cr" (disabled without a price or while it runs), or "Check
// again" while a run whose answer was lost is held (it sends that run again, without asking).
// Create runs at once when cheap against the balance or within a spend rule, else the chat asks for the price.
// Settled, it is one line. The run and its failure are the chat's (they outlive the card).
class ProposalCard final : public QWidget {
    Q_OBJECT

public:
    ProposalCard(GeneralChatController &chat, QString messageID, Proposal proposal, QString statusLabel,
        ChatCardServices services, QWidget *parent = nullptr);

    [[nodiscard]] const ProposalChoice &choice() const { return m_choice; }
    [[nodiscard]] TessaryButton *createButton() const { return m_create; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] std::optional<double> price() const;
    // The status a settled card's line shows (it follows the generations after the proposal).
    void setStatusLabel(const QString &statusLabel);

    // The card's actions (what its buttons do).
    void chooseProvider(std::optional<QString> providerID);
    void chooseAspect(const QString &aspect);
    void chooseResolution(const QString &resolution);
    void requestRun();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] QString language() const;
    void rebuildChoices();
    void syncRun();

    QPointer<GeneralChatController> m_chat;
    QString m_messageID;
    Proposal m_proposal;
    QString m_statusLabel;
    ChatCardServices m_services;
    ProposalChoice m_choice;
    QWidget *m_choices = nullptr;
    QVBoxLayout *m_choicesLayout = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_busy = nullptr;
    TessaryButton *m_create = nullptr;
};

// A film script in an answer: "film", its title (or "Script"), "Make a film" or "Open film" (disabled on every card
// while one film is made, the progress shown on the one being made), the last failure, then its scenes (number,
// line, picture prompt).
class ScriptCard final : public QWidget {
    Q_OBJECT

public:
    ScriptCard(GeneralChatController &chat, Message message, ChatCardServices services, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *filmButton() const { return m_button; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *progressLabel() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QString text(const char *key) const;
    void sync();

    QPointer<GeneralChatController> m_chat;
    Message m_message;
    Script m_script;
    ChatCardServices m_services;
    TessaryButton *m_button = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_busy = nullptr;
};

} // namespace GeneralChat
} // namespace tessary
