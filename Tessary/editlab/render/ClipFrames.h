#pragma once

#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "Tessary/editlab/render/EditLabFramePlan.h"
#include "Tessary/editlab/render/EditRenderer.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary::editlab {

// The source frames a timeline's pictures show, for the export and the preview alike: the decoder of a clip is
// opened when a frame first needs it and closed once time has passed its range, so a long film keeps only its
// current clips open. The last frame decoded for each visual on screen is kept, so a frame can be drawn again (a
// paused preview after a plan change) without decoding. A visual that shows a clip another visual of the same clip
// showed a while before (a layer of the clip under it, later) takes the frames the other's decoder passed, kept
// for it, instead of decoding the clip a second time; when they are not there (a seek, the kept ones over their
// bound) it decodes on its own. Belongs to one thread at a time.
class ClipFrames final {
public:
    // `threadCount` is the decoders' (0: FFmpeg chooses). With `atVisualSize` the pictures come at each visual's
    // `size` (a preview's timeline carries smaller ones) rather than at the file's natural size. The newest
    // `keptPerVisual` frames of each visual on screen are kept (a preview decodes a few frames ahead of what it
    // shows). With `decodeTogether` the frames of several visuals are decoded each on its own thread at once (a
    // preview's decoders have few threads each; an export's already use every core).
    explicit ClipFrames(const EditRenderer::Timeline &timeline, int threadCount = 0, bool atVisualSize = false,
                        int keptPerVisual = 1, bool decodeTogether = false);

    // The frames of the visuals the content shows at `time`. A visual with a kept frame within `tolerance` of the
    // wanted source time takes that frame without decoding; 0 asks for the exact frame.
    [[nodiscard]] SourceFrames at(const EditLabFramePlan::Content &content, Ticks time, Ticks tolerance = 0);
    // The kept frames shown at `time` (for each visual the newest kept one that starts at or before its source
    // time), decoding nothing; none when a visual on screen has no such frame.
    [[nodiscard]] std::optional<SourceFrames> kept(const EditLabFramePlan::Content &content, Ticks time) const;

    // The first time at or after `time` by which each clip on screen whose decoder is open (a follower's: its
    // leader's, the same file) has reached its next key frame: a read there seeks past the frames before them
    // instead of decoding them. None when no such clip has a key frame ahead within its range in its file's index.
    [[nodiscard]] std::optional<Ticks> keyFrameAtOrAfter(const EditLabFramePlan::Content &content, Ticks time) const;

    // The frame of one visual at `time` as the decoder's own planes, for a frame that goes to the encoder as it is;
    // none when the visual is not a clip or nothing can be decoded there. Keeps no frame: a following `at` of the
    // same time converts the decoder's frame without decoding it again.
    [[nodiscard]] std::optional<DecodedPicture> decodedAt(int visualId, Ticks time);

    // The clips whose pictures ran out before a frame that was asked for (more than the tolerance past their last
    // frame), each once, in the order found: the frames there showed the last picture held.
    [[nodiscard]] const QList<EditRenderer::ShortSource> &shortSources() const { return m_short; }

    // Where a visual's clip is at timeline `time`, in the decoder's own time.
    [[nodiscard]] static Ticks sourceTimeOf(const EditRenderer::Visual &visual, Ticks time);

    // The decoders open now.
    [[nodiscard]] std::size_t openDecoders() const { return m_sources.size(); }
    // The most bytes of pictures kept for the visuals that follow another's decoder, all of them together.
    static constexpr std::size_t kFollowedBytes = std::size_t(256) << 20;

private:
    // A visual that shows the frames of its leader's clip `lag` later: what the leader's decoder passed within the
    // follower's part of the clip, in the order decoded, converted at the follower's size for a preview, else as the
    // decoder's planes.
    struct Follower {
        int leader = 0;
        Ticks from = 0; // the follower's part of the clip, in the decoder's time
        Ticks to = 0;
        std::deque<VideoFrame> pictures;
        std::deque<DecodedPicture> planes;
        // The newest frame the leader's decoder passed since the kept ones began (within the part or not).
        std::optional<Ticks> passed;
        std::size_t bytes = 0;
        // Over the bound once: the follower decodes on its own from then on.
        bool givenUp = false;
        std::unique_ptr<DecodedPictureConverter> converter;
        // A preview follower at its leader's picture size takes the leader's own converted pictures; the newest
        // frames decoded wait for them (the decoder reads one frame past the one it shows). A frame the leader passed
        // over is converted here.
        bool sharesPictures = false;
        std::deque<DecodedPicture> waiting;
    };
    void takeDecoded(Follower &follower, const DecodedPicture &picture, bool continues);
    void takeConverted(Follower &follower, const VideoFrame &frame);
    void convertWaiting(Follower &follower, std::size_t keep);
    template<typename Picture>
    void keepFollowed(Follower &follower, Picture picture);
    void forget(Follower &follower);
    // The kept frame of `follower` shown at `sourceTime`, dropping the ones before it; none when not kept.
    [[nodiscard]] std::optional<VideoFrame> followedPicture(Follower &follower, Ticks sourceTime);
    [[nodiscard]] std::optional<DecodedPicture> followedPlanes(Follower &follower, Ticks sourceTime);

    [[nodiscard]] VideoFrameSource &sourceOf(const EditRenderer::Visual &visual);
    template<typename Take>
    void forEachShown(const EditLabFramePlan::Content &content, Ticks time, Take take) const;
    template<typename Wanted>
    void decode(std::vector<Wanted> &wanted) const;
    // Notes the visual's clip as cut short when its pictures ended before `sourceTime`.
    void checkEnd(const EditRenderer::Visual &visual, const VideoFrameSource &source, Ticks sourceTime);

    std::map<int, EditRenderer::Visual> m_visuals;
    std::map<int, std::unique_ptr<VideoFrameSource>> m_sources;
    // The newest frames decoded per visual, oldest first.
    std::map<int, std::deque<VideoFrame>> m_kept;
    QList<EditRenderer::ShortSource> m_short;
    // By the follower's visual id; the followers of each leader.
    std::map<int, Follower> m_followers;
    std::map<int, std::vector<int>> m_followersOf;
    // What all followers keep (leaders decode on threads of their own).
    std::atomic<std::size_t> m_followedBytes{0};
    int m_threadCount = 0;
    bool m_atVisualSize = false;
    std::size_t m_keptPerVisual = 1;
    bool m_decodeTogether = false;
};

} // namespace tessary::editlab
