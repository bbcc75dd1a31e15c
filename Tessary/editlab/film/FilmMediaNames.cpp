/*
 * Derives the names of a film folder's downloads from the scene and the remote address alone,
 * without a look at the disk. The stem from mediaStem names the scene; mediaFileName joins it to
 * the address's fingerprint and extension, so one scene's old and new recordings can lie side by
 * side. No function here keeps state.
 */
#include "Tessary/editlab/film/FilmMediaNames.h"

#include "Tessary/editlab/recipe/EditStudioFilm.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

namespace tessary::editlab::filmbridge {

namespace {

// One decimal digit shorter than the usual FNV-1a offset basis: the names on disk were made with this value.
constexpr quint64 kFingerprintStart = 1469598103934665603ULL;
constexpr quint64 kFingerprintPrime = 1099511628211ULL;
constexpr quint64 kFingerprintModulus = 16777215ULL;
constexpr qsizetype kLongestNameBytes = 255;

} // namespace

quint64 fingerprint(QByteArrayView encodedAddress)
{
    quint64 value = kFingerprintStart;
    for (const char byte : encodedAddress) {
        // The cast to quint8 matters where char is signed: a byte such as 0xC3 would otherwise
        // widen to a negative value and flip the upper 56 bits too.
        value ^= quint64(quint8(byte));
        value *= kFingerprintPrime;
    }
    return value % kFingerprintModulus;
}

quint64 fingerprint(const QUrl &address)
{
    return fingerprint(QByteArrayView(address.toEncoded()));
}

bool isUsableName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    if (name.contains(u'/') || name.contains(QChar(u'\0')))
        return false;
    // Counted in bytes, not characters: 200 letters "é" make 400 bytes and are refused.
    return name.toUtf8().size() <= kLongestNameBytes;
}

QString mediaExtension(const QUrl &address)
{
    const QString path = address.path();
    const QString component = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    // "clip.tar.gz" gives "gz", while ".mov", "clip." and "clip" all give "mp4".
    if (dot <= 0 || dot == component.size() - 1)
        return QStringLiteral("mp4");
    return component.mid(dot + 1);
}

std::optional<QString> mediaStem(SceneMedia media, qint64 position, const QString &uid)
{
    const QString part = uid.left(EditStudioFilm::kSceneIdPrefix);
    if (part.contains(u'/') || part.contains(QChar(u'\0')))
        return std::nullopt;
    const QString prefix = media == SceneMedia::clip ? QStringLiteral("scene-") : QStringLiteral("voice-");
    return prefix + QString::number(sceneNumber(position)) + u'-' + part;
}

QString mediaFileName(const QString &stem, const QUrl &address)
{
    return stem + u'-' + QString::number(fingerprint(address), 16) + u'.' + mediaExtension(address);
}

} // namespace tessary::editlab::filmbridge
