#include "Tessary/directors/DirectorAvatarView.h"

#include "Tessary/directors/AgentPassportView.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

QPixmap mirelPortrait(int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, size, size);
    QLinearGradient background(bounds.topLeft(), bounds.bottomRight());
    background.setColorAt(0, QColor::fromRgbF(0.32f, 0.22f, 0.42f));
    background.setColorAt(1, QColor::fromRgbF(0.86f, 0.45f, 0.40f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(bounds);
    // A head and shoulders in silhouette, with the monogram over the shoulders.
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.22f));
    painter.drawEllipse(QRectF(size * 0.34, size * 0.18, size * 0.32, size * 0.34));
    QPainterPath shoulders;
    shoulders.addEllipse(QRectF(size * 0.16, size * 0.56, size * 0.68, size * 0.6));
    QPainterPath circle;
    circle.addEllipse(bounds);
    painter.drawPath(shoulders.intersected(circle));
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
    QFont font;
    font.setPixelSize(qMax(1, qRound(size * 0.26)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(QRectF(0, size * 0.6, size, size * 0.3), Qt::AlignCenter, QStringLiteral("M"));
    return pixmap;
}

DirectorAvatarView::DirectorAvatarView(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_image = new CachedImageView(size * 2, this);
    m_image->setGeometry(0, 0, size, size);
    m_image->setMask(QRegion(0, 0, size, size, QRegion::Ellipse));
    m_initials = new QLabel;
    m_initials->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setPixelSize(qMax(1, qRound(size * 0.36)));
    font.setWeight(QFont::DemiBold);
    m_initials->setFont(font);
    m_initials->setAutoFillBackground(true);
    QPalette palette = m_initials->palette();
    QColor fill = primaryColor(Appearance::instance().colorScheme());
    fill.setAlphaF(0.12f);
    palette.setColor(QPalette::Window, fill);
    m_initials->setPalette(palette);
    m_image->setPlaceholder(m_initials);
    m_portrait = new QLabel(this);
    m_portrait->setGeometry(0, 0, size, size);
    m_portrait->hide();
}

void DirectorAvatarView::setDirector(const QString &name, const std::optional<QUrl> &url, bool persona)
{
    m_name = name;
    m_persona = persona;
    setAccessibleName(name);
    m_initials->setText(directorInitials(name));
    if (persona) {
        m_portrait->setPixmap(mirelPortrait(m_size));
        m_portrait->show();
        m_image->setURL(std::nullopt);
    } else {
        m_portrait->hide();
        m_image->setURL(url);
    }
}

} // namespace tessary
