/*
 * Draws a frame around a row of widgets and highlights it while one of them has the focus. The
 * children receive the focus themselves, so the field listens to the application's focus changes,
 * compares isFocused() with the last known value and repaints when it differs; paintEvent() then
 * asks isFocused() again.
 */
#include "Tessary/create/welcome/SignInField.h"

#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

SignInField::SignInField(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setSpacing(6);
    m_focusChanges = connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool focused = isFocused();
        if (focused != m_focused) {
            m_focused = focused;
            update();
        }
    });
}

SignInField::~SignInField()
{
    // The children are deleted by the QWidget destructor, after this class's own part is gone. A
    // focus change caused by that must no longer reach the lambda, which uses members of this
    // class.
    disconnect(m_focusChanges);
}

void SignInField::addContent(QWidget *content, int stretch)
{
    if (auto *edit = qobject_cast<QLineEdit *>(content))
        styleLineEdit(edit);
    // The first widget gets stretch 1 whatever was passed: an edit followed by a button, both
    // added with the default, get 1 and 0, so the edit takes the spare width.
    m_row->addWidget(content, m_row->count() == 0 ? 1 : stretch);
}

void SignInField::styleLineEdit(QLineEdit *edit)
{
    edit->setFrame(false);
    edit->setFont(uiFont(14));
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = edit->palette();
    const QColor white(Qt::white);
    // Active and inactive are set alike, so the text keeps its look when the window loses
    // activation; only the disabled group is dimmer.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Text, white);
        palette.setColor(group, QPalette::PlaceholderText, withOpacity(white, 0.35));
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Disabled, QPalette::Text, withOpacity(white, 0.55));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, withOpacity(white, 0.25));
    edit->setPalette(palette);
}

bool SignInField::isFocused() const
{
    const QWidget *focus = QApplication::focusWidget();
    // The focus widget is null when no widget of the application has the focus, and isAncestorOf()
    // is false for the field itself, so only descendants count.
    return focus && isAncestorOf(focus);
}

void SignInField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = isFocused();
    // The box is inset by half the stroke: at 1.5 it moves in by 0.75, and the outer side of the
    // line meets the widget's border.
    const qreal width = focused ? 1.5 : 1;
    // The edge lies inside the widget, so the field keeps its size whatever the stroke.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    painter.fillPath(shape, withOpacity(QColor(Qt::white), 0.07));
    const QColor edge = focused ? withOpacity(namedColor(NamedColor::appAccent, ColorScheme::dark), 0.8)
                                : withOpacity(QColor(Qt::white), 0.18);
    painter.setPen(QPen(edge, width));
    painter.drawPath(shape);
}

} // namespace tessary
