/*
 * Finds the source frame of each clip visual on screen at a timeline time, taking it from the
 * frames kept, from what another visual's decoder passed, or from the visual's own decoder, in
 * that order. The constructor pairs visuals of one clip into leaders and followers; sourceOf then
 * hooks the followers to a leader's decoder, which fills their queues through takeDecoded and
 * takeConverted while it decodes. The calls at and decodedAt read those queues through
 * followedPicture and followedPlanes and fall back to a decoder when they have no answer. Both
 * then close the decoders whose range has passed, and at records what it decoded so that kept can
 * answer again without decoding. Kept frames stay in rising time order, which the lookups rely on.
 */
#include "Tessary/editlab/render/ClipFrames.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <type_traits>

namespace tessary::editlab {

namespace {

// Counts the whole buffers the frame refers to, padding included, since those are what stays in
// memory while the picture is kept. Two pictures that share a buffer each count it in full.
std::size_t bytesOf(const DecodedPicture &picture)
{
    const AVFrame &frame = *picture.planes->frame;
    std::size_t bytes = 0;
    for (const AVBufferRef *buffer : frame.buf)
        if (buffer)
            bytes += buffer->size;
    return bytes;
}

std::size_t bytesOf(const VideoFrame &frame)
{
    return std::size_t(frame.image.sizeInBytes());
}

} // namespace

ClipFrames::ClipFrames(const EditRenderer::Timeline &timeline, int threadCount, bool atVisualSize, int keptPerVisual,
                       bool decodeTogether)
    : m_threadCount(threadCount), m_atVisualSize(atVisualSize), m_keptPerVisual(std::size_t(std::max(1, keptPerVisual))),
      m_decodeTogether(decodeTogether)
{
    // Stills never enter m_visuals, so lookups by id skip them. If an id comes twice, emplace
    // keeps the first, and segments go before layers.
    for (const EditRenderer::Visual &visual : timeline.segments)
        if (!visual.isStill())
            m_visuals.emplace(visual.id, visual);
    for (const auto &[index, visual] : timeline.layers)
        if (!visual.isStill())
            m_visuals.emplace(visual.id, visual);
    // Visuals of one clip at one speed show the same frames, each at its own offset: the one that shows them first
    // leads, the others follow its decoder.
    const auto offsetOf = [](const EditRenderer::Visual &visual) {
        // The timeline time at which file time 0 would show. A visual at 100 that starts 40 into
        // the file at speed 2 has offset 100 - 40 / 2 = 80; a smaller offset means that each frame
        // shows earlier.
        return double(visual.range.start) - double(visual.sourceRange.start) / visual.speed;
    };
    for (const auto &[id, visual] : m_visuals) {
        // A speed of zero, below zero or NaN has no usable offset, so such a visual does not
        // follow.
        if (!(visual.speed > 0))
            continue;
        const EditRenderer::Visual *leader = nullptr;
        for (const auto &[otherId, other] : m_visuals) {
            // The offset must be strictly smaller. Two visuals with equal offsets therefore do not
            // lead each other, and no ring of leaders can form.
            if (otherId == id || other.file != visual.file || other.streamStart != visual.streamStart ||
                other.speed != visual.speed || !(offsetOf(other) < offsetOf(visual)))
                continue;
            // The earliest offset wins and the lower id breaks a tie, so all followers in a group
            // settle on the same leader.
            if (!leader || offsetOf(other) < offsetOf(*leader) ||
                (offsetOf(other) == offsetOf(*leader) && otherId < leader->id))
                leader = &other;
        }
        if (!leader)
            continue;
        Follower follower;
        follower.leader = leader->id;
        follower.from = sourceTimeOf(visual, visual.range.start);
        follower.to = sourceTimeOf(visual, visual.range.end());
        follower.converter = std::make_unique<DecodedPictureConverter>(m_atVisualSize ? visual.size : QSize());
        // The leader's converted pictures fit only if both visuals are drawn at the same size; at
        // natural size, planes are kept instead.
        follower.sharesPictures = m_atVisualSize && visual.size == leader->size;
        m_followers.emplace(id, std::move(follower));
    }
    // A leader follows nobody (the first of its clip to show each frame).
    for (auto &[id, follower] : m_followers) {
        // Each step goes to a strictly smaller offset, so the walk ends.
        while (m_followers.contains(follower.leader))
            follower.leader = m_followers.at(follower.leader).leader;
        m_followersOf[follower.leader].push_back(id);
    }
}

// Empties the queues and gives their bytes back to the shared total. It leaves `passed` and
// `givenUp` alone; with empty queues a lookup returns none whatever `passed` says. Waiting
// pictures are not part of the byte count.
void ClipFrames::forget(Follower &follower)
{
    m_followedBytes -= follower.bytes;
    follower.bytes = 0;
    follower.pictures.clear();
    follower.planes.clear();
    follower.waiting.clear();
}

template<typename Picture>
void ClipFrames::keepFollowed(Follower &follower, Picture picture)
{
    const auto keep = [&](auto &kept) {
        // Measured before the move below, which may leave `picture` without its buffers.
        const std::size_t bytes = bytesOf(picture);
        follower.bytes += bytes;
        m_followedBytes += bytes;
        kept.push_back(std::move(picture));
        // Only the newest frame at or before the follower's first is ever shown of those before it.
        while (kept.size() >= 2 && kept[1].time <= follower.from) {
            // With `from` at 100, the arrival of 90 drops 80, but 110 leaves 90 in place, because
            // 90 is the frame shown from 100 until 110.
            const std::size_t dropped = bytesOf(kept.front());
            follower.bytes -= dropped;
            m_followedBytes -= dropped;
            kept.pop_front();
        }
    };
    if constexpr (std::is_same_v<Picture, VideoFrame>)
        keep(follower.pictures);
    else
        keep(follower.planes);
    // The bound is on the total of all followers, yet the one whose frame crosses it gives up. Its
    // own frames are freed and the others keep theirs.
    if (m_followedBytes > kFollowedBytes) {
        forget(follower);
        follower.givenUp = true;
    }
}

// Converts from the oldest on until `keep` pictures remain at the newest end, so converted frames
// enter the queue in time order.
void ClipFrames::convertWaiting(Follower &follower, std::size_t keep)
{
    while (follower.waiting.size() > keep && !follower.givenUp) {
        const DecodedPicture picture = std::move(follower.waiting.front());
        follower.waiting.pop_front();
        std::optional<VideoFrame> converted = follower.converter->convert(picture);
        if (!converted) {
            // A frame missing from the middle would let shownOf return the one before it as if it
            // were still showing. Dropping the whole run makes the follower decode for itself
            // instead.
            forget(follower);
            return;
        }
        keepFollowed(follower, std::move(*converted));
    }
}

// Runs for each picture the leader decodes. Depending on the mode, the picture is kept as planes,
// converted at once, or left waiting for the leader's own converted picture.
void ClipFrames::takeDecoded(Follower &follower, const DecodedPicture &picture, bool continues)
{
    if (follower.givenUp)
        return;
    // After a seek or a step back the stored frames no longer form one unbroken run with the new
    // one, so the run starts afresh.
    if (!continues || (follower.passed && picture.time <= *follower.passed))
        forget(follower);
    // Noted even outside the follower's part: shownOf needs proof that the decoder got as far as
    // the time asked for before it trusts the newest kept frame.
    follower.passed = picture.time;
    // Past the follower's end nothing more is stored, but what still waits belongs to its part and
    // is converted now.
    if (picture.time > follower.to)
        return convertWaiting(follower, 0);
    if (!m_atVisualSize)
        return keepFollowed(follower, picture);
    if (!follower.sharesPictures) {
        std::optional<VideoFrame> converted = follower.converter->convert(picture);
        if (!converted)
            return forget(follower);
        return keepFollowed(follower, std::move(*converted));
    }
    follower.waiting.push_back(picture);
    // The two newest may still get the leader's picture; when a third arrives, the oldest is
    // converted here.
    convertWaiting(follower, 2);
}

// Swaps the waiting picture of the same time for the leader's converted one, which saves a second
// conversion. A frame with no match is ignored.
void ClipFrames::takeConverted(Follower &follower, const VideoFrame &frame)
{
    const auto match = std::find_if(follower.waiting.begin(), follower.waiting.end(),
                                    [&](const DecodedPicture &picture) { return picture.time == frame.time; });
    if (follower.givenUp || match == follower.waiting.end())
        return;
    // Older pictures are converted first to keep the queue in order. With 0, 40 and 80 waiting and
    // a match at 40, two are left, so 0 is converted and 40 comes to the front.
    convertWaiting(follower, std::size_t(follower.waiting.end() - match));
    // The conversions above may have failed or crossed the byte bound, and either empties the
    // queue.
    if (follower.givenUp || follower.waiting.empty())
        return;
    follower.waiting.pop_front();
    keepFollowed(follower, frame);
}

namespace {

// The newest of `kept` (oldest first) that starts at or before `sourceTime`, the older ones dropped; none when the
// frames kept do not reach back to it or the decoder has not passed it yet.
template<typename Kept>
std::optional<typename Kept::value_type> shownOf(Kept &kept, std::optional<Ticks> passed, Ticks sourceTime,
                                                 std::size_t &bytes, std::atomic<std::size_t> &allBytes)
{
    // With frames kept at 0 and 40, a request for 30 is answered only once the decoder has passed
    // 30 or later; before that, a frame between 0 and 30 might still come.
    if (kept.empty() || kept.front().time > sourceTime || !passed || *passed < sourceTime)
        return std::nullopt;
    while (kept.size() >= 2 && kept[1].time <= sourceTime) {
        const std::size_t dropped = bytesOf(kept.front());
        bytes -= dropped;
        allBytes -= dropped;
        kept.pop_front();
    }
    // The frame stays in the queue, so the same time can be asked for again. A time before it
    // cannot be answered any more.
    return kept.front();
}

} // namespace

std::optional<VideoFrame> ClipFrames::followedPicture(Follower &follower, Ticks sourceTime)
{
    if (follower.givenUp)
        return std::nullopt;
    if (!m_atVisualSize) {
        std::optional<DecodedPicture> planes = followedPlanes(follower, sourceTime);
        // Planes are kept at natural size and converted on request, so asking twice for one time
        // converts twice.
        return planes ? follower.converter->convert(*planes) : std::nullopt;
    }
    // Frames still waiting for the leader's pictures that are wanted now are converted here.
    std::size_t wanted = 0;
    while (wanted < follower.waiting.size() && follower.waiting[wanted].time <= sourceTime)
        ++wanted;
    // The argument is what stays behind: with 40, 80 and 120 waiting and 90 asked for, two are
    // wanted and one is left.
    convertWaiting(follower, follower.waiting.size() - wanted);
    return shownOf(follower.pictures, follower.passed, sourceTime, follower.bytes, m_followedBytes);
}

std::optional<DecodedPicture> ClipFrames::followedPlanes(Follower &follower, Ticks sourceTime)
{
    if (follower.givenUp || m_atVisualSize)
        return std::nullopt;
    return shownOf(follower.planes, follower.passed, sourceTime, follower.bytes, m_followedBytes);
}

Ticks ClipFrames::sourceTimeOf(const EditRenderer::Visual &visual, Ticks time)
{
    // With the visual at 500, its source from 1000, speed 2 and a stream start of 100, time 600
    // gives 1000 + 100 * 2 = 1200 in the file and 1100 for the decoder. Results before the
    // stream's first time become 0.
    const double fileTime = double(visual.sourceRange.start) + double(time - visual.range.start) * visual.speed;
    return std::max<Ticks>(0, Ticks(std::llround(fileTime)) - visual.streamStart);
}

VideoFrameSource &ClipFrames::sourceOf(const EditRenderer::Visual &visual)
{
    auto source = m_sources.find(visual.id);
    if (source == m_sources.end()) {
        source = m_sources
                     .emplace(visual.id, std::make_unique<VideoFrameSource>(visual.file, m_threadCount,
                                                                            m_atVisualSize ? visual.size : QSize()))
                     .first;
        // Hooked up before the decoder reads anything, so the followers miss none of its frames.
        if (const auto followers = m_followersOf.find(visual.id); followers != m_followersOf.end()) {
            // The leader's decoder runs on one thread at a time; each follower has one leader.
            const std::vector<int> ids = followers->second;
            // The callbacks hold `this` and look followers up by id. No entry is added to or
            // removed from m_followers after the constructor, so the decoders of different leaders
            // can do this at the same time.
            source->second->setOnDecoded(
                [this, ids](const DecodedPicture &picture, bool continues) {
                    for (const int id : ids)
                        takeDecoded(m_followers.at(id), picture, continues);
                },
                [this, ids](const VideoFrame &frame) {
                    for (const int id : ids)
                        takeConverted(m_followers.at(id), frame);
                });
        }
    }
    return *source->second;
}

void ClipFrames::checkEnd(const EditRenderer::Visual &visual, const VideoFrameSource &source, Ticks sourceTime)
{
    const std::optional<Ticks> end = source.endOfPictures();
    if (!end || sourceTime <= *end + EditRenderer::kShortSourceTolerance)
        return;
    if (std::any_of(m_short.cbegin(), m_short.cend(),
                    [&](const EditRenderer::ShortSource &known) { return known.file == visual.file && !known.sound; }))
        return;
    // The end is in the decoder's time; adding the stream start turns it back into the file's own
    // time.
    m_short.append({visual.file, secondsFromTicks(*end + visual.streamStart), false});
}

std::optional<DecodedPicture> ClipFrames::decodedAt(int visualId, Ticks time)
{
    const auto visual = m_visuals.find(visualId);
    if (visual == m_visuals.end())
        return std::nullopt;
    const Ticks sourceTime = sourceTimeOf(visual->second, time);
    if (const auto follower = m_followers.find(visualId); follower != m_followers.end()) {
        if (std::optional<DecodedPicture> followed = followedPlanes(follower->second, sourceTime)) {
            // The leader's frames serve this visual again, so a decoder it opened for itself
            // earlier is closed.
            m_sources.erase(visualId);
            std::erase_if(m_sources, [&](const auto &entry) { return m_visuals.at(entry.first).range.end() < time; });
            m_kept.clear();
            return followed;
        }
    }
    VideoFrameSource &source = sourceOf(visual->second);
    std::optional<DecodedPicture> picture = source.decodedAt(sourceTime);
    // Must come before the erase below, which can destroy the decoder that `source` refers to.
    checkEnd(visual->second, source, sourceTime);
    std::erase_if(m_sources, [&](const auto &entry) { return m_visuals.at(entry.first).range.end() < time; });
    // No picture of this time was kept, so none of an earlier one may pass for it.
    m_kept.clear();
    return picture;
}

template<typename Take>
void ClipFrames::forEachShown(const EditLabFramePlan::Content &content, Ticks time, Take take) const
{
    const auto visit = [&](const QList<EditLabFramePlan::Picture> &pictures) {
        for (const EditLabFramePlan::Picture &picture : pictures) {
            // Both ends count as shown, so at a cut the outgoing and the incoming visual are both
            // visited.
            if (picture.visualId == 0 || time < picture.range.start || time > picture.range.end())
                continue;
            const auto visual = m_visuals.find(picture.visualId);
            if (visual != m_visuals.end())
                take(visual->second);
        }
    };
    visit(content.main);
    visit(content.layers);
}

SourceFrames ClipFrames::at(const EditLabFramePlan::Content &content, Ticks time, Ticks tolerance)
{
    SourceFrames frames;
    struct Wanted {
        int id = 0;
        Ticks sourceTime = 0;
        VideoFrameSource *source = nullptr;
        std::optional<VideoFrame> frame;
    };
    std::vector<Wanted> wanted;
    forEachShown(content, time, [&](const EditRenderer::Visual &visual) {
        // A visual can be visited more than once in one pass; it is looked up and decoded a single
        // time.
        if (frames.contains(visual.id) ||
            std::any_of(wanted.begin(), wanted.end(), [&](const Wanted &other) { return other.id == visual.id; }))
            return;
        const Ticks sourceTime = sourceTimeOf(visual, time);
        const auto kept = m_kept.find(visual.id);
        if (tolerance > 0 && kept != m_kept.end()) {
            const VideoFrame *nearest = nullptr;
            // The nearest frame may lie after the wanted time as well as before it, which suits a
            // caller that accepts an approximate picture.
            for (const VideoFrame &frame : kept->second)
                if (!nearest || std::abs(frame.time - sourceTime) < std::abs(nearest->time - sourceTime))
                    nearest = &frame;
            if (nearest && std::abs(nearest->time - sourceTime) <= tolerance) {
                frames.emplace(visual.id, nearest->image);
                return;
            }
        }
        if (const auto follower = m_followers.find(visual.id); follower != m_followers.end()) {
            if (std::optional<VideoFrame> followed = followedPicture(follower->second, sourceTime)) {
                m_sources.erase(visual.id);
                wanted.push_back(Wanted{visual.id, sourceTime, nullptr, std::move(followed)});
                return;
            }
        }
        // Decoders are opened here, on the calling thread, because sourceOf changes m_sources;
        // decode then works only on the pointers.
        wanted.push_back(Wanted{visual.id, sourceTime, &sourceOf(visual), std::nullopt});
    });
    decode(wanted);
    for (Wanted &one : wanted) {
        if (one.source)
            checkEnd(m_visuals.at(one.id), *one.source, one.sourceTime);
        if (!one.frame)
            continue;
        frames.emplace(one.id, one.frame->image);
        std::deque<VideoFrame> &history = m_kept[one.id];
        if (!history.empty() && history.back().time == one.frame->time)
            continue;
        // Time went back, so the later frames go. Otherwise the history would lose the order that
        // kept relies on when it searches from the newest end.
        if (!history.empty() && history.back().time > one.frame->time)
            history.clear();
        history.push_back(std::move(*one.frame));
        while (history.size() > m_keptPerVisual)
            history.pop_front();
    }
    // Left until after decode and checkEnd, since `wanted` holds plain pointers to these decoders.
    std::erase_if(m_sources, [&](const auto &entry) { return m_visuals.at(entry.first).range.end() < time; });
    // Only the pictures of visuals on screen are kept: memory stays at a few frames per visual shown.
    std::erase_if(m_kept, [&](const auto &entry) { return !frames.contains(entry.first); });
    return frames;
}

template<typename Wanted>
void ClipFrames::decode(std::vector<Wanted> &all) const
{
    // Those with no decoder of their own have their frames already (a follower's kept frame).
    std::vector<Wanted *> wanted;
    for (Wanted &one : all)
        if (one.source)
            wanted.push_back(&one);
    if (!m_decodeTogether || wanted.size() < 2) {
        for (Wanted *one : wanted)
            one->frame = one->source->frameAt(one->sourceTime);
        return;
    }
    // Each decoder is used by one thread only; all of them are done before any error leaves.
    std::vector<std::future<void>> others;
    // The first is left for the calling thread, so n visuals need n - 1 new threads.
    for (std::size_t i = 1; i < wanted.size(); ++i)
        others.push_back(std::async(std::launch::async, [one = wanted[i]] {
            one->frame = one->source->frameAt(one->sourceTime);
        }));
    std::exception_ptr failure;
    try {
        wanted.front()->frame = wanted.front()->source->frameAt(wanted.front()->sourceTime);
    } catch (...) {
        failure = std::current_exception();
    }
    // Each future is waited for even after a failure, because the tasks write into `all`; the
    // first error found is the one passed on.
    for (std::future<void> &other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::optional<Ticks> ClipFrames::keyFrameAtOrAfter(const EditLabFramePlan::Content &content, Ticks time) const
{
    std::optional<Ticks> latest;
    forEachShown(content, time, [&](const EditRenderer::Visual &visual) {
        auto source = m_sources.find(visual.id);
        // A follower without a decoder of its own is fed by its leader's, so that decoder's key
        // frames are the ones that count.
        if (const auto follower = m_followers.find(visual.id);
            source == m_sources.end() && follower != m_followers.end())
            source = m_sources.find(follower->second.leader);
        if (source == m_sources.end())
            return;
        const std::optional<Ticks> key = source->second->keyFrameAtOrAfter(sourceTimeOf(visual, time));
        if (!key)
            return;
        // The inverse of sourceTimeOf, rounded up so that the time shows the key frame, not the one before it.
        const double fromStart = double(*key + visual.streamStart - visual.sourceRange.start) / visual.speed;
        const Ticks at = std::max(time, visual.range.start + Ticks(std::ceil(fromStart)));
        if (at > visual.range.end())
            return;
        // The latest of the times found, so that all the clips that have one have reached their
        // key frame.
        latest = std::max(latest.value_or(at), at);
    });
    return latest;
}

// Content that shows no clip gives an empty map, not none; none means that at least one visual
// lacks a usable frame.
std::optional<SourceFrames> ClipFrames::kept(const EditLabFramePlan::Content &content, Ticks time) const
{
    SourceFrames frames;
    bool complete = true;
    forEachShown(content, time, [&](const EditRenderer::Visual &visual) {
        const auto kept = m_kept.find(visual.id);
        if (kept != m_kept.end()) {
            const Ticks sourceTime = sourceTimeOf(visual, time);
            for (auto frame = kept->second.rbegin(); frame != kept->second.rend(); ++frame) {
                if (frame->time <= sourceTime) {
                    frames.emplace(visual.id, frame->image);
                    return;
                }
            }
        }
        complete = false;
    });
    if (!complete)
        return std::nullopt;
    return frames;
}

} // namespace tessary::editlab
