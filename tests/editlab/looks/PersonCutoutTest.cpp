// The person cut-out through the program's picture services: stills and a segmenter that finds nobody (or fails)
// leave the picture as it is, a segmenter's mask becomes the picture's alpha, and the classic segmenter on a
// generated 320 × 180 frame (a dark standing figure on a flat background) keeps the figure and clears the rest.
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/looks/PersonSegmenter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <stdexcept>

namespace tessary::editlab {
namespace {

// A mask given in advance, counting the frames it was asked about.
class FixedSegmenter final : public PersonSegmenter {
public:
    explicit FixedSegmenter(std::optional<PersonMask> mask)
        : m_mask(std::move(mask))
    {
    }
    std::optional<PersonMask> segment(const WorkImage &) const override
    {
        ++calls;
        return m_mask;
    }
    mutable std::atomic<int> calls = 0;

private:
    std::optional<PersonMask> m_mask;
};

class FailingSegmenter final : public PersonSegmenter {
public:
    std::optional<PersonMask> segment(const WorkImage &) const override { throw std::runtime_error("no"); }
};

WorkImage solid(int width, int height, float red, float green, float blue)
{
    WorkImage image = makeWorkImage(QRect(0, 0, width, height));
    const float colour[4] = {red, green, blue, 1};
    fill(image, colour);
    return image;
}

TEST(PersonCutout, StillsAndAnEmptyOrFailingSegmenterLeaveThePicture)
{
    PersonMask nobody{1, 1, {0}};
    const auto everything = std::make_shared<FixedSegmenter>(nobody);
    const WorkImage original = solid(8, 4, 0.2f, 0.4f, 0.6f);

    WorkImage still = original;
    LooksPictureOps(1, everything).personCutout(still, false);
    EXPECT_EQ(still.pixels, original.pixels);
    EXPECT_EQ(everything->calls, 0);

    for (const std::shared_ptr<const PersonSegmenter> &segmenter :
         std::initializer_list<std::shared_ptr<const PersonSegmenter>>{std::make_shared<NullSegmenter>(),
                                                                       std::make_shared<FailingSegmenter>(),
                                                                       std::make_shared<FixedSegmenter>(std::nullopt)}) {
        WorkImage frame = original;
        LooksPictureOps(1, segmenter).personCutout(frame, true);
        EXPECT_EQ(frame.pixels, original.pixels);
    }
}

TEST(PersonCutout, TheSegmentersMaskBecomesThePicturesAlpha)
{
    // A mask of the frame's own size: the left column kept, the next half, the rest cleared.
    PersonMask mask{4, 2, {255, 128, 0, 0, 255, 128, 0, 0}};
    WorkImage frame = solid(4, 2, 0.2f, 0.4f, 0.6f);
    frame.extent.moveTo(10, 20);
    LooksPictureOps(1, std::make_shared<FixedSegmenter>(mask)).personCutout(frame, true);
    for (int y = 20; y < 22; ++y) {
        EXPECT_FLOAT_EQ(frame.at(10, y)[3], 1);
        EXPECT_FLOAT_EQ(frame.at(10, y)[1], 0.4f);
        EXPECT_NEAR(frame.at(11, y)[3], 128 / 255.0, 1e-6);
        EXPECT_NEAR(frame.at(11, y)[2], 0.6 * 128 / 255.0, 1e-6);
        EXPECT_EQ(frame.at(12, y)[3], 0);
        EXPECT_EQ(frame.at(13, y)[0], 0);
    }

    // A smaller mask is stretched over the frame: 2 × 1 over 8 × 2, left half kept, right half cleared.
    WorkImage wide = solid(8, 2, 1, 1, 1);
    LooksPictureOps(1, std::make_shared<FixedSegmenter>(PersonMask{2, 1, {255, 0}})).personCutout(wide, true);
    EXPECT_FLOAT_EQ(wide.at(0, 0)[3], 1);
    EXPECT_FLOAT_EQ(wide.at(1, 1)[3], 1);
    EXPECT_FLOAT_EQ(wide.at(6, 0)[3], 0);
    EXPECT_FLOAT_EQ(wide.at(7, 1)[3], 0);
    EXPECT_GT(wide.at(3, 0)[3], wide.at(4, 0)[3]);
}

// A dark figure standing in front of a light flat background, 120 pixels tall in a 320 × 180 frame; `inside` marks
// the figure's pixels.
WorkImage standingFigure(QImage *inside)
{
    QImage picture(320, 180, QImage::Format_RGBA8888);
    picture.fill(QColor(220, 210, 200));
    QImage figure(320, 180, QImage::Format_Grayscale8);
    figure.fill(0);
    const auto draw = [](QImage &target, const QColor &colour) {
        QPainter painter(&target);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const double s = 0.8;
        const auto at = [&](double x, double y) { return QPointF(160 + x * s, 40 + y * s); };
        const auto box = [&](double x0, double y0, double x1, double y1) {
            painter.drawRect(QRectF(at(x0, y0), at(x1, y1)));
        };
        painter.drawEllipse(at(0, 14), 11 * s, 14 * s);
        box(-5, 24, 5, 32);
        box(-20, 30, 20, 84);
        box(-28, 32, -21, 82);
        box(21, 32, 28, 82);
        box(-18, 84, -3, 150);
        box(3, 84, 18, 150);
    };
    draw(picture, QColor(30, 35, 40));
    draw(figure, QColor(255, 255, 255));
    *inside = figure;
    return workImageOf(picture);
}

TEST(ClassicSegmenter, KeepsAStandingFigureAndClearsItsBackground)
{
    QImage inside;
    const WorkImage frame = standingFigure(&inside);
    const ClassicSegmenter segmenter;
    const std::optional<PersonMask> mask = segmenter.segment(frame);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->width, 320);
    ASSERT_EQ(mask->height, 180);
    int figure = 0;
    int kept = 0;
    int background = 0;
    int cleared = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool person = qGray(inside.pixel(x, y)) > 128;
            const bool keeps = mask->values[std::size_t(y) * 320 + std::size_t(x)] >= 128;
            figure += person;
            kept += person && keeps;
            background += !person;
            cleared += !person && !keeps;
        }
    EXPECT_GT(kept, figure * 8 / 10) << kept << " of " << figure;
    EXPECT_GT(cleared, background * 95 / 100) << cleared << " of " << background;

    // The same frame again comes from the kept masks.
    const std::optional<PersonMask> again = segmenter.segment(frame);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->values, mask->values);

    // Through the picture services: the figure stays opaque, the background goes.
    WorkImage cut = frame;
    LooksPictureOps(1, std::make_shared<ClassicSegmenter>()).personCutout(cut, true);
    EXPECT_GT(cut.at(160, 100)[3], 0.9);
    EXPECT_LT(cut.at(20, 20)[3], 0.1);
    EXPECT_LT(cut.at(300, 170)[3], 0.1);
}

TEST(ClassicSegmenter, FindsNobodyInABlankOrTinyFrame)
{
    const ClassicSegmenter segmenter;
    EXPECT_FALSE(segmenter.segment(solid(320, 180, 0.8f, 0.8f, 0.8f)));
    EXPECT_FALSE(segmenter.segment(solid(1280, 720, 0.1f, 0.5f, 0.2f)));
    EXPECT_FALSE(segmenter.segment(solid(40, 30, 0.1f, 0.1f, 0.1f)));
    EXPECT_FALSE(segmenter.segment(WorkImage{}));
    WorkImage unchanged = solid(320, 180, 0.8f, 0.8f, 0.8f);
    const std::vector<float> before = unchanged.pixels;
    LooksPictureOps(1, std::make_shared<ClassicSegmenter>()).personCutout(unchanged, true);
    EXPECT_EQ(unchanged.pixels, before);
}

} // namespace
} // namespace tessary::editlab
