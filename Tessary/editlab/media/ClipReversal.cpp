#include "Tessary/editlab/media/ClipReversal.h"

#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/Mp4Output.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <optional>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tessary {

using namespace media;

namespace {

constexpr Ticks chunkLength = ticksPerSecond;
// A stretch shorter than this (a tenth of a millisecond) is no picture.
constexpr Ticks shortestStretch = 5;
constexpr int soundChannels = AudioReader::channels;

QString workFileName(const QString &folder, const QString &suffix)
{
    return QDir(folder).filePath(QStringLiteral("reverse-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                 + suffix);
}

// Removes its file on every way out.
struct WorkFile {
    QString path;
    ~WorkFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// The sound decoded once, front to back, as raw interleaved 48 kHz stereo float, to be read back from the end. None
// when the clip has no sound or it cannot be read or stored: the copy is then silent.
std::optional<std::int64_t> decodeSound(const QString &source, const QString &to)
{
    try {
        AudioReader reader(source, 0);
        if (!reader.hasAudio())
            return std::nullopt;
        QFile raw(to);
        if (!raw.open(QIODevice::WriteOnly))
            return std::nullopt;
        std::vector<float> buffer;
        std::int64_t frames = 0;
        while (reader.read(buffer)) {
            const qint64 bytes = qint64(buffer.size() * sizeof(float));
            if (raw.write(reinterpret_cast<const char *>(buffer.data()), bytes) != bytes)
                return std::nullopt;
            frames += std::int64_t(buffer.size()) / soundChannels;
        }
        if (!raw.flush())
            return std::nullopt;
        return frames;
    } catch (const EditLabError &) {
        return std::nullopt;
    }
}

// The output sound of samples [from, to) of the copy: sample k is source sample F − 1 − k, silence past the source.
void reversedSound(QFile *raw, std::int64_t frameCount, std::int64_t from, std::int64_t to, std::vector<float> &out)
{
    out.assign(std::size_t(to - from) * soundChannels, 0.0f);
    if (raw == nullptr)
        return;
    // Source frames [first, last) cover the output's span, in the opposite order.
    const std::int64_t last = std::min(frameCount, frameCount - from);
    const std::int64_t first = std::max<std::int64_t>(0, frameCount - to);
    if (last <= first)
        return;
    std::vector<float> read(std::size_t(last - first) * soundChannels);
    const qint64 bytes = qint64(read.size() * sizeof(float));
    if (!raw->seek(first * soundChannels * qint64(sizeof(float)))
        || raw->read(reinterpret_cast<char *>(read.data()), bytes) != bytes)
        return; // a work file that cannot be read back leaves this second silent
    const std::int64_t count = last - first;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::size_t at = std::size_t(k) * soundChannels;
        const std::size_t source = std::size_t(count - 1 - k) * soundChannels;
        out[at] = read[source];
        out[at + 1] = read[source + 1];
    }
}

// Converts decoded pictures to what the encoder takes: 8-bit 4:2:0 at an even size, in the picture's own matrix and
// range (the copy carries the source's colour tags). A picture that already is that goes through untouched.
class PictureConverter {
public:
    PictureConverter(int width, int height) : m_width(width), m_height(height) {}
    ~PictureConverter() { sws_freeContext(m_scaler); }
    PictureConverter(const PictureConverter &) = delete;
    PictureConverter &operator=(const PictureConverter &) = delete;

    // A frame to encode, or null when the picture cannot be converted (it is left out).
    FramePointer convert(const AVFrame *frame)
    {
        if ((frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P)
            && frame->width == m_width && frame->height == m_height) {
            FramePointer same(av_frame_clone(frame));
            if (same)
                same->format = AV_PIX_FMT_YUV420P;
            return same;
        }
        m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                        m_width, m_height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                        nullptr);
        if (m_scaler == nullptr)
            return {};
        // The same matrix and range on both sides: only the layout and the depth change.
        const int *coefficients = sws_getCoefficients(colorspaceOf(*frame));
        const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(m_scaler, coefficients, fullRange, coefficients, fullRange, 0, 1 << 16, 1 << 16);
        FramePointer converted(av_frame_alloc());
        if (!converted)
            return {};
        converted->format = AV_PIX_FMT_YUV420P;
        converted->width = m_width;
        converted->height = m_height;
        if (av_frame_get_buffer(converted.get(), 0) < 0)
            return {};
        if (sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, converted->data,
                      converted->linesize)
            <= 0)
            return {};
        converted->colorspace = frame->colorspace;
        converted->color_range = frame->color_range;
        return converted;
    }

private:
    int m_width;
    int m_height;
    SwsContext *m_scaler = nullptr;
};

} // namespace

void reverseClip(const QString &source, const QString &target, const std::function<void(double)> &progress,
                 const CancellationToken &cancel, const ClipReversalOptions &options)
{
    const MediaFacts facts = MediaProbe::probe(source);
    if (!facts.hasVideo)
        throw EditLabError::media(QStringLiteral("No picture to reverse."));
    const FormatPointer input = openMediaInput(source);
    const int pictureIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (pictureIndex < 0)
        throw EditLabError::media(QStringLiteral("No picture to reverse."));
    const AVStream *picture = input->streams[pictureIndex];
    const int codedWidth = picture->codecpar->width;
    const int codedHeight = picture->codecpar->height;
    if (codedWidth <= 0 || codedHeight <= 0 || codedWidth > maximumPictureSide || codedHeight > maximumPictureSide)
        throw EditLabError::media(QStringLiteral("No picture to reverse."));
    // 4:2:0 needs even sides.
    const int width = (codedWidth + 1) & ~1;
    const int height = (codedHeight + 1) & ~1;
    const double rate = facts.nominalFrameRate >= 1 ? facts.nominalFrameRate : 1.0;
    const Ticks frameTicks = std::max<Ticks>(1, Ticks(std::llround(double(ticksPerSecond) / rate)));
    const Ticks length = facts.videoDuration > 0 ? facts.videoDuration : facts.duration;

    const QString tempFolder = options.tempFolder.isEmpty() ? QDir::tempPath() : options.tempFolder;
    WorkFile soundFile{workFileName(tempFolder, QStringLiteral(".pcm"))};
    WorkFile movieFile{workFileName(QFileInfo(target).absolutePath(), QStringLiteral(".mp4"))};

    const std::optional<std::int64_t> soundFrames = decodeSound(source, soundFile.path);
    std::optional<QFile> raw;
    if (soundFrames) {
        raw.emplace(soundFile.path);
        if (!raw->open(QIODevice::ReadOnly))
            raw.reset();
    }
    cancel.throwIfCancelled();

    {
        Mp4Output output(movieFile.path);
        output.addEncodedPicture(width, height, AVRational{1, int(ticksPerSecond)}, int(std::lround(rate)),
                                 picture);
        output.addSound(options.encoderFault);
        output.start();

        VideoFrameSource frames(source, 0);
        PictureConverter converter(width, height);
        std::vector<float> sound;
        Ticks written = 0;
        std::int64_t lastStamp = -1;
        int framesWritten = 0;
        for (Ticks chunkEnd = length; length > shortestStretch;) {
            cancel.throwIfCancelled();
            const Ticks chunkStart = std::max<Ticks>(0, chunkEnd - chunkLength);
            std::vector<DecodedPicture> chunk = frames.decodedIn(chunkStart, chunkEnd);
            for (auto it = chunk.rbegin(); it != chunk.rend(); ++it) {
                FramePointer frame = converter.convert(it->planes->frame.get());
                if (!frame)
                    continue;
                // The frame that ended at the chunk's end starts the chunk's stretch of the copy.
                std::int64_t stamp = written + std::max<Ticks>(0, chunkEnd - it->time - frameTicks);
                stamp = std::max(stamp, lastStamp + 1);
                lastStamp = stamp;
                frame->pts = stamp;
                frame->pict_type = AV_PICTURE_TYPE_NONE;
                output.writePictureFrame(frame.get());
                ++framesWritten;
            }
            chunk.clear();
            const Ticks done = written + (chunkEnd - chunkStart);
            reversedSound(raw ? &*raw : nullptr, soundFrames.value_or(0), written, done, sound);
            output.writeSound(sound.data(), sound.size() / soundChannels);
            written = done;
            if (progress)
                progress(std::min(0.9, 0.9 * double(written) / double(length)));
            if (chunkStart <= shortestStretch)
                break;
            chunkEnd = chunkStart;
        }
        if (framesWritten == 0)
            throw EditLabError::exportError(QStringLiteral("The reversed picture could not be written."));
        cancel.throwIfCancelled();
        output.finish();
    }

    // Only a complete copy ever carries the target's name, and it replaces one that is there in one step.
    if (::rename(QFile::encodeName(movieFile.path).constData(), QFile::encodeName(target).constData()) != 0)
        throw EditLabError::exportError(QStringLiteral("The reversed clip could not be saved."));
    movieFile.path.clear();
    if (progress)
        progress(1.0);
}

} // namespace tessary
