#pragma once

#include "Tessary/editlab/render/WorkImage.h"

#include <functional>
#include <vector>

namespace tessary::editlab {

// A 3D colour lookup table over straight sRGB values 0…1: `size`³ nodes, red varying fastest, then green, then
// blue; each node four floats (red, green, blue and one unused, so a node loads at once). Read by trilinear
// interpolation with the input clamped to 0…1; the nodes may hold values beyond 0…1.
struct ColourLut {
    int size = 0;
    std::vector<float> nodes;

    // The table whose node at (r, g, b) / (size − 1) holds `colour` applied to that colour.
    [[nodiscard]] static ColourLut baked(int size, const std::function<void(float colour[3])> &colour);

    [[nodiscard]] const float *node(int r, int g, int b) const
    {
        return nodes.data() + ((std::size_t(b) * std::size_t(size) + std::size_t(g)) * std::size_t(size)
                               + std::size_t(r)) * 4;
    }
    // Trilinear look-up of one colour.
    void lookup(const float in[3], float out[3]) const;
};

// Every pixel's straight colour through the table, clamped to 0…1 (not a number as 0), alpha kept; transparent
// pixels stay. On the compositor's threads.
void applyLut(const ColourLut &lut, WorkImage &image);

} // namespace tessary::editlab
