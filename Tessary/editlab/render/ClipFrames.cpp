#include "Tessary/editlab/render/ClipFrames.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>

namespace tessary::editlab {

ClipFrames::ClipFrames(const EditRenderer::Timeline &timeline, int threadCount, bool atVisualSize, int keptPerVisual,
                       bool decodeTogether)
    : m_threadCount(threadCount), m_atVisualSize(atVisualSize), m_keptPerVisual(std::size_t(std::max(1, keptPerVisual))),
      m_decodeTogether(decodeTogether)
{
    for (const EditRenderer::Visual &visual : timeline.segments)
        if (!visual.isStill())
            m_visuals.emplace(visual.id, visual);
    for (const auto &[index, visual] : timeline.layers)
        if (!visual.isStill())
            m_visuals.emplace(visual.id, visual);
}

Ticks ClipFrames::sourceTimeOf(const EditRenderer::Visual &visual, Ticks time)
{
    const double fileTime = double(visual.sourceRange.start) + double(time - visual.range.start) * visual.speed;
    return std::max<Ticks>(0, Ticks(std::llround(fileTime)) - visual.streamStart);
}

VideoFrameSource &ClipFrames::sourceOf(const EditRenderer::Visual &visual)
{
    auto source = m_sources.find(visual.id);
    if (source == m_sources.end())
        source = m_sources
                     .emplace(visual.id, std::make_unique<VideoFrameSource>(visual.file, m_threadCount,
                                                                            m_atVisualSize ? visual.size : QSize()))
                     .first;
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
    m_short.append({visual.file, secondsFromTicks(*end + visual.streamStart), false});
}

std::optional<DecodedPicture> ClipFrames::decodedAt(int visualId, Ticks time)
{
    const auto visual = m_visuals.find(visualId);
    if (visual == m_visuals.end())
        return std::nullopt;
    VideoFrameSource &source = sourceOf(visual->second);
    const Ticks sourceTime = sourceTimeOf(visual->second, time);
    std::optional<DecodedPicture> picture = source.decodedAt(sourceTime);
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
        if (frames.contains(visual.id) ||
            std::any_of(wanted.begin(), wanted.end(), [&](const Wanted &other) { return other.id == visual.id; }))
            return;
        const Ticks sourceTime = sourceTimeOf(visual, time);
        const auto kept = m_kept.find(visual.id);
        if (tolerance > 0 && kept != m_kept.end()) {
            const VideoFrame *nearest = nullptr;
            for (const VideoFrame &frame : kept->second)
                if (!nearest || std::abs(frame.time - sourceTime) < std::abs(nearest->time - sourceTime))
                    nearest = &frame;
            if (nearest && std::abs(nearest->time - sourceTime) <= tolerance) {
                frames.emplace(visual.id, nearest->image);
                return;
            }
        }
        wanted.push_back(Wanted{visual.id, sourceTime, &sourceOf(visual), std::nullopt});
    });
    decode(wanted);
    for (Wanted &one : wanted) {
        checkEnd(m_visuals.at(one.id), *one.source, one.sourceTime);
        if (!one.frame)
            continue;
        frames.emplace(one.id, one.frame->image);
        std::deque<VideoFrame> &history = m_kept[one.id];
        if (!history.empty() && history.back().time == one.frame->time)
            continue;
        if (!history.empty() && history.back().time > one.frame->time)
            history.clear();
        history.push_back(std::move(*one.frame));
        while (history.size() > m_keptPerVisual)
            history.pop_front();
    }
    std::erase_if(m_sources, [&](const auto &entry) { return m_visuals.at(entry.first).range.end() < time; });
    // Only the pictures of visuals on screen are kept: memory stays at a few frames per visual shown.
    std::erase_if(m_kept, [&](const auto &entry) { return !frames.contains(entry.first); });
    return frames;
}

template<typename Wanted>
void ClipFrames::decode(std::vector<Wanted> &wanted) const
{
    if (!m_decodeTogether || wanted.size() < 2) {
        for (Wanted &one : wanted)
            one.frame = one.source->frameAt(one.sourceTime);
        return;
    }
    // Each decoder is used by one thread only; all of them are done before any error leaves.
    std::vector<std::future<void>> others;
    for (std::size_t i = 1; i < wanted.size(); ++i)
        others.push_back(std::async(std::launch::async, [&one = wanted[i]] {
            one.frame = one.source->frameAt(one.sourceTime);
        }));
    std::exception_ptr failure;
    try {
        wanted.front().frame = wanted.front().source->frameAt(wanted.front().sourceTime);
    } catch (...) {
        failure = std::current_exception();
    }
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
