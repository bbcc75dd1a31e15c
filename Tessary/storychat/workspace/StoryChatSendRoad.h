#pragma once

#include "Tessary/chat/core/PendingChatMessage.h"
#include "Tessary/storychat/StoryChatIntent.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tessary {

class StoryChatWorkspaceState;

// What the person answered to a paid send: send, send and remember a ceiling for such messages, or cancel.
enum class PaidSendChoice { send, sendAndRemember, cancel };

// The paid-send question: its title, message and buttons for a price (none: the price was not given).
struct PaidSendQuestion {
    QString title;
    QString message;
    QString sendLabel;
    // "Send and remember up to 60 cr" when a ceiling is offered (a price above 0 for a film's thread); else empty.
    QString rememberLabel;
    std::optional<double> rememberCeiling;

    [[nodiscard]] static PaidSendQuestion forEstimate(std::optional<double> estimate, bool forFilmThread,
        const QString &language);
};

// The road of a text to the film's director: the request is built from the text and the film's settings, one
// director reply is priced (`storychat_send_message` without confirmation, op_id = request id + ".message"), sent at
// once only under the person's rule for director messages (with its notice) and otherwise asked about, then handed
// to the session and followed to its end, after which the film it finished in opens. A failed price or hand-over
// stays on the pending bubble with Retry (the same request, so the same op_id) and, for credits, Buy credits. A
// message the service refused for sure when it was delivered (for credits, a changed price) comes back from the
// session to the bubble the same way, so it is priced and asked about again before it goes anywhere; one whose answer
// was lost stays with the session, whose Check again sends it as it went; after a purchase the question is always
// shown, even under a rule. The bubble belongs to its film and account: opening another film or signing in another
// account discards it, and a price or an answer that comes back for a discarded request is dropped. Fills the state's sendMessage and resumePendingRequest steps. A child of the state;
// main thread only.
class StoryChatSendRoad final : public QObject {
    Q_OBJECT

public:
    using Ask = std::function<QCoro::Task<PaidSendChoice>(PaidSendQuestion question)>;

    static StoryChatSendRoad *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatSendRoad *of(const StoryChatWorkspaceState &state);

    QCoro::Task<> sendMessage(StoryChatConversation film, QString scope, QString text,
        std::optional<QStringList> imageIDs);
    // Prices the request and hands it over under the person's rule or answer; `alwaysAsk`: the question shows even
    // when a rule covers the price.
    QCoro::Task<> quoteAndSubmit(StoryChatIntent intent, bool alwaysAsk = false);
    // The bubble's Retry: the kept request priced again, or the session's pending request carried on.
    void retryPending();
    // Make another over the session's lost message: its receipt set aside, the request back in the bubble as a new
    // one, priced and always asked about (it is charged again).
    void makeAnother();
    // The bubble's Buy credits: the need (the failure's amount, else the balance + 1) and, after the purchase, the
    // kept request priced and asked about again (nothing when no request is kept by then).
    void buyCreditsForPending(const PendingChatMessage &message);
    // Carries the session's pending request to its end and opens the film it finished in.
    QCoro::Task<> resumePendingRequest();
    // The bubble's Discard, the question's Cancel, and what happens to a bubble whose film or account is left: the
    // kept request is dropped, a composer's text goes back into an empty composer, and a question still open for it
    // is withdrawn (answered as Cancel).
    void discardPending();

    [[nodiscard]] const std::optional<StoryChatIntent> &quotingIntent() const { return m_quotingIntent; }
    // The last text the session took, for the pending bubble until the thread shows it.
    [[nodiscard]] const std::optional<std::pair<QString, PendingChatMessage>> &lastSent() const { return m_lastSent; }

    // Asks the paid-send question (the screen's dialog; a test answers it).
    Ask ask;

signals:
    void lastSentChanged();
    // The request a question may still be open for was dropped: the question closes as a Cancel.
    void pendingDiscarded();

private:
    explicit StoryChatSendRoad(StoryChatWorkspaceState &state);

    void failQuoting(const std::exception_ptr &failure);
    // Takes back into the bubble a request whose delivery the service refused for sure; whether it did.
    bool takeBackRefused();
    // The kept request, its failure cleared, priced and asked about again (`alwaysAsk` as quoteAndSubmit's).
    void priceKeptAgain(bool alwaysAsk);
    QCoro::Task<> submit(StoryChatIntent intent);
    // Whether `intent` is still the kept request of the bubble, for the account signed in now.
    [[nodiscard]] bool isCurrent(const StoryChatIntent &intent) const;

    QPointer<StoryChatWorkspaceState> m_state;
    std::optional<StoryChatIntent> m_quotingIntent;
    std::optional<std::pair<QString, PendingChatMessage>> m_lastSent;
};

} // namespace tessary
