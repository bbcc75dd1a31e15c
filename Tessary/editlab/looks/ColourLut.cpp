/*
 * Fills a cubic colour table from a function and sends colours or whole images through it. `baked`
 * writes the nodes in the order that `lookupQuad` steps through with fixed strides, so the two
 * must change together. `lookup` and `applyLut` share that one interpolation; only `applyLut`
 * clamps the result.
 */
#include "Tessary/editlab/looks/ColourLut.h"

#include "Tessary/editlab/looks/PixelPasses.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

using namespace passes;

ColourLut ColourLut::baked(int size, const std::function<void(float colour[3])> &colour)
{
    ColourLut lut;
    lut.size = size;
    lut.nodes.resize(std::size_t(size) * std::size_t(size) * std::size_t(size) * 4);
    // The size must be at least 2, as size − 1 is the divisor. With 33 nodes the step is 1/32, and
    // the last node lands on 1.
    const float step = 1.0f / float(size - 1);
    float *out = lut.nodes.data();
    for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
            for (int r = 0; r < size; ++r, out += 4) {
                float c[3] = {float(r) * step, float(g) * step, float(b) * step};
                colour(c);
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
                out[3] = 0;
            }
        }
    }
    return lut;
}

namespace {

// Where a value falls between two nodes: the lower node's index and the fraction towards the next.
inline void cell(float value, int size, int &index, float &fraction)
{
    // The index stops at size − 2 so that the next node exists. With 5 nodes, 0.6 scales to 2.4
    // and gives index 2, fraction 0.4; 1.0 gives index 3, fraction 1.
    const float scaled = std::clamp(value, 0.0f, 1.0f) * float(size - 1);
    // Not a number lands on the first node.
    index = scaled > 0 ? std::min(int(scaled), size - 2) : 0;
    fraction = scaled > 0 ? scaled - float(index) : 0.0f;
}

inline Quad mix(Quad a, Quad b, float t)
{
    return a + (b - a) * Quad::all(t);
}

inline Quad lookupQuad(const ColourLut &lut, const float in[3])
{
    int r = 0;
    int g = 0;
    int b = 0;
    float fr = 0;
    float fg = 0;
    float fb = 0;
    cell(in[0], lut.size, r, fr);
    cell(in[1], lut.size, g, fg);
    cell(in[2], lut.size, b, fb);
    // Strides in floats to the next green and the next blue node: 132 and 4356 for 33 nodes.
    const std::size_t dg = std::size_t(lut.size) * 4;
    const std::size_t db = dg * std::size_t(lut.size);
    const float *p = lut.node(r, g, b);
    // Four blends along red, then two along green and one along blue, cover the cell's eight
    // corners.
    const Quad c00 = mix(Quad::load(p), Quad::load(p + 4), fr);
    const Quad c10 = mix(Quad::load(p + dg), Quad::load(p + dg + 4), fr);
    const Quad c01 = mix(Quad::load(p + db), Quad::load(p + db + 4), fr);
    const Quad c11 = mix(Quad::load(p + db + dg), Quad::load(p + db + dg + 4), fr);
    return mix(mix(c00, c10, fg), mix(c01, c11, fg), fb);
}

} // namespace

void ColourLut::lookup(const float in[3], float out[3]) const
{
    // A store writes four floats while `out` has room for three.
    float result[4];
    lookupQuad(*this, in).store(result);
    std::copy(result, result + 3, out);
}

void applyLut(const ColourLut &lut, WorkImage &image)
{
    if (lut.size < 2 || image.isEmpty())
        return;
    eachPixel(image, [&](float *p, int, int) {
        const float alpha = p[3];
        if (!(alpha > 0))
            return;
        const float inverse = 1 / alpha;
        // The image holds colour multiplied by alpha, but the table expects straight values: red
        // 0.25 at alpha 0.5 is looked up as 0.5 and multiplied back afterwards.
        const float straight[3] = {p[0] * inverse, p[1] * inverse, p[2] * inverse};
        float out[4];
        lookupQuad(lut, straight).store(out);
        for (int k = 0; k < 3; ++k) {
            // std::clamp keeps not a number; the comparisons below send it to 0.
            const float v = out[k] > 0 ? (out[k] < 1 ? out[k] : 1.0f) : 0.0f;
            p[k] = v * alpha;
        }
    });
}

} // namespace tessary::editlab
