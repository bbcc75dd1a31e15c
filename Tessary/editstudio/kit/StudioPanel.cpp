/*
 * Paints a rounded panel behind a content widget and builds common pieces of a pane. StudioPanel
 * fills its shape in paintEvent and masks the content to that shape on resize; studioPaneColumn
 * nests such a panel in a pane, and the other two functions return ready-made widgets.
 */
#include "Tessary/editstudio/kit/StudioPanel.h"

#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutContent.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace tessary::editstudio {

StudioPanel::StudioPanel(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    // The layout is in place before setContent runs, since that hands the panel over for the
    // content to be swapped in its layout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContent(content);
}

void StudioPanel::setContent(QWidget *content)
{
    replaceLayoutContent(*this, m_content, content);
}

void StudioPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, studioColor(StudioColor::deepFill, this));
}

void StudioPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content is clipped to the rounded shape; the panel's own antialiased fill covers the mask's stepped edge.
    if (m_content) {
        // A mask is in the content's own coordinates, so the panel's rectangle is shifted back by
        // the content's position.
        QPainterPath local;
        local.addRoundedRect(QRectF(QPointF(-m_content->x(), -m_content->y()), QSizeF(size())), kRadius, kRadius);
        m_content->setMask(QRegion(local.toFillPolygon().toPolygon()));
    }
}

// The pane must not have a layout yet, as Qt does not install a second one on a widget.
QVBoxLayout *studioPaneColumn(QWidget *pane)
{
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addWidget(new StudioPanel(inside, pane));
    return column;
}

QWidget *studioPlaceholderPage(const QString &name, const QMargins &margins)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(margins);
    auto *label = new StudioLabel(name, uiFont(12), StudioColor::mutedGrey, page);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    // The stretch takes the spare height and so holds the name at the top.
    column->addStretch(1);
    return page;
}

QWidget *studioHairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // Read once at creation and kept in the palette; the automatic background fill then paints the
    // line without a paintEvent.
    palette.setColor(QPalette::Window, studioColor(StudioColor::hairline, parent));
    line->setPalette(palette);
    return line;
}

} // namespace tessary::editstudio
