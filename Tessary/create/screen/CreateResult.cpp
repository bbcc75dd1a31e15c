/*
 * Pure functions that turn a run's state, its pending work and the known assets into what the
 * panel shows. Nothing is kept between calls, and the time and language come in as arguments, so
 * equal inputs give equal answers. createResult picks the asset; resultAspectRatio and previewFace
 * then read its shape and its picture, and previewHeight turns such a ratio into a height.
 */
#include "Tessary/create/screen/CreateResult.h"

#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/ui/AspectRatio.h"

#include <algorithm>
#include <cmath>

namespace tessary::createresult {

RunPanel runPanel(const GenerationState &state)
{
    using Case = GenerationState::Case;
    switch (state.which) {
    case Case::preparing:
    case Case::quoting:
    case Case::running:
        return RunPanel::progress;
    case Case::failed:
        return RunPanel::failure;
    case Case::needsConfirmation:
    case Case::idle:
    case Case::completed:
        break;
    }
    return RunPanel::none;
}

QString progressText(const QString &message, const std::vector<PendingGeneration> &pending, CreationKind draftKind,
    const QDateTime &now, const QString &language)
{
    // Storyboard work is passed over, so a film scene of the same kind does not lend its start
    // time to this line.
    const auto first = std::find_if(pending.begin(), pending.end(), [draftKind](const PendingGeneration &each) {
        return each.kind == draftKind && !each.storyboardTarget;
    });
    if (first == pending.end())
        return message;
    return message + QStringLiteral(" · ") + formatElapsed(first->createdAt, now) + QStringLiteral(" · ")
        + usualDurationText(first->kind, language);
}

std::optional<QString> readyHint(CreationKind draftKind, bool announcesReady)
{
    if (!announcesReady)
        return std::nullopt;
    return draftKind == CreationKind::video ? QStringLiteral("We'll let you know when the video is ready.")
                                            : QStringLiteral("We'll let you know when it is ready.");
}

std::optional<GeneratedAsset> createResult(bool filmsPage, const std::optional<QUuid> &resultID,
    const std::vector<GeneratedAsset> &assets, CreationKind draftKind)
{
    if (filmsPage || !resultID)
        return std::nullopt;
    const auto found = std::find_if(assets.begin(), assets.end(), [&](const GeneratedAsset &asset) { return asset.id == *resultID; });
    if (found == assets.end())
        return std::nullopt;
    MediaKind wanted = MediaKind::audio;
    if (draftKind == CreationKind::image)
        wanted = MediaKind::image;
    else if (draftKind == CreationKind::video)
        wanted = MediaKind::video;
    // A result of another kind is held back, as when the draft has moved from video to image since
    // the run. Music and speech both want audio.
    if (found->kind != wanted)
        return std::nullopt;
    return *found;
}

double resultAspectRatio(const GeneratedAsset &asset)
{
    // A quotient too large to be finite falls through to the ratio text.
    if (asset.pixelWidth && asset.pixelHeight && *asset.pixelWidth > 0 && *asset.pixelHeight > 0
        && std::isfinite(*asset.pixelWidth / *asset.pixelHeight))
        return *asset.pixelWidth / *asset.pixelHeight;
    if (asset.aspectRatio) {
        if (const std::optional<AspectRatio> ratio = parseAspectRatio(*asset.aspectRatio))
            return ratio->value();
    }
    return 16.0 / 9.0;
}

int previewHeight(double ratio, int width)
{
    // Written as !(ratio > 0) so that NaN, which fails every comparison, is replaced as well;
    // rounding NaN or infinity to an integer has no defined result.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 16.0 / 9.0;
    // A width of 400 at 16:9 gives 225, raised to 240; at 1:1 it gives 400, lowered to 380.
    return std::clamp(int(std::lround(width / ratio)), 240, 380);
}

PreviewFace previewFace(const GeneratedAsset &asset)
{
    // One address serves both pictures and clips; a sound ignores it.
    const std::optional<QUrl> url = asset.localURL ? asset.localURL : asset.sourceURL;
    switch (asset.kind) {
    case MediaKind::image:
        if (url)
            return {PreviewFace::Kind::picture, url, {}};
        return {PreviewFace::Kind::placeholder, std::nullopt, QStringLiteral("photo")};
    case MediaKind::video:
        if (url)
            return {PreviewFace::Kind::clip, url, {}};
        return {PreviewFace::Kind::placeholder, std::nullopt, QStringLiteral("play.rectangle")};
    case MediaKind::audio:
        return {PreviewFace::Kind::placeholder, std::nullopt, QStringLiteral("waveform")};
    case MediaKind::unknown:
        break;
    }
    return {PreviewFace::Kind::placeholder, std::nullopt, QStringLiteral("sparkles")};
}

} // namespace tessary::createresult
