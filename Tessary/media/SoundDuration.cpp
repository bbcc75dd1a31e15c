/*
 * Reads the length of a media file from its headers through FFmpeg, or through the frame grabber
 * for clips, and turns failures and senseless values into an empty result.
 */
#include "Tessary/media/SoundDuration.h"

#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/MediaInput.h"

#include <QUrl>

#include <cmath>

namespace tessary::mediacache {

namespace {

// Zero passes as a length; only negative, infinite and NaN values are dropped.
std::optional<double> finiteLength(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

std::optional<double> soundDuration(const QString &path)
{
    MediaInputOptions options;
    options.formats = kSoundFormats;
    const CancellationToken token;
    QString error;
    const ffmpeg::FormatPointer format = openMediaInput(QUrl::fromLocalFile(path), options, &token, error);
    if (!format)
        return std::nullopt;
    // Checked before any length is read, so a film without sound gives none even when its
    // container states a duration.
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return finiteLength(double(format->duration) / AV_TIME_BASE);
    // Stream durations count ticks of the stream's own time base: 110250 ticks of 1/44100 s are
    // 2.5 s. The checks on `base` rule out a division by zero.
    const AVStream *stream = format->streams[index];
    const AVRational base = stream->time_base;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && base.num > 0 && base.den > 0)
        return finiteLength(double(stream->duration) * base.num / base.den);
    return std::nullopt;
}

std::optional<double> clipDuration(const QString &path)
{
    try {
        const FrameGrabber grabber(QUrl::fromLocalFile(path));
        return finiteLength(grabber.duration());
    } catch (const FrameGrabError &) {
        return std::nullopt;
    }
}

} // namespace tessary::mediacache
