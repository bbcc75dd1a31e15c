/*
 * Wraps a text field, editor or menu so that this widget paints the rounded ground and the field
 * on it shows none of its own. The constructor takes the field in and strips its frame;
 * colourField then sets its palette, and event runs that again whenever the palette or the parent
 * changes.
 */
#include "Tessary/editstudio/inspector/InspectorField.h"

#include "Tessary/editstudio/kit/StudioColors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace tessary::editstudio {

InspectorField::InspectorField(QWidget *field, int radius, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
    , m_radius(radius)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(field);
    // Text editors are reached here, as they derive from QFrame; QLineEdit and QComboBox don't and
    // have frame switches of their own.
    if (auto *frame = qobject_cast<QFrame *>(field))
        frame->setFrameShape(QFrame::NoFrame);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setFrame(false);
    if (auto *menu = qobject_cast<QComboBox *>(field))
        menu->setFrame(false);
    colourField();
}

bool InspectorField::event(QEvent *event)
{
    // Setting the child's palette sends no such event to this widget, so colourField can't call
    // itself in a loop.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        colourField();
    return QWidget::event(event);
}

void InspectorField::colourField()
{
    const QColor text = studioColor(StudioColor::strongText, this);
    // Starts from the field's present palette, so roles not set below keep their colours.
    QPalette palette = m_field->palette();
    // A menu's button is drawn by the style on its button colour: the ground's own colour, solid.
    const bool menu = qobject_cast<QComboBox *>(m_field) != nullptr;
    const QColor ground = menu ? studioColor(StudioColor::deepFill, this) : QColor(Qt::transparent);
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(role, ground);
    for (const QPalette::ColorRole ink : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(ink, text);
    m_field->setPalette(palette);
    // The drop-down list is a view with its own palette, so it is coloured separately.
    if (auto *menu = qobject_cast<QComboBox *>(m_field)) {
        QPalette list = menu->view()->palette();
        list.setColor(QPalette::Base, studioColor(StudioColor::deepFill, this));
        list.setColor(QPalette::Window, studioColor(StudioColor::deepFill, this));
        list.setColor(QPalette::Text, text);
        list.setColor(QPalette::Highlight, studioColor(StudioColor::accentCoral, this));
        menu->view()->setPalette(list);
    }
}

void InspectorField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, studioColor(StudioColor::baseFill, this, 0.8));
}

} // namespace tessary::editstudio
