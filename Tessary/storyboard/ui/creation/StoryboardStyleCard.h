#pragma once

#include "Tessary/media/StyleLoopPlayer.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessary {

class CachedImageView;

// One style of the wizard's style strip, 214 px high and 120 px wide (380 px for a landscape style): its picture
// filling the card (a violet-to-dark ground with the name's first letter until it loads, when it fails or when there
// is none), its looping clip over it, a darkening towards the bottom and the name (10 px bold, white, at most two
// lines). A chosen card has a 2.5 px coral ring and a check badge; the others a faint 1 px ring. While the pointer
// rests on a card that can be previewed an eye button in the top-leading corner asks for the preview.
//
// The clip's player exists only while the strip reports the card on screen (`setOnScreen`) and plays while its
// window is active. A click within 0.4 s of a wheel scroll does not choose (the content moved under a still pointer);
// Space always does.
class StoryboardStyleCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 214;
    static constexpr int kNarrowWidth = 120;
    static constexpr int kWideWidth = 380;
    static constexpr qreal kRadius = 14;
    static constexpr double kPictureMaxPixel = 1024;

    StoryboardStyleCard(QString label, std::optional<QUrl> imageURL, std::optional<QUrl> videoURL, bool landscape,
        bool selected, bool previewable, QWidget *parent = nullptr);
    ~StoryboardStyleCard() override;

    [[nodiscard]] const QString &label() const { return m_label; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);
    [[nodiscard]] const std::optional<QUrl> &videoURL() const { return m_videoURL; }

    // Whether the strip shows the card now; only then does it hold a player.
    void setOnScreen(bool onScreen);
    [[nodiscard]] bool isOnScreen() const { return m_onScreen; }
    [[nodiscard]] StyleLoopPlayer *player() const { return m_player; }
    [[nodiscard]] QAbstractButton *previewButton() const { return m_previewButton; }
    [[nodiscard]] CachedImageView *picture() const { return m_picture; }

    // The player engine of the clip (Qt Multimedia's when empty).
    StyleLoopPlayer::MakeEngine makeLoopEngine;
    // Whether a click now chooses (the shared wheel guard by default).
    std::function<bool()> clickAllowed;

    [[nodiscard]] QSize sizeHint() const override;

signals:
    void previewRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintLayers(QPainter &painter) const;
    void updatePlayer();

    QString m_label;
    std::optional<QUrl> m_imageURL;
    std::optional<QUrl> m_videoURL;
    bool m_selected;
    bool m_hovering = false;
    bool m_onScreen = false;
    CachedImageView *m_picture = nullptr;
    QWidget *m_ground = nullptr;
    QPointer<StyleLoopPlayer> m_player;
    QWidget *m_layers = nullptr;
    QAbstractButton *m_previewButton = nullptr;
};

} // namespace tessary
