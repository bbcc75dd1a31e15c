/*
 * Gives the base class its fallback answers and a neutral set of services that leave pictures as
 * they are. An empty coverage or a default pose means the whole picture stays, unmoved. Only the
 * transition writes pixels, and its mix must stay equal to the share straightMix reports.
 */
#include "Tessary/editlab/render/PictureOps.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

std::shared_ptr<const PictureOps> PictureOps::atPixelScale(double) const
{
    return nullptr;
}

std::optional<float> PictureOps::straightMix(const QString &, qint64, double, QSize) const
{
    // No share is the fallback, so a subclass drawing more than a plain mix need not override
    // this.
    return std::nullopt;
}

std::optional<float> NeutralPictureOps::straightMix(const QString &, qint64, double progress, QSize) const
{
    // std::clamp passes NaN through, so NaN becomes 0 first; 1.3 gives 1.
    return float(std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0));
}

void NeutralPictureOps::personCutout(WorkImage &, bool) const {}

void NeutralPictureOps::chromaKey(WorkImage &, const std::optional<EditRecipe::Chroma> &) const {}

void NeutralPictureOps::look(WorkImage &, const std::optional<EditRecipe::Look> &, const QString &) const {}

PictureOps::Coverage NeutralPictureOps::crop(const std::optional<QList<double>> &, const QRectF &) const
{
    return {};
}

PictureOps::Coverage NeutralPictureOps::mask(const std::optional<EditRecipe::Mask> &, const QRectF &,
                                             RenderSize) const
{
    return {};
}

AnimationPose NeutralPictureOps::animate(const std::optional<EditRecipe::Animation> &,
                                         const std::optional<EditRecipe::Animation> &,
                                         const std::optional<EditRecipe::Animation> &, double, double) const
{
    return {};
}

void NeutralPictureOps::transition(const QString &, const WorkImage &from, const WorkImage &to, qint64,
                                   double progress, WorkImage &into) const
{
    const float mix = float(std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0));
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // All three rows start at the left edge of `into` and run its width, so `from` and
            // `to` must cover its extent.
            float *out = into.at(into.extent.left(), y);
            const float *a = from.at(into.extent.left(), y);
            const float *b = to.at(into.extent.left(), y);
            // With a = 0.2, b = 0.6 and mix = 0.25 this writes 0.3.
            for (std::size_t i = 0; i < into.rowFloats(); ++i)
                out[i] = a[i] + (b[i] - a[i]) * mix;
        }
    });
}

void NeutralPictureOps::effect(const QString &, WorkImage &, qint64, double, double) const {}

} // namespace tessary::editlab
