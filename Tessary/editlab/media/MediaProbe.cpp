/*
 * Reads a media file's stream parameters into one MediaFacts value, with picture and sound placed
 * on a common clock. One pass over the streams picks the first usable picture and the first sound;
 * then the file's duration and its time origin are settled, and each span is derived from those
 * two, so these steps cannot be reordered. The stored rotation becomes a QTransform, from which
 * displaySize works out the size on screen.
 */
#include "Tessary/editlab/media/MediaProbe.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <optional>

extern "C" {
#include <libavutil/display.h>
}

namespace tessary {

using namespace media;

namespace {

// The display matrix is stored for the player's y-down picture as a rotation in degrees counter-clockwise; the
// transform here maps natural pixel coordinates to display pixel coordinates and keeps the result at the origin.
QTransform transformFromDisplayMatrix(const int32_t *matrix, QSize natural)
{
    // No stored matrix means no rotation; a matrix that yields no angle (NaN) is treated the same
    // below.
    if (matrix == nullptr)
        return {};
    const double rotation = av_display_rotation_get(matrix); // counter-clockwise degrees
    if (std::isnan(rotation))
        return {};
    // The sign of the determinant of the 2×2 part says whether the picture is mirrored.
    const double determinant = double(matrix[0]) * double(matrix[4]) - double(matrix[1]) * double(matrix[3]);
    QTransform transform;
    if (determinant < 0)
        transform.scale(-1, 1);
    // QTransform turns clockwise in a y-down picture, hence the minus. The angle snaps to the
    // nearest quarter turn: a stored 90 gives -1, a turn by -90.
    const double quarterTurns = std::round(-rotation / 90.0);
    transform *= QTransform().rotate(quarterTurns * 90.0);
    // Turning about the origin moves the picture off it: 1920×1080 turned by -90 covers y from
    // -1920 to 0, so it is shifted down by 1920 and ends as 1080×1920 at 0,0.
    const QRectF mapped = transform.mapRect(QRectF(0, 0, natural.width(), natural.height()));
    transform *= QTransform::fromTranslate(-mapped.left(), -mapped.top());
    return transform;
}

} // namespace

QSize MediaFacts::displaySize() const
{
    const QRectF mapped = preferredTransform.mapRect(QRectF(0, 0, naturalSize.width(), naturalSize.height()));
    return QSize(int(std::lround(mapped.width())), int(std::lround(mapped.height())));
}

MediaFacts MediaProbe::probe(const QString &path)
{
    const FormatPointer context = openMediaInput(path);
    MediaFacts facts;
    Ticks longest = 0;
    // File time 0 is the earliest first timestamp of the streams used.
    std::optional<Ticks> fileOrigin;
    const AVStream *video = nullptr;
    const AVStream *audio = nullptr;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream *stream = context->streams[index];
        const AVCodecParameters *parameters = stream->codecpar;
        // 0 stands for an unknown length, which spanOf fills in later. Streams that are not picked
        // still count towards the longest.
        const Ticks streamDuration
            = stream->duration == AV_NOPTS_VALUE ? 0 : ticksFromStreamTime(stream->duration, stream->time_base);
        longest = std::max(longest, streamDuration);
        // Cover art is stored as a video stream, so without the disposition test a song with a
        // cover would pass for a film.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !facts.hasVideo
            && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            facts.hasVideo = true;
            int width = parameters->width;
            const AVRational aspect = parameters->sample_aspect_ratio;
            // Widens or narrows to square pixels: 1440×1080 with 4:3 pixels becomes 1920×1080. An
            // unset aspect has a zero in it and leaves the width alone.
            if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
                width = int(std::lround(double(width) * aspect.num / aspect.den));
            facts.naturalSize = QSize(width, parameters->height);
            const auto *matrix
                = reinterpret_cast<const int32_t *>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
            facts.preferredTransform = transformFromDisplayMatrix(matrix, facts.naturalSize);
            AVRational rate = stream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = stream->r_frame_rate;
            facts.nominalFrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
            facts.videoDuration = streamDuration;
            video = stream;
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && !facts.hasAudio) {
            facts.hasAudio = true;
            facts.audioSampleRate = parameters->sample_rate;
            facts.audioChannels = parameters->ch_layout.nb_channels;
            facts.audioDuration = streamDuration;
            audio = stream;
        }
    }
    facts.duration = context->duration > 0
        ? ticksFromStreamTime(context->duration, AVRational{1, AV_TIME_BASE})
        : longest;
    for (const AVStream *stream : {video, audio}) {
        if (stream == nullptr)
            continue;
        const Ticks origin = ticksFromStreamTime(streamOrigin(stream), stream->time_base);
        fileOrigin = fileOrigin ? std::min(*fileOrigin, origin) : origin;
    }
    // With the picture starting at 1 s and the sound at 1.5 s, the origin is 48000 ticks, so
    // videoStart is 0 and audioStart 24000. A sound of unknown length in a 10 s file then gets
    // 480000 - 24000 = 456000 ticks.
    const auto spanOf = [&](const AVStream *stream, Ticks &start, Ticks &duration) {
        if (stream == nullptr)
            return;
        start = std::max<Ticks>(ticksFromStreamTime(streamOrigin(stream), stream->time_base) - fileOrigin.value_or(0), 0);
        if (duration <= 0)
            duration = std::max<Ticks>(facts.duration - start, 0);
    };
    spanOf(video, facts.videoStart, facts.videoDuration);
    spanOf(audio, facts.audioStart, facts.audioDuration);
    return facts;
}

} // namespace tessary
