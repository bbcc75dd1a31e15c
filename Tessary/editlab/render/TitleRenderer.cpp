#include "Tessary/editlab/render/TitleRenderer.h"

#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <vector>

namespace tessary::editlab {

namespace {

constexpr double kDefaultTextSize = 72;
constexpr double kReferenceHeight = 1080;
constexpr double kWrapShare = 0.92;
constexpr double kDefaultSymbolSize = 0.2;
constexpr double kSymbolDrawShare = 0.8;
constexpr double kDefaultPictureShare = 0.3;
// Text is set in points on a 72-dpi picture, so a point is a pixel of the film. Layout and glyph outlines both come
// from that device, never from the screen's resolution: a film's titles do not depend on the display of the
// machine that renders them.
constexpr int kDotsPerMeterAt72 = 2835;

QString keyNumber(double value)
{
    return QString::number(value, 'g', 17);
}

QColor qColor(const RGBAColor &color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

// A process-wide picture cache bounded by the bytes of its pixels.
class PictureCache {
public:
    explicit PictureCache(qint64 capacity) : m_capacity(capacity) {}

    std::optional<QImage> find(const QString &key)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, found.value());
        return m_entries.front().second;
    }

    void insert(const QString &key, const QImage &image)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            m_bytes -= found.value()->second.sizeInBytes();
            m_entries.erase(found.value());
            m_index.erase(found);
        }
        m_entries.emplace_front(key, image);
        m_index.insert(key, m_entries.begin());
        m_bytes += image.sizeInBytes();
        while (m_bytes > m_capacity && m_entries.size() > 1) {
            m_bytes -= m_entries.back().second.sizeInBytes();
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_index.clear();
        m_bytes = 0;
    }

private:
    using Entries = std::list<std::pair<QString, QImage>>;
    std::mutex m_mutex;
    Entries m_entries;
    QHash<QString, Entries::iterator> m_index;
    qint64 m_bytes = 0;
    qint64 m_capacity;
};

PictureCache &titleCache()
{
    static PictureCache cache(TitleRenderer::kCacheBytes);
    return cache;
}

PictureCache &pictureFileCache()
{
    // Picture files are few; their decoded pixels share the titles' bound.
    static PictureCache cache(TitleRenderer::kCacheBytes);
    return cache;
}

std::mutex &symbolMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SymbolImages> &installedSymbols()
{
    static std::shared_ptr<SymbolImages> symbols;
    return symbols;
}

bool drawable(int width, int height)
{
    return width > 0 && height > 0 && width <= TitleRenderer::kLargestSide && height <= TitleRenderer::kLargestSide;
}

// One running-sum box pass over `count` values spaced `step` apart; the borders repeat their edge.
void boxPass(uchar *values, int count, std::ptrdiff_t step, int radius, std::vector<int> &scratch)
{
    scratch.resize(std::size_t(count));
    for (int index = 0; index < count; ++index)
        scratch[std::size_t(index)] = values[index * step];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int offset = -radius; offset <= radius; ++offset)
        sum += scratch[std::size_t(std::clamp(offset, 0, count - 1))];
    for (int index = 0; index < count; ++index) {
        values[index * step] = uchar((sum + window / 2) / window);
        sum += scratch[std::size_t(std::min(index + radius + 1, count - 1))]
            - scratch[std::size_t(std::max(index - radius, 0))];
    }
}

// A Gaussian blur of an alpha mask approximated by three box passes each way: the cost does not grow with the
// radius, which follows the font size.
void blurAlpha(QImage &mask, double sigma)
{
    if (!(sigma > 0.3))
        return;
    const int radius = std::clamp(int(std::floor((std::sqrt(4 * sigma * sigma + 1) - 1) / 2 + 0.5)), 1, 1024);
    const int width = mask.width();
    const int height = mask.height();
    const std::ptrdiff_t stride = mask.bytesPerLine();
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(mask.scanLine(y), width, 1, radius, scratch);
        uchar *bits = mask.bits();
        for (int x = 0; x < width; ++x)
            boxPass(bits + x, height, stride, radius, scratch);
    }
}

// The overlay without placement, timing and animation: what its picture depends on.
EditRecipe::Overlay styleOf(const EditRecipe::Overlay &overlay)
{
    EditRecipe::Overlay style = overlay;
    style.start = 0;
    style.duration = 0;
    style.x.reset();
    style.y.reset();
    style.fade.reset();
    style.track.reset();
    style.rotation.reset();
    style.opacity.reset();
    style.animIn.reset();
    style.animOut.reset();
    style.animLoop.reset();
    style.keyframes.reset();
    return style;
}

// The installed symbol drawing, or none.
std::shared_ptr<SymbolImages> symbolDrawing()
{
    const std::lock_guard lock(symbolMutex());
    return installedSymbols();
}

// One running-max pass over `count` values spaced `step` apart with a window of `radius` each side.
void maxPass(uchar *values, int count, std::ptrdiff_t step, int radius, std::vector<uchar> &scratch)
{
    scratch.resize(std::size_t(count));
    for (int index = 0; index < count; ++index)
        scratch[std::size_t(index)] = values[index * step];
    for (int index = 0; index < count; ++index) {
        uchar most = 0;
        for (int other = std::max(index - radius, 0); other <= std::min(index + radius, count - 1); ++other)
            most = std::max(most, scratch[std::size_t(other)]);
        values[index * step] = most;
    }
}

// The alpha of a picture grown by `radius` pixels on every side: the shape an outline of twice that width centred on
// its edge covers. Grown in steps of at most one pixel, so the corners come out round rather than square.
QImage grownAlpha(const QImage &alpha, double radius)
{
    QImage grown = alpha;
    const int steps = int(std::ceil(std::max(radius, 0.0)));
    std::vector<uchar> scratch;
    for (int step = 0; step < steps; ++step) {
        // The last step covers only what is left of the radius: a softer edge, not a whole pixel.
        const bool partial = step == steps - 1 && radius < steps;
        const QImage before = partial ? grown : QImage();
        // Alternate a cross and a square step (their mix is an octagon, close to a circle).
        const bool square = step % 2 == 1;
        QImage next = grown;
        for (int y = 0; y < next.height(); ++y)
            maxPass(next.scanLine(y), next.width(), 1, 1, scratch);
        QImage across = square ? next : grown;
        uchar *bits = across.bits();
        for (int x = 0; x < across.width(); ++x)
            maxPass(bits + x, across.height(), across.bytesPerLine(), 1, scratch);
        if (!square) {
            for (int y = 0; y < next.height(); ++y) {
                uchar *row = next.scanLine(y);
                const uchar *column = across.constScanLine(y);
                for (int x = 0; x < next.width(); ++x)
                    row[x] = std::max(row[x], column[x]);
            }
        } else {
            next = across;
        }
        if (partial) {
            const double share = radius - (steps - 1);
            for (int y = 0; y < next.height(); ++y) {
                uchar *row = next.scanLine(y);
                const uchar *old = before.constScanLine(y);
                for (int x = 0; x < next.width(); ++x)
                    row[x] = uchar(std::lround(old[x] + (row[x] - old[x]) * share));
            }
        }
        grown = std::move(next);
    }
    return grown;
}

// The alpha channel of a premultiplied picture.
QImage alphaOf(const QImage &picture)
{
    QImage alpha(picture.size(), QImage::Format_Alpha8);
    for (int y = 0; y < picture.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *row = alpha.scanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            row[x] = uchar(qAlpha(pixels[x]));
    }
    return alpha;
}

// The mask in one colour, its alpha scaled by `strength`.
QImage tinted(const QImage &mask, const QColor &color, double strength)
{
    QImage picture(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = color.rgba();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *alpha = mask.constScanLine(y);
        auto *pixels = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const double share = alpha[x] / 255.0 * strength * qAlpha(premultiplied) / 255.0;
            pixels[x] = qRgba(int(std::lround(qRed(premultiplied) * share)), int(std::lround(qGreen(premultiplied) * share)),
                              int(std::lround(qBlue(premultiplied) * share)), int(std::lround(255 * share)));
        }
    }
    return picture;
}

QImage blankPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.setDotsPerMeterX(kDotsPerMeterAt72);
    picture.setDotsPerMeterY(kDotsPerMeterAt72);
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

TextTitleMetrics TitleRenderer::textMetrics(const EditRecipe::Overlay &overlay, RenderSize render)
{
    TextTitleMetrics metrics;
    metrics.fontSize = overlay.size.value_or(kDefaultTextSize) * render.height / kReferenceHeight;
    metrics.wrapWidth = kWrapShare * render.width;
    metrics.margin = metrics.fontSize / 3;
    return metrics;
}

TextTitleStyle TitleRenderer::textStyle(const EditRecipe::Overlay &overlay, double fontSize)
{
    TextTitleStyle style;
    const bool bold = overlay.bold.value_or(true);
    QFont font;
    if (overlay.font && !overlay.font->isEmpty() && QFontDatabase::families().contains(*overlay.font, Qt::CaseInsensitive))
        font.setFamily(*overlay.font);
    font.setWeight(bold ? QFont::ExtraBold : QFont::Medium);
    font.setItalic(overlay.italic.value_or(false));
    font.setUnderline(overlay.underline.value_or(false));
    if (fontSize > 0 && std::isfinite(fontSize))
        font.setPointSizeF(fontSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, overlay.letterSpacing.value_or(0) * fontSize / 20);
    style.font = font;
    style.color = colorFromHex(overlay.color).value_or(RGBAColor{1, 1, 1, 1});
    style.background = colorFromHex(overlay.background);
    style.shadow = overlay.shadow.value_or(true);
    const std::optional<RGBAColor> outline = colorFromHex(overlay.stroke);
    if (outline && overlay.strokeWidth && *overlay.strokeWidth > 0) {
        style.outline = outline;
        // The width is a percentage of the font size, twice the overlay's number.
        style.outlineWidth = 2 * *overlay.strokeWidth * fontSize / 100;
    }
    if (overlay.align == QStringLiteral("left"))
        style.alignment = Qt::AlignLeft;
    else if (overlay.align == QStringLiteral("right"))
        style.alignment = Qt::AlignRight;
    return style;
}

double TitleRenderer::symbolPointSize(const EditRecipe::Overlay &overlay, RenderSize render)
{
    return overlay.size.value_or(kDefaultSymbolSize) * render.height;
}

double TitleRenderer::pictureScale(const EditRecipe::Overlay &overlay, RenderSize render, int pixelWidth)
{
    return overlay.size.value_or(kDefaultPictureShare) * render.width / double(pixelWidth < 2 ? 1 : pixelWidth);
}

QString TitleRenderer::textCacheKey(const QString &text, const EditRecipe::Overlay &overlay, double fontSize,
                                    double maxWidth)
{
    const EditRecipe::Overlay style = styleOf(overlay);
    QString json;
    try {
        json = QString::fromUtf8(style.toJSON().serialized());
    } catch (const std::exception &) {
        // A style that cannot be written shares the empty text, as an encoding failure does.
    }
    return json + QLatin1Char('|') + text + QLatin1Char('|') + keyNumber(fontSize) + QLatin1Char('|')
        + keyNumber(maxWidth);
}

std::optional<QImage> TitleRenderer::renderOverlayImage(const QString &text, const EditRecipe::Overlay &overlay,
                                                        double fontSize, double maxWidth)
{
    const QString key = textCacheKey(text, overlay, fontSize, maxWidth);
    if (std::optional<QImage> cached = titleCache().find(key))
        return cached;
    std::optional<QImage> drawn = drawOverlayText(text, overlay, fontSize, maxWidth);
    if (drawn)
        titleCache().insert(key, *drawn);
    return drawn;
}

namespace {

// A text title's lines as they are drawn, and the picture they need: measuring and drawing share it, so the
// canvas's idea of a title's size is the drawn picture's.
struct TextLines {
    TextTitleStyle style;
    double margin = 0;
    // The measuring device outlives the layout, which keeps a pointer to it.
    std::unique_ptr<QImage> device;
    std::unique_ptr<QTextLayout> layout;
    QSize canvas;
};

std::optional<TextLines> layOutText(const QString &text, const EditRecipe::Overlay &overlay, double fontSize,
                                    double maxWidth)
{
    if (!(fontSize > 0) || !(fontSize <= TitleRenderer::kLargestSide) || !std::isfinite(maxWidth))
        return std::nullopt;
    TextLines lines;
    lines.style = TitleRenderer::textStyle(overlay, fontSize);
    if (isEmojiSticker(overlay)) {
        const std::shared_ptr<SymbolImages> symbols = symbolDrawing();
        const QString family = symbols ? symbols->emojiFamily() : QString();
        if (!family.isEmpty())
            lines.style.font.setFamilies({family});
    }
    // Unhinted outlines and advances: the same shapes at every size and on every machine.
    lines.style.font.setHintingPreference(QFont::PreferNoHinting);
    lines.margin = fontSize / 3;
    const double lineWidth = std::max(maxWidth - 2 * lines.margin, 0.0);

    // Lines laid out on a 72-dpi device, so the point size is the pixel size.
    lines.device = std::make_unique<QImage>(blankPicture(1, 1));
    lines.layout = std::make_unique<QTextLayout>(text, lines.style.font, lines.device.get());
    QTextLayout &layout = *lines.layout;
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const QFontMetricsF metrics(lines.style.font, lines.device.get());
    double height = 0;
    double measuredWidth = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height() + std::max(metrics.leading(), 0.0);
        measuredWidth = std::max(measuredWidth, line.naturalTextWidth());
    }
    layout.endLayout();
    const double canvasWidth = std::ceil(measuredWidth + 2 * lines.margin);
    const double canvasHeight = std::ceil(height + 2 * lines.margin);
    if (!(canvasWidth <= TitleRenderer::kLargestSide && canvasHeight <= TitleRenderer::kLargestSide))
        return std::nullopt;
    lines.canvas = QSize(int(canvasWidth), int(canvasHeight));
    if (!drawable(lines.canvas.width(), lines.canvas.height()))
        return std::nullopt;
    return lines;
}

} // namespace

namespace {

// Where a laid-out line starts, placed by the alignment within the text rectangle.
QPointF lineOffset(const TextLines &lines, const QTextLine &line)
{
    const double textWidth = lines.canvas.width() - 2 * lines.margin;
    double shift = 0;
    if (lines.style.alignment & Qt::AlignRight)
        shift = textWidth - line.naturalTextWidth();
    else if (lines.style.alignment & Qt::AlignHCenter)
        shift = (textWidth - line.naturalTextWidth()) / 2;
    return QPointF(lines.margin + shift, lines.margin);
}

// Draws the title's background and the shadow that `shape` (an alpha mask of the picture's size) casts; what casts it
// is drawn over them by the caller.
void drawBackdrop(QPainter &painter, const TextLines &lines, double fontSize, QImage shape)
{
    const TextTitleStyle &style = lines.style;
    painter.setRenderHint(QPainter::Antialiasing);
    if (style.background) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(qColor(*style.background));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(lines.canvas)), fontSize / 4, fontSize / 4);
    }
    if (style.shadow) {
        blurAlpha(shape, 0.125 * fontSize / 2);
        painter.drawImage(QPointF(0, fontSize / 20), tinted(shape, Qt::black, 0.6));
    }
}

// An emoji sticker: the laid-out glyphs drawn as the faces' own pictures (colour where the face has colour), then
// the outline and shadow from the shape those pictures cover.
QImage drawEmojiPicture(const TextLines &lines, double fontSize)
{
    const TextTitleStyle &style = lines.style;
    const QTextLayout &layout = *lines.layout;

    QImage face = blankPicture(lines.canvas.width(), lines.canvas.height());
    {
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A character the emoji face lacks comes from a text face, in the sticker's colour.
        painter.setPen(qColor(style.color));
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            const QPointF offset = lineOffset(lines, line);
            for (const QGlyphRun &run : line.glyphRuns())
                painter.drawGlyphRun(offset, run);
        }
    }
    const QImage shape = alphaOf(face);
    const QImage outline = style.outline ? grownAlpha(shape, style.outlineWidth / 2) : QImage();
    QImage picture = blankPicture(lines.canvas.width(), lines.canvas.height());
    QPainter painter(&picture);
    // The outline casts the shadow when there is one, else the picture itself.
    drawBackdrop(painter, lines, fontSize, style.outline ? outline : shape);
    if (style.outline)
        painter.drawImage(QPointF(0, 0), tinted(outline, qColor(*style.outline), 1));
    painter.drawImage(QPointF(0, 0), face);
    painter.end();
    return picture;
}

} // namespace

bool isEmojiSticker(const EditRecipe::Overlay &overlay)
{
    return overlay.kind == QStringLiteral("sticker") && !overlay.symbol && overlay.text && !overlay.text->isEmpty();
}

std::optional<QSize> TitleRenderer::overlayTextSize(const QString &text, const EditRecipe::Overlay &overlay,
                                                    double fontSize, double maxWidth)
{
    const std::optional<TextLines> lines = layOutText(text, overlay, fontSize, maxWidth);
    if (!lines)
        return std::nullopt;
    return lines->canvas;
}

std::optional<QImage> TitleRenderer::drawOverlayText(const QString &text, const EditRecipe::Overlay &overlay,
                                                     double fontSize, double maxWidth)
{
    const std::optional<TextLines> lines = layOutText(text, overlay, fontSize, maxWidth);
    if (!lines)
        return std::nullopt;
    const TextTitleStyle &style = lines->style;
    const QTextLayout &layout = *lines->layout;
    const double margin = lines->margin;
    const int width = lines->canvas.width();
    const int canvasHeightPixels = lines->canvas.height();
    const QFontMetricsF metrics(style.font, lines->device.get());

    if (isEmojiSticker(overlay))
        return drawEmojiPicture(*lines, fontSize);
    // The glyph outlines of every line, placed by the alignment within the text rectangle. They are the laid-out
    // glyphs themselves, in the layout's own fonts and positions, so what is drawn is exactly what was measured.
    QPainterPath glyphs;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const QPointF offset = lineOffset(*lines, line);
        const QPointF origin(offset.x(), margin + line.y() + line.ascent());
        const QList<QGlyphRun> runs = line.glyphRuns();
        for (const QGlyphRun &run : runs) {
            const QRawFont font = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype glyph = 0; glyph < indexes.size() && glyph < positions.size(); ++glyph) {
                QPainterPath outline = font.pathForGlyph(indexes[glyph]);
                outline.translate(offset + positions[glyph]);
                glyphs.addPath(outline);
            }
        }
        if (style.font.underline()) {
            glyphs.addRect(QRectF(origin.x(), origin.y() + metrics.underlinePos(), line.naturalTextWidth(),
                                  std::max(metrics.lineWidth(), 1.0)));
        }
    }
    glyphs.setFillRule(Qt::WindingFill);
    QPainterPath outline;
    if (style.outline) {
        QPainterPathStroker stroker;
        stroker.setWidth(style.outlineWidth);
        stroker.setJoinStyle(Qt::RoundJoin);
        outline = stroker.createStroke(glyphs);
    }

    // The outline casts the shadow when there is one, else the text itself.
    QImage mask;
    if (style.shadow) {
        mask = QImage(width, canvasHeightPixels, QImage::Format_Alpha8);
        mask.fill(0);
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.setPen(Qt::NoPen);
        maskPainter.setBrush(Qt::black);
        maskPainter.drawPath(style.outline ? outline : glyphs);
    }
    QImage picture = blankPicture(width, canvasHeightPixels);
    QPainter painter(&picture);
    drawBackdrop(painter, *lines, fontSize, std::move(mask));
    painter.setPen(Qt::NoPen);
    if (style.outline) {
        painter.setBrush(qColor(*style.outline));
        painter.drawPath(outline);
    }
    painter.setBrush(qColor(style.color));
    painter.drawPath(glyphs);
    painter.end();
    return picture;
}

std::optional<QImage> TitleRenderer::symbolImage(const QString &name, const RGBAColor &color, double pointSize)
{
    const QString key = QStringLiteral("symbol|") + name + QLatin1Char('|') + keyNumber(pointSize) + QLatin1Char('|')
        + hexString(color);
    if (std::optional<QImage> cached = titleCache().find(key))
        return cached;
    std::optional<QImage> drawn = drawSymbolImage(name, color, pointSize);
    if (drawn)
        titleCache().insert(key, *drawn);
    return drawn;
}

std::optional<QImage> TitleRenderer::drawSymbolImage(const QString &name, const RGBAColor &color, double pointSize)
{
    const double drawnSize = pointSize * kSymbolDrawShare;
    if (!(drawnSize > 0) || !(drawnSize <= kLargestSide))
        return std::nullopt;
    const std::shared_ptr<SymbolImages> symbols = symbolDrawing();
    if (!symbols)
        return std::nullopt;
    std::optional<QImage> picture = symbols->draw(name, color, drawnSize);
    if (!picture || !drawable(picture->width(), picture->height()))
        return std::nullopt;
    return picture->convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> TitleRenderer::pictureImage(const QString &path, const EditRecipe::Overlay &overlay,
                                                  RenderSize render)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    const QString fileKey = path + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|')
        + QString::number(file.lastModified().toMSecsSinceEpoch());
    // The scaled picture is kept with the titles: frames that show it take it without scaling it again.
    const QString scaledKey = QStringLiteral("picture|") + fileKey + QLatin1Char('|')
        + keyNumber(overlay.size.value_or(kDefaultPictureShare)) + QLatin1Char('|') + QString::number(render.width);
    if (std::optional<QImage> scaled = titleCache().find(scaledKey))
        return scaled;
    std::optional<QImage> loaded = pictureFileCache().find(fileKey);
    if (!loaded) {
        try {
            loaded = StillLoader::load(path);
        } catch (const std::exception &) {
            return std::nullopt;
        }
        if (!loaded || loaded->isNull())
            return std::nullopt;
        pictureFileCache().insert(fileKey, *loaded);
    }
    const double scale = pictureScale(overlay, render, loaded->width());
    const double width = std::round(loaded->width() * scale);
    const double height = std::round(loaded->height() * scale);
    if (!(width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide))
        return std::nullopt;
    QImage scaled = loaded->scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    titleCache().insert(scaledKey, scaled);
    return scaled;
}

std::optional<QImage> TitleRenderer::overlayImage(const EditRecipe::Overlay &overlay, RenderSize render,
                                                  const QString &picturePath)
{
    if (overlay.symbol) {
        const RGBAColor color = colorFromHex(overlay.color).value_or(RGBAColor{1, 1, 1, 1});
        return symbolImage(*overlay.symbol, color, symbolPointSize(overlay, render));
    }
    if (overlay.text) {
        const TextTitleMetrics metrics = textMetrics(overlay, render);
        return renderOverlayImage(*overlay.text, overlay, metrics.fontSize, metrics.wrapWidth);
    }
    if (overlay.image)
        return pictureImage(picturePath, overlay, render);
    return std::nullopt;
}

bool sameTitleStyle(const EditRecipe::Overlay &first, const EditRecipe::Overlay &second)
{
    // Exact text equality: a differently encoded but equivalent text draws anew, which is only slower.
    return first.text == second.text && first.symbol == second.symbol && first.image == second.image
        && first.size == second.size && first.color == second.color && first.kind == second.kind
        && first.font == second.font && first.bold == second.bold && first.italic == second.italic
        && first.underline == second.underline && first.align == second.align && first.stroke == second.stroke
        && first.strokeWidth == second.strokeWidth && first.background == second.background
        && first.shadow == second.shadow && first.letterSpacing == second.letterSpacing;
}

TitlePicture::TitlePicture(const EditRecipe::Overlay &overlay, RenderSize render, QString picturePath)
    : m_style(styleOf(overlay)), m_render(render), m_picturePath(std::move(picturePath))
{
}

TitlePicture::TitlePicture(QImage image) : m_drawn(std::move(image))
{
}

std::optional<QImage> TitlePicture::image() const
{
    if (m_drawn)
        return m_drawn;
    if (failed())
        return std::nullopt;
    // One drawing at a time: frames drawn in parallel that need the same new title wait for the first, then find
    // its picture in the cache.
    const std::lock_guard lock(m_mutex);
    if (failed())
        return std::nullopt;
    std::optional<QImage> image = TitleRenderer::overlayImage(m_style, m_render, m_picturePath);
    if (!image)
        m_failed.store(true, std::memory_order_release);
    return image;
}

bool TitlePicture::serves(const EditRecipe::Overlay &overlay, RenderSize render, const QString &picturePath) const
{
    return !m_drawn && !failed() && m_render == render && m_picturePath == picturePath
        && sameTitleStyle(m_style, overlay);
}

void TitleRenderer::installSymbolImages(std::shared_ptr<SymbolImages> symbols)
{
    const std::lock_guard lock(symbolMutex());
    installedSymbols() = std::move(symbols);
}

void TitleRenderer::clearCaches()
{
    titleCache().clear();
    pictureFileCache().clear();
}

} // namespace tessary::editlab
