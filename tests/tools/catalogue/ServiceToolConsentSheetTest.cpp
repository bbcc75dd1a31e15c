// The question whether the chat model may run a connected service's tool: its keys, its answers, the mode "Allow
// everything" stores only after the second yes, and the whole arguments within reach.
#include "tests/tools/catalogue/CatalogueTestSupport.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The constructor registers the fake client under this id and ask() names the same id in its call,
// so the call and the client belong to one service.
const QUuid kConsentService = QUuid::fromString(QStringLiteral("{66666666-6666-6666-6666-666666666666}"));

// Holds one tool call that waits for the person. ask() starts it, a sheet or the destructor
// answers the question, and the result lands in answer, which the tests poll. One fixture serves
// one call, because a second ask() would write into the same answer.
struct ConsentFixture : StoryboardFixture {
    ConsentFixture()
        : tools(ServiceTools::attach(*model))
    {
        model->setClient(kConsentService, fakeClient());
        // Replaces the real tool call. The count tells a refused call, which never gets here, from
        // one that ran, and the returned text names the tool, so a test can see which one it was.
        tools->callTool = [this](std::shared_ptr<MCPClient>, QString tool, JSONValue::Object, MCPClient::ProgressHandler,
                              CancellationToken) -> QCoro::Task<MCPCallResult> {
            ++calls;
            co_return textResult(QStringLiteral("ran ") + tool);
        };
    }

    // A call still waiting is refused, so that it ends.
    ~ConsentFixture()
    {
        // The waiting coroutine writes into answer through a reference, and answer is destroyed
        // before running. The call therefore has to end while the members still exist. When a test
        // has already seen its answer, the wait below returns at once.
        if (tools->serviceToolConsent())
            tools->answerServiceToolConsent(false);
        (void)waitUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(500));
    }

    // Starts a call that waits for the person.
    void ask(JSONValue::Object arguments)
    {
        // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
        // the coroutine's own frame, while captures would sit in a temporary that is gone after
        // this statement, with the call still waiting.
        running.push_back([](ServiceTools *tools, JSONValue::Object arguments, std::optional<ServiceToolAnswer> &out)
                              -> QCoro::Task<> {
            out = co_await tools->runServiceTool(
                {kConsentService, QStringLiteral("My Drive"), QStringLiteral("files.list")}, std::move(arguments));
        }(tools, std::move(arguments), answer));
        // Lets the call get as far as its question, since the tests look at serviceToolConsent()
        // and build the sheet right after ask() returns.
        QCoreApplication::processEvents();
    }

    // The stored mode, or an empty string as long as none has been stored.
    [[nodiscard]] QString mode() const
    {
        return environment.defaults->value(QString::fromLatin1(kServiceToolsModeKey)).toString();
    }

    ServiceTools *tools;
    std::vector<QCoro::Task<>> running;
    // Empty until the call has ended, whether it ran or was refused, so has_value() is the sign
    // that it is over.
    std::optional<ServiceToolAnswer> answer;
    int calls = 0;
};

} // namespace

TEST(ServiceToolConsentSheet, ReturnAllowsOnceAndEscapeRefuses)
{
    // Each key gets a fresh fixture because an answer uses up the question. Return gives isError
    // false and one call, Escape gives isError true and no call.
    for (const auto &[key, allowed] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        SCOPED_TRACE(allowed);
        ConsentFixture f;
        f.ask({});
        ASSERT_TRUE(f.tools->serviceToolConsent());
        ServiceToolConsentSheet sheet(f.tools, f.environment.defaults);
        EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Allow Vemaris's model to use My Drive · files.list?"));
        EXPECT_TRUE(sheet.argumentsBox()->isHidden()); // "{}" shows no box
        QTest::keyClick(&sheet, key);
        ASSERT_TRUE(waitUntil([&] { return f.answer.has_value(); }));
        EXPECT_EQ(f.answer->isError, !allowed);
        EXPECT_EQ(f.calls, allowed ? 1 : 0);
        EXPECT_FALSE(f.tools->serviceToolConsent());
        // Even the yes leaves the mode unset: it counts for this one call only.
        EXPECT_TRUE(f.mode().isEmpty());
    }
}

TEST(ServiceToolConsentSheet, AllowEverythingStoresTheModeOnlyAfterTheSecondYes)
{
    ConsentFixture f;
    f.ask({{QStringLiteral("path"), JSONValue(QStringLiteral("/"))}});
    ServiceToolConsentSheet sheet(f.tools, f.environment.defaults);
    sheet.show();

    // Cancel in the confirmation keeps the question and the mode.
    sheet.everythingButton()->button()->click();
    // The first click only opens this box; nothing is answered or stored until one of its buttons
    // is pressed.
    QMessageBox *confirmation = sheet.everythingButton()->confirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Let the model use your connected services without asking?"));
    for (QAbstractButton *button : confirmation->buttons()) {
        if (confirmation->buttonRole(button) == QMessageBox::RejectRole)
            button->click();
    }
    QCoreApplication::processEvents();
    // All three together show that the call is still waiting: the question stands, no mode is
    // stored and no answer has arrived.
    EXPECT_TRUE(f.tools->serviceToolConsent());
    EXPECT_TRUE(f.mode().isEmpty());
    EXPECT_FALSE(f.answer);

    sheet.everythingButton()->button()->click();
    // Fetched again after the second click, since the earlier pointer belongs to the box that was
    // cancelled.
    confirmation = sheet.everythingButton()->confirmation();
    ASSERT_NE(confirmation, nullptr);
    for (QAbstractButton *button : confirmation->buttons()) {
        if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    }
    ASSERT_TRUE(waitUntil([&] { return f.answer.has_value(); }));
    EXPECT_EQ(f.mode(), QStringLiteral("allowEverything"));
    // The second yes also answers the question that was open: the waiting call runs once and
    // returns its text without an error.
    EXPECT_EQ(*f.answer, (ServiceToolAnswer{QStringLiteral("ran files.list"), false}));
    EXPECT_EQ(f.calls, 1);
}

TEST(ServiceToolConsentSheet, LongArgumentsAreWholeAndReachableByScrolling)
{
    ConsentFixture f;
    JSONValue::Object arguments;
    // Two digits with a leading zero make the order by name the same as the order by number, so
    // field_09 comes before field_10 and field_39 is the last.
    for (int line = 0; line < 40; ++line)
        arguments[QStringLiteral("field_%1").arg(line, 2, 10, QLatin1Char('0'))] = JSONValue(QStringLiteral("value %1").arg(line));
    f.ask(arguments);
    ServiceToolConsentSheet sheet(f.tools, f.environment.defaults);
    sheet.show();
    QPlainTextEdit *box = sheet.argumentsBox();
    ASSERT_FALSE(box->isHidden());
    EXPECT_TRUE(box->isReadOnly());
    // Indented, one member a line, every one of them: nothing is cut.
    const QString shown = box->toPlainText();
    // 40 members and the two lines for the braces make 42 lines, which are parted by 41 line
    // breaks.
    EXPECT_EQ(shown.count(u'\n'), 41);
    EXPECT_TRUE(shown.contains(QStringLiteral("\"field_39\": \"value 39\"")));
    // Text that does not parse as JSON comes back unchanged instead of as an empty box.
    EXPECT_EQ(readableArguments(QStringLiteral("not json")), QStringLiteral("not json"));
    // The first lines are in view and the last is reached by scrolling.
    QScrollBar *scroll = box->verticalScrollBar();
    EXPECT_EQ(scroll->value(), 0);
    // A range above zero means the text is taller than the box, so the scrolling below really
    // moves it.
    EXPECT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    // A point just inside the lower left corner finds the lowest line in view. Blocks count from 0
    // with the opening brace, so field_00 is block 1, field_39 is block 40 and the closing brace
    // is block 41.
    const QTextCursor last = box->cursorForPosition(QPoint(4, box->viewport()->height() - 4));
    EXPECT_GE(last.blockNumber(), 40);
}
