// The general chat's composer over a controller, its send road and a fake of the chat tools: Return sends, Shift or
// Alt+Return add a line, Escape stops a running answer (with the turn only when chat_cancel lists turn_id), and the
// free-chat line's rule.
#include "Tessary/chat/ui/GeneralChatComposer.h"

#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ChipButton.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// Runs a fixed number of event loop passes, because work done in one pass can queue more for the
// next. It suits checks that something did not happen, where there is no condition to wait for;
// where there is one, the tests use waitUntil.
void turns(int count = 30)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

// Anything that is not a JSON object becomes an empty object, so a slip in a scripted answer looks
// like a tool that answered nothing.
JSONValue::Object object(const QByteArray &json)
{
    const JSONValue value = JSONValue::parse(json);
    return value.asObject() ? *value.asObject() : JSONValue::Object();
}

struct ComposerFixture {
    // Stands at noon UTC on 10 March 2026. The sleeper is built on it, and the controller and the
    // send road share that sleeper, so both go by the same time.
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    // The tool calls in the order they were made, with their arguments.
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    // Put into the chat_read answer at the moment of the call. Changing it does nothing to a
    // thread already loaded, which has to be loaded again.
    QByteArray turnStatus = "complete";
    bool cancelListsTurn = true;
    std::unique_ptr<GeneralChatController> controller;
    QWidget window;
    // Also a child of window, but the destructor deletes it by hand, before the controller it
    // works on.
    GeneralChatComposer *composer = nullptr;

    // The chat_models answer (none: the fake answers nothing), and the picture uploads asked for.
    QByteArray modelsJSON;
    QStringList uploaded;

    explicit ComposerFixture(QByteArray models = {}, ComposerServices composerServices = {}) : modelsJSON(std::move(models))
    {
        installApplicationUi(false);
        GeneralChatController::Services services;
        // The name and arguments are taken by value because this is a coroutine and may still run
        // after the caller's own are gone. It reads the fixture through this, so the fixture has
        // to stay where it is while the controller lives.
        services.callTool = [this](QString name, JSONValue::Object arguments, double) -> QCoro::Task<JSONValue::Object> {
            // Noted before anything is answered, so calls that get the empty object at the end are
            // counted as well.
            calls.emplace_back(name, arguments);
            if (name == QLatin1String("chat_models") && !modelsJSON.isEmpty())
                co_return object(modelsJSON);
            if (name == QLatin1String("chat_list"))
                co_return object(R"({"chats": [{"chat_id": "c1", "title": "Harbour", "messages": 1}]})");
            if (name == QLatin1String("chat_read"))
                co_return object(R"({"messages": [{"id": "m1", "role": "user", "content": "Hi"}], "turn": {"id": "t7", "status": ")"
                    + turnStatus + R"("}})");
            // A chat_send without confirm only asks the price and gets 2 credits. With confirm it
            // is the delivery, which falls through to the empty object. One message sent therefore
            // shows up as two calls.
            if (name == QLatin1String("chat_send") && !arguments.contains(QStringLiteral("confirm")))
                co_return object(R"({"cost_credits": 2, "op_id": "op"})");
            co_return JSONValue::Object();
        };
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
        services.defaults = std::make_shared<MemoryDefaults>();
        services.sleeper = sleeper;
        services.clock = clock;
        // Notes the path as soon as an upload is asked for, so an empty list proves that none was
        // even begun.
        services.uploadPicture = [this](QString path) -> QCoro::Task<QUrl> {
            uploaded.append(path);
            co_return QUrl(QStringLiteral("https://media.example/") + QFileInfo(path).fileName());
        };
        controller = std::make_unique<GeneralChatController>(std::move(services));
        ChatSendController::Services send;
        send.options = [] { return SendOptions{}; };
        send.sleeper = sleeper;
        send.offersTool = [](const QString &tool) { return tool == QLatin1String("chat_cancel"); };
        // Reads cancelListsTurn at each call and not when the fixture is built, so a test can
        // still change it after construction.
        send.toolAccepts = [this](const QString &, const QString &property) {
            return cancelListsTurn && property == QLatin1String("turn_id");
        };
        controller->setSending(new ChatSendController(*controller, std::move(send), controller.get()));
        auto *layout = new QVBoxLayout(&window);
        composer = new GeneralChatComposer(controller.get(), {}, &window, std::move(composerServices));
        layout->addWidget(composer);
        window.resize(760, 200);
        window.show();
        controller->appear();
        // Typing before the chat is selected and its thread loaded would test a half-ready
        // composer. A constructor cannot assert, so a wait that runs out only shows in the test's
        // own checks.
        waitUntil([this] { return controller->selected().has_value() && !controller->loadingThread(); }, 5s);
        turns();
    }

    // The order matters: the composer goes first because it holds a pointer to the controller, and
    // the controller is told to disappear before it is destroyed. The last turns let queued work
    // finish while the members that the service functions use still exist.
    ~ComposerFixture()
    {
        delete composer;
        controller->disappear();
        controller.reset();
        turns();
    }

    // Returns copies in call order, so what a test holds stays good while more calls are added.
    // The list is empty when the tool was never called.
    [[nodiscard]] std::vector<JSONValue::Object> callsOf(const char *tool) const
    {
        std::vector<JSONValue::Object> found;
        for (const auto &[name, arguments] : calls) {
            if (name == QLatin1String(tool))
                found.push_back(arguments);
        }
        return found;
    }
};

} // namespace

TEST(GeneralChatComposer, ReturnSendsAndShiftOrAltReturnAddALine)
{
    ComposerFixture fixture;
    QPlainTextEdit *field = fixture.composer->field();
    field->setFocus();
    // An empty draft has nothing to send, so the button starts disabled and the first words enable
    // it.
    EXPECT_FALSE(fixture.composer->sendButton()->isEnabled());
    QTest::keyClicks(field, QStringLiteral("Tide"));
    EXPECT_EQ(fixture.controller->draftText(), QStringLiteral("Tide"));
    EXPECT_TRUE(fixture.composer->sendButton()->isEnabled());
    // One line break for each of the two keys, which is why the draft below has two between the
    // words.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(field, QStringLiteral("moon"));
    EXPECT_EQ(fixture.controller->draftText(), QStringLiteral("Tide\n\nmoon"));
    EXPECT_TRUE(fixture.callsOf("chat_send").empty());

    QTest::keyClick(field, Qt::Key_Return);
    turns();
    ASSERT_FALSE(fixture.callsOf("chat_send").empty());
    // The first call is the price question, and it already carries the whole text, line breaks
    // included.
    EXPECT_EQ(fixture.callsOf("chat_send")[0].at(QStringLiteral("content")).asString(), QStringLiteral("Tide\n\nmoon"));
    EXPECT_TRUE(field->toPlainText().isEmpty());
    test::saveUiScreenshot(fixture.window, QStringLiteral("GeneralChatComposer-answering"));
}

// A text over the limit: the count and the sentence beside the composer, Send off, and neither Return nor the button
// prices or sends anything; a pasted megabyte (one line without a break, which would take the window for minutes to
// lay out) is cut at twice the limit as it comes in, and the sentence says so before the limit. Cut to the limit the
// text goes as one message.
TEST(GeneralChatComposer, AMessageOverItsLimitSaysSoAndIsNeitherPricedNorSent)
{
    ComposerFixture fixture;
    QPlainTextEdit *field = fixture.composer->field();
    QLabel *count = fixture.composer->countLine();
    field->setFocus();
    // The length to paste, the line expected beside the composer and whether Send stays on.
    struct Case {
        qsizetype length;
        QString shown; // empty: no count
        bool sendable;
    };
    // The count starts at 8,000, so 7,999 shows none, and 10,001 is the first length refused. That
    // row follows the megabyte on purpose of order: its sentence no longer mentions a cut paste,
    // so the earlier notice must be gone by then.
    const Case cases[] = {
        {7'999, QString(), true},
        {8'000, QStringLiteral("8,000 / 10,000"), true},
        {1'048'576,
            QStringLiteral("Only the first 20,000 of 1,048,576 characters were pasted. The message is too long: 20,000 of "
                           "10,000 characters."),
            false},
        {10'001, QStringLiteral("The message is too long: 10,001 of 10,000 characters."), false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.length);
        // Without this each paste would be added to the text of the row before, and the lengths
        // would no longer be those in the table.
        field->clear();
        QApplication::clipboard()->setText(QString(test.length, u'w'));
        QTest::keySequence(field, QKeySequence::Paste);
        turns();
        // The megabyte is held as 20,000 characters and 10,001 stays 10,001: text between the
        // limit and twice the limit is refused for sending but kept whole, so the user can shorten
        // it.
        const qsizetype held = std::min<qsizetype>(test.length, 20'000);
        // Asks whether the label is hidden within the window, whatever the state of the window
        // itself.
        EXPECT_EQ(count->isVisibleTo(&fixture.window), !test.shown.isEmpty());
        EXPECT_EQ(count->text(), test.shown);
        if (!test.shown.isEmpty()) {
            // Whole on screen: within the composer's width, as tall as its wrapped lines.
            const QRect shown(count->mapTo(fixture.composer, QPoint(0, 0)), count->size());
            EXPECT_TRUE(fixture.composer->rect().contains(shown)) << shown.right() << " of " << fixture.composer->width();
            // heightForWidth gives the height the wrapped text needs at this width; a lower label
            // would cut off its last line.
            EXPECT_GE(count->height(), count->heightForWidth(count->width()));
        }
        EXPECT_EQ(fixture.composer->sendButton()->isEnabled(), test.sendable);
        if (!test.sendable) {
            EXPECT_EQ(fixture.composer->sendButton()->toolTip(), test.shown);
            // Both ways of sending are tried, as the key goes to the field and does not depend on
            // the button being disabled.
            QTest::keyClick(field, Qt::Key_Return);
            fixture.composer->sendButton()->click();
            turns();
            EXPECT_TRUE(fixture.callsOf("chat_send").empty());
            EXPECT_EQ(field->toPlainText().size(), held);
        }
    }
    // The limit itself is still allowed: at exactly 10,000 the line is the plain count and not the
    // sentence, and Return sends.
    field->setPlainText(QString(10'000, u'w'));
    turns();
    EXPECT_EQ(count->text(), QStringLiteral("10,000 / 10,000"));
    QTest::keyClick(field, Qt::Key_Return);
    turns();
    ASSERT_EQ(fixture.callsOf("chat_send").size(), 2u); // the estimate, then the delivery at 2 cr
    // The second call is the delivery, so its length shows that the text went out whole and not
    // only that it was priced whole.
    EXPECT_EQ(fixture.callsOf("chat_send")[1].at(QStringLiteral("content")).asString().value_or(QString()).size(), 10'000);
    EXPECT_TRUE(field->toPlainText().isEmpty());
}

TEST(GeneralChatComposer, EscapeStopsARunningAnswerWithItsTurnOnlyWhenTheToolListsIt)
{
    for (const bool listsTurn : {true, false}) {
        SCOPED_TRACE(listsTurn);
        // A new fixture for each value, so the count of chat_cancel calls starts from nothing.
        ComposerFixture fixture;
        fixture.cancelListsTurn = listsTurn;
        // The thread was loaded as complete during construction, so it is loaded again below to
        // bring in a running turn.
        fixture.turnStatus = "running";
        (void)test::run(fixture.controller->loadThread({}));
        turns();
        ASSERT_TRUE(fixture.composer->stopButton()->isVisible());
        EXPECT_FALSE(fixture.composer->sendButton()->isVisible());
        EXPECT_EQ(fixture.composer->statusLine()->text(), QStringLiteral("Answering…"));
        fixture.composer->field()->setFocus();
        QTest::keyClick(fixture.composer->field(), Qt::Key_Escape);
        turns();
        ASSERT_EQ(fixture.callsOf("chat_cancel").size(), 1u);
        // The turn is named only when the tool lists turn_id, while the chat is named in both
        // rounds.
        EXPECT_EQ(fixture.callsOf("chat_cancel")[0].contains(QStringLiteral("turn_id")), listsTurn);
        EXPECT_EQ(fixture.callsOf("chat_cancel")[0].at(QStringLiteral("chat_id")).asString(), QStringLiteral("c1"));
    }
}

TEST(GeneralChatComposer, TheFreeChatLineStandsOnlyForAFreeModelOfANonSubscriber)
{
    Model free;
    free.id = QStringLiteral("open");
    free.isFree = true;
    Model paid;
    paid.id = QStringLiteral("deep");
    FreeChat week;
    week.model = QStringLiteral("open");
    week.weeklyTokens = 200000;
    // This and the next one copy week and change a single field, so each expectation below turns
    // on one condition.
    FreeChat subscriber = week;
    subscriber.subscriber = true;
    FreeChat unnamed = week;
    unnamed.weeklyTokens.reset();
    const std::vector<Model> models{free, paid};
    // Compared with the number itself, which an empty result would not equal; the line shows the
    // weekly allowance.
    EXPECT_EQ(freeChatLineTokens(models, QStringLiteral("open"), week), 200000);
    EXPECT_FALSE(freeChatLineTokens(models, QStringLiteral("deep"), week));
    EXPECT_FALSE(freeChatLineTokens(models, QStringLiteral("open"), subscriber));
    EXPECT_FALSE(freeChatLineTokens(models, QStringLiteral("open"), unnamed));
    // With no model chosen, or with nothing known about the free chat, there is no line either.
    EXPECT_FALSE(freeChatLineTokens(models, std::nullopt, week));
    EXPECT_FALSE(freeChatLineTokens(models, QStringLiteral("open"), std::nullopt));
}

TEST(GeneralChatComposer, TheStatusLineNamesTheModelItsMenuLocksWhatNeedsASubscriptionAndPicturesAndWordsComeIn)
{
    // Each model tests another price wording: Deep has an estimate and a high value and reads
    // “4–9”, Pro has only an estimate and reads “from 12”, and Swift is the free chat's model, so
    // its share left stands in place of its price: 800 of 8,000 is 10%.
    const QByteArray models = R"({"models": [
        {"id": "swift", "label": "Swift", "credits_per_message_estimate": 1, "typical_high_credits": 2, "tier": "fast"},
        {"id": "deep", "label": "Deep", "default": true, "credits_per_message_estimate": 4, "credits_per_message_high": 9, "tier": "best"},
        {"id": "pro", "label": "Pro", "requires_subscription": true, "credits_per_message_estimate": 12, "tier": "best"}],
      "free_chat": {"model": "swift", "weekly_tokens": 8000, "tokens_left": 800, "subscriber": false}, "default": "deep"})";
    auto chooser = std::make_shared<test::ScriptedFileChooser>();
    ComposerServices services;
    services.fileChooser = chooser;
    // Captured by reference below, so setting it later in the test changes what the composer is
    // told the next time it asks.
    bool microphone = false;
    services.dictationUnavailable = [&microphone]() -> std::optional<QString> {
        return microphone ? std::nullopt : std::optional<QString>(QStringLiteral("No microphone is connected"));
    };
    services.dictate = []() -> QCoro::Task<QString> { co_return QStringLiteral("foggy harbour"); };
    ComposerFixture fixture(models, std::move(services));
    GeneralChatComposer *composer = fixture.composer;
    // The models arrive after the fixture's own wait may have ended, so the default they name is
    // waited for separately.
    ASSERT_TRUE(waitUntil([&] { return fixture.controller->modelID() == QStringLiteral("deep"); }, 5s));
    turns();
    EXPECT_EQ(composer->modelMenu()->title(), QStringLiteral("Deep"));
    EXPECT_EQ(composer->modelStateLabel()->text(), QStringLiteral("4–9 credits a message"));
    EXPECT_EQ(composer->accessChip(), nullptr) << "without a chip of the program's";

    // The menu: the free chat's model first with its share left, then by section, each section named once above
    // its first row; Pro locked.
    QStringList rows;
    // Each row is joined as section, title, detail and state. Pro's section is empty because Deep,
    // the row above it, already named “Best”.
    for (const PopoverMenuItem &item : composer->modelMenuItems())
        rows << item.section.value_or(QString()) + u'|' + item.title + u'|' + item.detail.value_or(QString()) + u'|'
                + (item.disabled ? u"locked" : u"") + (item.checked == true ? u"chosen" : u"");
    EXPECT_EQ(rows, (QStringList{"Free|Swift  ·  Free|Free chat · 10% left|", "Best|Deep|4–9 cr / message|chosen",
                         "|Pro  ·  Subscription|from 12 cr / message|locked"}));
    composer->modelMenuItems().front().action();
    turns();
    EXPECT_EQ(fixture.controller->modelID(), QStringLiteral("swift"));
    EXPECT_EQ(composer->modelStateLabel()->text(), QStringLiteral("Free chat · 10% left"));
    EXPECT_EQ(composer->modelStateLabel()->toolTip(), QStringLiteral("800 of 8,000 tokens left this week"));

    // Pictures from the picker: a chip each, nothing uploaded before Send; removed, it never goes.
    QTemporaryDir folder;
    // Serves only to build the path; the image is written by save, which takes the PNG format from
    // the file name.
    QFile picture(QDir(folder.path()).filePath(QStringLiteral("pier.png")));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(picture.fileName()));
    // Queued before the click, so the chooser has its answer ready when the composer asks for
    // files.
    chooser->fileListAnswers.push_back(QStringList{picture.fileName()});
    composer->attachButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fixture.controller->draftAttachments().size() == 1; }, 5s));
    turns();
    EXPECT_TRUE(fixture.uploaded.isEmpty());
    EXPECT_FALSE(fixture.controller->draftAttachments()[0].url);
    // Looks the chips up afresh each time, so the test keeps no pointer to a chip that has since
    // been removed.
    const auto chips = [&] { return composer->attachmentRow()->findChildren<ChipButton *>(QStringLiteral("chat.composer.attachment")); };
    ASSERT_EQ(chips().size(), 1);
    EXPECT_EQ(chips().front()->title(), QStringLiteral("pier.png"));
    test::saveUiScreenshot(fixture.window, QStringLiteral("GeneralChatComposer-pictureAndModel"));
    // A click on the chip itself removes the picture, and with the last one gone the whole row is
    // hidden.
    chips().front()->click();
    turns();
    EXPECT_TRUE(fixture.controller->draftAttachments().empty());
    EXPECT_FALSE(composer->attachmentRow()->isVisibleTo(&fixture.window));
    EXPECT_TRUE(fixture.uploaded.isEmpty());

    // Dictation: disabled with its reason without a microphone; with one, the words go into the field.
    EXPECT_FALSE(composer->dictateButton()->isEnabled());
    EXPECT_EQ(composer->dictateButton()->toolTip(), QStringLiteral("No microphone is connected"));
    microphone = true;
    // Text already in the draft shows that dictated words are added after it with a space between,
    // and do not replace it.
    fixture.controller->setDraftText(QStringLiteral("A"));
    turns();
    ASSERT_TRUE(composer->dictateButton()->isEnabled());
    composer->dictateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return composer->field()->toPlainText() == QStringLiteral("A foggy harbour"); }, 5s));
}
