#include "Tessary/music/creation/MusicInspoRules.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

bool isKind(const QMimeType &type, QLatin1String family)
{
    if (!type.isValid())
        return false;
    if (type.name().startsWith(family))
        return true;
    const QStringList parents = type.allAncestors();
    return std::any_of(parents.begin(), parents.end(), [&](const QString &parent) { return parent.startsWith(family); });
}

} // namespace

const char *inspoLimitNotice(MusicInspo::Kind kind)
{
    switch (kind) {
    case MusicInspo::Kind::image:
        return kInspoPicturesFullNotice;
    case MusicInspo::Kind::video:
        return kInspoVideoFullNotice;
    case MusicInspo::Kind::audio:
        return kInspoAudioFullNotice;
    }
    return kInspoPicturesFullNotice;
}

const QStringList &inspoFileTypes(bool audio)
{
    static const QStringList sounds{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"),
        QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("oga"),
        QStringLiteral("aif"), QStringLiteral("aiff")};
    static const QStringList pictures{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("mp4"),
        QStringLiteral("m4v"), QStringLiteral("mov"), QStringLiteral("webm"), QStringLiteral("mkv")};
    return audio ? sounds : pictures;
}

std::optional<MusicInspo::Kind> inspoFileKind(const QString &path, bool audio)
{
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
    if (audio)
        return isKind(type, QLatin1String("audio/")) ? std::optional(MusicInspo::Kind::audio) : std::nullopt;
    if (isKind(type, QLatin1String("video/")))
        return MusicInspo::Kind::video;
    if (isKind(type, QLatin1String("image/")))
        return MusicInspo::Kind::image;
    return std::nullopt;
}

std::optional<const char *> inspoFileRefusal(const std::optional<MusicInspo::Kind> &kind,
    const std::optional<double> &seconds, const std::vector<MusicInspo> &list)
{
    if (!kind)
        return kInspoUnreadableNotice;
    if (!MusicInspo::canAdd(*kind, list))
        return inspoLimitNotice(*kind);
    if (*kind == MusicInspo::Kind::image)
        return std::nullopt;
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return kInspoUnreadableNotice;
    if (*kind == MusicInspo::Kind::video)
        return *seconds > kLongestInspoVideo ? std::optional(kInspoVideoTooLongNotice) : std::nullopt;
    if (*seconds < kShortestInspoAudio || *seconds > kLongestInspoAudio)
        return kInspoAudioLengthNotice;
    return std::nullopt;
}

std::optional<QUrl> inspoAddress(const GeneratedAsset &asset)
{
    for (const std::optional<AssetLink> &address : {asset.sourceURL, asset.downloadURL}) {
        if (address && address->isValid() && address->scheme().compare(u"https", Qt::CaseInsensitive) == 0
            && !address->host().isEmpty())
            return address;
    }
    return std::nullopt;
}

std::optional<LibraryInspo> libraryInspo(const GeneratedAsset &asset)
{
    const std::optional<QUrl> address = inspoAddress(asset);
    if (!address)
        return std::nullopt;
    LibraryInspo inspo;
    inspo.kind = asset.kind == MediaKind::video ? MusicInspo::Kind::video : MusicInspo::Kind::image;
    inspo.url = *address;
    inspo.title = asset.title.isEmpty() ? address->fileName() : asset.title;
    inspo.preview = asset.thumbnailURL;
    if (!inspo.preview && inspo.kind == MusicInspo::Kind::image)
        inspo.preview = address;
    return inspo;
}

std::vector<GeneratedAsset> inspoCandidates(const std::vector<GeneratedAsset> &assets)
{
    std::vector<GeneratedAsset> candidates;
    for (const GeneratedAsset &asset : assets) {
        if ((asset.kind == MediaKind::image || asset.kind == MediaKind::video) && inspoAddress(asset))
            candidates.push_back(asset);
    }
    return candidates;
}

bool isTooLongForInspo(const GeneratedAsset &asset)
{
    return asset.kind == MediaKind::video && asset.duration && std::isfinite(*asset.duration)
        && *asset.duration > kLongestInspoVideo;
}

bool isPickableInspo(const GeneratedAsset &asset)
{
    return (asset.kind == MediaKind::image || asset.kind == MediaKind::video) && inspoAddress(asset)
        && !isTooLongForInspo(asset);
}

QString inspoDurationText(double seconds)
{
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tessary
