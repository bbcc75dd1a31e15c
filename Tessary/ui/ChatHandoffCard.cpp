#include "Tessary/ui/ChatHandoffCard.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

class CardColumn final : public QVBoxLayout {
public:
    explicit CardColumn(QWidget *card) : QVBoxLayout(card) {}

    int heightForWidth(int width) const override { return QVBoxLayout::heightForWidth(laidOutWidth(width)); }
    int minimumHeightForWidth(int width) const override
    {
        return QVBoxLayout::minimumHeightForWidth(laidOutWidth(width));
    }

private:
    // The width inside the margins the card has when it is given `width` there.
    int laidOutWidth(int width) const
    {
        const QWidget *card = parentWidget();
        if (!card || card->maximumWidth() >= QWIDGETSIZE_MAX)
            return width;
        const QMargins margins = contentsMargins();
        return std::min(width, card->maximumWidth() - margins.left() - margins.right());
    }
};

} // namespace

QVBoxLayout *ChatHandoffCard::makeColumn()
{
    return new CardColumn(this);
}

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
