/*
 * Looks symbol names up in a map read once from the program's resources and draws their SVG glyphs
 * in one colour. Icons hold only a path and a way to find their tint, and an engine renders the
 * glyph anew at each paint or pixmap request, so they follow a change of appearance. Pictures and
 * direct painting skip the icon engine and use the same glyph renderer with a colour given by the
 * caller. That renderer draws the SVG first and then replaces its colours, keeping the coverage.
 */
#include "Tessary/ui/Symbols.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/UiResources.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <functional>
#include <map>

Q_LOGGING_CATEGORY(lcUi, "tessary.ui")

namespace tessary {

namespace {

// The map is built inside the initialisation of a function static, which C++ runs once even when
// threads race for it, and it is only read after that, so lookups need no lock. If the table
// cannot be opened, the map stays empty for the rest of the process.
const std::map<QString, QString> &symbolMap()
{
    static const std::map<QString, QString> map = [] {
        // Comes before the open, since the table is itself read from a resource path.
        ensureUiResources();
        std::map<QString, QString> rows;
        QFile file(QStringLiteral(":/symbols/symbols.tsv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return rows;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList columns = line.split(u'\t');
            // A row without exactly two columns is skipped, and of two rows with the same name the
            // first one counts, as emplace does not overwrite.
            if (columns.size() == 2)
                rows.emplace(columns[0], QStringLiteral(":/symbols/") + columns[1]);
        }
        return rows;
    }();
    return map;
}

// An SVG glyph drawn in `color` into a transparent picture of `size` pixels, its proportions kept and centred; any
// thread. An empty size or a file that is not a picture gives a picture with nothing in it.
QImage renderGlyph(const QString &path, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size.isEmpty())
        return image;
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return image;
    QSizeF glyph = renderer.defaultSize();
    // A picture that states no size of its own is stretched over the whole area.
    if (glyph.isEmpty())
        glyph = QSizeF(size);
    // A 24 x 12 glyph in a 48 x 48 picture grows to 48 x 24 and is drawn 12 pixels from the top.
    glyph.scale(QSizeF(size), Qt::KeepAspectRatio);
    {
        // The block ends this painter before the image goes on to be tinted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF((size.width() - glyph.width()) / 2, (size.height() - glyph.height()) / 2,
                                      glyph.width(), glyph.height()));
    }
    return tintedImage(image, color);
}

// The tint of a glyph in an appearance; none for the primary colour.
using SymbolTint = std::function<std::optional<QColor>(ColorScheme)>;

// Draws an SVG glyph in the colour of the mode it is asked for, in the appearance in use at that moment.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString path, SymbolTint tint)
        : m_path(std::move(path))
        , m_tint(std::move(tint))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rect is in logical units and the glyph is rendered in device pixels: at a ratio of 2
        // a 16 x 16 rect gets a 32 x 32 picture, drawn back into 16 x 16.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QImage image = render(rect.size() * ratio, mode, state);
        painter->drawImage(QRectF(rect), image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return QPixmap::fromImage(render(size, mode, state));
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_path, m_tint); }
    QString key() const override { return QStringLiteral("tessary-symbol"); }
    // QIcon::name returns this, and TessaryStyle's label drawing tests its prefix to decide
    // whether to recolour the icon.
    QString iconName() override { return QLatin1String(kTemplateIconPrefix) + m_path; }

private:
    QImage render(const QSize &size, QIcon::Mode mode, QIcon::State) const
    {
        const ColorScheme scheme = Appearance::instance().colorScheme();
        return renderGlyph(m_path, size, symbolColor(mode, scheme, m_tint ? m_tint(scheme) : std::nullopt));
    }

    QString m_path;
    SymbolTint m_tint;
};

QIcon makeSymbolIcon(const QString &name, SymbolTint tint)
{
    std::optional<QString> path = symbolResourcePath(name);
    if (!path) {
        // Shared by all calls and without a lock, so this function belongs to one thread;
        // symbolPicture and paintSymbol, which may run on others, do not come here.
        static QSet<QString> warned;
        if (!warned.contains(name)) {
            warned.insert(name);
            qCWarning(lcUi) << "unknown symbol" << name;
        }
        path = symbolResourcePath(QString::fromLatin1(kMissingSymbolName));
    }
    // Should the fallback have no path either, the icon gets an empty one and draws nothing.
    return QIcon(new SymbolIconEngine(path.value_or(QString()), std::move(tint)));
}

} // namespace

QStringList symbolNames()
{
    QStringList names;
    // The map iterates in key order, which is what sorts the names.
    for (const auto &[name, path] : symbolMap())
        names.append(name);
    return names;
}

bool hasSymbol(const QString &name)
{
    return symbolMap().contains(name);
}

std::optional<QString> symbolResourcePath(const QString &name)
{
    const auto &map = symbolMap();
    const auto found = map.find(name);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

QColor symbolColor(QIcon::Mode mode, ColorScheme scheme, const std::optional<QColor> &tint)
{
    if (mode == QIcon::Disabled)
        return tertiaryColor(scheme);
    return tint.value_or(primaryColor(scheme));
}

QIcon symbolIcon(const QString &name)
{
    // An empty tint function makes the engine pass no tint, which symbolColor turns into the
    // primary colour.
    return makeSymbolIcon(name, {});
}

QIcon symbolIcon(const QString &name, const QColor &tint)
{
    return makeSymbolIcon(name, [tint](ColorScheme) -> std::optional<QColor> { return tint; });
}

QIcon symbolIcon(const QString &name, SymbolTone tone)
{
    return makeSymbolIcon(name, [tone](ColorScheme scheme) -> std::optional<QColor> {
        switch (tone) {
        case SymbolTone::primary: return primaryColor(scheme);
        case SymbolTone::secondary: return secondaryColor(scheme);
        case SymbolTone::tertiary: return tertiaryColor(scheme);
        }
        // Reached only by a value outside the enum; the glyph then takes the primary colour.
        return std::nullopt;
    });
}

std::optional<QImage> symbolPicture(const QString &name, const QColor &color, int side)
{
    constexpr int kLargestSide = 8192;
    const std::optional<QString> path = symbolResourcePath(name);
    if (!path || side < 1 || side > kLargestSide)
        return std::nullopt;
    // renderGlyph would answer an unreadable picture with a blank image, so validity is tested
    // first to give the caller none instead.
    if (!QSvgRenderer(*path).isValid())
        return std::nullopt;
    QImage image = renderGlyph(*path, QSize(side, side), color);
    // Null when the pixels could not be allocated; at the largest side they take 8192 x 8192 x 4
    // bytes, 256 MiB.
    if (image.isNull())
        return std::nullopt;
    return image;
}

void paintSymbol(QPainter &painter, const QString &name, const QColor &color, const QRect &rect)
{
    const std::optional<QString> path = symbolResourcePath(name);
    if (!path || rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(QRectF(rect), renderGlyph(*path, rect.size() * ratio, color));
}

QImage tintedImage(const QImage &image, const QColor &color)
{
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn multiplies the colour by the alpha already there: a pixel half covered ends as
    // `color` at half its alpha, and an empty pixel stays empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

} // namespace tessary
