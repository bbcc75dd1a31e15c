#include "Tessary/editlab/recipe/EditLabMediaKinds.h"

#include <algorithm>
#include <array>

namespace tessary::editlab {

namespace {

// The kinds the picture gate reads and tells whole or cut (readablePictureFileTypes), which every reader of stills
// here goes through.
constexpr std::array kStillImageExtensions = {u"png", u"jpg", u"jpeg", u"heic", u"heif", u"avif", u"gif", u"tiff",
    u"tif", u"webp", u"bmp", u"ppm", u"pgm", u"pbm", u"xpm", u"ico", u"cur", u"wbmp"};
constexpr std::array kMovieExtensions = {u"mp4", u"mov", u"m4v", u"qt"};
constexpr std::array kSoundExtensions = {u"mp3", u"m4a", u"wav", u"aif", u"aiff", u"caf", u"aac", u"flac"};

// The last path component's extension, as a view into `path`; empty without one.
QStringView extensionOf(QStringView path)
{
    // Trailing separators do not start a component of their own ("clips/a.png/" names a.png).
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView component = slash < 0 ? path : path.sliced(slash + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : component.sliced(dot + 1);
}

// Whether `extension` lower-cased is `candidate`, plain lower-case ASCII without a "k". Outside ASCII only the
// Kelvin sign lower-cases to a single ASCII letter ("k"; a dotted capital I gives two characters), so comparing
// ASCII letters alone gives the same answer without a lower-cased copy (a timeline asks this of every item on
// every layout).
bool isExtension(QStringView extension, const char16_t *candidate)
{
    qsizetype i = 0;
    for (; candidate[i]; ++i) {
        if (i >= extension.size())
            return false;
        char16_t c = extension[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != candidate[i])
            return false;
    }
    return i == extension.size();
}

template<std::size_t Count>
bool hasExtension(QStringView path, const std::array<const char16_t *, Count> &extensions)
{
    const QStringView extension = extensionOf(path);
    if (extension.isEmpty())
        return false;
    return std::any_of(extensions.begin(), extensions.end(),
        [&](const char16_t *candidate) { return isExtension(extension, candidate); });
}

} // namespace

QString lowercasedExtension(QStringView path)
{
    return extensionOf(path).toString().toLower();
}

bool isStillImagePath(QStringView path)
{
    return hasExtension(path, kStillImageExtensions);
}

bool isMoviePath(QStringView path)
{
    return hasExtension(path, kMovieExtensions);
}

bool isSoundPath(QStringView path)
{
    return hasExtension(path, kSoundExtensions);
}

} // namespace tessary::editlab
