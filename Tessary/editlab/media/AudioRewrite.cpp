#include "Tessary/editlab/media/AudioRewrite.h"

#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/media/Mp4Output.h"
#include "Tessary/editlab/media/PeakLimiter.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFileInfo>

#include <limits>
#include <vector>

namespace tessary {

using namespace media;

namespace {

// The next packet of the picture stream, or false at the end; packets of other streams are dropped.
bool nextPicturePacket(AVFormatContext *input, int stream, AVPacket *packet)
{
    for (;;) {
        av_packet_unref(packet);
        const int result = av_read_frame(input, packet);
        if (result == AVERROR_EOF)
            return false;
        if (result < 0)
            throw EditLabError::exportError(QStringLiteral("Reading failed."));
        if (packet->stream_index == stream)
            return true;
    }
}

double packetSeconds(const AVPacket *packet, AVRational timeBase)
{
    const std::int64_t time = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    return time == AV_NOPTS_VALUE ? -std::numeric_limits<double>::infinity() : double(time) * av_q2d(timeBase);
}

} // namespace

void rewriteAudio(const QString &from, const QString &to, float gain, float ceiling, const AudioRewriteOptions &options)
{
    const FormatPointer input = openMediaInput(from);
    int picture = -1;
    int filmSound = -1;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVStream *stream = input->streams[index];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && picture < 0 && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            picture = int(index);
        else if (type == AVMEDIA_TYPE_AUDIO && filmSound < 0)
            filmSound = int(index);
    }
    const QString soundPath = options.soundFrom.value_or(from);
    AudioReader reader(soundPath, 0);
    if (picture < 0 || !reader.hasAudio() || (!options.soundFrom && filmSound < 0))
        throw EditLabError::exportError(QStringLiteral("The render has no picture or no sound."));
    // The caller clears the destination; whatever is there (a file, a link, a folder) is never written over.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));

    const AVStream *pictureStream = input->streams[picture];
    Mp4Output output(to);
    output.addCopiedPicture(pictureStream);
    output.addSound(options.encoderFault);
    output.start();
    // The film's own sound keeps its place on the film's clock; a separate sound file starts with the picture.
    double soundOrigin = 0;
    if (!options.soundFrom) {
        const AVStream *sound = input->streams[filmSound];
        soundOrigin = double(streamOrigin(sound)) * av_q2d(sound->time_base);
        output.setSoundOrigin(std::llround(soundOrigin * Mp4Output::soundRate));
    }

    PeakLimiter limiter{gain, ceiling, 1.0f};
    const PacketPointer packet(av_packet_alloc());
    if (!packet)
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    bool pictureDone = !nextPicturePacket(input.get(), picture, packet.get());
    bool soundDone = false;
    std::vector<float> buffer;
    // Packets go out in time order, so the writer's interleaving never has to hold much of either stream.
    while (!pictureDone || !soundDone) {
        options.cancel.throwIfCancelled();
        const double soundTime = soundOrigin + output.soundSeconds();
        if (!pictureDone && (soundDone || packetSeconds(packet.get(), pictureStream->time_base) <= soundTime)) {
            output.writePicturePacket(packet.get(), pictureStream->time_base);
            pictureDone = !nextPicturePacket(input.get(), picture, packet.get());
            continue;
        }
        if (!reader.read(buffer)) {
            soundDone = true;
            continue;
        }
        if (buffer.empty())
            continue;
        const bool processed = options.soundStage ? options.soundStage(buffer.data(), buffer.size())
                                                  : limiter.process(buffer.data(), buffer.size());
        // A buffer left out would be a silent gap in a film reported as written.
        if (!processed)
            throw EditLabError::exportError(QStringLiteral("The sound could not be processed."));
        output.writeSound(buffer.data(), buffer.size() / 2);
    }
    output.finish();
}

} // namespace tessary
