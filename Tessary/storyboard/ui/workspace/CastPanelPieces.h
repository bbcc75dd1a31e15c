#pragma once

#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;

// Small drawn pieces shared by the cast panel, its cards and its reference thumbnails.
namespace tessary {

class ImagePipeline;

// A symbol drawn in `color`, fitted in `spot`.
void drawCastSymbol(QPainter &painter, const QWidget *widget, const QString &symbol, const QColor &color,
    const QRectF &spot);

// A round button: a symbol in a filled circle filling the button. Its tooltip and accessible name are set by its
// owner.
class RoundSymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    RoundSymbolButton(const QString &symbol, int side, qreal symbolSide, const QColor &fill, const QColor &symbolColor,
        QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    [[nodiscard]] const QColor &fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QString m_symbol;
    qreal m_symbolSide;
    QColor m_fill;
    QColor m_symbolColor;
};

// A picture loaded through the image pipeline at a fixed size in pixels: asked when the owner is shown or given
// another address, dropped when hidden or replaced, so a late answer never lands on another address.
class CastPictureLoad final {
public:
    CastPictureLoad(QWidget *owner, double maxPixel);

    void setURL(const std::optional<QUrl> &url);
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }
    void setPipeline(ImagePipeline *pipeline);
    // Call from the owner's show and hide events.
    void shown();
    void hidden();

    [[nodiscard]] const QPixmap &picture() const { return m_picture; }
    // An address is set and its picture has not arrived (nor failed).
    [[nodiscard]] bool loading() const { return m_loading; }

private:
    void restart();

    QWidget *m_owner;
    double m_maxPixel;
    std::optional<QUrl> m_url;
    QPixmap m_picture;
    bool m_loading = false;
    CachedImageLoad m_load;
};

// A character's round picture (26 px in the panel's header, 120 px on a card): a faint disc holding the picture
// (a small spinner while it loads) or the person symbol, ringed in green with a picture and faintly without. While
// `veiled` (a portrait being drawn) a dark veil and a white spinner lie over it.
class CastPortrait final : public QWidget {
    Q_OBJECT

public:
    CastPortrait(int side, QWidget *parent = nullptr);

    void setURL(const std::optional<QUrl> &url);
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_load.url(); }
    void setVeiled(bool veiled);
    [[nodiscard]] bool veiled() const { return m_veiled; }
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }
    [[nodiscard]] bool hasPicture() const { return !m_load.picture().isNull(); }

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncSpinners();

    int m_side;
    bool m_veiled = false;
    CastPictureLoad m_load;
    MiniSpinner m_loadingSpinner;
    MiniSpinner m_drawingSpinner;
};

// A spinner on its own, 12 px, in the secondary colour of the panel.
class CastSpinner final : public SpinnerView {
public:
    explicit CastSpinner(QWidget *parent = nullptr);
};

// The voice chip of the narrator and character cards: "🎙 <voice>" in violet on a faint violet capsule.
class CastVoiceChip final : public QWidget {
public:
    explicit CastVoiceChip(QWidget *parent = nullptr);

    void setVoice(const QString &voice);
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The colours of the panel's texts and glyphs in the appearance in effect now: the primary, secondary and tertiary
// colours (read at each paint or change of appearance, so the panel follows a change).
[[nodiscard]] QColor castPrimaryText();
[[nodiscard]] QColor castSecondaryText();
[[nodiscard]] QColor castTertiaryText();
// The primary colour at `opacity`: the faint grounds and outlines of the panel's inner cards, discs and fields.
[[nodiscard]] QColor castInk(qreal opacity);

} // namespace tessary
