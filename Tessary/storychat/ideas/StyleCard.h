#pragma once

#include "Tessary/media/PlayerEngine.h"
#include "Tessary/media/StyleLoopPlayer.h"

#include <QAbstractButton>
#include <QPointer>
#include <QFont>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class CachedImageView;
class ImagePipeline;

// A style's name as a card shows it: at most two lines of `text` wrapped to `width`, the second cut with an ellipsis
// when more would follow.
[[nodiscard]] QStringList captionLines(const QString &text, const QFont &font, qreal width);

// One visual style as a 176 px high card: its picture filling the card (the "photo" symbol until it loads or when
// it fails) under a darkening towards the bottom, its name in white at the bottom with a check circle when it is
// the film's style, and a selected card framed in the accent colour. A card without a picture (the person's own
// style) shows a plus on the surface colour with a dashed frame. Picture and preview addresses are used only over
// https (or plain http to this computer); any other address counts as none, so the card shows the placeholder and
// never plays. The muted looping preview exists only while the card is shown and the pointer rests on it, and
// plays while its window is active; it lies over the picture, which shows until its first frame.
class StyleCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 176;
    static constexpr qreal kCornerRadius = 10;
    static constexpr double kPictureMaxPixel = 640;

    // "landscape" 313, "square" 176, anything else (or none) 99; compared exactly.
    [[nodiscard]] static int cardWidth(const std::optional<QString> &orientation);

    StyleCard(QString title, const std::optional<QUrl> &url, const std::optional<QUrl> &videoURL,
        const std::optional<QString> &orientation, bool selected, QWidget *parent = nullptr);
    ~StyleCard() override;

    [[nodiscard]] const QString &title() const { return m_title; }
    // The accepted addresses (none when refused).
    [[nodiscard]] const std::optional<QUrl> &pictureURL() const { return m_url; }
    [[nodiscard]] const std::optional<QUrl> &previewURL() const { return m_videoURL; }
    [[nodiscard]] bool hasPicture() const { return m_url.has_value(); }

    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);

    [[nodiscard]] CachedImageView *picture() const { return m_picture; }
    [[nodiscard]] StyleLoopPlayer *preview() const { return m_preview; }
    // Where the check circle of a selected card is drawn.
    [[nodiscard]] QRectF checkMarkRect() const;

    void setImagePipeline(ImagePipeline *pipeline);
    // The player engine of the preview (Qt Multimedia's when empty).
    std::function<std::unique_ptr<PlayerEngine>()> makeLoopEngine;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    void paintOverlay(QPainter &painter) const;
    void updatePreview();
    void dropPreview();
    [[nodiscard]] QRectF captionRect() const;

    QString m_title;
    std::optional<QUrl> m_url;
    std::optional<QUrl> m_videoURL;
    bool m_selected;
    bool m_hovering = false;
    bool m_visible = false;
    CachedImageView *m_picture = nullptr;
    QPointer<StyleLoopPlayer> m_preview;
    QWidget *m_overlay = nullptr;
};

} // namespace tessary
