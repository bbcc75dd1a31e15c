// Looks made ready to draw: baked tables, the bounded cache of them, and the look's own vignette.

#include "Tessary/editlab/looks/LookGrading.h"

#include "Tessary/editlab/looks/CubeFiles.h"
#include "Tessary/editlab/looks/EffectPixels.h"
#include "Tessary/editlab/looks/KeptValues.h"
#include "Tessary/editlab/looks/PixelPasses.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace tessary::editlab {

using namespace passes;

namespace {

constexpr std::size_t kCachedLooks = 64;

// The cube's table with its mix folded in: the nodes moved `amount` of the way from the colour they stand for to
// the cube's value (exact under interpolation, as the colour itself interpolates without error).
ColourLut cubeTable(const EditLabLook::Cube &cube, double amount)
{
    ColourLut lut;
    lut.size = int(cube.size);
    lut.nodes.resize(std::size_t(cube.data.size()) * 4);
    const bool whole = amount >= 0.999;
    const float t = float(amount);
    const float step = 1.0f / float(cube.size - 1);
    std::size_t i = 0;
    for (int b = 0; b < lut.size; ++b) {
        for (int g = 0; g < lut.size; ++g) {
            for (int r = 0; r < lut.size; ++r, ++i) {
                const std::array<float, 3> &value = cube.data[qsizetype(i)];
                const float identity[3] = {float(r) * step, float(g) * step, float(b) * step};
                float *node = lut.nodes.data() + i * 4;
                for (int k = 0; k < 3; ++k)
                    node[k] = whole ? value[size_t(k)] : identity[k] + (value[size_t(k)] - identity[k]) * t;
                node[3] = 0;
            }
        }
    }
    return lut;
}

float clampedUnit(float value)
{
    return value > 0 ? (value < 1 ? value : 1.0f) : 0.0f;
}

// The look's values in a fixed order, each number exactly (17 significant digits), for the cache's key.
QString lookKey(const EditRecipe::Look &look)
{
    QStringList parts;
    const auto number = [&parts](const std::optional<double> &value) {
        parts.append(value ? QString::number(*value, 'g', 17) : QStringLiteral("-"));
    };
    const auto text = [&parts](const std::optional<QString> &value) {
        // Texts carry their length, so no text can pass for a separator.
        parts.append(value ? QString::number(value->size()) + QLatin1Char(':') + *value : QStringLiteral("-"));
    };
    number(look.exposure);
    number(look.contrast);
    number(look.saturation);
    number(look.warmth);
    number(look.tint);
    text(look.lut);
    number(look.lutAmount);
    if (look.gain) {
        parts.append(QString::number(look.gain->size()));
        for (const double value : *look.gain)
            parts.append(QString::number(value, 'g', 17));
    } else {
        parts.append(QStringLiteral("-"));
    }
    number(look.brightness);
    number(look.highlights);
    number(look.shadows);
    number(look.hue);
    number(look.fade);
    number(look.vignette);
    number(look.sharpen);
    number(look.grain);
    text(look.style);
    return parts.join(QLatin1Char('|'));
}

// The file's change time in nanoseconds; 0 when it cannot be had.
qint64 changeTime(const QString &path)
{
    struct stat facts {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return 0;
    return qint64(facts.st_mtim.tv_sec) * 1'000'000'000 + qint64(facts.st_mtim.tv_nsec);
}

KeptValues<QString, std::shared_ptr<const BakedLook>> &bakedCache()
{
    static KeptValues<QString, std::shared_ptr<const BakedLook>> cache(kCachedLooks);
    return cache;
}

} // namespace

void vignette(WorkImage &image, double intensity, double radius)
{
    if (image.isEmpty() || intensity == 0 || !(radius > 0))
        return;
    const QRectF extent(image.extent);
    const QPointF centre = extent.center();
    const double halfDiagonal = std::hypot(extent.width(), extent.height()) / 2;
    // The darkening starts a quarter of the way out and is whole at 1.25 half-diagonals for radius 1.6; a larger
    // radius pushes both outwards.
    const double reach = 1.6 / radius / halfDiagonal;
    eachPixel(image, [&](float *p, int x, int y) {
        const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) * reach;
        double t = std::clamp(r - 0.25, 0.0, 1.0);
        t = t * t * (3 - 2 * t);
        const float factor = float(std::max(0.0, 1 - intensity * t));
        for (int c = 0; c < 3; ++c)
            p[c] = std::min(p[c] * factor, p[3]);
    });
}

QString resolvedCubePath(const QString &lut, const QString &baseFolder)
{
    return resolveRecipePath(lut, baseFolder.isEmpty() ? QDir::currentPath() : baseFolder, QDir::homePath());
}

BakedLook bakeLook(const LookSteps &steps, const QString &cubePath)
{
    BakedLook baked;
    baked.sharpness = steps.sharpness;
    baked.vignette = steps.vignette;
    baked.grain = steps.grain;
    std::shared_ptr<const EditLabLook::Cube> cube;
    // An amount of 0 shows only the picture before the LUT.
    if (steps.lut && steps.lut->amount > 0 && !cubePath.isEmpty())
        cube = cachedCube(cubePath);
    const double amount = steps.lut ? steps.lut->amount : 1;
    if (!steps.hasColourSteps()) {
        if (cube)
            baked.cube = cubeTable(*cube, amount);
        return baked;
    }
    if (!cube || steps.hasSpatialSteps()) {
        baked.colour = ColourLut::baked(BakedLook::kTableSize, [&steps](float c[3]) { gradeColour(steps, c); });
        if (cube)
            baked.cube = cubeTable(*cube, amount);
        return baked;
    }
    // Nothing between the two tables: one table of both, at the finer of the two sizes.
    const ColourLut film = cubeTable(*cube, amount);
    const int size = std::max(BakedLook::kTableSize, film.size);
    baked.colour = ColourLut::baked(size, [&steps, &film](float c[3]) {
        gradeColour(steps, c);
        for (int k = 0; k < 3; ++k)
            c[k] = clampedUnit(c[k]);
        film.lookup(c, c);
    });
    return baked;
}

void BakedLook::apply(WorkImage &image, double pixelScale) const
{
    if (image.isEmpty())
        return;
    if (colour)
        applyLut(*colour, image);
    if (sharpness)
        sharpenLuminance(image, *sharpness, pixelScale);
    if (vignette)
        editlab::vignette(image, vignette->intensity, vignette->radius);
    if (grain)
        editlab::grain(image, 0, *grain);
    if (cube)
        applyLut(*cube, image);
}

std::shared_ptr<const BakedLook> cachedBakedLook(const EditRecipe::Look &look, const QString &cubePath)
{
    const QString key = lookKey(look) + QLatin1Char('\n') + cubePath + QLatin1Char('\n')
                      + QString::number(changeTime(cubePath));
    return bakedCache().value(key, [&] { return std::make_shared<const BakedLook>(bakeLook(lookSteps(look), cubePath)); });
}

} // namespace tessary::editlab
