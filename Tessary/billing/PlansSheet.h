#pragma once

#include "Tessary/billing/WebCheckoutSheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tessary {

class AppModel;
class Credits;
class ExclusiveChoice;
class PlanPurchase;
class PlansTab;
class TessaryButton;

// "Plans and credits": the sheet that buys, upgrades or downgrades a plan of the service or buys a credit pack. A
// header with the balance, the notice of credits a started step still lacks, a switch between "Subscription" and
// "Credit packs", and the chosen tab; the success panel in place of all that once a change went through. A change
// held after a lost answer has its line and Check again at the top, under the header. The sheet is never taller than
// its window's screen: the chosen tab scrolls within what is left. Made anew for each presentation; coming on screen
// reads the offer, leaving it drops the paused step's need and follow-up.
class PlansSheet final : public WebCheckoutSheet {
    Q_OBJECT

public:
    enum class Tab { plans, packs };

    // `makePacksTab` makes the "Credit packs" tab each time that tab is chosen; none: a note stands in for it.
    PlansSheet(AppModel &model, std::function<QWidget *(QWidget *parent)> makePacksTab = {}, QWidget *parent = nullptr);
    ~PlansSheet() override;

    static constexpr int kWidth = 880;

    [[nodiscard]] PlanPurchase &purchase() const { return *m_purchase; }
    [[nodiscard]] Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QWidget *shortfallNotice() const { return m_notice; }
    [[nodiscard]] QLabel *shortfallText() const { return m_noticeText; }
    [[nodiscard]] TessaryButton *subscriptionTabButton() const { return m_plansButton; }
    [[nodiscard]] TessaryButton *packsTabButton() const { return m_packsButton; }
    [[nodiscard]] PlansTab *plansTab() const { return m_plansTab; }
    // What scrolls: the chosen tab.
    [[nodiscard]] QScrollArea *tabScroll() const { return m_scroll; }
    // The packs tab while it is shown.
    [[nodiscard]] QWidget *packsTab() const { return m_packsTab; }
    [[nodiscard]] QWidget *successPanel() const { return m_success; }
    [[nodiscard]] QLabel *successText() const { return m_successText; }
    // The payment-method question and the change confirmation while they are open.
    [[nodiscard]] QMessageBox *paymentQuestion() const { return m_paymentQuestion; }
    [[nodiscard]] QMessageBox *changeConfirmation() const { return m_changeConfirmation; }

    // closeRequested(): the close button or the success panel's Done; whoever shows the sheet closes it.

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    // Bounds the scrolling part so that the whole sheet fits the window it is over (and its screen); what does not fit
    // scrolls.
    void fitScreen();
    void syncQuestions();
    void openPaymentQuestion();
    void openChangeConfirmation();

    PlanPurchase *m_purchase;
    std::function<QWidget *(QWidget *parent)> m_makePacksTab;
    Tab m_tab = Tab::plans;

    QLabel *m_title;
    QLabel *m_balance;
    QPushButton *m_close;
    QWidget *m_tabs;
    QWidget *m_notice;
    QLabel *m_noticeText;
    ExclusiveChoice *m_tabChoice;
    TessaryButton *m_plansButton;
    TessaryButton *m_packsButton;
    QStackedWidget *m_pages;
    QScrollArea *m_scroll;
    PlansTab *m_plansTab;
    QWidget *m_packsHolder;
    QPointer<QWidget> m_packsTab;
    QWidget *m_success;
    QLabel *m_successText;
    QLabel *m_successBalance;
    QPointer<QMessageBox> m_paymentQuestion;
    QPointer<QMessageBox> m_changeConfirmation;
    bool m_fitPending = false;
};

} // namespace tessary
