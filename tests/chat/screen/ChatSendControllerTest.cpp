// The road of one general chat message over a fake of the chat tools: the arguments by schema, the price rule and
// its question, the delivery under one op_id (kept after a lost answer, renewed after a refusal), a started estimate
// followed and never delivered, a new chat made first and opened only while its draft is still shown, and the turn
// followed until it ends or for 400 passes.
#include "Tessary/chat/screen/ChatSendController.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;

namespace {

void turns(int count = 30)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

JSONValue::Object object(const char *json)
{
    const JSONValue value = JSONValue::parse(QByteArray(json));
    return value.asObject() ? *value.asObject() : JSONValue::Object();
}

struct SendFixture {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock);
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    JSONValue::Object estimate = object(R"({"cost_credits": 4, "op_id": "op-1"})");
    // Failures of the next confirmed sends, in order.
    std::deque<std::exception_ptr> deliveryFaults;
    // Answers of the next confirmed sends that are not the usual one, in order.
    std::deque<JSONValue::Object> deliveryAnswers;
    QString turnStatus = QStringLiteral("complete");
    // The thread holds the person's "Hello" after the first one (a delivery the service took), written at
    // `helloWrittenAt` when one is given.
    bool threadHoldsHello = false;
    std::optional<QDateTime> helloWrittenAt;
    // Runs as a confirmed send arrives, before it is answered (the disk starts refusing, say).
    std::function<void()> beforeDeliveryAnswers;
    int reads = 0;
    std::optional<std::function<void()>> beforeCreateAnswers;
    std::unique_ptr<GeneralChatController> controller;
    ChatSendController *sending = nullptr;
    std::vector<std::pair<QString, QVariantMap>> events;

    // With `saved`, the paid road keeps its receipts there; with `kept`, the chat keeps its settings and drafts there
    // (a new fixture on the same store is the program started again).
    explicit SendFixture(SavedWork *saved = nullptr, std::shared_ptr<Defaults> kept = {})
    {
        GeneralChatController::Services services;
        services.callTool = [this](QString name, JSONValue::Object arguments, double) -> QCoro::Task<JSONValue::Object> {
            calls.emplace_back(name, arguments);
            if (name == QLatin1String("chat_list"))
                co_return object(R"({"chats": [{"chat_id": "c1", "title": "Harbour", "messages": 1},
                    {"chat_id": "new", "title": "New Chat", "messages": 0}]})");
            if (name == QLatin1String("chat_models"))
                co_return object(R"({"models": [{"id": "deep", "label": "Deep", "default": true}]})");
            if (name == QLatin1String("chat_read")) {
                ++reads;
                JSONValue::Object page = threadHoldsHello
                    ? object(R"({"messages": [{"id": "m1", "role": "user", "content": "Hi"},
                          {"id": "m2", "role": "user", "content": "Hello"}]})")
                    : object(R"({"messages": [{"id": "m1", "role": "user", "content": "Hi"}]})");
                if (threadHoldsHello && helloWrittenAt) {
                    JSONValue::Array messages = *page.at(QStringLiteral("messages")).asArray();
                    JSONValue::Object hello = *messages[1].asObject();
                    hello.insert_or_assign(QStringLiteral("created_at"),
                        JSONValue(helloWrittenAt->toUTC().toString(Qt::ISODateWithMs)));
                    messages[1] = JSONValue(hello);
                    page.insert_or_assign(QStringLiteral("messages"), JSONValue(messages));
                }
                JSONValue::Object turn{{QStringLiteral("id"), JSONValue(QStringLiteral("t1"))},
                    {QStringLiteral("status"), JSONValue(turnStatus)}};
                page.emplace(QStringLiteral("turn"), JSONValue(turn));
                co_return page;
            }
            if (name == QLatin1String("chat_create")) {
                if (beforeCreateAnswers)
                    (*beforeCreateAnswers)();
                co_return object(R"({"chat_id": "new"})");
            }
            if (name == QLatin1String("chat_send")) {
                if (!arguments.contains(QStringLiteral("confirm")))
                    co_return JSONValue::Object(estimate);
                if (beforeDeliveryAnswers)
                    beforeDeliveryAnswers();
                if (!deliveryFaults.empty()) {
                    const std::exception_ptr fault = deliveryFaults.front();
                    deliveryFaults.pop_front();
                    std::rethrow_exception(fault);
                }
                if (!deliveryAnswers.empty()) {
                    JSONValue::Object answer = deliveryAnswers.front();
                    deliveryAnswers.pop_front();
                    co_return answer;
                }
                co_return object(R"({"turn_id": "t1", "status": "running"})");
            }
            co_return JSONValue::Object();
        };
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
        services.defaults = kept ? std::move(kept) : std::make_shared<MemoryDefaults>();
        services.sleeper = sleeper;
        services.clock = clock;
        controller = std::make_unique<GeneralChatController>(std::move(services));
        ChatSendController::Services send;
        send.options = [] {
            SendOptions options;
            options.language = QStringLiteral("en");
            return options;
        };
        send.recordEvent = [this](const QString &event, const QVariantMap &properties) {
            events.emplace_back(event, properties);
        };
        send.sleeper = sleeper;
        send.savedWork = saved;
        sending = new ChatSendController(*controller, std::move(send), controller.get());
        controller->appear();
        waitUntil([this] { return controller->selected().has_value() && !controller->loadingThread(); },
            std::chrono::seconds(5));
        turns();
    }

    ~SendFixture()
    {
        controller->disappear();
        controller.reset();
        turns();
    }

    [[nodiscard]] std::vector<JSONValue::Object> sends(bool confirmed) const
    {
        std::vector<JSONValue::Object> found;
        for (const auto &[name, arguments] : calls) {
            if (name == QLatin1String("chat_send") && arguments.contains(QStringLiteral("confirm")) == confirmed)
                found.push_back(arguments);
        }
        return found;
    }

    void type(const char *text)
    {
        controller->setDraftText(QString::fromUtf8(text));
        (void)test::run(controller->send(*controller));
        turns();
    }
};

// "Hello" sent at 4 cr under "op-held" and its answer lost: its delivery is held, its receipt kept.
void holdADelivery(SendFixture &fixture)
{
    fixture.estimate = object(R"({"cost_credits": 4, "op_id": "op-held"})");
    fixture.deliveryFaults.push_back(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("gone"))));
    fixture.type("Hello");
    ASSERT_EQ(fixture.controller->drafts().pending().size(), 1u);
    ASSERT_TRUE(fixture.controller->drafts().pending()[0].checkAgain);
}

} // namespace

TEST(ChatSendRules, TheArgumentsNameOnlyWhatTheSchemaLists)
{
    SendOptions none;
    const std::optional<JSONValue::Object> plain = chatSendArguments(QStringLiteral("  Hi there \n"),
        QStringLiteral("c1"), false, QStringLiteral("deep"),
        {ChatAttachment{QUrl(QStringLiteral("file:///a.png")), QUrl(QStringLiteral("https://media.example/a.png"))},
            ChatAttachment{QUrl(QStringLiteral("file:///b.png")), std::nullopt}},
        none);
    ASSERT_TRUE(plain);
    EXPECT_EQ(JSONValue(*plain), JSONValue(object(R"({"content": "Hi there", "chat_id": "c1", "model": "deep",
        "image_urls": ["https://media.example/a.png"]})")));

    SendOptions all;
    all.accepts = [](const QString &) { return true; };
    all.language = QStringLiteral("de");
    all.connections = [] { return JSONValue(JSONValue::Array{JSONValue(QStringLiteral("svc"))}); };
    all.clientTools = [] { return std::vector<JSONValue>{JSONValue(QStringLiteral("tool"))}; };
    const std::optional<JSONValue::Object> full
        = chatSendArguments(QStringLiteral("Hi"), std::nullopt, true, std::nullopt, {}, all);
    ASSERT_TRUE(full);
    EXPECT_EQ(JSONValue(*full), JSONValue(object(R"({"content": "Hi", "lang": "de",
        "cards": ["film_handoff", "connection_handoff"], "connections": ["svc"], "local_servers": true,
        "client_tools": ["tool"]})")));
    // Without connections in the schema there is no connection card; an empty tool list is no key.
    SendOptions some = all;
    some.accepts = [](const QString &property) { return property != QLatin1String("connections"); };
    some.clientTools = [] { return std::vector<JSONValue>{}; };
    const JSONValue::Object partial = *chatSendArguments(QStringLiteral("Hi"), QStringLiteral("c1"), false,
        std::nullopt, {}, some);
    EXPECT_EQ(partial.at(QStringLiteral("cards")), object(R"({"a": ["film_handoff"]})").at(QStringLiteral("a")));
    EXPECT_FALSE(partial.contains(QStringLiteral("client_tools")));
    EXPECT_FALSE(partial.contains(QStringLiteral("connections")));

    EXPECT_FALSE(chatSendArguments(QStringLiteral("   "), QStringLiteral("c1"), false, std::nullopt, {}, none));
    EXPECT_FALSE(chatSendArguments(QStringLiteral("Hi"), std::nullopt, false, std::nullopt, {}, none));
}

TEST(ChatSendRules, ThePriceDecidesWhetherThePersonIsAsked)
{
    struct Case {
        const char *reply;
        bool sendsFree;
        SendDecision decision;
        std::optional<double> low;
    };
    const Case cases[] = {
        {R"({"cost_credits": 199.99})", false, SendDecision::deliver, 199.99},
        {R"({"cost_credits": 200})", false, SendDecision::confirm, 200},
        {R"({"cost_credits": 150, "typical_high_credits": 240})", false, SendDecision::confirm, 150},
        {R"({"estimate_credits": 260})", false, SendDecision::confirm, 260},
        {R"({"expected_cost": 300, "typical_high_credits": 180})", false, SendDecision::deliver, 300},
        {R"({"cost_credits": "210"})", false, SendDecision::confirm, 210},
        {R"({"cost_credits": " 210"})", false, SendDecision::confirmWithoutPrice, std::nullopt},
        {R"({"cost_credits": "NaN"})", false, SendDecision::confirmWithoutPrice, std::nullopt},
        {R"({"cost_credits": -5})", false, SendDecision::confirmWithoutPrice, std::nullopt},
        {R"({})", false, SendDecision::confirmWithoutPrice, std::nullopt},
        {R"({})", true, SendDecision::deliver, std::nullopt},
        {R"({"cost_credits": 0})", false, SendDecision::deliver, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        const SendEstimate estimate = readSendEstimate(object(c.reply));
        EXPECT_EQ(estimate.quote.low, c.low);
        EXPECT_FALSE(estimate.started);
        EXPECT_EQ(sendDecision(estimate.quote, c.sendsFree), c.decision);
    }
    EXPECT_TRUE(readSendEstimate(object(R"({"turn_id": "t9"})")).started);
    EXPECT_TRUE(readSendEstimate(object(R"({"started": true, "cost_credits": 900})")).started);
    EXPECT_EQ(readSendEstimate(object(R"({"op_id": 42})")).quote.opID, QStringLiteral("42"));

    // The figures are those of the expected cost sent, fractions and all.
    EXPECT_EQ(confirmSendLabel(SendQuote{150.0, 240.0, {}}, QStringLiteral("en")),
        QStringLiteral("Send · from 150 cr, up to 240 cr"));
    EXPECT_EQ(confirmSendLabel(SendQuote{260.0, std::nullopt, {}}, QStringLiteral("en")), QStringLiteral("Send · from 260 cr"));
    EXPECT_EQ(confirmSendLabel(SendQuote{260.0, 260.0, {}}, QStringLiteral("en")), QStringLiteral("Send · from 260 cr"));
    EXPECT_EQ(confirmSendLabel(SendQuote{212.5, std::nullopt, {}}, QStringLiteral("en")), QStringLiteral("Send · from 212.5 cr"));
    EXPECT_EQ(confirmSendLabel(SendQuote{12.5, 250.0, {}}, QStringLiteral("en")),
        QStringLiteral("Send · from 12.5 cr, up to 250 cr"));
    EXPECT_EQ(confirmSendLabel(std::nullopt, QStringLiteral("en")), QStringLiteral("Send · Price unknown"));
    EXPECT_EQ(sendPaidQuote(SendQuote{12.5, 20.0, QStringLiteral("op-7")}), (PaidCallQuote{12.5, QStringLiteral("op-7"), 20.0}));
    EXPECT_EQ(sendPaidQuote(SendQuote{std::nullopt, std::nullopt, QString()}), (PaidCallQuote{0, std::nullopt, std::nullopt}));

    EXPECT_TRUE(isAmbiguousSendFailure(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("gone")))));
    EXPECT_TRUE(isAmbiguousSendFailure(std::make_exception_ptr(MCPClientError::invalidResponse())));
    EXPECT_FALSE(isAmbiguousSendFailure(std::make_exception_ptr(std::runtime_error("Not enough credits"))));

    EXPECT_EQ(createdChatID(object(R"({"chat_id": 7})")), QStringLiteral("7"));
    EXPECT_EQ(createdChatID(object(R"({"chat": {"chat_id": "c9"}})")), QStringLiteral("c9"));
    EXPECT_FALSE(createdChatID(object(R"({})")));
}

TEST(ChatSendController, ADearMessageWaitsForTheQuestionAndCancelPutsItsTextBack)
{
    SendFixture fixture;
    fixture.estimate = object(R"({"cost_credits": 250, "typical_high_credits": 320, "op_id": "op-dear"})");
    fixture.type("Write me a whole film");
    ChatDraftStore &drafts = fixture.controller->drafts();
    ASSERT_EQ(drafts.pending().size(), 1u);
    EXPECT_TRUE(drafts.confirmingSend());
    EXPECT_EQ(fixture.sending->confirmLabel(), QStringLiteral("Send · from 250 cr, up to 320 cr"));
    EXPECT_TRUE(fixture.sends(true).empty());
    EXPECT_TRUE(fixture.controller->draftText().isEmpty());

    fixture.sending->cancelConfirmation();
    turns();
    EXPECT_TRUE(drafts.pending().empty());
    EXPECT_FALSE(drafts.confirmingSend());
    EXPECT_EQ(fixture.controller->draftText(), QStringLiteral("Write me a whole film"));
    EXPECT_TRUE(fixture.sends(true).empty());

    // Asked again and confirmed: one delivery with the quote's price and op_id.
    fixture.type("Write me a whole film");
    fixture.sending->confirmSend();
    waitUntil([&] { return fixture.controller->drafts().pending().empty(); }, std::chrono::seconds(5));
    ASSERT_EQ(fixture.sends(true).size(), 1u);
    const JSONValue::Object sent = fixture.sends(true)[0];
    EXPECT_EQ(sent.at(QStringLiteral("expected_cost")).asNumber(), 250);
    EXPECT_EQ(sent.at(QStringLiteral("op_id")).asString(), QStringLiteral("op-dear"));
    EXPECT_EQ(sent.at(QStringLiteral("chat_id")).asString(), QStringLiteral("c1"));
    EXPECT_EQ(fixture.controller->lastCost(), 250);
    ASSERT_EQ(fixture.events.size(), 1u);
    EXPECT_EQ(fixture.events[0].first, QStringLiteral("chat_message_sent"));
}

TEST(ChatSendController, ALostAnswerIsRetriedUnderTheSameOpIdAndARefusalIsPricedAgain)
{
    SendFixture fixture;
    fixture.estimate = object(R"({"cost_credits": 4})"); // no op_id from the service: one is made and kept
    fixture.deliveryFaults.push_back(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("gone"))));
    fixture.type("Hello");
    ChatDraftStore &drafts = fixture.controller->drafts();
    ASSERT_EQ(drafts.pending().size(), 1u);
    ASSERT_TRUE(drafts.pending()[0].failure);
    const QUuid id = drafts.pending()[0].id;
    ASSERT_EQ(fixture.sends(true).size(), 1u);
    const QString first = fixture.sends(true)[0].at(QStringLiteral("op_id")).asString().value_or(QString());
    EXPECT_EQ(first.size(), 36);
    // Held by the paid road: the lost text, Check again, the op_id it carried.
    EXPECT_EQ(drafts.pending()[0].failure, paidCallLostText());
    EXPECT_TRUE(drafts.pending()[0].checkAgain);
    EXPECT_EQ(fixture.sending->deliveryOpID(id), first);

    fixture.sending->retryPending(id);
    waitUntil([&] { return drafts.pending().empty(); }, std::chrono::seconds(5));
    ASSERT_EQ(fixture.sends(true).size(), 2u);
    EXPECT_EQ(fixture.sends(true)[1].at(QStringLiteral("op_id")).asString(), first);
    EXPECT_EQ(fixture.sends(false).size(), 1u) << "a repeat of an unknown outcome is not priced again";

    // A refusal: the retry asks for a price again and carries the new op_id.
    fixture.estimate = object(R"({"cost_credits": 4, "op_id": "op-a"})");
    fixture.deliveryFaults.push_back(std::make_exception_ptr(std::runtime_error("The price changed")));
    fixture.type("Again");
    ASSERT_EQ(drafts.pending().size(), 1u);
    ASSERT_TRUE(drafts.pending()[0].failure);
    EXPECT_EQ(drafts.pending()[0].failure, QStringLiteral("The price changed"));
    EXPECT_FALSE(drafts.pending()[0].checkAgain);
    EXPECT_FALSE(fixture.sending->deliveryOpID(drafts.pending()[0].id));
    fixture.estimate = object(R"({"cost_credits": 5, "op_id": "op-b"})");
    fixture.sending->retryPending(drafts.pending()[0].id);
    waitUntil([&] { return drafts.pending().empty(); }, std::chrono::seconds(5));
    ASSERT_EQ(fixture.sends(true).size(), 4u);
    EXPECT_EQ(fixture.sends(true)[2].at(QStringLiteral("op_id")).asString(), QStringLiteral("op-a"));
    EXPECT_EQ(fixture.sends(true)[3].at(QStringLiteral("op_id")).asString(), QStringLiteral("op-b"));
    EXPECT_EQ(fixture.sends(true)[3].at(QStringLiteral("expected_cost")).asNumber(), 5);
    EXPECT_EQ(fixture.sends(false).size(), 3u);
}

// A held delivery (its answer lost) whose Discard the disk refuses stays held and says so, its words not put back;
// the same words sent again check that delivery under its op id and are charged once, never as a second message.
TEST(ChatSendController, AHeldDeliveryTheDiskKeepsIsCheckedWhenTheSameWordsAreSentAgain)
{
    test::ModelFixture model;
    std::unique_ptr<AppModel> app = model.makeModel();
    SavedWork &saved = app->savedWork();
    SendFixture fixture(&saved);
    ASSERT_NO_FATAL_FAILURE(holdADelivery(fixture));
    ChatDraftStore &drafts = fixture.controller->drafts();
    const QUuid id = drafts.pending()[0].id;
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u);

    // The receipts file's place taken by a folder: nothing can be set aside.
    const QString receipts = saved.confirmedCallReceiptStore().fileURL();
    ASSERT_TRUE(QFile::remove(receipts));
    ASSERT_TRUE(QDir().mkpath(receipts));
    fixture.sending->discardPending(id);
    turns();
    ASSERT_EQ(drafts.pending().size(), 1u) << "kept: it is still held";
    EXPECT_EQ(drafts.pending()[0].id, id);
    EXPECT_TRUE(drafts.pending()[0].checkAgain);
    EXPECT_EQ(drafts.pending()[0].failure, QStringLiteral("It could not be discarded: the disk refused the save. It "
                                                          "stays held: Check again asks for it as it was sent, without "
                                                          "paying twice."));
    EXPECT_TRUE(fixture.controller->draftText().isEmpty()) << "its words stay with it, not in the composer";
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u);
    EXPECT_FALSE(isSetAsidePaidReceipt(saved.confirmedCallReceipts().front()));
    ASSERT_TRUE(QDir(receipts).removeRecursively());

    // The same words again: the held delivery goes again as it went; no new price, no second message.
    fixture.type("Hello");
    waitUntil([&] { return drafts.pending().empty(); }, std::chrono::seconds(5));
    EXPECT_TRUE(drafts.pending().empty());
    ASSERT_EQ(fixture.sends(true).size(), 2u);
    EXPECT_EQ(JSONValue(fixture.sends(true)[1]), JSONValue(fixture.sends(true)[0])) << "the same call again";
    EXPECT_EQ(fixture.sends(false).size(), 1u);
    EXPECT_TRUE(saved.confirmedCallReceipts().empty()) << "settled";
}

// A held delivery checked from elsewhere (Activity's Check again sends its receipt) and answered there is settled
// here: it is never sent from the chat again, and goes once the thread shows the service's copy.
TEST(ChatSendController, AHeldDeliveryAnsweredElsewhereIsNeverSentFromTheChat)
{
    test::ModelFixture model;
    std::unique_ptr<AppModel> app = model.makeModel();
    SavedWork &saved = app->savedWork();
    SendFixture fixture(&saved);
    ASSERT_NO_FATAL_FAILURE(holdADelivery(fixture));
    ChatDraftStore &drafts = fixture.controller->drafts();
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u);

    int sentElsewhere = 0;
    fixture.threadHoldsHello = true;
    const PaidCallOutcome outcome = test::run(sendPaidReceipt(&saved, saved.confirmedCallReceipts().front(),
        [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
            ++sentElsewhere;
            co_return;
        }));
    ASSERT_EQ(outcome.end, PaidCallEnd::answered);
    EXPECT_EQ(sentElsewhere, 1);
    // Once the thread shows the service's copy, the message is the thread's: nothing of it is kept apart or held.
    EXPECT_TRUE(waitUntil([&] { return drafts.pending().empty(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(drafts.pendingShownIn(fixture.controller->selected()->id, fixture.controller->messages()).empty())
        << "the thread shows the service's copy";
    EXPECT_TRUE(saved.confirmedCallReceipts().empty());
    EXPECT_EQ(fixture.sends(true).size(), 1u) << "sent from the chat only the first time";
}

// A delivery answered while the disk refuses to let its receipt go is settled in memory only: the chat says so; after
// a restart on the same folders its receipt is found again as a held delivery, and once the thread shows the
// service's copy the message shows once, as the thread's, its receipt settled and nothing sent again.
TEST(ChatSendController, ADeliveryAnsweredWhileTheDiskRefusedShowsOnceAfterARestart)
{
    test::ModelFixture model;
    std::unique_ptr<AppModel> app = model.makeModel();
    QString receipts;
    QByteArray onDisk;
    QDateTime sentAt;
    {
        SendFixture fixture(&app->savedWork());
        receipts = app->savedWork().confirmedCallReceiptStore().fileURL();
        // The receipt is written before the delivery goes; the disk refuses from then on (the file's place taken by
        // a folder), and what it held stays as it was: a refused whole-file write leaves the old file whole.
        fixture.beforeDeliveryAnswers = [&] {
            sentAt = app->savedWork().confirmedCallReceipts().front().createdAt;
            QFile file(receipts);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            onDisk = file.readAll();
            file.close();
            ASSERT_TRUE(QFile::remove(receipts));
            ASSERT_TRUE(QDir().mkpath(receipts));
        };
        fixture.type("Hello");
        waitUntil([&] { return fixture.controller->drafts().pending().empty(); }, std::chrono::seconds(5));
        EXPECT_TRUE(app->savedWork().confirmedCallReceipts().empty()) << "settled here";
        EXPECT_EQ(fixture.controller->error(), QStringLiteral("Your message was answered, but the disk refused to note "
                                                              "it. Nothing more is charged for it; if Vemaris closes "
                                                              "before it can note it, Activity lists it as waiting "
                                                              "until this chat is opened again."));
        EXPECT_EQ(fixture.sends(true).size(), 1u);
    }
    ASSERT_TRUE(QDir(receipts).removeRecursively());
    {
        QFile file(receipts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(onDisk), onDisk.size());
    }
    app.reset();

    // Started again on the same folders: the receipt in the file comes back as a held delivery.
    std::unique_ptr<AppModel> again = model.makeModel();
    again->savedWork().restoreQueues();
    ASSERT_EQ(again->savedWork().confirmedCallReceipts().size(), 1u) << "the file kept it";
    ASSERT_TRUE(sentAt.isValid());
    {
        SendFixture after(&again->savedWork());
        const auto shown = [&] {
            const std::optional<QString> chat = after.controller->selected()
                ? std::optional(after.controller->selected()->id)
                : std::nullopt;
            return after.controller->drafts().pendingShownIn(chat, after.controller->messages());
        };
        ASSERT_EQ(shown().size(), 1u) << "held while the thread does not show it";
        EXPECT_TRUE(shown().front().checkAgain);
        after.threadHoldsHello = true;
        // The service's clock ten minutes behind this computer's: its copy is told by its id, not by its date.
        after.helloWrittenAt = sentAt.addSecs(-600);
        (void)test::run(after.controller->loadThread({}));
        turns();
        EXPECT_TRUE(shown().empty()) << "shown once, as the thread's";
        EXPECT_TRUE(again->savedWork().confirmedCallReceipts().empty()) << "settled, and written now";
        EXPECT_TRUE(after.sends(true).empty()) << "nothing sent again";
    }

    // A held delivery the thread does not show stays held with Check again.
    SendFixture held(&again->savedWork());
    ASSERT_NO_FATAL_FAILURE(holdADelivery(held));
    (void)test::run(held.controller->loadThread({}));
    turns();
    ASSERT_EQ(held.controller->drafts().pending().size(), 1u);
    EXPECT_TRUE(held.controller->drafts().pending()[0].checkAgain);
    EXPECT_EQ(again->savedWork().confirmedCallReceipts().size(), 1u);
}

// The program ends while a message is not yet the service's: its words are back in its chat's draft, before what was
// typed since, at the next start. One the service took, or whose delivery is held (its receipt brings it back with
// Check again), stays out of the draft.
TEST(ChatSendController, WhatTheServiceNeverTookIsBackInItsChatsDraftAtTheNextStart)
{
    struct Case {
        const char *name;
        const char *estimate;
        std::optional<JSONValue::Object> answer;
        bool lost;
        bool putBack;
    };
    const Case cases[] = {
        {"waiting on its price question", R"({"cost_credits": 250, "op_id": "op-1"})", std::nullopt, false, true},
        {"not taken by the service", R"({"cost_credits": 4, "op_id": "op-1"})", object(R"({"accepted": false})"), false, true},
        {"held, its answer lost", R"({"cost_credits": 4, "op_id": "op-1"})", std::nullopt, true, false},
        {"delivered", R"({"cost_credits": 4, "op_id": "op-1"})", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = std::make_shared<MemoryDefaults>();
        {
            SendFixture fixture(nullptr, kept);
            fixture.estimate = object(c.estimate);
            if (c.answer)
                fixture.deliveryAnswers.push_back(*c.answer);
            if (c.lost)
                fixture.deliveryFaults.push_back(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("gone"))));
            fixture.type("Hello");
            ASSERT_EQ(fixture.controller->draftText(), QString()) << "the composer is empty once it is sent";
            fixture.controller->setDraftText(QStringLiteral("And the gulls"));
        }
        SendFixture again(nullptr, kept);
        ASSERT_EQ(again.controller->selected()->id, QStringLiteral("c1"));
        EXPECT_EQ(again.controller->draftText(),
            c.putBack ? QStringLiteral("Hello\n\nAnd the gulls") : QStringLiteral("And the gulls"));
        EXPECT_TRUE(again.controller->drafts().pending().empty());
    }
}

// "Hello" held (its answer lost) in a chat whose thread held an earlier "Hello" already, confirmed there or while
// another chat is shown (whose thread knows nothing of it); after a restart the receipt brings it back, and the thread
// read again (the earlier "Hello" dated after the receipt, the service's clock ahead) does not let it go: only a copy
// the ids known at the send do not name would.
TEST(ChatSendController, AHeldDeliveryAfterARestartIsNotTakenForAnEarlierMessageOfTheSameWords)
{
    for (const bool otherChatShown : {false, true}) {
        SCOPED_TRACE(otherChatShown ? "confirmed while another chat is shown" : "confirmed in its chat");
        test::ModelFixture model;
        std::unique_ptr<AppModel> app = model.makeModel();
        QDateTime written;
        {
            SendFixture fixture(&app->savedWork());
            fixture.threadHoldsHello = true;
            ASSERT_TRUE(test::run(fixture.controller->loadThread({})));
            fixture.estimate = object(R"({"cost_credits": 250, "op_id": "op-held"})");
            fixture.deliveryFaults.push_back(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("gone"))));
            fixture.type("Hello");
            ASSERT_TRUE(fixture.controller->drafts().confirmingSend());
            if (otherChatShown) {
                // The other chat's thread holds only "Hi".
                fixture.threadHoldsHello = false;
                fixture.controller->requestOpen(fixture.controller->chats().back());
                ASSERT_TRUE(waitUntil([&] { return fixture.controller->selected()->id == QStringLiteral("new")
                                               && !fixture.controller->loadingThread(); }, std::chrono::seconds(5)));
            }
            fixture.sending->confirmSend();
            turns();
            ASSERT_EQ(app->savedWork().confirmedCallReceipts().size(), 1u);
            ASSERT_TRUE(fixture.controller->drafts().pending()[0].checkAgain);
            written = app->savedWork().confirmedCallReceipts().front().createdAt;
        }
        app.reset();
        std::unique_ptr<AppModel> again = model.makeModel();
        again->savedWork().restoreQueues();
        ASSERT_EQ(again->savedWork().confirmedCallReceipts().size(), 1u);
        SendFixture after(&again->savedWork());
        after.threadHoldsHello = true;
        after.helloWrittenAt = written.addSecs(300);
        ASSERT_TRUE(test::run(after.controller->loadThread({})));
        turns();
        ASSERT_EQ(after.controller->selected()->id, QStringLiteral("c1"));
        const std::vector<PendingChatMessage> shown
            = after.controller->drafts().pendingShownIn(after.controller->selected()->id, after.controller->messages());
        ASSERT_EQ(shown.size(), 1u) << "still held";
        EXPECT_TRUE(shown.front().checkAgain);
        EXPECT_EQ(again->savedWork().confirmedCallReceipts().size(), 1u);
        EXPECT_TRUE(after.sends(true).empty());
    }
}

TEST(ChatSendController, AnAnswerNamingAnotherRequestIsHeldForCheckAgainUnderTheSentOpId)
{
    SendFixture fixture;
    fixture.estimate = object(R"({"cost_credits": 6, "op_id": "op-mine"})");
    fixture.deliveryAnswers.push_back(object(R"({"turn_id": "t1", "op_id": "op-other"})"));
    fixture.type("Hello there");
    ChatDraftStore &drafts = fixture.controller->drafts();
    ASSERT_EQ(drafts.pending().size(), 1u);
    EXPECT_TRUE(drafts.pending()[0].checkAgain);
    ASSERT_TRUE(drafts.pending()[0].failure);
    EXPECT_NE(drafts.pending()[0].failure, paidCallLostText()) << "it says what was wrong with the answer";
    EXPECT_FALSE(fixture.controller->lastCost()) << "not taken in as a delivery";

    fixture.sending->retryPending(drafts.pending()[0].id);
    waitUntil([&] { return drafts.pending().empty(); }, std::chrono::seconds(5));
    ASSERT_EQ(fixture.sends(true).size(), 2u);
    EXPECT_EQ(JSONValue(fixture.sends(true)[1]), JSONValue(fixture.sends(true)[0])) << "the same call again";
    EXPECT_EQ(fixture.sends(false).size(), 1u);
}

TEST(ChatSendController, AStartedEstimateIsFollowedAndNeverDelivered)
{
    SendFixture fixture;
    fixture.estimate = object(R"({"started": true, "turn_id": "t1", "cost_credits": 500})");
    const int readsBefore = fixture.reads;
    fixture.type("Go on");
    waitUntil([&] { return fixture.controller->drafts().pending().empty(); }, std::chrono::seconds(5));
    EXPECT_TRUE(fixture.sends(true).empty());
    EXPECT_FALSE(fixture.controller->drafts().confirmingSend());
    EXPECT_GT(fixture.reads, readsBefore);
}

TEST(ChatSendController, ANewChatIsMadeFirstAndOpenedOnlyWhileItsDraftIsStillShown)
{
    SendFixture fixture;
    fixture.controller->startNewChat();
    fixture.type("A new idea");
    waitUntil([&] { return fixture.controller->drafts().pending().empty(); }, std::chrono::seconds(5));
    ASSERT_TRUE(fixture.controller->selected());
    EXPECT_EQ(fixture.controller->selected()->id, QStringLiteral("new"));
    EXPECT_FALSE(fixture.controller->isDraft());
    ASSERT_EQ(fixture.sends(true).size(), 1u);
    EXPECT_EQ(fixture.sends(true)[0].at(QStringLiteral("chat_id")).asString(), QStringLiteral("new"));

    // The person starts another new chat while the first is being made: the screen stays on the new draft.
    fixture.controller->startNewChat();
    GeneralChatController *controller = fixture.controller.get();
    fixture.beforeCreateAnswers = [controller] { controller->startNewChat(); };
    const QUuid draft = controller->draftID();
    fixture.type("Another idea");
    waitUntil([&] { return fixture.sends(true).size() == 2; }, std::chrono::seconds(5));
    EXPECT_TRUE(controller->isDraft());
    EXPECT_FALSE(controller->selected());
    EXPECT_NE(controller->draftID(), draft);
}

TEST(ChatSendController, TheFollowingStopsWhenTheTurnEndsAnotherChatOpensOrAfterFourHundredPasses)
{
    SendFixture fixture;
    // A turn that stays running: 400 reads, then it stops.
    fixture.turnStatus = QStringLiteral("running");
    const int before = fixture.reads;
    (void)test::run(fixture.sending->followTurn());
    EXPECT_EQ(fixture.reads - before, ChatSendController::kFollowPasses);

    // A finished turn: one wait, one read.
    fixture.turnStatus = QStringLiteral("complete");
    const int finished = fixture.reads;
    (void)test::run(fixture.sending->followTurn());
    EXPECT_EQ(fixture.reads - finished, 1);

    // Another chat opened during the wait: the loop stops without reading.
    fixture.turnStatus = QStringLiteral("running");
    fixture.controller->startNewChat();
    const int switched = fixture.reads;
    (void)test::run(fixture.sending->followTurn());
    EXPECT_EQ(fixture.reads - switched, 0);
}
