#pragma once

#include "Tessary/editlab/media/VideoFrameSource.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <memory>
#include <vector>

namespace tessary {

// Draws an export frame straight on decoded 8-bit 4:2:0 planes read as BT.709 limited range, never through RGB: a
// clip frame or a straight mix of two, clip frames scaled into rectangles over it, pictures drawn over those. The
// arithmetic is the RGB compositor's carried into YUV, which is a linear form of the same colours: a mix or a
// drawing over gives the same picture but for rounding, without the round trip's chroma filtering. Belongs to one
// thread (it keeps its scalers from frame to frame).
class PlanarComposer final {
public:
    struct Layer {
        DecodedPicture picture;
        // Where the picture is scaled to: even edges, inside the frame.
        QRect placed;
    };
    struct Title {
        QImage image;
        // Where the picture's top left corner lies; off the pixel grid it is sampled bilinearly.
        QPointF topLeft;
        float opacity = 1;
    };

    PlanarComposer();
    ~PlanarComposer();
    PlanarComposer(const PlanarComposer &) = delete;
    PlanarComposer &operator=(const PlanarComposer &) = delete;

    // Whether a picture can take part: 8-bit 4:2:0 with even sides and square pixels, read as BT.709 limited range.
    [[nodiscard]] static bool takes(const DecodedPicture &picture);

    // A new frame with `base`'s size and tags: `base`, or `base` mixed towards `incoming` (of the same size) by
    // `mix` (0…1), then the layers in order, each scaled into its rectangle, opaque, then each title drawn over
    // (premultiplied alpha times its opacity), clipped to the frame. Every picture must be one `takes` holds for.
    // Throws EditLabError::exportError("The frame could not be composed.") for anything else.
    [[nodiscard]] DecodedPicture compose(const DecodedPicture &base, const DecodedPicture *incoming, float mix,
                                         const std::vector<Layer> &layers, const std::vector<Title> &titles);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
