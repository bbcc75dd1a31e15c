/*
 * Routes the compositor's picture calls to the functions that draw or measure, adding what this
 * object holds: the pixel scale and the person segmenter. Looks come baked from the shared cache
 * before they are drawn. Transitions and effects are first worked out as a step for the kind,
 * frame and picture size, then drawn from that step. The members stay as constructed, so another
 * picture size takes a new object from atPixelScale.
 */
#include "Tessary/editlab/looks/LooksPictureOps.h"

#include "Tessary/editlab/looks/EffectMaths.h"
#include "Tessary/editlab/looks/EffectPixels.h"
#include "Tessary/editlab/looks/LookGrading.h"
#include "Tessary/editlab/looks/PictureMasks.h"
#include "Tessary/editlab/looks/PixelPasses.h"

#include <cmath>

namespace tessary::editlab {

// A scale that is NaN, infinite, zero or negative becomes 1, and a null segmenter is replaced, so
// m_segmenter is used without a check.
LooksPictureOps::LooksPictureOps(double pixelScale, std::shared_ptr<const PersonSegmenter> segmenter)
    : m_pixelScale(std::isfinite(pixelScale) && pixelScale > 0 ? pixelScale : 1)
    , m_segmenter(segmenter ? std::move(segmenter) : classicSegmenter())
{
}

void LooksPictureOps::personCutout(WorkImage &image, bool fromFrame) const
{
    // A still has no frame to look for people in; it is drawn whole.
    if (!fromFrame || image.isEmpty())
        return;
    std::optional<PersonMask> mask;
    try {
        mask = m_segmenter->segment(image);
    } catch (...) {
        // A segmenter that throws counts like one that finds nobody: the picture stays as it was.
        return;
    }
    if (mask)
        applyPersonMask(image, *mask);
}

void LooksPictureOps::chromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma) const
{
    applyChromaKey(image, chroma);
}

void LooksPictureOps::look(WorkImage &image, const std::optional<EditRecipe::Look> &look,
                           const QString &baseFolder) const
{
    if (!look || look->isNeutral() || image.isEmpty())
        return;
    const QString cubePath = look->lut ? resolvedCubePath(*look->lut, baseFolder) : QString();
    // The returned pointer lives until apply is done, so the baked look stays valid even if the
    // cache drops it meanwhile.
    cachedBakedLook(*look, cubePath)->apply(image, m_pixelScale);
}

PictureOps::Coverage LooksPictureOps::crop(const std::optional<QList<double>> &crop, const QRectF &extent) const
{
    return cropCoverage(crop, extent);
}

PictureOps::Coverage LooksPictureOps::mask(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                           RenderSize frame) const
{
    return maskCoverage(mask, extent, frame);
}

AnimationPose LooksPictureOps::animate(const std::optional<EditRecipe::Animation> &intro,
                                       const std::optional<EditRecipe::Animation> &outro,
                                       const std::optional<EditRecipe::Animation> &loop, double time,
                                       double duration) const
{
    return combinedPose(intro, outro, loop, time, duration);
}

void LooksPictureOps::transition(const QString &kind, const WorkImage &from, const WorkImage &to, qint64 frame,
                                 double progress, WorkImage &into) const
{
    drawTransition(transitionStep(kind, progress, frame, into.extent.size(), m_pixelScale), from, to, into);
}

std::optional<float> LooksPictureOps::straightMix(const QString &kind, qint64 frame, double progress,
                                                  QSize size) const
{
    // Takes the same inputs as the step in transition, so both agree on kind and amount; a kind
    // other than dissolve yields none.
    const TransitionStep step = transitionStep(kind, progress, frame, size, m_pixelScale);
    if (step.kind != TransitionKind::dissolve)
        return std::nullopt;
    return passes::dissolveAmount(step.amount);
}

void LooksPictureOps::effect(const QString &kind, WorkImage &canvas, qint64 frame, double intensity,
                             double elapsed) const
{
    applyEffect(effectStep(kind, frame, intensity, elapsed, canvas.extent.size(), m_pixelScale), canvas, m_pixelScale);
}

std::shared_ptr<const PictureOps> LooksPictureOps::atPixelScale(double pixelScale) const
{
    // Scales multiply: 0.5 asked of an object at 0.5 gives 0.25. The segmenter is shared, not made
    // anew.
    return std::make_shared<LooksPictureOps>(m_pixelScale * pixelScale, m_segmenter);
}

} // namespace tessary::editlab
