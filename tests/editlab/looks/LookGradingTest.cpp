// Looks through the program's picture services: the preset and style catalogue, the numbers each step of the
// grading chain takes from a look, the baked tables against the chain evaluated pixel by pixel, the LUT step's mix,
// and the .cube files behind it (size bound, pipes, one read per path, failures tried again).
#include "Tessary/editlab/looks/CubeFiles.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editlab/looks/LookChain.h"
#include "Tessary/editlab/looks/LookGrading.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/recipe/EditLabMediaJobRules.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sys/stat.h>

namespace tessary::editlab {
namespace {

// Checks look grading from the catalogue's numbers down to single pixels. Small pictures go
// through LooksPictureOps::look, which edits them in place, so tests compare with a second picture
// or with worked values. lookSteps turns a look into optional steps, whose numbers are checked on
// their own before the pixels they lead to. The .cube cases write tables into a temporary folder;
// cachedCube keeps what it has read between calls, so the order of writes, requests and deletions
// there matters.
constexpr int kSide = 24;

// Every straight colour of a coarse grid and the points between, opaque, on a kSide × kSide picture (with a few
// half-transparent pixels).
WorkImage rampImage()
{
    // The extent starts at (3, 5) so that code assuming a zero origin shows up.
    WorkImage image = makeWorkImage(QRect(3, 5, kSide, kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float *p = image.at(3 + x, 5 + y);
            const float r = float(x) / (kSide - 1);
            const float g = float(y) / (kSide - 1);
            // 7 shares no factor with 24, so along a row blue takes 24 different values, out of
            // step with red. At x = 1, y = 1 it is (7 + 3) % 24 = 10, giving 10/23.
            const float b = float((x * 7 + y * 3) % kSide) / (kSide - 1);
            const float a = (x + y) % 11 == 0 ? 0.5f : 1.0f;
            // Colour is stored multiplied by alpha; where x + y is a multiple of 11 the stored
            // values are halved, and a reader must divide by alpha to get the straight colour
            // back.
            p[0] = r * a;
            p[1] = g * a;
            p[2] = b * a;
            p[3] = a;
        }
    return image;
}

WorkImage solid(float r, float g, float b)
{
    WorkImage image = makeWorkImage(QRect(0, 0, 8, 8));
    const float rgba[4] = {r, g, b, 1};
    fill(image, rgba);
    return image;
}

// Truncate replaces earlier content, which the caching test needs when it rewrites one path. A
// failed ASSERT leaves this helper but not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A size-2 table that swaps red and blue.
QByteArray swappingCube()
{
    // Rows run with red fastest, then green, then blue, and each holds b g r: the second row, for
    // input (1, 0, 0), is "0 0 1". The eight corners are enough, since interpolating between them
    // swaps the colours in between too.
    QByteArray text = "TITLE \"swap\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                text += QByteArray::number(b) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(r) + '\n';
    return text;
}

TEST(LookCatalogue, FiveGroupsOfPresetsAndNineStyles)
{
    const QList<LookCatalogue::Group> &groups = LookCatalogue::presets();
    QStringList names;
    QStringList ids;
    for (const LookCatalogue::Group &group : groups) {
        names.append(group.name);
        for (const EditLabLook::Preset &preset : group.presets) {
            ids.append(preset.id);
            EXPECT_EQ(preset.look.preset, preset.id);
            EXPECT_FALSE(preset.look.isNeutral()) << preset.id.toStdString();
        }
    }
    // List equality covers order as well as content, so adding, moving or renaming a group or
    // preset has to be matched here.
    EXPECT_EQ(names, (QStringList{"Life", "Movie", "Retro", "Scenery", "Black & white"}));
    EXPECT_EQ(ids, (QStringList{"fresh", "glow", "clear", "milk", "punchy", "teal-orange", "blockbuster", "noir-film",
                                "dusk", "night", "bleach", "kodak", "polaroid", "70s", "faded", "sepia",
                                "cold-morning", "warm-sunset", "forest", "ocean", "soft-film", "mono", "tonal",
                                "hard-bw", "chrome"}));
    EXPECT_EQ(LookCatalogue::styleKeys(), (QStringList{"chrome", "fade", "instant", "mono", "noir", "process", "sepia",
                                                       "tonal", "transfer"}));
    for (const QString &key : LookCatalogue::styleKeys())
        EXPECT_TRUE(LookCatalogue::style(key)) << key.toStdString();

    // A few rows in full: the fields a row names, and no other.
    const EditLabLook::Preset teal = *LookCatalogue::preset(QStringLiteral("teal-orange"));
    EXPECT_EQ(teal.name, QStringLiteral("Teal & orange"));
    EditRecipe::Look expected;
    expected.preset = QStringLiteral("teal-orange");
    expected.contrast = 1.12;
    expected.saturation = 1.1;
    expected.warmth = 0.2;
    expected.tint = -0.05;
    expected.highlights = -0.15;
    expected.shadows = 0.1;
    expected.hue = -6.0;
    EXPECT_EQ(teal.look, expected);
    const EditLabLook::Preset seventies = *LookCatalogue::preset(QStringLiteral("70s"));
    EXPECT_EQ(seventies.look.style, QStringLiteral("transfer"));
    EXPECT_EQ(seventies.look.grain, 0.35);
    EXPECT_EQ(seventies.look.exposure, std::nullopt);
    EXPECT_EQ(LookCatalogue::preset(QStringLiteral("Fresh")), std::nullopt);

    // The sepia preset tones at 0.9 under a vignette of 0.48.
    const LookSteps sepia = lookSteps(LookCatalogue::preset(QStringLiteral("sepia"))->look);
    EXPECT_EQ(sepia.style, LookStyle::sepia);
    EXPECT_DOUBLE_EQ(sepia.sepiaIntensity, 0.9);
    ASSERT_TRUE(sepia.vignette);
    EXPECT_DOUBLE_EQ(sepia.vignette->intensity, 0.48);
    EXPECT_DOUBLE_EQ(sepia.vignette->radius, 1.6);
}

TEST(LookChain, EachStepTakesItsNumbersFromTheLook)
{
    EditRecipe::Look warm;
    warm.warmth = 0.5;
    ASSERT_TRUE(lookSteps(warm).whiteBalance);
    // Half a unit of warmth lowers the target from 6500 to 5250 while the neutral point stays put.
    // Tint goes to the second coordinate, where -0.05 becomes -3.
    EXPECT_EQ(lookSteps(warm).whiteBalance->target, QPointF(5250, 0));
    EXPECT_EQ(lookSteps(warm).whiteBalance->neutral, QPointF(6500, 0));
    EditRecipe::Look green;
    green.tint = -0.05;
    EXPECT_EQ(lookSteps(green).whiteBalance->target, QPointF(6500, -3));

    EditRecipe::Look darker;
    darker.highlights = -0.2;
    const LookSteps darkened = lookSteps(darker);
    ASSERT_TRUE(darkened.highlightShadow);
    // The sign of highlights picks the means. Below zero the amount drops from 1 (1 - 0.2 = 0.8)
    // and there is no curve; above zero the amount stays 1 and a curve does the lifting, here
    // raising 0.75 to 0.81.
    EXPECT_DOUBLE_EQ(darkened.highlightShadow->highlightAmount, 0.8);
    EXPECT_EQ(darkened.highlightShadow->curve, std::nullopt);
    EditRecipe::Look lifted;
    lifted.highlights = 0.4;
    const LookSteps lifting = lookSteps(lifted);
    ASSERT_TRUE(lifting.highlightShadow && lifting.highlightShadow->curve);
    EXPECT_EQ(lifting.highlightShadow->highlightAmount, 1);
    EXPECT_DOUBLE_EQ(lifting.highlightShadow->curve->points[3].x(), 0.75);
    EXPECT_DOUBLE_EQ(lifting.highlightShadow->curve->points[3].y(), 0.81);
    EXPECT_EQ(lifting.highlightShadow->curve->points[2], QPointF(0.5, 0.5));

    EditRecipe::Look edges;
    edges.vignette = -0.5;
    edges.fade = -0.2;
    edges.sharpen = 0.0;
    edges.grain = -1.0;
    const LookSteps lightened = lookSteps(edges);
    ASSERT_TRUE(lightened.vignette);
    // A negative vignette is kept, -0.5 becoming -0.8, because it lightens. Fade, sharpen and
    // grain need a value above zero, so -0.2, 0 and -1 give no step.
    EXPECT_DOUBLE_EQ(lightened.vignette->intensity, -0.8);
    EXPECT_EQ(lightened.fade, std::nullopt);
    EXPECT_EQ(lightened.sharpness, std::nullopt);
    EXPECT_EQ(lightened.grain, std::nullopt);

    EditRecipe::Look styled;
    styled.style = QStringLiteral("Sepia");
    EXPECT_EQ(lookSteps(styled).style, std::nullopt);
    styled.style = QStringLiteral("sepia");
    EXPECT_EQ(lookSteps(styled).style, LookStyle::sepia);
    EXPECT_DOUBLE_EQ(lookSteps(styled).sepiaIntensity, 0.9);

    EditRecipe::Look faded;
    faded.fade = 0.5;
    faded.brightness = 0.2;
    faded.hue = 90.0;
    faded.sharpen = 0.5;
    faded.grain = 0.4;
    const LookSteps fading = lookSteps(faded);
    ASSERT_TRUE(fading.fade);
    EXPECT_EQ(fading.fade->points[0], QPointF(0, 0.11));
    EXPECT_DOUBLE_EQ(fading.fade->points[4].y(), 0.96);
    // Look values are scaled on the way into a step: brightness 0.2 becomes 0.05, sharpen 0.5
    // becomes 0.6, grain 0.4 becomes 0.2, and hue turns from degrees into radians.
    EXPECT_DOUBLE_EQ(*fading.brightness, 0.05);
    EXPECT_DOUBLE_EQ(*fading.hue, M_PI / 2);
    EXPECT_DOUBLE_EQ(*fading.sharpness, 0.6);
    EXPECT_DOUBLE_EQ(*fading.grain, 0.2);

    // A gain of the wrong length is no step; not a number is a change but never "above 0".
    EditRecipe::Look odd;
    odd.gain = QList<double>{1.2, 1};
    odd.exposure = std::nan("");
    odd.fade = std::nan("");
    // Not a number is unequal to everything and greater than nothing, so a "differs from neutral"
    // check keeps exposure while a "greater than 0" check drops fade.
    const LookSteps oddSteps = lookSteps(odd);
    EXPECT_EQ(oddSteps.gain, std::nullopt);
    EXPECT_TRUE(oddSteps.exposure);
    EXPECT_EQ(oddSteps.fade, std::nullopt);
}

// Shares outside 0 to 1 go to the nearer end. Not a number needs a rule of its own, because
// clamping by comparisons can let it through. 0.9995 comes back unrounded.
TEST(LookChain, TheLUTsShareIsClampedAndNotANumberCountsWhole)
{
    struct Case {
        std::optional<double> amount;
        double share;
    };
    const QList<Case> cases = {{std::nullopt, 1}, {0.9995, 0.9995}, {0.5, 0.5}, {1.7, 1}, {-3.0, 0},
                               {std::nan(""), 1}};
    for (const Case &c : cases)
        EXPECT_EQ(lutAmount(c.amount), c.share) << (c.amount ? *c.amount : -99);
}

// These looks either set nothing that changes a colour or name something unusable: a share without
// a table, a gain of two values, a cube that is not there. Each must leave the picture alone
// instead of failing.
TEST(LookGrading, NeutralLooksLeaveThePictureAsItIs)
{
    const LooksPictureOps ops;
    const WorkImage original = rampImage();
    EditRecipe::Look onlyPreset;
    onlyPreset.preset = QStringLiteral("fresh");
    EditRecipe::Look onlyAmount;
    onlyAmount.lutAmount = 0.3;
    EditRecipe::Look unitGain;
    unitGain.gain = QList<double>{1, 1, 1};
    EditRecipe::Look shortGain;
    shortGain.gain = QList<double>{1.2, 1};
    EditRecipe::Look missingCube;
    missingCube.lut = QStringLiteral("/nowhere/at/all.cube");
    const QList<std::optional<EditRecipe::Look>> looks = {std::nullopt, EditRecipe::Look{}, onlyPreset, onlyAmount,
                                                          unitGain, shortGain, missingCube};
    for (qsizetype i = 0; i < looks.size(); ++i) {
        WorkImage image = rampImage();
        // The buffer's address is kept so that the last check can tell an untouched picture from
        // one rebuilt with equal values.
        const float *before = image.pixels.data();
        ops.look(image, looks[i], QStringLiteral("/tmp"));
        EXPECT_EQ(image.extent, original.extent) << i;
        EXPECT_EQ(image.pixels, original.pixels) << i;
        EXPECT_EQ(image.pixels.data(), before) << i;
    }
}

TEST(LookGrading, TheBakedTableMatchesTheChainPixelByPixel)
{
    EditRecipe::Look full;
    full.gain = QList<double>{1.1, 0.95, 0.9};
    full.exposure = 0.3;
    full.warmth = 0.4;
    full.tint = -0.1;
    full.contrast = 1.2;
    full.saturation = 1.3;
    full.brightness = 0.04;
    full.highlights = 0.3;
    full.shadows = 0.2;
    full.hue = -12.0;
    full.style = QStringLiteral("instant");
    full.fade = 0.2;
    // The two looks differ in style and in the sign of highlights, so both the curve branch (0.3)
    // and the amount branch (-0.4) are baked.
    EditRecipe::Look darkening = full;
    darkening.highlights = -0.4;
    darkening.style = QStringLiteral("noir");
    const LooksPictureOps ops;
    for (const EditRecipe::Look &look : {full, darkening, LookCatalogue::preset(QStringLiteral("night"))->look,
                                         LookCatalogue::preset(QStringLiteral("70s"))->look}) {
        // Grain is spatial; the colour steps alone are compared here.
        EditRecipe::Look colourOnly = look;
        colourOnly.grain.reset();
        const LookSteps steps = lookSteps(colourOnly);
        WorkImage image = rampImage();
        const WorkImage original = rampImage();
        ops.look(image, colourOnly, QString());
        double worst = 0;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            const float alpha = original.pixels[i + 3];
            // gradeColour is given straight colour, so the stored values are divided by alpha,
            // which is 0.5 or 1 in rampImage and so cannot be zero.
            float c[3] = {original.pixels[i] / alpha, original.pixels[i + 1] / alpha, original.pixels[i + 2] / alpha};
            gradeColour(steps, c);
            for (int k = 0; k < 3; ++k) {
                const double direct = std::clamp(double(c[k]), 0.0, 1.0);
                worst = std::max(worst, std::abs(image.pixels[i + std::size_t(k)] / alpha - direct));
            }
            EXPECT_EQ(image.pixels[i + 3], alpha);
        }
        // A table interpolates between stored points, so one step of an 8-bit channel, about
        // 0.0039, is allowed. Tracking the worst pixel gives one report per look.
        EXPECT_LE(worst, 1.0 / 255) << look.preset.value_or(QStringLiteral("custom")).toStdString();
    }
}

TEST(LookGrading, StepsMoveColoursTheWayTheirNamesSay)
{
    const LooksPictureOps ops;
    const auto graded = [&ops](EditRecipe::Look look, float r, float g, float b) {
        WorkImage image = solid(r, g, b);
        ops.look(image, look, QString());
        const float *p = image.at(4, 4);
        return std::array<float, 3>{p[0], p[1], p[2]};
    };
    EditRecipe::Look warm;
    warm.warmth = 0.5;
    const std::array<float, 3> warmed = graded(warm, 0.5f, 0.5f, 0.5f);
    EXPECT_GT(warmed[0], warmed[2] + 0.03f);
    EditRecipe::Look green;
    green.tint = -0.1;
    const std::array<float, 3> greened = graded(green, 0.5f, 0.5f, 0.5f);
    EXPECT_GT(greened[1], greened[0]);
    EXPECT_GT(greened[1], greened[2]);
    EditRecipe::Look brighter;
    brighter.exposure = 1.0;
    EXPECT_NEAR(graded(brighter, 0.25f, 0.2f, 0.1f)[0], 0.5f, 1e-3);
    EditRecipe::Look mono;
    mono.style = QStringLiteral("mono");
    const std::array<float, 3> grey = graded(mono, 0.9f, 0.2f, 0.1f);
    EXPECT_NEAR(grey[0], grey[1], 1e-3);
    EXPECT_NEAR(grey[1], grey[2], 1e-3);
    EditRecipe::Look gained;
    gained.gain = QList<double>{2, 1, 0.5};
    const std::array<float, 3> gainedColour = graded(gained, 0.3f, 0.3f, 0.3f);
    EXPECT_NEAR(gainedColour[0], 0.6f, 1e-3);
    EXPECT_NEAR(gainedColour[2], 0.15f, 1e-3);

    // A vignette darkens the corners and leaves the centre; a negative one lightens them.
    EditRecipe::Look vignetted;
    vignetted.vignette = 0.5;
    WorkImage image = makeWorkImage(QRect(0, 0, 64, 36));
    const float grey50[4] = {0.5f, 0.5f, 0.5f, 1};
    fill(image, grey50);
    // Copied before image is graded in place; otherwise the negative vignette would start from
    // darkened corners.
    WorkImage lighter = image;
    ops.look(image, vignetted, QString());
    EXPECT_LT(image.at(0, 0)[0], 0.3f);
    EXPECT_NEAR(image.at(32, 18)[0], 0.5f, 1e-6);
    vignetted.vignette = -0.5;
    ops.look(lighter, vignetted, QString());
    EXPECT_GT(lighter.at(0, 0)[0], 0.7f);
}

// Gives each test its own temporary folder, removed with the fixture. Tables are cached by path
// text, so tests sharing a path could see each other's tables.
class CubeFilesTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
};

TEST_F(CubeFilesTest, TheLUTStepMixesByItsShare)
{
    writeFile(path(QStringLiteral("swap.cube")), swappingCube());
    const LooksPictureOps ops;
    struct Case {
        std::optional<double> amount;
        float red;
        float blue;
    };
    // Red 0.8, blue 0.2 through a table swapping the two.
    const QList<Case> cases = {{std::nullopt, 0.2f, 0.8f}, {0.9995, 0.2f, 0.8f}, {0.5, 0.5f, 0.5f},
                               {1.7, 0.2f, 0.8f},          {-3.0, 0.8f, 0.2f}};
    for (const Case &c : cases) {
        EditRecipe::Look look;
        // A relative name is looked up in the folder passed to look; the absolute path further
        // down works with an empty folder.
        look.lut = QStringLiteral("swap.cube");
        look.lutAmount = c.amount;
        WorkImage image = solid(0.8f, 0.4f, 0.2f);
        ops.look(image, look, folder.path());
        // Half a share gives 0.8 + (0.2 - 0.8) × 0.5 = 0.5. At 0.9995 a plain mix would give red
        // 0.2003, outside the tolerance, so the step must take a share this close to 1 as whole,
        // although lutAmount reports 0.9995.
        EXPECT_NEAR(image.at(2, 2)[0], c.red, 1e-5) << (c.amount ? *c.amount : -1);
        EXPECT_NEAR(image.at(2, 2)[1], 0.4f, 1e-5);
        EXPECT_NEAR(image.at(2, 2)[2], c.blue, 1e-5) << (c.amount ? *c.amount : -1);
    }

    // After the colour steps: warm first (red above blue), then swapped (blue above red), whether or not a
    // spatial step keeps the two tables apart, and both ways alike.
    EditRecipe::Look warmThenSwap;
    warmThenSwap.warmth = 0.6;
    warmThenSwap.lut = path(QStringLiteral("swap.cube"));
    EditRecipe::Look apart = warmThenSwap;
    apart.sharpen = 0.5;
    WorkImage composed = solid(0.5f, 0.5f, 0.5f);
    WorkImage separate = solid(0.5f, 0.5f, 0.5f);
    // Sharpening finds no edges in a flat picture, so it changes the route through the tables and
    // not the colour.
    ops.look(composed, warmThenSwap, QString());
    ops.look(separate, apart, QString());
    // Swapping first and warming second would leave red above blue, so this comparison settles the
    // order.
    EXPECT_GT(composed.at(4, 4)[2], composed.at(4, 4)[0] + 0.03f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(composed.at(4, 4)[k], separate.at(4, 4)[k], 1.0 / 255);
}

TEST_F(CubeFilesTest, ALargeFileIsRefusedFromItsSizeAndAPipeIsNotWaitedOn)
{
    // A valid table followed by 40 MiB of nothing: only the size can refuse it.
    const QString large = path(QStringLiteral("large.cube"));
    writeFile(large, swappingCube());
    ASSERT_TRUE(QFile::resize(large, 40LL * 1024 * 1024));
    EXPECT_EQ(readCubeText(large), std::nullopt);
    // The same path is asked for again once the file has shrunk, so this refusal must not be
    // remembered.
    EXPECT_EQ(cachedCube(large), nullptr);
    // Just within the bound it is read.
    ASSERT_TRUE(QFile::resize(large, jobs::kLargestCubeFile));
    // The file is now exactly kLargestCubeFile bytes, so the bound is inclusive, and the zero
    // padding after the table must not spoil the parse.
    EXPECT_NE(cachedCube(large), nullptr);

    const QString pipe = path(QStringLiteral("pipe.cube"));
    // Nothing opens the pipe for writing, so an ordinary blocking open for reading would hang the
    // test run instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(readCubeText(pipe), std::nullopt);
    EXPECT_EQ(cachedCube(pipe), nullptr);
    EXPECT_EQ(readCubeText(folder.path()), std::nullopt);
    EXPECT_EQ(readCubeText(path(QStringLiteral("missing.cube"))), std::nullopt);
}

TEST_F(CubeFilesTest, EachPathIsReadOnceAndAFailureIsTriedAgain)
{
    const QString file = path(QStringLiteral("film.cube"));
    // A size-2 table needs 2 × 2 × 2 = 8 rows; with a single one it is rejected.
    writeFile(file, "LUT_3D_SIZE 2\n0 0 0\n");
    EXPECT_EQ(cachedCube(file), nullptr);
    // Mended on disk, it is read on the next request.
    writeFile(file, swappingCube());
    const std::shared_ptr<const EditLabLook::Cube> first = cachedCube(file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, 2);
    // Changed or gone afterwards, the table read first stays for this path text.
    writeFile(file, "not a table");
    // Comparing shared pointers asks for the very same object, so reading an equal table again
    // would not pass.
    EXPECT_EQ(cachedCube(file), first);
    // The file goes before the other spelling is tried, so that a lookup which tidied the path
    // would still return first and be noticed.
    QFile::remove(file);
    EXPECT_EQ(cachedCube(file), first);
    // Another spelling of the same path is another entry, read afresh (and now missing).
    EXPECT_EQ(cachedCube(folder.path() + QStringLiteral("/./film.cube")), nullptr);
}

} // namespace
} // namespace tessary::editlab
