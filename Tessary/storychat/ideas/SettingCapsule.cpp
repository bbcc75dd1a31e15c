/*
 * Draws a capsule-shaped button with a setting's title and current choice, and opens a popover
 * listing the choices. The chosen value is not stored here: it is read through one callback
 * whenever it is needed and written through another. A click on the capsule toggles the list, and
 * a click on a row passes its value to choose(), which writes it, closes the list and refreshes
 * the capsule. Size, painting and the outline's position come from one computed layout, so they
 * agree. Whoever changes the value from outside has to call refresh(), as nothing here watches it.
 */
#include "Tessary/storychat/ideas/SettingCapsule.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/AspectRatio.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/PopoverAccessibility.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// The padding stands at both ends of the capsule and the spacing between neighbouring parts.
constexpr qreal kPadding = 8;
constexpr qreal kSpacing = 5;
constexpr QSizeF kCapsuleShape{12, 10};
constexpr qreal kChevronSide = 8;
constexpr QSizeF kRowShape{18, 14};
constexpr int kRowPadding = 10;
constexpr qreal kCheckSide = 12;

QColor accent()
{
    return namedColor(NamedColor::appCoral);
}

// The outline of `ratio` centred in `frame`, at most `box`, stroked `lineWidth` wide (dashed when unreadable).
void drawRatioOutline(QPainter &painter, const QString &ratio, const QRectF &frame, QSizeF box, const QColor &color,
    qreal lineWidth)
{
    const AspectRatioShape shape = aspectRatioShape(ratio, box);
    QRectF rect(QPointF(), shape.size);
    rect.moveCenter(frame.center());
    // Flat caps end each dash at its exact length; square ones would lengthen it by half the line
    // width at both ends and narrow the gaps.
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures dash patterns in pen widths, so dividing by the width gives dashes of 2 and gaps
    // of 1.5 units at any line width. At 1.25 the pattern is 1.6 and 1.2, which the pen multiplies
    // back to 2 and 1.5.
    if (shape.dashed)
        pen.setDashPattern({2 / lineWidth, 1.5 / lineWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, shape.cornerRadius, shape.cornerRadius);
}

} // namespace

SettingCapsuleRow::SettingCapsuleRow(SettingChoice choice, bool chosen, bool showsShape, QWidget *parent)
    : QAbstractButton(parent)
    , m_choice(std::move(choice))
    , m_chosen(chosen)
    , m_showsShape(showsShape)
{
    setCursor(Qt::PointingHandCursor);
    setText(m_choice.label);
    setAccessibleName(m_choice.label);
    // A click must not toggle the row by itself: whether it is chosen is fixed at construction,
    // and the rows are built anew each time the list opens.
    setCheckable(false);
}

QSize SettingCapsuleRow::sizeHint() const
{
    const QFontMetricsF metrics(uiFont(12));
    // Room for the check mark is counted for rows that are not chosen too, so the choice does not
    // affect the width. A label 50 wide asks for 20 + 50 + 8 + 12 = 90, and for 116 with the ratio
    // outline and its gap.
    qreal width = kRowPadding * 2 + metrics.horizontalAdvance(m_choice.label) + 8 + kCheckSide;
    if (m_showsShape)
        width += kRowShape.width() + 8;
    const qreal height = std::max<qreal>(metrics.height(), kRowShape.height()) + kRowPadding * 2;
    return QSizeF(width, height).toSize();
}

void SettingCapsuleRow::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_chosen) {
        QPainterPath background;
        background.addRoundedRect(bounds, 7, 7);
        painter.fillPath(background, withOpacity(accent(), 0.10));
    }
    qreal x = kRowPadding;
    const QRectF content = bounds.adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
    if (m_showsShape) {
        const QRectF frame(x, content.center().y() - kRowShape.height() / 2, kRowShape.width(), kRowShape.height());
        drawRatioOutline(painter, m_choice.value, frame, kRowShape, m_chosen ? accent() : secondaryColor(scheme), 1.25);
        x += kRowShape.width() + 8;
    }
    painter.setFont(uiFont(12));
    painter.setPen(primaryColor(scheme));
    // The label ends 8 before the check mark's place and is shortened with an ellipsis when it
    // does not fit. In a row 200 wide with an outline it runs from 36 to 170, which leaves it 134.
    const QRectF labelRect(x, content.top(), content.right() - kCheckSide - 8 - x, content.height());
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(painter.font()).elidedText(m_choice.label, Qt::ElideRight, labelRect.width()));
    if (m_chosen) {
        const QRectF check(content.right() - kCheckSide, content.center().y() - kCheckSide / 2, kCheckSide, kCheckSide);
        symbolIcon(QStringLiteral("checkmark"), accent()).paint(&painter, check.toAlignedRect());
    }
}

SettingCapsule::SettingCapsule(QString titleKey, std::function<QString()> selection,
    std::function<void(const QString &)> setSelection, std::vector<SettingChoice> choices, bool showsShape,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_titleKey(std::move(titleKey))
    , m_selection(std::move(selection))
    , m_setSelection(std::move(setSelection))
    , m_choices(std::move(choices))
    , m_showsShape(showsShape)
{
    setCursor(Qt::PointingHandCursor);
    // The capsule keeps exactly the width of its size hint, so each change of title or label has
    // to be announced with updateGeometry(), as refresh() does.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    // Repainting is enough here, because the capsule looks its colours up at every paint.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { update(); });
    // A menu button to a screen reader before its list first opens (named by its title, the choice its description).
    installPopoverAccessibility();
    followPopoverAnchor(this);
    // Comes last, since it reads the title, the choices and the selection set above.
    refresh();
}

void SettingCapsule::setChoices(std::vector<SettingChoice> choices)
{
    // A list that is already open keeps the rows it was built with; the new choices show at the
    // next opening.
    m_choices = std::move(choices);
    refresh();
}

QString SettingCapsule::title() const
{
    // Translated on each call from the stored key, which is why a language change needs no more
    // than refresh().
    return AppLanguage::localized(m_titleKey);
}

QString SettingCapsule::selection() const
{
    // Without a callback the selection counts as empty.
    return m_selection ? m_selection() : QString();
}

QString SettingCapsule::currentLabel() const
{
    return choiceLabel(m_choices, selection());
}

void SettingCapsule::refresh()
{
    setAccessibleName(title());
    setAccessibleDescription(currentLabel());
    updateGeometry();
    update();
}

// Places the parts from left to right, each centred on the capsule's middle line. The fonts must
// be the ones paintEvent() uses, or the texts would not fit the rectangles measured for them.
SettingCapsule::Layout SettingCapsule::layout() const
{
    Layout parts;
    const QFontMetricsF titleMetrics(uiFont(10));
    const QFontMetricsF labelMetrics(uiFont(10, QFont::Medium));
    const qreal middle = kHeight / 2.0;
    qreal x = kPadding;
    // Each call moves x past the new part and one spacing, so the order of the calls is the order
    // on screen.
    const auto place = [&](qreal width, qreal height) {
        const QRectF rect(x, middle - height / 2, width, height);
        x += width + kSpacing;
        return rect;
    };
    parts.title = place(std::ceil(titleMetrics.horizontalAdvance(title())), titleMetrics.height());
    if (m_showsShape)
        parts.shape = place(kCapsuleShape.width(), kCapsuleShape.height());
    const QString label = currentLabel();
    // An empty label takes no room (and no spacing).
    if (!label.isEmpty())
        parts.label = place(std::ceil(labelMetrics.horizontalAdvance(label)), labelMetrics.height());
    parts.chevron = place(kChevronSide, kChevronSide);
    // The spacing added after the chevron is taken back before the right padding goes on. A title
    // 30 wide, the outline and a label 20 wide bring x to 98, and the width to 98 - 5 + 8 = 101.
    parts.width = x - kSpacing + kPadding;
    return parts;
}

QRectF SettingCapsule::shapeRect() const
{
    if (!m_showsShape)
        return {};
    const Layout parts = layout();
    // Repeats the box and the centre that the painting uses, so the result is where the outline is
    // really drawn.
    const AspectRatioShape shape = aspectRatioShape(selection(), kCapsuleShape);
    QRectF rect(QPointF(), shape.size);
    rect.moveCenter(parts.shape.center());
    return rect;
}

QSize SettingCapsule::sizeHint() const
{
    return QSize(int(std::ceil(layout().width)), kHeight);
}

QSize SettingCapsule::minimumSizeHint() const
{
    // Equal to the size hint, so a layout has no reason to squeeze the capsule below its contents.
    return sizeHint();
}

void SettingCapsule::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const Layout parts = layout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    const bool lit = m_hovered || isExpanded();
    painter.fillPath(capsule, lit ? withOpacity(primaryColor(scheme), 0.10) : namedColor(NamedColor::appCard, scheme));
    // Set after the background has been filled, so a disabled capsule fades its texts and symbols
    // while its background keeps full strength.
    if (!isEnabled())
        painter.setOpacity(0.45);

    painter.setFont(uiFont(10));
    painter.setPen(secondaryColor(scheme));
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter, title());
    if (m_showsShape)
        drawRatioOutline(painter, selection(), parts.shape, kCapsuleShape, withOpacity(primaryColor(scheme), 0.70), 1);
    if (!parts.label.isEmpty()) {
        painter.setFont(uiFont(10, QFont::Medium));
        painter.setPen(primaryColor(scheme));
        painter.drawText(parts.label, Qt::AlignLeft | Qt::AlignVCenter, currentLabel());
    }
    symbolIcon(QStringLiteral("chevron.down"), secondaryColor(scheme)).paint(&painter, parts.chevron.toAlignedRect());
}

void SettingCapsule::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingCapsule::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingCapsule::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

bool SettingCapsule::hitButton(const QPoint &position) const
{
    // Clicks count inside the rounded outline alone; the corners of the widget's rectangle outside
    // it do not press the button.
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(position);
}

QList<SettingCapsuleRow *> SettingCapsule::rows() const
{
    // Empty while the list is closed, since the rows exist just as long as the popover's content.
    if (!m_popover || !m_popover->content())
        return {};
    return m_popover->content()->findChildren<SettingCapsuleRow *>();
}

void SettingCapsule::choose(const QString &value)
{
    // The value is written first because refresh() reads it back through the selection callback
    // for the label and the width.
    if (m_setSelection)
        m_setSelection(value);
    setExpanded(false);
    refresh();
}

void SettingCapsule::setExpanded(bool expanded)
{
    // Closing merely asks the popover to dismiss itself. The state is reset in the handler of its
    // closed signal, so each way of closing takes the same path and expandedChanged(false) has one
    // source.
    if (!expanded) {
        if (m_popover)
            m_popover->dismiss();
        return;
    }
    // A second request to open leaves the list that is already there untouched.
    if (m_popover)
        return;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *popover = new Popover(this);
    popover->setObjectName(QStringLiteral("settingCapsule.popover"));
    auto *content = new QWidget;
    content->setFixedWidth(kListWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *heading = new QLabel(title(), content);
    heading->setFont(uiFont(12, QFont::DemiBold));
    heading->setContentsMargins(8, 0, 8, 0);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, primaryColor(scheme));
    heading->setPalette(palette);
    column->addWidget(heading);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Read once, so that the listing and the marks compare with the same value. With "4:3"
    // selected and 9:16, 16:9 and 1:1 on offer, listedChoices() puts "4:3" first, and the list
    // shows four rows with that one chosen.
    const QString current = selection();
    for (const SettingChoice &choice : listedChoices(m_choices, current)) {
        auto *row = new SettingCapsuleRow(choice, choice.value == current, m_showsShape, list);
        followChoiceRow(row, choice.value == current);
        // The lambda needs its own copy: `choice` refers into a temporary vector that is gone once
        // the loop ends.
        const QString value = choice.value;
        connect(row, &QAbstractButton::clicked, this, [this, value] { choose(value); });
        rows->addWidget(row);
    }
    auto *scroll = makeVerticalScrollArea(content);
    scroll->setObjectName(QStringLiteral("settingCapsule.list"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // The list lies on the popover's own background (setWidget turns the fill on).
    list->setAutoFillBackground(false);
    // Measured after the rows are in place. A short list gets just the height it needs, and a
    // longer one stops at the maximum and scrolls.
    scroll->setFixedHeight(std::min(list->sizeHint().height(), kListMaximumHeight));
    column->addWidget(scroll);
    popover->setContent(content);
    connect(popover, &Popover::closed, this, [this, popover] {
        // Deletion is deferred because closing can start from a click on one of the popover's own
        // rows, whose signal is still being delivered.
        popover->deleteLater();
        // Cleared before the signal goes out, so a listener may open the list again right away.
        m_popover = nullptr;
        update();
        emit expandedChanged(false);
    });
    // Set before open() and the signal, so that code running in either already finds the popover
    // and, through rows(), its rows.
    m_popover = popover;
    popover->open();
    update();
    emit expandedChanged(true);
}

} // namespace tessary
