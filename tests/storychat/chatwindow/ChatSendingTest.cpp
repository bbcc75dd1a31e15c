// Sending from the chat window: which price sends at once, the send label, the composer's rules, the confirmation's
// Cancel, a refused submit kept for a retry under the same op_id, a delivery refused for credits priced and asked
// again on Retry, the model menu's labels and a refused choice, the compaction note.
#include "tests/storychat/chatwindow/ChatScreenFixture.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/UiScreenshot.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSendDecision.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/chatwindow/ChatComposer.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "tests/storychat/ideas/IdeaTestSupport.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace tessary::test {
namespace {

// Checks the three conditions for sending without a question: a known price, a limit for director
// messages that covers it, and a known balance that holds it. If one of them is missing the
// message is confirmed first. The label comes from the price alone, so 150 reads the same whether
// it asks or not.
TEST(DirectorSendDecisionTable, OnlyARuleThatCoversThePriceWithAKnownBalanceSendsWithoutAsking)
{
    struct Case {
        std::optional<double> estimate;
        std::optional<double> ceiling;
        std::optional<double> balance;
        bool confirm;
        const char *label;
    };
    const Case cases[] = {
        {std::nullopt, 200.0, 500.0, true, "Send and pay with credits"},
        {150.0, std::nullopt, 500.0, true, "Send \u00b7 \u2248 150 cr"},
        {150.0, 200.0, 500.0, false, "Send \u00b7 \u2248 150 cr"},
        {250.0, 200.0, 500.0, true, "Send \u00b7 \u2248 250 cr"},
        // The ceiling itself goes; any fraction above it asks, as does a balance that does not hold it or is unknown.
        {200.0, 200.0, 500.0, false, "Send \u00b7 \u2248 200 cr"},
        {200.4, 200.0, 500.0, true, "Send \u00b7 \u2248 200.4 cr"},
        {200.01, 200.0, 500.0, true, "Send \u00b7 \u2248 200.01 cr"},
        {150.0, 200.0, 100.0, true, "Send \u00b7 \u2248 150 cr"},
        {150.0, 200.0, std::nullopt, true, "Send \u00b7 \u2248 150 cr"},
        {1234.4, 2000.0, 5000.0, false, "Send \u00b7 \u2248 1,234.4 cr"},
    };
    for (const Case &item : cases) {
        // Each row gets rules with a store of their own. Otherwise the limit of 200 from the first
        // row would still cover the second, which is meant to have none.
        SpendRules rules(std::make_shared<MemoryDefaults>());
        if (item.ceiling)
            rules.setLimit(*item.ceiling, SpendKind::directorMessage);
        const DirectorSendDecision decision =
            directorSendDecision(item.estimate, rules, item.balance, QStringLiteral("en"));
        // An unknown price is named -1 in a failure message.
        const QString name = QString::number(item.estimate.value_or(-1));
        EXPECT_EQ(decision.confirm, item.confirm) << name.toStdString();
        // The notice is the counterpart of the question: a message that goes at once carries one,
        // and a message that asks has none.
        EXPECT_EQ(decision.spendNotice.isEmpty(), item.confirm) << name.toStdString();
        EXPECT_EQ(directorSendLabel(item.estimate, QStringLiteral("en")), QString::fromUtf8(item.label));
    }
    // A rule of another kind covers nothing here.
    SpendRules other(std::make_shared<MemoryDefaults>());
    other.setLimit(500, SpendKind::image);
    EXPECT_TRUE(directorSendDecision(150.0, other, 1000.0, QStringLiteral("en")).confirm);
}

TEST(ChatModelMenuEntries, TiersOfOneToThreeShowDollarsAndAReadablePriceShowsFromPerMessage)
{
    const auto entry = [](std::optional<qint64> tier, std::optional<double> price) {
        ChatModelOption model;
        model.id = QStringLiteral("m");
        model.label = QStringLiteral("Name");
        model.priceTier = tier;
        model.creditsPerMessageEstimate = price;
        return chatModelMenuEntry(model, QStringLiteral("en"));
    };
    // Tier 2 becomes two dollar signs after the name, and the price 3.0 is written without
    // decimals.
    EXPECT_EQ(entry(2, 3.0), (ChatModelMenuEntry{QStringLiteral("Name $$"), QStringLiteral("from 3 cr / message")}));
    EXPECT_EQ(entry(1, std::nullopt).label, QStringLiteral("Name $"));
    // Zero, four and a missing tier lie outside one to three, so the name stands alone instead of
    // with no sign or with four.
    for (const std::optional<qint64> tier : {std::optional<qint64>(0), std::optional<qint64>(4), std::optional<qint64>()})
        EXPECT_EQ(entry(tier, std::nullopt).label, QStringLiteral("Name"));
    EXPECT_EQ(entry(std::nullopt, std::nullopt).price, QString());
    // A price that is not a number is treated like a missing one, so "nan" never reaches the menu.
    EXPECT_EQ(entry(std::nullopt, std::numeric_limits<double>::quiet_NaN()).price, QString());
}

TEST(ChatCompaction, TheNoteCountsFoldedAndKeptWhenBothAreNumbers)
{
    const auto note = [](const char *json) { return compactionNote(*JSONValue::parse(QByteArray(json)).asObject()); };
    EXPECT_EQ(note(R"({"folded": 18, "kept": 6})"), QStringLiteral("18 folded, 6 kept word for word"));
    // Numbers sent as text are accepted and cut to whole ones: "18.9" counts as 18, not 19.
    EXPECT_EQ(note(R"({"folded": "18.9", "kept": "6"})"), QStringLiteral("18 folded, 6 kept word for word"));
    EXPECT_EQ(note(R"({"folded": 18})"), QStringLiteral("Context compacted."));
    // A boolean is not taken as 1; one unusable value is enough to fall back to the plain
    // sentence.
    EXPECT_EQ(note(R"({"folded": 18, "kept": true})"), QStringLiteral("Context compacted."));
    // 1e300 is a number but fits no integer type, so it has to be turned away before it is
    // converted.
    EXPECT_EQ(note(R"({"folded": 1e300, "kept": 2})"), QStringLiteral("Context compacted."));
    EXPECT_EQ(note("{}"), QStringLiteral("Context compacted."));
    // 12400 tokens are shown in thousands with one decimal, as 12.4K.
    EXPECT_EQ(contextMeterText(12400, QStringLiteral("en")), QStringLiteral("Context 12.4K tokens"));
}

struct ChatSendingTest : ChatScreenFixture, ::testing::Test {
    // Thread "t" is added first, so it is the one opened when a test adds others. Every send gets
    // the same answer of 150 credits, whether it asks for a price or delivers; the confirm flag is
    // what tells the two apart.
    ChatSendingTest()
    {
        addThread("t", "Harbour");
        reply("storychat_send_message", QStringLiteral(R"({"estimated_admission_credits": 150})"));
    }

    // Opens the first thread with the upload replaced by one that runs in the test. The
    // replacement is set before start(), so that no picture can go out by the real way.
    void openThread()
    {
        makeScreen();
        // The path is taken by value because the coroutine may stop at the gate, by which time a
        // reference to the caller's string could be dangling.
        screen->uploadPicture = [this](QString path) -> QCoro::Task<QString> {
            // Noted before the gate, so a file appears in the list as soon as its upload begins,
            // even if it is then held or fails.
            uploaded.append(QFileInfo(path).fileName());
            if (uploadGate)
                co_await uploadGate->wait();
            if (uploadFails)
                throw MCPClientError::transport(0, QStringLiteral("The upload was cut off."));
            // The number is read after the wait. It matches the file just sent because pictures go
            // up one after another: the first is img-1 and the second img-2. Two uploads waiting
            // side by side would both read 2.
            co_return QStringLiteral("img-%1").arg(uploaded.size());
        };
        screen->start();
        ASSERT_TRUE(waitUntil([this] { return screen->selected() && !screen->busy(); }));
    }

    // The delivered messages: the ones sent with confirm true.
    [[nodiscard]] std::vector<JSONValue::Object> deliveries() const
    {
        std::vector<JSONValue::Object> found;
        for (const JSONValue::Object &each : sends()) {
            // asBool() gives an optional, so a send whose confirm is missing or is not a boolean
            // counts as a price request and not as a delivery.
            if (JSONValue(each)["confirm"].asBool() == true)
                found.push_back(each);
        }
        return found;
    }

    // While unset, uploads finish without waiting. Once completed it can stay in place, since
    // later uploads pass straight through it.
    std::shared_ptr<Completion<>> uploadGate;
    // Looked at after the gate, when the upload has already been noted in the list.
    bool uploadFails = false;
    // The names of the files uploaded, in order.
    QStringList uploaded;
};

TEST_F(ChatSendingTest, CanSendWaitsForTextThePicturesUploadingOnSendAndAFreeSession)
{
    ASSERT_NO_FATAL_FAILURE(openThread());
    // Spaces, line feeds and tabs alone do not count as text.
    screen->setText(QStringLiteral(" \n\t "));
    EXPECT_FALSE(screen->canSend());
    screen->setText(QStringLiteral("Rain, please"));
    EXPECT_TRUE(screen->canSend());

    // Attached, a picture waits in the composer; it goes up with Send, and the message waits for it.
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("still.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    run(screen->attach(QUrl::fromLocalFile(picture)));
    ASSERT_EQ(screen->attachments().size(), 1u);
    EXPECT_TRUE(uploaded.isEmpty()) << "nothing leaves before Send";
    EXPECT_TRUE(screen->canSend());
    // Set before send() so that the first upload stops midway and the state during it can be
    // checked.
    uploadGate = std::make_shared<Completion<>>();
    // send() runs as far as the gate before it returns, so the checks below need no wait. The task
    // is kept and finished later, after the second picture has been attached.
    auto sending = screen->send();
    EXPECT_TRUE(screen->uploadingPictures());
    EXPECT_FALSE(screen->canSend());
    EXPECT_TRUE(sends().empty()) << "not priced before its pictures are up";
    // A picture attached while the first goes up goes with it, not lost when the composer empties.
    const QString second = folder.filePath(QStringLiteral("second.png"));
    QImage(4, 4, QImage::Format_RGB32).save(second);
    run(screen->attach(QUrl::fromLocalFile(second)));
    ASSERT_EQ(screen->attachments().size(), 2u);
    uploadGate->complete();
    run(std::move(sending));
    EXPECT_EQ(uploaded, (QStringList{QStringLiteral("still.png"), QStringLiteral("second.png")}));
    // The pictures are up and the price is known; the message now waits for the answer to the
    // question. One request carried both ids, in the order the pictures were attached.
    ASSERT_TRUE(screen->confirming());
    ASSERT_EQ(sends().size(), 1u);
    const JSONValue::Array *ids = JSONValue(sends().front())["uploaded_image_ids"].asArray();
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->size(), 2u);
    EXPECT_EQ(ids->front().plainText(), QStringLiteral("img-1"));
    EXPECT_EQ(ids->back().plainText(), QStringLiteral("img-2"));
    EXPECT_TRUE(screen->attachments().empty());
    // Clears the waiting message so that the next part can send again.
    screen->discardPending();

    // An upload that fails on Send keeps the text and the picture, says why and prices nothing.
    run(screen->attach(QUrl::fromLocalFile(picture)));
    screen->setText(QStringLiteral("Rain again"));
    // The gate was completed above, so this upload goes straight on to the failure.
    uploadFails = true;
    run(screen->send());
    EXPECT_EQ(screen->error(), std::optional(QStringLiteral("The upload was cut off.")));
    EXPECT_EQ(screen->attachments().size(), 1u);
    EXPECT_EQ(screen->text(), QStringLiteral("Rain again"));
    // Still the one request from the first part: the failed upload stopped the message before it
    // was priced.
    EXPECT_EQ(sends().size(), 1u);
    EXPECT_FALSE(screen->uploadingPictures());
    EXPECT_TRUE(screen->canSend());

    // This message goes to the session directly, past the composer. The text and the picture are
    // still in place and could be sent, so what blocks sending here is the session being taken.
    StoryChatIntent running;
    running.scope = *scope();
    running.threadID = QStringLiteral("t");
    running.content = QStringLiteral("Earlier");
    screen->session()->submit(running);
    EXPECT_FALSE(screen->canSend());
}

// Files dropped on the composer that are no picture, or too large to use, are refused with their sentence and never
// attached; a picture dropped and removed again never leaves the computer; the message then sent and paid for carries
// no picture, and nothing was uploaded.
TEST_F(ChatSendingTest, FilesThatAreNoPictureToUseAreRefusedByNameAndNothingIsUploadedOrPaidForThem)
{
    ASSERT_NO_FATAL_FAILURE(openThread());
    // A composer on its own, without the rest of the window, is enough for dropping files. It uses
    // the fixture's state without owning it and, being a local, is gone before it.
    ChatComposer composer(screen.get());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const RefusedPictureFile &file : writeRefusedPictureFiles(folder.path())) {
        SCOPED_TRACE(file.name.toStdString());
        // Cleared for every file; the sentence for the one before would otherwise end the wait at
        // once.
        screen->setError(std::nullopt);
        // Dropped: a folder is not taken at all; a file is read and refused.
        if (composer.acceptFiles({QUrl::fromLocalFile(file.path)}))
            EXPECT_TRUE(waitUntil([&] { return screen->error().has_value(); }));
        else
            run(screen->attach(QUrl::fromLocalFile(file.path)));
        // Each file brings the exact sentence it must be refused with, so a refusal for the wrong
        // reason fails too.
        EXPECT_EQ(screen->error(), std::optional(file.sentence));
        EXPECT_TRUE(screen->attachments().empty());
    }
    const QString picture = folder.filePath(QStringLiteral("still.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    run(screen->attach(QUrl::fromLocalFile(picture)));
    ASSERT_EQ(screen->attachments().size(), 1u);
    // Removed before Send, and uploads start with Send, so this picture must not appear in the
    // uploaded list at the end.
    screen->removeAttachment(screen->attachments().front().id);

    screen->setText(QStringLiteral("Make it rain"));
    run(screen->send());
    ASSERT_TRUE(screen->confirming());
    screen->confirmSend();
    // The first request only asks the price; the delivery follows confirmSend() and is the one
    // with confirm true.
    ASSERT_TRUE(waitUntil([this] { return !deliveries().empty(); }));
    EXPECT_EQ(deliveries().size(), 1u);
    // The key itself must be missing; an empty list of pictures would fail here.
    EXPECT_FALSE(JSONValue(deliveries().front()).asObject()->contains(QStringLiteral("uploaded_image_ids")));
    EXPECT_TRUE(uploaded.isEmpty());
}

TEST_F(ChatSendingTest, APriceAsksFirstAndCancelPutsTheTextBackOnlyIntoAnEmptyComposer)
{
    ASSERT_NO_FATAL_FAILURE(openThread());
    // The spaces around the text are cut before it is priced, and Cancel brings back the trimmed
    // text rather than what was typed.
    screen->setText(QStringLiteral("  Make it rain  "));
    run(screen->send());
    ASSERT_TRUE(screen->confirming());
    EXPECT_EQ(screen->sendLabel(), QStringLiteral("Send \u00b7 \u2248 150 cr"));
    ASSERT_EQ(sends().size(), 1u);
    const JSONValue asked(sends().front());
    EXPECT_EQ(asked["confirm"].asBool(), false);
    EXPECT_EQ(asked["content"].plainText(), QStringLiteral("Make it rain"));
    // The op_id is the intent's id with ".message" added, which ties a request to the message it
    // was made for.
    EXPECT_EQ(asked["op_id"].plainText(), screen->outgoingIntent()->id + QStringLiteral(".message"));
    // Until the question is answered the message belongs to the screen as its outgoing one, and
    // the session knows nothing of it.
    EXPECT_FALSE(screen->session()->pending());
    EXPECT_TRUE(screen->text().isEmpty());

    screen->discardPending();
    EXPECT_EQ(screen->text(), QStringLiteral("Make it rain"));
    EXPECT_FALSE(screen->outgoing());

    // Typed anew meanwhile: the new text stays, the old message goes.
    run(screen->send());
    // The text sent this time is the one Cancel put back, so the second round needs no typing.
    ASSERT_TRUE(screen->confirming());
    screen->setText(QStringLiteral("Something else"));
    screen->discardPending();
    EXPECT_EQ(screen->text(), QStringLiteral("Something else"));
    EXPECT_FALSE(screen->outgoingIntent());
}

TEST_F(ChatSendingTest, WithoutAKnownBalanceARuleStillAsksAndARefusedSubmitIsRetriedUnderTheSameOpID)
{
    // The limit of 200 would cover the price of 150, so the question below can come from nothing
    // but the unknown balance.
    Credits::of(*model)->spendRules().setLimit(200, SpendKind::directorMessage);
    ASSERT_NO_FATAL_FAILURE(openThread());
    // The balance is not known: the rule alone does not let it go.
    screen->setText(QStringLiteral("Make it rain"));
    run(screen->send());
    EXPECT_TRUE(screen->confirming());
    screen->discardPending();

    // The confirmed message meets a session that turned to another account: refused, kept, retried as it was.
    run(screen->send());
    ASSERT_TRUE(screen->confirming());
    // Noted before the refusal, to show that the retry and the accepted submit both use it.
    const QString opID = screen->outgoingIntent()->id + QStringLiteral(".message");
    // The message was made for the fixture's scope, so a session set to another one refuses it.
    // This happens inside submit, before any delivery goes out.
    screen->session()->setScope(QStringLiteral("elsewhere"));
    screen->confirmSend();
    ASSERT_TRUE(screen->outgoing());
    EXPECT_TRUE(screen->outgoing()->failure);
    ASSERT_TRUE(screen->outgoingIntent());
    EXPECT_FALSE(screen->canSend());
    // The scope has to be back before the retry, or the session would refuse the same message
    // again.
    screen->session()->setScope(*scope());
    screen->retryPending();
    ASSERT_TRUE(waitUntil([this] { return screen->confirming(); }));
    // Nothing was delivered under this op_id, so it is still good and the new price request
    // repeats it. A message refused by the server after delivery gets a new one instead.
    EXPECT_EQ(JSONValue(sends().back())["op_id"].plainText(), opID);
    screen->confirmSend();
    // The session holds the message as soon as confirmSend() returns, under the same id. The
    // screen lets go of its outgoing copy and keeps it as the last one sent.
    ASSERT_TRUE(screen->session()->pending());
    EXPECT_EQ(screen->session()->pending()->id + QStringLiteral(".message"), opID);
    EXPECT_FALSE(screen->outgoing());
    ASSERT_TRUE(screen->lastSent());
    EXPECT_EQ(screen->lastSent()->message.content, QStringLiteral("Make it rain"));
}

TEST_F(ChatSendingTest, ADeliveryRefusedForCreditsComesBackAndRetryPricesAndAsksAgain)
{
    int deliveries = 0;
    // Replaces the answer set by the constructor. A price request still succeeds with 150, and
    // just the confirmed delivery is refused, as when the credits run out between the question and
    // the answer.
    server.handlers[QStringLiteral("storychat_send_message")] = [&deliveries](const StoryboardToolCall &call) {
        if (JSONValue(call.arguments)["confirm"].asBool() == true) {
            ++deliveries;
            return textResult(QStringLiteral(R"({"error": "INSUFFICIENT_CREDITS", "detail": "Not enough credits: 150 credits are required."})"), true);
        }
        return textResult(QStringLiteral(R"({"estimated_admission_credits": 150})"));
    };
    ASSERT_NO_FATAL_FAILURE(openThread());
    screen->setText(QStringLiteral("Make it rain"));
    run(screen->send());
    ASSERT_TRUE(screen->confirming());
    const QString opID = screen->outgoingIntent()->id + QStringLiteral(".message");
    screen->confirmSend();
    // The counter rises while the refusal is still on its way back, so the wait also covers the
    // session ending its run and the message returning to the screen.
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1 && !screen->session()->running() && screen->outgoing(); }));

    // The refused message is back on the bubble with the refusal; the session keeps nothing to carry on.
    ASSERT_TRUE(screen->outgoing()->failure);
    // The kind sets a refusal for credits apart from other failures, beyond the text shown.
    EXPECT_EQ(screen->outgoing()->failureKind, GenerationFailure::Kind::credits);
    EXPECT_FALSE(screen->session()->pending());
    ASSERT_TRUE(screen->outgoingIntent());
    // The refused op_id was spent on it: the message comes back as a new request.
    const QString again = screen->outgoingIntent()->id + QStringLiteral(".message");
    // The delivery did reach the server under the old op_id, unlike a submit the session turns
    // away, so keeping that id would tie the retry to the refused request.
    EXPECT_NE(again, opID);
    EXPECT_FALSE(screen->canSend());

    // Retry prices it again under its new op_id and asks; nothing is delivered before the answer.
    const std::size_t pricesBefore = sends().size();
    screen->retryPending();
    ASSERT_TRUE(waitUntil([this] { return screen->confirming(); }));
    // sends() counts deliveries as well as price requests, so the test compares with the number
    // before. Retry must add exactly one, and the next line shows it is a price request.
    ASSERT_EQ(sends().size(), pricesBefore + 1);
    EXPECT_NE(JSONValue(sends().back())["confirm"].asBool(), true);
    EXPECT_EQ(JSONValue(sends().back())["op_id"].plainText(), again);
    EXPECT_EQ(deliveries, 1);
    // Discard gives the text back.
    screen->discardPending();
    EXPECT_EQ(screen->text(), QStringLiteral("Make it rain"));
    EXPECT_FALSE(screen->outgoingIntent());
}

TEST_F(ChatSendingTest, ARefusedModelChoiceBringsTheEarlierOneBackAndSaysWhy)
{
    // Set before the thread is opened, because the models are asked for while the screen starts.
    reply("list_chat_models", QStringLiteral(R"({"models": [{"id": "fast", "label": "Fast"}, {"id": "deep", "label": "Deep",
        "price_tier": 2, "credits_per_message_estimate": 3}], "selected": "fast"})"));
    ASSERT_NO_FATAL_FAILURE(openThread());
    // The models arrive apart from the thread, so an open thread does not yet mean that "fast" is
    // known.
    ASSERT_TRUE(waitUntil([this] { return lists->selectedChatModel() == QStringLiteral("fast"); }));
    server.handlers[QStringLiteral("storychat_production_action")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("That model is not offered to you."), true);
    };
    run(screen->chooseChatModel(QStringLiteral("deep")));
    // The earlier choice must be back once the refused call is over; otherwise the menu would show
    // a model the server did not accept.
    EXPECT_EQ(lists->selectedChatModel(), QStringLiteral("fast"));
    ASSERT_TRUE(screen->error());
    EXPECT_TRUE(screen->error()->contains(QStringLiteral("not offered")));

    // The same choice again, now accepted, shows that a refusal does not stand in the way of a
    // later try.
    reply("storychat_production_action", QStringLiteral(R"({"ok": true})"));
    screen->setError(std::nullopt);
    run(screen->chooseChatModel(QStringLiteral("deep")));
    EXPECT_EQ(lists->selectedChatModel(), QStringLiteral("deep"));
    EXPECT_FALSE(screen->error());
}

// Follows one window from a plain thread to a film's thread. On the way it checks that Return
// sends once, that Cancel refills the field, and what the model menu says.
TEST_F(ChatSendingTest, AFilmsThreadShowsItsSettingsAnotherTheMenusAndReturnSendsOnce)
{
    addThread("f", "Film talk", "sb-9");
    ASSERT_NO_FATAL_FAILURE(openThread());
    // The view takes the state over from the fixture, and the owner below deletes the view when
    // the test ends.
    auto *view = new ChatScreen(screen.release(), true);
    std::unique_ptr<ChatScreen> owner(view);
    view->resize(980, 760);
    view->show();
    ChatComposer *composer = view->composerPanel();
    ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }));
    EXPECT_EQ(view->state()->selected()->id, QStringLiteral("t"));
    EXPECT_TRUE(composer->menus()->isVisible());
    EXPECT_FALSE(composer->filmSettings()->isVisible());

    // Return with a blank field does nothing; with text it sends once, however often it is pressed.
    composer->field()->setFocus();
    QTest::keyClick(composer->field(), Qt::Key_Return);
    EXPECT_TRUE(sends().empty());
    composer->field()->setPlainText(QStringLiteral("Rain"));
    // The first Return starts the pricing, so the second finds nothing it may send.
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QTest::keyClick(composer->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->state()->confirming(); }));
    // Confirming is reached after one request already, so a second one gets a little time to show
    // up before the count.
    QTest::qWait(50);
    EXPECT_EQ(sends().size(), 1u);
    // The state is confirming before the panel has been built, so the panel needs a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return composer->confirmation() != nullptr; }));
    composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return !view->state()->confirming(); }));
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("Rain"));

    const std::vector<ChatThread> threads = lists->chatThreads();
    // Looked up by id, so the test does not depend on where the film's thread stands in the list.
    const auto film = std::find_if(threads.begin(), threads.end(), [](const ChatThread &t) { return t.id == "f"; });
    ASSERT_NE(film, threads.end());
    run(view->state()->open(*film));
    EXPECT_TRUE(composer->filmSettings()->isVisible());
    EXPECT_FALSE(composer->menus()->isVisible());
    // Lets the changed row be laid out and painted before the picture is taken.
    QTest::qWait(50);
    saveUiScreenshot(*view, QStringLiteral("chatWindow-filmComposer.dark"));

    // The model menu of another thread, with its tiers and prices.
    reply("list_chat_models", QStringLiteral(R"({"models": [{"id": "fast", "label": "Fast", "price_tier": 1,
        "credits_per_message_estimate": 1}, {"id": "deep", "label": "Deep", "price_tier": 2,
        "credits_per_message_estimate": 3}, {"id": "max", "label": "Maximum", "price_tier": 3,
        "credits_per_message_estimate": 9}], "selected": "deep"})"));
    // The models were already loaded when the screen started, so the new answer takes effect only
    // after loading them again.
    run(lists->loadChatModels());
    QMenu menu;
    composer->fillModelMenu(menu);
    QStringList entries;
    for (QAction *action : menu.actions())
        entries << action->text();
    // An entry joins the label and the price with a dot between double spaces: "Deep", tier 2 and
    // an estimate of 3 give "Deep $$  ·  from 3 cr / message".
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Fast $  \u00b7  from 1 cr / message"),
        QStringLiteral("Deep $$  \u00b7  from 3 cr / message"), QStringLiteral("Maximum $$$  \u00b7  from 9 cr / message")}));
    // Index 1 is "deep", the selected model in the answer.
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    saveUiScreenshot(menu, QStringLiteral("chatWindow-modelMenu.dark"));
}

// A window on a plain thread "t" and a film's thread "f", the film ("sb-9") and its settings in process.
struct FilmSettingsWindow : ChatScreenFixture {
    // This fixture is not a GoogleTest one, so the table test below can build a new window for
    // every row. Thread "t" comes first and is the one opened at the start; "f" carries the film.
    FilmSettingsWindow()
    {
        addThread("t", "Harbour");
        addThread("f", "Film talk", "sb-9");
        reply("storychat_send_message", QStringLiteral(R"({"estimated_admission_credits": 150})"));
        for (const char *tool : {"storychat_read_production", "read_scenes", "storychat_action_schema",
                 "storychat_production_action", "storychat_turn_status", "storychat_action_result"}) {
            // The handler reads the film and the flag when a call arrives, so a case may change
            // either after construction and still be answered accordingly.
            server.handlers[QString::fromLatin1(tool)] = [this](const StoryboardToolCall &call) {
                if (filmUnreadable)
                    return textResult(QStringLiteral("The film cannot be read."), true);
                const FakeIdeaService::Call asked{call.name, call.arguments};
                QString route = call.name;
                // One tool reads several kinds of data, so the resource is added to its route: the
                // tool's name, a colon, then the resource. Without a resource the route ends at
                // the colon.
                if (call.name == QLatin1String("storychat_read_production"))
                    route += u':' + asked["resource"].asString().value_or(QString());
                return textResult(QString::fromUtf8(JSONValue(film.answer(asked, route)).serialized()));
            };
        }
    }

    // The window shown on thread "t", then on the film's thread.
    void showFilmThread()
    {
        makeScreen();
        screen->start();
        ASSERT_TRUE(waitUntil([this] { return screen->selected() && !screen->busy(); }));
        view = std::make_unique<ChatScreen>(screen.release(), true);
        view->resize(1100, 760);
        view->show();
        composer = view->composerPanel();
        ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }));
        // Going through the plain thread first means the composer has to swap its row while it is
        // shown, as it does for a user.
        ASSERT_NO_FATAL_FAILURE(openFilmThread());
    }

    void openFilmThread()
    {
        const std::vector<ChatThread> threads = lists->chatThreads();
        const auto found = std::find_if(threads.begin(), threads.end(), [](const ChatThread &t) { return t.id == "f"; });
        ASSERT_NE(found, threads.end());
        run(view->state()->open(*found));
        // Lets posted events and queued updates reach the widgets, so that callers can check what
        // is visible straight away.
        QCoreApplication::processEvents();
    }

    // The titles in the order shown, each taken from the part of the object name after its last
    // dot.
    [[nodiscard]] QStringList capsules() const
    {
        QStringList titles;
        for (SettingCapsule *capsule : composer->filmSettings()->shownCapsules())
            titles << capsule->objectName().section(u'.', -1);
        return titles;
    }

    // Declared before the view, so it outlives the view and can still answer while the window is
    // being destroyed.
    FakeIdeaService film;
    bool filmUnreadable = false;
    std::unique_ptr<ChatScreen> view;
    // Owned by the view; null until showFilmThread() has run.
    ChatComposer *composer = nullptr;
};

TEST(ChatFilmSettings, AFilmsThreadShowsItsCompactSettingsAndAPlainThreadTheMenus)
{
    // One row of the table. An empty status or save means that the widget must be hidden, not that
    // its text is blank, and inert means that no capsule shown can be used.
    struct Case {
        const char *name;
        // Runs before the window exists, to prepare the film or the stored record; the function
        // below it runs with the film's thread open, to act as the user would.
        std::function<void(FilmSettingsWindow &)> before;
        std::function<void(FilmSettingsWindow &)> after;
        QStringList capsules;
        std::optional<QString> status;
        std::optional<QString> save;
        bool discard;
        bool inert;
    };
    const QStringList all{QStringLiteral("Model"), QStringLiteral("Depth"), QStringLiteral("Format"),
        QStringLiteral("Language"), QStringLiteral("Creativity")};
    // Every row but two shows the five capsules. Format goes once the ratio is locked, and when
    // the film cannot be read Creativity is the one that stays.
    const std::vector<Case> cases{
        {"loaded", {}, {}, all, std::nullopt, std::nullopt, false, false},
        {"ratio locked",
            [](FilmSettingsWindow &fixture) {
                // A scene that already has a picture locks the ratio, so the format is no longer
                // offered.
                fixture.film.scenes = {JSONValue(objectOf(R"({"uid": "s1", "image_url": "https://cdn.example/s1.png"})"))};
            },
            {}, {QStringLiteral("Model"), QStringLiteral("Depth"), QStringLiteral("Language"), QStringLiteral("Creativity")},
            std::nullopt, std::nullopt, false, false},
        {"edited", {},
            [](FilmSettingsWindow &fixture) {
                // Starts from the loaded settings and changes the format alone, so the unsaved
                // change can come from nothing else.
                StoryChatIdeaSettings settings = fixture.view->state()->idea()->settings();
                settings.aspect = QStringLiteral("16:9");
                fixture.view->state()->idea()->setSettings(settings);
            },
            all, QStringLiteral("You have unsaved settings"), QStringLiteral("Save settings"), false, false},
        {"a save record pending",
            [](FilmSettingsWindow &fixture) {
                // The record holds the wanted settings next to the saved ones, and they differ in
                // the format: 1:1 against 9:16. It makes the window offer to resume or discard,
                // and the capsules stay disabled meanwhile.
                StoryChatIdeaSettings wanted;
                wanted.aspect = QStringLiteral("1:1");
                wanted.language = QStringLiteral("ru");
                wanted.effort = QStringLiteral("low");
                StoryChatIdeaSettings saved = wanted;
                saved.aspect = QStringLiteral("9:16");
                // Written under the key of this scope and thread "f" before the window is made, as
                // if an earlier window had stopped in the middle of saving.
                fixture.model->environment().defaults->setValue(
                    StoryChatIdeaState::settingsKey(*fixture.scope(), QStringLiteral("f")),
                    StoryChatIdeaState::Save::made(wanted, saved).toJSON().serialized());
            },
            {}, all, QStringLiteral("You have unsaved settings"), QStringLiteral("Resume saving"), true, true},
        {"the film unreadable", [](FilmSettingsWindow &fixture) { fixture.filmUnreadable = true; }, {},
            {QStringLiteral("Creativity")}, std::nullopt, std::nullopt, false, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // A new window for each row, so that a record, a scene or the unreadable flag cannot carry
        // over into the next.
        FilmSettingsWindow fixture;
        if (each.before)
            each.before(fixture);
        ASSERT_NO_FATAL_FAILURE(fixture.showFilmThread());
        if (each.after)
            each.after(fixture);
        // What the case has just changed reaches the widgets through the event loop, so the checks
        // wait for one pass.
        QCoreApplication::processEvents();
        StoryChatIdeaControls *controls = fixture.composer->filmSettings();
        ASSERT_TRUE(controls->isVisible());
        EXPECT_FALSE(fixture.composer->menus()->isVisible());
        EXPECT_EQ(controls->form(), StoryChatIdeaControls::Form::compact);
        // Compares the order as well as the names.
        EXPECT_EQ(fixture.capsules(), each.capsules);
        EXPECT_EQ(controls->statusRow()->isVisible(), each.status.has_value());
        if (each.status)
            EXPECT_EQ(controls->statusText()->text(), *each.status);
        EXPECT_EQ(controls->saveButton()->isVisible(), each.save.has_value());
        if (each.save)
            EXPECT_EQ(controls->saveButton()->text(), *each.save);
        EXPECT_EQ(controls->discardButton()->isVisible(), each.discard);
        if (each.discard)
            EXPECT_EQ(controls->discardButton()->text(), u"Discard unsaved settings");
        if (each.inert) {
            // Checks the capsules actually shown; the save and discard buttons are not part of
            // this.
            for (SettingCapsule *capsule : controls->shownCapsules())
                EXPECT_FALSE(capsule->isEnabled()) << capsule->objectName().toStdString();
        }
        // Compares the characters; two const char pointers would be compared by address. This row
        // goes on to press Save, which the others do not.
        if (QByteArray(each.name) == "edited") {
            saveUiScreenshot(*fixture.view, QStringLiteral("chatWindow-filmSettingsEdited.dark"));
            // Save runs the window's save: the film takes the format and the status row goes.
            QTest::mouseClick(controls->saveButton(), Qt::LeftButton);
            // Both conditions are needed: the save has to be over, and it must leave no difference
            // behind.
            ASSERT_TRUE(waitUntil([&] { return !fixture.view->state()->idea()->hasUnsavedChanges()
                && !fixture.view->state()->idea()->saving(); }));
            EXPECT_EQ(JSONValue(fixture.film.settings)["aspect_ratio"].asString(), u"16:9");
            QCoreApplication::processEvents();
            EXPECT_FALSE(controls->statusRow()->isVisible());
        }
    }
}

// Follows one choice of creativity from the capsule to the request, then through a change to a
// plain thread and back.
TEST(ChatFilmSettings, TheFilmsCreativityIsTheMannerSentAndAPlainThreadSwapsTheRowForTheMenus)
{
    FilmSettingsWindow window;
    ASSERT_NO_FATAL_FAILURE(window.showFilmThread());
    ChatComposer *composer = window.composer;
    ChatScreen *view = window.view.get();
    StoryChatIdeaControls *controls = composer->filmSettings();
    ChatScreenState &state = *view->state();
    // The Creativity capsule's choice is the manner of the next priced request.
    SettingCapsule *creativity = controls->capsule(QStringLiteral("Creativity"));
    ASSERT_NE(creativity, nullptr);
    creativity->choose(QStringLiteral("creative"));
    // The choice is seen in the film's settings and in the window's own state, and the request
    // below takes the same value.
    EXPECT_EQ(state.idea()->creativity(), u"creative");
    EXPECT_EQ(state.creativity(), u"creative");
    state.setText(QStringLiteral("Make it brighter"));
    run(state.send());
    ASSERT_EQ(window.sends().size(), 1U);
    EXPECT_EQ(JSONValue(window.sends().front())["creativity"].asString(), u"creative");
    // A missing confirm counts as false, so this passes for a price request however it is written.
    EXPECT_FALSE(JSONValue(window.sends().front())["confirm"].asBool().value_or(false));
    // Puts the waiting message away before another thread is opened.
    state.discardPending();

    // A plain thread shows the menus and keeps the window's manner; the film's thread brings its row back.
    const std::vector<ChatThread> threads = window.lists->chatThreads();
    const auto plain = std::find_if(threads.begin(), threads.end(), [](const ChatThread &t) { return t.id == "t"; });
    ASSERT_NE(plain, threads.end());
    run(state.open(*plain));
    QCoreApplication::processEvents();
    EXPECT_FALSE(controls->isVisible());
    EXPECT_TRUE(composer->menus()->isVisible());
    EXPECT_EQ(state.creativity(), u"creative");
    ASSERT_NO_FATAL_FAILURE(window.openFilmThread());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(composer->menus()->isVisible());
}

} // namespace
} // namespace tessary::test
