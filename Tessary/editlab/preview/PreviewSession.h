#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/AudioMix.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "Tessary/editlab/render/EditLabFramePlan.h"
#include "Tessary/editlab/render/EditRenderer.h"
#include "Tessary/editlab/render/PictureOps.h"
#include "Tessary/editlab/render/RenderSize.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary::editlab {

// The source frames of a session's pictures. The program decodes the clips; tests give level-coded pictures.
class PreviewFrameReader {
public:
    virtual ~PreviewFrameReader() = default;

    // The frames shown at `time`, each within `tolerance` of its exact source time (0: exact).
    [[nodiscard]] virtual SourceFrames frames(const EditLabFramePlan::Content &content, Ticks time,
                                              Ticks tolerance) = 0;
    // The frames last decoded for what is shown at `time`, decoding only those never decoded.
    [[nodiscard]] virtual SourceFrames keptFrames(const EditLabFramePlan::Content &content, Ticks time) = 0;
    // The first time at or after `time` where reading the frames seeks and decodes one per clip; none when not known.
    [[nodiscard]] virtual std::optional<Ticks> keyFrameAtOrAfter(const EditLabFramePlan::Content &content, Ticks time)
    {
        (void)content;
        (void)time;
        return std::nullopt;
    }
};

// The picture services at preview size: values in pixels (the blur of an animation, the radii and cells of
// transitions and effects) are scaled by the preview's height over the film's, so a smaller picture looks like the
// film, not like a stronger effect. The person cut-out (tens of milliseconds a frame) runs on one worker thread of
// its own: a frame is drawn with the newest mask finished for a picture of its size, its own when that is done,
// and the worker takes up the newest frame still waiting.
class PreviewPictureOps final : public PictureOps {
public:
    // `masked` is called on the worker's thread each time it finishes the mask of a frame.
    PreviewPictureOps(std::shared_ptr<const PictureOps> ops, double pixelScale, std::function<void()> masked = {});
    ~PreviewPictureOps() override;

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
    void effect(const QString &kind, WorkImage &canvas, qint64 frame, double intensity, double elapsed) const override;

private:
    struct CutoutWorker;

    std::shared_ptr<const PictureOps> m_ops;
    double m_pixelScale;
    std::unique_ptr<CutoutWorker> m_cutout;
};

// The clips themselves, through the export's frame reader, with two decoder threads each, at the sizes of the
// timeline's visuals.
[[nodiscard]] std::unique_ptr<PreviewFrameReader> clipFrameReader(const EditRenderer::Timeline &timeline);

// One playable state of the preview: a timeline, its live frame plan at preview size and its mix. Built off the GUI
// thread and swapped in whole; afterwards only the plan's content (adopted under its lock) and the mix (on the GUI
// thread) change.
struct PreviewSession {
    EditRecipe recipe;
    QString baseFolder;
    EditRenderer::Timeline timeline;
    std::shared_ptr<EditLabFramePlan> plan;
    AudioMixDescription mix;
    RenderSize size;
    int frameRate = 30;
    std::shared_ptr<const EditLabCompositor> compositor;
    std::unique_ptr<PreviewFrameReader> reader;
    // The reader belongs to one thread at a time: the readiness check first, then the render thread.
    std::mutex readerMutex;

    [[nodiscard]] double duration() const { return secondsFromTicks(timeline.duration); }
    // The frame at `time`: decoded within `tolerance`, or from the kept frames. Throws what the reader or the
    // compositor throws.
    [[nodiscard]] QImage compose(Ticks time, Ticks tolerance, bool kept);
    // The two halves of it, for a caller that decodes the next frame while it draws this one.
    [[nodiscard]] SourceFrames sourcesAt(Ticks time, Ticks tolerance, bool kept);
    [[nodiscard]] QImage draw(Ticks time, const SourceFrames &sources) const;
    // The reader's, for the content at `time`.
    [[nodiscard]] std::optional<Ticks> keyFrameAtOrAfter(Ticks time);
};

// The timeline with its pictures no larger than a preview of `preview` needs: each visual's size (and with it its
// stored rotation) scaled down to what fills the preview, stills scaled with it. Clip frames are then decoded at
// that size, so a 1080p clip drawn at 720p never passes through the compositor at full size.
[[nodiscard]] EditRenderer::Timeline previewTimeline(EditRenderer::Timeline timeline, RenderSize preview);

// The largest preview picture: the film's frame shape within the view's pixels and within 1280 × 720.
inline constexpr QSize kLargestPreview{1280, 720};
[[nodiscard]] RenderSize previewSizeOf(RenderSize render, QSize viewPixels);

} // namespace tessary::editlab
