/*
 * Draws the clickable cards, chips and field box of the provider bar. Each button is built once
 * from the values it is given and has no setter for them, so a changed value needs a new widget.
 * Labels, spinners, pills and chips inside a button let the mouse through, which makes the whole
 * surface one click target. The cards share paintCard() for their ground and cardButtonRow() for
 * their set-up, and makeChoiceChips() builds a row of chips that report their value to a callback.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShapePainting.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

// The label ignores the mouse so that a click on the text reaches the button below it. Plain text
// keeps markup in a title or note from being interpreted.
QLabel *passiveLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A card's ground: the tint at 10 % with a 2 px border of the tint at 50 % when marked, the primary colour at 4 %
// and 6 % otherwise.
void paintCard(QWidget &widget, qreal radius, bool marked, const QColor &tint)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the 2 px border needs 1 px of room on each side. In a
    // card 200 px wide the path runs from 1 to 199 and the border covers 0 to 200 without being
    // cut off.
    const QRectF bounds = QRectF(widget.rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    const QColor primary = primaryColor(currentColorScheme());
    painter.fillPath(shape, marked ? withOpacity(tint, 0.10) : withOpacity(primary, 0.04));
    painter.setPen(QPen(marked ? withOpacity(tint, 0.5) : withOpacity(primary, 0.06), 2));
    painter.drawPath(shape);
    // The focus ring is drawn last, over the outer half of the border. Its 1 px pen needs an inset
    // of only 0.5, and since it lies further out than the card's path, its radius is one larger:
    // 13 for a card of 12.
    if (widget.hasFocus()) {
        painter.setPen(QPen(withOpacity(primary, 0.35), 1));
        painter.drawRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

// A card button's set-up: the pointing hand, keyboard focus, the column's full width; returns the row of its content
// (10 px margins, `spacing` between the pieces).
QHBoxLayout *cardButtonRow(QAbstractButton *button, int spacing)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The fixed vertical policy makes the height of sizeHint() the height of the card, while the
    // width follows the column.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(spacing);
    return row;
}

} // namespace

std::optional<QString> optionCardPriceText(const std::optional<double> &price, const QString &unit,
    const QString &language)
{
    if (!price)
        return std::nullopt;
    // The amount is formatted first and then put into the translated template, so a translation
    // can place the number where its grammar wants it.
    const QString credits = formatCredits(*price, language);
    if (unit == u"cr/s")
        return mcp::fillFormat(applicationText(QStringLiteral("≈ %@ credits a second"), language), {credits});
    return mcp::fillFormat(applicationText(QStringLiteral("%@ cr"), language), {credits});
}

// MARK: ProviderBarOptionCard

ProviderBarOptionCard::ProviderBarOptionCard(QString title, std::optional<QString> note, bool busy, bool selected,
    std::optional<double> price, QString unit, QColor tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_tint(std::move(tint))
{
    auto *row = cardButtonRow(this, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = passiveLabel(title, uiFont(13, QFont::DemiBold), this);
    setTextColor(m_title, primaryColor(currentColorScheme()));
    texts->addWidget(m_title);
    m_note = passiveLabel(note.value_or(QString()), uiFont(10), this);
    m_note->setWordWrap(true);
    // Caps the note at two wrapped lines with one pixel to spare: a line spacing of 13 gives 27.
    // Longer text is cut off, so one long note cannot stretch its card.
    m_note->setMaximumHeight(QFontMetrics(m_note->font()).lineSpacing() * 2 + 1);
    setTextColor(m_note, secondaryColor(currentColorScheme()));
    // A hidden label takes no room in the layout, so a card without a note is just as high as its
    // title and trailing piece need.
    m_note->setVisible(note.has_value() && !note->isEmpty());
    texts->addWidget(m_note);
    row->addLayout(texts, 1);
    row->addSpacing(4);
    m_spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, this);
    m_spinner->setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // `busy` alone is not enough: engineRows() sets it on every listed row while the engine is
    // being written, and only the selected card should spin.
    m_spinner->setVisible(busy && selected);
    row->addWidget(m_spinner, 0, Qt::AlignTop);
    // The exact opposite of the spinner's condition, so the two never show together. A busy card
    // that is not selected keeps its price.
    const std::optional<QString> priceText = busy && selected
        ? std::nullopt
        : optionCardPriceText(price, unit, AppLanguage::current());
    m_price = passiveLabel(priceText.value_or(QString()), monospaceFont(10), this);
    setTextColor(m_price, secondaryColor(currentColorScheme()));
    m_price->setVisible(priceText.has_value());
    row->addWidget(m_price, 0, Qt::AlignTop);
    // The visible title is the label; paintEvent() does not draw the button's own text. It is set
    // so that the button still carries its title for code and assistive tools that ask for it.
    setText(title);
    setAccessibleName(title);
}

QString ProviderBarOptionCard::titleText() const
{
    return m_title->text();
}

QString ProviderBarOptionCard::priceText() const
{
    // isVisibleTo() asks whether the label would show if the card did. With isVisible() the answer
    // would be empty until the card's window is on screen.
    return m_price->isVisibleTo(const_cast<ProviderBarOptionCard *>(this)) ? m_price->text() : QString();
}

bool ProviderBarOptionCard::showsSpinner() const
{
    return m_spinner->isVisibleTo(const_cast<ProviderBarOptionCard *>(this));
}

QSize ProviderBarOptionCard::sizeHint() const
{
    return layout()->sizeHint();
}

QSize ProviderBarOptionCard::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void ProviderBarOptionCard::paintEvent(QPaintEvent *)
{
    paintCard(*this, 12, m_selected, m_tint);
}

// MARK: ProviderBarSwitchCard

namespace {

// The "ON"/"OFF" pill.
class SwitchPill final : public QWidget {
public:
    // The state is fixed at construction; a change of the setting comes with a new card and a new
    // pill.
    SwitchPill(bool on, QColor tint, QWidget *parent)
        : QWidget(parent)
        , m_on(on)
        , m_tint(std::move(tint))
    {
        // Set on the widget because sizeHint() measures with font() and the painter starts with
        // the same font, so the text fits the size reported.
        setFont(uiFont(10, QFont::Black));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("providerBarSwitchPill"));
    }

    [[nodiscard]] QString text() const { return m_on ? QStringLiteral("ON") : QStringLiteral("OFF"); }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Leaves 6 px at each end and 2 px above and below: a text 20 px wide and 12 px high makes
        // a pill of 32 by 16.
        return QSize(metrics.horizontalAdvance(text()) + 12, metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        fillCapsule(painter, bounds, m_on ? m_tint : withOpacity(primaryColor(currentColorScheme()), 0.08));
        // White on the tint in either appearance.
        painter.setPen(m_on ? primaryColor(ColorScheme::dark) : secondaryColor(currentColorScheme()));
        painter.drawText(bounds, Qt::AlignCenter, text());
    }

private:
    bool m_on;
    QColor m_tint;
};

} // namespace

ProviderBarSwitchCard::ProviderBarSwitchCard(QString title, bool busy, bool on, QColor tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_on(on)
    , m_tint(std::move(tint))
{
    auto *row = cardButtonRow(this, 6);
    m_title = passiveLabel(title, uiFont(12, QFont::DemiBold), this);
    setTextColor(m_title, primaryColor(currentColorScheme()));
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    m_spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, this);
    m_spinner->setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Unlike the option card, this one spins whenever it is busy, on or off, because the pill
    // stays beside the spinner instead of giving way to it.
    m_spinner->setVisible(busy);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // Takes the member, since the parameter `tint` was moved from in the initialiser list.
    row->addWidget(new SwitchPill(on, m_tint, this), 0, Qt::AlignVCenter);
    setText(title);
    setAccessibleName(title);
}

bool ProviderBarSwitchCard::showsSpinner() const
{
    return m_spinner->isVisibleTo(const_cast<ProviderBarSwitchCard *>(this));
}

QSize ProviderBarSwitchCard::sizeHint() const
{
    return layout()->sizeHint();
}

void ProviderBarSwitchCard::paintEvent(QPaintEvent *)
{
    paintCard(*this, 10, m_on, m_tint);
}

// MARK: ProviderBarChoiceChip

ProviderBarChoiceChip::ProviderBarChoiceChip(QString value, QString label, bool active, QColor tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(std::move(value))
    , m_chip(new ProviderBarChip(label, std::move(tint), active, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The chip covers the whole button, so without this it would receive the clicks and clicked()
    // would not fire.
    m_chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chip->setCentred(true);
    setText(label);
    setAccessibleName(label);
}

bool ProviderBarChoiceChip::isActive() const
{
    return m_chip->isActive();
}

QString ProviderBarChoiceChip::label() const
{
    return m_chip->text();
}

QSize ProviderBarChoiceChip::sizeHint() const
{
    // There is no layout here to supply a size, so the chip's own hint stands in for the button's.
    return m_chip->sizeHint();
}

void ProviderBarChoiceChip::paintEvent(QPaintEvent *)
{
    // The label and ground come from the child chip; the button itself paints nothing but the
    // focus ring.
    paintFocusRing(this, QPen(withOpacity(primaryColor(currentColorScheme()), 0.35), 1), 0.5, 10);
}

void ProviderBarChoiceChip::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Does a layout's work by hand: without it the chip would keep its old size when the row
    // stretches the button.
    m_chip->setGeometry(rect());
}

std::vector<ProviderBarChoiceChip *> makeChoiceChips(const QStringList &values, const QStringList &labels,
    const std::optional<QString> &current, const QColor &tint, const QString &namePrefix, QWidget *line,
    const std::function<void(const QString &value, bool active)> &chosen)
{
    std::vector<ProviderBarChoiceChip *> made;
    for (qsizetype index = 0; index < values.size(); ++index) {
        const QString value = values.at(index);
        // Without a current value, or with one that is not in `values`, no chip is active.
        const bool active = current && *current == value;
        // QStringList::value() gives an empty string past the end, so a `labels` list shorter than
        // `values` leaves blank chips instead of failing.
        auto *chip = new ProviderBarChoiceChip(value, labels.value(index), active, tint, line);
        chip->setObjectName(namePrefix + value);
        // `chosen` is copied into each connection and may outlive the caller's object. `active` is
        // the state at the time of building, so the row must be made anew once another value takes
        // effect.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [chosen, value, active] { chosen(value, active); });
        made.push_back(chip);
    }
    return made;
}

std::vector<ProviderBarChoiceChip *> rowChips(
    const std::map<QString, std::vector<ProviderBarChoiceChip *>> &rows, const QString &key)
{
    // find() instead of operator[], which is not available on a const map and would add an entry
    // for an unknown key. The returned vector is a copy, but its pointers still refer to the row's
    // live chips.
    const auto found = rows.find(key);
    return found == rows.end() ? std::vector<ProviderBarChoiceChip *>() : found->second;
}

// MARK: ProviderBarFieldBox

ProviderBarFieldBox::ProviderBarFieldBox(QLineEdit *field, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    // The box becomes the parent and so the owner of the field, which must not be null and is
    // deleted with the box.
    m_field->setParent(this);
    m_field->setFrame(false);
    // The box draws the ground; the field keeps only its text.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // Focus events go to the field, not to the box, so the box has to watch for them to redraw its
    // line.
    m_field->installEventFilter(this);
    layout->addWidget(m_field);
    // Giving focus to the box puts the cursor in the field.
    setFocusProxy(m_field);
}

bool ProviderBarFieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed: passing it on to the base lets the field still handle its own
    // focus change.
    return QWidget::eventFilter(watched, event);
}

void ProviderBarFieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(currentColorScheme());
    paintOutlined(painter, insetRoundedRect(rect(), 10), withOpacity(primary, 0.04),
        withOpacity(primary, m_field->hasFocus() ? 0.35 : 0.06));
}

} // namespace tessary
