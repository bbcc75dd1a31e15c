/*
 * Lays out the subscription tab once in the constructor, then refreshes those same widgets from
 * PlanPurchase, the shared state, and from the balance and rates held by Credits. Change signals
 * from both objects lead to redraw, which first lets rebuildRows replace the plan cards if their
 * inputs changed and then sets texts, visibility and enabled states. Clicks travel the other way:
 * handlers call PlanPurchase, or open the card page through Credits, and leave the display to the
 * next redraw. Both objects are held through QPointer and tested before use, since either may be
 * destroyed before the tab or, for Credits, be absent from the start.
 */
#include "Tessary/billing/PlansTab.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanCard.h"
#include "Tessary/billing/PlanCardTexts.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kPeriodChoice{"plans.period", "Plans and credits, Subscription: “Monthly” or “Yearly”"};

// Goes through wrappedLabel, so callers that need a single line, such as the payment methods and
// the reading text, turn word wrap off afterwards.
QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    return wrappedLabel(text, uiFont(px, weight), parent);
}

// The current plan's panel: mint at 8 % behind rounded corners.
class TintedPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints just the tint, without calling the base class, so whatever lies behind the panel
    // shows through it and around the corners. Antialiasing has to be on before the fill, or the
    // 12-pixel arcs would look jagged. The colour is a local copy, so lowering its alpha leaves
    // the named mint used elsewhere untouched.
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = namedColor(NamedColor::appMint);
        tint.setAlphaF(0.08f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, tint);
    }
};

} // namespace

// Builds the widgets in the order they appear from top to bottom and leaves those that depend on
// state empty. m_purchase must be set in the initializer list, because text() asks it for the
// language while the labels are being made. credits may be null: the tab then works without a
// shortfall, rates or a way to open the card page.
PlansTab::PlansTab(PlanPurchase &purchase, Credits *credits, QWidget *parent)
    : QWidget(parent)
    , m_purchase(&purchase)
    , m_credits(credits)
{
    const QColor secondary = billingview::secondaryTextColor();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // The panel is in the layout from the start, but redraw shows it only while the offer names a
    // current subscription; its two labels stay empty until then.
    m_current = new TintedPanel(this);
    m_current->setObjectName(QStringLiteral("PlansTab.currentPlan"));
    auto *currentRow = new QHBoxLayout(m_current);
    currentRow->setContentsMargins(12, 12, 12, 12);
    currentRow->setSpacing(10);
    auto *seal = new QLabel(m_current);
    seal->setPixmap(symbolIcon(QStringLiteral("checkmark.seal.fill"), namedColor(NamedColor::appMint)).pixmap(18, 18));
    currentRow->addWidget(seal);
    auto *currentTexts = new QVBoxLayout;
    currentTexts->setSpacing(2);
    m_currentTitle = textLabel({}, 13, m_current, QFont::DemiBold);
    currentTexts->addWidget(m_currentTitle);
    m_currentStatus = textLabel({}, 11.5, m_current);
    billingview::setTextColor(m_currentStatus, secondary);
    currentTexts->addWidget(m_currentStatus);
    currentRow->addLayout(currentTexts, 1);
    m_manage = new TessaryButton(ButtonKind::secondary, text("Manage"), m_current);
    m_manage->setLabelSize(13);
    currentRow->addWidget(m_manage);
    layout->addWidget(m_current);

    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(12);
    // Both start as quiet buttons; redraw gives the chosen one the secondary kind, so the look
    // follows the purchase state and not the click.
    m_monthly = new TessaryButton(ButtonKind::quiet, text("Monthly"), this);
    m_yearly = new TessaryButton(ButtonKind::quiet, text("Yearly"), this);
    // A choice of two: each checkable, the chosen one checked, on the screen as on the accessibility tree.
    m_periodChoice = new ExclusiveChoice(kPeriodChoice, this);
    for (TessaryButton *segment : {m_monthly, m_yearly}) {
        segment->setLabelSize(12.5);
        // Yearly is choice 1 and Monthly is choice 0. The chose handler and the show call in
        // redraw use the same numbers, so all three places must change together.
        m_periodChoice->addChoice(segment, segment == m_yearly ? 1 : 0);
    }
    periodRow->addWidget(m_monthly);
    periodRow->addWidget(m_yearly);
    periodRow->addStretch(1);
    m_methods = textLabel(text("A Russian card, SBP or an international card"), 11.5, this);
    m_methods->setWordWrap(false);
    billingview::setTextColor(m_methods, secondary);
    periodRow->addWidget(m_methods);
    layout->addLayout(periodRow);

    // The stretches on both sides centre the spinner and its text. The minimum height of 200 keeps
    // room in the sheet while the grid is hidden and there are no plans yet.
    m_reading = new QWidget(this);
    auto *readingRow = new QHBoxLayout(m_reading);
    readingRow->setContentsMargins(0, 0, 0, 0);
    readingRow->setSpacing(8);
    readingRow->addStretch(1);
    readingRow->addWidget(billingview::smallSpinner(m_reading));
    auto *readingText = textLabel(text("Reading the plans…"), 12, m_reading);
    readingText->setWordWrap(false);
    billingview::setTextColor(readingText, secondary);
    readingRow->addWidget(readingText);
    readingRow->addStretch(1);
    m_reading->setMinimumHeight(200);
    layout->addWidget(m_reading);

    m_grid = new PlanGrid(this);
    layout->addWidget(m_grid);
    m_note = textLabel(text("A subscription renews by itself every month or year and can be cancelled any time; "
                            "unused monthly credits stay yours while it runs."),
        11, this);
    billingview::setTextColor(m_note, tertiaryColor(Appearance::instance().colorScheme()));
    layout->addWidget(m_note);

    m_waiting = new QWidget(this);
    auto *waitingRow = new QHBoxLayout(m_waiting);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(8);
    waitingRow->addWidget(billingview::smallSpinner(m_waiting));
    auto *waitingText =
        textLabel(text("Pay in the browser. Your plan starts here as soon as the payment goes through."), 12, m_waiting);
    billingview::setTextColor(waitingText, secondary);
    waitingRow->addWidget(waitingText, 1);
    layout->addWidget(m_waiting);

    m_checking = new QWidget(this);
    m_checking->setObjectName(QStringLiteral("planChangeChecking"));
    auto *checkingRow = new QHBoxLayout(m_checking);
    checkingRow->setContentsMargins(0, 0, 0, 0);
    checkingRow->setSpacing(8);
    m_checkingSpinner = billingview::smallSpinner(m_checking);
    checkingRow->addWidget(m_checkingSpinner);
    m_checkingText = textLabel({}, 12, m_checking);
    billingview::setTextColor(m_checkingText, secondary);
    checkingRow->addWidget(m_checkingText, 1);
    // Shown when the check could not read the plan: reads it once more.
    m_checkAgain = new TessaryButton(ButtonKind::secondary, text("Check again"), m_checking);
    m_checkAgain->setObjectName(QStringLiteral("planChangeCheckAgain"));
    m_checkAgain->setAccessibleName(text("Check again"));
    checkingRow->addWidget(m_checkAgain);
    connect(m_checkAgain, &QPushButton::clicked, this, [this] {
        if (m_purchase)
            m_purchase->checkAgain();
    });
    layout->addWidget(m_checking);

    m_card = new QWidget(this);
    auto *cardRow = new QHBoxLayout(m_card);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(10);
    auto *cardText = textLabel(text("There is no card on file for this change, or it was declined."), 12, m_card);
    billingview::setTextColor(cardText, namedColor(NamedColor::appCoral));
    cardRow->addWidget(cardText, 1);
    m_addCard = new TessaryButton(ButtonKind::secondary, text("Add a card"), m_card);
    cardRow->addWidget(m_addCard);
    layout->addWidget(m_card);

    m_failure = textLabel({}, 12, this);
    // Lets the person select the message with the mouse, for instance to copy it.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    billingview::setTextColor(m_failure, namedColor(NamedColor::appCoral));
    layout->addWidget(m_failure);

    // Passes the period on and changes no widget here: the buttons and card prices follow in
    // redraw, which runs on PlanPurchase::changed. Choice 1 gives true, choice 0 gives false.
    connect(m_periodChoice, &ExclusiveChoice::chose, this, [this](int yearly) {
        if (m_purchase)
            m_purchase->setYearly(yearly == 1);
    });
    connect(m_manage, &QPushButton::clicked, this, &PlansTab::manage);
    // The card page opens in the browser and changes nothing here.
    connect(m_addCard, &QPushButton::clicked, this, [this] {
        // The page is read at the moment of the click, so it is the one the purchase holds now,
        // not the one it held when the row appeared. openURL is a callable that may be unset,
        // hence the third test; its result is deliberately dropped.
        const auto page = m_purchase ? m_purchase->cardPage() : std::nullopt;
        if (page && m_credits && m_credits->openURL)
            (void)m_credits->openURL(*page);
    });
    connect(&purchase, &PlanPurchase::changed, this, &PlansTab::redraw);
    // The balance matters for the recommended plan, through the shortfall, and the rates for the
    // figures given to the cards. With this tab as the receiver, Qt drops the connections when the
    // tab is destroyed.
    if (credits) {
        connect(credits, &Credits::balanceChanged, this, &PlansTab::redraw);
        connect(credits, &Credits::purchaseChanged, this, &PlansTab::redraw);
        connect(credits, &Credits::ratesChanged, this, &PlansTab::redraw);
    }
    // Has to come last: redraw touches nearly all the widgets made above, and their pointers have
    // no value before the constructor assigns them.
    redraw();
}

// The key is the English text itself, read as UTF-8 because some keys hold characters such as “…”
// and “−”. Once the purchase object is gone the language falls back to English.
QString PlansTab::text(const char *key) const
{
    return applicationText(QString::fromUtf8(key), m_purchase ? m_purchase->language() : QStringLiteral("en"));
}

// Reads the current subscription again at the click, so a plan that ended since the last redraw
// makes this do nothing instead of passing on an old one.
void PlansTab::manage()
{
    if (m_purchase && m_purchase->offer() && m_purchase->offer()->current)
        m_purchase->manageSubscription(*m_purchase->offer()->current);
}

// Recreates the cards when the plans, the recommendation or one of the two rates differs from what
// was last shown. Otherwise the existing cards stay, and redraw updates their period, progress and
// button. Switching from Monthly to Yearly, for example, changes none of the compared values, so
// the cards survive and just get setYearly. Requires a live m_purchase, which redraw checks before
// calling.
void PlansTab::rebuildRows()
{
    const auto &offer = m_purchase->offer();
    const std::vector<SubscriptionPlan> wanted = offer ? offer->plans : std::vector<SubscriptionPlan>();
    // The plan put forward follows the shortfall of a started step as the balance changes.
    const std::optional<QString> recommended =
        offer ? offer->recommendedPlanID(m_credits ? m_credits->creditShortfall() : std::nullopt) : std::nullopt;
    const std::optional<double> grokRate = m_credits ? m_credits->grokCreditsPerSecond() : std::nullopt;
    const std::optional<double> filmRate = m_credits ? m_credits->filmCreditsPerSecond() : std::nullopt;
    // The size test catches rows out of step with the plans even when the remembered values match.
    // An input newly given to the cards must be added here too, or a change in it would not reach
    // the screen.
    if (wanted == m_shownPlans && recommended == m_shownRecommended && grokRate == m_shownGrokRate
        && filmRate == m_shownFilmRate && m_rows.size() == wanted.size())
        return;
    m_rows.clear();
    m_shownPlans = wanted;
    m_shownRecommended = recommended;
    m_shownGrokRate = grokRate;
    m_shownFilmRate = filmRate;
    PlanCardContext context;
    context.language = m_purchase->language();
    context.yearly = m_purchase->yearly();
    context.grokRate = grokRate;
    context.filmRate = filmRate;
    std::vector<PlanCard *> cards;
    for (const SubscriptionPlan &plan : wanted) {
        // An empty recommended compares unequal to every id, so without a recommendation no card
        // is put forward.
        auto *card = new PlanCard(plan, recommended == plan.id, context, m_grid);
        // The card reports just its id, and the plan is looked up in the offer held at the time of
        // the click. An id that is no longer offered finds nothing and starts nothing.
        connect(card, &PlanCard::actionPressed, this, [this](const QString &id) {
            if (!m_purchase || !m_purchase->offer())
                return;
            for (const SubscriptionPlan &each : m_purchase->offer()->plans) {
                if (each.id == id) {
                    m_purchase->planAction(each);
                    return;
                }
            }
        });
        cards.push_back(card);
        // Rows are added in the order of the offer's plans; redraw pairs them with the plans by
        // index and depends on this.
        m_rows.push_back({plan.id, card->nameLabel(), card->priceLabel(), card->actionButton(), card});
    }
    m_grid->setCards(std::move(cards));
}

// Derives the whole tab from the present state instead of from what changed, so it can serve all
// the signals and be called repeatedly. After the purchase object is destroyed it returns at once
// and leaves the last display standing.
void PlansTab::redraw()
{
    if (!m_purchase)
        return;
    const PlanPurchase &purchase = *m_purchase;
    const auto &offer = purchase.offer();
    // Must run before the loop over m_rows below, which would otherwise pair old cards with new
    // plans.
    rebuildRows();

    m_periodChoice->show(purchase.yearly() ? 1 : 0);
    m_monthly->setKind(purchase.yearly() ? ButtonKind::quiet : ButtonKind::secondary);
    m_yearly->setKind(purchase.yearly() ? ButtonKind::secondary : ButtonKind::quiet);
    // Starts from the plain title on each pass, so the discount is not appended twice. A discount
    // of 0 or less adds nothing; a positive one follows after two spaces.
    QString yearlyTitle = text("Yearly");
    if (offer && offer->discountPercent > 0)
        yearlyTitle += QStringLiteral("  ") + mcp::fillFormat(text("−%lld%%"), {QString::number(offer->discountPercent)});
    m_yearly->setText(yearlyTitle);
    m_methods->setVisible(offer && offer->currency == QLatin1String("RUB"));
    // The reading line appears only before there is an offer. When plans are read again with an
    // offer at hand, the cards stay in view instead of giving way to the spinner.
    m_reading->setVisible(purchase.loading() && !offer);
    m_grid->setVisible(offer.has_value());
    m_note->setVisible(offer.has_value());
    const bool hasCurrent = offer && offer->current;
    m_current->setVisible(hasCurrent);
    // The offer and its current subscription are dereferenced in here alone, where hasCurrent has
    // proved both present. While the panel is hidden its labels keep their old text.
    if (hasCurrent) {
        m_currentTitle->setText(currentPlanTitle(*offer, purchase.language()));
        m_currentStatus->setText(subscriptionStatusText(*offer->current, purchase.language()));
        m_manage->setVisible(offersManage(*offer->current));
    }

    if (offer) {
        // rebuildRows has just matched the two lists; the double bound keeps the index inside
        // both. With rows A, B and plans A, B, index 1 sets card B from plan B.
        for (size_t index = 0; index < m_rows.size() && index < offer->plans.size(); ++index) {
            const SubscriptionPlan &plan = offer->plans[index];
            const PlanRow &row = m_rows[index];
            row.card->setYearly(purchase.yearly());
            row.card->setWorking(purchase.working() == plan.id);
            row.button->setEnabled(purchase.canAct(plan));
        }
    }
    m_waiting->setVisible(purchase.waitingSince().has_value());
    m_checking->setVisible(purchase.checking().has_value());
    // Without a check under way the text is cleared, so an old one cannot show up when the line
    // next appears.
    m_checkingText->setText(purchase.checking().value_or(QString()));
    m_checkAgain->setVisible(purchase.canCheckAgain());
    // Nothing turns while the check waits for Check again.
    m_checkingSpinner->setVisible(!purchase.canCheckAgain());
    // The same optional page decides whether the row shows and is what its button opens, so the
    // button is offered when there is a page to go to.
    m_card->setVisible(purchase.cardPage().has_value());
    m_failure->setVisible(purchase.failure().has_value());
    // Shown as it came: a failure text is never looked up as a key.
    m_failure->setText(purchase.failure().value_or(QString()));
}

} // namespace tessary
