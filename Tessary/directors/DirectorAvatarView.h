#pragma once

#include "Tessary/media/CachedImageView.h"

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace tessary {

class ImagePipeline;

// The persona director's picture, drawn here until the project has its artwork.
[[nodiscard]] QPixmap mirelPortrait(int size);

// The letters a round avatar shows for a name: the name split at plain spaces (empty pieces dropped), the first
// character (as the person sees it: a letter with its accents, an emoji) of each of the first two pieces, upper-cased
// with the full Unicode mapping ("ß" gives "SS"). Empty for an empty or all-space name.
[[nodiscard]] QString avatarInitials(const QString &name);

// A round portrait of a director (or a character): the name's initials on a disc tinted in the accent colour, under
// the program's own picture of the persona when it is one, under the picture at its address (https, or plain http
// to this computer; anything else counts as none) once that has loaded. Both pictures fill the circle and move down
// by the face lift (a fraction of the size); the initials stay. A ring in the tint closes it, and an optional dot at
// the bottom-trailing corner tells the connection: mint when connected, the secondary colour when not.
class DirectorAvatarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPictureMaxPixel = 640;
    static constexpr int kDotSide = 9;

    explicit DirectorAvatarView(int size, QWidget *parent = nullptr);

    void setDirector(const QString &name, const std::optional<QUrl> &url, bool persona);
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] QString initials() const { return avatarInitials(m_name); }
    [[nodiscard]] bool showsPersona() const { return m_persona; }
    // The accepted address of the remote picture; none when none was given or it was refused.
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }
    [[nodiscard]] bool hasRemotePicture() const { return !m_picture.isNull(); }

    // None: no dot.
    void setConnected(std::optional<bool> connected);
    [[nodiscard]] std::optional<bool> connected() const { return m_connected; }
    void setFaceLift(qreal faceLift);
    [[nodiscard]] qreal faceLift() const { return m_faceLift; }
    // Where the connection dot is drawn.
    [[nodiscard]] QRectF dotRect() const;

    void setImagePipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }

signals:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void restartLoad();

    int m_size;
    QString m_name;
    bool m_persona = false;
    std::optional<QUrl> m_url;
    std::optional<bool> m_connected;
    qreal m_faceLift = 0;
    QPixmap m_portrait;
    QImage m_picture;
    CachedImageLoad m_load;
};

} // namespace tessary
