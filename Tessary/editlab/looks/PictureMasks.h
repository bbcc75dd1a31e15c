#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/PictureOps.h"
#include "Tessary/editlab/render/RenderSize.h"
#include "Tessary/editlab/render/WorkImage.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tessary::editlab {

// The chroma key's table: 32³ nodes over straight sRGB (red fastest, then green, then blue), each the premultiplied
// colour that stays of that colour (red, green and blue times k, and k, where k = 0 removes the colour).
struct ChromaCube {
    static constexpr int kSize = 32;
    std::vector<float> nodes;

    [[nodiscard]] const float *node(int r, int g, int b) const
    {
        return nodes.data() + ((std::size_t(b) * kSize + std::size_t(g)) * kSize + std::size_t(r)) * 4;
    }
};

// The key's settings as the table is built from them: intensity clamped to 0.02…1 (0.4 when missing), edge width
// ("shadow") to 0.01…1 (0.2 when missing). None when the colour text is no readable colour.
struct ChromaSettings {
    double red = 0;
    double green = 0;
    double blue = 0;
    double intensity = 0.4;
    double shadow = 0.2;
    // The colour text exactly as stored, then the two clamped values in their shortest exact decimal form.
    QString key;
};
[[nodiscard]] std::optional<ChromaSettings> chromaSettings(const EditRecipe::Chroma &chroma);

// The table of the settings (no cache).
[[nodiscard]] ChromaCube buildChromaCube(const ChromaSettings &settings);
// The table of the key, from the process-wide cache of the 16 tables used last (built outside its lock, so two
// threads may build the same table at once; either answer is the same table). None for an unreadable colour.
[[nodiscard]] std::shared_ptr<const ChromaCube> cachedChromaCube(const EditRecipe::Chroma &chroma);
// The keys the cache holds, the one used last first.
[[nodiscard]] QStringList cachedChromaKeys();
inline constexpr std::size_t kCachedChromaCubes = 16;

// Every pixel's straight colour through the table by trilinear interpolation, the result times the pixel's alpha.
// A missing key or an unreadable colour leaves the picture unchanged.
void applyChromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma);

// The crop of a picture lying on `extent` (y down): [left, top, right, bottom] as fractions of the picture, the kept
// rectangle starting at the top-left corner moved by left and top, at least 1 % of the picture each way. Each frame
// point gets the part of its pixel inside the rectangle. Empty (all of the picture stays) unless the list holds
// exactly four finite numbers of which one exceeds 0.001.
[[nodiscard]] PictureOps::Coverage cropCoverage(const std::optional<QList<double>> &crop, const QRectF &extent);

// The shape mask of a picture lying on `extent`, sized by the render size, centred on the extent's centre moved by
// x and y render sizes (y down), turned clockwise by `rotation` degrees. "circle" fills its width × height box with
// an ellipse, "linear" keeps everything below a line through the centre, "mirror" a band `height` tall and endless
// across; any other kind a rectangle. The feather (0…1 of a quarter of the shorter render side; 0.1 when missing)
// softens the edge. Empty when there is no mask or the extent is empty or not finite.
[[nodiscard]] PictureOps::Coverage maskCoverage(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                                RenderSize render);

// The soft edge of the masks at height c (y up) and ramp width w, centred on the line: 1 below the line with
// `keepBelow`, above it otherwise, straight between.
[[nodiscard]] double softEdge(bool keepBelow, double c, double w, double y);

} // namespace tessary::editlab
