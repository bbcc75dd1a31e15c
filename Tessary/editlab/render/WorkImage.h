#pragma once

#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

namespace tessary::editlab {

// The compositor's working picture: premultiplied RGBA float in gamma-encoded sRGB, y-down, covering `extent` of
// the frame (or of a source picture's own pixels). Outside the extent it is transparent.
struct WorkImage {
    QRect extent;
    std::vector<float> pixels;

    [[nodiscard]] bool isEmpty() const { return extent.isEmpty(); }
    [[nodiscard]] float *row(int y) { return pixels.data() + std::size_t(y - extent.top()) * rowFloats(); }
    [[nodiscard]] const float *row(int y) const { return pixels.data() + std::size_t(y - extent.top()) * rowFloats(); }
    [[nodiscard]] float *at(int x, int y) { return row(y) + std::size_t(x - extent.left()) * 4; }
    [[nodiscard]] const float *at(int x, int y) const { return row(y) + std::size_t(x - extent.left()) * 4; }
    [[nodiscard]] std::size_t rowFloats() const { return std::size_t(extent.width()) * 4; }
};

// A picture over `extent`, its buffer taken from the pool of released buffers when one is large enough: transparent
// when `cleared`, else holding whatever the buffer held (for a caller that writes every pixel). Throws
// std::bad_alloc when the memory cannot be had.
[[nodiscard]] WorkImage makeWorkImage(QRect extent, bool cleared = true);
// Gives the buffer back to the pool (bounded), so the next frame's pictures allocate nothing.
void releaseWorkImage(WorkImage &&image);

// The picture's pixels premultiplied, placed with its top-left at `origin`.
[[nodiscard]] WorkImage workImageOf(const QImage &image, QPoint origin = {});
// 8-bit premultiplied RGBA of the area (each value rounded, clamped to 0…1 first); outside the image transparent.
[[nodiscard]] QImage imageOf(const WorkImage &image, QRect area);

void fill(WorkImage &image, const float rgba[4]);
// Every value times the factors: red, green, blue, alpha.
void scaleChannels(WorkImage &image, float red, float green, float blue, float alpha);
// Gaussian blur of standard deviation `sigma` pixels inside the extent. `clampEdges` repeats the edge pixels
// outward (the picture keeps hard borders); otherwise the outside counts as transparent. Large radii blur a reduced
// copy and scale it back, which the eye cannot tell from the full one.
void gaussianBlur(WorkImage &image, double sigma, bool clampEdges);

// Runs `band(firstRow, endRow)` over [top, bottom) in bands on the compositor's pool of (cores − 1, at least 1)
// threads; returns when all bands are done.
void forRowBands(int top, int bottom, const std::function<void(int, int)> &band);
// Box averages of factor × factor pixels into an image of `size` (at most the blocks the image has); a block the
// image covers only in part averages the pixels it has.
[[nodiscard]] WorkImage boxReduced(const WorkImage &image, int factor, QSize size);

} // namespace tessary::editlab
