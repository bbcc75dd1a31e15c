// The account sheets, the Spending tab and the balance popover offscreen over the credits feature and scripted
// account tools: the deletion sheet's terms, its Delete button following the typed address and each answer of the
// deletion; the report sheet's reason and details as sent; the history's pages; the popover's recent rows and plan.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/settings/AccountSheetViews.h"
#include "Tessary/settings/SpendingViews.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace tessary;
using namespace tessary::test;

namespace {

QString argument(const StoryboardToolCall &call, const char *name)
{
    const auto found = call.arguments.find(QString::fromLatin1(name));
    return found == call.arguments.end() ? QStringLiteral("<none>") : found->second.asString().value_or(QStringLiteral("<not text>"));
}

// Adds the account tools to the credits fixture and records what the sheets do outside themselves:
// the sign-outs and the calls to close. The scripted answers are members, read when a call
// arrives, so a test can replace them after construction.
struct SheetFixture : CreditsFixture {
    SheetFixture()
    {
        offer({tool("delete_account"), tool("report_content"), tool("spending_history")});
        // Notes the provider in place of signing out, so a test can count the sign-outs.
        credits->signOutProvider = [this](const QUuid &provider) { signedOut.push_back(provider); };
        // The one tool serves two steps. A call without arguments asks for the terms, and a call
        // with arguments is the deletion itself.
        server.handlers[QStringLiteral("delete_account")] = [this](const StoryboardToolCall &call) {
            if (call.arguments.empty())
                return jsonResult(terms.constData());
            return jsonResult(deletionAnswer.constData());
        };
    }

    // The recorded calls of one tool, in the order they came. The pointers lead into server.calls,
    // so they should be fetched after the calls under test have arrived and fetched again after
    // later ones.
    std::vector<const StoryboardToolCall *> callsOf(const char *name) const
    {
        std::vector<const StoryboardToolCall *> found;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String(name))
                found.push_back(&call);
        }
        return found;
    }

    QByteArray terms = R"({"email":"person@example.test","balance_credits":1250.4,
        "what_is_deleted":["Your storyboards","Your media library"]})";
    QByteArray deletionAnswer = R"({"deleted":true})";
    std::vector<QUuid> signedOut;
    int dismissed = 0;
};

} // namespace

TEST(DeleteAccountSheet, ShowsTheTermsAndEnablesDeleteOnlyForTheTypedAddress)
{
    SheetFixture fixture;
    // The second argument is what the sheet calls to be closed; the tests count it in dismissed.
    DeleteAccountSheet sheet(*fixture.model, [&] { ++fixture.dismissed; });
    // Before the terms are there no address is known to compare with, so Delete has to start
    // disabled.
    EXPECT_FALSE(sheet.deleteButton()->isEnabled());
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.terms().has_value(); }));
    EXPECT_FALSE(sheet.loadingIndicator()->isVisible());
    // One label for each of the two entries of what_is_deleted.
    EXPECT_EQ(sheet.termsGroup()->findChildren<QLabel *>(QStringLiteral("text")).size(), 2);
    EXPECT_EQ(sheet.lossLabel()->text(), QStringLiteral("1,250.4 credits on the balance are lost."));
    EXPECT_EQ(sheet.instructionLabel()->text(), QStringLiteral("Type person@example.test to confirm"));
    EXPECT_EQ(sheet.emailField()->placeholderText(), QStringLiteral("person@example.test"));

    // The steps run on one sheet, so the last one also checks that Delete goes off again once the
    // matching address has been cleared.
    const struct {
        const char *typed;
        bool enabled;
    } steps[] = {{"person@example.tes", false}, {"person@exa mple.test", false},
        {"  PERSON@EXAMPLE.TEST\t", true}, {"", false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.typed);
        sheet.emailField()->setText(QString::fromUtf8(step.typed));
        EXPECT_EQ(sheet.deleteButton()->isEnabled(), step.enabled);
        EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    }
    sheet.cancelButton()->click();
    EXPECT_EQ(fixture.dismissed, 1);
    EXPECT_EQ(fixture.callsOf("delete_account").size(), 1u); // the terms only
}

TEST(DeleteAccountSheet, OnlyAConfirmedDeletionSignsOutAndClosesTheSheet)
{
    // Only the JSON boolean true counts as deleted. False, a missing field and the text "true"
    // must all leave the account signed in and the sheet open.
    const struct {
        const char *answer;
        bool deleted;
    } cases[] = {{R"({"deleted":true})", true}, {R"({"deleted":false})", false}, {R"({})", false},
        {R"({"deleted":"true"})", false}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.answer);
        // A new fixture for each answer, so that the calls, sign-outs and dismissals are counted
        // from zero. It is declared before the sheet and so outlives it, which the sheet needs
        // because it uses the fixture's model.
        SheetFixture fixture;
        fixture.deletionAnswer = each.answer;
        DeleteAccountSheet sheet(*fixture.model, [&] { ++fixture.dismissed; });
        sheet.show();
        ASSERT_TRUE(waitUntil([&] { return sheet.terms().has_value(); }));
        sheet.emailField()->setText(QStringLiteral("  PERSON@EXAMPLE.TEST\t"));
        sheet.deleteButton()->click();
        // This wait relies on the click marking the sheet as working before it returns; otherwise
        // it could end before the answer is in.
        ASSERT_TRUE(waitUntil([&] { return !sheet.isWorking(); }));

        // Call 0 fetched the terms when the sheet was shown, and call 1 is the deletion.
        const auto calls = fixture.callsOf("delete_account");
        ASSERT_EQ(calls.size(), 2u);
        // The address as the person typed it, without the blanks around it.
        EXPECT_EQ(argument(*calls[1], "confirmation_text"), QStringLiteral("PERSON@EXAMPLE.TEST"));
        EXPECT_EQ(calls[1]->arguments.at(QStringLiteral("confirm")).asBool(), std::optional<bool>(true));
        EXPECT_EQ(fixture.signedOut.size(), each.deleted ? 1u : 0u);
        EXPECT_EQ(fixture.dismissed, each.deleted ? 1 : 0);
        // An answer that does not confirm the deletion is shown as a failure even though the tool
        // call itself returned normally.
        EXPECT_EQ(sheet.failure().has_value(), !each.deleted);
        EXPECT_EQ(sheet.failureLabel()->isVisible(), !each.deleted);
        if (!each.deleted) {
            EXPECT_EQ(*sheet.failure(), QStringLiteral("The server's answer could not be read."));
            // The person may try again: the address and the terms stay.
            EXPECT_EQ(sheet.emailField()->text(), QStringLiteral("  PERSON@EXAMPLE.TEST\t"));
            EXPECT_TRUE(sheet.deleteButton()->isEnabled());
        }
    }
}

TEST(DeleteAccountSheet, TermsWithoutAnAddressOrThatFailToLoadConfirmNothing)
{
    SheetFixture fixture;
    fixture.terms = R"({"email":"","balance_credits":0,"what_is_deleted":[]})";
    DeleteAccountSheet sheet(*fixture.model, [] {});
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.terms().has_value(); }));
    // With a balance of 0 there is nothing to lose, so the line about lost credits stays hidden.
    EXPECT_FALSE(sheet.lossLabel()->isVisible());
    // The two spaces are where the empty address was put in.
    EXPECT_EQ(sheet.instructionLabel()->text(), QStringLiteral("Type  to confirm"));
    sheet.emailField()->setText(QString());
    // The empty field equals the empty address, yet Delete must stay off.
    EXPECT_FALSE(sheet.deleteButton()->isEnabled());

    SheetFixture failing;
    // Without its handler the tool answers with an error, so this sheet never receives terms.
    failing.server.handlers.erase(QStringLiteral("delete_account"));
    DeleteAccountSheet broken(*failing.model, [] {});
    broken.show();
    // Waits for the failure and not for the terms, which do not come here.
    ASSERT_TRUE(waitUntil([&] { return broken.failure().has_value(); }));
    EXPECT_FALSE(broken.loadingIndicator()->isVisible());
    EXPECT_FALSE(broken.termsGroup()->isVisible());
    EXPECT_TRUE(broken.failureLabel()->isVisible());
    EXPECT_FALSE(broken.deleteButton()->isEnabled());
}

TEST(ReportContentSheet, SendsTheChosenReasonAndOnlyDetailsWithWords)
{
    const struct {
        ReportTarget target;
        int reasonIndex; // -1: left as it opened
        const char *details;
        const char *reason;
        const char *idArgument;
        const char *sentDetails;
    } cases[] = {
        {{ReportTarget::Kind::media, QStringLiteral("m-1")}, -1, "", "other", "media_id", "<none>"},
        {{ReportTarget::Kind::media, QStringLiteral("m-2")}, 1, "  \n\t ", "violent", "media_id", "<none>"},
        {{ReportTarget::Kind::message, QStringLiteral("msg-3")}, 6, "  copied from my film \n", "copyright",
            "message_id", "copied from my film"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.reason);
        SheetFixture fixture;
        fixture.server.handlers[QStringLiteral("report_content")] = [](const auto &) {
            return textResult(QStringLiteral("Thank you for the report."));
        };
        ReportContentSheet sheet(*fixture.model, each.target, [&] { ++fixture.dismissed; });
        sheet.show();
        EXPECT_EQ(sheet.reasonPicker()->count(), 9);
        // The picker opens on "other", which the first row then sends untouched.
        EXPECT_EQ(sheet.reason(), QStringLiteral("other"));
        if (each.reasonIndex >= 0)
            sheet.reasonPicker()->setCurrentIndex(each.reasonIndex);
        sheet.detailsField()->setPlainText(QString::fromUtf8(each.details));
        sheet.sendButton()->click();
        ASSERT_TRUE(waitUntil([&] { return sheet.isSent(); }));

        const auto calls = fixture.callsOf("report_content");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(argument(*calls[0], "reason"), QString::fromLatin1(each.reason));
        EXPECT_EQ(argument(*calls[0], each.idArgument), each.target.id);
        // The report names its target by one id argument; the argument for the other kind must be
        // missing, not merely empty.
        const char *otherID = each.target.kind == ReportTarget::Kind::media ? "message_id" : "media_id";
        EXPECT_EQ(calls[0]->arguments.count(QString::fromLatin1(otherID)), 0u);
        EXPECT_EQ(argument(*calls[0], "details"), QString::fromUtf8(each.sentDetails));
        // Once the report is sent the thanks take the place of the form, and the sheet stays open
        // until Done is clicked.
        EXPECT_FALSE(sheet.form()->isVisible());
        EXPECT_TRUE(sheet.thanks()->isVisible());
        sheet.doneButton()->click();
        EXPECT_EQ(fixture.dismissed, 1);
    }
}

TEST(ReportContentSheet, AFailureKeepsTheFormAndANewAttemptSendsTheNewReason)
{
    SheetFixture fixture;
    ReportContentSheet sheet(*fixture.model, {ReportTarget::Kind::media, QStringLiteral("m-1")}, [] {});
    sheet.show();
    sheet.detailsField()->setPlainText(QStringLiteral("spam"));
    sheet.sendButton()->click(); // report_content is not scripted yet: an error answer
    ASSERT_TRUE(waitUntil([&] { return sheet.failure().has_value(); }));
    EXPECT_TRUE(sheet.failureLabel()->isVisible());
    EXPECT_TRUE(sheet.form()->isVisible());
    EXPECT_EQ(sheet.detailsField()->toPlainText(), QStringLiteral("spam"));

    // Scripted between the two attempts, so the same sheet fails first and succeeds next. An empty
    // JSON object is enough of an answer to count as sent.
    fixture.server.handlers[QStringLiteral("report_content")] = [](const auto &) { return jsonResult("{}"); };
    sheet.reasonPicker()->setCurrentIndex(7);
    sheet.sendButton()->click();
    // Checked straight after the click with no wait, so the old failure has to be cleared within
    // the click and not when the answer comes.
    EXPECT_FALSE(sheet.failure().has_value()); // gone as soon as the new attempt starts
    ASSERT_TRUE(waitUntil([&] { return sheet.isSent(); }));
    const auto calls = fixture.callsOf("report_content");
    // The failed attempt was recorded too, so the new reason is in the second call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(argument(*calls[1], "reason"), QStringLiteral("misleading"));
}

namespace {

// A ledger of `count` movements served 50 a page (or `pageSize`), the newest first; top-ups every fourth.
struct HistoryFixture : SheetFixture {
    // Replaces the history answer with one computed from the requested offset. With 70 movements,
    // offset 0 gives entries 1 to 50 and offset 50 gives entries 51 to 70.
    explicit HistoryFixture(int count, int pageSize = 50)
    {
        server.handlers[QStringLiteral("spending_history")] = [this, count, pageSize](const StoryboardToolCall &call) {
            // Noted before the failure check, so offsets lists failed requests as well. An offset
            // that is not a number is noted as -1.
            offsets.push_back(qint64(call.arguments.at(QStringLiteral("offset")).asNumber().value_or(-1)));
            // Fails one request and then clears itself, so the next attempt succeeds without
            // further setup.
            if (failNext) {
                failNext = false;
                return textResult(QStringLiteral("history is resting"), true);
            }
            const int offset = int(offsets.back());
            JSONValue::Array entries;
            for (int index = offset; index < std::min(count, offset + pageSize); ++index) {
                // Ids and titles count from 1 while index counts from 0. Index 0 is "Entry 1" with
                // -1 credits, and index 3 is "Entry 4" with a top-up of 500.
                JSONValue::Object entry{{QStringLiteral("id"), JSONValue(QStringLiteral("sp-%1").arg(index + 1))},
                    {QStringLiteral("at"), JSONValue(QStringLiteral("2026-03-05T10:00:00Z"))},
                    {QStringLiteral("title"), JSONValue(QStringLiteral("Entry %1").arg(index + 1))},
                    {QStringLiteral("credits"), JSONValue(index % 4 == 3 ? 500.0 : -double(index + 1))}};
                // The second entry alone carries a count and a detail, so its row can show the
                // multiplied title and the two-line tooltip beside plain rows.
                if (index == 1) {
                    entry.insert_or_assign(QStringLiteral("count"), JSONValue(3.0));
                    entry.insert_or_assign(QStringLiteral("detail"), JSONValue(QStringLiteral("Harbour film")));
                }
                entries.push_back(JSONValue(std::move(entry)));
            }
            JSONValue::Object page{{QStringLiteral("entries"), JSONValue(std::move(entries))}};
            // The last page has no next_offset, which is how the view learns that the ledger ends.
            // For 70 movements the first page names 50, and the second names none because 50 + 50
            // is not below 70.
            if (offset + pageSize < count)
                page.insert_or_assign(QStringLiteral("next_offset"), JSONValue(double(offset + pageSize)));
            return textResult(QString::fromUtf8(JSONValue(std::move(page)).serialized()));
        };
    }
    std::vector<qint64> offsets;
    bool failNext = false;
};

} // namespace

TEST(SpendingHistoryView, EarlierAppendsTheNextPageUntilTheLedgerEnds)
{
    HistoryFixture fixture(70);
    SpendingHistoryView view(*fixture.model);
    view.show();
    // Both conditions are needed: before loading has begun the view may be idle as well, but it
    // has no entries then.
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading() && !view.entries().empty(); }));
    EXPECT_FALSE(view.unsupportedNotice()->isVisible());
    ASSERT_EQ(view.table()->rowCount(), 50);
    EXPECT_EQ(view.nextOffset(), 50);
    EXPECT_TRUE(view.earlierButton()->isVisible());
    // The rows: "× count" titles, "+" for top-ups, the service's order.
    EXPECT_EQ(view.table()->item(1, 1)->text(), QStringLiteral("Entry 2 × 3"));
    // The tooltip is read from the widget placed in the cell, while the text is read from the
    // table item.
    EXPECT_EQ(view.table()->cellWidget(1, 1)->toolTip(), QStringLiteral("Entry 2\nHarbour film"));
    // Column 0 holds the date, 1 the title and 2 the amount.
    EXPECT_EQ(view.table()->item(0, 2)->text(), QStringLiteral("-1"));
    EXPECT_EQ(view.table()->item(3, 2)->text(), QStringLiteral("+500"));
    EXPECT_TRUE(view.table()->item(0, 0)->text().startsWith(QStringLiteral("Mar 5, 2026")));

    // A failed page keeps the rows and the button and says why; pressing again asks for the same page.
    fixture.failNext = true;
    view.earlierButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }));
    EXPECT_TRUE(view.failureLabel()->isVisible());
    EXPECT_EQ(view.table()->rowCount(), 50);
    EXPECT_TRUE(view.earlierButton()->isVisible());
    view.earlierButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }));
    EXPECT_FALSE(view.failureLabel()->isVisible());
    // The 20 entries of the second page join the 50 already shown.
    ASSERT_EQ(view.table()->rowCount(), 70);
    // The first row of the second page follows directly on the 50th, with none repeated or skipped
    // after the failed attempt.
    EXPECT_EQ(view.entries()[50].id, QStringLiteral("sp-51"));
    EXPECT_EQ(view.nextOffset(), std::nullopt);
    EXPECT_FALSE(view.earlierButton()->isVisible());
    // The first page, the failed attempt and its repetition. The failure did not move the offset
    // on.
    EXPECT_EQ(fixture.offsets, (std::vector<qint64>{0, 50, 50}));

    // Showing the page again reloads the first page in place of the rows.
    view.hide();
    view.show();
    // The fourth request is waited for by number, because isLoading alone could already be false
    // before the reload begins.
    ASSERT_TRUE(waitUntil([&] { return fixture.offsets.size() == 4 && !view.isLoading(); }));
    // The table holds 50 rows and not 120, so the reloaded page replaced the old rows.
    EXPECT_EQ(view.table()->rowCount(), 50);
}

TEST(SpendingHistoryView, WithoutTheServicesHistoryOnlyTheNoticeShows)
{
    HistoryFixture fixture(10);
    // Takes the offered tools away while the scripted handler stays. A request would still be
    // answered and noted in offsets, so an empty list shows that the view did not ask.
    fixture.offer({});
    SpendingHistoryView view(*fixture.model);
    view.show();
    // Gives work queued by show a chance to run before the checks, so that the absence of a
    // request means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.unsupportedNotice()->isVisible());
    EXPECT_FALSE(view.table()->isVisible());
    EXPECT_TRUE(fixture.offsets.empty());
}

TEST(BalancePopover, ShowsTheFirstFiveMovementsAndThePlanByItsFirstWord)
{
    // A ledger longer than the five rows the popover shows, one shorter, and an empty one, for
    // which the whole section is hidden.
    const struct {
        int ledger;
        int rows;
    } cases[] = {{8, 5}, {3, 3}, {0, 0}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.ledger);
        HistoryFixture fixture(each.ledger);
        // The buy_subscription tool is what brings up the plan section and the wording of the
        // button about plans; the next test leaves it out.
        fixture.offer({tool("spending_history"), tool("buy_subscription")});
        fixture.server.handlers[QStringLiteral("account_profile")] = [](const auto &) {
            return jsonResult(R"({"credits":{"balance":1250},"subscription":{"status":"active","plan":"PRO yearly"}})");
        };
        fixture.credits->pricingPageURL = [] { return std::optional<QUrl>(QUrl(QStringLiteral("https://example.test/p"))); };
        int spending = 0;
        BalancePopover popover(*fixture.model, [&] { ++spending; });
        // Until the popover is shown and the profile has been read, a dash stands in for the
        // balance.
        EXPECT_EQ(popover.balanceLabel()->text(), QStringLiteral("—"));
        EXPECT_FALSE(popover.videoLabel()->isVisible());
        popover.show();
        ASSERT_TRUE(waitUntil([&] { return fixture.offsets.size() == 1; }));
        // The wait above ends when the history request is noted, which is before its answer has
        // been handled. This lets the pending answers reach the labels and rows.
        QCoreApplication::processEvents();
        EXPECT_EQ(popover.balanceLabel()->text(), QStringLiteral("1,250 credits"));
        const QList<QWidget *> rows = popover.recentRows();
        ASSERT_EQ(rows.size(), each.rows);
        EXPECT_EQ(popover.recentSection()->isVisible(), each.rows > 0);
        for (int index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(rows[index]->findChild<QLabel *>(QStringLiteral("title"))->text(),
                QStringLiteral("Entry %1").arg(index + 1));
        }
        // Row 3 is the top-up of 500 and is there only when the ledger fills all five rows, so the
        // shorter ledgers skip these checks.
        if (each.rows == 5) {
            EXPECT_EQ(rows[0]->findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("-1"));
            EXPECT_EQ(rows[3]->findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("+500"));
        }
        EXPECT_TRUE(popover.planSection()->isVisible());
        EXPECT_EQ(popover.planLabel()->text(), QStringLiteral("Plan: Pro"));
        EXPECT_FALSE(popover.invitationLabel()->isVisible());
        EXPECT_EQ(popover.buyButton()->text(), QStringLiteral("Plans and credits…"));
        popover.allSpendingButton()->click();
        EXPECT_EQ(spending, 1);
    }
}

TEST(BalancePopover, WithoutPlansOrAPricingPageTheirPartsStayAway)
{
    // The fixture offers the spending history but no buy_subscription, so this popover has no
    // plans to show.
    HistoryFixture fixture(3);
    fixture.server.handlers[QStringLiteral("account_profile")] = [](const auto &) {
        return jsonResult(R"({"credits":{"balance":40}})");
    };
    fixture.credits->pricingPageURL = [] { return std::optional<QUrl>(QUrl(QStringLiteral("https://example.test/p"))); };
    BalancePopover popover(*fixture.model, {});
    popover.show();
    // Three entries in recent mean that the history answer has been taken in, not just that it was
    // asked for.
    ASSERT_TRUE(waitUntil([&] { return popover.recent().size() == 3; }));
    EXPECT_FALSE(popover.planSection()->isVisible());
    EXPECT_EQ(popover.buyButton()->text(), QStringLiteral("Buy credits…"));
    EXPECT_TRUE(popover.buyButton()->isVisible());

    // Now the other way round: plans are offered but there is no pricing page to open. The profile
    // names no subscription, so the plan section shows its invitation, and the buy button is
    // hidden for want of an address.
    fixture.offer({tool("spending_history"), tool("buy_subscription")});
    fixture.credits->pricingPageURL = [] { return std::optional<QUrl>(); };
    BalancePopover plain(*fixture.model, {});
    plain.show();
    EXPECT_TRUE(plain.planSection()->isVisible());
    EXPECT_TRUE(plain.invitationLabel()->isVisible());
    EXPECT_FALSE(plain.buyButton()->isVisible());
    // The way to the full history does not depend on the pricing page.
    EXPECT_TRUE(plain.allSpendingButton()->isVisible());
}
