// The preview's person cut-out on its own worker: a frame is drawn at once with the newest mask done for its size
// (none at first), its own mask once the worker has it, and a frame seen again is not cut out a second time.
#include "Tessary/editlab/preview/PreviewSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessary::editlab {
namespace {

// Clears the columns of a frame from `from` on (the "person" stands on the left), counting the frames it cut;
// stills stay whole.
class HalfCutOps final : public PictureOps {
public:
    explicit HalfCutOps(int from) : m_from(from) {}
    mutable std::atomic<int> cuts = 0;

    void personCutout(WorkImage &image, bool fromFrame) const override
    {
        if (!fromFrame)
            return;
        ++cuts;
        for (int y = image.extent.top(); y <= image.extent.bottom(); ++y)
            for (int x = image.extent.left() + m_from; x <= image.extent.right(); ++x)
                std::fill_n(image.at(x, y), 4, 0.0f);
    }
    void chromaKey(WorkImage &, const std::optional<EditRecipe::Chroma> &) const override {}
    void look(WorkImage &, const std::optional<EditRecipe::Look> &, const QString &) const override {}
    Coverage crop(const std::optional<QList<double>> &, const QRectF &) const override { return {}; }
    Coverage mask(const std::optional<EditRecipe::Mask> &, const QRectF &, RenderSize) const override { return {}; }
    AnimationPose animate(const std::optional<EditRecipe::Animation> &, const std::optional<EditRecipe::Animation> &,
                          const std::optional<EditRecipe::Animation> &, double, double) const override
    {
        return {};
    }
    void transition(const QString &, const WorkImage &, const WorkImage &, qint64, double, WorkImage &) const override
    {
    }
    void effect(const QString &, WorkImage &, qint64, double, double) const override {}

private:
    int m_from;
};

// Counts the worker's finished masks and lets the test wait for the next one.
struct Finishes {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;

    std::function<void()> callback()
    {
        return [this] {
            {
                const std::lock_guard guard(lock);
                ++count;
            }
            changed.notify_all();
        };
    }
    bool waitFor(int wanted)
    {
        std::unique_lock guard(lock);
        // Generous: only a hung worker gets near it.
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return count >= wanted; });
    }
};

WorkImage frameOf(float level)
{
    WorkImage image = makeWorkImage(QRect(0, 0, 8, 2));
    const float colour[4] = {level, level, level, 1};
    fill(image, colour);
    return image;
}

TEST(PreviewCutout, DrawsWithTheNewestFinishedMaskAndCutsEachFrameOnce)
{
    const auto ops = std::make_shared<HalfCutOps>(4);
    Finishes finishes;
    {
        const PreviewPictureOps preview(ops, 1, finishes.callback());

        // Nothing finished yet: the first frame is drawn whole while the worker cuts it.
        WorkImage first = frameOf(0.5f);
        preview.personCutout(first, true);
        EXPECT_EQ(first.at(6, 0)[3], 1);
        ASSERT_TRUE(finishes.waitFor(1));

        // Drawn again, it has its own mask and is not cut a second time.
        WorkImage again = frameOf(0.5f);
        preview.personCutout(again, true);
        EXPECT_EQ(again.at(1, 1)[3], 1);
        EXPECT_EQ(again.at(1, 1)[0], 0.5f);
        EXPECT_EQ(again.at(6, 1)[3], 0);
        EXPECT_EQ(ops->cuts, 1);

        // The next frame shows at once with the previous frame's mask, then with its own.
        WorkImage next = frameOf(0.7f);
        preview.personCutout(next, true);
        EXPECT_EQ(next.at(6, 0)[3], 0);
        EXPECT_EQ(next.at(0, 0)[0], 0.7f);
        ASSERT_TRUE(finishes.waitFor(2));
        EXPECT_EQ(ops->cuts, 2);

        // A still is never sent to the worker.
        WorkImage still = frameOf(0.9f);
        preview.personCutout(still, false);
        EXPECT_EQ(still.at(6, 0)[3], 1);
    }
    // The worker is gone with the services; it cut nothing more.
    EXPECT_EQ(ops->cuts, 2);
    EXPECT_EQ(finishes.count, 2);
}

} // namespace
} // namespace tessary::editlab
