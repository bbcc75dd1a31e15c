// The balance popover, the Spending tab and the account sheets in the program put together on the stand-in: the top
// bar's balance opens the popover with the stand-in's last five movements, "All spending…" opens the settings window
// on the Spending tab whose pages come from the stand-in, a report sent from its sheet is recorded by the stand-in,
// and the Account tab's "Delete account…" raises the deletion sheet over the main window.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/billing/AccountSheets.h"
#include "Tessary/settings/AccountSheetViews.h"
#include "Tessary/settings/SettingsPages.h"
#include "Tessary/settings/SpendingViews.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The offsets of every spending_history call the stand-in answered, in order.
std::vector<int> historyOffsets(const QAService &service)
{
    std::vector<int> offsets;
    for (const auto &entry : service.log()) {
        const auto body = QJsonDocument::fromJson(entry.body).object();
        const auto params = body.value(QStringLiteral("params")).toObject();
        if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && params.value(QStringLiteral("name")).toString() == QLatin1String("spending_history"))
            offsets.push_back(params.value(QStringLiteral("arguments")).toObject().value(QStringLiteral("offset")).toInt(-1));
    }
    return offsets;
}

// The view of the open sheet whose view is of type T, if any.
template<typename T>
T *openSheetView(RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (binding->sheet()) {
            if (auto *view = qobject_cast<T *>(binding->sheet()->view()))
                return view;
        }
    }
    return nullptr;
}

struct ShownProgram : ProgramOnStandIn {
    ShownProgram()
        : model(*program->model())
        , window(program->controller().primaryWindow())
    {
        model.setRequiresWelcome(false);
        model.setShowsFirstFilmIntro(false);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    AppModel &model;
    MainWindow &window;
};

} // namespace

TEST(AccountSheetsProgramService, TheBalanceOpensRecentSpendingAndAllSpendingPagesThroughTheStandIn)
{
    ShownProgram fixture;
    RootTopBar &bar = *fixture.window.root().topBar();
    bar.balanceButton()->click();
    ASSERT_NE(bar.balancePopover(), nullptr);
    auto *popover = qobject_cast<BalancePopover *>(bar.balancePopover()->content());
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(waitUntil([&] { return popover->recent().size() == 5; }, std::chrono::seconds(20)));
    // The stand-in's ledger starts with a top-up of 100 and then spends on scenes 2 to 5.
    const QStringList titles{QStringLiteral("Credits added"), QStringLiteral("Scene 2"), QStringLiteral("Scene 3"),
        QStringLiteral("Scene 4"), QStringLiteral("Scene 5")};
    const QStringList amounts{
        QStringLiteral("+100"), QStringLiteral("-2"), QStringLiteral("-3"), QStringLiteral("-4"), QStringLiteral("-5")};
    const QList<QWidget *> rows = popover->recentRows();
    ASSERT_EQ(rows.size(), 5);
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(rows[index]->findChild<QLabel *>(QStringLiteral("title"))->text(), titles[index]);
        EXPECT_EQ(rows[index]->findChild<QLabel *>(QStringLiteral("amount"))->text(), amounts[index]);
    }
    EXPECT_EQ(popover->balanceLabel()->text(), QStringLiteral("120 credits"));
    EXPECT_EQ(historyOffsets(fixture.service), std::vector<int>{0});

    // "All spending…" closes the popover and opens the settings window on the Spending tab.
    popover->allSpendingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bar.balancePopover() == nullptr; }));
    SettingsWindow *settings = fixture.program->controller().settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->currentTag(), QStringLiteral("spending"));
    auto *spending = qobject_cast<SpendingHistoryView *>(settings->tabs().currentWidget());
    if (!spending && settings->tabs().currentWidget())
        spending = settings->tabs().currentWidget()->findChild<SpendingHistoryView *>();
    ASSERT_NE(spending, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !spending->isLoading() && !spending->entries().empty(); }, std::chrono::seconds(20)));
    // Fifty movements of which every tenth has no credits, and a next page at 50.
    EXPECT_EQ(spending->table()->rowCount(), 45);
    EXPECT_EQ(spending->nextOffset(), 50);
    ASSERT_TRUE(spending->earlierButton()->isVisible());
    spending->earlierButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !spending->isLoading() && spending->entries().size() > 45; }, std::chrono::seconds(20)));
    EXPECT_EQ(spending->table()->rowCount(), 54);
    EXPECT_EQ(spending->entries()[45].id, QStringLiteral("sp-51"));
    EXPECT_FALSE(spending->earlierButton()->isVisible());
    EXPECT_EQ(historyOffsets(fixture.service), (std::vector<int>{0, 0, 50}));
}

TEST(AccountSheetsProgramService, AReportFromItsSheetIsRecordedByTheStandIn)
{
    ShownProgram fixture;
    RootView &root = fixture.window.root();
    AccountSheets *sheets = AccountSheets::of(fixture.model);
    ASSERT_NE(sheets, nullptr);
    sheets->setReportTarget(ReportTarget{ReportTarget::Kind::media, QStringLiteral("media-42")});
    ReportContentSheet *sheet = openSheetView<ReportContentSheet>(root);
    ASSERT_NE(sheet, nullptr);
    sheet->reasonPicker()->setCurrentIndex(3);
    sheet->detailsField()->setPlainText(QStringLiteral("  Aimed at one person \n"));
    sheet->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->isSent() || sheet->failure().has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(sheet->isSent()) << sheet->failure().value_or(QString()).toStdString();
    const QJsonArray reports = fixture.shown("/__billing").value(QStringLiteral("reports")).toArray();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toObject(), (QJsonObject{{QStringLiteral("reason"), QStringLiteral("harassment")},
                                         {QStringLiteral("media_id"), QStringLiteral("media-42")},
                                         {QStringLiteral("details"), QStringLiteral("Aimed at one person")}}));
    // "Done" closes the sheet and lowers the request.
    sheet->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openSheetView<ReportContentSheet>(root) == nullptr; }));
    EXPECT_EQ(sheets->reportTarget(), std::nullopt);
}

TEST(AccountSheetsProgramService, TheAccountTabRaisesTheDeletionSheetWithTheStandInsTerms)
{
    ShownProgram fixture;
    AppController &controller = fixture.program->controller();
    controller.openSettingsWindow(QStringLiteral("account"));
    SettingsWindow *settings = controller.settingsWindow();
    ASSERT_NE(settings, nullptr);
    QWidget *current = settings->tabs().currentWidget();
    ASSERT_NE(current, nullptr);
    auto *account = qobject_cast<AccountSettingsView *>(current);
    if (!account)
        account = current->findChild<AccountSettingsView *>();
    ASSERT_NE(account, nullptr);
    // The stand-in is connected here as a provider of the person's own, so the tab (which offers the deletion for
    // the built-in service only) hides the entry; its button is what raises the sheet.
    account->deleteButton()->click();
    EXPECT_TRUE(AccountSheets::of(fixture.model)->showingDeleteAccount());
    DeleteAccountSheet *sheet = openSheetView<DeleteAccountSheet>(fixture.window.root());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->terms().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(sheet->terms()->whatIsDeleted.size(), 3);
    EXPECT_FALSE(sheet->deleteButton()->isEnabled());
    sheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openSheetView<DeleteAccountSheet>(fixture.window.root()) == nullptr; }));
    EXPECT_FALSE(AccountSheets::of(fixture.model)->showingDeleteAccount());
    EXPECT_EQ(fixture.shown("/__billing").value(QStringLiteral("deletions")).toInt(), 0);
}
