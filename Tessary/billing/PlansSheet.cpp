#include "Tessary/billing/PlansSheet.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kTabChoice{"plans.tab", "Plans and credits: “Subscription” or “Credit packs”"};

QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    return label;
}

QLabel *symbolLabel(const char *symbol, int side, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolIcon(QString::fromLatin1(symbol), tint).pixmap(QSize(side, side)));
    label->setFixedSize(side, side);
    return label;
}

} // namespace

PlansSheet::PlansSheet(AppModel &model, std::function<QWidget *(QWidget *parent)> makePacksTab, QWidget *parent)
    : WebCheckoutSheet(model, parent)
    , m_purchase(new PlanPurchase(model, this))
    , m_makePacksTab(std::move(makePacksTab))
{
    setFlow(m_purchase);
    setObjectName(QStringLiteral("PlansSheet"));
    setWindowTitle(text("Plans and credits"));
    setFixedWidth(kWidth);
    const QColor secondary = billingview::secondaryTextColor();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    // Header: the title and the balance, the close button.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = textLabel(text("Plans and credits"), 22, this, QFont::DemiBold);
    m_balance = textLabel({}, 12, this);
    billingview::setTextColor(m_balance, secondary);
    titles->addWidget(m_title);
    titles->addWidget(m_balance);
    header->addLayout(titles);
    header->addStretch(1);
    m_close = billingview::closeButton(text("Close"), this);
    header->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(header);

    // The tabs' area: the shortfall notice, the switch and the chosen tab.
    m_tabs = new QWidget(this);
    auto *tabsLayout = new QVBoxLayout(m_tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(16);
    m_notice = new QWidget(m_tabs);
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(6);
    noticeRow->addWidget(symbolLabel("exclamationmark.circle", 14, secondary, m_notice), 0, Qt::AlignTop);
    m_noticeText = textLabel({}, 12.5, m_notice);
    m_noticeText->setWordWrap(true);
    billingview::setTextColor(m_noticeText, secondary);
    noticeRow->addWidget(m_noticeText, 1);
    tabsLayout->addWidget(m_notice);

    auto *switchBar = new QWidget(m_tabs);
    switchBar->setFixedWidth(320);
    auto *switchRow = new QHBoxLayout(switchBar);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(2);
    m_plansButton = new TessaryButton(ButtonKind::secondary, text("Subscription"), switchBar);
    m_packsButton = new TessaryButton(ButtonKind::quiet, text("Credit packs"), switchBar);
    for (TessaryButton *segment : {m_plansButton, m_packsButton}) {
        segment->setLabelSize(12.5);
        switchRow->addWidget(segment, 1);
    }
    m_tabChoice = new ExclusiveChoice(kTabChoice, switchBar);
    m_tabChoice->addChoice(m_plansButton, int(Tab::plans));
    m_tabChoice->addChoice(m_packsButton, int(Tab::packs));
    tabsLayout->addWidget(switchBar);

    m_pages = new QStackedWidget(m_tabs);
    m_plansTab = new PlansTab(*m_purchase, m_credits, m_pages);
    m_packsHolder = new QWidget(m_pages);
    auto *packsLayout = new QVBoxLayout(m_packsHolder);
    packsLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_plansTab);
    m_pages->addWidget(m_packsHolder);
    // A change held after a lost answer: its line and Check again first, never scrolled away.
    tabsLayout->insertWidget(0, m_plansTab->checkingLine());
    // The chosen tab scrolls once the sheet would be taller than the screen; until then it is as tall as it needs.
    m_scroll = makeVerticalScrollArea(m_tabs);
    m_scroll->setObjectName(QStringLiteral("PlansSheet.tabScroll"));
    m_scroll->setWidget(m_pages);
    m_scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    tabsLayout->addWidget(m_scroll, 1);
    // As tall as what it holds: room beyond that goes to the sheet's foot.
    m_tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(m_tabs);
    // The chosen tab laid out anew (a period's prices, plans read, a line shown): the scrolling part measured again.
    m_plansTab->installEventFilter(this);
    m_packsHolder->installEventFilter(this);

    // The success panel, in place of the tabs' area once a change went through.
    m_success = new QWidget(this);
    m_success->setMinimumHeight(160);
    auto *successLayout = new QVBoxLayout(m_success);
    successLayout->setContentsMargins(0, 0, 0, 0);
    successLayout->setSpacing(12);
    auto *successRow = new QHBoxLayout;
    successRow->setSpacing(6);
    const QColor mint = namedColor(NamedColor::appMint);
    successRow->addWidget(symbolLabel("checkmark.circle.fill", 16, mint, m_success));
    m_successText = textLabel({}, 15, m_success, QFont::DemiBold);
    m_successText->setWordWrap(true);
    billingview::setTextColor(m_successText, mint);
    successRow->addWidget(m_successText, 1);
    successLayout->addLayout(successRow);
    m_successBalance = textLabel({}, 12, m_success);
    billingview::setTextColor(m_successBalance, secondary);
    successLayout->addWidget(m_successBalance);
    auto *doneButton = new TessaryButton(ButtonKind::primary, text("Done"), m_success);
    doneButton->setDefault(true);
    successLayout->addWidget(doneButton, 0, Qt::AlignLeft);
    successLayout->addStretch(1);
    layout->addWidget(m_success);
    // Room the window gives beyond what the sheet shows lies at its foot, never between the parts of its head.
    layout->addStretch(1);

    connect(m_close, &QPushButton::clicked, this, &PlansSheet::requestClose);
    connect(doneButton, &QPushButton::clicked, this, &PlansSheet::requestClose);
    connect(m_tabChoice, &ExclusiveChoice::chose, this, [this](int tab) { setTab(Tab(tab)); });
    connect(m_purchase, &PlanPurchase::changed, this, &PlansSheet::redraw);
    if (m_credits) {
        connect(m_credits, &Credits::balanceChanged, this, &PlansSheet::redraw);
        connect(m_credits, &Credits::purchaseChanged, this, &PlansSheet::redraw);
    }
    redraw();
}

PlansSheet::~PlansSheet()
{
    // Leaving the screen without a hide (the sheet deleted while shown) forgets the paused step all the same.
    closeFlow();
}

void PlansSheet::setTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    // The packs tab is made anew each time it is chosen and keeps its state only while shown.
    if (m_packsTab) {
        m_packsTab->hide();
        m_packsTab->deleteLater();
        m_packsTab.clear();
    }
    if (tab == Tab::packs) {
        QWidget *made = m_makePacksTab ? m_makePacksTab(m_packsHolder) : nullptr;
        if (!made) {
            auto *note = textLabel(text("Credit packs are not offered here yet."), 12, m_packsHolder);
            billingview::setTextColor(note, billingview::secondaryTextColor());
            made = note;
        }
        m_packsHolder->layout()->addWidget(made);
        m_packsTab = made;
    }
    redraw();
}

void PlansSheet::redraw()
{
    const PlanPurchase &purchase = *m_purchase;
    const QString language = purchase.language();
    const std::optional<double> balance = m_credits ? m_credits->storyChatBalance() : std::nullopt;
    const QString balanceText =
        balance ? mcp::fillFormat(text("Balance: %@ credits"), {formatCredits(*balance, language, CreditFigure::balance)}) : QString();
    m_balance->setVisible(balance.has_value());
    m_balance->setText(balanceText);

    const bool done = purchase.done().has_value();
    m_success->setVisible(done);
    m_tabs->setVisible(!done);
    m_successText->setText(purchase.done().value_or(QString()));
    m_successBalance->setVisible(balance.has_value());
    m_successBalance->setText(balanceText);

    const std::optional<double> shortfall = m_credits ? m_credits->creditShortfall() : std::nullopt;
    m_notice->setVisible(shortfall.has_value());
    if (shortfall) {
        m_noticeText->setText(mcp::fillFormat(text("Not enough credits: %@ more are needed. A plan or a pack covers "
                                                   "it, and what you started carries on after your confirmation."),
            {formatCredits(*shortfall, language)}));
    }

    const bool plans = m_tab == Tab::plans;
    m_tabChoice->show(int(m_tab));
    m_plansButton->setKind(plans ? ButtonKind::secondary : ButtonKind::quiet);
    m_packsButton->setKind(plans ? ButtonKind::quiet : ButtonKind::secondary);
    m_pages->setCurrentWidget(plans ? static_cast<QWidget *>(m_plansTab) : m_packsHolder);
    syncQuestions();
    fitScreen();
    fitWindow();
}

bool PlansSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == m_plansTab || watched == m_packsHolder)
        && !m_fitPending) {
        // Once the tab's own layout has taken the request.
        m_fitPending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_fitPending = false;
            fitScreen();
        }, Qt::QueuedConnection);
    }
    return WebCheckoutSheet::eventFilter(watched, event);
}

void PlansSheet::fitScreen()
{
    const QRect space = billingview::sheetRoom(this);
    if (space.isEmpty())
        return;
    // Room for the sheet's frame and the desktop's own margins.
    constexpr int kFrameRoom = 48;
    constexpr int kLeastScroll = 160;
    // As wide as its room lets it be, up to its own width: in a narrow window the plans flow into fewer columns
    // rather than the sheet reaching past the window (its Close with it).
    const QWidget *top = window();
    const int frameWidth = top && top != this ? top->frameGeometry().width() - top->width() : 0;
    const int sheetWidth = std::clamp(space.width() - frameWidth - kFrameRoom / 2, 1, kWidth);
    if (width() != sheetWidth)
        setFixedWidth(sheetWidth);
    // The chosen tab as tall as it is at the sheet's width: its plans flow into as many rows as that width takes,
    // which its size hint (every plan in one row) does not tell.
    const QWidget *page = m_pages->currentWidget();
    const QMargins margins = layout()->contentsMargins();
    const int width = sheetWidth - margins.left() - margins.right();
    const int forWidth = page && page->hasHeightForWidth() ? page->heightForWidth(width) : -1;
    const int pages = !page ? 0 : forWidth >= 0 ? forWidth : page->sizeHint().height();
    // The rest of the sheet, measured with the scrolling part at no height (nothing of an earlier bound left in it).
    m_scroll->setMinimumHeight(0);
    m_scroll->setMaximumHeight(0);
    m_tabs->updateGeometry();
    const int others = sizeHint().height();
    const int room = std::max(kLeastScroll, space.height() - kFrameRoom - others);
    m_scroll->setMaximumHeight(std::min(room, std::max(pages, 1)));
    m_scroll->setMinimumHeight(std::min(room, std::max(pages, 1)));
}

void PlansSheet::showEvent(QShowEvent *event)
{
    fitScreen();
    WebCheckoutSheet::showEvent(event);
}

void PlansSheet::syncQuestions()
{
    const PlanPurchase &purchase = *m_purchase;
    if (purchase.choosingCard() && !m_paymentQuestion && isVisible())
        openPaymentQuestion();
    else if (!purchase.choosingCard() && m_paymentQuestion)
        m_paymentQuestion->reject();
    if (purchase.confirmingChange() && !m_changeConfirmation && isVisible())
        openChangeConfirmation();
    else if (!purchase.confirmingChange() && m_changeConfirmation)
        m_changeConfirmation->reject();
}

void PlansSheet::openPaymentQuestion()
{
    const SubscriptionPlan plan = *m_purchase->choosingCard();
    auto *box = new QMessageBox(QMessageBox::NoIcon, text("Which card will you pay with?"),
        text("Which card will you pay with?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("PlansSheet.paymentQuestion"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto methods = std::make_shared<std::map<QAbstractButton *, QString>>();
    for (const PlanPaymentChoice &choice : planPaymentChoices(plan, m_purchase->yearly(), m_purchase->language())) {
        if (choice.method) {
            QPushButton *button = box->addButton(choice.title, QMessageBox::AcceptRole);
            (*methods)[button] = *choice.method;
        } else {
            box->setEscapeButton(box->addButton(choice.title, QMessageBox::RejectRole));
        }
    }
    connect(box, &QMessageBox::finished, this, [this, box, methods] {
        m_paymentQuestion.clear();
        const auto found = methods->find(box->clickedButton());
        // Whichever way the question closes, it is answered once: with a method, or with none.
        m_purchase->choosePaymentMethod(found != methods->end() ? std::optional<QString>(found->second)
                                                                : std::nullopt);
    });
    m_paymentQuestion = box;
    box->open();
}

void PlansSheet::openChangeConfirmation()
{
    const SubscriptionPlan plan = *m_purchase->confirmingChange();
    const QString language = m_purchase->language();
    auto *box = new QMessageBox(QMessageBox::NoIcon, planChangeTitle(plan, language), planChangeTitle(plan, language),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("PlansSheet.changeConfirmation"));
    box->setInformativeText(planChangeMessage(plan, m_purchase->changeTerms(), language, m_purchase->changeTermsUnread()));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = box->addButton(planChangeConfirmTitle(plan, language), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(text("Cancel"), QMessageBox::RejectRole));
    connect(box, &QMessageBox::finished, this,
        [this, box, confirm] {
            m_changeConfirmation.clear();
            m_purchase->answerChange(box->clickedButton() == confirm);
        });
    m_changeConfirmation = box;
    box->open();
}

} // namespace tessary
