#pragma once

#include "Tessary/chat/core/ChatDraftStore.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/core/ChatSummaries.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {
class AppModel;
class SavedWork;
class Sleeper;
} // namespace tessary

namespace tessary::GeneralChat {

class GeneralChatController;

// --- The rules of one message's road.

// What the arguments of chat_send may hold besides the text: asked of the service's chat_send schema, and given by
// the program.
struct SendOptions {
    // Whether chat_send's input schema lists a property.
    std::function<bool(const QString &property)> accepts;
    // The interface language ("lang").
    QString language;
    // The connected services with their kind, tools and status ("connections").
    std::function<JSONValue()> connections;
    // The local tools offered to the chat model ("client_tools"), in their order.
    std::function<std::vector<JSONValue>()> clientTools;
};

// The local tools a message from the chat screen `screen` offers the chat model, in their order: the screen's
// browser tools, the file tools unless the person keeps files closed, then the tools of the connected services
// (whose local names and routes this publishes).
[[nodiscard]] std::vector<JSONValue> offeredClientTools(AppModel &model, GeneralChatController *screen);
// The chat's own tools of such a message, before the services': the browser's and the file tools.
[[nodiscard]] std::vector<JSONValue> localClientTools(AppModel &model, GeneralChatController *screen);

// The arguments of the first chat_send: the trimmed text (none when blank, or without a chat and not a new chat),
// chat_id, model, the uploaded pictures' addresses, then lang, cards, connections, local_servers and client_tools
// only when the schema lists them (client_tools only when there are any).
[[nodiscard]] std::optional<JSONValue::Object> chatSendArguments(const QString &draftText,
    const std::optional<QString> &chatID, bool isDraft, const std::optional<QString> &modelID,
    const std::vector<ChatAttachment> &attachments, const SendOptions &options);

// A general chat message's limit (Create's, kMaxPromptLength) on its trimmed text, as it is sent: its count near the
// limit and its sentence over it. A longer message is never priced or sent; Home's field hands over to the same rule.
[[nodiscard]] SentTextLimit chatMessageLimit(const QString &draftText);

// The price from which a message is confirmed before it is sent.
inline constexpr double kConfirmFrom = 200;

// What the estimating chat_send answered: the quote (low from cost_credits, else estimate_credits, else expected_cost;
// high from typical_high_credits; a value that is not a finite number of at least 0 is no price, never 0), and whether
// the service says it started the message already (a turn_id or started true): that message is followed, never sent
// again.
struct SendEstimate {
    SendQuote quote;
    bool started = false;
    bool operator==(const SendEstimate &) const = default;
};
[[nodiscard]] SendEstimate readSendEstimate(const JSONValue::Object &result);

// Sent at once, or asked first: the deciding price (high, else low) at kConfirmFrom or more asks; no price at all
// asks "Price unknown" unless the message goes through the free chat.
enum class SendDecision { deliver, confirm, confirmWithoutPrice };
[[nodiscard]] SendDecision sendDecision(const SendQuote &quote, bool sendsFree);

// The paid road's quote of a message: the low price as the expected cost (0 without one), the typical high as how
// far it may go, the service's op_id (none when blank).
[[nodiscard]] PaidCallQuote sendPaidQuote(const SendQuote &quote);

// The confirmation's send button: "Send · from %1 cr, up to %2 cr" for a range, "Send · from %1 cr" for a low price,
// "Send · Price unknown" without one (texts through `localized`, figures as paidPriceText writes the cost sent).
[[nodiscard]] QString confirmSendLabel(const std::optional<SendQuote> &quote, const QString &language,
    const std::function<QString(const QString &)> &localized = {});

// Whether the service may have done what a failed delivery asked (a time-out, a lost connection, an answer that could
// not be read, no answer or the server failing on its side): the paid call holds it for Check again under the same
// op_id. A refusal (an error result, a refused request) is definite.
[[nodiscard]] bool isAmbiguousSendFailure(const std::exception_ptr &failure);

// The new chat's id in chat_create's answer: "chat_id", else "chat"."chat_id" (a text, a number, a flag in text form).
[[nodiscard]] std::optional<QString> createdChatID(const JSONValue::Object &result);

// --- The road of one message.

// Sends the general chat's messages: the pending bubble at once, the new chat made first when needed, the estimate,
// the person's confirmation at kConfirmFrom credits or more (or without a price), the delivery once under its op_id,
// the reloads and the following of the turn. The delivery is the program's paid call (road "chat.send", one per
// pending message, keyed by its id): its receipt is written before it goes and kept until an answer or a refusal.
// Failures go on the pending message with their kind; after a lost answer its Retry reads Check again and sends the
// same call (op_id and expected cost) again, also after a quit (the pending message comes back from its receipt);
// after a refusal it estimates again. Owned by the controller, whose `send` it fills; its tasks end with it. Main
// thread only.
class ChatSendController final : public QObject {
    Q_OBJECT

public:
    static constexpr double kEstimateTimeout = 60;
    static constexpr double kDeliverTimeout = 90;
    static constexpr int kFollowPasses = 400;

    struct Services {
        // The program's send options (the schema, the language, the connections, the local tools).
        std::function<SendOptions()> options;
        // Before each message: the "once" folders and sites are forgotten, the browser's stop ends.
        std::function<void()> beginMessage;
        // A usage event ("chat_message_sent" {model}).
        std::function<void(const QString &event, const QVariantMap &properties)> recordEvent;
        // Registers a chat generation's job for tracking (once per job id).
        std::function<void(const Job &job, const QString &prompt)> trackJob;
        std::shared_ptr<Sleeper> sleeper;
        // Whether the service offers a chat tool, and whether its schema lists a property.
        std::function<bool(const QString &tool)> offersTool;
        std::function<bool(const QString &tool, const QString &property)> toolAccepts;
        // Keeps the deliveries' receipts across a quit; none: they live only here.
        QPointer<SavedWork> savedWork;
    };

    ChatSendController(GeneralChatController &chat, Services services, QObject *parent = nullptr);
    ~ChatSendController() override;

    // Fills the controller's send, its recovery actions and its thread reads' job registration from the model.
    static ChatSendController *install(GeneralChatController &chat, AppModel &model);

    // The composer's send: nothing unless the chat can send (no turn under way, no message of this chat on its way,
    // text that is not blank, no pictures being uploaded); the draft's pictures are uploaded first, and a failed upload
    // sends nothing.
    QCoro::Task<> send();
    [[nodiscard]] bool canSend() const;

    // The confirmation's two answers.
    void confirmSend();
    void cancelConfirmation();
    [[nodiscard]] QString confirmLabel(const std::function<QString(const QString &)> &localized = {}) const;
    // Whether the question asks without a price.
    [[nodiscard]] bool confirmingWithoutPrice() const;

    // Stopping the running answer: the answer's calls on this computer end at once, then chat_cancel with the chat
    // (and the turn when its schema lists turn_id) and the thread read again; a failure shows with Retry. Offered
    // while a turn is under way and the service has the tool. Nothing is sent while a stop is under way.
    [[nodiscard]] bool canStop() const;
    // Whether the service's chat_send takes the program's own tools (the composer's access chip shows then).
    [[nodiscard]] bool offersClientTools() const;
    void stopAnswer();
    QCoro::Task<> runStop();
    // The quit's part: the answer's calls on this computer are stopped as stopAnswer() stops them, kept as stopped
    // when the program closed, and the service is told with chat_cancel as a Stop tells it (while it offers the
    // tool); returns once the service answered and the service calls ended, their servers told (`settled`).
    QCoro::Task<> stopAnswerForQuit(std::function<QCoro::Task<>()> settled);
    // Leaving a chat's part (ChatClientTools stopped its answer's calls as it was left): the service is told with
    // chat_cancel for that chat (and its turn when the schema lists turn_id) as a Stop tells it, while it offers the
    // tool. A failure is not shown, as the person is elsewhere now; the calls stay stopped here all the same. Nothing
    // is sent meanwhile.
    void tellLeftAnswerStopped(QString chatID, QString turnID);

    // The recovery actions of a failed bubble (the id by value: the bubble that asks is gone once the message changes).
    void retryPending(QUuid id);
    void discardPending(QUuid id);
    void sendWithoutBrowser(QUuid id);
    void switchToFreeModel(QUuid id, QString modelID);

    // Re-reads the thread every 0.8 s (3 s while the stream is live) while the same chat is shown and its turn is under
    // way, at most kFollowPasses times.
    QCoro::Task<> followTurn();
    // Registers the jobs the loaded messages announce.
    void trackChatJobs();

    // The operation id a repeat of a pending message's delivery carries (held after a lost answer).
    [[nodiscard]] std::optional<QString> deliveryOpID(const QUuid &id) const;
    // Puts back the pending messages whose delivery's answer was lost before (also before a quit), each failed with
    // the lost text and Check again. Called when the saved work changes.
    void pickUpLostDeliveries();
    // Settles each held delivery of the open chat whose copy its thread shows now (PendingChatMessage::isDelivered):
    // the service took it, so it is neither shown twice nor asked for again. Called when the thread is read.
    void settleDeliveredHeld();

private:
    // Closes the price question: the message it asked about, none when it asked about none (nothing else changes
    // then).
    std::optional<QUuid> endConfirmation();
    QCoro::Task<> sendInNewChat(QUuid pendingID, QUuid draftID);
    QCoro::Task<> estimate(QUuid pendingID);
    QCoro::Task<> deliver(QUuid pendingID);
    QCoro::Task<Summary> createChat();
    // chat_cancel for a chat (and its turn, when known and the schema lists turn_id); the failure's message, none
    // when it went.
    QCoro::Task<std::optional<QString>> sendStop(QString chatID, QString turnID);
    QCoro::Task<> runLeftStop(QString chatID, QString turnID);
    // The open chat's turn id, empty without one.
    [[nodiscard]] QString openTurnID() const;
    void markFailed(const QUuid &id, const std::exception_ptr &failure);
    void start(const QUuid &id, std::function<QCoro::Task<>()> work);
    PaidCall &paidSend(const QUuid &id);
    // The held paid call of a pending message lets its lost delivery go (kept in Activity): another send follows.
    // False while the held delivery could not be set aside (the disk refused): it stays held, nothing new goes.
    bool letLostDeliveryGo(const QUuid &id);
    // The pending message whose delivery of these arguments (the same chat, words and pictures) is held with Check
    // again; none when none is.
    [[nodiscard]] std::optional<QUuid> heldDeliveryOf(const JSONValue::Object &arguments) const;
    // Notes the start of a pending message's delivery (PendingChatMessage::noteDeliveryStart) with the messages of its
    // chat's thread, when that is the thread loaded; with another chat shown, nothing is known of its thread.
    void noteDeliveryStart(const QUuid &pendingID);
    // The program ends: the words of each message the service has not taken (being priced, waiting on its question,
    // refused) go back to its chat's draft, which is kept across the quit; a held delivery comes back by its receipt.
    void putBackUntaken();
    // The held delivery of a pending message was settled by another sending (Activity): it is let go here.
    void heldDeliverySettledElsewhere(const QUuid &id);

    GeneralChatController &m_chat;
    Services m_services;
    // The paid call of each pending message's delivery.
    std::map<QUuid, std::unique_ptr<PaidCall>> m_paidSends;
    // The pending messages whose held delivery was settled elsewhere (Activity): each goes once its thread shows it.
    std::vector<QUuid> m_settledElsewhere;
    std::optional<QUuid> m_withoutPrice;
    KeyedTaskSlots<QString> m_tasks;
    // The stops whose chat_cancel is still under way: nothing is sent meanwhile.
    int m_stopsRunning = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CancellationSource m_cancel;
};

} // namespace tessary::GeneralChat
