/*
 * Lets a scene card be dragged by its handle and take the drop of another scene. The handle
 * records the press, starts a drag once the pointer has moved far enough, and packs the scene's
 * uid into the mime data in two forms. On the receiving card, takesDrag filters enter, move and
 * drop alike, and the state's drop-target flag is set on enter and cleared on leave or drop.
 * dropEvent checks that both forms agree before the state handles the text.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

using webscenecard::atOpacity;
using webscenecard::drawSymbol;

// --- WebCardDragHandle

WebCardDragHandle::WebCardDragHandle(StoryboardWebSceneCard &card)
    : QWidget(&card)
    , m_card(card)
{
    setObjectName(QStringLiteral("webSceneCard.handle"));
    setFixedSize(18, 28);
    setCursor(Qt::OpenHandCursor);
}

void WebCardDragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, this, QStringLiteral("line.3.horizontal"), secondaryColor(colorSchemeOf(this)),
        QRectF((width() - 12) / 2.0, (height() - 12) / 2.0, 12, 12));
}

void WebCardDragHandle::mousePressEvent(QMouseEvent *event)
{
    // Remembered for the left button alone; mouseMoveEvent measures the distance from this point.
    if (event->button() == Qt::LeftButton)
        m_press = event->position().toPoint();
}

void WebCardDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the horizontal plus the vertical travel: with a start distance of 10, a move
    // of 6 across and 4 down starts the drag, while 5 and 4 does not.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *mime = new QMimeData;
    mime->setText(sceneDragText(m_card.scene().uid));
    mime->setData(QString::fromLatin1(kSceneDragMimeType), m_card.scene().uid.toUtf8());
    // The preview: "Scene N" in white on coral.
    const QString title = m_card.text("Scene %lld").replace(QStringLiteral("%lld"), QString::number(sceneNumber(m_card.scene().position)));
    const QFont font = uiFont(12, QFont::Bold);
    const QSize size = QFontMetrics(font).size(0, title) + QSize(16, 16);
    // The pixmap is made in device pixels and then told its ratio, so painting goes on in logical
    // units: a size of 90 × 32 at ratio 2 gives 180 × 64 pixels and stays sharp.
    QPixmap preview(size * devicePixelRatioF());
    preview.setDevicePixelRatio(devicePixelRatioF());
    preview.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the drag.
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
        painter.fillPath(shape, atOpacity(StoryboardPalette::coral(), 0.9));
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, title);
    }
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(mime);
    drag->setPixmap(preview);
    // A drag has no form without a loop of its own: the desktop runs it until the drop.
    drag->exec(Qt::MoveAction);
}

bool StoryboardWebSceneCard::takesDrag(const QMimeData *mime, const QObject *source) const
{
    // Only a scene dragged inside this program: another program's text, even with the prefix, moves nothing.
    return mime && source && mime->hasFormat(QString::fromLatin1(kSceneDragMimeType)) && mime->hasText();
}

void StoryboardWebSceneCard::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takesDrag(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Set only for a drag that is taken. Qt follows an enter with either a leave or a drop, and
    // both handlers clear it.
    m_state->setDropTarget(true);
}

void StoryboardWebSceneCard::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StoryboardWebSceneCard::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_state->setDropTarget(false);
}

void StoryboardWebSceneCard::dropEvent(QDropEvent *event)
{
    // Cleared before any check, so a refused drop does not leave the card marked.
    m_state->setDropTarget(false);
    const QMimeData *mime = event->mimeData();
    if (!takesDrag(mime, event->source())) {
        event->ignore();
        return;
    }
    // The private type's uid must be the text's: a drag is one scene, said the same way twice.
    const QString typed = QString::fromUtf8(mime->data(QString::fromLatin1(kSceneDragMimeType))).trimmed();
    // The order matters: when the two forms differ, handleDrop is not called at all. A drop that
    // handleDrop turns down is ignored in the same way.
    if (sceneDragText(typed) != mime->text().trimmed() || !m_state->handleDrop({mime->text()})) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace tessary
