#pragma once

#include "Tessary/editlab/media/MediaTime.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace tessary {

namespace media {
struct DecodedPlanes;
}

// A decoded picture as the decoder gave it, its planes shared rather than converted to RGB, for an encoder that can
// take them as they are (Mp4Writer::takesAsIs), and the source time it starts at.
struct DecodedPicture {
    std::shared_ptr<const media::DecodedPlanes> planes;
    Ticks time = 0;
};

// One decoded picture: unrotated, at the natural size, and the source time it starts at.
struct VideoFrame {
    QImage image;
    Ticks time = 0;
};

// Turns decoded planes into pictures as a VideoFrameSource with the same `pictureSize` does, pixel for pixel:
// unrotated, at the natural size (its sample shape applied) or at `pictureSize` when given. Belongs to one thread.
class DecodedPictureConverter final {
public:
    explicit DecodedPictureConverter(QSize pictureSize = {});
    ~DecodedPictureConverter();
    DecodedPictureConverter(const DecodedPictureConverter &) = delete;
    DecodedPictureConverter &operator=(const DecodedPictureConverter &) = delete;

    [[nodiscard]] std::optional<VideoFrame> convert(const DecodedPicture &picture);
    [[nodiscard]] std::optional<VideoFrame> convert(const AVFrame &frame, Ticks time);
    [[nodiscard]] QSize pictureSize() const { return m_pictureSize; }

private:
    QSize m_pictureSize;
    SwsContext *m_scaler = nullptr;
};

// Decodes the first picture stream of a clip for frame-exact reads. Source time 0 is the stream's first frame,
// wherever its timestamps start. Reading forward decodes on; going back seeks to the key frame before the target
// first, and so does reading ahead when that key frame lies more than a few frames past the current one (without
// key frames in the file's index, or once decoding ran out of frames: reading more than 2 s ahead). Belongs to one
// thread. Export readers use thread count 0 (FFmpeg chooses), preview and grabbers 2.
class VideoFrameSource final {
public:
    // Throws EditLabError::media when the file cannot be opened or has no picture. With `pictureSize` the pictures
    // come at that size (a preview's smaller ones are cheaper to convert and to draw); else at the natural size.
    VideoFrameSource(const QString &path, int threadCount, QSize pictureSize = {});
    ~VideoFrameSource();
    VideoFrameSource(const VideoFrameSource &) = delete;
    VideoFrameSource &operator=(const VideoFrameSource &) = delete;

    // The frame shown at the source time: the last one that starts at or before it. Past the last frame, the last
    // frame; before the first, the first. Empty when nothing can be decoded there (a bad frame is a missing frame).
    [[nodiscard]] std::optional<VideoFrame> frameAt(Ticks sourceTime);
    // The same frame as frameAt, as the decoder's own planes: nothing is converted. A later frameAt of the same
    // time converts this frame without decoding again.
    [[nodiscard]] std::optional<DecodedPicture> decodedAt(Ticks sourceTime);
    // The key frame at or before the source time (what a seek lands on), decoded.
    [[nodiscard]] std::optional<VideoFrame> keyFrameAt(Ticks sourceTime);
    // Every frame that starts in [from, to), in the order shown, as the decoder's own planes: one stretch of the
    // clip held at once (the reversal walks a clip backwards this way). Seeks to the key frame before `from`.
    [[nodiscard]] std::vector<DecodedPicture> decodedIn(Ticks from, Ticks to);

    // The first key frame at or after the source time, from the file's index; none past the last one or when the
    // index lists none. A read there seeks and decodes that one frame.
    [[nodiscard]] std::optional<Ticks> keyFrameAtOrAfter(Ticks sourceTime) const;

    // Where the clip's pictures end once decoding has run out of frames (the last frame's start plus its length, or
    // the stream's frame interval); none while frames remain. A clip cut short ends here before its probed length.
    [[nodiscard]] std::optional<Ticks> endOfPictures() const;

    // Told of every frame frameAt and decodedAt decode from here on, those passed over on the way to a later one too,
    // as the decoder's own planes, in the order decoded; `continues` is false for the first frame after a seek (the
    // frames told before do not lead up to it). Then told of each of them frameAt converts, as converted. Called on
    // the thread that reads. None: nobody is told.
    using OnDecoded = std::function<void(const DecodedPicture &picture, bool continues)>;
    using OnConverted = std::function<void(const VideoFrame &frame)>;
    void setOnDecoded(OnDecoded onDecoded, OnConverted onConverted = {});
    // The size pictures come at (empty: the natural size).
    [[nodiscard]] QSize pictureSize() const;

private:
    // Decodes up to the frame shown at the source time (see frameAt).
    void moveTo(Ticks sourceTime);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
