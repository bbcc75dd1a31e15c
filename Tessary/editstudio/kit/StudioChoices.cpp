/*
 * Draws a named choice as a button and builds two selectors from it, a row of equal segments and a
 * scrolling rail. In both, m_selected holds the chosen value and markSelection carries it over to
 * the buttons. A choice by the user stores the value, marks it and then emits selectedChanged;
 * setSelected does the first two steps without the signal. The segments set the checked state of
 * their buttons themselves, while the rail hands its buttons to an ExclusiveChoice and hears back
 * the index of the chosen one.
 */
#include "Tessary/editstudio/kit/StudioChoices.h"

#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary::editstudio {

namespace {

const ExclusiveChoice::Kind kRailChoice{"studio.rail", "The Studio: a panel's rail of groups (the library's Media rail)"};

} // namespace

StudioChoiceButton::StudioChoiceButton(Look look, StudioChoiceItem item, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
    , m_item(std::move(item))
{
    makeStudioClickable(*this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Checked tells assistive tools which choice is selected; the look follows the selection alone.
    setCheckable(true);
    // Gives the button its first accessible name; the drawn name is looked up in paintEvent.
    retranslate();
}

void StudioChoiceButton::setSelectedChoice(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QFont StudioChoiceButton::nameFont() const
{
    return uiFont(12, m_selected ? QFont::DemiBold : QFont::Normal);
}

int StudioChoiceButton::nameWidth() const
{
    return QFontMetrics(uiFont(12, QFont::DemiBold)).horizontalAdvance(studioText(m_item.name));
}

QSize StudioChoiceButton::sizeHint() const
{
    const int textHeight = QFontMetrics(nameFont()).height();
    if (m_look == Look::segment)
        return {nameWidth() + 12, textHeight + 12};
    // The 20 px are the 10 px that paintEvent keeps free at each side of a rail item's name. A
    // segment centres its name and gets 6 px at each side.
    return {nameWidth() + 20, textHeight + 14};
}

QSize StudioChoiceButton::minimumSizeHint() const
{
    return sizeHint();
}

// Serves the constructor and each language change. The accessible name is a stored copy and must
// be set again, and the new name may need another width, so the layout is told as well.
void StudioChoiceButton::retranslate()
{
    const QString name = studioText(m_item.name);
    setAccessibleName(name);
    updateGeometry();
    update();
}

void StudioChoiceButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

void StudioChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_look == Look::segment ? 6 : 7;
    // An unselected choice paints no ground of its own, so that of the segments or the rail shows
    // through.
    if (m_selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, studioColor(StudioColor::selectionFill, this));
    }
    NamedColor textColor = StudioColor::faintText;
    if (m_look == Look::segment)
        textColor = m_selected ? StudioColor::strongText : StudioColor::faintText;
    else
        textColor = m_selected ? StudioColor::accentCoral : StudioColor::dimText;
    painter.setPen(studioColor(textColor, this));
    painter.setFont(nameFont());
    const QString name = studioText(m_item.name);
    if (m_look == Look::segment) {
        painter.drawText(rect(), Qt::AlignCenter, name);
    } else {
        const QRect area = rect().adjusted(10, 0, -10, 0);
        // A rail item can be narrower than its name. In the 112 px rail with margins of 6 px an
        // item gets at most 100 px, which leaves 80 px for the name; a longer one ends in an
        // ellipsis.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, area.width()));
    }
}

StudioSegments::StudioSegments(std::vector<StudioChoiceItem> options, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    int widest = 0;
    for (StudioChoiceItem &option : options) {
        auto *button = new StudioChoiceButton(StudioChoiceButton::Look::segment, std::move(option), this);
        // A checkable button flips its checked state before it emits clicked, so a click on the
        // selected segment unchecks it; markSelection checks it again. The value is stored and
        // marked before the signal goes out, so a listener that calls selected gets the new one.
        // The signal also comes when the selected segment is clicked again.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            m_selected = button->item().value;
            markSelection();
            emit selectedChanged(m_selected);
        });
        widest = std::max(widest, button->sizeHint().width());
        layout->addWidget(button, 1);
        m_buttons.push_back(button);
    }
    // Equal parts: each as wide as the widest name needs, and all stretching alike.
    for (StudioChoiceButton *button : m_buttons)
        button->setMinimumWidth(widest);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StudioSegments::setSelected(const QVariant &value)
{
    m_selected = value;
    markSelection();
}

void StudioSegments::markSelection()
{
    for (StudioChoiceButton *button : m_buttons) {
        // An invalid selection marks nothing, not even a segment whose own value is invalid.
        const bool selected = m_selected.isValid() && button->item().value == m_selected;
        // Checked tells assistive tools which one is selected.
        button->setChecked(selected);
        button->setSelectedChoice(selected);
    }
}

void StudioSegments::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, studioColor(StudioColor::baseFill, this, 0.7));
}

StudioRail::StudioRail(std::vector<StudioChoiceItem> items, QWidget *parent)
    : QScrollArea(parent)
{
    setFixedWidth(kWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the list follow the viewport's width and fill its height when the items are few.
    setWidgetResizable(true);
    scrollWithContent(*this);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    m_choice = new ExclusiveChoice(kRailChoice, this);
    connect(m_choice, &ExclusiveChoice::chose, this, [this](int index) {
        // The index is the one given to addChoice below, which is the button's place in m_buttons.
        m_selected = m_buttons[std::size_t(index)]->item().value;
        markSelection();
        emit selectedChanged(m_selected);
    });
    for (StudioChoiceItem &item : items) {
        auto *button = new StudioChoiceButton(StudioChoiceButton::Look::railItem, std::move(item), list);
        button->setMinimumWidth(0);
        // With Ignored the layout disregards the width the name asks for, so a long name is
        // shortened in paintEvent instead of making the list wider than the rail, which has no
        // horizontal scroll bar.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The size before push_back is the index this button is about to get: 0 for the first, 1
        // for the second. Adding the choice after push_back would shift the indices by one.
        m_choice->addChoice(button, int(m_buttons.size()));
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    // Takes up the spare height, so a short list stays at the top.
    layout->addStretch(1);
    // The scroll area takes ownership of the list, which was made without a parent.
    setWidget(list);
    // The scroll area gives its widget an opaque ground; the list stays on the rail's.
    list->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void StudioRail::setSelected(const QVariant &value)
{
    m_selected = value;
    markSelection();
}

void StudioRail::markSelection()
{
    for (std::size_t index = 0; index < m_buttons.size(); ++index) {
        const bool selected = m_selected.isValid() && m_buttons[index]->item().value == m_selected;
        // The ExclusiveChoice is told by index which item is selected; the look is set on each
        // button separately, so the former item loses its mark in the same pass.
        if (selected)
            m_choice->show(int(index));
        m_buttons[index]->setSelectedChoice(selected);
    }
}

bool StudioRail::viewportEvent(QEvent *event)
{
    // The ground is painted on the viewport, which stays in place while the list scrolls over it.
    // The inner block ends the painter before the event goes on to the base class.
    if (event->type() == QEvent::Paint) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), studioColor(StudioColor::baseFill, this, 0.55));
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace tessary::editstudio
