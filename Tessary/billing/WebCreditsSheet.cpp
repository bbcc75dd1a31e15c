/*
 * Draws the credits sheet and its pack rows from the state of a WebCreditsPurchase. The
 * constructor builds the widgets once, except the pack rows, and connects the purchase's and the
 * credits feature's signals to redraw(). redraw() then sets texts, visibility and enabled states
 * from the current state, and calls rebuildRows() to replace the rows when the packs or the rate
 * changed. Presses go the other way, into the purchase, whose changed() signal brings the result
 * back to redraw(). The embedded form has no header, padding or shortfall line and does not resize
 * the window.
 */
#include "Tessary/billing/WebCreditsSheet.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/WebCreditsPurchase.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Plain text is forced because QLabel otherwise detects rich text by itself, and some of these
// strings, such as pack names and failure messages, come from outside. Markup in them is shown
// literally.
QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal,
    bool wrap = false)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// A button drawn as a link: accent text, no chrome.
QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(uiFont(11));
    QPalette palette = button->palette();
    // The accent goes into the ButtonText role, the one a push button draws its label with; the
    // style sheet below sets no colour of its own.
    palette.setColor(QPalette::ButtonText, namedColor(NamedColor::appAccent));
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    return button;
}

// "Popular": coral text on a capsule of coral at 12 %.
class PopularBadge final : public QLabel {
public:
    PopularBadge(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setFont(uiFont(10, QFont::DemiBold));
        // Leaves 6 pixels at the sides and 1 above and below between the text and the edge of the
        // capsule, which paintEvent() draws over the whole widget.
        setContentsMargins(6, 1, 6, 1);
        billingview::setTextColor(this, namedColor(NamedColor::appCoral));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(namedColor(NamedColor::appCoral), 0.12));
        // The half-pixel inset keeps the smoothed edge inside the widget. A radius of half the
        // height makes the ends round: a badge 15 high gives a shape 14 high with radius 7.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        // QLabel opens its own painter on this widget, and only one may be active at a time, so
        // this one ends first. The text is drawn after the capsule and lies on top of it.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// --- WebCreditPackRow

WebCreditPackRow::WebCreditPackRow(const WebCreditPack &pack, std::optional<double> grokRate, const QString &language,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_pack(pack)
{
    setObjectName(QStringLiteral("webCreditPack.") + pack.id);
    setCursor(Qt::PointingHandCursor);
    // The button's own text is never set, since the name is shown by a child label. Assistive
    // tools therefore need the name given here.
    setAccessibleName(pack.name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor secondary = billingview::secondaryTextColor();
    const QColor tertiary = tertiaryColor(Appearance::instance().colorScheme());
    const auto text = [&language](const char *key) { return applicationText(QString::fromUtf8(key), language); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_name = textLabel(pack.name, 13, this, QFont::DemiBold);
    nameRow->addWidget(m_name);
    // The badge and the credits, Grok and Seedance lines are created only when the pack has
    // something for them, so a missing figure leaves no gap in the row.
    if (pack.popular) {
        m_badge = new PopularBadge(text("Popular"), this);
        nameRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    if (pack.credits) {
        m_credits = textLabel(mcp::fillFormat(text("%@ credits"), {formatCredits(*pack.credits, language, CreditFigure::balance)}), 11, this);
        billingview::setTextColor(m_credits, secondary);
        lines->addWidget(m_credits);
    }
    // The rate is used once, while the row is being built. A rate that arrives later reaches the
    // line only through a new row, which is why rebuildRows() compares it.
    if (const auto grok = webPackGrokLine(pack, grokRate, language)) {
        m_grok = textLabel(*grok, 10.5, this);
        billingview::setTextColor(m_grok, secondary);
        lines->addWidget(m_grok);
    }
    if (const auto seedance = webPackSeedanceLine(pack, language)) {
        m_seedance = textLabel(*seedance, 10.5, this);
        billingview::setTextColor(m_seedance, tertiary);
        lines->addWidget(m_seedance);
    }
    row->addLayout(lines, 1);
    // The spinner and the price sit side by side in the layout, and setOpening() shows one of them
    // at a time. The spinner starts hidden because a new row has no request under way.
    m_spinner = billingview::smallSpinner(this);
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_price = textLabel(pack.price, 13, this, QFont::DemiBold);
    row->addWidget(m_price, 0, Qt::AlignVCenter);
    // Runs after the last child is made, because findChildren() returns only what exists at that
    // moment. A label added below this loop would take presses away from the row.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The row itself takes every press.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a button a label would draw in the button text role; the lines keep their own colours.
        child->setForegroundRole(QPalette::WindowText);
    }
}

void WebCreditPackRow::setRecommended(bool recommended)
{
    // redraw() calls this for every row at each change, so an unchanged value returns without a
    // repaint.
    if (m_recommended == recommended)
        return;
    m_recommended = recommended;
    update();
}

void WebCreditPackRow::setOpening(bool opening)
{
    m_spinner->setVisible(opening);
    m_price->setVisible(!opening);
}

// The vertical size policy is Fixed, so the height given here is the height the row gets. It
// follows from the lines this pack has.
QSize WebCreditPackRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

// QAbstractButton draws nothing itself and leaves this method pure virtual, so card and outline
// are painted here. The child labels paint themselves on top afterwards.
void WebCreditPackRow::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is always drawn, clear when not recommended, so every row keeps one size.
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath path;
    path.addRoundedRect(shape, 10, 10);
    QColor fill = namedColor(NamedColor::appCard);
    // redraw() disables all rows while a checkout page is being asked for; the paler card makes
    // that visible.
    if (!isEnabled())
        fill = withOpacity(fill, 0.6);
    painter.fillPath(path, fill);
    // The pen is 1.5 wide and centred on the path, which is inset by 0.75. The stroke therefore
    // covers 0 to 1.5 from the edge and is not clipped.
    QPen outline(m_recommended ? namedColor(NamedColor::appCoral) : QColor(Qt::transparent), 1.5);
    painter.setPen(outline);
    painter.drawPath(path);
}

// --- WebCreditsSheet

WebCreditsSheet::WebCreditsSheet(AppModel &model, bool embedded, QWidget *parent)
    : WebCheckoutSheet(model, parent)
    , m_purchase(new WebCreditsPurchase(model, embedded, this))
    , m_embedded(embedded)
{
    // Has to come before the first text() call: text() takes its language from the flow and falls
    // back to "en" without one.
    setFlow(m_purchase);
    setObjectName(QStringLiteral("WebCreditsSheet"));
    setWindowTitle(text("Buy credits"));
    setFixedWidth(embedded ? kEmbeddedWidth : kStandaloneWidth);
    const QColor secondary = billingview::secondaryTextColor();
    auto *layout = new QVBoxLayout(this);
    const int padding = embedded ? 0 : 22;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(14);

    // Only the standalone form has a title and a close button, so m_close must be tested before
    // use, as the connections below do.
    if (!embedded) {
        auto *header = new QHBoxLayout;
        m_title = textLabel(text("Buy credits"), 17, this, QFont::DemiBold);
        header->addWidget(m_title);
        header->addStretch(1);
        m_close = billingview::closeButton(text("Close"), this);
        header->addWidget(m_close, 0, Qt::AlignVCenter);
        layout->addLayout(header);
    }

    // The credited panel, in place of everything below the header once the credits arrived.
    m_credited = new QWidget(this);
    auto *creditedLayout = new QVBoxLayout(m_credited);
    creditedLayout->setContentsMargins(0, 0, 0, 0);
    creditedLayout->setSpacing(14);
    auto *creditedRow = new QHBoxLayout;
    creditedRow->setSpacing(6);
    const QColor mint = namedColor(NamedColor::appMint);
    auto *check = new QLabel(m_credited);
    check->setPixmap(symbolIcon(QStringLiteral("checkmark.circle.fill"), mint).pixmap(QSize(16, 16)));
    creditedRow->addWidget(check);
    auto *creditedText = textLabel(text("Credits added"), 14, m_credited, QFont::DemiBold);
    billingview::setTextColor(creditedText, mint);
    creditedRow->addWidget(creditedText, 1);
    creditedLayout->addLayout(creditedRow);
    // Left empty here; redraw() fills it and shows it only once a balance is known.
    m_creditedBalance = textLabel({}, 12, m_credited);
    billingview::setTextColor(m_creditedBalance, secondary);
    creditedLayout->addWidget(m_creditedBalance);
    m_done = new TessaryButton(ButtonKind::primary, text("Done"), m_credited);
    m_done->setLabelSize(13);
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    creditedLayout->addWidget(m_done, 0, Qt::AlignLeft);
    layout->addWidget(m_credited);

    // Holds everything that the credited panel replaces. redraw() shows either this widget or
    // m_credited, so children added here disappear together when the credits arrive.
    m_list = new QWidget(this);
    auto *listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(14);
    m_shortfall = textLabel({}, 12, m_list, QFont::Normal, true);
    billingview::setTextColor(m_shortfall, secondary);
    listLayout->addWidget(m_shortfall);
    m_loading = billingview::smallSpinner(m_list);
    listLayout->addWidget(m_loading);
    // The rows get a layout of their own, so that rebuildRows() can simply append and they still
    // land between the loading spinner and the pricing button.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(14);
    listLayout->addLayout(m_rowsLayout);
    // An empty list with a pricing page: the page opens only when the person asks for it.
    m_pricingButton = new TessaryButton(ButtonKind::secondary, text("Open pricing page"), m_list);
    m_pricingButton->setLabelSize(13);
    listLayout->addWidget(m_pricingButton, 0, Qt::AlignLeft);

    m_waiting = new QWidget(m_list);
    auto *waitingRow = new QHBoxLayout(m_waiting);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(8);
    waitingRow->addWidget(billingview::smallSpinner(m_waiting), 0, Qt::AlignVCenter);
    auto *waitingText = textLabel(text("Pay in the browser. The credits appear here as soon as the payment goes through."),
        12, m_waiting, QFont::Normal, true);
    billingview::setTextColor(waitingText, secondary);
    waitingRow->addWidget(waitingText, 1);
    listLayout->addWidget(m_waiting);

    m_failure = textLabel({}, 12, m_list, QFont::Normal, true);
    // Lets the person select a failure text and copy it.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    billingview::setTextColor(m_failure, namedColor(NamedColor::appCoral));
    listLayout->addWidget(m_failure);

    // Has no text yet, because the title depends on the currency on offer; redraw() sets it.
    m_currency = linkButton({}, m_list);
    listLayout->addWidget(m_currency, 0, Qt::AlignLeft);
    m_pricingLink = linkButton(text("All plans and subscriptions on the site"), m_list);
    listLayout->addWidget(m_pricingLink, 0, Qt::AlignLeft);
    layout->addWidget(m_list);

    if (m_close)
        connect(m_close, &QPushButton::clicked, this, &WebCreditsSheet::requestClose);
    connect(m_done, &QPushButton::clicked, this, &WebCreditsSheet::requestClose);
    // The button and the link below lead to the same page, and redraw() never shows both at once.
    connect(m_pricingButton, &QPushButton::clicked, m_purchase, &WebCreditsPurchase::openPricingPage);
    connect(m_pricingLink, &QPushButton::clicked, m_purchase, &WebCreditsPurchase::openPricingPage);
    // The other currency is asked for at the moment of the click, not remembered from the last
    // redraw. If none is offered by then, the click does nothing.
    connect(m_currency, &QPushButton::clicked, this, [this] {
        if (const auto other = m_credits ? m_credits->otherCheckoutCurrency() : std::nullopt)
            m_purchase->switchCurrency(*other);
    });
    connect(m_purchase, &WebCreditsPurchase::changed, this, &WebCreditsSheet::redraw);
    // These signals matter because the balance, the shortfall and the rate live in the credits
    // feature and can change without the purchase emitting changed().
    if (m_credits) {
        connect(m_credits, &Credits::balanceChanged, this, &WebCreditsSheet::redraw);
        connect(m_credits, &Credits::purchaseChanged, this, &WebCreditsSheet::redraw);
        connect(m_credits, &Credits::ratesChanged, this, &WebCreditsSheet::redraw);
    }
    // Gives the widgets their first state before the sheet is shown. The purchase starts out
    // loading, so the spinner is visible and there are no rows yet.
    redraw();
}

// The purchase is a child and would be deleted only in the QWidget destructor, when this class's
// part is already gone. Closing it here comes first, and its own close() then returns at once.
WebCreditsSheet::~WebCreditsSheet()
{
    // Leaving the screen without a hide (the sheet deleted while shown) closes the work all the same.
    closeFlow();
}

void WebCreditsSheet::rebuildRows()
{
    const std::optional<double> rate = m_credits ? m_credits->grokCreditsPerSecond() : std::nullopt;
    // Many redraws, such as one for a new balance, change neither packs nor rate. Keeping the rows
    // then preserves their focus and pressed state.
    if (m_shownPacks == m_purchase->packs() && m_shownRate == rate && m_rows.size() == m_shownPacks.size())
        return;
    for (WebCreditPackRow *row : m_rows) {
        // deleteLater() leaves the row alive until control returns to the event loop, so it is
        // hidden now. Deleting it directly would be dangerous: a row's click runs buy(), changed()
        // and redraw() in one call chain, and can arrive here while that row is still handling the
        // click.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_shownPacks = m_purchase->packs();
    m_shownRate = rate;
    for (const WebCreditPack &pack : m_shownPacks) {
        auto *row = new WebCreditPackRow(pack, rate, m_purchase->language(), m_list);
        // The id is copied into the lambda, because pack refers to an element of m_shownPacks,
        // which the next rebuild overwrites.
        connect(row, &QAbstractButton::clicked, m_purchase, [this, id = pack.id] { m_purchase->buy(id); });
        m_rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
}

// Safe to call at any time and in any number, since it derives the whole display from current
// state and remembers no earlier step.
void WebCreditsSheet::redraw()
{
    const WebCreditsPurchase &purchase = *m_purchase;
    const QString language = purchase.language();

    const bool credited = purchase.credited();
    m_credited->setVisible(credited);
    m_list->setVisible(!credited);
    const std::optional<double> balance = m_credits ? m_credits->storyChatBalance() : std::nullopt;
    m_creditedBalance->setVisible(balance.has_value());
    if (balance)
        m_creditedBalance->setText(mcp::fillFormat(text("Balance: %@ credits"), {formatCredits(*balance, language, CreditFigure::balance)}));

    // The embedded form always gets an empty value here and so hides the line, yet its rows can
    // still be outlined, because recommendedPackID() looks up the shortfall itself.
    const std::optional<double> shortfall =
        !m_embedded && m_credits ? m_credits->creditShortfall() : std::optional<double>();
    m_shortfall->setVisible(shortfall.has_value());
    if (shortfall) {
        m_shortfall->setText(mcp::fillFormat(text("Not enough credits: %@ more are needed. Once they arrive, it carries "
                                                  "on after your confirmation."),
            {formatCredits(*shortfall, language)}));
    }
    m_loading->setVisible(purchase.loading());

    // Comes before the loop below, because freshly built rows know nothing of the recommendation
    // or of a request under way.
    rebuildRows();
    const std::optional<QString> recommended = purchase.recommendedPackID();
    for (WebCreditPackRow *row : m_rows) {
        // An empty optional equals no id, so without a recommendation no row is outlined.
        row->setRecommended(recommended == row->pack().id);
        // While pack "b" of "a" and "b" is being opened, both rows are disabled but only "b" swaps
        // its price for the spinner.
        row->setEnabled(!purchase.opening());
        row->setOpening(purchase.opening() == row->pack().id);
    }
    m_pricingButton->setVisible(purchase.offersPricingPage());
    m_waiting->setVisible(purchase.waiting());
    m_failure->setVisible(purchase.failure().has_value());
    // Shown as it came: a failure text is never looked up as a key.
    m_failure->setText(purchase.failure().value_or(QString()));

    const std::optional<QString> other = m_credits ? m_credits->otherCheckoutCurrency() : std::nullopt;
    // The switch is withdrawn while a payment is awaited, and below it is disabled during a read
    // or a checkout request.
    m_currency->setVisible(other.has_value() && !purchase.waiting());
    // The other currency's words whenever it is offered; until then the international one's.
    m_currency->setText(currencySwitchTitle(other.value_or(QStringLiteral("usd")), language));
    m_currency->setEnabled(!purchase.loading() && !purchase.opening());
    // With a pricing page known, an empty finished list shows the button and any other state the
    // link; without a page neither appears.
    m_pricingLink->setVisible(purchase.pricing().has_value() && !purchase.offersPricingPage());
    // Last, because the texts and visibility set above decide the height.
    fitWindow();
}

void WebCreditsSheet::fitWindow()
{
    // The sheet is as tall as what it shows; the embedded form leaves that to the plans sheet.
    if (!m_embedded)
        WebCheckoutSheet::fitWindow();
}

} // namespace tessary
