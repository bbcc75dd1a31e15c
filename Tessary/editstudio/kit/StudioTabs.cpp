/*
 * Shows a row of tabs in several arrangements and keeps one selection across them. makeRow builds
 * a separate set of buttons for each arrangement, so a tab exists more than once; a click stores
 * the tab's value, marks the matching buttons in all rows and then emits selectedChanged. The
 * arrangements in m_variants, m_variantKinds and m_rows share one index order, which
 * currentVariant and visibleTabs rely on. An accessibility factory presents the buttons as page
 * tabs, and their press action takes the same click path.
 */
#include "Tessary/editstudio/kit/StudioTabs.h"

#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/ui/FirstThatFits.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace tessary::editstudio {

namespace {

constexpr int kSymbolFrame = 16;
constexpr qreal kSymbolSize = 14;
constexpr int kLabelSpacing = 3;
constexpr int kTabSpacing = 1;
constexpr int kRowPadding = 6;

// A tab as a screen reader meets it: a page tab, selected while it is the row's selection, its action a click (which
// selects it, as the person's does).
class StudioTabAccessible final : public QAccessibleWidget {
public:
    explicit StudioTabAccessible(StudioTabButton *tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    {
    }

    [[nodiscard]] StudioTabButton *tab() const { return static_cast<StudioTabButton *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tab()->isSelectedTab();
        return state;
    }
    QStringList actionNames() const override
    {
        return tab()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        // Going through click() emits clicked, so the handler connected in makeRow selects the tab
        // as it does for a mouse click.
        if (name == pressAction() && tab()->isEnabled())
            tab()->click();
    }
};

QAccessibleInterface *studioTabFactory(const QString &className, QObject *object)
{
    // Compared with the full name from the class's meta-object, namespaces included; if the class
    // were renamed without a change here, tabs would lose this interface with no error. Null
    // leaves other classes to other factories and to Qt's own.
    if (className == QLatin1String("tessary::editstudio::StudioTabButton"))
        return new StudioTabAccessible(static_cast<StudioTabButton *>(object));
    return nullptr;
}

// The scrolling row: no scroll bars, the wheel moves it sideways.
class SidewaysScrollArea final : public QScrollArea {
public:
    explicit SidewaysScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        scrollWithContent(*this);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // Any width will do because the row can scroll, but the height must hold the whole row,
        // since the wheel only moves it sideways.
        return {0, widget() ? widget()->sizeHint().height() : 0};
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // A sideways delta wins; otherwise the vertical one is used. A common wheel notch of 120
        // moves the row by 60 px, and the scroll bar limits the value to its range.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

} // namespace

// A tab without a symbol shows its name even in the symbols row, as it would otherwise be blank.
// The test reads m_item because item has been moved from by then.
StudioTabButton::StudioTabButton(StudioTabItem item, bool showsName, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
    , m_showsName(showsName || m_item.symbol.isEmpty())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    makeStudioClickable(*this);
    // To a screen reader a page tab, selected as it is (not a check box, whose toggle would not select it).
    static const bool faced = [] {
        // Runs in a static initialiser, so the factory is installed once however many tabs are
        // made.
        QAccessible::installFactory(studioTabFactory);
        return true;
    }();
    (void)faced;
    retranslate();
}

void StudioTabButton::setSelectedTab(bool selected)
{
    // markSelection calls this on each button, so unchanged ones return here without an
    // accessibility event or a relayout.
    if (m_selected == selected)
        return;
    m_selected = selected;
    QAccessible::State changed;
    // The bits set here name what changed, not the new value; that is read from state(), so
    // m_selected has to be updated first.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    // The name's weight changes with the selection, and with it the tab's width.
    updateGeometry();
    update();
}

QFont StudioTabButton::nameFont() const
{
    return uiFont(hasSymbol() ? 10.5 : 12.5, m_selected ? QFont::DemiBold : QFont::Medium);
}

QMargins StudioTabButton::padding() const
{
    if (!hasSymbol())
        return {10, 8, 10, 8};
    const int side = m_showsName ? 6 : 9;
    return {side, 6, side, 6};
}

// Symbol and name are stacked: the width is the larger of the two and the heights add up. A name
// 40 px wide and 13 px high under a symbol gives 40 + 12 = 52 by 16 + 3 + 13 + 12 = 44; a symbol
// alone gives 34 by 28.
QSize StudioTabButton::sizeHint() const
{
    int width = 0;
    int height = 0;
    if (hasSymbol()) {
        width = kSymbolFrame;
        height = kSymbolFrame;
    }
    if (m_showsName) {
        const QFontMetrics metrics(nameFont());
        width = std::max(width, metrics.horizontalAdvance(studioText(m_item.name)));
        height += metrics.height() + (hasSymbol() ? kLabelSpacing : 0);
    }
    const QMargins pad = padding();
    return {width + pad.left() + pad.right(), height + pad.top() + pad.bottom()};
}

void StudioTabButton::retranslate()
{
    const QString name = studioText(m_item.name);
    setToolTip(name);
    setAccessibleName(name);
    updateGeometry();
    update();
}

void StudioTabButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

void StudioTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor coral = studioColor(StudioColor::accentCoral, this);
    if (m_selected && hasSymbol()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, studioColor(StudioColor::accentCoral, this, 0.10));
    } else if (m_selected) {
        painter.fillRect(QRectF(8, height() - 2, width() - 16, 2), coral);
    }
    const QColor color = m_selected ? coral : studioColor(StudioColor::dimText, this);
    const QSize natural = sizeHint();
    const QMargins pad = padding();
    // Centres the natural block in the real height: a 44 px block in a 50 px tab starts at 3, and
    // its symbol at 3 + 6 = 9.
    qreal y = (height() - natural.height()) / 2.0 + pad.top();
    if (hasSymbol()) {
        drawStudioSymbol(painter, QRectF(0, y, width(), kSymbolFrame), m_item.symbol, kSymbolSize, color);
        y += kSymbolFrame + kLabelSpacing;
    }
    if (m_showsName) {
        painter.setFont(nameFont());
        painter.setPen(color);
        const QFontMetrics metrics(nameFont());
        painter.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignCenter, studioText(m_item.name));
    }
}

StudioTabs::StudioTabs(std::vector<StudioTabItem> tabs, QWidget *parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_variants = new FirstThatFits(this);
    layout->addWidget(m_variants);

    // Each makeRow call also appends to m_rows, so rows, kinds and arrangements must be added in
    // the same order: names 0, symbols 1, scrolling 2, or scrolling 1 when no tab has a symbol.
    m_variants->addArrangement(makeRow(false));
    m_variantKinds.push_back(Variant::names);
    const bool anySymbol
        = std::any_of(m_tabs.begin(), m_tabs.end(), [](const StudioTabItem &tab) { return !tab.symbol.isEmpty(); });
    if (anySymbol) {
        m_variants->addArrangement(makeRow(true));
        m_variantKinds.push_back(Variant::symbols);
    }
    auto *scrolling = new SidewaysScrollArea(nullptr);
    scrolling->setWidget(makeRow(false));
    // The scroll area gives its widget an opaque ground; the row stays on the pane's.
    scrolling->widget()->setAutoFillBackground(false);
    m_variants->addArrangement(scrolling);
    m_variantKinds.push_back(Variant::scrolling);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget *StudioTabs::makeRow(bool symbolsOnly)
{
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    layout->setSpacing(kTabSpacing);
    std::vector<StudioTabButton *> buttons;
    for (const StudioTabItem &item : m_tabs) {
        auto *button = new StudioTabButton(item, !symbolsOnly, row);
        connect(button, &QAbstractButton::clicked, this, [this, value = item.tab] {
            // The selection is stored and marked before the signal, so a connected slot sees the
            // new state. A click on the tab already selected emits again.
            m_selected = value;
            markSelection();
            emit selectedChanged(value);
        });
        layout->addWidget(button);
        buttons.push_back(button);
    }
    layout->addStretch(1);
    m_rows.push_back(std::move(buttons));
    return row;
}

// Emits nothing, so a caller can set the selection in answer to selectedChanged without a loop.
void StudioTabs::setSelected(const QVariant &value)
{
    m_selected = value;
    markSelection();
}

void StudioTabs::markSelection()
{
    // All rows are marked, hidden ones too, so a change of arrangement needs no further update.
    // The isValid() test keeps an unset selection from matching an item whose value is unset as
    // well.
    for (const std::vector<StudioTabButton *> &row : m_rows) {
        for (StudioTabButton *button : row)
            button->setSelectedTab(m_selected.isValid() && button->item().tab == m_selected);
    }
}

StudioTabs::Variant StudioTabs::currentVariant() const
{
    const int index = m_variants->currentIndex();
    // An index out of range, such as -1, reads as names here, while visibleTabs returns an empty
    // list.
    return index >= 0 && index < int(m_variantKinds.size()) ? m_variantKinds[std::size_t(index)] : Variant::names;
}

std::vector<StudioTabButton *> StudioTabs::visibleTabs() const
{
    const int index = m_variants->currentIndex();
    return index >= 0 && index < int(m_rows.size()) ? m_rows[std::size_t(index)] : std::vector<StudioTabButton *>{};
}

} // namespace tessary::editstudio
