/*
 * Draws a round avatar from layers: initials, the persona's drawn portrait, a remote picture, a
 * ring and a connection dot. The setters store their values and ask for a repaint, and
 * paintEvent() puts the layers together from that state. The remote picture is loaded while the
 * widget is visible: restartLoad() drops the old picture and starts again when the accepted
 * address changes or the widget is shown, and hiding cancels the load. Until a picture arrives, or
 * if none does, the layers beneath it stay in sight.
 */
#include "Tessary/directors/DirectorAvatarView.h"

#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace tessary {

QPixmap mirelPortrait(int size)
{
    // Twice the pixels at a device pixel ratio of 2, so the drawing below still works in units of
    // size. A size of 40 gives an 80 by 80 pixmap.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, and the corners outside the disc are never painted.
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
    // This ellipse ends at 1.16 times the size, below the disc, which is why it is intersected
    // with the circle before drawing.
    shoulders.addEllipse(QRectF(size * 0.16, size * 0.56, size * 0.68, size * 0.6));
    QPainterPath circle;
    circle.addEllipse(bounds);
    painter.drawPath(shoulders.intersected(circle));
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
    QFont font;
    // A pixel size must be above 0, but a size of 1 would round 0.26 down to 0.
    font.setPixelSize(qMax(1, qRound(size * 0.26)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(QRectF(0, size * 0.6, size, size * 0.3), Qt::AlignCenter, QStringLiteral("M"));
    return pixmap;
}

QString avatarInitials(const QString &name)
{
    QString initials;
    int taken = 0;
    // "Ana Maria Silva" gives "AM", as the loop stops after two words, and a single word gives one
    // initial.
    for (const QString &word : name.split(u' ', Qt::SkipEmptyParts)) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        const qsizetype end = finder.toNextBoundary();
        initials += word.left(end < 0 ? word.size() : end);
        if (++taken == 2)
            break;
    }
    return initials.toUpper();
}

DirectorAvatarView::DirectorAvatarView(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    // The colours are looked up during painting, so a repaint is enough to follow a new scheme.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { update(); });
}

void DirectorAvatarView::setDirector(const QString &name, const std::optional<QUrl> &url, bool persona)
{
    m_name = name;
    m_persona = persona;
    setAccessibleName(name);
    m_portrait = persona ? mirelPortrait(m_size) : QPixmap();
    const std::optional<QUrl> accepted = url ? httpsURL(*url) : std::nullopt;
    // An unchanged address keeps the loaded picture, so a new name alone causes no reload or
    // flicker.
    if (accepted != m_url) {
        m_url = accepted;
        restartLoad();
    }
    update();
}

void DirectorAvatarView::setConnected(std::optional<bool> connected)
{
    m_connected = connected;
    update();
}

// The lift is a fraction of the size: 0.1 on an avatar of 40 moves the pictures down by 4.
void DirectorAvatarView::setFaceLift(qreal faceLift)
{
    m_faceLift = faceLift;
    update();
}

// For a size of 40 the dot spans 30 to 39, and its outline, centred on that edge, reaches from 29
// to 40.
QRectF DirectorAvatarView::dotRect() const
{
    // Its 2 px outline stays inside the avatar's square.
    return QRectF(m_size - kDotSide - 1, m_size - kDotSide - 1, kDotSide, kDotSide);
}

void DirectorAvatarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restartLoad();
}

void DirectorAvatarView::hideEvent(QHideEvent *event)
{
    // Stops a load still under way. A picture already loaded is kept until the next show, when
    // restartLoad() clears it.
    m_load.cancel();
    QWidget::hideEvent(event);
}

void DirectorAvatarView::restartLoad()
{
    // Remembered before clearing, so that pictureChanged also reports the loss of a picture, but
    // stays silent when there was none.
    const bool had = !m_picture.isNull();
    m_picture = QImage();
    if (!m_url || !isVisible()) {
        m_load.cancel();
    } else {
        m_load.start(*m_url, kPictureMaxPixel, [this](std::optional<QImage> picture) {
            if (!picture)
                return;
            m_picture = *picture;
            update();
            emit pictureChanged();
        });
    }
    if (had)
        emit pictureChanged();
    update();
}

void DirectorAvatarView::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor tint = namedColor(NamedColor::appCoral, scheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(square);

    // The clip to the circle must end before the dot is drawn, because the dot sits in the corner
    // of the square and would be partly cut off.
    painter.save();
    painter.setClipPath(circle);
    painter.fillPath(circle, withOpacity(tint, 0.12));
    QFont font = uiFont(m_size * 0.32, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(tint);
    painter.drawText(square, Qt::AlignCenter, initials());
    // The pictures fill the circle, moved down by the face lift; a loaded remote picture covers the persona's.
    const QRect lifted = square.translated(0, m_size * m_faceLift).toAlignedRect();
    if (!m_portrait.isNull())
        drawPicture(painter, lifted, m_portrait, ImageContentMode::fill);
    if (!m_picture.isNull())
        drawPicture(painter, lifted, QPixmap::fromImage(m_picture), ImageContentMode::fill);
    painter.restore();

    painter.setPen(QPen(withOpacity(tint, 0.8), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the 1.5 pen width, so the ring's outer edge meets the edge of the square
    // instead of being cut by it.
    painter.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));

    if (m_connected) {
        const QColor fill = *m_connected ? namedColor(NamedColor::appMint, scheme) : secondaryColor(scheme);
        painter.setPen(QPen(namedColor(NamedColor::appPanel, scheme), 2));
        painter.setBrush(fill);
        painter.drawEllipse(dotRect());
    }
}

} // namespace tessary
