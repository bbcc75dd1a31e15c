#include "Tessary/ui/ChatHandoffCard.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

namespace tessary {

QAbstractButton *ChatHandoffCard::confirmationButton(const QString &title) const
{
    if (!m_confirmation)
        return nullptr;
    for (QAbstractButton *button : m_confirmation->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

void ChatHandoffCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::appCard, Appearance::instance().colorScheme()));
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

void ChatHandoffCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace tessary
