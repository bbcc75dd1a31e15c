#pragma once

#include "Tessary/editlab/recipe/EditLabColor.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/RenderSize.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary::editlab {

// Draws symbol stickers by name. The platform's symbol-name map plugs in here; without one no sticker is drawn,
// which leaves the title out as a failed drawing does.
class SymbolImages {
public:
    virtual ~SymbolImages() = default;
    // The symbol in the colour at the point size (taken as pixels); none for an unknown name.
    [[nodiscard]] virtual std::optional<QImage> draw(const QString &name, const RGBAColor &color,
                                                     double pointSize) = 0;
    // The colour emoji face that emoji stickers are drawn from; empty leaves the choice to the font fallback.
    [[nodiscard]] virtual QString emojiFamily() const { return {}; }
};

// An emoji sticker: a sticker overlay with text and no symbol. It is drawn from the colour emoji face's own
// pictures, which have no outlines.
[[nodiscard]] bool isEmojiSticker(const EditRecipe::Overlay &overlay);

// The sizes of a text title at a render size: the font size in points (pixels here), the wrapping width and the
// margin around the text.
struct TextTitleMetrics {
    double fontSize = 72;
    double wrapWidth = 0;
    double margin = 24;

    bool operator==(const TextTitleMetrics &) const = default;
};

// How a text title is styled: the font, colours, shadow and outline as the overlay asks.
struct TextTitleStyle {
    QFont font;
    RGBAColor color;
    std::optional<RGBAColor> background;
    bool shadow = true;
    // Drawn only with a colour and a width above 0: the pen width in pixels, centred on the glyph outline.
    std::optional<RGBAColor> outline;
    double outlineWidth = 0;
    Qt::Alignment alignment = Qt::AlignHCenter;
};

// Title pictures of overlays: text, symbol and emoji stickers and picture files, drawn on premultiplied ARGB
// pictures with QPainter (no window needed, any thread). Text is filled from its glyph outlines; an emoji sticker is
// the emoji face's own colour picture at the sticker's size, its shadow and outline taken from that picture's shape. Text and symbol pictures are cached process-wide under keys that leave
// out placement, timing and animation, so moving or retiming a title never redraws it; the cache holds at most 256 MB
// of pixels, least recently used first out, and failures are never cached.
class TitleRenderer {
public:
    static constexpr qint64 kCacheBytes = qint64(256) * 1024 * 1024;
    // A drawn picture larger than this on a side is not made: a hostile size cannot allocate.
    static constexpr int kLargestSide = 8192;

    // `size` (72 when absent) × H / 1080, wrapped at 0.92 × W, margin a third of the font size.
    [[nodiscard]] static TextTitleMetrics textMetrics(const EditRecipe::Overlay &overlay, RenderSize render);
    [[nodiscard]] static TextTitleStyle textStyle(const EditRecipe::Overlay &overlay, double fontSize);
    // A sticker's symbol is drawn at 0.8 of its point size.
    [[nodiscard]] static double symbolPointSize(const EditRecipe::Overlay &overlay, RenderSize render);
    // A picture file's scale: `size` (0.3 when absent) × W ÷ its pixel width (a width below 2 counts as 1).
    [[nodiscard]] static double pictureScale(const EditRecipe::Overlay &overlay, RenderSize render, int pixelWidth);

    // The picture of an overlay at a render size: a symbol sticker, else text, else the picture file at
    // `picturePath` (the overlay's `image` resolved by the caller); none when it cannot be made.
    [[nodiscard]] static std::optional<QImage> overlayImage(const EditRecipe::Overlay &overlay, RenderSize render,
                                                            const QString &picturePath);

    // The cached text picture of `text` in the overlay's style.
    [[nodiscard]] static std::optional<QImage> renderOverlayImage(const QString &text,
                                                                  const EditRecipe::Overlay &overlay,
                                                                  double fontSize, double maxWidth);
    // The same drawn anew, without the cache.
    [[nodiscard]] static std::optional<QImage> drawOverlayText(const QString &text, const EditRecipe::Overlay &overlay,
                                                               double fontSize, double maxWidth);
    // The pixel size of the text picture, laid out exactly as it is drawn but not drawn; none when nothing would be.
    [[nodiscard]] static std::optional<QSize> overlayTextSize(const QString &text, const EditRecipe::Overlay &overlay,
                                                              double fontSize, double maxWidth);
    // The cached picture of a symbol sticker at `pointSize` (it is drawn at 0.8 of it).
    [[nodiscard]] static std::optional<QImage> symbolImage(const QString &name, const RGBAColor &color,
                                                           double pointSize);
    [[nodiscard]] static std::optional<QImage> drawSymbolImage(const QString &name, const RGBAColor &color,
                                                               double pointSize);
    // A picture file's title: read upright and scaled to its width share. Decoded files and their scaled pictures
    // are kept (least recently used out first) by path, file size and modification time, so frames that show the
    // picture neither decode nor scale it again, and a file changed on disk is read anew.
    [[nodiscard]] static std::optional<QImage> pictureImage(const QString &path, const EditRecipe::Overlay &overlay,
                                                            RenderSize render);

    // The cache key of a text picture: the overlay's style (its JSON without placement, timing and animation), the
    // text, the font size and the wrapping width.
    [[nodiscard]] static QString textCacheKey(const QString &text, const EditRecipe::Overlay &overlay,
                                              double fontSize, double maxWidth);

    // The process-wide symbol drawing; none installs the empty one.
    static void installSymbolImages(std::shared_ptr<SymbolImages> symbols);
    // Empties the picture caches (tests).
    static void clearCaches();
};

// The two overlays draw the same text or sticker picture: every field but placement, timing and animation is equal
// (texts compared as stored).
[[nodiscard]] bool sameTitleStyle(const EditRecipe::Overlay &first, const EditRecipe::Overlay &second);

// The picture of one title at one render size, drawn when a frame first shows the title: a plan build draws
// nothing, and the pixels live only in the bounded caches, so a plan of thousands of titles holds no pictures.
// A picture that cannot be drawn is remembered as failed and the title stays out of every frame of the plans that
// share it; a plan build makes a new one for a failed title, so the drawing is tried again. Any thread.
class TitlePicture {
public:
    // `picturePath`: the overlay's picture file resolved by the caller (empty for text and stickers).
    TitlePicture(const EditRecipe::Overlay &overlay, RenderSize render, QString picturePath);
    // A picture drawn already.
    explicit TitlePicture(QImage image);

    TitlePicture(const TitlePicture &) = delete;
    TitlePicture &operator=(const TitlePicture &) = delete;

    // The drawn picture, from the cache or drawn now; none when it cannot be drawn.
    [[nodiscard]] std::optional<QImage> image() const;
    // Drawing was tried and failed.
    [[nodiscard]] bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // This picture serves the overlay at the render size: same style, same size, same file, not failed.
    [[nodiscard]] bool serves(const EditRecipe::Overlay &overlay, RenderSize render,
                              const QString &picturePath) const;

private:
    // The overlay's style only: placement, timing and animation are left out.
    EditRecipe::Overlay m_style;
    RenderSize m_render;
    QString m_picturePath;
    std::optional<QImage> m_drawn;
    mutable std::mutex m_mutex;
    mutable std::atomic<bool> m_failed{false};
};

} // namespace tessary::editlab
