#pragma once

#include "Tessary/billing/SpendingHistory.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessary {

class AppModel;
class Credits;
struct AccountSubscription;

// An amount of the history: "+" and the credits for a top-up, the credits alone (a spend keeps its minus sign,
// zero has none), in the interface language's number format.
[[nodiscard]] QString spendingAmountText(double credits, const QString &language);
// Whether an amount is drawn in the mint of added credits.
[[nodiscard]] inline bool spendingAmountAdds(double credits)
{
    return credits > 0;
}
// The title line of an entry: the title, followed by " × " and the count when the count is 2 or more.
[[nodiscard]] QString spendingTitleLine(const SpendingEntry &entry);
// The tooltip of an entry: the title and, when there is one, the detail on the next line.
[[nodiscard]] QString spendingToolTip(const SpendingEntry &entry);
// A movement's time in the interface language: the date with the month abbreviated and the short time, local time.
[[nodiscard]] QString spendingDateText(const QDateTime &date, const QString &language);
// The key the plan line names a plan by: the plan's first word (up to the first blank) in lower case.
[[nodiscard]] QString planKeyWord(const QString &plan);
// "Plan: <name>" for a subscription, the name looked up by the plan's first word, the plan itself as fallback.
[[nodiscard]] QString balancePlanLine(const AccountSubscription &subscription, const QString &language);
// How many entries the balance popover shows of the history's first page.
inline constexpr std::size_t kRecentSpendingRows = 5;

// The settings window's Spending tab: the account's credit movements, the newest page first, with "Earlier"
// appending the next page while the service has one. A failed page shows its message and keeps the rows. Without
// the service's history the page says it arrives later and asks nothing. Each showing reloads the first page.
class SpendingHistoryView final : public QWidget {
    Q_OBJECT

public:
    explicit SpendingHistoryView(AppModel &model, QWidget *parent = nullptr);

    // reset: the first page replaces the rows; otherwise the page at the next offset is appended.
    QCoro::Task<> load(bool reset);

    [[nodiscard]] const std::vector<SpendingEntry> &entries() const { return m_entries; }
    [[nodiscard]] const std::optional<qint64> &nextOffset() const { return m_nextOffset; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] QLabel *unsupportedNotice() const { return m_notice; }
    [[nodiscard]] QTableWidget *table() const { return m_table; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    [[nodiscard]] QWidget *loadingIndicator() const { return m_loadingIndicator; }
    [[nodiscard]] QPushButton *earlierButton() const { return m_earlier; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRows();
    void refresh();

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    std::vector<SpendingEntry> m_entries;
    std::optional<qint64> m_nextOffset;
    bool m_loading = false;
    std::optional<QString> m_failure;
    QLabel *m_notice;
    QWidget *m_history;
    QTableWidget *m_table;
    QLabel *m_failureLabel;
    QWidget *m_loadingIndicator;
    QPushButton *m_earlier;
};

// The panel under the top bar's balance: the balance with the video it buys, the last five movements, the plan (or
// an invitation to take one), the way to buy credits and "All spending…". Each opening reads the balance and the
// history's first page again; a failed history read shows nothing.
class BalancePopover final : public QWidget {
    Q_OBJECT

public:
    // `openSpending` opens the settings window on the Spending tab.
    BalancePopover(AppModel &model, std::function<void()> openSpending, QWidget *parent = nullptr);

    // What each opening runs: the balance, then the recent movements.
    QCoro::Task<> refresh();

    [[nodiscard]] const std::vector<SpendingEntry> &recent() const { return m_recent; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] QLabel *videoLabel() const { return m_video; }
    [[nodiscard]] QWidget *recentSection() const { return m_recentSection; }
    // The rows of the recent section, in order: each holds a "title" and an "amount" label.
    [[nodiscard]] QList<QWidget *> recentRows() const;
    [[nodiscard]] QWidget *planSection() const { return m_planSection; }
    [[nodiscard]] QLabel *planLabel() const { return m_plan; }
    [[nodiscard]] QLabel *invitationLabel() const { return m_invitation; }
    [[nodiscard]] QPushButton *buyButton() const { return m_buy; }
    [[nodiscard]] QPushButton *allSpendingButton() const { return m_allSpending; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRecent();
    void update();

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    std::function<void()> m_openSpending;
    std::vector<SpendingEntry> m_recent;
    QLabel *m_balance;
    QLabel *m_video;
    QWidget *m_recentSection;
    QWidget *m_recentRows;
    QWidget *m_planSection;
    QWidget *m_planRow;
    QLabel *m_plan;
    QLabel *m_invitation;
    QPushButton *m_buy;
    QPushButton *m_allSpending;
};

} // namespace tessary
