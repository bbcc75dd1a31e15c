#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/RenderSize.h"
#include "Tessary/editlab/render/WorkImage.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary::editlab {

// What an item's animations do at one moment: offsets (fractions of the frame, +y down), a scale factor, a
// rotation in degrees (clockwise), an opacity factor, a blur radius in pixels and a reveal fraction (at most 1).
struct AnimationPose {
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;
    double blur = 0;
    double reveal = 1;

    bool operator==(const AnimationPose &) const = default;
};

// The picture services of the looks, effects and captions subsystem as the compositor calls them, in drawing
// order. Every call changes only its own image argument and never fails.
class PictureOps {
public:
    // How much of a picture stays at a frame point (0…1); empty when all of it stays.
    using Coverage = std::function<float(double x, double y)>;

    virtual ~PictureOps() = default;

    // Keeps only the person; `fromFrame` is false for a still, which comes back unchanged.
    virtual void personCutout(WorkImage &image, bool fromFrame) const = 0;
    virtual void chromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma) const = 0;
    // A missing or neutral look leaves the image unchanged; a grade keeps the image's extent.
    virtual void look(WorkImage &image, const std::optional<EditRecipe::Look> &look,
                      const QString &baseFolder) const = 0;
    // The crop and the mask of a placed picture: `extent` is where the oriented picture lies in the frame, and the
    // coverage is asked at frame points before the picture's motion.
    [[nodiscard]] virtual Coverage crop(const std::optional<QList<double>> &crop, const QRectF &extent) const = 0;
    [[nodiscard]] virtual Coverage mask(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                        RenderSize frame) const = 0;
    // `time` seconds after the item began, of `duration` seconds.
    [[nodiscard]] virtual AnimationPose animate(const std::optional<EditRecipe::Animation> &intro,
                                                const std::optional<EditRecipe::Animation> &outro,
                                                const std::optional<EditRecipe::Animation> &loop, double time,
                                                double duration) const = 0;
    // Draws the transition from `from` to `to` (both the whole frame) into `into`. The progress may lie outside
    // 0…1; the service clamps it.
    virtual void transition(const QString &kind, const WorkImage &from, const WorkImage &to, qint64 frame,
                            double progress, WorkImage &into) const = 0;
    // The share of `to` when that transition, at that moment and frame `size`, is one straight mix of the two
    // whole frames (which any linear form of their colours, such as a decoder's YUV, can draw as well); none when it
    // draws anything else.
    [[nodiscard]] virtual std::optional<float> straightMix(const QString &kind, qint64 frame, double progress,
                                                           QSize size) const;
    // The effect on the whole frame, `elapsed` seconds after the effect began; the intensity is clamped to 0…1.
    virtual void effect(const QString &kind, WorkImage &canvas, qint64 frame, double intensity,
                        double elapsed) const = 0;

    // The same services drawing transitions and effects on a picture `pixelScale` times the render size (the
    // preview's): the sizes they give in render pixels (blur radii, cells) scale with it. None when nothing they
    // draw has such a size.
    [[nodiscard]] virtual std::shared_ptr<const PictureOps> atPixelScale(double pixelScale) const;
};

// Until the looks and effects land: pictures unchanged, no crop or mask, no animation, every transition a dissolve
// (straight mix of the two frames at the clamped progress), no effect.
class NeutralPictureOps final : public PictureOps {
public:
    void personCutout(WorkImage &image, bool fromFrame) const override;
    void chromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma) const override;
    void look(WorkImage &image, const std::optional<EditRecipe::Look> &look, const QString &baseFolder) const override;
    [[nodiscard]] Coverage crop(const std::optional<QList<double>> &crop, const QRectF &extent) const override;
    [[nodiscard]] Coverage mask(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                RenderSize frame) const override;
    [[nodiscard]] AnimationPose animate(const std::optional<EditRecipe::Animation> &intro,
                                        const std::optional<EditRecipe::Animation> &outro,
                                        const std::optional<EditRecipe::Animation> &loop, double time,
                                        double duration) const override;
    void transition(const QString &kind, const WorkImage &from, const WorkImage &to, qint64 frame, double progress,
                    WorkImage &into) const override;
    [[nodiscard]] std::optional<float> straightMix(const QString &kind, qint64 frame, double progress,
                                                   QSize size) const override;
    void effect(const QString &kind, WorkImage &canvas, qint64 frame, double intensity, double elapsed) const override;
};

} // namespace tessary::editlab
