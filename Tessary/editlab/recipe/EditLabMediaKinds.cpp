#include "Tessary/editlab/recipe/EditLabMediaKinds.h"

#include <algorithm>
#include <array>

namespace tessary::editlab {

namespace {

constexpr std::array kStillImageExtensions = {u"png", u"jpg", u"jpeg", u"heic", u"gif", u"tiff", u"webp", u"bmp"};
constexpr std::array kMovieExtensions = {u"mp4", u"mov", u"m4v", u"qt"};
constexpr std::array kSoundExtensions = {u"mp3", u"m4a", u"wav", u"aif", u"aiff", u"caf", u"aac", u"flac"};

template<std::size_t Count>
bool hasExtension(QStringView path, const std::array<const char16_t *, Count> &extensions)
{
    const QString extension = lowercasedExtension(path);
    if (extension.isEmpty())
        return false;
    return std::any_of(extensions.begin(), extensions.end(),
        [&](const char16_t *candidate) { return extension == QStringView(candidate); });
}

} // namespace

QString lowercasedExtension(QStringView path)
{
    // Trailing separators do not start a component of their own ("clips/a.png/" names a.png).
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView component = slash < 0 ? path : path.sliced(slash + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return component.sliced(dot + 1).toString().toLower();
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
