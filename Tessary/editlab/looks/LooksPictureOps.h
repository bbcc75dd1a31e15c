#pragma once

#include "Tessary/editlab/looks/PersonSegmenter.h"
#include "Tessary/editlab/render/PictureOps.h"

namespace tessary::editlab {

// The program's picture services: looks graded through baked lookup tables (LookGrading.h), the catalogue's
// transitions and effects drawn on the compositor's pictures and the in, out and loop animations of pictures and
// titles, the chroma key (PictureMasks.h), the person cut-out of its segmenter and the crop and shape masks as
// coverage. Grain and shake depend on the frame number alone, so the preview and the export draw the same frame.
// Keeps no state of its own (baked looks, .cube and chroma tables and the segmenter's masks live in process-wide
// caches); any thread, several frames at once.
class LooksPictureOps final : public PictureOps {
public:
    // `pixelScale`: the drawn pictures' size over the render size (1 for the export). Without a segmenter, the
    // process's classic one.
    explicit LooksPictureOps(double pixelScale = 1, std::shared_ptr<const PersonSegmenter> segmenter = {});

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
    [[nodiscard]] std::shared_ptr<const PictureOps> atPixelScale(double pixelScale) const override;

    [[nodiscard]] double pixelScale() const { return m_pixelScale; }
    [[nodiscard]] const std::shared_ptr<const PersonSegmenter> &segmenter() const { return m_segmenter; }

private:
    double m_pixelScale;
    std::shared_ptr<const PersonSegmenter> m_segmenter;
};

} // namespace tessary::editlab
