#pragma once

#include "Tessary/editlab/render/WorkImage.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary::editlab {

// How much of each point of a frame belongs to a person (0…255), over the whole frame at its own resolution (it is
// stretched over the frame's extent).
struct PersonMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }
    // The value around a frame point, (0, 0) the top-left corner and (1, 1) the bottom-right, bilinear, 0…1.
    [[nodiscard]] float at(double u, double v) const;
};

// Finds the people of one decoded frame. None when it finds nobody or cannot look; never throws. Any thread,
// several frames at once.
class PersonSegmenter {
public:
    virtual ~PersonSegmenter() = default;
    [[nodiscard]] virtual std::optional<PersonMask> segment(const WorkImage &frame) const = 0;
};

// Never finds anybody: the picture is drawn as if the cut-out were off.
class NullSegmenter final : public PersonSegmenter {
public:
    [[nodiscard]] std::optional<PersonMask> segment(const WorkImage &frame) const override;
};

// People found by OpenCV's built-in people detector (no model file) at most 320 pixels on the longer side, each seed
// box grown by a tenth and cut out by GrabCut in three rounds, the mask opened, closed and feathered. Masks are
// kept per frame content (the same frame of the same file gives the same pixels) for the 256 frames seen last.
// Tens of milliseconds a frame; best with one person standing in front of a plain background.
class ClassicSegmenter final : public PersonSegmenter {
public:
    ClassicSegmenter();
    ~ClassicSegmenter() override;

    [[nodiscard]] std::optional<PersonMask> segment(const WorkImage &frame) const override;

    static constexpr int kLongestSide = 320;
    static constexpr std::size_t kKeptMasks = 256;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

// The one classic segmenter of the process (its kept masks shared by the preview and the export).
[[nodiscard]] std::shared_ptr<const PersonSegmenter> classicSegmenter();

// The frame with everything that is not a person made transparent: each pixel times the mask around it. A missing
// mask leaves the frame unchanged.
void applyPersonMask(WorkImage &frame, const PersonMask &mask);

} // namespace tessary::editlab
