/*
 * Turns stored chat messages into open decision cards and sends the chosen answer to the workspace
 * tools. load reads the messages page by page, collects the cards still open and lets go of held
 * receipts whose card is already resolved. resolve runs one card at a time: a dismissal goes
 * straight out, while a chosen option goes through a PaidCall, which stays held until the turn it
 * started has been followed to its end. The object may be destroyed during a wait, so the
 * coroutines that use members afterwards check a QPointer first. resolve turns a failure into the
 * error text and drops the card after a result without errors.
 */
#include "Tessary/directors/DirectorDecisions.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/DirectorValues.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

// A failure whose text is shown as it is.
MCPClientError failureText(const QString &text)
{
    return MCPClientError::transport(0, text);
}

// Marks the receipts that belong to decisions. settleResolved, heldOption and the handedOver
// listener find them by this text, so receipts kept under it would be missed if it changed.
constexpr char kResolutionRoad[] = "director.stop";

// "completed" is not listed because followTurn leaves its loop on it before asking here. Any
// status not listed counts as not ended.
bool isEndedStatus(const QString &status)
{
    return status == QLatin1String("failed") || status == QLatin1String("cancelled")
        || status == QLatin1String("interrupted");
}

} // namespace

std::optional<DirectorDecisions::Option> DirectorDecisions::Option::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Option option;
    option.label = directorvalues::memberText(value, "label").value_or(QString());
    if (option.label.isEmpty())
        return std::nullopt;
    // A price that is there but cannot be read is unknown, never free.
    if (const JSONValue *cost = value.find("cost_credits"); cost && !cost->isNull()) {
        // A cost of -3 fails the test and leaves credits empty, the same as an unreadable one,
        // while 0 passes and stays a stated price. Later code tells the two apart: empty reads as
        // "price not given", 0 as free.
        const auto credits = directorvalues::decimalNumber(*cost);
        option.credits = credits && *credits >= 0 ? credits : std::nullopt;
    }
    option.command = directorvalues::memberText(value, "command").value_or(QString());
    option.primary = value["primary"].asBool() == true;
    return option;
}

std::optional<DirectorDecisions::Card> DirectorDecisions::Card::fromJSON(const JSONValue &value, const QString &messageID)
{
    if (!value.isObject() || directorvalues::memberText(value, "card_type") != QLatin1String("agent_stop"))
        return std::nullopt;
    const JSONValue &metadata = value["metadata"];
    const JSONValue *status = metadata.isObject() ? metadata.find("status") : nullptr;
    const std::optional<QString> statusText = status ? status->plainText() : std::nullopt;
    // A card without a status, or with one that has no plain text, counts as open and is still
    // offered.
    if (statusText.value_or(QStringLiteral("open")) != QLatin1String("open"))
        return std::nullopt;
    Card card;
    card.id = messageID;
    // Without metadata the card has just its id. That is enough for a dismissal, which sends the
    // message id and no option.
    if (!metadata.isObject())
        return card;
    card.title = directorvalues::memberText(metadata, "title").value_or(QString());
    card.text = directorvalues::memberText(metadata, "text").value_or(QString());
    if (const JSONValue *scene = metadata.find("scene_number"))
        card.scene = directorvalues::wholeNumber(*scene);
    if (const JSONValue::Array *why = metadata["why"].asArray()) {
        for (const JSONValue &reason : *why) {
            if (const auto text = reason.plainText())
                card.why << *text;
        }
    }
    if (const JSONValue::Array *options = metadata["options"].asArray()) {
        for (const JSONValue &entry : *options) {
            if (auto option = Option::fromJSON(entry))
                card.options.push_back(std::move(*option));
        }
    }
    return card;
}

DirectorDecisions::DirectorDecisions(Defaults &defaults, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
{
}

// Defined here, where PaidCall is a complete type, because the unique pointer m_paid needs that to
// delete it.
DirectorDecisions::~DirectorDecisions() = default;

QString DirectorDecisions::receiptKey(const QString &scope, const QString &threadID, const QString &cardID)
{
    // The same text is the road key of the PaidCall, the key for looking up a kept receipt and the
    // defaults key that readReceipt reads. A change to its form would lose touch with requests
    // already kept under the old one.
    return QStringLiteral("director.stop.") + scope + u'.' + defaultsKeyPart(threadID) + u'.' + defaultsKeyPart(cardID);
}

void DirectorDecisions::reset()
{
    // The new identity makes a load that is still waiting find a different token at its next check
    // and return, so it cannot put its cards back after the reset.
    m_identity = newUUIDText();
    setOpen({});
    setBusyCard(std::nullopt);
    setError(std::nullopt);
}

// Reads the messages one after another and publishes the cards together at the end, so the old
// list stays until the reading is done. A newer load, or a reset, replaces m_identity, and the
// older run then stops without publishing.
QCoro::Task<> DirectorDecisions::load(QString threadID, QStringList messageIDs, WorkspaceToolCaller toolCaller)
{
    QPointer<DirectorDecisions> self(this);
    const QString token = newUUIDText();
    m_identity = token;
    std::vector<Card> cards;
    QSet<QString> resolved;
    for (const QString &messageID : messageIDs) {
        std::optional<JSONValue> presentation;
        try {
            auto reading = readPresentation(threadID, messageID, toolCaller);
            presentation = co_await reading;
        } catch (...) {
            // An unreadable message gives no card.
        }
        // This also runs after a failed read, since that may have waited too. self is tested first
        // because m_identity cannot be read once the object is gone.
        if (!self || m_identity != token)
            co_return;
        if (!presentation)
            continue;
        if (auto card = Card::fromJSON(*presentation, messageID))
            cards.push_back(std::move(*card));
        else if (isResolvedStop(*presentation))
            resolved.insert(messageID);
    }
    if (!self || m_identity != token)
        co_return;
    // Receipts are settled before the cards are published, so a listener of openChanged that asks
    // for a held option no longer meets one that is already resolved.
    settleResolved(threadID, resolved);
    setOpen(std::move(cards));
}

// Stricter than Card::fromJSON: a missing or unreadable status is open there, but is not resolved
// here. The result leads to a receipt being forgotten, so it needs a status that plainly says
// something other than "open".
bool DirectorDecisions::isResolvedStop(const JSONValue &presentation)
{
    if (directorvalues::memberText(presentation, "card_type") != QLatin1String("agent_stop"))
        return false;
    const JSONValue &metadata = presentation["metadata"];
    const JSONValue *status = metadata.isObject() ? metadata.find("status") : nullptr;
    const std::optional<QString> text = status ? status->plainText() : std::nullopt;
    return text && *text != QLatin1String("open");
}

void DirectorDecisions::settleResolved(const QString &threadID, const QSet<QString> &resolved)
{
    if (!m_savedWork || resolved.isEmpty())
        return;
    // A held resolution of a card the service shows resolved was taken: the read settles it (there is no card left
    // to check it from).
    std::vector<QUuid> settled;
    for (const ConfirmedCallReceipt &receipt : m_savedWork->confirmedCallReceipts()) {
        // A receipt on its way is left to the call that is still sending it, and those of another
        // road or account are passed over.
        if (receipt.road != QLatin1String(kResolutionRoad) || !m_savedWork->isOfCurrentAccount(receipt)
            || paidReceiptOnItsWay(m_savedWork, receipt.id))
            continue;
        const auto thread = receipt.arguments.find(QStringLiteral("thread_id"));
        const auto parameters = receipt.arguments.find(QStringLiteral("parameters"));
        // The thread and the message must both match, and the message id sits one level down,
        // inside parameters. A receipt that lacks either stays as it is.
        if (thread == receipt.arguments.end() || thread->second.plainText() != threadID
            || parameters == receipt.arguments.end() || !parameters->second.isObject())
            continue;
        const std::optional<QString> message = parameters->second["message_id"].plainText();
        if (message && resolved.contains(*message))
            settled.push_back(receipt.id);
    }
    // The ids are collected first and forgotten in a second loop, so that the receipts do not
    // change while the loop above walks over them.
    for (const QUuid &id : settled) {
        if (m_savedWork)
            m_savedWork->forgetReceipt(id);
    }
}

// Puts a presentation together from pages of text. If an answer names 4000 as its next_offset, the
// following call asks from 4000; an answer without a readable whole number there ends the loop.
// The text is parsed after the last page because a page may stop in the middle of a value.
// Whatever is thrown here makes load skip the message.
QCoro::Task<JSONValue> DirectorDecisions::readPresentation(QString threadID, QString messageID,
    WorkspaceToolCaller toolCaller)
{
    QString buffer;
    JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
        {QStringLiteral("message_id"), JSONValue(messageID)}, {QStringLiteral("part"), JSONValue("presentation")},
        {QStringLiteral("offset"), JSONValue(0)}};
    for (int pages = 1;; ++pages) {
        auto reading = toolCaller(QStringLiteral("storychat_read_message"), arguments);
        auto readingAnswer = co_await reading;
        const JSONValue answer(std::move(readingAnswer));
        const auto content = answer["content"].plainText();
        if (!content)
            throw MCPClientError::invalidResponse();
        buffer += *content;
        const JSONValue &nextOffset = answer["next_offset"];
        const auto offset = nextOffset.isNumber() || nextOffset.isString() ? directorvalues::wholeNumber(nextOffset)
                                                                             : std::nullopt;
        if (!offset)
            break;
        // Tested when a further page is wanted, so a presentation of exactly kMaxPresentationPages
        // pages is still read and one page more throws. Without the limit, a service that kept
        // naming a next offset would hold the loop forever.
        if (pages >= kMaxPresentationPages)
            throw MCPClientError::invalidResponse();
        arguments[QStringLiteral("offset")] = JSONValue(*offset);
        // The version of the last answer goes along with the next offset. It is taken out again
        // when an answer has none, so that an older version is not sent with a newer offset.
        if (const auto version = answer["version"].plainText())
            arguments[QStringLiteral("version")] = JSONValue(*version);
        else
            arguments.erase(QStringLiteral("version"));
    }
    co_return JSONValue::parse(buffer.toUtf8());
}

// Reads a request kept in the defaults. An entry without an id is useless, as the id is what lets
// the request go on; a missing option or turn is allowed and stays empty.
std::optional<DirectorDecisions::Receipt> DirectorDecisions::readReceipt(const QString &key) const
{
    if (!m_defaults.contains(key))
        return std::nullopt;
    const auto value = JSONValue::tryParse(m_defaults.data(key));
    if (!value || !value->isObject())
        return std::nullopt;
    const auto id = (*value)["id"].asString();
    if (!id || id->isEmpty())
        return std::nullopt;
    Receipt receipt{*id, std::nullopt, (*value)["turn"].asString()};
    if (const auto option = (*value)["option"].asNumber()) {
        // An option of 2.5 fails the first test, and so does NaN, which is not equal to itself.
        // The bound of 1e9 keeps the conversion to int below within range, as it is undefined
        // outside it.
        if (*option != std::trunc(*option) || std::abs(*option) > 1e9)
            return std::nullopt;
        receipt.option = int(*option);
    }
    return receipt;
}

void DirectorDecisions::setSavedWork(SavedWork *savedWork)
{
    // Without this, setting the same saved work twice would connect twice and announce one
    // handover two times.
    if (PaidFollowers *before = PaidFollowers::of(m_savedWork))
        disconnect(before, nullptr, this, nullptr);
    m_savedWork = savedWork;
    // The PaidCall was built on the previous saved work, so it is dropped; paidCallFor builds the
    // next one on the new saved work.
    m_paid.reset();
    if (PaidFollowers *followers = PaidFollowers::of(m_savedWork)) {
        connect(followers, &PaidFollowers::handedOver, this, [this](const ConfirmedCallReceipt &sent, const auto &) {
            if (sent.road == QLatin1String(kResolutionRoad))
                emit resolvedElsewhere();
        });
    }
}

std::optional<ConfirmedCallReceipt> DirectorDecisions::heldResolution() const
{
    return m_paid && m_paid->isLost() ? m_paid->receipt() : std::nullopt;
}

// Tells which option of the card was sent without a settled outcome. The PaidCall in memory is
// asked first, and it counts while it is sending as well as when its answer was lost; otherwise
// the receipt kept under the same key is used, which also works after a restart.
std::optional<int> DirectorDecisions::heldOption(const Card &card, const QString &threadID, const QString &scope) const
{
    const QString key = receiptKey(scope, threadID, card.id);
    std::optional<ConfirmedCallReceipt> held;
    if (m_paid && m_paid->roadKey() == key && (m_paid->isLost() || m_paid->isSending()))
        held = m_paid->receipt();
    else if (m_savedWork)
        held = m_savedWork->keptReceipt(QString::fromLatin1(kResolutionRoad), key);
    if (!held)
        return std::nullopt;
    const auto parameters = held->arguments.find(QStringLiteral("parameters"));
    if (parameters == held->arguments.end() || !parameters->second.isObject())
        return std::nullopt;
    const std::optional<double> index = parameters->second["option_index"].asNumber();
    // The index is checked against the card as it is now: with three options, 2 is returned, while
    // 3, -1 and 1.5 give nothing.
    if (!index || *index < 0 || *index >= double(card.options.size()) || std::trunc(*index) != *index)
        return std::nullopt;
    return int(*index);
}

// One PaidCall is held at a time, so asking for another key destroys the previous one. The new one
// first picks up what was kept under its key, so a request held from before is checked instead of
// being sent anew. The reference is good until the next key or setSavedWork.
PaidCall &DirectorDecisions::paidCallFor(const QString &key)
{
    if (!m_paid || m_paid->roadKey() != key) {
        m_paid = std::make_unique<PaidCall>(m_savedWork.data(), QString::fromLatin1(kResolutionRoad), key);
        m_paid->pickUpKept();
    }
    return *m_paid;
}

QCoro::Task<std::optional<QString>> DirectorDecisions::resolve(Card card, std::optional<int> option, QString threadID,
    QString scope, WorkspaceToolCaller toolCaller)
{
    // While one card is busy, a press on any card returns at once. This keeps a choice from going
    // out twice, and keeps paidCallFor from destroying a PaidCall that is still in use for another
    // key.
    if (m_busyCard)
        co_return std::nullopt;
    QPointer<DirectorDecisions> self(this);
    setBusyCard(card.id);
    setError(std::nullopt);
    const QString key = receiptKey(scope, threadID, card.id);
    std::optional<QString> command;
    std::exception_ptr failure;
    try {
        auto resolving = runResolution(card, option, threadID, key, std::move(toolCaller));
        command = co_await resolving;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure was carried out of the catch block so that this test comes before any member is
    // touched.
    if (!self)
        co_return std::nullopt;
    // A cancelled resolution is not reported as an error. The busy card is cleared below in either
    // case, since resolve would otherwise turn down later presses.
    if (failure && !isCancellation(failure))
        setError(actionFailureMessage(failure));
    setBusyCard(std::nullopt);
    co_return failure ? std::nullopt : command;
}

namespace {

// A resolution's turn that was not followed to its end (its status or result could not be read, or it still ran
// after the last poll): the request was taken, so it stays held and a check follows the same turn.
class TurnNotFollowed final : public std::runtime_error {
public:
    explicit TurnNotFollowed(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    // The text is kept as a QString beside the one in what(), so it can be shown without
    // converting it back.
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

std::optional<QString> contextText(const ConfirmedCallReceipt &receipt, const char *key)
{
    if (!receipt.context)
        return std::nullopt;
    const auto found = receipt.context->find(QString::fromLatin1(key));
    return found == receipt.context->end() ? std::nullopt : found->second.plainText();
}

// Has the same name as the member function, so members must call it as ::tessary::heldOption. It
// has no card to check the range against; its result is just compared with the option now chosen.
std::optional<int> heldOption(const ConfirmedCallReceipt &receipt)
{
    const auto parameters = receipt.arguments.find(QStringLiteral("parameters"));
    if (parameters == receipt.arguments.end() || !parameters->second.isObject())
        return std::nullopt;
    const std::optional<double> index = parameters->second["option_index"].asNumber();
    return index ? std::optional<int>(int(*index)) : std::nullopt;
}

} // namespace

// Polls a turn until it is completed, then fetches its result. The type of the exception matters
// to the caller: TurnNotFollowed means the request was taken and stays held, PaidCallRefusal means
// the turn ended and the request is free again.
QCoro::Task<JSONValue> DirectorDecisions::followTurn(QString turn, WorkspaceToolCaller toolCaller)
{
    QPointer<DirectorDecisions> self(this);
    for (int polls = 1;; ++polls) {
        auto asking = toolCaller(QStringLiteral("storychat_turn_status"), {{QStringLiteral("turn_id"), JSONValue(turn)}});
        auto askingAnswer = co_await asking;
        const JSONValue status(std::move(askingAnswer));
        // The turn and the tool caller are the coroutine's own copies, but m_sleeper belongs to
        // the object, so the object must still exist before the loop goes on.
        if (!self)
            throw CancellationError();
        if (status["status"].asString() == QLatin1String("completed"))
            break;
        const QString state = status["status"].plainText().value_or(QString());
        if (state == QLatin1String("queued") || state == QLatin1String("running")) {
            // Polls are counted from 1. With a limit of 3, the first two "running" answers are
            // each followed by a wait and the third throws at once.
            if (polls >= kMaxTurnPolls)
                throw TurnNotFollowed(mcp::clientText("Still processing. Resume checking to use the same request."));
            auto waiting = m_sleeper.sleepFor(kTurnPollInterval);
            co_await waiting;
            if (!self)
                throw CancellationError();
            continue;
        }
        // Only a turn that says it ended frees the request; an unknown answer keeps it held, so that the next press
        // follows the same turn instead of paying for a second one.
        if (!isEndedStatus(state))
            throw TurnNotFollowed(MCPClientError::invalidResponse().message());
        throw PaidCallRefusal(turnErrorWords(&status["error"]).value_or(mcp::clientText("The decision stopped. Reload the chat.")));
    }
    auto reading = actionResult(turn, toolCaller);
    auto readingAnswer = co_await reading;
    co_return JSONValue(std::move(readingAnswer));
}

// Sends one decision, checks its result and then takes the card off the list. It returns the
// command to go on with, or nothing after a dismissal or when there is no command; failures are
// thrown as text for resolve to show.
QCoro::Task<std::optional<QString>> DirectorDecisions::runResolution(Card card, std::optional<int> option,
    QString threadID, QString key, WorkspaceToolCaller toolCaller)
{
    QPointer<DirectorDecisions> self(this);
    const auto alive = [&self] {
        if (!self)
            throw CancellationError();
    };
    const std::optional<Option> chosen = option && *option >= 0 && size_t(*option) < card.options.size()
        ? std::optional(card.options[size_t(*option)])
        : std::nullopt;
    JSONValue result;
    if (!option) {
        // Dismissing charges nothing: it is sent as it is, its turn followed.
        JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
            {QStringLiteral("action"), JSONValue("agent_stop_resolve")},
            {QStringLiteral("parameters"), JSONValue(JSONValue::Object{{QStringLiteral("message_id"), JSONValue(card.id)}})},
            {QStringLiteral("confirm"), JSONValue(false)}, {QStringLiteral("op_id"), JSONValue(newUUIDText())}};
        // A dismissal carries a new op_id and leaves no receipt, so trying again after a failure
        // is a new request.
        auto sending = toolCaller(QStringLiteral("storychat_production_action"), std::move(arguments));
        auto sendingAnswer = co_await sending;
        const JSONValue answer(std::move(sendingAnswer));
        alive();
        const auto turn = answer["turn_id"].plainText();
        if (!turn)
            throw failureText(mcp::clientText("The server did not accept the decision. Reload the chat and try again."));
        // No PaidCall stands behind a dismissal, so there is nothing to hold or free, and both
        // kinds of ending become plain error texts.
        try {
            auto following = followTurn(*turn, toolCaller);
            result = co_await following;
        } catch (const TurnNotFollowed &notFollowed) {
            throw failureText(notFollowed.message());
        } catch (const PaidCallRefusal &refusal) {
            throw failureText(refusal.message());
        }
        alive();
    } else {
        auto resolving = sendPaidResolution(card, *option, chosen, threadID, key, toolCaller);
        result = co_await resolving;
        alive();
    }
    const JSONValue::Array *errors = result["errors"].asArray();
    // A completed turn can still bring a failed result. Either success being false or a non-empty
    // errors list is enough; a missing success alone is not a failure. The throw comes before the
    // card is removed, so the card stays open.
    if (result["success"].asBool() == false || (errors && !errors->empty())) {
        const auto first = errors && !errors->empty() ? errors->front().plainText() : std::nullopt;
        throw failureText(first.value_or(mcp::clientText("The decision was not recorded. Reload the chat.")));
    }
    // Built from m_open as it stands now, not from a copy made before sending, because a load may
    // have replaced the list during the waits.
    std::vector<Card> remaining;
    for (const Card &open : m_open) {
        if (open.id != card.id)
            remaining.push_back(open);
    }
    setOpen(std::move(remaining));
    if (!option)
        co_return std::nullopt;
    // The command in the result goes before the one the card offered, which is used when the
    // result names none.
    const QString command = result["command"].plainText().value_or(chosen ? chosen->command : QString());
    if (command.isEmpty())
        co_return std::nullopt;
    co_return command;
}

// Sends the chosen option through the card's PaidCall, or checks the one already held, and returns
// the result of the turn. The same sender serves both ways, so a check can go on from the turn an
// earlier attempt was answered with.
QCoro::Task<JSONValue> DirectorDecisions::sendPaidResolution(Card card, int option, std::optional<Option> chosen,
    QString threadID, QString key, WorkspaceToolCaller toolCaller)
{
    QPointer<DirectorDecisions> self(this);
    // Held by a QPointer because setSavedWork can destroy the call during a wait; after the waits
    // below, paid is tested before it is used.
    const QPointer<PaidCall> paid = &paidCallFor(key);
    // A held resolution of another choice may have been charged: it is set aside (Activity keeps it), and this
    // choice is a request of its own.
    if (paid->isLost() && ::tessary::heldOption(*paid->receipt()) != option && !paid->makeAnother())
        throw PaidCallRefusal(paidCallNotSetAsideText());

    // The sender follows the turn of the call it sent, or of the one a held call was answered with, to its end: a
    // turn not followed to its end keeps the call held.
    auto result = std::make_shared<JSONValue>();
    // The sender has its own pointer to the saved work, so it can store the turn with the receipt
    // even if this object went away during the request.
    const QPointer<SavedWork> savedWork = m_savedWork;
    const PaidCall::Sender sender = [self, toolCaller, result, savedWork](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        // The turn the call was answered with, kept with its receipt (or here, without saved work).
        const ConfirmedCallReceipt *kept = savedWork ? savedWork->receiptWithID(receipt.id) : nullptr;
        // The kept receipt is preferred to the one passed in, since the turn is written to it
        // after sending. m_answeredTurns helps when there is no saved work or the receipt could
        // not be written. Once a turn is found, the request is not sent again.
        std::optional<QString> turn = contextText(kept ? *kept : receipt, "turn");
        if (!turn && self) {
            const auto answered = self->m_answeredTurns.find(receipt.id);
            if (answered != self->m_answeredTurns.end())
                turn = answered->second;
        }
        if (!turn) {
            JSONValue answer;
            try {
                // The tool name and arguments come from the receipt, so a check repeats the same
                // request. Errors other than StoryChatRemoteError, such as a lost connection, are
                // not caught here and reach the PaidCall as they are.
                auto sending = toolCaller(receipt.toolName, receipt.arguments);
                answer = JSONValue(co_await std::move(sending));
                // Another request's answer is not this decision's. Its charge is not checked: the turn it starts
                // may cost more than its estimate.
                // Read by the road's one rule, as Activity reads it: a decision not taken, a moved price or a failure
                // is said as it is; one naming no turn stays held (below).
                if (const JSONValue::Object *members = answer.asObject()) {
                    ConfirmedCallReceipt read = receipt;
                    read.expectedCost.reset();
                    const PaidAnswerReading reading = readPaidAnswer(read, *members);
                    // An unreadable answer is not judged here. It goes on to the turn_id, and ends
                    // as a mismatch if it has none.
                    if (reading.said != PaidAnswerReading::Said::unreadable)
                        endUnlessTaken(reading);
                }
                turn = answer["turn_id"].plainText();
            } catch (const StoryChatRemoteError &error) {
                // The service already took this op_id: the turn it names is followed. Any other error answer took
                // nothing, and the next press sends a new request.
                if (!paidCallTakenBefore(error.code()) || !error.turnID())
                    throw PaidCallRefusal(actionFailureMessage(std::current_exception()));
                turn = error.turnID();
            }
            if (!turn)
                throw PaidAnswerMismatch(mcp::clientText("The server did not accept the decision. Reload the chat and try again."));
            // The turn goes with the kept call: a check follows it instead of sending the request again.
            if (self)
                self->m_answeredTurns[receipt.id] = *turn;
            ConfirmedCallReceipt answered = receipt;
            // The turn is added to a copy of the existing context, so that other entries in it are
            // not lost.
            JSONValue::Object context = receipt.context.value_or(JSONValue::Object{});
            context.insert_or_assign(QStringLiteral("turn"), JSONValue(*turn));
            answered.context = std::move(context);
            if (savedWork) {
                try {
                    savedWork->keepReceipt(answered);
                } catch (const LocalStoreError &) {
                    // The receipt stays as it was sent: a check sends it again under its operation id.
                }
            }
        }
        // Comes after the turn was stored: following stops when the object is gone, but a later
        // check can find the turn in the receipt.
        if (!self)
            throw CancellationError();
        // The three known endings pass through unchanged because their type decides what becomes
        // of the request. Anything else, such as a failed status read, becomes TurnNotFollowed,
        // since the service has already taken the request by now.
        try {
            auto following = self->followTurn(*turn, toolCaller);
            *result = co_await std::move(following);
        } catch (const PaidCallRefusal &) {
            throw;
        } catch (const CancellationError &) {
            throw;
        } catch (const TurnNotFollowed &) {
            throw;
        } catch (...) {
            throw TurnNotFollowed(actionFailureMessage(std::current_exception()));
        }
    };

    PaidCallEnd end = PaidCallEnd::refused;
    if (paid->isLost()) {
        auto checking = paid->checkAgain(sender);
        end = co_await std::move(checking);
    } else {
        PaidCallRequest request{QStringLiteral("storychat_production_action"),
            {{QStringLiteral("thread_id"), JSONValue(threadID)}, {QStringLiteral("action"), JSONValue("agent_stop_resolve")},
                {QStringLiteral("parameters"),
                    JSONValue(JSONValue::Object{{QStringLiteral("message_id"), JSONValue(card.id)},
                        {QStringLiteral("option_index"), JSONValue(option)}})}}};
        // A request kept by an earlier version in the settings goes on under its own op_id and turn.
        const std::optional<Receipt> earlier = readReceipt(key);
        // The earlier id is used just for the option it was kept with: if 1 was kept, choosing 1
        // goes on under its id, while choosing 2 leaves opID empty.
        const std::optional<QString> opID = earlier && earlier->option == option ? std::optional(earlier->id) : std::nullopt;
        // An unknown price becomes 0, as a free one does, and with 0 no expected cost is sent. A
        // price of 5 is sent if acceptsExpectedCost is set and returns true.
        const double cost = chosen && chosen->credits && *chosen->credits > 0 ? *chosen->credits : 0;
        // The service refuses the resolution when the price it would charge differs from the one shown.
        request.sendsExpectedCost = cost > 0 && acceptsExpectedCost && acceptsExpectedCost();
        request.details.prompt = chosen ? chosen->label : QString();
        // With the turn in the context, the sender finds it at its start and follows it without
        // sending the request.
        if (earlier && earlier->option == option && earlier->turn)
            request.details.context = JSONValue::Object{{QStringLiteral("turn"), JSONValue(*earlier->turn)}};
        if (earlier) {
            m_defaults.remove(key);
            m_defaults.sync();
        }
        paid->setQuote(PaidCallQuote{cost, opID});
        auto sending = paid->send(std::move(request), sender,
            PaidWorkPlace{threadID, card.scene ? std::optional(QString::number(*card.scene)) : std::nullopt, card.id});
        end = co_await std::move(sending);
    }
    if (!self)
        throw CancellationError();
    switch (end) {
    case PaidCallEnd::answered:
        // Written by the sender after it followed the turn to its end; the shared pointer keeps
        // the value alive for both coroutines.
        co_return *result;
    case PaidCallEnd::onItsWay:
        throw failureText(paidCallOnItsWayText());
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched: {
        std::optional<QString> why;
        try {
            // An exception pointer does not show its type, so it is thrown again to find out.
            // TurnNotFollowed brings its own text; any other failure leaves why empty, and the
            // general text for a lost call is used.
            if (paid && paid->lastFailure())
                std::rethrow_exception(paid->lastFailure());
        } catch (const TurnNotFollowed &notFollowed) {
            why = notFollowed.message();
        } catch (...) {
        }
        throw failureText(why.value_or(paid ? paid->lostText() : paidCallLostText()));
    }
    case PaidCallEnd::refused:
        break;
    }
    // The text is chosen in order: the words of the refusal, the general message for the failure,
    // then a fixed sentence if no failure is known or the call is gone.
    const std::exception_ptr failure = paid ? paid->lastFailure() : nullptr;
    throw failureText(paidCallRefusalText(failure).value_or(failure ? actionFailureMessage(failure)
                                                                    : mcp::clientText("The decision stopped. Reload the chat.")));
}

void DirectorDecisions::setOpen(std::vector<Card> open)
{
    // Equal values return early, so a reload that finds the same cards does not make the views
    // rebuild. The member is set before the signal, so listeners read the new value.
    if (m_open == open)
        return;
    m_open = std::move(open);
    emit openChanged();
}

void DirectorDecisions::setBusyCard(std::optional<QString> card)
{
    if (m_busyCard == card)
        return;
    m_busyCard = std::move(card);
    emit busyCardChanged();
}

void DirectorDecisions::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

// Looks in the input schema the service lists for the tool. A missing tool, or a schema without an
// expected_cost property, gives false, so the cost is not sent to a service that does not name it.
bool productionActionAcceptsExpectedCost(const std::vector<MCPTool> &workspaceTools)
{
    for (const MCPTool &tool : workspaceTools) {
        if (tool.name != QLatin1String("storychat_production_action"))
            continue;
        const JSONValue *properties = tool.inputSchema.find("properties");
        return properties && properties->isObject() && properties->find("expected_cost");
    }
    return false;
}

QString decisionOptionPrice(const DirectorDecisions::Option &option, const QString &language, bool held)
{
    // Being held goes before the price, because pressing such an option checks the earlier
    // request. After that, an empty price is said in words, 0 gives no text, and 5 fills the "· %@
    // cr" form.
    if (held)
        return QStringLiteral("\u00b7 ") + AppLanguage::localized(QStringLiteral("Check again"));
    if (!option.credits)
        return QStringLiteral("\u00b7 ") + AppLanguage::localized(QStringLiteral("price not given"));
    if (*option.credits <= 0)
        return QString();
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("\u00b7 %@ cr")), {formatCredits(*option.credits, language)});
}

// Follows the price cases above with the label in front. Before translation, an option "Retake"
// reads "Retake" at 0 and "Retake · price not given" without a price.
QString decisionConfirmationLabel(const DirectorDecisions::Option &option, const QString &language)
{
    if (!option.credits)
        return option.label + QStringLiteral(" \u00b7 ") + AppLanguage::localized(QStringLiteral("price not given"));
    if (*option.credits <= 0)
        return option.label;
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("%@ \u00b7 %@ cr")),
        {option.label, formatCredits(*option.credits, language)});
}

QString decisionHeldElsewhereText(const DirectorDecisions::Option &held)
{
    // The label filled in is that of the held option, not of the one now being chosen.
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral(
                               "Your choice “%@” may have gone through and been charged: its answer was lost. This "
                               "choice is a new request, charged on its own.")),
        {held.label});
}

} // namespace tessary
