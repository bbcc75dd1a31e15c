#pragma once

#include "Tessary/media/FilmstripCache.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/ui/ShowingWatch.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QPainter>

#include <functional>
#include <optional>

namespace tessary {


// The brightness below which a frame counts as dark when a poster is chosen.
inline constexpr double kPosterMinimumLuminance = 0.08;

// The mean luminance of a picture from 0 to 1, measured on an 8 × 8 reduction; 0 for a null picture.
[[nodiscard]] double meanLuminance(const QImage &picture);
// The frame that stands for a clip: the first that is not dark, else the brightest (the earliest among equals);
// none for no frames.
[[nodiscard]] std::optional<QImage> posterFrame(const QList<QImage> &frames);

// The play mark over clips: a 36 × 36 circle of black at 58 % with a white play glyph, centred on `center`.
void drawPlayBadge(QPainter &painter, QPointF center);

// A still that stands for a video clip: a frame picked from the clip's strip of 10 on black, with a play badge
// always on top. A new URL keeps the shown frame until the new strip's frame, or nothing, replaces it.
class ClipPoster final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStripFrames = 10;
    static constexpr int kBadgeSide = 36;

    explicit ClipPoster(QWidget *parent = nullptr);

    void setURL(const QUrl &url);
    [[nodiscard]] const QUrl &url() const { return m_url; }
    // true: the frame fits inside the view; false: it fills the view.
    void setFit(bool fit);
    // Told the chosen frame's width ÷ height.
    void setOnShape(std::function<void(double)> onShape) { m_onShape = std::move(onShape); }
    void setCache(FilmstripCache *cache) { m_cache = cache; }

    [[nodiscard]] bool hasPoster() const { return !m_poster.isNull(); }
    [[nodiscard]] const QImage &poster() const { return m_poster; }

Q_SIGNALS:
    // A strip's answer was applied (a frame, or none).
    void posterSettled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restart();
    void setPoster(const QImage &poster);

    QUrl m_url;
    bool m_fit = false;
    std::function<void(double)> m_onShape;
    QPointer<FilmstripCache> m_cache; // none: the program's cache
    QImage m_poster;
    QPixmap m_pixmap;
    TaskSlot m_load;
    ShowingWatch m_showing;
};

} // namespace tessary
