// The directors' sheets on screen (offscreen) against the stand-in: the create director sheet (a lost reply blocks
// it across reopening, "I checked" frees it, a confirmed creation closes it, another account closes it) and the
// director picker, and the rules sheets.
#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/directors/AgentPassportEditor.h"
#include "Tessary/directors/AgentPassportView.h"
#include "Tessary/directors/AgentRulesSheets.h"
#include "Tessary/directors/CreateDirectorFlow.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/directors/CreateDirectorSheet.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storychat/StoryChatServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Adds to the service fixture a way to open the create sheet and a way to ask the service what it
// has made. Sheets opened from one fixture share its standard defaults, so a pending mark left by
// one is found by the next.
struct SheetServiceFixture : StoryChatServiceFixture {
    std::unique_ptr<CreateDirectorSheet> openSheet()
    {
        auto sheet = std::make_unique<CreateDirectorSheet>(*model, *environment.standardDefaults);
        sheet->show();
        return sheet;
    }

    // Asks the service instead of the sheet, so a creation whose reply was lost is counted too.
    [[nodiscard]] QJsonArray creations() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__directors")))
            .object()
            .value(QStringLiteral("creations"))
            .toArray();
    }
};

} // namespace

TEST(CreateDirectorSheetService, ALostReplyBlocksUntilCheckedAndAConfirmedOneCloses)
{
    SheetServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__storychat-session"),
        R"({"lostReplies": {"create_agent": 1}})");
    {
        auto sheet = fixture.openSheet();
        EXPECT_FALSE(sheet->createButton()->isEnabled());
        sheet->nameField()->setText(QStringLiteral(" Noir "));
        sheet->mannerField()->setPlainText(QStringLiteral("Slow and dark."));
        ASSERT_TRUE(sheet->createButton()->isEnabled());
        sheet->createButton()->click();
        // The click starts the request at once, so the sheet is already busy before the event loop
        // runs again.
        EXPECT_TRUE(sheet->flow().busy());
        EXPECT_FALSE(sheet->cancelButton()->isEnabled());
        // Closing now would hide the outcome of a request that may already have created a
        // director, so reject() has no effect until the reply or the failure is in.
        sheet->reject(); // not while the request runs
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !sheet->flow().busy(); }));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_FALSE(sheet->errorLabel()->isHidden());
        EXPECT_FALSE(sheet->checkedButton()->isHidden());
        EXPECT_FALSE(sheet->createButton()->isEnabled());
    }
    EXPECT_EQ(fixture.creations().size(), 1); // it was made, only the reply was lost

    auto reopened = fixture.openSheet();
    reopened->nameField()->setText(QStringLiteral("Noir"));
    // The button is there as soon as the sheet opens, before any request of its own, because the
    // mark was stored for the account.
    EXPECT_FALSE(reopened->checkedButton()->isHidden());
    EXPECT_FALSE(reopened->createButton()->isEnabled());
    reopened->checkedButton()->click();
    EXPECT_TRUE(reopened->checkedButton()->isHidden());
    // The name was typed while the sheet was blocked. Clearing the block is enough to enable the
    // button, with no further edit.
    ASSERT_TRUE(reopened->createButton()->isEnabled());
    reopened->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !reopened->isVisible(); }));
    EXPECT_EQ(reopened->result(), QDialog::Accepted);
    // The first creation did reach the service, so this one is the second. The block only asks the
    // person to check; it does not remove or merge what was made.
    EXPECT_EQ(fixture.creations().size(), 2);
    EXPECT_EQ(fixture.creations()[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Noir"));
}

TEST(CreateDirectorSheetService, AnotherAccountClosesTheSheet)
{
    SheetServiceFixture fixture;
    auto sheet = fixture.openSheet();
    // The sheet must hold an account before the switch, otherwise there would be no change to
    // react to.
    ASSERT_TRUE(sheet->flow().scope());
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__workspace"), R"({"accountID": "acct-2"})");
    run(fixture.refreshAccount());
    // The sheet reacts to the account change without being told directly, so the test waits for it
    // to close.
    EXPECT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

// Each way a person chooses a row: a click, a screen reader's press of the row, and the keyboard (Tab and Down from
// where the sheet puts it, then Return): the row reached is the director chosen, and the sheet closes only then.
TEST(CreateDirectorSheetService, ThePickerListsTheAccountsDirectorsAndClosesAfterTheChoice)
{
    SheetServiceFixture fixture;
    enum class Way { click, accessiblePress, keyboard };
    const struct {
        const char *name;
        Way way;
        // The row chosen (for the keyboard, the one it reaches from the current director's, the second).
        std::size_t row;
        const char *director;
    } ways[] = {
        {"a click", Way::click, 0, "agent-noir"},
        {"a screen reader's press", Way::accessiblePress, 2, nullptr},
        {"Tab, Down, Return", Way::keyboard, 2, nullptr},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Declared before the picker, whose callback holds a reference to it, so it outlives the
        // picker. Each way starts with an empty list.
        std::vector<QString> chosen;
        AccountDirectorPicker picker(*fixture.model, QStringLiteral("agent-kid"), std::nullopt,
            [&chosen](AccountDirector director) -> QCoro::Task<> {
                chosen.push_back(director.id);
                co_return;
            });
        picker.show();
        picker.activateWindow();
        // Keyboard focus, and with it QApplication::focusWidget(), is only dependable once the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
        ASSERT_TRUE(waitUntil([&] { return !picker.state().loading(); }));
        EXPECT_EQ(picker.accessibleName(), QStringLiteral("Choose a director"));
        // Asserted because rows 0 to 2 are indexed below.
        ASSERT_EQ(picker.rows().size(), 3u); // own directors only
        EXPECT_TRUE(picker.rows()[1]->text().endsWith(QStringLiteral("✓")));
        // Worked out before the choice is made. Where a way names no director, the id is taken
        // from the loaded list at the same row.
        const QString expected = way.director ? QString::fromLatin1(way.director) : picker.state().agents()[way.row].id;
        // The screen reader gets the bare name: the check mark in the current row's text is not
        // part of its accessible name.
        for (std::size_t index = 0; index < picker.rows().size(); ++index)
            EXPECT_EQ(picker.rows()[index]->accessibleName(), picker.state().agents()[index].name);
        switch (way.way) {
        case Way::click:
            QTest::mouseClick(picker.rows()[way.row], Qt::LeftButton);
            break;
        case Way::accessiblePress: {
            // The press goes through the accessibility interface and not through a mouse event, so
            // it covers the route a screen reader takes. Both pointers can be null, hence the
            // assertions before use.
            QAccessibleInterface *row = QAccessible::queryAccessibleInterface(picker.rows()[way.row]);
            ASSERT_NE(row, nullptr);
            ASSERT_NE(row->actionInterface(), nullptr);
            row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        case Way::keyboard:
            // The keyboard starts on the current director's row.
            EXPECT_EQ(QApplication::focusWidget(), picker.rows()[1]);
            // The focused widget is asked for again at each step because the focus moves. Tab goes
            // from row 1 to row 2, and Down leaves it there since no row follows.
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Down}) {
                QTest::keyClick(QApplication::focusWidget(), key);
                EXPECT_TRUE(picker.isVisible()) << "a step closes nothing";
            }
            ASSERT_EQ(QApplication::focusWidget(), picker.rows()[way.row]) << "Down stops at the list's end";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return !picker.isVisible(); }));
        // Compares the whole list, so a way that reported its choice twice would fail as well.
        EXPECT_EQ(chosen, std::vector<QString>{expected});
        EXPECT_EQ(picker.result(), QDialog::Accepted);
    }
}

TEST(CreateDirectorSheetService, RulesSheetsRouteByDirectorAndCloseOnAnotherAccount)
{
    SheetServiceFixture fixture;
    TestClock clock;
    // Declared before both dialogs, so it outlives them; locals are destroyed in reverse order.
    TestSleeper sleeper(clock);
    AccountDirector offered;
    offered.id = QStringLiteral("task:ad");
    offered.name = QStringLiteral("Ads");
    offered.isAvailable = true;
    offered.rules = 5;
    // The factory returns a plain pointer, and the unique_ptr takes it over and deletes the dialog
    // at the end of the test.
    std::unique_ptr<QDialog> card(
        makeAgentRulesSheet(*fixture.model, *fixture.environment.defaults, sleeper, offered, QStringLiteral("en")));
    // The factory's result is a QDialog, so the cast shows which sheet was chosen: it gives null
    // for any other type.
    auto *available = qobject_cast<AvailableAgentRulesView *>(card.get());
    ASSERT_NE(available, nullptr);
    // Before anything is typed, the payload holds the manner alone, as empty text.
    EXPECT_EQ(available->payload(), (JSONValue::Object{{QStringLiteral("manner"), JSONValue("")}}));
    const QList<QLabel *> labels = available->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) { return label->text() == QStringLiteral("Rules: 5"); }));

    // An account's own director, with isAvailable left as it is by default, leads to the passport
    // sheet instead.
    AccountDirector own;
    own.id = QStringLiteral("agent-noir");
    own.name = QStringLiteral("Noir");
    std::unique_ptr<QDialog> sheet(
        makeAgentRulesSheet(*fixture.model, *fixture.environment.defaults, sleeper, own, QStringLiteral("en")));
    auto *passport = qobject_cast<AgentPassportView *>(sheet.get());
    ASSERT_NE(passport, nullptr);
    passport->show();
    // The draft is loaded from the service after the sheet is shown; until then the optional is
    // empty and must not be read.
    ASSERT_TRUE(waitUntil([&] { return passport->editor().draft().has_value(); }));
    EXPECT_EQ(passport->editor().draft()->rules.size(), 2u);
    // The budget is held as text in the draft, so it is compared with "250" and not with a number.
    EXPECT_EQ(passport->editor().draft()->budget, QStringLiteral("250"));

    (void)fixture.service.controlRequest("POST", QStringLiteral("/__workspace"), R"({"accountID": "acct-2"})");
    run(fixture.refreshAccount());
    // The passport sheet closes on an account change just as the create sheet does, even with a
    // loaded draft in it.
    EXPECT_TRUE(waitUntil([&] { return !passport->isVisible(); }));
}
