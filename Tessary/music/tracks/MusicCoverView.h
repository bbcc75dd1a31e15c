#pragma once

#include "Tessary/media/CachedImageView.h"
#include "Tessary/music/tracks/MusicTrackAction.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tessary {

class ImagePipeline;

// A track's cover drawn at its fixed side: the gradient with the note, and the cover art over it once it has
// loaded (a picture that cannot be loaded leaves the note). The corners round as MusicCover says.
class MusicCoverView final : public QWidget {
    Q_OBJECT

public:
    explicit MusicCoverView(MusicCover cover, QWidget *parent = nullptr);

    void setCover(MusicCover cover);
    [[nodiscard]] const MusicCover &cover() const { return m_cover; }
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restart();
    void setPicture(const QImage &image);

    MusicCover m_cover;
    CachedImageLoad m_load;
    QPixmap m_picture;
    ShowingWatch m_showing;
};

} // namespace tessary
