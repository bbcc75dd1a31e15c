/*
 * Provides what one preview build draws with: decoded source frames, picture operations and a
 * timeline shrunk to the preview's size. A session composes in two steps: sourcesAt() reads under
 * readerMutex, and draw() runs without it, so the next frame can be decoded while the current one
 * is drawn. Picture operations are forwarded to the given ones, scaled where possible, except that
 * cutting a person out of a frame goes to a worker thread. Until that is done the frame uses the
 * newest mask of its size, and a callback then tells the owner that a better one is there.
 */
#include "Tessary/editlab/preview/PreviewSession.h"

#include "Tessary/editlab/render/ClipFrames.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>

namespace tessary::editlab {

namespace {

// The preview's decoders share the cores with the render thread and the sound.
constexpr int kPreviewDecoderThreads = 2;
// Playback decodes up to five frames past the one on screen (four drawn ahead and the next being decoded): a pause
// still finds the frame at the playhead among the kept ones.
constexpr int kKeptFrames = 6;

class ClipFrameReader final : public PreviewFrameReader {
public:
    explicit ClipFrameReader(const EditRenderer::Timeline &timeline)
        : m_clips(timeline, kPreviewDecoderThreads, true, kKeptFrames, true)
    {
    }

    SourceFrames frames(const EditLabFramePlan::Content &content, Ticks time, Ticks tolerance) override
    {
        return m_clips.at(content, time, tolerance);
    }
    SourceFrames keptFrames(const EditLabFramePlan::Content &content, Ticks time) override
    {
        // Falls back to an ordinary read when nothing kept fits this time, so a redraw gets its
        // sources either way.
        if (std::optional<SourceFrames> kept = m_clips.kept(content, time))
            return std::move(*kept);
        return m_clips.at(content, time);
    }
    std::optional<Ticks> keyFrameAtOrAfter(const EditLabFramePlan::Content &content, Ticks time) override
    {
        return m_clips.keyFrameAtOrAfter(content, time);
    }

private:
    ClipFrames m_clips;
};

} // namespace

std::unique_ptr<PreviewFrameReader> clipFrameReader(const EditRenderer::Timeline &timeline)
{
    return std::make_unique<ClipFrameReader>(timeline);
}

namespace {

// Tells frames apart: the extent and every third value of the pixels.
std::uint64_t framePrint(const WorkImage &image)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 0x100000001b3ULL;
    };
    // Puts the width in the upper half and the height in the lower, so 2 × 8 and 8 × 2 frames with
    // equal pixels differ.
    mix(std::uint64_t(std::uint32_t(image.extent.width())) << 32 | std::uint32_t(image.extent.height()));
    // A stride of 3 over four values per pixel visits channels 0, 3, 2, 1 in turn, so every
    // channel counts.
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        std::uint32_t bits;
        std::memcpy(&bits, &image.pixels[i], sizeof bits);
        mix(bits);
    }
    return hash;
}

} // namespace

// Masks one frame at a time on its own thread. There is a single waiting slot, so work cannot pile
// up when frames come faster than masks. All the members the two threads exchange are guarded by
// lock; ops and masked are set before the thread starts.
struct PreviewPictureOps::CutoutWorker {
    // What the cut-out kept of each pixel of a frame (1 where the frame was transparent).
    struct Finished {
        std::uint64_t print = 0;
        std::vector<float> kept;
    };
    struct Job {
        std::uint64_t print = 0;
        WorkImage frame;
    };

    std::shared_ptr<const PictureOps> ops;
    std::function<void()> masked;
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Job> waiting;
    // The print of the frame being masked, which keeps a redraw of that frame from queuing it
    // again.
    std::optional<std::uint64_t> working;
    // The newest finished mask per frame size (a visual's frames keep their size).
    std::map<std::pair<int, int>, Finished> newest;
    bool stopping = false;
    std::thread thread;

    // A waiting job is dropped, but one under way finishes and still calls masked before the join
    // returns, so whatever masked uses must stay valid until then.
    ~CutoutWorker()
    {
        {
            const std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || waiting.has_value(); });
            if (stopping)
                return;
            Job job = std::move(*std::exchange(waiting, std::nullopt));
            working = job.print;
            guard.unlock();
            Finished finished{job.print, {}};
            try {
                // Cuts a copy, because the alpha before the cut is needed to work out what was
                // kept.
                WorkImage cut = job.frame;
                ops->personCutout(cut, true);
                finished.kept.resize(job.frame.pixels.size() / 4, 1.0f);
                for (std::size_t i = 0; i < finished.kept.size() && i * 4 + 3 < cut.pixels.size(); ++i) {
                    const float before = job.frame.pixels[i * 4 + 3];
                    // Alpha going from 0.5 to 0.25 gives 0.5. Pixels that were transparent keep
                    // the 1 set above, which avoids dividing by zero.
                    if (before > 0)
                        finished.kept[i] = std::clamp(cut.pixels[i * 4 + 3] / before, 0.0f, 1.0f);
                }
            } catch (...) {
                // A failed cut-out leaves the frame whole. Storing it under the frame's print also
                // stops the redraw that masked sets off from queuing the same frame again, round
                // after round.
                finished.kept.assign(job.frame.pixels.size() / 4, 1.0f);
            }
            guard.lock();
            working.reset();
            // Stored under the same lock that resets working, so personCutout() never finds this
            // frame neither in work nor finished.
            newest[{job.frame.extent.width(), job.frame.extent.height()}] = std::move(finished);
            guard.unlock();
            // Called without the lock, since a redraw ends up in personCutout(), which takes it.
            if (masked)
                masked();
            guard.lock();
        }
    }
};

PreviewPictureOps::PreviewPictureOps(std::shared_ptr<const PictureOps> ops, double pixelScale,
                                     std::function<void()> masked)
    : m_pixelScale(pixelScale)
    , m_cutout(std::make_unique<CutoutWorker>())
{
    std::shared_ptr<const PictureOps> scaled = ops->atPixelScale(pixelScale);
    // The operations given are used as they are when there is no scaled version.
    m_ops = scaled ? std::move(scaled) : std::move(ops);
    m_cutout->ops = m_ops;
    m_cutout->masked = std::move(masked);
}

// Defined here because destroying the unique_ptr needs the complete CutoutWorker.
PreviewPictureOps::~PreviewPictureOps() = default;

// Never waits for a mask of a frame: it queues the frame if needed and applies what is there.
// During playback the mask may therefore belong to an earlier frame, and the picture is exact only
// once its own mask is finished.
void PreviewPictureOps::personCutout(WorkImage &image, bool fromFrame) const
{
    // Pictures that are not from a frame are cut on the calling thread, so their result is
    // complete on return.
    if (!fromFrame || image.isEmpty()) {
        m_ops->personCutout(image, fromFrame);
        return;
    }
    const std::uint64_t print = framePrint(image);
    CutoutWorker &worker = *m_cutout;
    const std::lock_guard guard(worker.lock);
    const auto found = worker.newest.find({image.extent.width(), image.extent.height()});
    const bool own = found != worker.newest.end() && found->second.print == print;
    if (!own && worker.working != print && !(worker.waiting && worker.waiting->print == print)) {
        // Overwrites an older waiting frame: if A is in work and B waits, C takes B's place and B
        // never gets a mask.
        worker.waiting = CutoutWorker::Job{print, image};
        // Started on first use, so a preview without cut-outs has no extra thread.
        if (!worker.thread.joinable())
            worker.thread = std::thread([&worker] { worker.run(); });
        worker.wake.notify_one();
    }
    // No mask of this size exists yet, so the first frame is shown uncut.
    if (found == worker.newest.end())
        return;
    const std::vector<float> &kept = found->second.kept;
    if (kept.size() * 4 != image.pixels.size())
        return;
    // Colour is scaled along with alpha, so their ratio holds: with 0.25 kept, (0.8, 0.4, 0.4, 1)
    // becomes (0.2, 0.1, 0.1, 0.25).
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i] != 1)
            for (std::size_t c = 0; c < 4; ++c)
                image.pixels[i * 4 + c] *= kept[i];
}

void PreviewPictureOps::chromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma) const
{
    m_ops->chromaKey(image, chroma);
}

void PreviewPictureOps::look(WorkImage &image, const std::optional<EditRecipe::Look> &look,
                             const QString &baseFolder) const
{
    m_ops->look(image, look, baseFolder);
}

PictureOps::Coverage PreviewPictureOps::crop(const std::optional<QList<double>> &crop, const QRectF &extent) const
{
    return m_ops->crop(crop, extent);
}

PictureOps::Coverage PreviewPictureOps::mask(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                             RenderSize frame) const
{
    return m_ops->mask(mask, extent, frame);
}

AnimationPose PreviewPictureOps::animate(const std::optional<EditRecipe::Animation> &intro,
                                         const std::optional<EditRecipe::Animation> &outro,
                                         const std::optional<EditRecipe::Animation> &loop, double time,
                                         double duration) const
{
    AnimationPose pose = m_ops->animate(intro, outro, loop, time, duration);
    // Blur is a length in pixels and has to shrink with the picture: at a scale of 0.5 a blur of 8
    // becomes 4.
    pose.blur *= m_pixelScale;
    return pose;
}

void PreviewPictureOps::transition(const QString &kind, const WorkImage &from, const WorkImage &to, qint64 frame,
                                   double progress, WorkImage &into) const
{
    m_ops->transition(kind, from, to, frame, progress, into);
}

void PreviewPictureOps::effect(const QString &kind, WorkImage &canvas, qint64 frame, double intensity,
                               double elapsed) const
{
    m_ops->effect(kind, canvas, frame, intensity, elapsed);
}

QImage PreviewSession::compose(Ticks time, Ticks tolerance, bool kept)
{
    return draw(time, sourcesAt(time, tolerance, kept));
}

SourceFrames PreviewSession::sourcesAt(Ticks time, Ticks tolerance, bool kept)
{
    const std::shared_ptr<const EditLabFramePlan::Content> content = plan->content();
    // The reader is shared by the render thread and its decoding helper, so each call has it
    // alone.
    const std::lock_guard guard(readerMutex);
    if (!reader)
        return {};
    // The tolerance has no effect on kept frames.
    return kept ? reader->keptFrames(*content, time) : reader->frames(*content, time, tolerance);
}

std::optional<Ticks> PreviewSession::keyFrameAtOrAfter(Ticks time)
{
    const std::shared_ptr<const EditLabFramePlan::Content> content = plan->content();
    const std::lock_guard guard(readerMutex);
    if (!reader)
        return std::nullopt;
    return reader->keyFrameAtOrAfter(*content, time);
}

QImage PreviewSession::draw(Ticks time, const SourceFrames &sources) const
{
    return compositor->compose(*plan, time, sources);
}

EditRenderer::Timeline previewTimeline(EditRenderer::Timeline timeline, RenderSize preview)
{
    const auto shrink = [&](EditRenderer::Visual &visual) {
        // Measures the visual as it lies after its transform, since a quarter turn swaps the
        // sides.
        const QRectF turned = visual.transform.mapRect(QRectF(QPointF(0, 0), QSizeF(visual.size)));
        if (turned.width() <= 0 || turned.height() <= 0)
            return;
        // Takes the larger ratio so the visual still covers the preview both ways. A 3840 × 2160
        // clip turned upright is 2160 × 3840; for a 720 × 1280 preview both ratios are 1/3 and its
        // own size becomes 1280 × 720.
        const double scale = std::max(preview.width / turned.width(), preview.height / turned.height());
        if (scale >= 1)
            return;
        const QSize smaller(std::max(1, int(std::lround(visual.size.width() * scale))),
                            std::max(1, int(std::lround(visual.size.height() * scale))));
        // Taken from the rounded size, not from scale, so the transform matches the real pixels:
        // 1001 halved is 501, a factor of about 0.5005.
        const double scaleX = double(smaller.width()) / visual.size.width();
        const double scaleY = double(smaller.height()) / visual.size.height();
        // The rotation acts on the smaller picture as it did on the whole one.
        visual.transform = QTransform::fromScale(1 / scaleX, 1 / scaleY) * visual.transform *
                           QTransform::fromScale(scaleX, scaleY);
        visual.size = smaller;
        if (!visual.still.isNull())
            visual.still = visual.still.scaled(smaller, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    for (EditRenderer::Visual &visual : timeline.segments)
        shrink(visual);
    for (auto &[index, visual] : timeline.layers)
        shrink(visual);
    return timeline;
}

// Fits the render size into the limits without enlarging it or changing its shape beyond rounding.
// With limits of 1280 × 720, a 3840 × 2160 film in a 960 × 900 view is held to 960 × 720, scales
// by 0.25 and gives 960 × 540.
RenderSize previewSizeOf(RenderSize render, QSize viewPixels)
{
    double limitWidth = kLargestPreview.width();
    double limitHeight = kLargestPreview.height();
    // A view without a size yet sets no limit of its own.
    if (viewPixels.width() > 0 && viewPixels.height() > 0) {
        limitWidth = std::min<double>(limitWidth, viewPixels.width());
        limitHeight = std::min<double>(limitHeight, viewPixels.height());
    }
    const double scale =
        std::min({1.0, limitWidth / std::max(1, render.width), limitHeight / std::max(1, render.height)});
    // Keeps each side at 1 pixel or more, however narrow the film is.
    return {std::max(1, int(std::lround(render.width * scale))), std::max(1, int(std::lround(render.height * scale)))};
}

} // namespace tessary::editlab
