/*
 * Keeps a track's cover at a fixed square side and replaces the placeholder once a load delivers a
 * picture. A changed cover, or a call from m_showing, leads to restart(), which empties the
 * picture and asks m_load for the current one. The answer comes back through setPicture(), which
 * repaints and signals, while paintEvent() draws whatever m_picture holds at that moment.
 */
#include "Tessary/music/tracks/MusicCoverView.h"

#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShowingWatch.h"
#include "Tessary/ui/Symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessary {

namespace {

// The note glyph keeps the size of body text whatever the cover's side.
constexpr int kNoteSide = 16;

} // namespace

MusicCoverView::MusicCoverView(MusicCover cover, QWidget *parent)
    : QWidget(parent)
    , m_cover(std::move(cover))
    , m_showing(this, [this] { restart(); }, [this] { m_load.cancel(); })
{
    const int side = int(std::lround(m_cover.size));
    setFixedSize(side, side);
}

void MusicCoverView::setCover(MusicCover cover)
{
    if (cover == m_cover)
        return;
    // A change that leaves both values alone, such as another corner radius, keeps the loaded
    // picture and only repaints. A hidden view starts no load here; m_showing's callback does that
    // later.
    const bool otherPicture = cover.picture() != m_cover.picture() || cover.maxPixel() != m_cover.maxPixel();
    m_cover = std::move(cover);
    const int side = int(std::lround(m_cover.size));
    setFixedSize(side, side);
    if (otherPicture && isVisible())
        restart();
    update();
}

QSize MusicCoverView::sizeHint() const
{
    const int side = int(std::lround(m_cover.size));
    return {side, side};
}

void MusicCoverView::restart()
{
    // Emptied before the load starts, so the previous track's picture cannot stand for the new one
    // while the load runs or after it fails.
    setPicture({});
    if (!m_cover.picture()) {
        m_load.cancel();
        return;
    }
    m_load.start(*m_cover.picture(), m_cover.maxPixel(), [this](std::optional<QImage> picture) {
        if (picture)
            setPicture(*picture);
    });
}

void MusicCoverView::setPicture(const QImage &image)
{
    // Going from empty to empty is no change, so no signal is sent.
    if (image.isNull() && m_picture.isNull())
        return;
    m_picture = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    update();
    Q_EMIT pictureChanged();
}

void MusicCoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cover.cornerRadius(), m_cover.cornerRadius());
    painter.setClipPath(shape);

    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, withOpacity(namedColor(NamedColor::appAccent), 0.5));
    gradient.setColorAt(1, withOpacity(namedColor(NamedColor::studioPurple), 0.4));
    painter.fillRect(rect(), gradient);

    if (!m_picture.isNull()) {
        drawPicture(painter, rect(), m_picture, ImageContentMode::fill);
        return;
    }
    QRect note(0, 0, kNoteSide, kNoteSide);
    note.moveCenter(rect().center());
    // White on the gradient in either appearance.
    symbolIcon(QStringLiteral("music.note"), withOpacity(primaryColor(ColorScheme::dark), 0.8)).paint(&painter, note);
}

} // namespace tessary
