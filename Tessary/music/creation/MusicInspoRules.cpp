/*
 * Decides which files and library pieces may join the music form's inspirations and what a refused
 * one is told. A file from disk is turned from the gate's kind into an inspiration kind by
 * inspoKindOf, then inspoFileRefusal checks it against the current list and its measured length. A
 * library piece instead passes through inspoAddress, on which libraryInspo, inspoCandidates and
 * isPickableInspo all rest. The functions keep no state.
 */
#include "Tessary/music/creation/MusicInspoRules.h"


#include <algorithm>
#include <cmath>

namespace tessary {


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

// The single sound kind is wrapped in the flag set so that both arms of the choice have the same
// type.
ChosenFileKinds inspoFileKinds(bool audio)
{
    return audio ? ChosenFileKinds(ChosenFileKind::sound) : ChosenFileKind::picture | ChosenFileKind::video;
}

QStringList inspoFileTypes(bool audio)
{
    return chosenFileTypes(inspoFileKinds(audio));
}

MusicInspo::Kind inspoKindOf(ChosenFileKind kind)
{
    switch (kind) {
    case ChosenFileKind::sound:
        return MusicInspo::Kind::audio;
    case ChosenFileKind::video:
        return MusicInspo::Kind::video;
    case ChosenFileKind::picture:
        break;
    }
    return MusicInspo::Kind::image;
}

std::optional<const char *> inspoFileRefusal(const std::optional<MusicInspo::Kind> &kind,
    const std::optional<double> &seconds, const std::vector<MusicInspo> &list)
{
    if (!kind)
        return kInspoUnreadableNotice;
    // The room in the list is checked before the length, so a full kind gives its own notice even
    // when the length could not be read.
    if (!MusicInspo::canAdd(*kind, list))
        return inspoLimitNotice(*kind);
    if (*kind == MusicInspo::Kind::image)
        return std::nullopt;
    // NaN compares false with everything, so without the finite check it would slip through the
    // range tests below.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return kInspoUnreadableNotice;
    // Exactly 241 s passes; 241.5 s is refused.
    if (*kind == MusicInspo::Kind::video)
        return *seconds > kLongestInspoVideo ? std::optional(kInspoVideoTooLongNotice) : std::nullopt;
    if (*seconds < kShortestInspoAudio || *seconds > kLongestInspoAudio)
        return kInspoAudioLengthNotice;
    return std::nullopt;
}

std::optional<QUrl> inspoAddress(const GeneratedAsset &asset)
{
    // The order matters: the download address is used only when the source address does not
    // qualify.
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
    // A path ending in /a/cover.png gives "cover.png".
    inspo.title = asset.title.isEmpty() ? address->fileName() : asset.title;
    inspo.preview = asset.thumbnailURL;
    // A video without a thumbnail keeps no preview, since its address is a clip and not a picture.
    if (!inspo.preview && inspo.kind == MusicInspo::Kind::image)
        inspo.preview = address;
    return inspo;
}

std::vector<GeneratedAsset> inspoCandidates(const std::vector<GeneratedAsset> &assets)
{
    std::vector<GeneratedAsset> candidates;
    for (const GeneratedAsset &asset : assets) {
        // Videos that are too long stay in, because the picker shows them disabled.
        if ((asset.kind == MediaKind::image || asset.kind == MediaKind::video) && inspoAddress(asset))
            candidates.push_back(asset);
    }
    return candidates;
}

bool isTooLongForInspo(const GeneratedAsset &asset)
{
    // A video of unknown or non-finite length does not count as too long.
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
    // For 241.9 the floor is 241, giving 4 and 1, shown as "4:01". Zero, negative and non-finite
    // lengths show "0:00".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tessary
