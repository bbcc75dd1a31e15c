#include "Tessary/chat/screen/ChatSendController.h"

#include "Tessary/chat/screen/ChatClientTools.h"

#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ServiceTools.h"

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <set>

namespace tessary::GeneralChat {

namespace {

using namespace std::chrono_literals;

const char kSendRoad[] = "chat.send";

// Discard over a held delivery that the disk refused to set aside: the message stays, held.
QString notDiscardedText()
{
    return applicationText(QStringLiteral("It could not be discarded: the disk refused the save. It stays held: Check "
                                          "again asks for it as it was sent, without paying twice."));
}

// A delivery answered while the disk refused to note it: it is settled here, but its receipt stays in the file.
QString answeredNotNotedText()
{
    return applicationText(QStringLiteral("Your message was answered, but the disk refused to note it. Nothing more "
                                          "is charged for it; if Vemaris closes before it can note it, Activity lists "
                                          "it as waiting until this chat is opened again."));
}

// The member of a delivery's receipt that keeps the ids of the thread's messages known when it began: what tells the
// service's copy of the message from an earlier one of the same words, also after a quit.
const QString &knownMessagesMember()
{
    static const QString name = QStringLiteral("known_message_ids");
    return name;
}

JSONValue::Object deliveryContext(const std::set<QString> &known)
{
    JSONValue::Array ids;
    for (const QString &id : known)
        ids.push_back(JSONValue(id));
    return JSONValue::Object{{knownMessagesMember(), JSONValue(std::move(ids))}};
}

// The ids a receipt kept; none when it kept none (a receipt of an earlier version) or they cannot be read whole.
std::optional<std::set<QString>> knownMessagesOf(const ConfirmedCallReceipt &receipt)
{
    if (!receipt.context)
        return std::nullopt;
    const auto found = receipt.context->find(knownMessagesMember());
    if (found == receipt.context->end() || !found->second.asArray())
        return std::nullopt;
    std::set<QString> known;
    for (const JSONValue &id : *found->second.asArray()) {
        const std::optional<QString> text = id.asString();
        if (!text)
            return std::nullopt;
        known.insert(*text);
    }
    return known;
}

// Awaits the call `start` makes. A failure of it goes to `failed` while the controller lives (`alive`); none when the
// call failed or the controller went away meanwhile.
template <typename T, typename Start, typename Failed>
QCoro::Task<std::optional<T>> awaitedOrFailed(std::weak_ptr<bool> alive, Start start, Failed failed)
{
    std::optional<T> value;
    try {
        value = co_await start();
    } catch (...) {
        if (!alive.expired())
            failed(std::current_exception());
        co_return std::nullopt;
    }
    if (alive.expired())
        co_return std::nullopt;
    co_return value;
}

std::optional<double> price(const JSONValue::Object &result, QStringView key)
{
    const std::optional<double> value = number(result, key);
    if (!value || !std::isfinite(*value) || *value < 0)
        return std::nullopt; // not a price; never read as free
    return value;
}

bool schemaListsProperty(const JSONValue &schema, const QString &property)
{
    const JSONValue::Object *object = schema.asObject();
    const auto properties = object ? object->find(QStringLiteral("properties")) : JSONValue::Object::const_iterator();
    if (!object || properties == object->end() || !properties->second.asObject())
        return false;
    return properties->second.asObject()->contains(property);
}

// Whether the service provider's tool `name` is offered (with no property) or lists `property` in its schema.
bool serviceToolAccepts(const QPointer<AppModel> &owner, const QString &name, const std::optional<QString> &property)
{
    const ServiceTools *tools = owner ? ServiceTools::of(*owner) : nullptr;
    if (!tools)
        return false;
    for (const MCPTool &tool : tools->serviceTools()) {
        if (tool.name == name)
            return !property || schemaListsProperty(tool.inputSchema, *property);
    }
    return false;
}

} // namespace

SentTextLimit chatMessageLimit(const QString &draftText)
{
    return SentTextLimit::of(draftText.trimmed());
}

std::optional<JSONValue::Object> chatSendArguments(const QString &draftText, const std::optional<QString> &chatID,
    bool isDraft, const std::optional<QString> &modelID, const std::vector<ChatAttachment> &attachments,
    const SendOptions &options)
{
    if (!chatID && !isDraft)
        return std::nullopt;
    const QString content = draftText.trimmed();
    if (content.isEmpty())
        return std::nullopt;
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("content"), JSONValue(content));
    if (chatID)
        arguments.emplace(QStringLiteral("chat_id"), JSONValue(*chatID));
    if (modelID)
        arguments.emplace(QStringLiteral("model"), JSONValue(*modelID));
    JSONValue::Array images;
    for (const ChatAttachment &attachment : attachments) {
        if (attachment.url)
            images.push_back(JSONValue(attachment.url->toString(QUrl::FullyEncoded)));
    }
    if (!images.empty())
        arguments.emplace(QStringLiteral("image_urls"), JSONValue(std::move(images)));
    const auto accepts = [&](const char *property) {
        return options.accepts && options.accepts(QString::fromLatin1(property));
    };
    if (accepts("lang"))
        arguments.emplace(QStringLiteral("lang"), JSONValue(options.language));
    if (accepts("cards")) {
        JSONValue::Array cards{JSONValue(QStringLiteral("film_handoff"))};
        if (accepts("connections"))
            cards.push_back(JSONValue(QStringLiteral("connection_handoff")));
        arguments.emplace(QStringLiteral("cards"), JSONValue(std::move(cards)));
    }
    if (accepts("connections") && options.connections)
        arguments.emplace(QStringLiteral("connections"), options.connections());
    if (accepts("local_servers"))
        arguments.emplace(QStringLiteral("local_servers"), JSONValue(true));
    if (accepts("client_tools") && options.clientTools) {
        std::vector<JSONValue> tools = options.clientTools();
        if (!tools.empty())
            arguments.emplace(QStringLiteral("client_tools"), JSONValue(JSONValue::Array(tools.begin(), tools.end())));
    }
    return arguments;
}

SendEstimate readSendEstimate(const JSONValue::Object &result)
{
    SendEstimate estimate;
    estimate.quote.low = price(result, u"cost_credits");
    if (!estimate.quote.low)
        estimate.quote.low = price(result, u"estimate_credits");
    if (!estimate.quote.low)
        estimate.quote.low = price(result, u"expected_cost");
    estimate.quote.high = price(result, u"typical_high_credits");
    estimate.quote.opID = text(result, u"op_id");
    const std::optional<QString> turn = idText(result, u"turn_id");
    const std::optional<QString> started = text(result, u"started");
    estimate.started = (turn && !turn->isEmpty()) || started == QLatin1String("true");
    return estimate;
}

SendDecision sendDecision(const SendQuote &quote, bool sendsFree)
{
    const std::optional<double> deciding = quote.high ? quote.high : quote.low;
    if (!deciding)
        return sendsFree ? SendDecision::deliver : SendDecision::confirmWithoutPrice;
    return *deciding >= kConfirmFrom ? SendDecision::confirm : SendDecision::deliver;
}

PaidCallQuote sendPaidQuote(const SendQuote &quote)
{
    PaidCallQuote paid{quote.low.value_or(0), std::nullopt, quote.high};
    if (quote.opID && !quote.opID->isEmpty())
        paid.opID = quote.opID;
    return paid;
}

QString confirmSendLabel(const std::optional<SendQuote> &quote, const QString &language,
    const std::function<QString(const QString &)> &localized)
{
    const auto text = [&](const char *key) {
        const QString raw = QString::fromUtf8(key);
        return localized ? localized(raw) : raw;
    };
    if (!quote || !quote->low)
        return text("Send · Price unknown");
    // The figures of the expected cost that is sent, as every price is written.
    const PaidCallQuote paid = sendPaidQuote(*quote);
    if (paid.upTo && *paid.upTo > paid.cost)
        return text("Send · %1").arg(paidPriceCreditsText(paid, language));
    return text("Send · from %1 cr").arg(paidPriceText(paid, language));
}

bool isAmbiguousSendFailure(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const MCPClientError &error) {
        switch (error.errorCase()) {
        case MCPClientError::Case::connectionLost:
        case MCPClientError::Case::invalidResponse:
        case MCPClientError::Case::missingResult:
            return true;
        case MCPClientError::Case::transport:
            // No answer at all, or the server failing on its side: it may have taken the message.
            return error.statusCode() == 0 || error.statusCode() >= 500;
        default:
            break;
        }
    } catch (...) {
    }
    const GenerationFailure::Kind kind = classifyFailure(failure).kind;
    return kind == GenerationFailure::Kind::timeout || kind == GenerationFailure::Kind::disconnected;
}

std::optional<QString> createdChatID(const JSONValue::Object &result)
{
    if (std::optional<QString> id = text(result, u"chat_id"))
        return id;
    const auto chat = result.find(QStringLiteral("chat"));
    if (chat != result.end() && chat->second.asObject())
        return text(*chat->second.asObject(), u"chat_id");
    return std::nullopt;
}

std::vector<JSONValue> localClientTools(AppModel &model, GeneralChatController *screen)
{
    std::vector<JSONValue> tools;
    ModelBrowsers *browsers = ModelBrowsers::of(model);
    if (ModelBrowsing *browsing = browsers && screen ? browsers->browsingFor(screen) : nullptr) {
        std::vector<JSONValue> browser = browsing->toolDefinitions();
        tools.insert(tools.end(), browser.begin(), browser.end());
    }
    const ChatFileAccess *files = ChatFileAccess::of(model);
    if (!files || files->mode() != FileAccessMode::noFiles) {
        std::vector<JSONValue> folder = localFileToolDefinitions();
        tools.insert(tools.end(), folder.begin(), folder.end());
    }
    return tools;
}

std::vector<JSONValue> offeredClientTools(AppModel &model, GeneralChatController *screen)
{
    std::vector<JSONValue> tools = localClientTools(model, screen);
    if (ServiceTools *service = ServiceTools::of(model)) {
        std::vector<JSONValue> more = service->serviceToolDefinitions(tools);
        tools.insert(tools.end(), more.begin(), more.end());
    }
    return tools;
}

// --- ChatSendController ---

ChatSendController::ChatSendController(GeneralChatController &chat, Services services, QObject *parent)
    : QObject(parent), m_chat(chat), m_services(std::move(services))
{
    const QPointer<ChatSendController> self(this);
    m_chat.send = [self](GeneralChatController &) -> QCoro::Task<> {
        if (self)
            co_await self->send();
    };
    // Every read of the thread registers the jobs its messages announce, and settles the held deliveries it shows.
    connect(&m_chat, &GeneralChatController::threadChanged, this, &ChatSendController::trackChatJobs);
    connect(&m_chat, &GeneralChatController::threadChanged, this, &ChatSendController::settleDeliveredHeld);
    // A delivery lost before a quit comes back as its pending message once the saved work is read.
    if (m_services.savedWork)
        connect(m_services.savedWork.data(), &SavedWork::changed, this, &ChatSendController::pickUpLostDeliveries);
    pickUpLostDeliveries();
}

ChatSendController::~ChatSendController()
{
    putBackUntaken();
    // Waits end at once and find nothing left to touch.
    m_alive.reset();
    m_cancel.cancel();
    m_tasks.cancelAll();
}

ChatSendController *ChatSendController::install(GeneralChatController &chat, AppModel &model)
{
    Services services;
    const QPointer<AppModel> owner(&model);
    // The browser of this screen's chats, asked for once the chat is made.
    const QPointer<GeneralChatController> screen(&chat);
    services.options = [owner, screen] {
        SendOptions options;
        if (!owner)
            return options;
        options.language = owner->environment().interfaceLanguage ? owner->environment().interfaceLanguage()
                                                                  : QStringLiteral("en");
        options.accepts = [owner](const QString &property) {
            return serviceToolAccepts(owner, QStringLiteral("chat_send"), property);
        };
        options.connections = [owner] {
            const ProviderConnections *connections = owner ? ProviderConnections::of(*owner) : nullptr;
            return connections ? connections->providerStatusSummary() : JSONValue(JSONValue::Array());
        };
        options.clientTools = [owner, screen] {
            return owner ? offeredClientTools(*owner, screen.data()) : std::vector<JSONValue>();
        };
        return options;
    };
    services.beginMessage = [owner, screen] {
        if (!owner)
            return;
        if (ChatFileAccess *files = ChatFileAccess::of(*owner))
            files->clearOnceFolders();
        ModelBrowsers *browsers = ModelBrowsers::of(*owner);
        if (ModelBrowsing *browsing = browsers && screen ? browsers->browsingFor(screen.data()) : nullptr)
            browsing->beginMessage();
    };
    services.trackJob = [owner](const Job &job, const QString &prompt) {
        if (GenerationRuns *runs = owner ? GenerationRuns::of(*owner) : nullptr)
            runs->trackChatGeneration(job, prompt);
    };
    services.recordEvent = [screen](const QString &event, const QVariantMap &properties) {
        if (screen && screen->recordEvent)
            screen->recordEvent(event, properties);
    };
    services.sleeper = model.environment().sleeper;
    services.offersTool = [owner](const QString &tool) { return serviceToolAccepts(owner, tool, std::nullopt); };
    services.toolAccepts = [owner](const QString &tool, const QString &property) {
        return serviceToolAccepts(owner, tool, property);
    };
    services.savedWork = &model.savedWork();
    return new ChatSendController(chat, std::move(services), &chat);
}

bool ChatSendController::canSend() const
{
    if ((m_chat.turn() && m_chat.turn()->isInProgress()) || m_stopsRunning > 0)
        return false;
    const std::vector<PendingChatMessage> shown = m_chat.drafts().pendingShownIn(
        m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt, m_chat.messages());
    if (std::any_of(shown.begin(), shown.end(), [](const PendingChatMessage &each) { return !each.failure; }))
        return false;
    if (m_chat.draftText().trimmed().isEmpty())
        return false;
    // A text over the limit is held back, with its count and sentence, before anything of it is priced or sent.
    if (!chatMessageLimit(m_chat.draftText()).holds())
        return false;
    return !m_chat.uploadingPictures() && !m_chat.judgingPictures();
}

QCoro::Task<> ChatSendController::send()
{
    if (!canSend())
        co_return;
    // The draft's pictures leave the computer now, not when they were attached.
    const std::weak_ptr<bool> alive = m_alive;
    const bool uploaded = co_await m_chat.uploadDraftPictures();
    if (alive.expired() || !uploaded || !canSend())
        co_return;
    const std::optional<QString> chatID = m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt;
    const std::vector<ChatAttachment> attachments = m_chat.draftAttachments();
    std::optional<JSONValue::Object> arguments = chatSendArguments(m_chat.draftText(), chatID, m_chat.isDraft(),
        m_chat.modelID(), attachments, m_services.options ? m_services.options() : SendOptions{});
    if (!arguments)
        co_return;
    // The same message again while a delivery of it is held (its answer lost): that delivery is checked under its
    // op id, never sent as a second, charged message.
    if (const std::optional<QUuid> held = heldDeliveryOf(*arguments)) {
        m_chat.setDraftText(QString());
        m_chat.drafts().setAttachments(m_chat.draftKey(), {});
        m_chat.clearError();
        retryPending(*held);
        co_return;
    }
    if (m_services.beginMessage)
        m_services.beginMessage();
    PendingChatMessage pending;
    pending.id = QUuid::createUuid();
    pending.content = text(*arguments, u"content").value_or(QString());
    for (const ChatAttachment &attachment : attachments) {
        if (attachment.url)
            pending.images.push_back(*attachment.url);
    }
    const QUuid id = pending.id;
    m_chat.drafts().addPending(std::move(pending), *arguments);
    m_chat.setDraftText(QString());
    m_chat.drafts().setAttachments(m_chat.draftKey(), {});
    m_chat.clearError();
    if (m_chat.isDraft() && !m_chat.selected()) {
        const QUuid draftID = m_chat.draftID();
        start(id, [this, id, draftID] { return sendInNewChat(id, draftID); });
    } else {
        start(id, [this, id] { return estimate(id); });
    }
}

void ChatSendController::start(const QUuid &id, std::function<QCoro::Task<>()> work)
{
    m_tasks.start(id.toString(), [work = std::move(work)](CancellationToken) { return work(); });
}

QCoro::Task<Summary> ChatSendController::createChat()
{
    const std::weak_ptr<bool> alive = m_alive;
    const JSONValue::Object result
        = co_await m_chat.callTool(QStringLiteral("chat_create"), JSONValue::Object(), kEstimateTimeout);
    if (alive.expired())
        throw MCPClientError::invalidResponse();
    const std::optional<QString> id = createdChatID(result);
    co_await m_chat.loadChats(false, {});
    if (alive.expired())
        throw MCPClientError::invalidResponse();
    if (id) {
        for (const Summary &chat : m_chat.chats()) {
            if (chat.id == *id)
                co_return chat;
        }
    }
    if (std::optional<Summary> read = Summary::fromJSON(JSONValue(result)))
        co_return *read;
    const auto chat = result.find(QStringLiteral("chat"));
    if (chat != result.end()) {
        if (std::optional<Summary> read = Summary::fromJSON(chat->second))
            co_return *read;
    }
    throw MCPClientError::invalidResponse();
}

QCoro::Task<> ChatSendController::sendInNewChat(QUuid pendingID, QUuid draftID)
{
    const std::optional<Summary> chat = co_await awaitedOrFailed<Summary>(
        m_alive, [this] { return createChat(); },
        [this, pendingID](const std::exception_ptr &failure) { markFailed(pendingID, failure); });
    if (!chat)
        co_return;
    std::optional<QString> model;
    if (std::optional<JSONValue::Object> arguments = m_chat.drafts().pendingArguments(pendingID)) {
        arguments->insert_or_assign(QStringLiteral("chat_id"), JSONValue(chat->id));
        model = text(*arguments, u"model");
        m_chat.drafts().setPendingArguments(pendingID, std::move(*arguments));
    }
    m_chat.rememberModelFor(chat->id, model ? model : m_chat.modelID());
    // The screen moves to the new chat only while it still shows the draft the message was written in.
    m_chat.adoptCreatedChat(*chat, draftID);
    co_await estimate(pendingID);
}

QCoro::Task<> ChatSendController::estimate(QUuid pendingID)
{
    const std::weak_ptr<bool> alive = m_alive;
    const std::optional<JSONValue::Object> arguments = m_chat.drafts().pendingArguments(pendingID);
    if (!arguments)
        co_return; // discarded meanwhile
    // A delivery whose answer was lost goes out again as it was sent (op_id and expected cost), unpriced again.
    if (paidSend(pendingID).isLost()) {
        co_await deliver(pendingID);
        co_return;
    }
    // The service may take the message at its price already: its copy is told from earlier ones as a delivery's is.
    noteDeliveryStart(pendingID);
    const std::optional<JSONValue::Object> result = co_await awaitedOrFailed<JSONValue::Object>(
        m_alive,
        [this, &arguments] { return m_chat.callTool(QStringLiteral("chat_send"), *arguments, kEstimateTimeout); },
        [this, pendingID](const std::exception_ptr &failure) { markFailed(pendingID, failure); });
    if (!result)
        co_return;
    const SendEstimate estimate = readSendEstimate(*result);
    if (estimate.started) {
        // The service took the message already: it is followed, never sent again.
        if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID)) {
            pending->sent = true;
            m_chat.drafts().updatePending(*pending);
        }
        m_chat.drafts().setQuote(pendingID, std::nullopt);
        co_await m_chat.loadThread({});
        if (!alive.expired())
            co_await followTurn();
        if (!alive.expired())
            m_chat.drafts().removePending(pendingID);
        co_return;
    }
    m_chat.drafts().setQuote(pendingID, estimate.quote);
    const std::optional<QString> model = text(*arguments, u"model");
    const auto found = std::find_if(m_chat.models().begin(), m_chat.models().end(),
        [&](const Model &each) { return model && each.id == *model; });
    const bool free = found != m_chat.models().end() && found->sendsFree(m_chat.freeChat());
    switch (sendDecision(estimate.quote, free)) {
    case SendDecision::deliver:
        co_await deliver(pendingID);
        co_return;
    case SendDecision::confirmWithoutPrice:
        m_withoutPrice = pendingID;
        [[fallthrough]];
    case SendDecision::confirm:
        if (m_withoutPrice != pendingID)
            m_withoutPrice.reset();
        m_chat.drafts().setConfirmingID(pendingID);
        m_chat.drafts().setConfirmingSend(true);
        co_return;
    }
}

std::optional<QUuid> ChatSendController::endConfirmation()
{
    const std::optional<QUuid> id = m_chat.drafts().confirmingID();
    m_chat.drafts().setConfirmingSend(false);
    if (!id)
        return std::nullopt;
    m_chat.drafts().setConfirmingID(std::nullopt);
    m_withoutPrice.reset();
    return id;
}

void ChatSendController::confirmSend()
{
    const std::optional<QUuid> id = endConfirmation();
    if (!id)
        return;
    const QUuid pendingID = *id;
    start(pendingID, [this, pendingID] { return deliver(pendingID); });
}

void ChatSendController::cancelConfirmation()
{
    if (const std::optional<QUuid> id = endConfirmation())
        discardPending(*id);
}

QString ChatSendController::confirmLabel(const std::function<QString(const QString &)> &localized) const
{
    const std::optional<QUuid> id = m_chat.drafts().confirmingID();
    const SendOptions options = m_services.options ? m_services.options() : SendOptions{};
    return confirmSendLabel(id ? m_chat.drafts().quote(*id) : std::nullopt,
        options.language.isEmpty() ? QStringLiteral("en") : options.language, localized);
}

bool ChatSendController::confirmingWithoutPrice() const
{
    return m_withoutPrice && m_withoutPrice == m_chat.drafts().confirmingID();
}

QCoro::Task<> ChatSendController::deliver(QUuid pendingID)
{
    const std::weak_ptr<bool> alive = m_alive;
    const std::optional<JSONValue::Object> arguments = m_chat.drafts().pendingArguments(pendingID);
    if (!arguments)
        co_return;
    const std::optional<SendQuote> quote = m_chat.drafts().quote(pendingID);
    const std::optional<QString> chatID = text(*arguments, u"chat_id");
    PaidCall &paid = paidSend(pendingID);
    // What tells the service's copy of this message from an earlier one of the same words: the thread's messages
    // known now. A held delivery sent again keeps what it knew when it first went.
    if (!paid.isLost())
        noteDeliveryStart(pendingID);
    std::optional<std::set<QString>> known;
    if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID))
        known = pending->knownMessageIDs;
    m_chat.stream().resetFinishedDraft();
    // The paid road: the receipt is written before the delivery goes out; a lost answer keeps it, and Check again
    // sends exactly that call again. The failure the chat shows is the call's own (its kind offers the way out); the
    // chat's rule says which failures leave the outcome unknown.
    const auto thrown = std::make_shared<std::exception_ptr>();
    const auto sentID = std::make_shared<QUuid>();
    const auto call = [this, alive, thrown, sentID, pendingID](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        *sentID = receipt.id;
        if (alive.expired())
            throw MCPClientError::connectionLost(QStringLiteral("The chat closed."));
        // The request it goes under names the service's copy too.
        if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID);
            pending && pending->operationID != receipt.operationID) {
            pending->operationID = receipt.operationID;
            m_chat.drafts().updatePending(*pending);
        }
        JSONValue::Object answer;
        try {
            answer = co_await m_chat.callTool(receipt.toolName, receipt.arguments, kDeliverTimeout);
        } catch (...) {
            *thrown = std::current_exception();
            if (isAmbiguousSendFailure(*thrown))
                throw;
            throw PaidCallRefusal(classifyFailure(*thrown).message);
        }
        // An answer naming another request is no delivery of this one. Its charge is not checked: the price is a
        // range from the quote's low. Read by the road's one rule, as Activity reads it: a message the service did
        // not take stays in the chat unsent (its words kept, Send again), one whose answer names nothing stays held.
        ConfirmedCallReceipt sent = receipt;
        sent.expectedCost.reset();
        endUnlessTaken(readPaidAnswer(sent, answer));
    };
    PaidCallEnd end = PaidCallEnd::answered;
    if (paid.isLost()) {
        end = co_await paid.checkAgain(call);
    } else {
        // Confirmed at the quote's low price (when it names one) under the service's op_id, else one the paid road
        // makes; kept on the receipt for Check again.
        paid.setQuote(quote ? sendPaidQuote(*quote) : PaidCallQuote{});
        PaidCallRequest request;
        request.toolName = QStringLiteral("chat_send");
        request.arguments = *arguments;
        request.sendsExpectedCost = quote && quote->low;
        request.details.prompt = text(*arguments, u"content").value_or(QString());
        // The ids known now travel with the receipt: after a quit they still tell this message's copy from an
        // earlier one of the same words.
        if (known)
            request.details.context = deliveryContext(*known);
        end = co_await paid.send(std::move(request), call);
    }
    if (alive.expired())
        co_return;
    switch (end) {
    case PaidCallEnd::answered:
        break;
    case PaidCallEnd::onItsWay:
        // Nothing was sent a second time: the call on its way settles it.
        if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID)) {
            pending->failure = paidCallOnItsWayText();
            m_chat.drafts().updatePending(*pending);
        }
        co_return;
    case PaidCallEnd::refused:
        // Priced and numbered anew on the next try.
        markFailed(pendingID, *thrown ? *thrown : paid.lastFailure());
        co_return;
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched:
        if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID)) {
            pending->markFailed(*thrown ? classifyFailure(*thrown) : GenerationFailure{});
            pending->failure = paid.lostText();
            pending->checkAgain = true;
            m_chat.drafts().updatePending(*pending);
        }
        co_return;
    }
    m_paidSends.erase(pendingID);
    // Settled in memory only when the disk refused to let its receipt go: the person is told what that means.
    if (m_services.savedWork && m_services.savedWork->settlingUnwritten(*sentID))
        m_chat.showFailure(answeredNotNotedText());
    const std::optional<QString> model = text(*arguments, u"model");
    if (m_services.recordEvent)
        m_services.recordEvent(QStringLiteral("chat_message_sent"), {{QStringLiteral("model"), model.value_or(QString())}});
    m_chat.drafts().setQuote(pendingID, std::nullopt);
    if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID)) {
        pending->sent = true;
        m_chat.drafts().updatePending(*pending);
    }
    const bool shown = m_chat.selected() ? chatID == m_chat.selected()->id : !chatID;
    if (!shown) {
        m_chat.drafts().removePending(pendingID);
        co_return;
    }
    m_chat.setLastCost(quote ? quote->low : std::nullopt);
    co_await m_chat.loadThread({});
    if (alive.expired())
        co_return;
    co_await followTurn();
    if (alive.expired())
        co_return;
    const auto found = std::find_if(m_chat.models().begin(), m_chat.models().end(),
        [&](const Model &each) { return model && each.id == *model; });
    if (found != m_chat.models().end() && found->isFree)
        co_await m_chat.loadModels({});
    if (alive.expired())
        co_return;
    m_chat.drafts().removePending(pendingID);
    co_await m_chat.loadChats(false, {});
}

void ChatSendController::markFailed(const QUuid &id, const std::exception_ptr &failure)
{
    std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id);
    if (!pending)
        return;
    const GenerationFailure classified = classifyFailure(failure);
    pending->failure = classified.message;
    pending->failureKind = classified.kind;
    pending->requiredCredits = classified.required;
    pending->checkAgain = false;
    m_chat.drafts().updatePending(*pending);
}

void ChatSendController::retryPending(QUuid id)
{
    std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id);
    if (!pending)
        return;
    pending->failure.reset();
    pending->failureKind.reset();
    m_chat.drafts().updatePending(*pending);
    start(id, [this, id] { return estimate(id); });
}

void ChatSendController::discardPending(QUuid id)
{
    // A lost delivery's receipt stays kept in Activity: the message may have been taken and charged. While the disk
    // refuses to set it aside, the message stays as it is, held with Check again, and says why: gone from the chat
    // only, it would be back at the next start and a second send of its words would be charged again.
    if (!letLostDeliveryGo(id)) {
        if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id)) {
            pending->failure = notDiscardedText();
            m_chat.drafts().updatePending(*pending);
        }
        return;
    }
    if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id)) {
        // Nothing typed is lost: the text goes back into an empty composer.
        if (m_chat.draftText().isEmpty())
            m_chat.setDraftText(pending->content);
    }
    m_tasks.cancel(id.toString());
    m_chat.drafts().removePending(id);
}

void ChatSendController::sendWithoutBrowser(QUuid id)
{
    if (std::optional<JSONValue::Object> arguments = m_chat.drafts().pendingArguments(id)) {
        if (arguments->erase(QStringLiteral("client_tools")) > 0)
            m_chat.drafts().setPendingArguments(id, std::move(*arguments));
    }
    // Other arguments: this is a new send, priced and numbered anew (not while the held one could not be set aside).
    if (letLostDeliveryGo(id))
        retryPending(id);
}

void ChatSendController::switchToFreeModel(QUuid id, QString modelID)
{
    m_chat.setModelID(modelID);
    if (std::optional<JSONValue::Object> arguments = m_chat.drafts().pendingArguments(id)) {
        arguments->insert_or_assign(QStringLiteral("model"), JSONValue(modelID));
        m_chat.drafts().setPendingArguments(id, std::move(*arguments));
    }
    if (letLostDeliveryGo(id))
        retryPending(id);
}

std::optional<QString> ChatSendController::deliveryOpID(const QUuid &id) const
{
    const auto found = m_paidSends.find(id);
    if (found == m_paidSends.end() || !found->second->receipt())
        return std::nullopt;
    return found->second->receipt()->operationID;
}

PaidCall &ChatSendController::paidSend(const QUuid &id)
{
    std::unique_ptr<PaidCall> &paid = m_paidSends[id];
    if (!paid) {
        paid = std::make_unique<PaidCall>(m_services.savedWork.data(), QString::fromLatin1(kSendRoad),
            id.toString(QUuid::WithoutBraces));
        // A delivery of this message whose answer was lost before (also before a quit) is the one sent again.
        paid->pickUpKept();
        connect(paid.get(), &PaidCall::followedElsewhere, this, [this, id] { heldDeliverySettledElsewhere(id); });
    }
    return *paid;
}

std::optional<QUuid> ChatSendController::heldDeliveryOf(const JSONValue::Object &arguments) const
{
    const std::optional<QString> chatID = text(arguments, u"chat_id");
    const QString content = text(arguments, u"content").value_or(QString()).trimmed();
    const auto images = arguments.find(QStringLiteral("image_urls"));
    const JSONValue noImages{JSONValue::Array()};
    const JSONValue &sentImages = images == arguments.end() ? noImages : images->second;
    for (const PendingChatMessage &pending : m_chat.drafts().pending()) {
        const auto paid = m_paidSends.find(pending.id);
        if (paid == m_paidSends.end() || !paid->second->isLost())
            continue;
        const std::optional<JSONValue::Object> held = m_chat.drafts().pendingArguments(pending.id);
        if (!held || text(*held, u"chat_id") != chatID || text(*held, u"content").value_or(QString()).trimmed() != content)
            continue;
        const auto heldImages = held->find(QStringLiteral("image_urls"));
        if ((heldImages == held->end() ? noImages : heldImages->second) == sentImages)
            return pending.id;
    }
    return std::nullopt;
}

void ChatSendController::heldDeliverySettledElsewhere(const QUuid &id)
{
    const auto found = m_paidSends.find(id);
    if (found == m_paidSends.end() || found->second->isLost() || found->second->isSending())
        return;
    // Let go but still kept (set aside, or another account's now): not settled.
    if (m_services.savedWork) {
        const QString key = id.toString(QUuid::WithoutBraces);
        for (const ConfirmedCallReceipt &receipt : m_services.savedWork->confirmedCallReceipts()) {
            if (receipt.road == QLatin1String(kSendRoad) && receipt.roadKey && receipt.roadKey->startsWith(key))
                return;
        }
    }
    // Asked for again elsewhere (Activity's Check again) and settled there: this message is never sent from here
    // again. Once the thread shows its copy it goes; until then it says where its answer is.
    m_paidSends.erase(found);
    std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id);
    if (!pending)
        return;
    pending->sent = true;
    pending->checkAgain = false;
    pending->failure = applicationText(QStringLiteral("It was asked for again elsewhere; what came of it shows in this chat."));
    pending->failureKind.reset();
    m_chat.drafts().updatePending(*pending);
    if (std::find(m_settledElsewhere.begin(), m_settledElsewhere.end(), id) == m_settledElsewhere.end())
        m_settledElsewhere.push_back(id);
    // Read already while it was settled (the follower reads the thread as it is handed the answer): it may go now.
    settleDeliveredHeld();
    QCoro::connect(m_chat.loadThread({}), this, [](bool) {});
}

bool ChatSendController::letLostDeliveryGo(const QUuid &id)
{
    const auto found = m_paidSends.find(id);
    if (found == m_paidSends.end())
        return true;
    if (found->second->isSending())
        return true; // its answer settles it
    if (!found->second->isLost()) {
        m_paidSends.erase(found); // nothing held
        return true;
    }
    if (!found->second->makeAnother()) {
        // Still held: the disk refused to set it aside, and its bubble says so.
        if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id)) {
            pending->failure = found->second->lostText();
            m_chat.drafts().updatePending(*pending);
        }
        return false;
    }
    m_paidSends.erase(found);
    if (std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id); pending && pending->checkAgain) {
        pending->checkAgain = false;
        m_chat.drafts().updatePending(*pending);
    }
    return true;
}

void ChatSendController::settleDeliveredHeld()
{
    const std::optional<QString> chatID = m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt;
    if (!chatID)
        return;
    // A delivery settled elsewhere whose copy the thread now shows (by the evidence that names it): the thread's
    // message is the one shown, and nothing of it is kept apart any more.
    std::erase_if(m_settledElsewhere, [this, &chatID](const QUuid &id) {
        const std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(id);
        if (!pending)
            return true;
        if (m_chat.drafts().chatID(id) != chatID || !pending->isDelivered(m_chat.messages()))
            return false;
        m_chat.drafts().removePending(id);
        return true;
    });
    std::vector<QUuid> delivered;
    for (const PendingChatMessage &pending : m_chat.drafts().pendingShownIn(chatID, m_chat.messages())) {
        const auto paid = m_paidSends.find(pending.id);
        if (pending.checkAgain && paid != m_paidSends.end() && paid->second->isLost()
            && pending.isDelivered(m_chat.messages()))
            delivered.push_back(pending.id);
    }
    for (const QUuid &id : delivered) {
        // The thread shows the service's copy of a held delivery (its answer lost, or settled before a quit while the
        // disk refused to note it): the service took it, once. Its receipt goes, and the message shows once, as the
        // thread's; nothing is sent again.
        const auto paid = m_paidSends.find(id);
        if (paid == m_paidSends.end())
            continue;
        paid->second->settle();
        m_paidSends.erase(paid);
        m_tasks.cancel(id.toString());
        m_chat.drafts().removePending(id);
    }
    // Its answer, when still under way, is followed as a delivery's is.
    if (!delivered.empty() && m_chat.turn() && m_chat.turn()->isInProgress())
        start(delivered.front(), [this] { return followTurn(); });
}

void ChatSendController::noteDeliveryStart(const QUuid &pendingID)
{
    std::optional<PendingChatMessage> pending = m_chat.drafts().pendingMessage(pendingID);
    if (!pending)
        return;
    // Only the thread of the message's own chat tells its copy; another chat shown now knows nothing of it.
    const std::optional<QString> chatID = m_chat.drafts().chatID(pendingID);
    const std::optional<QString> shown = m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt;
    if (chatID == shown)
        pending->noteDeliveryStart(m_chat.messages());
    else
        pending->knownMessageIDs.reset();
    m_chat.drafts().updatePending(*pending);
}

void ChatSendController::putBackUntaken()
{
    for (const PendingChatMessage &pending : m_chat.drafts().pending()) {
        // Taken by the service, or held by its receipt (which brings it back after a quit): not the draft's.
        if (pending.sent)
            continue;
        const auto paid = m_paidSends.find(pending.id);
        if (paid != m_paidSends.end() && (paid->second->isSending() || paid->second->isLost()))
            continue;
        if (m_services.savedWork) {
            const QString key = pending.id.toString(QUuid::WithoutBraces);
            const std::vector<ConfirmedCallReceipt> &kept = m_services.savedWork->confirmedCallReceipts();
            if (std::any_of(kept.begin(), kept.end(), [&](const ConfirmedCallReceipt &receipt) {
                    return receipt.road == QLatin1String(kSendRoad) && receipt.roadKey == key;
                }))
                continue;
        }
        m_chat.drafts().putBack(m_chat.drafts().chatID(pending.id).value_or(QString()), pending.content);
    }
}

void ChatSendController::pickUpLostDeliveries()
{
    if (!m_services.savedWork)
        return;
    for (const ConfirmedCallReceipt &receipt : m_services.savedWork->confirmedCallReceipts()) {
        // Another account's delivery waits for that account.
        if (receipt.road != QLatin1String(kSendRoad) || !m_services.savedWork->isOfCurrentAccount(receipt))
            continue;
        const QString key = receipt.roadKey.value_or(QString());
        const QUuid id = key.contains(QLatin1Char('#')) ? QUuid() : QUuid::fromString(key);
        if (id.isNull() || m_chat.drafts().pendingMessage(id))
            continue; // set aside (another key), or its message is here
        const JSONValue::Object &sent = receipt.arguments;
        PendingChatMessage message;
        message.id = id;
        message.content = text(sent, u"content").value_or(QString());
        if (const auto images = sent.find(QStringLiteral("image_urls")); images != sent.end() && images->second.asArray()) {
            for (const JSONValue &image : *images->second.asArray()) {
                if (const std::optional<QString> address = image.asString())
                    message.images.push_back(QUrl(*address));
            }
        }
        message.failure = paidCallLostText();
        message.failureKind = GenerationFailure::Kind::disconnected;
        message.checkAgain = true;
        // What names the service's copy: the ids known when its delivery began, kept on the receipt, and the
        // operation id it went under. A receipt that kept no ids is settled only by the answer to Check again.
        message.knownMessageIDs = knownMessagesOf(receipt);
        message.operationID = receipt.operationID;
        // Its arguments as they went (the chat they belong to shows it); Check again sends the receipt itself.
        m_chat.drafts().addPending(message, sent);
        m_chat.drafts().setQuote(id, SendQuote{receipt.expectedCost, std::nullopt, receipt.operationID});
        paidSend(id);
    }
}

QCoro::Task<> ChatSendController::followTurn()
{
    const std::weak_ptr<bool> alive = m_alive;
    const std::optional<QString> chatID = m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt;
    for (int pass = 0; pass < kFollowPasses; ++pass) {
        const bool live = m_chat.stream().state() == ChatStreamClient::State::Live;
        if (m_services.sleeper) {
            const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
            try {
                co_await sleeper->sleepFor(live ? 3000ms : 800ms, m_cancel.token());
            } catch (const CancellationError &) {
                co_return;
            }
        }
        if (alive.expired())
            co_return;
        const std::optional<QString> now = m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt;
        if (now != chatID)
            co_return;
        co_await m_chat.loadThread({});
        if (alive.expired())
            co_return;
        if (!m_chat.turn() || !m_chat.turn()->isInProgress())
            co_return;
    }
}

void ChatSendController::trackChatJobs()
{
    if (!m_services.trackJob)
        return;
    const std::vector<Message> &messages = m_chat.messages();
    for (std::size_t index = 0; index < messages.size(); ++index) {
        const Message &message = messages[index];
        if (!message.job)
            continue;
        if (message.generation && message.generation->state == QLatin1String("generating")) {
            QString prompt;
            for (std::size_t back = index + 1; back-- > 0;) {
                if (messages[back].proposal) {
                    prompt = messages[back].proposal->prompt;
                    break;
                }
            }
            m_services.trackJob(*message.job, prompt);
        } else if (message.proposal && message.proposal->status == QLatin1String("started")) {
            const bool generationLater = std::any_of(messages.begin() + std::ptrdiff_t(index) + 1, messages.end(),
                [](const Message &each) { return each.generation.has_value(); });
            if (!generationLater)
                m_services.trackJob(*message.job, message.proposal->prompt);
        }
    }
}

bool ChatSendController::offersClientTools() const
{
    return m_services.toolAccepts && m_services.toolAccepts(QStringLiteral("chat_send"), QStringLiteral("client_tools"));
}

bool ChatSendController::canStop() const
{
    return m_chat.selected() && m_chat.turn() && m_chat.turn()->isInProgress() && m_services.offersTool
        && m_services.offersTool(QStringLiteral("chat_cancel"));
}

void ChatSendController::stopAnswer()
{
    // The answer's calls on this computer end at once (a connected service's server told) and are never run again,
    // before the service hears of the Stop.
    if (ChatClientTools *tools = m_chat.clientTools())
        tools->stopAnswer();
    // Each press its own call: presses are not merged.
    m_tasks.start(QStringLiteral("stop-") + QUuid::createUuid().toString(), [this](CancellationToken) { return runStop(); });
}

QString ChatSendController::openTurnID() const
{
    return m_chat.turn() ? m_chat.turn()->id : QString();
}

QCoro::Task<std::optional<QString>> ChatSendController::sendStop(QString chatID, QString turnID)
{
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chatID));
    if (!turnID.isEmpty() && m_services.toolAccepts
        && m_services.toolAccepts(QStringLiteral("chat_cancel"), QStringLiteral("turn_id")))
        arguments.emplace(QStringLiteral("turn_id"), JSONValue(turnID));
    std::optional<QString> failure;
    try {
        (void)co_await m_chat.callTool(QStringLiteral("chat_cancel"), std::move(arguments), kEstimateTimeout);
    } catch (...) {
        failure = classifyFailure(std::current_exception()).message;
    }
    co_return failure;
}

QCoro::Task<> ChatSendController::runStop()
{
    if (!m_chat.selected())
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    ++m_stopsRunning;
    const std::optional<QString> failure = co_await sendStop(m_chat.selected()->id, openTurnID());
    if (alive.expired())
        co_return;
    --m_stopsRunning;
    if (failure)
        m_chat.showFailure(*failure, [this] { stopAnswer(); });
    if (!co_await m_chat.loadThread({}) && !alive.expired())
        emit m_chat.threadChanged();
}

QCoro::Task<> ChatSendController::stopAnswerForQuit(std::function<QCoro::Task<>()> settled)
{
    const std::weak_ptr<bool> alive = m_alive;
    // Asked before the calls stop: a turn that waited only for them is over for the program from then on.
    const bool tellService = canStop();
    const QString chatID = m_chat.selected() ? m_chat.selected()->id : QString();
    const QString turnID = openTurnID();
    if (ChatClientTools *tools = m_chat.clientTools())
        tools->stopAnswer(ClientToolStop::closing);
    if (tellService) {
        // The program is closing: a failure is not shown; the call stays stopped here all the same.
        (void)co_await sendStop(chatID, turnID);
        if (alive.expired())
            co_return;
    }
    if (ChatClientTools *tools = m_chat.clientTools())
        co_await tools->serviceCallsEnded(std::move(settled));
}

void ChatSendController::tellLeftAnswerStopped(QString chatID, QString turnID)
{
    if (chatID.isEmpty() || !m_services.offersTool || !m_services.offersTool(QStringLiteral("chat_cancel")))
        return;
    m_tasks.start(QStringLiteral("stop-") + QUuid::createUuid().toString(),
        [this, chatID, turnID](CancellationToken) { return runLeftStop(chatID, turnID); });
}

QCoro::Task<> ChatSendController::runLeftStop(QString chatID, QString turnID)
{
    const std::weak_ptr<bool> alive = m_alive;
    ++m_stopsRunning;
    (void)co_await sendStop(std::move(chatID), std::move(turnID));
    if (alive.expired())
        co_return;
    --m_stopsRunning;
    // What waited for the stop to go (Send) is offered again.
    emit m_chat.threadChanged();
}

} // namespace tessary::GeneralChat
