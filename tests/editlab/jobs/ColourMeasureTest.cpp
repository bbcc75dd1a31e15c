// The colour match's measurement: where it samples a clip, how it averages frames (failed ones left out), and the
// whole path through the media layer on solid clips, a sound file and a missing file made at test time.

#include "Tessary/editlab/jobs/ColourMeasure.h"
#include "Tessary/editlab/jobs/StandardSoundColourJobs.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tessary::editlab {
namespace {

// A clip of `length` seconds whose frames are one colour each, from a list in sample order; the times asked are
// kept, and the frames at `failing` sample positions cannot be decoded.
class FakeFrames final : public ColourFrames {
public:
    FakeFrames(double length, QList<QColor> colours, QSet<int> failing, QList<double> *asked)
        : m_length(length),
          m_colours(std::move(colours)),
          m_failing(std::move(failing)),
          m_asked(asked)
    {
    }

    [[nodiscard]] double duration() const override { return m_length; }

    std::optional<QImage> frameAt(double seconds) override
    {
        const int index = int(m_asked->size());
        m_asked->append(seconds);
        if (m_failing.contains(index))
            return std::nullopt;
        QImage frame(96, 54, QImage::Format_RGB32);
        frame.fill(m_colours.value(index, Qt::black));
        return frame;
    }

private:
    double m_length;
    QList<QColor> m_colours;
    QSet<int> m_failing;
    QList<double> *m_asked;
};

ColourFramesOpener fakeOpener(double length, QList<QColor> colours, QSet<int> failing, QList<double> *asked)
{
    return [=](const QString &) { return std::make_unique<FakeFrames>(length, colours, failing, asked); };
}

TEST(ColourMeasure, FiveSamplesAtTheMiddlesOfFiveEqualParts)
{
    struct Case {
        const char *name;
        double duration;
        double from;
        std::optional<double> to;
        QList<double> times;
    };
    const QList<Case> cases = {
        {"a range", 10, 2, 7.0, {2.5, 3.5, 4.5, 5.5, 6.5}},
        {"no end: to the clip's end", 10, 0, std::nullopt, {1, 3, 5, 7, 9}},
        {"a negative start counts as 0", 10, -4, 5.0, {0.5, 1.5, 2.5, 3.5, 4.5}},
        {"an end beyond the clip counts as its end", 5, 0, 60.0, {0.5, 1.5, 2.5, 3.5, 4.5}},
        {"on the 1/600 s grid", 1, 0, 0.01, {1.0 / 600, 2.0 / 600, 3.0 / 600, 4.0 / 600, 5.0 / 600}},
    };
    for (const Case &c : cases) {
        const QList<double> times = colourSampleTimes(c.duration, c.from, c.to);
        ASSERT_EQ(times.size(), c.times.size()) << c.name;
        for (qsizetype i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-12) << c.name << " " << i;
    }
    QList<double> asked;
    ASSERT_TRUE(measureColour(fakeOpener(10, {}, {}, &asked), QStringLiteral("clip.mp4"), 2, 7.0));
    EXPECT_EQ(asked, (QList<double>{2.5, 3.5, 4.5, 5.5, 6.5}));
}

TEST(ColourMeasure, FramesThatFailAreLeftOutOfTheMean)
{
    const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(51, 102, 153),
                                   QColor(255, 255, 255)};
    QList<double> asked;
    // Samples 1 and 3 fail: the mean of red, blue and white.
    const std::optional<jobs::Colour> mean =
        measureColour(fakeOpener(10, colours, {1, 3}, &asked), QStringLiteral("clip.mp4"), 0, std::nullopt);
    ASSERT_TRUE(mean);
    EXPECT_EQ(asked.size(), 5);
    EXPECT_DOUBLE_EQ((*mean)[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ((*mean)[1], 1.0 / 3);
    EXPECT_DOUBLE_EQ((*mean)[2], 2.0 / 3);

    // All five fail, the clip has no length, or it cannot be opened: nothing.
    asked.clear();
    EXPECT_EQ(measureColour(fakeOpener(10, colours, {0, 1, 2, 3, 4}, &asked), QStringLiteral("c"), 0, 5.0),
              std::nullopt);
    EXPECT_EQ(asked.size(), 5);
    asked.clear();
    EXPECT_EQ(measureColour(fakeOpener(0, colours, {}, &asked), QStringLiteral("c"), 0, 5.0), std::nullopt);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(measureColour([](const QString &) { return nullptr; }, QStringLiteral("c"), 0, 5.0), std::nullopt);

    // A frame's mean is read back as whole 8-bit values: 0 and 255 in halves give 128.
    QImage halves(4, 2, QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int x = 0; x < 4; ++x)
        halves.setPixel(x, 0, qRgb(255, 255, 1));
    const jobs::Colour half = frameColour(halves);
    EXPECT_DOUBLE_EQ(half[0], 128.0 / 255);
    EXPECT_DOUBLE_EQ(half[2], 1.0 / 255);
}

QString solidClip(const QString &colour)
{
    return testmedia::makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("color=c=%1:s=320x180:r=25:d=3").arg(colour), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                QStringLiteral("mp4"));
}

TEST(ColourMeasure, ClipsThroughTheMediaLayer)
{
    const QString black = solidClip(QStringLiteral("black"));
    const QString white = solidClip(QStringLiteral("white"));
    const QString sound = testmedia::tone(440, 0.5, 48000, 2, 1);
    ASSERT_FALSE(black.isEmpty());
    ASSERT_FALSE(white.isEmpty());
    ASSERT_FALSE(sound.isEmpty());

    // The frames come small.
    const std::unique_ptr<ColourFrames> frames = openClipFrames(white);
    ASSERT_NE(frames, nullptr);
    EXPECT_NEAR(frames->duration(), 3, 0.05);
    const std::optional<QImage> frame = frames->frameAt(1.5);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(96, 54));

    // Through the program's engines, off the main thread.
    StandardSoundColourJobs jobs(nullptr);
    EXPECT_EQ(test::run(jobs.averageColour(black, 0.5, 2.5)), (jobs::Colour{0, 0, 0}));
    EXPECT_EQ(test::run(jobs.averageColour(white, -1, std::nullopt)), (jobs::Colour{1, 1, 1}));
    EXPECT_EQ(test::run(jobs.averageColour(sound, 0, std::nullopt)), std::nullopt);
    EXPECT_EQ(test::run(jobs.averageColour(QStringLiteral("/nowhere/clip.mp4"), 0, std::nullopt)), std::nullopt);
}

} // namespace
} // namespace tessary::editlab
