#pragma once

#include "Tessary/billing/SubscriptionPlan.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class Credits;
class ExclusiveChoice;
class PlanCard;
class PlanGrid;
class PlanPurchase;
class TessaryButton;

// The plans sheet's "Subscription" tab over the sheet's purchase state: the person's current plan with "Manage", the
// monthly/yearly switch, the plans of the offer as cards in a grid, and the lines of a purchase under way (reading,
// waiting for the browser, a card problem, a failure). It writes only the period; every plan button goes to the
// purchase flow, "Manage" to the browser (an https page only).
class PlansTab final : public QWidget {
    Q_OBJECT

public:
    PlansTab(PlanPurchase &purchase, Credits *credits, QWidget *parent = nullptr);

    struct PlanRow {
        QString planID;
        QLabel *name;
        // The per-month price of the chosen period, as the service writes it.
        QLabel *price;
        TessaryButton *button;
        PlanCard *card;
    };
    [[nodiscard]] const std::vector<PlanRow> &planRows() const { return m_rows; }
    [[nodiscard]] TessaryButton *monthlyButton() const { return m_monthly; }
    [[nodiscard]] TessaryButton *yearlyButton() const { return m_yearly; }
    [[nodiscard]] QWidget *readingLine() const { return m_reading; }
    [[nodiscard]] QWidget *waitingLine() const { return m_waiting; }
    // Shown while a confirmed change whose answer was lost is checked: its text and Check again. The sheet places the
    // line at its top, outside what scrolls.
    [[nodiscard]] QWidget *checkingLine() const { return m_checking; }
    [[nodiscard]] QLabel *checkingLabel() const { return m_checkingText; }
    [[nodiscard]] TessaryButton *checkAgainButton() const { return m_checkAgain; }
    [[nodiscard]] QWidget *cardProblem() const { return m_card; }
    [[nodiscard]] QPushButton *addCardButton() const { return m_addCard; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] PlanGrid *planGrid() const { return m_grid; }
    // The current plan's line: shown while the offer names a current subscription.
    [[nodiscard]] QWidget *currentPlanLine() const { return m_current; }
    [[nodiscard]] QLabel *currentPlanTitleLabel() const { return m_currentTitle; }
    [[nodiscard]] QLabel *currentPlanStatusLabel() const { return m_currentStatus; }
    [[nodiscard]] TessaryButton *manageButton() const { return m_manage; }

private:
    void redraw();
    void manage();
    void rebuildRows();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<PlanPurchase> m_purchase;
    QPointer<Credits> m_credits;
    QWidget *m_current;
    QLabel *m_currentTitle;
    QLabel *m_currentStatus;
    TessaryButton *m_manage;
    ExclusiveChoice *m_periodChoice;
    TessaryButton *m_monthly;
    TessaryButton *m_yearly;
    QLabel *m_methods;
    QWidget *m_reading;
    PlanGrid *m_grid;
    QLabel *m_note;
    QWidget *m_waiting;
    QWidget *m_checking;
    QWidget *m_checkingSpinner;
    QLabel *m_checkingText;
    TessaryButton *m_checkAgain;
    QWidget *m_card;
    QPushButton *m_addCard;
    QLabel *m_failure;
    std::vector<PlanRow> m_rows;
    std::vector<SubscriptionPlan> m_shownPlans;
    std::optional<QString> m_shownRecommended;
    std::optional<double> m_shownGrokRate;
    std::optional<double> m_shownFilmRate;
};

} // namespace tessary
