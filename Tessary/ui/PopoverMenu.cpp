/*
 * Builds a menu from ordinary widgets inside a Popover, together with the button that opens it. On
 * opening, setOpen has rebuild call the item function and lay out new entries, then shows the
 * popover and gives the keyboard to the first enabled row. A chosen row comes back through choose,
 * which closes the popover and queues the row's action. Entry widgets carry their kind as a
 * dynamic property, and popoverMenuEntryOf and entries read it back, so dividers and headings need
 * no classes of their own.
 */
#include "Tessary/ui/PopoverMenu.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kRowHorizontalPadding = 9;
constexpr int kRowVerticalPadding = 5;
constexpr qreal kRowCornerRadius = 5;
constexpr qreal kDisabledOpacity = 0.4;
constexpr char kEntryProperty[] = "popoverMenuEntry";
constexpr char kContentProperty[] = "popoverMenuContent";
// The 12 px mark stands at the start of the gutter, which leaves 6 px between it and the title.
constexpr int kCheckGutter = 18;
constexpr int kCheckSize = 12;
constexpr qreal kDetailSize = 11;

// The platform's red for destructive titles, as the desktop draws it in either appearance.
QColor destructiveRed(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

// The mark is set on the holder, not on the line inside it, because entries() looks only at the
// layout's direct widgets. The entry is 7 px tall (3 + 1 + 3) and has no parent until rebuild adds
// it to the column.
QWidget *dividerEntry()
{
    auto *holder = new QWidget;
    holder->setProperty(kEntryProperty, int(PopoverMenuEntry::divider));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 3, 0, 3);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // A child widget does not fill its background by itself; with this on, the palette's Window
    // colour below is what draws the line.
    line->setAutoFillBackground(true);
    followColorScheme(line, [line](ColorScheme scheme) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, withOpacity(primaryColor(scheme), 0.12));
        line->setPalette(palette);
    });
    layout->addWidget(line);
    return holder;
}

QWidget *headingEntry(const QString &text)
{
    // Marked before it has its text: a screen reader's face of it may be made as the text is set.
    auto *heading = new QLabel;
    heading->setProperty(kEntryProperty, int(PopoverMenuEntry::heading));
    heading->setText(text);
    heading->setFont(uiFont(10, QFont::DemiBold));
    heading->setContentsMargins(kRowHorizontalPadding, 5, kRowHorizontalPadding, 2);
    followColorScheme(heading, [heading](ColorScheme scheme) {
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(scheme));
        heading->setPalette(palette);
    });
    return heading;
}

} // namespace

// Validity is tested before the conversion because divider has the value 0: an unmarked widget's
// empty property would otherwise read as a divider. A null widget gives none.
std::optional<PopoverMenuEntry> popoverMenuEntryOf(const QWidget *widget)
{
    const QVariant kind = widget ? widget->property(kEntryProperty) : QVariant();
    if (!kind.isValid())
        return std::nullopt;
    return PopoverMenuEntry(kind.toInt());
}

bool isPopoverMenuContent(const QWidget *widget)
{
    return widget && widget->property(kContentProperty).toBool();
}

// The title is kept as the base button's text, which sizeHint and paintEvent both read. The height
// is fixed to the size hint, so whatever changes the hint must call updateGeometry.
PopoverMenuRow::PopoverMenuRow(const QString &title, bool destructive, QWidget *parent)
    : QAbstractButton(parent)
    , m_destructive(destructive)
{
    setProperty(kEntryProperty, int(PopoverMenuEntry::row));
    setText(title);
    setFont(uiFont(12.5));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keyboard moves among the rows (the arrows) and chooses one (Return, Enter or Space); the pointer's click
    // takes no focus.
    setFocusPolicy(Qt::TabFocus);
}

void PopoverMenuRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        focusNextPrevChild(event->key() == Qt::Key_Down);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a menu's row, click() runs choose before it returns, so the popover has already been
        // told to go; only the event is touched afterwards. On a disabled row click() does
        // nothing.
        click();
        event->accept();
        return;
    default:
        // Space is left to the base button, which presses on key down and clicks on release.
        QAbstractButton::keyPressEvent(event);
    }
}

void PopoverMenuRow::focusInEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusInEvent(event);
}

void PopoverMenuRow::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

// Hides the base button's setChecked(bool) and leaves its checked state alone: isChecked() does
// not follow the mark, checkMark() does. False still reserves the gutter; only none removes it.
void PopoverMenuRow::setChecked(std::optional<bool> checked)
{
    m_checkMark = checked;
    updateGeometry();
    update();
}

void PopoverMenuRow::setDetail(std::optional<QString> detail)
{
    m_detail = std::move(detail);
    updateGeometry();
    update();
}

// Must add up the same parts paintEvent draws. With a check gutter, a title 100 wide and 15 high
// and a detail 140 wide and 13 high, the row is 140 + 18 + 18 = 176 wide and 15 + 1 + 13 + 10 = 39
// high.
QSize PopoverMenuRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int gutter = m_checkMark ? kCheckGutter : 0;
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (m_detail) {
        const QFontMetrics small(uiFont(kDetailSize));
        width = std::max(width, small.horizontalAdvance(*m_detail));
        height += 1 + small.height();
    }
    return {width + gutter + 2 * kRowHorizontalPadding, height + 2 * kRowVerticalPadding};
}

void PopoverMenuRow::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the title, the mark and the detail all fade together.
    painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
    if (isEnabled() && (m_hovering || hasFocus())) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), kRowCornerRadius, kRowCornerRadius);
        painter.fillPath(fill, withOpacity(namedColor(NamedColor::appAccent, scheme), 0.85));
    }
    const QColor ink = m_destructive ? destructiveRed(scheme) : primaryColor(scheme);
    QRect textRect = rect().adjusted(kRowHorizontalPadding, kRowVerticalPadding, -kRowHorizontalPadding, -kRowVerticalPadding);
    const QFontMetrics metrics(font());
    if (m_checkMark) {
        if (*m_checkMark) {
            const QRect mark(textRect.left(), textRect.top() + (metrics.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
            symbolIcon(QStringLiteral("checkmark"), ink).paint(&painter, mark);
        }
        // Moved for an unchecked row too, so the titles of checked and unchecked rows line up.
        textRect.setLeft(textRect.left() + kCheckGutter);
    }
    painter.setPen(ink);
    painter.setFont(font());
    if (!m_detail) {
        // Without a detail the title is centred on the row's whole height; textRect gives only its
        // left edge.
        painter.drawText(rect().adjusted(textRect.left(), 0, -kRowHorizontalPadding, 0),
            int(Qt::AlignLeading | Qt::AlignVCenter), text());
        return;
    }
    painter.drawText(QRect(textRect.left(), textRect.top(), textRect.width(), metrics.height()),
        int(Qt::AlignLeading | Qt::AlignVCenter), text());
    painter.setPen(secondaryColor(scheme));
    painter.setFont(uiFont(kDetailSize));
    // In a row 39 high with a 15 px title, the detail starts at 5 + 15 + 1 = 21 and has 29 - 15 -
    // 1 = 13 px left.
    painter.drawText(QRect(textRect.left(), textRect.top() + metrics.height() + 1, textRect.width(),
                         textRect.height() - metrics.height() - 1),
        int(Qt::AlignLeading | Qt::AlignTop), *m_detail);
}

void PopoverMenuRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PopoverMenuRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PopoverMenuRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

PopoverMenu::PopoverMenu(std::function<QList<PopoverMenuItem>()> items, QWidget *label, QWidget *parent)
    : QAbstractButton(parent)
    , m_items(std::move(items))
    , m_label(label)
    , m_popover(new Popover(this))
{
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (label) {
        // Clicks on the label are the button's.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    // The one place that reports closing, whether setOpen or the popover itself brought it about;
    // setOpen therefore emits only the opening.
    connect(m_popover, &Popover::closed, this, [this] { emit openChanged(false); });
}

// Asks the popover itself, so there is no separate flag to keep in step when it closes without
// setOpen.
bool PopoverMenu::isOpen() const
{
    return m_popover->isVisible();
}

void PopoverMenu::setOpen(bool open)
{
    // Keeps a repeated call from rebuilding the rows of an open menu or announcing the opening
    // twice.
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->dismiss();
        return;
    }
    // Goes before open(), so the menu does not appear with the rows of an earlier opening.
    rebuild();
    m_popover->open();
    // The keyboard goes into the menu, on its first row that can be chosen.
    const QList<PopoverMenuRow *> shown = rows();
    const auto first = std::find_if(shown.begin(), shown.end(), [](const PopoverMenuRow *row) { return row->isEnabled(); });
    if (first != shown.end())
        (*first)->setFocus(Qt::PopupFocusReason);
    emit openChanged(true);
}

void PopoverMenu::rebuild()
{
    auto *content = new QWidget;
    content->setProperty(kContentProperty, true);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(1);
    column->setSizeConstraint(QLayout::SetMinimumSize);
    content->setMinimumWidth(kMinimumWidth);
    // Calling an empty std::function would throw, so a menu without one simply has no rows.
    const QList<PopoverMenuItem> items = m_items ? m_items() : QList<PopoverMenuItem>();
    // Each item adds one to three widgets: an item with a divider and the section "Recent" gives
    // divider, heading, row, in that order.
    for (const PopoverMenuItem &item : items) {
        if (item.divider)
            column->addWidget(dividerEntry());
        // A heading without words is no heading: it would be a blank, unnamed line between two rows.
        if (item.section && !item.section->trimmed().isEmpty())
            column->addWidget(headingEntry(*item.section));
        auto *row = new PopoverMenuRow(item.title, item.destructive);
        row->setEnabled(!item.disabled);
        row->setChecked(item.checked);
        row->setDetail(item.detail);
        // Copied because the items go when this function returns, while the connection lasts as
        // long as the row.
        const std::function<void()> action = item.action;
        connect(row, &QAbstractButton::clicked, this, [this, action] { choose(action); });
        column->addWidget(row);
    }
    m_popover->setContent(content);
}

void PopoverMenu::choose(const std::function<void()> &action)
{
    // The popover goes first; the action (which may open a sheet or a dialog of its own) runs once it is gone.
    setOpen(false);
    if (!action)
        return;
    // The lambda holds its own copy of the action, so it does not depend on the row still
    // existing. With the menu as context, the action is dropped if the menu is destroyed first.
    QTimer::singleShot(0, this, [action] { action(); });
}

// Walks the content's layout in order; with no content or no layout the list is empty.
QList<PopoverMenuEntry> PopoverMenu::entries() const
{
    QList<PopoverMenuEntry> entries;
    QWidget *content = m_popover->content();
    if (!content || !content->layout())
        return entries;
    for (int index = 0; index < content->layout()->count(); ++index) {
        if (QWidget *widget = content->layout()->itemAt(index)->widget())
            entries.append(PopoverMenuEntry(widget->property(kEntryProperty).toInt()));
    }
    return entries;
}

QList<PopoverMenuRow *> PopoverMenu::rows() const
{
    QList<PopoverMenuRow *> rows;
    QWidget *content = m_popover->content();
    if (!content || !content->layout())
        return rows;
    for (int index = 0; index < content->layout()->count(); ++index) {
        // The cast gives null for dividers and headings, so for divider, heading, row this returns
        // one row where entries() returns three.
        if (auto *row = qobject_cast<PopoverMenuRow *>(content->layout()->itemAt(index)->widget()))
            rows.append(row);
    }
    return rows;
}

// The button is exactly as large as its label asks to be; without a label it is a bare 16 × 16
// area to click.
QSize PopoverMenu::sizeHint() const
{
    return m_label ? m_label->sizeHint() : QSize(16, 16);
}

QSize PopoverMenu::minimumSizeHint() const
{
    return sizeHint();
}

// The base class leaves paintEvent pure virtual, so an override is needed even to draw nothing.
void PopoverMenu::paintEvent(QPaintEvent *)
{
    // A plain button: the label is the whole face.
}

} // namespace tessary
