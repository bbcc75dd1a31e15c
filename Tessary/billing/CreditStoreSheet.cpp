/*
 * Builds the purchase sheet's widgets once and afterwards only adjusts them to the state of the
 * CreditStore. The store's changed() signal leads to redraw, which rebuilds product rows when the
 * offered ids differ and then sets visibility, text and enabled state. Button presses and the show
 * event start store coroutines in separate task slots; their results come back through the same
 * signal and not through return values. The sheet also remembers which paused step it was opened
 * for and gives that step up when it is closed, hidden or destroyed.
 */
#include "Tessary/billing/CreditStoreSheet.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/CreditStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Starts hidden; redraw decides when it is seen.
QWidget *spinner(QWidget *parent)
{
    QWidget *bar = billingview::smallSpinner(parent);
    bar->hide();
    return bar;
}

QPushButton *footerLink(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

} // namespace

// Members are initialised in the order they are declared, so m_credits must stay declared before
// m_pausedStep, which reads it. The language is read once here, and rows added later use the same
// one.
CreditStoreSheet::CreditStoreSheet(AppModel &model, CreditStore &store, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
    , m_pausedStep(m_credits ? m_credits->pausedStep() : 0)
    , m_store(&store)
    , m_language(billingview::interfaceLanguage(model))
{
    const auto text = [this](const char *key) { return applicationText(QString::fromUtf8(key), m_language); };
    setFixedWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(billingview::label(text("Buy credits"), 20, this, QFont::DemiBold));
    header->addStretch(1);
    m_close = new QPushButton(this);
    m_close->setFlat(true);
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    m_close->setAccessibleName(text("Close"));
    header->addWidget(m_close);
    layout->addLayout(header);

    m_loading = spinner(this);
    layout->addWidget(m_loading);

    const QColor secondary = billingview::secondaryTextColor();
    m_subscriptionBlock = new QWidget(this);
    auto *subscriptionLayout = new QVBoxLayout(m_subscriptionBlock);
    subscriptionLayout->setContentsMargins(0, 0, 0, 0);
    subscriptionLayout->setSpacing(14);
    auto *plansHeading = billingview::label(text("Subscriptions"), 12, m_subscriptionBlock, QFont::DemiBold);
    billingview::setTextColor(plansHeading, secondary);
    auto *plansText = billingview::label(text("Credits every month or year at the best price, and every chat model. "
                                              "Renews automatically until cancelled in your App Store account."),
        11, m_subscriptionBlock, -1, true);
    billingview::setTextColor(plansText, secondary);
    subscriptionLayout->addWidget(plansHeading);
    subscriptionLayout->addWidget(plansText);
    m_subscriptionList = new QVBoxLayout;
    m_subscriptionList->setSpacing(14);
    subscriptionLayout->addLayout(m_subscriptionList);
    subscriptionLayout->addSpacing(4);
    // This heading sits in the subscription block although it titles the packs below. It thus
    // disappears with the plans, and packs offered alone stand without a heading.
    auto *packsHeading = billingview::label(text("Credit packs"), 12, m_subscriptionBlock, QFont::DemiBold);
    billingview::setTextColor(packsHeading, secondary);
    subscriptionLayout->addWidget(packsHeading);
    layout->addWidget(m_subscriptionBlock);

    m_packBlock = new QWidget(this);
    m_packList = new QVBoxLayout(m_packBlock);
    m_packList->setContentsMargins(0, 0, 0, 0);
    m_packList->setSpacing(14);
    layout->addWidget(m_packBlock);

    m_note = billingview::label({}, 12, this, -1, true);
    billingview::setTextColor(m_note, secondary);
    layout->addWidget(m_note);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(14);
    m_terms = footerLink(text("Terms of Use"), this);
    m_privacy = footerLink(text("Privacy Policy"), this);
    m_manage = footerLink(text("Manage subscriptions"), this);
    footer->addWidget(m_terms);
    footer->addWidget(m_privacy);
    footer->addWidget(m_manage);
    footer->addStretch(1);
    m_restoreSpinner = spinner(this);
    footer->addWidget(m_restoreSpinner);
    m_restore = footerLink(text("Restore Purchases"), this);
    footer->addWidget(m_restore);
    layout->addLayout(footer);

    // With no site domain, no Credits or no openURL set, a press does nothing. The lambda is
    // copied into both connections, so it does not depend on this constructor's scope.
    const auto openSitePage = [this](const char *path) {
        const auto &site = m_model ? m_model->environment().siteDomain : nullptr;
        if (site && m_credits && m_credits->openURL)
            m_credits->openURL(site->url(QString::fromLatin1(path)));
    };
    connect(m_terms, &QPushButton::clicked, this, [openSitePage] { openSitePage("/terms"); });
    connect(m_privacy, &QPushButton::clicked, this, [openSitePage] { openSitePage("/policy"); });
    connect(m_manage, &QPushButton::clicked, this, [this] {
        const auto url = m_store ? m_store->manageSubscriptionsURL() : std::nullopt;
        if (url && m_credits && m_credits->openURL)
            m_credits->openURL(*url);
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // The task gets a guarded pointer to the store and not the sheet, so it touches no widget
        // and does nothing if the store is gone when it starts.
        QPointer<CreditStore> store = m_store;
        m_restoreSlot.start([store](CancellationToken) -> QCoro::Task<> {
            if (store)
                co_await store->restore();
        });
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_credits)
            m_credits->setShowingCreditStore(false);
        dropFollowUp();
    });
    connect(&store, &CreditStore::changed, this, &CreditStoreSheet::redraw);
    // The signal reports only later changes, so the present state is drawn by hand. This must come
    // last, because redraw uses the widgets and layouts made above.
    redraw();
}

// During QWidget's own destructor the hideEvent override below can no longer be reached, so the
// step is dropped here as well.
CreditStoreSheet::~CreditStoreSheet()
{
    dropFollowUp();
}

// Each show event asks for the products, including the one Qt sends when a minimised window
// returns. loadProducts returns at once when packs are already there.
void CreditStoreSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<CreditStore> store = m_store;
    m_loadSlot.start([store](CancellationToken) -> QCoro::Task<> {
        if (store)
            co_await store->loadProducts();
    });
}

void CreditStoreSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    dropFollowUp();
}

// For example, a sheet opened for step 3 leaves the follow-up alone once step 4 has been raised,
// since the numbers no longer match. Step 0 is ignored by Credits, so a sheet opened without a
// paused step drops nothing.
void CreditStoreSheet::dropFollowUp()
{
    // The paused step the sheet was opened for does not resume after it went away; one raised since is not its own.
    if (m_credits)
        m_credits->dropPausedStep(m_pausedStep);
}

// The layout must already belong to a widget, as its parentWidget() becomes the row's parent and
// owner. The returned Row holds plain pointers that are valid only while that row widget lives.
CreditStoreSheet::Row CreditStoreSheet::addRow(QVBoxLayout *layout, const StoreProduct &product)
{
    auto *row = new QWidget(layout->parentWidget());
    row->setObjectName(QStringLiteral("storeProductRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector names the row, which keeps the background off the labels and the button inside
    // it.
    row->setStyleSheet(QStringLiteral("#storeProductRow { background: rgba(128, 128, 128, 10); border-radius: 10px; }"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = billingview::label(product.displayName, 13, row, QFont::DemiBold);
    column->addWidget(name);
    if (!product.description.isEmpty()) {
        auto *description = billingview::label(product.description, 12, row, -1, true);
        billingview::setTextColor(description, billingview::secondaryTextColor());
        column->addWidget(description);
    }
    line->addLayout(column);
    line->addStretch(1);
    QWidget *busy = spinner(row);
    line->addWidget(busy);
    // A monthly plan priced "$9.99" reads "$9.99 / month" in English; a pack has no period and
    // shows the price alone.
    auto *price = new TessaryButton(ButtonKind::primary, product.displayPrice + storePeriodSuffix(product, m_language), row);
    line->addWidget(price);
    layout->addWidget(row);
    // The product is captured by value, so the button does not depend on the store's vectors,
    // which a later load replaces.
    connect(price, &QPushButton::clicked, this, [this, product] {
        QPointer<CreditStore> store = m_store;
        m_buySlot.start([store, product](CancellationToken) -> QCoro::Task<> {
            if (store)
                co_await store->purchase(product);
        });
    });
    return {product.id, name, price, busy};
}

void CreditStoreSheet::redraw()
{
    if (!m_store)
        return;
    const CreditStore &store = *m_store;
    const auto rebuild = [this](std::vector<Row> &rows, QVBoxLayout *layout, const std::vector<StoreProduct> &products) {
        QStringList shown;
        for (const Row &row : rows)
            shown << row.productID;
        QStringList wanted;
        for (const StoreProduct &product : products)
            wanted << product.id;
        // The ids are compared in order. Equal lists keep their widgets, so the signals sent
        // during a purchase do not replace the button that was just pressed; a list that gains a
        // third id is rebuilt whole.
        if (shown == wanted)
            return;
        for (const Row &row : rows) {
            // Row does not keep the row widget itself; it is reached as the parent of the name
            // label. Hiding takes it off the screen now, while deleteLater waits for the event
            // loop, as a signal from one of its children may still be running.
            row.name->parentWidget()->hide();
            row.name->parentWidget()->deleteLater();
        }
        rows.clear();
        for (const StoreProduct &product : products)
            rows.push_back(addRow(layout, product));
    };
    rebuild(m_subscriptionRows, m_subscriptionList, store.subscriptions());
    rebuild(m_packRows, m_packList, store.products());

    const bool hasSubscriptions = !store.subscriptions().empty();
    m_subscriptionBlock->setVisible(hasSubscriptions);
    m_packBlock->setVisible(!store.products().empty());
    m_loading->setVisible(store.loading());
    m_note->setVisible(store.note().has_value());
    m_note->setText(store.note().value_or(QString()));
    m_manage->setVisible(hasSubscriptions && store.manageSubscriptionsURL().has_value());
    const bool buying = store.buying().has_value();
    // While one purchase runs the price buttons of both lists are disabled, and only the row being
    // bought shows its spinner.
    for (auto *rows : {&m_subscriptionRows, &m_packRows}) {
        for (const Row &row : *rows) {
            row.price->setEnabled(!buying);
            // An empty buying() equals no id, so all row spinners are hidden when nothing is being
            // bought.
            row.spinner->setVisible(store.buying() == row.productID);
        }
    }
    m_restore->setEnabled(!buying && !store.restoring());
    m_restoreSpinner->setVisible(store.restoring());
}

} // namespace tessary
