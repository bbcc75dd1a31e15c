/*
 * Shows a step's title, subtitle, chips, buttons and note from one model value. setModel stores
 * the model, closes a list that can't stay open, brings the widgets in line with the model by id,
 * and measures last. Click handlers hold ids and look the entry up in the current model, so a
 * widget kept across models runs the present callback. Chips and buttons sit in two boxes that
 * move into whichever of three arrangements is current. The open field is an id changed through
 * setOpenField, which drops the old popover, opens the new one and then signals.
 */
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/FirstThatFits.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/PopoverAccessibility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

namespace {

constexpr char kMoreActionsHint[] = "More actions for this step";
// U+25BE, U+2713 and U+22EF.
constexpr char16_t kDisclosure[] = u"\u25BE";
constexpr char16_t kCheck[] = u"\u2713";
constexpr char16_t kMore[] = u"\u22EF";

// The padding lies on each side, so the size hints count it twice and the painting insets both
// ends by it.
constexpr int kChipPadding = 11;
constexpr int kChipSpacing = 6;
constexpr int kActionPadding = 14;
constexpr int kActionSpacing = 7;
constexpr int kMoreSide = 30;
constexpr int kFlowSpacing = 6;
// Between the chips and the buttons of the one-row arrangement: a flexible space of at least 8 with the row's
// spacing of 6 on both sides.
constexpr int kRowGap = 6 + 8 + 6;
// Used where the chips stand above the buttons, and left out when either of the two is empty.
constexpr int kColumnGap = 8;

// One run of text inside a chip or button, measured in its font.
struct TextPart {
    QString text;
    QFont font;
    QColor color;

    // The result is fractional; sizeHint rounds the sum up once, instead of rounding each run and
    // gathering the error.
    [[nodiscard]] qreal width() const { return QFontMetricsF(font).horizontalAdvance(text); }
};

// The width of a row of `parts` with a mark before them (`leadingWidth`, 0 for none) and after them (`trailingWidth`),
// `spacing` apart.
qreal partsWidth(const std::vector<TextPart> &parts, qreal leadingWidth, qreal trailingWidth, int spacing)
{
    qreal width = 0;
    int count = 0;
    for (const TextPart &part : parts) {
        width += part.width();
        ++count;
    }
    if (leadingWidth > 0) {
        width += leadingWidth;
        ++count;
    }
    if (trailingWidth > 0) {
        width += trailingWidth;
        ++count;
    }
    // Spacing falls between neighbours, not at the ends: runs of 30 and 20 with a trailing mark of
    // 14 and a spacing of 6 give 64 + 2 * 6 = 76. With nothing to show, max keeps the gap count at
    // 0 instead of -1.
    return width + spacing * std::max(0, count - 1);
}

// The rectangle of a run that starts `x` from the leading edge of `bounds`, mirrored for a right-to-left layout.
QRectF runRect(const QWidget *widget, const QRectF &bounds, qreal x, qreal width)
{
    // The left edge is rounded down and the width up, plus one, so rounding can't cut the last
    // glyph: a run from 10.6 that is 20.2 wide ends at 30.8 and gets the rectangle from 10 to 32.
    const QRect logical(int(std::floor(bounds.left() + x)), int(bounds.top()), int(std::ceil(width)) + 1,
        int(bounds.height()));
    // In a right-to-left layout the rectangle is mirrored within the bounds: with bounds from 0 to
    // 100, a run at 10 that is 22 wide moves to 100 - 10 - 22 = 68. Callers can therefore count x
    // from the leading edge in both directions.
    return QStyle::visualRect(widget->layoutDirection(), bounds.toRect(), logical);
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    // A radius of half the height turns the ends into half circles.
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// MARK: SpinnerView

SpinnerView::SpinnerView(Tint tint, qreal inset, QWidget *parent)
    : QWidget(parent)
    , m_spinner(this)
    , m_tint(std::move(tint))
    , m_inset(inset)
{
}

void SpinnerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tint is called at each paint, so the colour can change without a call to this view. It
    // must hold a function, since an empty one would throw here.
    m_spinner.paint(painter, QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset), m_tint());
}

void SpinnerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widget already counts as visible when its show event arrives, so setActive can start the
    // turning now.
    m_spinner.setActive(true);
}

void SpinnerView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner.setActive(false);
}

// MARK: MiniSpinner

MiniSpinner::MiniSpinner(QWidget *owner)
    : m_owner(owner)
{
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    // One turn takes a second, and a loop count of -1 repeats it until stop() is called.
    m_turn.setLoopCount(-1);
    // The owner is also the context of the connection, so the connection ends with it. Each step
    // of the animation repaints the whole owner, because the spinner has no widget of its own.
    QObject::connect(&m_turn, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
}

void MiniSpinner::setActive(bool active)
{
    m_active = active;
    // Turning needs all three conditions, and they are read at this call. An owner that becomes
    // visible later has to call setActive again, which is why the widgets here do so in their show
    // and hide events. A call while the ring already turns leaves the animation alone, so the
    // angle doesn't jump back.
    const bool turning = active && m_owner->isVisible() && !Appearance::instance().reduceMotion();
    if (turning && m_turn.state() != QAbstractAnimation::Running)
        m_turn.start();
    else if (!turning)
        m_turn.stop();
}

void MiniSpinner::paint(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 1.6 wide and reaches 0.8 beyond the ellipse, so an inset of 1.5 keeps the stroke
    // inside the rectangle.
    const QRectF ring = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(withOpacity(color, 0.25), 1.6));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    // A spinner that isn't turning, for instance under reduced motion, is still drawn, with its
    // arc at rest at angle 0.
    const qreal angle = m_turn.state() == QAbstractAnimation::Running ? m_turn.currentValue().toReal() : 0;
    // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock, so the
    // negated angle turns the arc clockwise. After 250 ms the angle is 90 and the start is -1440,
    // which is six o'clock; the arc itself spans 100 degrees.
    painter.drawArc(ring, int(-angle * 16), 100 * 16);
    painter.restore();
}

// MARK: StepSummaryChip

namespace {

std::vector<TextPart> chipParts(const StepSummaryBarModel::Field &field)
{
    // Both sizeHint and paintEvent build their parts here, so what is measured is what is drawn.
    // Nothing is cached, so the colours are those of the scheme at the time of the call.
    const ColorScheme colors = currentColorScheme();
    std::vector<TextPart> parts;
    if (!field.label.isEmpty())
        parts.push_back({field.label, uiFont(10), secondaryColor(colors)});
    // The value is added even when it is empty, while the label and the price take no room when
    // they are missing.
    parts.push_back({field.value, uiFont(11.5, QFont::Medium), primaryColor(colors)});
    if (field.price)
        parts.push_back({*field.price, monospaceFont(10), secondaryColor(colors)});
    return parts;
}

TextPart disclosurePart()
{
    return {QString::fromUtf16(kDisclosure), uiFont(10), secondaryColor(currentColorScheme())};
}

} // namespace

StepSummaryChip::StepSummaryChip(QWidget *parent)
    : QAbstractButton(parent)
    , m_spinner(this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void StepSummaryChip::setField(const StepSummaryBarModel::Field &field)
{
    // This has to be worked out before m_field is overwritten. It covers what sizeHint depends on,
    // including whether the chip is interactive, since that decides on the disclosure mark; a
    // change of hint alone asks for no new layout.
    const bool resized = field.label != m_field.label || field.value != m_field.value || field.price != m_field.price
        || field.busy != m_field.busy || isInteractive(field) != isInteractive(m_field);
    m_field = field;
    setToolTip(field.hint);
    // A label "Length" with the value "30 s" is announced as "Length: 30 s"; without a label the
    // value stands alone.
    setAccessibleName(field.label.isEmpty() ? field.value : field.label + QStringLiteral(": ") + field.value);
    // A chip that can't be used leaves the tab order, so the keyboard passes over it.
    setFocusPolicy(isInteractive(field) ? Qt::TabFocus : Qt::NoFocus);
    setCursor(canOpen(field) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_spinner.setActive(field.busy);
    if (resized)
        updateGeometry();
    update();
}

bool StepSummaryChip::showsDisclosure() const
{
    return !m_field.busy && isInteractive(m_field);
}

QSize StepSummaryChip::sizeHint() const
{
    // The spinner takes the place of the disclosure mark while the field is busy, and 0 stands for
    // no mark, which also drops the gap before it. paintEvent makes the same choice in the same
    // order.
    const qreal trailing = m_field.busy ? MiniSpinner::kSide : showsDisclosure() ? disclosurePart().width() : 0;
    const qreal content = partsWidth(chipParts(m_field), 0, trailing, kChipSpacing);
    // Content of 57.3 becomes 58 + 2 * 11 = 80, so the fractional part is never cut off.
    return QSize(int(std::ceil(content)) + 2 * kChipPadding, kHeight);
}

bool StepSummaryChip::hitButton(const QPoint &position) const
{
    // Points in the corners outside the capsule don't press the chip, and a field that can't open
    // takes no mouse press at all. Keyboard presses don't pass through here, so chipPressed checks
    // canOpen again.
    return canOpen(m_field) && capsule(QRectF(rect())).contains(position);
}

void StepSummaryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QColor primary = primaryColor(currentColorScheme());
    painter.fillPath(capsule(bounds), withOpacity(primary, isInteractive(m_field) ? kInteractiveFill : kDisplayFill));

    const QRectF inner = bounds.adjusted(kChipPadding, 0, -kChipPadding, 0);
    qreal x = 0;
    for (const TextPart &part : chipParts(m_field)) {
        const qreal width = part.width();
        painter.setFont(part.font);
        painter.setPen(part.color);
        painter.drawText(runRect(this, inner, x, width), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
            part.text);
        // x advances by the same widths and spacing that partsWidth adds up, so after the loop it
        // stands where the trailing mark begins.
        x += width + kChipSpacing;
    }
    if (m_field.busy) {
        const QRectF spot = runRect(this, inner, x, MiniSpinner::kSide);
        // The run's rectangle has the full height of the chip, so the spinner's square is centred
        // vertically by hand.
        m_spinner.paint(painter,
            QRectF(spot.left(), inner.center().y() - MiniSpinner::kSide / 2.0, MiniSpinner::kSide, MiniSpinner::kSide),
            secondaryColor(currentColorScheme()));
    } else if (showsDisclosure()) {
        const TextPart mark = disclosurePart();
        painter.setFont(mark.font);
        painter.setPen(mark.color);
        painter.drawText(runRect(this, inner, x, mark.width()), Qt::AlignVCenter | Qt::AlignLeading, mark.text);
    }
}

void StepSummaryChip::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // A field may have turned busy while the chip was hidden, when setActive couldn't start the
    // ring; this catches up.
    m_spinner.setActive(m_field.busy);
}

void StepSummaryChip::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // The busy flag is passed on unchanged: once the chip has been hidden, isVisible() is false
    // and setActive stops the animation.
    m_spinner.setActive(m_field.busy);
}

// MARK: StepSummaryActionButton

namespace {

QColor actionTextColor(bool primary)
{
    // The primary button has the accent colour as its ground in both appearances, so its text
    // takes the dark scheme's colour in both. The others sit on a faint fill and follow the
    // current scheme.
    return primary ? primaryColor(ColorScheme::dark) : withOpacity(primaryColor(currentColorScheme()), 0.82);
}

std::vector<TextPart> actionParts(const StepSummaryBarModel::Action &action, bool primary)
{
    const QColor text = actionTextColor(primary);
    std::vector<TextPart> parts;
    parts.push_back({action.label, uiFont(12, primary ? QFont::DemiBold : QFont::Medium), text});
    if (action.price)
        parts.push_back({*action.price, monospaceFont(11, QFont::Medium), withOpacity(text, 0.85)});
    return parts;
}

} // namespace

StepSummaryActionButton::StepSummaryActionButton(bool primary, QWidget *parent)
    : QAbstractButton(parent)
    , m_primary(primary)
    , m_spinner(this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The shadow effect stores its colour, unlike the painting, which reads colours anew, so a
    // switch of appearance has to set it again.
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { updateShadow(); });
}

void StepSummaryActionButton::setAction(const StepSummaryBarModel::Action &action)
{
    // Compared before m_action is replaced. The disabled state is left out because it changes the
    // opacity and the shadow but not the size.
    const bool resized = action.label != m_action.label || action.price != m_action.price || action.busy != m_action.busy;
    m_action = action;
    setToolTip(action.hint);
    setAccessibleName(action.label);
    setEnabled(isActionPressable(action));
    m_spinner.setActive(action.busy);
    // Must follow the assignment of m_action, whose disabled flag decides whether there is a
    // shadow.
    updateShadow();
    if (resized)
        updateGeometry();
    update();
}

QSize StepSummaryActionButton::sizeHint() const
{
    // Here the spinner is a leading mark, before the label, whereas a chip has it at the end.
    // paintEvent moves x past it by its side plus the spacing, which matches this sum.
    const qreal content = partsWidth(actionParts(m_action, m_primary), m_action.busy ? MiniSpinner::kSide : 0, 0,
        kActionSpacing);
    return QSize(int(std::ceil(content)) + 2 * kActionPadding, kHeight);
}

void StepSummaryActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn after it: fill, spinner and text. An action that is
    // busy without being disabled is drawn at full strength.
    if (m_action.disabled)
        painter.setOpacity(0.38);
    const QRectF bounds(rect());
    const QColor fill = m_primary ? namedColor(NamedColor::appAccent) : withOpacity(primaryColor(currentColorScheme()), 0.075);
    painter.fillPath(capsule(bounds), fill);

    const QRectF inner = bounds.adjusted(kActionPadding, 0, -kActionPadding, 0);
    qreal x = 0;
    if (m_action.busy) {
        const QRectF spot = runRect(this, inner, x, MiniSpinner::kSide);
        m_spinner.paint(painter,
            QRectF(spot.left(), inner.center().y() - MiniSpinner::kSide / 2.0, MiniSpinner::kSide, MiniSpinner::kSide),
            actionTextColor(m_primary));
        x += MiniSpinner::kSide + kActionSpacing;
    }
    for (const TextPart &part : actionParts(m_action, m_primary)) {
        const qreal width = part.width();
        painter.setFont(part.font);
        painter.setPen(part.color);
        painter.drawText(runRect(this, inner, x, width), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
            part.text);
        x += width + kActionSpacing;
    }
}

void StepSummaryActionButton::updateShadow()
{
    if (!m_primary || m_action.disabled) {
        // Passing null makes the widget delete the effect it owns, so no pointer to the shadow may
        // be kept elsewhere.
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        return;
    }
    // An effect that is already installed is reused, so repeated calls only refresh its values.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    // The effect's blur radius is a diameter-like extent: twice the shadow's radius of 9.
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(withOpacity(namedColor(NamedColor::appAccent), 0.26));
}

void StepSummaryActionButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    m_spinner.setActive(m_action.busy);
}

void StepSummaryActionButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    m_spinner.setActive(m_action.busy);
}

// MARK: the "more" button

namespace {

// The round button that opens the menu of further actions. It paints itself and holds no menu;
// build() connects its click to one.
class MoreButton final : public QAbstractButton {
public:
    explicit MoreButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    [[nodiscard]] QSize sizeHint() const override { return {kMoreSide, kMoreSide}; }
    // With a fixed policy and a minimum equal to the hint, a layout has no reason to squeeze the
    // circle.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = primaryColor(currentColorScheme());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primary, 0.075));
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(uiFont(13));
        painter.setPen(primary);
        painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf16(kMore));
    }
};

} // namespace

// MARK: StepSummaryChoiceRow

StepSummaryChoiceRow::StepSummaryChoiceRow(const StepSummaryBarModel::Choice &choice, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_choice(choice)
    , m_selected(selected)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 7, 9, 7);
    row->setSpacing(9);
    row->setAlignment(Qt::AlignTop);
    // The label is made for an unselected choice too and has a fixed width, so the names line up
    // whether or not a check stands before them.
    m_check = new QLabel(selected ? QString::fromUtf16(kCheck) : QString(), this);
    m_check->setFont(uiFont(10));
    m_check->setFixedWidth(11);
    m_check->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(m_check, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_name = new QLabel(choice.name, this);
    m_name->setFont(uiFont(12));
    m_name->setWordWrap(true);
    column->addWidget(m_name);
    // The reason for a lock takes precedence over the note, so a locked choice with both shows the
    // reason alone.
    const QString detail = choice.locked ? *choice.locked : choice.note.value_or(QString());
    m_detail = new QLabel(detail, this);
    m_detail->setFont(uiFont(10));
    m_detail->setWordWrap(true);
    // A hidden label takes no room in the column, so a choice without a detail is one name high.
    m_detail->setVisible(!detail.isEmpty());
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    for (QLabel *label : {m_check, m_name, m_detail}) {
        // Without this the labels covering the row would receive the mouse, and the row would miss
        // clicks on its own text.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a button a label would take the button's text role; these keep the colours set below.
        label->setForegroundRole(QPalette::WindowText);
    }
    setToolTip(choice.locked.value_or(QString()));
    setAccessibleName(choice.name);
    // A locked row gets the plain cursor but isn't disabled; its click still arrives at
    // choicePicked, where choicePress decides what happens.
    setCursor(choice.locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    applyColors();
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { applyColors(); });
}

void StepSummaryChoiceRow::applyColors()
{
    const ColorScheme colors = currentColorScheme();
    // The colour is written into each label's own palette, under the role that the constructor
    // gave the labels. The palette keeps the old colour until this runs again, so the row listens
    // for a change of scheme.
    const auto paint = [](QLabel *label, const QColor &color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    paint(m_check, namedColor(NamedColor::appMint, colors));
    paint(m_name, m_choice.locked ? secondaryColor(colors) : primaryColor(colors));
    paint(m_detail, secondaryColor(colors));
    update();
}

void StepSummaryChoiceRow::paintEvent(QPaintEvent *)
{
    // An unselected row draws no ground of its own and shows what lies beneath it.
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, withOpacity(primaryColor(currentColorScheme()), 0.08));
}

// MARK: StepSummaryBar::OneLineText

// One line of text cut at its tail when it does not fit, with a space above it.
class StepSummaryBar::OneLineText final : public QWidget {
public:
    OneLineText(QFont font, bool secondary, int topSpace, QWidget *parent)
        : QWidget(parent)
        , m_secondary(secondary)
        , m_topSpace(topSpace)
    {
        setFont(font);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        // setModel passes the text each time, so an equal text stops here and causes no new
        // layout.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString &text() const { return m_text; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The space above is part of the widget's height, so it disappears together with the
        // widget when the line is hidden.
        return {int(std::ceil(metrics.horizontalAdvance(m_text))), m_topSpace + int(std::ceil(metrics.height()))};
    }
    // A minimum width of 0 lets the bar become narrower than its text, which paintEvent then cuts
    // with an ellipsis.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ColorScheme colors = currentColorScheme();
        painter.setPen(m_secondary ? secondaryColor(colors) : primaryColor(colors));
        // The text is centred in the part below the top space, not in the whole widget.
        const QRect line = rect().adjusted(0, m_topSpace, 0, 0);
        painter.drawText(line, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
            fontMetrics().elidedText(m_text, Qt::ElideRight, line.width()));
    }

private:
    QString m_text;
    bool m_secondary;
    int m_topSpace;
};

// MARK: StepSummaryBar::Arrangement

// One arrangement of the controls. The chips and the buttons each live in a wrapping row of their own; the bar moves
// both rows into whichever arrangement is in use, and each arrangement measures them wherever they are, so all three
// can say what width they need at any time.
class StepSummaryBar::Arrangement final : public QWidget {
public:
    enum class Kind { row, chipsOverTrailingActions, wrapping };

    Arrangement(Kind kind, QWidget *chips, QWidget *actions)
        : m_kind(kind)
        , m_chips(chips)
        , m_actions(actions)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        const bool chips = hasContent(m_chips);
        const bool actions = hasContent(m_actions);
        // In one row the two stand side by side, so the taller one counts and the given width
        // plays no part.
        if (m_kind == Kind::row)
            return std::max(chips ? lineHeight(m_chips) : 0, actions ? lineHeight(m_actions) : 0);
        const int chipsHeight = chips ? m_chips->heightForWidth(width) : 0;
        // The buttons wrap in the wrapping kind alone; above it they keep to one line, whose
        // height doesn't depend on the width.
        const int actionsHeight = !actions ? 0
            : m_kind == Kind::wrapping     ? m_actions->heightForWidth(width)
                                           : lineHeight(m_actions);
        // A chip block 64 high over a line of buttons 32 high needs 64 + 32 + 8 = 104; with either
        // one missing the gap goes too.
        return chipsHeight + actionsHeight + (chips && actions ? kColumnGap : 0);
    }

    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // The height belongs to the narrowest width, so for the kinds that wrap it is the height
        // with the most line breaks.
        const int width = minimumWidth();
        return {width, heightForWidth(width)};
    }
    [[nodiscard]] QSize sizeHint() const override { return minimumSizeHint(); }

    // The narrowest width the arrangement can take.
    [[nodiscard]] int minimumWidth() const
    {
        // This is a plain method that hides QWidget's minimumWidth(), so it has to be called
        // through an Arrangement. Chips of 200 and buttons of 150 need 200 + 150 + 20 = 370 in one
        // row. Stacked with the buttons on one line, they need the larger of the widest chip and
        // 150.
        const bool chips = hasContent(m_chips);
        const bool actions = hasContent(m_actions);
        switch (m_kind) {
        case Kind::row:
            return (chips ? lineWidth(m_chips) : 0) + (actions ? lineWidth(m_actions) : 0)
                + (chips && actions ? kRowGap : 0);
        case Kind::chipsOverTrailingActions:
            return std::max(chips ? widest(m_chips) : 0, actions ? lineWidth(m_actions) : 0);
        case Kind::wrapping:
            break;
        }
        // When both rows may wrap, the widest single chip or button sets the limit.
        return std::max(chips ? widest(m_chips) : 0, actions ? widest(m_actions) : 0);
    }

    // Places the two rows when they are here.
    void place()
    {
        // Measuring works wherever the rows are, but geometry is relative to the parent. An
        // arrangement without the rows must not move them, or it would disturb the one that holds
        // them. During a move this also waits until both have arrived.
        if (m_chips->parentWidget() != this || m_actions->parentWidget() != this)
            return;
        const int width = this->width();
        const bool chips = hasContent(m_chips);
        const bool actions = hasContent(m_actions);
        QRect chipsRect;
        QRect actionsRect;
        switch (m_kind) {
        case Kind::row: {
            const int height = this->height();
            if (chips) {
                const int chipsHeight = lineHeight(m_chips);
                // Each row is centred on its own height: chips 30 high in an arrangement 40 high
                // start at y = 5.
                chipsRect = QRect(0, (height - chipsHeight) / 2, lineWidth(m_chips), chipsHeight);
            }
            if (actions) {
                const int actionsWidth = lineWidth(m_actions);
                const int actionsHeight = lineHeight(m_actions);
                actionsRect = QRect(width - actionsWidth, (height - actionsHeight) / 2, actionsWidth, actionsHeight);
            }
            break;
        }
        case Kind::chipsOverTrailingActions:
        case Kind::wrapping: {
            int y = 0;
            if (chips) {
                chipsRect = QRect(0, 0, width, m_chips->heightForWidth(width));
                // y moves down only when there are chips, so buttons on their own start at the
                // top, without a gap.
                y = chipsRect.height() + kColumnGap;
            }
            if (actions) {
                actionsRect = m_kind == Kind::wrapping
                    ? QRect(0, y, width, m_actions->heightForWidth(width))
                    : QRect(width - lineWidth(m_actions), y, lineWidth(m_actions), lineHeight(m_actions));
            }
            break;
        }
        }
        // The rectangles were worked out for left-to-right and are mirrored here. A row without
        // content keeps its empty rectangle and so takes no space.
        m_chips->setGeometry(QStyle::visualRect(layoutDirection(), rect(), chipsRect));
        m_actions->setGeometry(QStyle::visualRect(layoutDirection(), rect(), actionsRect));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

    bool event(QEvent *event) override
    {
        // A chip or a button changed size: place the rows again and let the bar measure again.
        if (event->type() == QEvent::LayoutRequest) {
            // Placing comes first, because the arrangement's own size may stay the same, and then
            // no resize event would follow to do it.
            place();
            updateGeometry();
            if (QWidget *container = parentWidget())
                container->updateGeometry();
        }
        return QWidget::event(event);
    }

private:
    // A row counts as empty when its layout asks for no width, whatever widgets are still its
    // children.
    [[nodiscard]] static bool hasContent(const QWidget *row) { return lineWidth(row) > 0; }
    // The layout's preferred size is taken as everything on one line, while widest() takes its
    // minimum width as that of the widest item.
    [[nodiscard]] static int lineWidth(const QWidget *row) { return row->layout()->sizeHint().width(); }
    [[nodiscard]] static int lineHeight(const QWidget *row) { return row->layout()->sizeHint().height(); }
    [[nodiscard]] static int widest(const QWidget *row) { return row->layout()->minimumSize().width(); }

    Kind m_kind;
    QWidget *m_chips;
    QWidget *m_actions;
};

// MARK: StepSummaryBar

StepSummaryBar::StepSummaryBar(QWidget *parent)
    : QWidget(parent)
{
    build();
    contentChanged();
}

StepSummaryBar::StepSummaryBar(StepSummaryBarModel model, QWidget *parent)
    : StepSummaryBar(parent)
{
    // The delegated constructor has already built the widgets, so setModel finds everything it
    // brings up to date.
    setModel(std::move(model));
}

StepSummaryBar::~StepSummaryBar()
{
    // An open list is disconnected and dismissed while the bar's members still exist, so its
    // closing can't call into a bar that is partly destroyed.
    dropList();
}

void StepSummaryBar::build()
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new OneLineText(uiFont(22, QFont::DemiBold), false, 0, this);
    column->addWidget(m_title);
    m_subtitle = new OneLineText(uiFont(12.5), true, 4, this);
    column->addWidget(m_subtitle);

    m_controls = new QWidget(this);
    auto *controls = new QVBoxLayout(m_controls);
    // The space above the controls belongs to their container, so hiding the container removes the
    // space too.
    controls->setContentsMargins(0, 14, 0, 0);
    controls->setSpacing(0);
    m_arrangements = new FirstThatFits(m_controls);
    controls->addWidget(m_arrangements);
    column->addWidget(m_controls);

    // The two boxes begin as children of the bar and have no place in its column; adoptControls
    // moves them into an arrangement.
    m_chipsBox = new QWidget(this);
    (new FlowRow(kFlowSpacing, m_chipsBox))->setContentsMargins(0, 0, 0, 0);
    m_actionsBox = new QWidget(this);
    (new FlowRow(kFlowSpacing, m_actionsBox))->setContentsMargins(0, 0, 0, 0);
    // This button and the "more" button are made once and then shown or hidden, while the
    // secondary buttons come and go with the model's ids.
    m_primaryButton = new StepSummaryActionButton(true, m_actionsBox);
    m_primaryButton->setObjectName(QStringLiteral("primary"));
    // Named by its action once the step offers one; until then for what it is.
    m_primaryButton->setAccessibleName(applicationText(QStringLiteral("Next step")));
    connect(m_primaryButton, &QAbstractButton::clicked, this, [this] {
        if (m_model.primary && isActionPressable(*m_model.primary) && m_model.primary->run) {
            // The callback is copied before it runs, because it may lead to setModel, which would
            // replace the model and destroy the function in the middle of its own call.
            const auto run = m_model.primary->run;
            run();
        }
    });
    m_moreButton = new MoreButton(m_actionsBox);
    m_moreButton->setObjectName(QStringLiteral("more"));
    m_moreMenu = new QMenu(this);
    m_moreMenu->setToolTipsVisible(true);
    followMenuButton(m_moreButton);
    connect(m_moreButton, &QAbstractButton::clicked, this, [this] { showButtonMenu(m_moreButton, m_moreMenu); });

    using Kind = Arrangement::Kind;
    // Ordered from the widest need to the narrowest: all in one row, then chips above one line of
    // buttons, then both wrapping.
    for (const Kind kind : {Kind::row, Kind::chipsOverTrailingActions, Kind::wrapping}) {
        auto *arrangement = new Arrangement(kind, m_chipsBox, m_actionsBox);
        m_arrangementViews.append(arrangement);
        m_arrangements->addArrangement(arrangement);
    }
    connect(m_arrangements, &FirstThatFits::currentIndexChanged, this, [this] { adoptControls(); });
    // The signal reports later changes; this call moves the boxes into the arrangement that is
    // current already.
    adoptControls();

    m_note = new QLabel(this);
    m_note->setFont(uiFont(10));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_note);

    applyColors();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { applyColors(); });
    setControlName(*m_moreButton, applicationText(QString::fromUtf8(kMoreActionsHint)));
}

void StepSummaryBar::setModel(StepSummaryBarModel model)
{
    // The model is stored before anything else, because every step below reads m_model and not the
    // argument.
    m_model = std::move(model);
    // Close first, so no list outlives the chip it hangs from.
    if (keptOpenField(m_openField, m_model) != m_openField)
        setOpenField(std::nullopt);
    syncTexts();
    syncChips();
    syncActions();
    syncMoreMenu();
    // Runs after syncChips, since openList looks up its anchor among the chips of the new model.
    refreshListIfChanged();
    // Comes last, because it measures the widgets that the steps above have changed.
    contentChanged();
}

void StepSummaryBar::syncTexts()
{
    m_title->setText(m_model.title);
    m_subtitle->setText(m_model.subtitle);
    m_subtitle->setToolTip(m_model.subtitleHelp);
    m_subtitle->setVisible(!m_model.subtitle.isEmpty());
    m_note->setText(m_model.note.value_or(QString()));
    m_note->setVisible(showsNote(m_model));
}

void StepSummaryBar::syncChips()
{
    auto *row = m_chipsBox->layout();
    // Deleting a layout item leaves its widget alive as a child of the box. Emptying the row lets
    // the chips be added again in the model's order.
    while (QLayoutItem *item = row->takeAt(0))
        delete item;
    // Chips move from m_chips to kept as their fields are found, so what is left in m_chips
    // belongs to fields that are gone. Going from fields a, b to b, c, the chip of b is reused, c
    // gets a new one and a is left over.
    QHash<QString, StepSummaryChip *> kept;
    for (const StepSummaryBarModel::Field &field : m_model.fields) {
        if (kept.contains(field.id))
            continue; // a repeated id names the first field of that id
        StepSummaryChip *chip = m_chips.take(field.id);
        if (!chip) {
            chip = new StepSummaryChip(m_chipsBox);
            chip->setObjectName(field.id);
            // The handler captures a copy of the id, because the field is part of a model that the
            // next setModel replaces. It is connected once, when the chip is made, so a reused
            // chip doesn't answer twice.
            const QString id = field.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] { chipPressed(id); });
        }
        chip->setField(field);
        row->addWidget(chip);
        chip->show();
        kept.insert(field.id, chip);
    }
    // Chips of fields that left the bar: a press may still be on its way through one of them.
    for (StepSummaryChip *gone : std::as_const(m_chips)) {
        gone->hide();
        gone->deleteLater();
    }
    m_chips = std::move(kept);
}

void StepSummaryBar::syncActions()
{
    auto *row = m_actionsBox->layout();
    while (QLayoutItem *item = row->takeAt(0))
        delete item;
    // Works like the chips: buttons are reused by id, a repeated id is passed over, and those left
    // in m_secondaryButtons are removed.
    QHash<QString, StepSummaryActionButton *> kept;
    for (const StepSummaryBarModel::Action &action : m_model.secondary) {
        if (kept.contains(action.id))
            continue;
        StepSummaryActionButton *button = m_secondaryButtons.take(action.id);
        if (!button) {
            button = new StepSummaryActionButton(false, m_actionsBox);
            button->setObjectName(action.id);
            const QString id = action.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                // The action is looked up at the moment of the click, so a button made for an
                // earlier model runs the present callback, and an id that has left the model does
                // nothing.
                const auto found = std::find_if(m_model.secondary.begin(), m_model.secondary.end(),
                    [&id](const StepSummaryBarModel::Action &candidate) { return candidate.id == id; });
                if (found != m_model.secondary.end() && isActionPressable(*found) && found->run) {
                    // Copied for the same reason as the primary action's callback: running it may
                    // replace the model that holds it.
                    const auto run = found->run;
                    run();
                }
            });
        }
        button->setAction(action);
        row->addWidget(button);
        button->show();
        kept.insert(action.id, button);
    }
    for (StepSummaryActionButton *gone : std::as_const(m_secondaryButtons)) {
        gone->hide();
        gone->deleteLater();
    }
    m_secondaryButtons = std::move(kept);

    // Without a primary action the button keeps the last one it was given, but it is hidden below.
    if (m_model.primary)
        m_primaryButton->setAction(*m_model.primary);
    // The loop above took the two fixed buttons out of the layout as well, so both are added again
    // on each pass, after the secondary ones and even when they are about to be hidden.
    row->addWidget(m_primaryButton);
    m_primaryButton->setVisible(m_model.primary.has_value());
    row->addWidget(m_moreButton);
    m_moreButton->setVisible(!m_model.more.empty());
}

void StepSummaryBar::syncMoreMenu()
{
    // Clearing deletes the menu's own entries along with their connections, so the menu is filled
    // afresh instead of being matched by id.
    m_moreMenu->clear();
    for (const StepSummaryBarModel::Action &entry : m_model.more) {
        QAction *action = m_moreMenu->addAction(moreEntryText(entry));
        action->setObjectName(entry.id);
        action->setToolTip(entry.hint);
        action->setEnabled(isMoreEntryEnabled(entry));
        const QString id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] {
            const auto found = std::find_if(m_model.more.begin(), m_model.more.end(),
                [&id](const StepSummaryBarModel::Action &candidate) { return candidate.id == id; });
            // The entry is checked again in the current model, since the menu item's enabled state
            // dates from the last rebuild.
            if (found != m_model.more.end() && isMoreEntryEnabled(*found) && found->run) {
                const auto run = found->run;
                run();
            }
        });
    }
}

void StepSummaryBar::contentChanged()
{
    // The maps hold what the last sync kept, so this must run after syncChips and syncActions. One
    // chip or button of any sort is enough to show the container.
    m_controls->setVisible(!m_chips.isEmpty() || !m_secondaryButtons.isEmpty() || m_model.primary
        || !m_model.more.empty());
    // Both layouts drop their remembered sizes first; the arrangements measure through them and
    // would otherwise work with old widths.
    m_chipsBox->layout()->invalidate();
    m_actionsBox->layout()->invalidate();
    for (QWidget *arrangement : std::as_const(m_arrangementViews))
        arrangement->updateGeometry();
    m_arrangements->updateGeometry();
    // The widths the arrangements need may have changed: choose again at the present width.
    QEvent request(QEvent::LayoutRequest);
    // Sent directly, so it is handled before this call returns. A posted request would wait for
    // the event loop, and the line below would place the rows in an outdated arrangement.
    QCoreApplication::sendEvent(m_arrangements, &request);
    // If the choice stays the same, no change of index is signalled and adoptControls doesn't run,
    // so the rows are placed here.
    if (auto *current = static_cast<Arrangement *>(m_arrangements->currentArrangement()))
        current->place();
    updateGeometry();
}

void StepSummaryBar::adoptControls()
{
    // The cast holds because build() adds nothing but Arrangement objects.
    auto *current = static_cast<Arrangement *>(m_arrangements->currentArrangement());
    if (!current)
        return;
    for (QWidget *row : {m_chipsBox, m_actionsBox}) {
        if (row->parentWidget() != current)
            row->setParent(current);
        // setParent hides a widget, so the row has to be shown again after a move.
        row->show();
    }
    // Placed once both boxes have moved, since place() does nothing until the two are its
    // children.
    current->place();
}

QWidget *StepSummaryBar::titleView() const
{
    return m_title;
}

QWidget *StepSummaryBar::subtitleView() const
{
    return m_subtitle;
}

int StepSummaryBar::arrangementIndex() const
{
    return m_arrangements->currentIndex();
}

StepSummaryChoiceRow *StepSummaryBar::choiceRow(const QString &choiceID) const
{
    // Rows exist only while a list is open, so with a closed list no choice is found.
    if (!m_list)
        return nullptr;
    const auto rows = m_list->findChildren<StepSummaryChoiceRow *>();
    const auto found = std::find_if(rows.begin(), rows.end(),
        [&choiceID](const StepSummaryChoiceRow *row) { return row->choice().id == choiceID; });
    return found == rows.end() ? nullptr : *found;
}

void StepSummaryBar::chipPressed(const QString &fieldID)
{
    const StepSummaryBarModel::Field *field = m_model.field(fieldID);
    if (!field || !canOpen(*field))
        return;
    const ChipPress press = chipPress(m_openField, fieldID);
    // Copied before setOpenField, which emits openFieldChanged. A listener may set a new model,
    // and field would then point into the old one, so it isn't used after that call.
    const auto onOpen = field->onOpen;
    setOpenField(press.openField);
    if (press.callOnOpen && onOpen)
        onOpen();
}

void StepSummaryBar::choicePicked(const QString &fieldID, const QString &choiceID)
{
    // The row passes ids alone, and both are looked up in the current model. If the field or the
    // choice has gone in the meantime, the click has no effect.
    const StepSummaryBarModel::Field *field = m_model.field(fieldID);
    if (!field)
        return;
    const auto choice = std::find_if(field->choices.begin(), field->choices.end(),
        [&choiceID](const StepSummaryBarModel::Choice &candidate) { return candidate.id == choiceID; });
    if (choice == field->choices.end())
        return;
    switch (choicePress(*choice, field->selected)) {
    case ChoicePress::stayOpen:
        return;
    case ChoicePress::close:
        setOpenField(std::nullopt);
        return;
    case ChoicePress::closeAndSelect: {
        // The callback is copied and the list closed before it is called. It may set a new model,
        // which would invalidate field and choice, and by then no list is left that depends on
        // them.
        const auto select = field->select;
        setOpenField(std::nullopt);
        if (select)
            select(choiceID);
        return;
    }
    }
}

void StepSummaryBar::closeChoices()
{
    setOpenField(std::nullopt);
}

void StepSummaryBar::setOpenField(std::optional<QString> fieldID)
{
    // Setting the same value again neither rebuilds the list nor emits the signal.
    if (m_openField == fieldID)
        return;
    // The new id is stored before the lists change, because openList reads it. Going from one
    // field to another drops the first list and opens the second with a single signal.
    m_openField = std::move(fieldID);
    dropList();
    if (m_openField)
        openList();
    // Emitted last, so a listener finds the id and the popover already in step.
    emit openFieldChanged();
}

void StepSummaryBar::openList()
{
    const StepSummaryBarModel::Field *field = m_model.field(*m_openField);
    StepSummaryChip *anchor = m_chips.value(*m_openField);
    if (!field || !anchor)
        return;
    // A copy of what the list shows, which refreshListIfChanged compares with the field of a later
    // model.
    m_listedField = *field;

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(2);
    // The row handlers capture copies of the two ids, since field points into a model that may be
    // replaced while the list is open.
    const QString fieldID = field->id;
    for (const StepSummaryBarModel::Choice &choice : field->choices) {
        auto *row = new StepSummaryChoiceRow(choice, field->selected == choice.id, rows);
        const QString choiceID = choice.id;
        connect(row, &QAbstractButton::clicked, this, [this, fieldID, choiceID] { choicePicked(fieldID, choiceID); });
        column->addWidget(row);
    }
    // Keeps the rows together at the top when the viewport is higher than they are.
    column->addStretch(1);
    scroll->setWidget(rows);
    // The scroll area gives its content the window's fill; this one lies on its container's ground.
    rows->setAutoFillBackground(false);
    // Names and details wrap, so the height is asked for at the list's fixed width. The viewport
    // takes this height up to the maximum, and beyond that the list scrolls.
    const int height = column->totalHeightForWidth(kChoiceListWidth);
    scroll->setFixedSize(kChoiceListWidth, std::min(height, kChoiceListMaxHeight));

    // An existing popover means the call comes from a refresh, so its content is swapped in place;
    // setOpenField has already dropped the old list before it calls.
    auto *list = m_list.data();
    if (!list) {
        list = new Popover(anchor);
        list->setObjectName(QStringLiteral("choices"));
        connect(list, &Popover::closed, this, [this, list](Popover::CloseReason reason) {
            // Closed by the person (a click outside, Escape): the list is no longer open.
            if (m_list == list && reason != Popover::CloseReason::dismissed)
                setOpenField(std::nullopt);
        });
        // Stored before open(), so the handler above recognises the popover from its first moment
        // on screen.
        m_list = list;
        list->setContent(scroll);
        list->open();
    } else {
        list->setContent(scroll);
        // The new content may have a different height, so the popover that stays open is fitted to
        // it.
        list->adjustSize();
    }
}

void StepSummaryBar::dropList()
{
    m_listedField.reset();
    if (Popover *list = m_list.data()) {
        // The pointer is cleared and the signal disconnected before dismiss(), so closing the old
        // list can't come back into setOpenField while that method is switching to another field.
        m_list = nullptr;
        list->disconnect(this);
        list->dismiss();
        // Deletion is put off because this can run inside a signal from the popover or from one of
        // its rows, which must outlive that call.
        list->deleteLater();
    }
}

void StepSummaryBar::refreshListIfChanged()
{
    if (!m_openField || !m_list)
        return;
    const StepSummaryBarModel::Field *field = m_model.field(*m_openField);
    // Rebuilding makes a new scroll area and so loses the scroll position; a field equal to the
    // listed one leaves the open list untouched.
    if (field && m_listedField && *field != *m_listedField)
        openList();
}

void StepSummaryBar::applyColors()
{
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    palette.setColor(QPalette::Text, namedColor(NamedColor::appCoral));
    m_note->setPalette(palette);
    update();
    // The chips and buttons read their colours while painting, so a repaint is enough for them;
    // the note's colour lives in its palette and was set above.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void StepSummaryBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The button's name is looked up again in the new language, because it comes from this file
    // and not from the model.
    if (event->type() == QEvent::LanguageChange)
        setControlName(*m_moreButton, applicationText(QString::fromUtf8(kMoreActionsHint)));
}

} // namespace tessary
