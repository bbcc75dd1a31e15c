/*
 * Registers the font files held in the program's resources with Qt's font database and builds
 * QFont values by family and pixel size. Building a font names a family but registers nothing, so
 * registerBundledFonts has to run first for the bundled files to take part in matching.
 */
#include "Tessary/ui/Fonts.h"

#include "Tessary/ui/UiResources.h"

#include <QFontDatabase>
#include <QResource>

namespace tessary {

QStringList registerBundledFonts()
{
    static const QStringList families = [] {
        ensureUiResources();
        static constexpr const char *files[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
            "Inter-Bold.otf", "LeagueSpartan-ExtraBold.otf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
        QStringList registered;
        for (const char *file : files) {
            // The bytes stored in the program itself, uncompressed, handed over as they lie: the font database and
            // each face read them in place (file-backed pages) instead of copying the file into the heap twice.
            const QResource resource(QStringLiteral(":/fonts/") + QLatin1String(file));
            // fromRawData wraps the bytes without copying them, so they must stay in place as long
            // as the font is in use, as built-in resource data does. Compressed data has to be
            // unpacked and goes by file name instead.
            const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                      reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())))
                : QFontDatabase::addApplicationFont(resource.fileName());
            if (id < 0)
                continue;
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                if (!registered.contains(family))
                    registered.append(family);
            }
        }
        return registered;
    }();
    return families;
}

QFont bundledFont(const char *family, qreal px, QFont::Weight weight)
{
    QFont font(QString::fromLatin1(family));
    // 16 px becomes 12 pt; setPointSizeF keeps fractions, so 13 px gives 9.75 pt.
    font.setPointSizeF(px * 0.75);
    font.setWeight(weight);
    return font;
}

QFont uiFont(qreal px, QFont::Weight weight)
{
    return bundledFont(kInterfaceFontFamily, px, weight);
}

QFont monospaceFont(qreal px, QFont::Weight weight)
{
    QFont font = bundledFont(kMonospaceFontFamily, px, weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont emojiFont(qreal px)
{
    QFont font = uiFont(px);
    // Replaces the single family that uiFont set; the order decides which face is tried first.
    font.setFamilies({QString::fromLatin1(kEmojiFontFamily), QString::fromLatin1(kInterfaceFontFamily)});
    return font;
}

} // namespace tessary
