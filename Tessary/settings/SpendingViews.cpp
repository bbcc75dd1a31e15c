/*
 * Shows an account's credit movements in two views, a paged table and a small balance panel, along
 * with the text helpers they share. Both views hold Credits weakly and fetch pages from it in
 * coroutines started when they are shown. A fetched page is first stored in a member vector, and
 * the rows are then rebuilt from that vector. Because a view can be destroyed while a fetch is
 * suspended, the coroutines test a QPointer to themselves after each wait before touching a
 * member. Each view emits changed() after it has updated what it shows.
 */
#include "Tessary/settings/SpendingViews.h"

#include "Tessary/billing/AccountReading.h"
#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessary {

namespace {

QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal,
    bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    if (secondary)
        billingview::setTextColor(label, billingview::secondaryTextColor());
    return label;
}

// Added credits get the mint colour; a spend or a zero takes the text colour of the given widget's
// palette, so the widget passed should be the one the amount is drawn in.
QColor amountColor(double credits, const QWidget *widget)
{
    return spendingAmountAdds(credits) ? namedColor(NamedColor::appMint) : widget->palette().color(QPalette::Text);
}

// The message a failed page shows: the service client's fixed text for its own errors.
QString pageFailureText(const std::exception_ptr &error)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again to select a handler by
    // type. The client's own errors bring their message, and anything else goes through
    // classifyFailure().
    try {
        std::rethrow_exception(error);
    } catch (const MCPClientError &clientError) {
        return clientError.message();
    } catch (...) {
        return classifyFailure(error).message;
    }
}

// Closes the popover a view lies in, if any.
void closeEnclosingPopover(QWidget *view)
{
    // Starts at the view itself and stops at the first Popover going up, so with nested popovers
    // just the innermost is dismissed. A view outside any popover makes this do nothing.
    for (QWidget *each = view; each; each = each->parentWidget()) {
        if (auto *popover = qobject_cast<Popover *>(each)) {
            popover->dismiss();
            return;
        }
    }
}

} // namespace

QString spendingAmountText(double credits, const QString &language)
{
    const QString amount = formatCredits(credits, language);
    return spendingAmountAdds(credits) ? QStringLiteral("+") + amount : amount;
}

QString spendingTitleLine(const SpendingEntry &entry)
{
    // A missing count, 0 and 1 leave the title bare; a count of 3 gives "Title × 3".
    if (entry.count && *entry.count >= 2)
        return entry.title + QStringLiteral(" × ") + QString::number(*entry.count);
    return entry.title;
}

QString spendingToolTip(const SpendingEntry &entry)
{
    return entry.detail ? entry.title + u'\n' + *entry.detail : entry.title;
}

QString spendingDateText(const QDateTime &date, const QString &language)
{
    return localeformat::abbreviatedDateShortTime(date, language);
}

QString planKeyWord(const QString &plan)
{
    // "Pro Yearly" gives "pro", and a plan without a blank is used whole. An empty plan gives an
    // empty key.
    const qsizetype blank = plan.indexOf(u' ');
    return (blank < 0 ? plan : plan.left(blank)).toLower();
}

QString balancePlanLine(const AccountSubscription &subscription, const QString &language)
{
    // A subscription without a plan name is looked up with an empty key and an empty fallback.
    const QString plan = subscription.plan.value_or(QString());
    return applicationText(QStringLiteral("Plan: %@"), language)
        .replace(QStringLiteral("%@"), planDisplayName(planKeyWord(plan), plan, language));
}

// --- Spending history

SpendingHistoryView::SpendingHistoryView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
{
    setObjectName(QStringLiteral("settings.spending"));
    const QString lang = billingview::interfaceLanguage(&model);
    // Holds lang by reference, so it must not be used after the constructor returns; the click
    // handler below does not capture it.
    const auto text = [&lang](const char *key) { return applicationText(QString::fromUtf8(key), lang); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    m_notice = textLabel(text("The spending history arrives with the next server update."), 12, this, QFont::Normal,
        true);
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);

    m_history = new QWidget(this);
    auto *history = new QVBoxLayout(m_history);
    history->setContentsMargins(0, 0, 0, 0);
    history->setSpacing(10);
    m_table = new QTableWidget(0, 3, m_history);
    m_table->setObjectName(QStringLiteral("spending.table"));
    m_table->setHorizontalHeaderLabels({text("When"), text("What"), text("Credits")});
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setFont(uiFont(12));
    QHeaderView *header = m_table->horizontalHeader();
    header->setFont(uiFont(11.5, QFont::Medium));
    header->setMinimumSectionSize(90);
    // The user can drag the first column, starting at 160 pixels; the last stays at 90, and the
    // middle one takes whatever width is left.
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(0, 160);
    header->resizeSection(2, 90);
    header->setSectionsClickable(false);
    history->addWidget(m_table, 1);

    auto *row = new QHBoxLayout;
    m_failureLabel = textLabel(QString(), 11, m_history);
    m_failureLabel->setObjectName(QStringLiteral("spending.failure"));
    m_failureLabel->setWordWrap(true);
    billingview::setTextColor(m_failureLabel, namedColor(NamedColor::appCoral));
    row->addWidget(m_failureLabel, 1);
    row->addStretch();
    m_loadingIndicator = billingview::smallSpinner(m_history);
    row->addWidget(m_loadingIndicator);
    m_earlier = new TessaryButton(ButtonKind::secondary, text("Earlier"), m_history);
    m_earlier->setObjectName(QStringLiteral("spending.earlier"));
    row->addWidget(m_earlier);
    history->addLayout(row);
    column->addWidget(m_history, 1);
    column->addStretch(0);

    // The test keeps a second click from asking for the same offset while a page is under way. The
    // returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_earlier, &QPushButton::clicked, this, [this] {
        if (!m_loading)
            load(false);
    });
    refresh();
}

void SpendingHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // does not reload. Just a show made by the application itself fetches the first page again.
    if (!event->spontaneous() && m_credits && m_credits->supportsSpendingHistory())
        load(true);
}

QCoro::Task<> SpendingHistoryView::load(bool reset)
{
    // The view or Credits may be gone when the wait below ends, so both are held weakly in the
    // coroutine's own frame. After the wait, members are reached through self and only once it has
    // been tested.
    QPointer<SpendingHistoryView> self(this);
    QPointer<Credits> credits = m_credits;
    m_loading = true;
    // Shows the spinner and disables Earlier before the request starts. A message from an earlier
    // failure stays visible until a page arrives.
    refresh();
    // With m_nextOffset at 50, Earlier asks for the page from 50 on. While no next offset is known
    // the button is hidden, so the fallback to 0 is not reached by a click.
    const qint64 offset = reset ? 0 : m_nextOffset.value_or(0);
    try {
        // Thrown inside the try so that a missing Credits ends like a failed request, with a
        // message shown and m_loading cleared.
        if (!credits)
            throw MCPClientError::invalidResponse();
        SpendingHistoryPage page = co_await credits->loadSpendingHistory(offset);
        if (!self)
            co_return;
        if (reset)
            self->m_entries = std::move(page.entries);
        else
            self->m_entries.insert(self->m_entries.end(), page.entries.begin(), page.entries.end());
        // Moves on only after a page has arrived, so Earlier after a failure asks for the same
        // offset again. An empty value means there are no more pages and hides the button.
        self->m_nextOffset = page.nextOffset;
        self->m_failure.reset();
        self->showRows();
    } catch (...) {
        if (!self)
            co_return;
        // The rows and the next offset are left as they were; just the message changes.
        self->m_failure = pageFailureText(std::current_exception());
    }
    // Reached after success and failure alike. Without it Earlier would stay disabled and the
    // spinner would go on showing.
    self->m_loading = false;
    self->refresh();
}

void SpendingHistoryView::showRows()
{
    const QString lang = billingview::interfaceLanguage(m_model);
    // Builds the rows again from m_entries, including those already shown. Setting an item or cell
    // widget on an occupied cell replaces the old one, which the table deletes.
    m_table->setRowCount(int(m_entries.size()));
    for (int index = 0; index < int(m_entries.size()); ++index) {
        const SpendingEntry &entry = m_entries[std::size_t(index)];
        // An entry whose time does not count as shown gets an empty cell rather than a made-up
        // date.
        auto *when = new QTableWidgetItem(localeformat::isShownTime(entry.date) ? spendingDateText(entry.date, lang) : QString());
        m_table->setItem(index, 0, when);

        // Created without a parent because setCellWidget() below hands it to the table, which then
        // owns it.
        auto *what = new QWidget;
        what->setToolTip(spendingToolTip(entry));
        auto *lines = new QVBoxLayout(what);
        lines->setContentsMargins(4, 3, 4, 3);
        lines->setSpacing(1);
        QLabel *title = textLabel(spendingTitleLine(entry), 12, what);
        title->setObjectName(QStringLiteral("title"));
        lines->addWidget(title);
        if (entry.detail) {
            QLabel *detail = textLabel(*entry.detail, 10.5, what, QFont::Normal, true);
            detail->setObjectName(QStringLiteral("detail"));
            lines->addWidget(detail);
        }
        m_table->setCellWidget(index, 1, what);
        // The text under the widget is what item-reading code finds; it is never drawn over the widget.
        m_table->setItem(index, 1, new QTableWidgetItem(spendingTitleLine(entry)));
        m_table->item(index, 1)->setForeground(Qt::transparent);

        auto *amount = new QTableWidgetItem(spendingAmountText(entry.credits, lang));
        amount->setFont(monospaceFont(12));
        amount->setForeground(amountColor(entry.credits, m_table));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(index, 2, amount);
        // Rows with a cell widget are given explicit heights: 38 pixels for a title and a detail
        // line, 26 for a title alone.
        m_table->setRowHeight(index, entry.detail ? 38 : 26);
    }
}

void SpendingHistoryView::refresh()
{
    // A missing Credits counts as unsupported, so either the notice or the history is shown, never
    // both.
    const bool supported = m_credits && m_credits->supportsSpendingHistory();
    m_notice->setVisible(!supported);
    m_history->setVisible(supported);
    m_failureLabel->setVisible(m_failure.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_loadingIndicator->setVisible(m_loading);
    // Visibility tells whether a further page exists, while the enabled state tells whether a
    // request is running. The button therefore stays in place, greyed out, during a load.
    m_earlier->setVisible(m_nextOffset.has_value());
    m_earlier->setEnabled(!m_loading);
    emit changed();
}

// --- Balance popover

BalancePopover::BalancePopover(AppModel &model, std::function<void()> openSpending, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
    , m_openSpending(std::move(openSpending))
{
    setObjectName(QStringLiteral("balancePopover"));
    setFixedWidth(300);
    const QString lang = billingview::interfaceLanguage(&model);
    const auto text = [&lang](const char *key) { return applicationText(QString::fromUtf8(key), lang); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Lets the layout derive the panel's minimum and maximum size from its contents, so sections
    // that appear or hide change the room the panel takes.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto *balanceBlock = new QVBoxLayout;
    balanceBlock->setSpacing(2);
    balanceBlock->addWidget(textLabel(text("Balance"), 11, this, QFont::DemiBold, true));
    m_balance = textLabel(QString(), 20, this, QFont::DemiBold);
    m_balance->setObjectName(QStringLiteral("balancePopover.balance"));
    balanceBlock->addWidget(m_balance);
    m_video = textLabel(QString(), 12, this, QFont::Normal, true);
    m_video->setObjectName(QStringLiteral("balancePopover.video"));
    balanceBlock->addWidget(m_video);
    column->addLayout(balanceBlock);

    m_recentSection = new QWidget(this);
    m_recentSection->setObjectName(QStringLiteral("balancePopover.recent"));
    auto *recent = new QVBoxLayout(m_recentSection);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(12);
    recent->addWidget(makeDivider(m_recentSection));
    auto *recentList = new QVBoxLayout;
    recentList->setSpacing(4);
    recentList->addWidget(textLabel(text("Recent"), 11, m_recentSection, QFont::DemiBold, true));
    m_recentRows = new QWidget(m_recentSection);
    auto *rows = new QVBoxLayout(m_recentRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    recentList->addWidget(m_recentRows);
    recent->addLayout(recentList);
    column->addWidget(m_recentSection);

    m_planSection = new QWidget(this);
    m_planSection->setObjectName(QStringLiteral("balancePopover.plan"));
    auto *plan = new QVBoxLayout(m_planSection);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(12);
    plan->addWidget(makeDivider(m_planSection));
    m_invitation = textLabel(text("A plan adds credits every month and makes them cheaper."), 11.5, m_planSection,
        QFont::Normal, true);
    m_invitation->setWordWrap(true);
    plan->addWidget(m_invitation);
    m_planRow = new QWidget(m_planSection);
    auto *planRow = new QHBoxLayout(m_planRow);
    planRow->setContentsMargins(0, 0, 0, 0);
    planRow->setSpacing(6);
    auto *seal = new QLabel(m_planRow);
    seal->setPixmap(symbolIcon(QStringLiteral("checkmark.seal.fill"), namedColor(NamedColor::appMint)).pixmap(11, 11));
    planRow->addWidget(seal);
    m_plan = textLabel(QString(), 12, m_planRow, QFont::DemiBold);
    m_plan->setObjectName(QStringLiteral("balancePopover.planName"));
    planRow->addWidget(m_plan, 1);
    plan->addWidget(m_planRow);
    column->addWidget(m_planSection);

    column->addWidget(makeDivider(this));
    auto *actions = new QHBoxLayout;
    m_buy = new TessaryButton(ButtonKind::primary, QString(), this);
    m_buy->setObjectName(QStringLiteral("balancePopover.buy"));
    // The member is declared as QPushButton, so the cast is needed to reach setLabelSize(). It
    // holds because the button was created as a TessaryButton just above.
    static_cast<TessaryButton *>(m_buy)->setLabelSize(13);
    actions->addWidget(m_buy);
    actions->addStretch(1);
    // A plain link in the accent colour, not a button shape.
    m_allSpending = new QPushButton(text("All spending…"), this);
    m_allSpending->setObjectName(QStringLiteral("balancePopover.allSpending"));
    m_allSpending->setFlat(true);
    m_allSpending->setCursor(Qt::PointingHandCursor);
    m_allSpending->setFont(uiFont(13));
    m_allSpending->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; background: transparent; }")
                                     .arg(namedColor(NamedColor::appCoral).name()));
    actions->addWidget(m_allSpending);
    column->addLayout(actions);

    connect(m_buy, &QPushButton::clicked, this, [this] {
        if (m_credits)
            m_credits->showBuyCredits();
        closeEnclosingPopover(this);
    });
    connect(m_allSpending, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_openSpending)
            m_openSpending();
        closeEnclosingPopover(this);
    });
    if (m_credits) {
        // Names this class's update(), which hides QWidget::update(): it fills the labels from
        // Credits rather than asking for a repaint. It fetches nothing, unlike refresh().
        connect(m_credits, &Credits::balanceChanged, this, &BalancePopover::update);
        connect(m_credits, &Credits::accountChanged, this, &BalancePopover::update);
        connect(m_credits, &Credits::ratesChanged, this, &BalancePopover::update);
    }
    connect(&model, &AppModel::providersChanged, this, &BalancePopover::update);
    // Fills the panel before the first fetch: no movements yet, so the Recent section is hidden,
    // and whatever balance and plan Credits already holds.
    showRecent();
    update();
}

void BalancePopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

QCoro::Task<> BalancePopover::refresh()
{
    QPointer<BalancePopover> self(this);
    QPointer<Credits> credits = m_credits;
    if (!credits)
        co_return;
    // The balance is read before the movements. This method does not fill the balance label itself
    // but relies on the signals connected in the constructor to run update().
    co_await credits->refreshStoryChatBalance();
    // Tests both pointers again, since either object may have been destroyed during the wait.
    if (!self || !credits || !credits->supportsSpendingHistory())
        co_return;
    try {
        SpendingHistoryPage page = co_await credits->loadSpendingHistory(0);
        // An empty first page leaves the rows from an earlier opening in place.
        if (!self || page.entries.empty())
            co_return;
        // A page of 20 entries is cut to its first 5, while a page of 3 is kept whole. The test
        // matters because resize() would otherwise pad a short page with blank entries.
        if (page.entries.size() > kRecentSpendingRows)
            page.entries.resize(kRecentSpendingRows);
        self->m_recent = std::move(page.entries);
        self->showRecent();
    } catch (...) {
        // A failed read keeps what the popover shows.
    }
}

QList<QWidget *> BalancePopover::recentRows() const
{
    // Looks at direct children only, so the labels inside a row are not searched.
    return m_recentRows->findChildren<QWidget *>(QStringLiteral("balancePopover.row"), Qt::FindDirectChildrenOnly);
}

void BalancePopover::showRecent()
{
    QLayout *rows = m_recentRows->layout();
    // A layout does not own the widgets it arranges, so widget and item are deleted separately.
    // Deleting at once, not later, also keeps recentRows() from finding old rows beside the new
    // ones.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString lang = billingview::interfaceLanguage(m_model);
    for (const SpendingEntry &entry : m_recent) {
        auto *row = new QWidget(m_recentRows);
        row->setObjectName(QStringLiteral("balancePopover.row"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        QLabel *title = textLabel(entry.title, 12, row);
        title->setObjectName(QStringLiteral("title"));
        title->setMinimumWidth(0);
        // With its width hint ignored, a long title is cut off instead of pushing the amount out
        // or widening the panel.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(title, 1);
        layout->addSpacing(8);
        auto *amount = new QLabel(spendingAmountText(entry.credits, lang), row);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setFont(monospaceFont(12));
        billingview::setTextColor(amount, amountColor(entry.credits, amount));
        layout->addWidget(amount);
        rows->addWidget(row);
    }
    m_recentSection->setVisible(!m_recent.empty());
    emit changed();
}

void BalancePopover::update()
{
    const QString lang = billingview::interfaceLanguage(m_model);
    // No balance and a balance of zero are different: the first shows a dash, the second is
    // formatted as an amount.
    const std::optional<double> balance = m_credits ? m_credits->storyChatBalance() : std::nullopt;
    m_balance->setText(balance ? applicationText(QStringLiteral("%@ credits"), lang)
                                     .replace(QStringLiteral("%@"), formatCredits(*balance, lang, CreditFigure::balance))
                               : QStringLiteral("—"));
    // A length needs both a balance and a rate that gives one; without either the line is hidden
    // rather than shown as zero.
    const std::optional<qint64> seconds = balance && m_credits
        ? videoSecondsForCredits(m_credits->filmCreditsPerSecond(), *balance)
        : std::nullopt;
    m_video->setVisible(seconds.has_value());
    m_video->setText(seconds ? videoLengthText(*seconds, lang) : QString());

    const bool plans = m_credits && m_credits->supportsBuySubscription();
    m_planSection->setVisible(plans);
    // The conditional yields a temporary, and binding it to a const reference keeps it alive to
    // the end of the method.
    const std::optional<AccountSubscription> &subscription =
        m_credits ? m_credits->accountSubscription() : std::optional<AccountSubscription>();
    // The invitation and the plan row exclude each other, and both disappear with their section
    // when plans are not supported.
    m_invitation->setVisible(!subscription);
    m_planRow->setVisible(subscription.has_value());
    m_plan->setText(subscription ? balancePlanLine(*subscription, lang) : QString());

    // pricingPageURL is itself a callable that may be unset, so it is tested before the call; a
    // call that gives no address hides the button as well.
    m_buy->setVisible(m_credits && m_credits->pricingPageURL && m_credits->pricingPageURL().has_value());
    m_buy->setText(applicationText(plans ? QStringLiteral("Plans and credits…") : QStringLiteral("Buy credits…"), lang));
    emit changed();
}

} // namespace tessary
