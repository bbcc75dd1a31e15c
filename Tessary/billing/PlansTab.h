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
class PlanPurchase;
class TessaryButton;

// The plans sheet's "Subscription" tab over the sheet's purchase state: the monthly/yearly switch, the plans of the
// offer with their prices and buttons, and the lines of a purchase under way (reading, waiting for the browser, a
// card problem, a failure). It writes only the period; every button goes to the purchase flow.
class PlansTab final : public QWidget {
    Q_OBJECT

public:
    PlansTab(PlanPurchase &purchase, Credits *credits, QWidget *parent = nullptr);

    struct PlanRow {
        QString planID;
        QLabel *name;
        QLabel *price;
        TessaryButton *button;
    };
    [[nodiscard]] const std::vector<PlanRow> &planRows() const { return m_rows; }
    [[nodiscard]] TessaryButton *monthlyButton() const { return m_monthly; }
    [[nodiscard]] TessaryButton *yearlyButton() const { return m_yearly; }
    [[nodiscard]] QWidget *readingLine() const { return m_reading; }
    [[nodiscard]] QWidget *waitingLine() const { return m_waiting; }
    [[nodiscard]] QWidget *cardProblem() const { return m_card; }
    [[nodiscard]] QPushButton *addCardButton() const { return m_addCard; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

private:
    void redraw();
    void rebuildRows();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<PlanPurchase> m_purchase;
    QPointer<Credits> m_credits;
    TessaryButton *m_monthly;
    TessaryButton *m_yearly;
    QLabel *m_methods;
    QWidget *m_reading;
    QWidget *m_plans;
    QVBoxLayout *m_planList;
    QLabel *m_note;
    QWidget *m_waiting;
    QWidget *m_card;
    QPushButton *m_addCard;
    QLabel *m_failure;
    std::vector<PlanRow> m_rows;
    std::vector<SubscriptionPlan> m_shownPlans;
    std::optional<QString> m_shownRecommended;
};

} // namespace tessary
