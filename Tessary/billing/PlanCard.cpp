/*
 * Builds the cards of the plans tab, the popup listing one plan's limits and the grid that places
 * the cards. A card creates its widgets once in the constructor, and a change of period later
 * rewrites only the price, the note and the button's accessible texts. The resulting change of
 * size hint reaches the grid as a layout request, upon which it places its rows again and reports
 * its new height upwards. The grid has no QLayout: it computes columns and row heights itself, and
 * the same arithmetic serves both the height it reports and the positions it sets.
 */
#include "Tessary/billing/PlanCard.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// planGridColumns counts columns with a spacing of 12 of its own. The two values must stay equal,
// or the column count would no longer fit the widths and positions computed here.
constexpr int kGridSpacing = 12;
// Used twice: as the minimum height of the card itself and as the floor of a row in rowHeights, so
// a row is never planned lower than its cards allow.
constexpr int kCardMinimumHeight = 300;

// Plain text is forced so that a plan or allowance name containing markup characters is shown
// literally. Wrapping is on by default, which makes the height depend on the width; callers turn
// it off for prices and amounts, which must stay on one line.
QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A badge: its text in the badge colour on a capsule of the same colour at 14 %.
class BadgeLabel final : public QLabel {
public:
    BadgeLabel(const QString &text, QColor color, QWidget *parent)
        : QLabel(text, parent)
        , m_color(std::move(color))
    {
        setFont(uiFont(10, QFont::DemiBold));
        setContentsMargins(7, 2, 7, 2);
        billingview::setTextColor(this, m_color);
    }

protected:
    // Paints the capsule first and then lets QLabel draw the text over it. The half-pixel inset
    // keeps the antialiased edge within the widget, and a radius of half the height makes the ends
    // round.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        fill.setAlphaF(0.14f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        // The painter has to be ended before the base class paints, since QLabel opens its own
        // painter on the same widget and only one may be active at a time.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_color;
};

QColor faint(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// The plan and the context are copied into members because setYearly, showLimits and the button's
// signal need them long after the constructor returns. Emphasis is decided here once and then
// drives both the button's kind and the outline.
PlanCard::PlanCard(const SubscriptionPlan &plan, bool recommended, const PlanCardContext &context, QWidget *parent)
    : QWidget(parent)
    , m_plan(plan)
    , m_context(context)
    , m_emphasised(planEmphasised(plan, recommended))
{
    setObjectName(QStringLiteral("planCard.") + plan.id);
    setMinimumHeight(kCardMinimumHeight);
    const QString &language = context.language;
    const QColor secondary = billingview::secondaryTextColor();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_name = textLabel(planDisplayName(plan.id, plan.name, language), 17, this, QFont::Bold);
    titleRow->addWidget(m_name, 1);
    // At most one badge is shown. m_badge stays null without one, so users of badgeLabel() have to
    // check it.
    const PlanBadge badge = planBadge(plan);
    if (badge != PlanBadge::none) {
        m_badge = new BadgeLabel(planBadgeText(badge, language),
            namedColor(badge == PlanBadge::yourPlan ? NamedColor::appMint : NamedColor::appCoral), this);
        titleRow->addSpacing(4);
        titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    layout->addLayout(titleRow);

    auto *priceBlock = new QVBoxLayout;
    priceBlock->setSpacing(2);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(4);
    // Created empty, like the note below it: setYearly at the end of the constructor fills both,
    // so the texts of a period are written in one place only.
    m_price = textLabel({}, 28, this, QFont::Bold);
    m_price->setWordWrap(false);
    priceRow->addWidget(m_price, 0, Qt::AlignBaseline);
    m_perMonth = textLabel(applicationText(QStringLiteral("a month"), language), 12, this);
    m_perMonth->setWordWrap(false);
    billingview::setTextColor(m_perMonth, secondary);
    priceRow->addWidget(m_perMonth, 0, Qt::AlignBaseline);
    priceRow->addStretch(1);
    priceBlock->addLayout(priceRow);
    m_note = textLabel({}, 11, this);
    billingview::setTextColor(m_note, secondary);
    priceBlock->addWidget(m_note);
    layout->addLayout(priceBlock);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    billingview::setTextColor(divider, faint(primaryColor(Appearance::instance().colorScheme()), 0.12f));
    layout->addWidget(divider);

    auto *allowances = new QVBoxLayout;
    allowances->setSpacing(6);
    const QColor coral = namedColor(NamedColor::appCoral);
    for (const PlanAllowanceLine &line : planAllowanceLines(plan, context.grokRate, context.filmRate, language)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *icon = new QLabel(this);
        icon->setPixmap(symbolIcon(line.symbol, coral).pixmap(12, 12));
        icon->setFixedWidth(16);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *title = textLabel(line.text, 12, this, line.strong ? QFont::DemiBold : QFont::Normal);
        row->addWidget(title, 1);
        m_allowances.push_back(title);
        // A line with a detail gets a column of its own, with the detail tight beneath its row.
        // The left margin of 22 is the icon's 16 plus the row spacing of 6, which aligns the
        // detail with the title. Both labels go into m_allowances, so that list can be longer than
        // the number of lines.
        if (line.detail) {
            auto *column = new QVBoxLayout;
            column->setSpacing(1);
            column->addLayout(row);
            auto *detail = textLabel(*line.detail, 10.5, this);
            detail->setContentsMargins(22, 0, 0, 0);
            billingview::setTextColor(detail, secondary);
            column->addWidget(detail);
            m_allowances.push_back(detail);
            allowances->addLayout(column);
        } else {
            allowances->addLayout(row);
        }
    }
    // Without allowances there would be nothing to list, so the link is left out and m_limits
    // stays null. The translated text is escaped because this label, unlike the others, is rich
    // text. The href is no real address: QLabel merely reports it through linkActivated, which
    // opens the popup.
    if (!plan.allowances.empty()) {
        allowances->addSpacing(2);
        m_limits = new QLabel(this);
        m_limits->setObjectName(QStringLiteral("planCard.allLimits"));
        m_limits->setTextFormat(Qt::RichText);
        m_limits->setText(QStringLiteral("<a href=\"limits\">%1</a>")
                              .arg(applicationText(QStringLiteral("All limits"), language).toHtmlEscaped()));
        m_limits->setFont(uiFont(11));
        m_limits->setCursor(Qt::PointingHandCursor);
        QPalette linkPalette = m_limits->palette();
        linkPalette.setColor(QPalette::Link, namedColor(NamedColor::appAccent));
        m_limits->setPalette(linkPalette);
        allowances->addWidget(m_limits, 0, Qt::AlignLeft);
        connect(m_limits, &QLabel::linkActivated, this, &PlanCard::showLimits);
    }
    layout->addLayout(allowances);
    // The stretch takes up whatever height the grid gives beyond the card's needs, which keeps the
    // button at the bottom edge. Together with the equal heights set in PlanGrid::place this lines
    // up the buttons of a row.
    layout->addStretch(1);
    layout->addSpacing(6);

    m_button = new TessaryButton(m_emphasised ? ButtonKind::primary : ButtonKind::secondary,
        planActionTitle(plan, language), this);
    m_button->setLabelSize(13);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT actionPressed(m_plan.id); });
    // Must come last, since it writes to the price, note and button created above.
    setYearly(context.yearly);
}

QColor PlanCard::borderColor() const
{
    if (m_emphasised)
        return namedColor(NamedColor::appCoral);
    return faint(primaryColor(Appearance::instance().colorScheme()), 0.08f);
}

// Can be called repeatedly. The note is hidden rather than left blank when the period has none, so
// it takes no room in the card, and the card's height may therefore differ between the periods.
void PlanCard::setYearly(bool yearly)
{
    m_context.yearly = yearly;
    const PlanPriceBlock block = planPriceBlock(m_plan, yearly, m_context.language);
    m_price->setText(block.price);
    const PlanActionSpeech speech = planActionSpeech(m_plan, yearly, m_context.language);
    m_button->setAccessibleName(speech.name);
    m_button->setAccessibleDescription(speech.description);
    m_note->setText(block.note.value_or(QString()));
    m_note->setVisible(block.note.has_value());
}

// The spinner is found by its object name among the button's children instead of being kept in a
// member. Repeated calls with the same value are harmless: a second true finds the existing
// spinner, and a second false deletes a null pointer. The button's title and enabled state are not
// touched here.
void PlanCard::setWorking(bool working)
{
    auto *spinner = m_button->findChild<QProgressBar *>(QStringLiteral("planCard.working"));
    if (!working) {
        delete spinner;
        return;
    }
    if (spinner)
        return;
    spinner = new QProgressBar(m_button);
    spinner->setObjectName(QStringLiteral("planCard.working"));
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(14, 14);
    // The spinner is in no layout, so it is centred by hand from the button's present height: a
    // height of 34 gives y = 10. The lower bound of 0 covers a button lower than the spinner.
    spinner->move(10, std::max(0, (m_button->height() - 14) / 2));
    spinner->show();
}

// Reached only through the link, so m_limits exists here. The list is a popup window and therefore
// needs global coordinates, here the link's lower left corner. It deletes itself on closing, and
// each opening builds a new one.
void PlanCard::showLimits()
{
    auto *list = new PlanLimitsList(m_plan, m_context.language, this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->move(m_limits->mapToGlobal(QPoint(0, m_limits->height())));
    list->show();
}

void PlanCard::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = borderWidth();
    // A pen is centred on its path, so the shape is drawn in by half the pen's width; otherwise
    // the outer half of the outline would be cut off. For an emphasised card that is 0.75 on each
    // side.
    const QRectF shape = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(shape, 16, 16);
    painter.fillPath(path, namedColor(NamedColor::appCard));
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(path);
}

void PlanCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The surface and outline colours are looked up at painting time, so a repaint is enough to
    // bring them up to date.
    if (event->type() == QEvent::PaletteChange)
        update();
}

// --- PlanLimitsList

PlanLimitsList::PlanLimitsList(const SubscriptionPlan &plan, const QString &language, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("planLimitsList"));
    setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = makeVerticalScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(textLabel(planLimitsHeader(plan, language), 13, content, QFont::DemiBold));
    const QColor secondary = billingview::secondaryTextColor();
    const QColor tertiary = tertiaryColor(Appearance::instance().colorScheme());
    for (const PlanLimitSection &section : planLimitSections(plan, language)) {
        auto *block = new QVBoxLayout;
        block->setSpacing(5);
        auto *title = textLabel(section.title, 11, content, QFont::DemiBold);
        billingview::setTextColor(title, secondary);
        block->addWidget(title);
        // Name and note stand on the left and the stretch pushes the amount to the right edge. An
        // absent note and an empty one are treated alike.
        for (const PlanAllowance &allowance : section.allowances) {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(textLabel(allowance.name, 12, content), 0, Qt::AlignBaseline);
            if (allowance.note && !allowance.note->isEmpty()) {
                auto *note = textLabel(*allowance.note, 10.5, content);
                billingview::setTextColor(note, tertiary);
                row->addWidget(note, 0, Qt::AlignBaseline);
            }
            row->addStretch(1);
            auto *amount = textLabel(allowanceAmountText(allowance, language), 12, content, QFont::Medium);
            amount->setWordWrap(false);
            row->addWidget(amount, 0, Qt::AlignBaseline);
            block->addLayout(row);
        }
        stack->addLayout(block);
    }
    stack->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    setFixedWidth(330);
    setMaximumHeight(440);
    // The popup is as high as its content up to 440, beyond which it scrolls. Content of 300 gives
    // 304, content of 600 gives 440.
    resize(330, std::min(440, content->sizeHint().height() + 4));
}

// --- PlanGrid

PlanGrid::PlanGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlansTab.plans"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The old cards are hidden at once, because deleteLater removes them only when control returns to
// the event loop; a card may thus be replaced from within its own signal. A card already in the
// grid must not be passed again, as it would be scheduled for deletion. setParent hides a widget,
// hence the show, and place is called directly because the grid's size may not change.
void PlanGrid::setCards(std::vector<PlanCard *> cards)
{
    for (PlanCard *old : m_cards) {
        old->hide();
        old->deleteLater();
    }
    m_cards = std::move(cards);
    for (PlanCard *card : m_cards) {
        card->setParent(this);
        card->show();
    }
    place(width());
    updateGeometry();
}

// Each row takes the height of its tallest card. The cards are measured at the real column width
// because their wrapped labels grow taller as they get narrower. With 5 cards in 4 columns the
// result has two entries, the second from the fifth card alone. columns must be at least 1, and
// the column formula must match the one in place.
std::vector<int> PlanGrid::rowHeights(int width, int columns) const
{
    const int column = std::max(1, (width - (columns - 1) * kGridSpacing) / columns);
    std::vector<int> heights;
    for (size_t index = 0; index < m_cards.size(); ++index) {
        const PlanCard *card = m_cards[index];
        const int wanted = card->layout()->hasHeightForWidth() ? card->layout()->totalHeightForWidth(column)
                                                                : card->sizeHint().height();
        const int height = std::max(kCardMinimumHeight, wanted);
        if (index % size_t(columns) == 0)
            heights.push_back(height);
        else
            heights.back() = std::max(heights.back(), height);
    }
    return heights;
}

int PlanGrid::heightForWidth(int width) const
{
    const std::vector<int> heights = rowHeights(width, planGridColumns(width));
    int total = 0;
    for (int height : heights)
        total += height;
    // Gaps lie only between rows: heights of 300 and 340 give 652. The check for empty keeps the
    // unsigned size() - 1 from wrapping round when there are no cards.
    if (!heights.empty())
        total += int(heights.size() - 1) * kGridSpacing;
    return total;
}

QSize PlanGrid::sizeHint() const
{
    // Asks for at least 820, the width at which four columns of 196 with three gaps fit.
    const int width = std::max(this->width(), 4 * 196 + 3 * kGridSpacing);
    return {width, heightForWidth(width)};
}

QSize PlanGrid::minimumSizeHint() const
{
    // The whole height the cards need at the present width: a sheet around the grid grows to it rather than
    // squeezing the cards (a window does not follow a height that depends on the width by itself).
    const int width = this->width() > 0 ? this->width() : 4 * 196 + 3 * kGridSpacing;
    return {196, heightForWidth(width)};
}

bool PlanGrid::event(QEvent *event)
{
    // A card's size hint changed (the other period's price and note): the rows placed again, and the grid's own
    // height told to the tab around it.
    if (event->type() == QEvent::LayoutRequest) {
        place(width());
        updateGeometry();
    }
    return QWidget::event(event);
}

void PlanGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
    // Only a new width can change the height the cards need. Skipping changes of height alone
    // avoids another layout round when the parent has just granted the height asked for.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void PlanGrid::place(int width)
{
    m_columns = planGridColumns(width);
    // The division rounds down, so a few pixels may remain free at the right. At a width of 1000
    // there are 4 columns of 241, and the card at index 5 lands in row 1 at left = 253.
    const int column = std::max(1, (width - (m_columns - 1) * kGridSpacing) / m_columns);
    const std::vector<int> heights = rowHeights(width, m_columns);
    int top = 0;
    for (size_t index = 0; index < m_cards.size(); ++index) {
        const size_t row = index / size_t(m_columns);
        const int left = int(index % size_t(m_columns)) * (column + kGridSpacing);
        // Every card of a row is as tall as the row, so that the buttons line up at the bottom.
        m_cards[index]->setGeometry(left, top, column, heights[row]);
        if ((index + 1) % size_t(m_columns) == 0 || index + 1 == m_cards.size())
            top += heights[row] + kGridSpacing;
    }
}

} // namespace tessary
