#pragma once

#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/media/PlanarComposer.h"
#include "Tessary/editlab/render/EditLabFramePlan.h"
#include "Tessary/editlab/render/PictureOps.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <map>
#include <memory>
#include <optional>

namespace tessary::editlab {

// The decoded source frames at one output time, by the plan's visual id. A visual without a frame is left out.
using SourceFrames = std::map<int, QImage>;

// Draws every frame of a film, for the export and the preview alike: background, main picture or transition,
// layers with their blend modes, timed looks and effects, the film look and the titles. Holds no state of its own
// besides the picture services; any thread may call it, one frame per call.
class EditLabCompositor final {
public:
    explicit EditLabCompositor(std::shared_ptr<const PictureOps> ops = std::make_shared<NeutralPictureOps>());

    // The frame at `time` from the plan's current content (read once) and the frames of the visuals active then:
    // 8-bit premultiplied RGBA at the plan's render size. Throws EditLabError::exportError("The frame could not be
    // composed.") when a picture buffer cannot be had.
    [[nodiscard]] QImage compose(const EditLabFramePlan &plan, Ticks time, const SourceFrames &sources) const;

    // The frame number handed to transitions and effects: frame rate × seconds, halves away from zero.
    [[nodiscard]] static qint64 frameNumber(int frameRate, double seconds);
    // The main pictures drawn at `time`, in list order: those whose range holds it (end excluded), and the last
    // picture of the list also at its end exactly.
    [[nodiscard]] static QList<qsizetype> activeMain(const QList<EditLabFramePlan::Picture> &main, Ticks time);
    // Progress of the transition from `outgoing` into `incoming`: not clamped; an overlap under 1 ms counts as 1 ms.
    [[nodiscard]] static double transitionProgress(const EditLabFramePlan::Picture &outgoing,
                                                   const EditLabFramePlan::Picture &incoming, Ticks time);
    // A title's alpha `q` seconds after its start (0 outside 0…duration), with its fades; intros held while paused.
    [[nodiscard]] static double titleAlpha(const EditLabFramePlan::Title &title, double q, bool holdIntros);
    // The clip whose decoded frame alone is the frame at `time`, unchanged where it comes at the render size: one
    // main picture of a clip, unrotated and unscaled, without transform, keyframes, look, animation, transition or
    // blurred fill, and nothing else drawn (no layer, filter, effect, look of the film or visible title). The export
    // hands such a frame to the encoder without drawing it.
    [[nodiscard]] static std::optional<int> loneClip(const EditLabFramePlan &plan, Ticks time);
    // A frame made of clip frames at the render size and titles only, which can be drawn straight on the
    // decoders' planes: one main clip, or a straight mix of two; layers of clips at the render size only scaled and
    // moved onto even pixels inside the frame, drawn opaque; titles unturned, unscaled and unanimated.
    struct PlanarLayout {
        struct Layer {
            int visualId = 0;
            QRect placed;
        };
        using Title = PlanarComposer::Title;
        // The clip shown, or the outgoing one of the mix.
        int main = 0;
        // The incoming clip of the mix and its share; 0 without a mix.
        int incoming = 0;
        float mix = 0;
        QList<Layer> layers;
        QList<Title> titles;
    };
    // The layout of the frame at `time` when it is such a frame (nothing else drawn: no look, filter, effect,
    // blend mode, crop, still or other transition); none otherwise. Draws the titles it shows (as a frame would).
    [[nodiscard]] std::optional<PlanarLayout> planarLayout(const EditLabFramePlan &plan, Ticks time) const;
    // 1 for 0.999 and more and for NaN, else at least 0.
    [[nodiscard]] static double effectiveOpacity(double opacity);

private:
    struct Frame;
    // With `uniform` the canvas is not filled yet and stands for that colour everywhere (filled as it is drawn).
    void drawPicture(const Frame &frame, const EditLabFramePlan::Picture &picture, WorkImage &canvas, bool main,
                     const float *uniform = nullptr) const;
    void drawTitle(const Frame &frame, const EditLabFramePlan::Title &title, WorkImage &canvas) const;
    [[nodiscard]] std::optional<QImage> composeUntouched(const Frame &frame) const;
    // The one main picture drawn untouched at `time` with nothing over it; null when anything else is drawn.
    [[nodiscard]] static const EditLabFramePlan::Picture *lonePicture(const EditLabFramePlan::Content &content,
                                                                      Ticks time, bool holdIntros);

    std::shared_ptr<const PictureOps> m_ops;
};

} // namespace tessary::editlab
