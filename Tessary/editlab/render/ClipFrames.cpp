#include "Tessary/editlab/render/ClipFrames.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

ClipFrames::ClipFrames(const EditRenderer::Timeline &timeline, int threadCount, bool atVisualSize)
    : m_threadCount(threadCount), m_atVisualSize(atVisualSize)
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
    forEachShown(content, time, [&](const EditRenderer::Visual &visual) {
        if (frames.contains(visual.id))
            return;
        const Ticks sourceTime = sourceTimeOf(visual, time);
        const auto last = m_last.find(visual.id);
        if (tolerance > 0 && last != m_last.end() && std::abs(last->second.time - sourceTime) <= tolerance) {
            frames.emplace(visual.id, last->second.image);
            return;
        }
        auto source = m_sources.find(visual.id);
        if (source == m_sources.end())
            source = m_sources
                         .emplace(visual.id, std::make_unique<VideoFrameSource>(visual.file, m_threadCount,
                                                                                m_atVisualSize ? visual.size : QSize()))
                         .first;
        std::optional<VideoFrame> frame = source->second->frameAt(sourceTime);
        if (!frame)
            return;
        frames.emplace(visual.id, frame->image);
        m_last.insert_or_assign(visual.id, std::move(*frame));
    });
    std::erase_if(m_sources, [&](const auto &entry) { return m_visuals.at(entry.first).range.end() < time; });
    // Only the pictures of this moment are kept: memory stays at one frame per visual on screen.
    std::erase_if(m_last, [&](const auto &entry) { return !frames.contains(entry.first); });
    return frames;
}

SourceFrames ClipFrames::kept(const EditLabFramePlan::Content &content, Ticks time) const
{
    SourceFrames frames;
    forEachShown(content, time, [&](const EditRenderer::Visual &visual) {
        const auto last = m_last.find(visual.id);
        if (last != m_last.end())
            frames.emplace(visual.id, last->second.image);
    });
    return frames;
}

} // namespace tessary::editlab
