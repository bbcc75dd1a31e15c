/*
 * Checks how a recipe's optional output fields become a concrete film size and frame rate. The two
 * settings treat out-of-range input differently: renderSizeOf throws an EditLabError when a side
 * or the area is out of bounds, while renderFrameRateOf clamps to 1 to 240 and still returns a
 * number. recipeWithOutput builds the input for both, and a bare EditRecipe covers an output that
 * was left unset.
 */
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/RenderSize.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

EditRecipe recipeWithOutput(std::optional<qint64> width, std::optional<qint64> height, std::optional<qint64> fps)
{
    EditRecipe recipe;
    recipe.output = EditRecipe::Output{width, height, fps, std::nullopt};
    return recipe;
}

TEST(RenderSize, DefaultsApplyEachByItselfAndSidesOutsideTheRangeAreRefused)
{
    EXPECT_EQ(renderSizeOf(EditRecipe{}), (RenderSize{1920, 1080}));
    // A lone width of 1080 leaves the height at its own default of 1080; the 1920 × 1080 shape is
    // not kept.
    EXPECT_EQ(renderSizeOf(recipeWithOutput(1080, std::nullopt, std::nullopt)), (RenderSize{1080, 1080}));
    EXPECT_EQ(renderSizeOf(recipeWithOutput(16, 8192, std::nullopt)), (RenderSize{16, 8192}));
    EXPECT_EQ(renderSizeOf(recipeWithOutput(4096, 2160, std::nullopt)), (RenderSize{4096, 2160}));
    EXPECT_EQ(renderSizeOf(recipeWithOutput(2160, 4096, std::nullopt)), (RenderSize{2160, 4096}));
    // 8192 × 1080 is 8,847,360 pixels, exactly the area of 4096 × 2160, so a size right on the
    // area limit is still accepted.
    EXPECT_EQ(renderSizeOf(recipeWithOutput(8192, 1080, std::nullopt)), (RenderSize{8192, 1080}));
    const struct {
        qint64 width;
        qint64 height;
        const char *message;
    } refused[] = {
        {0, 1080, "The film size 0 × 1080 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        {15, 1080, "The film size 15 × 1080 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        {1920, 8193, "The film size 1920 × 8193 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        {-4, 100000000000, "The film size -4 × 100000000000 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        // Each side in range, the area beyond what players decode; odd sides count as encoded, padded to even.
        {8192, 8192, "The film size 8192 × 8192 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        {4096, 2162, "The film size 4096 × 2162 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        {4095, 2161, "The film size 4095 × 2161 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
        {3840, 2400, "The film size 3840 × 2400 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.message);
        try {
            (void)renderSizeOf(recipeWithOutput(row.width, row.height, std::nullopt));
            // Reached when nothing was thrown; without it an accepted size would pass its row
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const EditLabError &error) {
            EXPECT_EQ(error.errorCase(), EditLabError::Case::exportError);
            EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
        }
    }
}

TEST(RenderSize, FrameRateIsAtLeastOneAndAtMost240)
{
    const std::pair<std::optional<qint64>, int> rows[] = {
        {std::nullopt, 30}, {0, 1}, {-5, 1}, {24, 24}, {240, 240}, {1000, 240}};
    for (const auto &[fps, expected] : rows) {
        // -999 just labels the row without a rate in a failure trace; the code under test receives
        // the empty optional.
        SCOPED_TRACE(fps.value_or(-999));
        EXPECT_EQ(renderFrameRateOf(recipeWithOutput(std::nullopt, std::nullopt, fps)), expected);
    }
    EXPECT_EQ(renderFrameRateOf(EditRecipe{}), 30);
}

} // namespace
} // namespace tessary::editlab
