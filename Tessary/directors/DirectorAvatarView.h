#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessary {

class CachedImageView;

// The persona director's picture, drawn here until the project has its artwork.
[[nodiscard]] QPixmap mirelPortrait(int size);

// A director's round avatar: the persona's own picture, else the picture at its address through the image
// pipeline, with the name's initials until (or unless) it is there.
class DirectorAvatarView final : public QWidget {
    Q_OBJECT

public:
    explicit DirectorAvatarView(int size, QWidget *parent = nullptr);

    void setDirector(const QString &name, const std::optional<QUrl> &url, bool persona);
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] bool showsPersona() const { return m_persona; }

private:
    int m_size;
    QString m_name;
    bool m_persona = false;
    CachedImageView *m_image = nullptr;
    QLabel *m_initials = nullptr;
    QLabel *m_portrait = nullptr;
};

} // namespace tessary
