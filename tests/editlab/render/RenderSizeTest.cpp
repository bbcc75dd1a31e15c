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
    EXPECT_EQ(renderSizeOf(recipeWithOutput(1080, std::nullopt, std::nullopt)), (RenderSize{1080, 1080}));
    EXPECT_EQ(renderSizeOf(recipeWithOutput(16, 8192, std::nullopt)), (RenderSize{16, 8192}));
    const struct {
        qint64 width;
        qint64 height;
        const char *message;
    } refused[] = {
        {0, 1080, "The film size 0 × 1080 is outside 16…8192 pixels."},
        {15, 1080, "The film size 15 × 1080 is outside 16…8192 pixels."},
        {1920, 8193, "The film size 1920 × 8193 is outside 16…8192 pixels."},
        {-4, 100000000000, "The film size -4 × 100000000000 is outside 16…8192 pixels."},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.message);
        try {
            (void)renderSizeOf(recipeWithOutput(row.width, row.height, std::nullopt));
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
        SCOPED_TRACE(fps.value_or(-999));
        EXPECT_EQ(renderFrameRateOf(recipeWithOutput(std::nullopt, std::nullopt, fps)), expected);
    }
    EXPECT_EQ(renderFrameRateOf(EditRecipe{}), 30);
}

} // namespace
} // namespace tessary::editlab
