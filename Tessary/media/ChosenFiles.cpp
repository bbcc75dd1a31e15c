#include "Tessary/media/ChosenFiles.h"

#include "Tessary/media/MediaInput.h"
#include "Tessary/platform/pictures/HeifPicture.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

namespace {

ChosenFileJudgement refused(QString sentence)
{
    return ChosenFileJudgement{std::nullopt, std::move(sentence)};
}

// "a picture", "a picture or a video", "a picture, a sound or a video".
QString kindsPhrase(ChosenFileKinds kinds)
{
    QStringList names;
    if (kinds.testFlag(ChosenFileKind::picture))
        names.append(QStringLiteral("a picture"));
    if (kinds.testFlag(ChosenFileKind::sound))
        names.append(QStringLiteral("a sound"));
    if (kinds.testFlag(ChosenFileKind::video))
        names.append(QStringLiteral("a video"));
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// Whether the file's first bytes claim a picture (a picture reader's signature, or a HEIF file's box): its own
// sentence then says what is wrong with it.
bool claimsPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (looksLikeHeifPicture(file.peek(16)))
        return true;
    return !QImageReader::imageFormat(&file).isEmpty();
}

QString typeFromContents(const QString &path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
}

QString pictureType(const QString &path)
{
    const QString read = pictureFileContentType(path);
    return read.isEmpty() ? QStringLiteral("application/octet-stream") : read;
}

// What the media reader finds in the file, for the kinds asked: whether it holds a stream of each (a picture of some
// size, not a cover; a sound with channels and a rate), whether the first picture or block of it decodes, and
// whether the samples the file's index lists run past its end.
struct MediaStreams {
    bool video = false;
    bool sound = false;
    bool videoDecodes = false;
    bool soundDecodes = false;
    // Whether the sound rises above kSilenceLevel anywhere (measured only where a sound is asked for).
    bool soundHeard = false;
    bool cutShort = false;
    std::optional<double> seconds;
};

// The packets read at most before a stream's first picture or block counts as not decodable.
constexpr int kPacketsToFirstFrame = 600;

// A recording whose peak never rises above -60 dBFS holds no sound a person would hear: 10^(-60/20) of full scale.
constexpr double kSilenceLevel = 0.001;

// Whether any sample of a decoded block of sound rises above kSilenceLevel, in whatever form the decoder gave it.
bool risesAboveSilence(const AVFrame &frame)
{
    const auto format = AVSampleFormat(frame.format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame.ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const qsizetype count = qsizetype(frame.nb_samples) * (planar ? 1 : channels);
    const auto any = [count](const auto *samples, double scale, double middle) {
        for (qsizetype index = 0; index < count; ++index) {
            if (std::abs((double(samples[index]) - middle) / scale) > kSilenceLevel)
                return true;
        }
        return false;
    };
    for (int plane = 0; plane < planes; ++plane) {
        const uint8_t *data = frame.extended_data[plane];
        if (!data)
            continue;
        bool heard = false;
        switch (format) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P: heard = any(data, 128.0, 128.0); break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: heard = any(reinterpret_cast<const int16_t *>(data), 32768.0, 0.0); break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P: heard = any(reinterpret_cast<const int32_t *>(data), 2147483648.0, 0.0); break;
        case AV_SAMPLE_FMT_S64:
        case AV_SAMPLE_FMT_S64P: heard = any(reinterpret_cast<const int64_t *>(data), 9223372036854775808.0, 0.0); break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: heard = any(reinterpret_cast<const float *>(data), 1.0, 0.0); break;
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP: heard = any(reinterpret_cast<const double *>(data), 1.0, 0.0); break;
        default: heard = true; // a form this build does not know is not taken for silence
        }
        if (heard)
            return true;
    }
    return false;
}

// A decoder of one stream on one thread; none when the build has none for its codec.
ffmpeg::CodecPointer streamDecoder(const AVStream &stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return {};
    ffmpeg::CodecPointer decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0)
        return {};
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    return decoder;
}

// Whether the first picture of `videoIndex` and the first block of `soundIndex` (each -1 for none) decode: packets
// are read from the start until each gave a frame, the decoders drained at the end of the file. The sound is listened
// to as well: its blocks are decoded until one rises above silence, to the end of the file if none does (past the
// first blocks, nothing else is decoded then).
void decodeFirstFrames(AVFormatContext &format, int videoIndex, int soundIndex, MediaStreams &streams)
{
    struct Wanted {
        int index;
        bool *decoded;
        ffmpeg::CodecPointer decoder;
        bool *heard = nullptr;
    };
    std::vector<Wanted> wanted;
    for (const auto &[index, decoded] : {std::pair{videoIndex, &streams.videoDecodes}, std::pair{soundIndex, &streams.soundDecodes}}) {
        if (index < 0)
            continue;
        if (ffmpeg::CodecPointer decoder = streamDecoder(*format.streams[index]))
            wanted.push_back(Wanted{index, decoded, std::move(decoder), index == soundIndex ? &streams.soundHeard : nullptr});
    }
    const ffmpeg::PacketPointer packet(av_packet_alloc());
    const ffmpeg::FramePointer frame(av_frame_alloc());
    if (!packet || !frame)
        return;
    const auto decoding = [](const Wanted &each) { return !*each.decoded; };
    const auto listening = [](const Wanted &each) { return each.heard && !*each.heard; };
    const auto waiting = [&](int read) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const Wanted &each) {
            return (decoding(each) && read < kPacketsToFirstFrame) || (listening(each) && (*each.decoded || read < kPacketsToFirstFrame));
        });
    };
    const auto receive = [&frame](Wanted &each) {
        while (avcodec_receive_frame(each.decoder.get(), frame.get()) == 0) {
            *each.decoded = true;
            if (each.heard && !*each.heard)
                *each.heard = risesAboveSilence(*frame);
            av_frame_unref(frame.get());
            if (!each.heard || *each.heard)
                break;
        }
    };
    for (int read = 0; waiting(read); ++read) {
        if (av_read_frame(&format, packet.get()) < 0)
            break;
        for (Wanted &each : wanted) {
            if (each.index == packet->stream_index && (decoding(each) || listening(each))
                && avcodec_send_packet(each.decoder.get(), packet.get()) >= 0)
                receive(each);
        }
        av_packet_unref(packet.get());
    }
    // What the decoders hold back (pictures reordered, a sound's last blocks) comes out once they are told the
    // packets have ended.
    for (Wanted &each : wanted) {
        if ((decoding(each) || listening(each)) && avcodec_send_packet(each.decoder.get(), nullptr) >= 0)
            receive(each);
    }
}

std::optional<MediaStreams> probeMedia(const QString &path, ChosenFileKinds accepted)
{
    mediacache::MediaInputOptions options;
    options.formats = mediacache::kSoundFormats;
    const CancellationToken token;
    QString error;
    const ffmpeg::FormatPointer format = mediacache::openMediaInput(QUrl::fromLocalFile(path), options, &token, error);
    if (!format)
        return std::nullopt;
    const qint64 fileSize = QFileInfo(path).size();
    MediaStreams streams;
    int videoIndex = -1;
    int soundIndex = -1;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        AVStream *stream = format->streams[index];
        const AVCodecParameters &codec = *stream->codecpar;
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0
            && codec.width > 0 && codec.height > 0) {
            streams.video = true;
            if (videoIndex < 0)
                videoIndex = int(index);
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.sample_rate > 0 && codec.ch_layout.nb_channels > 0) {
            streams.sound = true;
            if (soundIndex < 0)
                soundIndex = int(index);
        }
        // The samples the file's index lists (an MP4's sample table) lie inside the file, or the file was cut short.
        const int entries = avformat_index_get_entries_count(stream);
        for (int entry = 0; entry < entries && !streams.cutShort; ++entry) {
            const AVIndexEntry *listed = avformat_index_get_entry(stream, entry);
            if (listed && listed->pos + listed->size > fileSize)
                streams.cutShort = true;
        }
    }
    // How long it is: the container's length, else the first stream's of the kind asked.
    const int measured = accepted.testFlag(ChosenFileKind::sound) && soundIndex >= 0 ? soundIndex : videoIndex;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        streams.seconds = double(format->duration) / AV_TIME_BASE;
    } else if (measured >= 0) {
        const AVStream &stream = *format->streams[measured];
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 && stream.time_base.num > 0 && stream.time_base.den > 0)
            streams.seconds = double(stream.duration) * stream.time_base.num / stream.time_base.den;
    }
    if (streams.seconds && !std::isfinite(*streams.seconds))
        streams.seconds.reset();
    if (!streams.cutShort) {
        decodeFirstFrames(*format, accepted.testFlag(ChosenFileKind::video) ? videoIndex : -1,
            accepted.testFlag(ChosenFileKind::sound) ? soundIndex : -1, streams);
    }
    return streams;
}

// "20 MB": a limit in whole mebibytes, as the program names its limits; anything else in the locale's own units.
QString sizeLimitText(qint64 bytes)
{
    constexpr qint64 kMebibyte = 1024 * 1024;
    if (bytes % kMebibyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMebibyte);
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

ChosenFileJudgement judgeChosenFile(const QString &path, ChosenFileKinds accepted, qint64 largestBytes)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // What any file must be first; the same sentences as the picture reader's.
    if (!info.exists())
        return refused(name + QStringLiteral(" could not be read: the file does not exist"));
    if (!info.isFile())
        return refused(name + QStringLiteral(" is not a regular file"));
    if (info.size() == 0)
        return refused(name + QStringLiteral(" could not be read: the file is empty"));
    // A road that cannot carry it says so before anything of it is read.
    if (largestBytes > 0 && info.size() > largestBytes)
        return refused(QStringLiteral("%1 is larger than %2").arg(name, sizeLimitText(largestBytes)));
    const bool media = accepted.testFlag(ChosenFileKind::sound) || accepted.testFlag(ChosenFileKind::video);
    if (accepted.testFlag(ChosenFileKind::picture)) {
        const std::optional<QString> refusal = chosenPictureFileRefusal(path);
        if (!refusal)
            return ChosenFileJudgement{ChosenFile{path, name, ChosenFileKind::picture, pictureType(path), info.size()}, {}};
        if (!media || claimsPicture(path))
            return refused(*refusal);
    }
    if (media) {
        if (const std::optional<MediaStreams> streams = probeMedia(path, accepted)) {
            const bool video = accepted.testFlag(ChosenFileKind::video) && streams->video;
            const bool sound = accepted.testFlag(ChosenFileKind::sound) && streams->sound;
            // What the index lists past the end is missing: the file was cut short while it was written or copied.
            if (streams->cutShort && (video || sound))
                return refused(name + QStringLiteral(" is cut short"));
            const QString type = typeFromContents(path);
            if (video && streams->videoDecodes) {
                return ChosenFileJudgement{ChosenFile{path, name, ChosenFileKind::video,
                    type.startsWith(QLatin1String("video/")) ? type : QStringLiteral("video/mp4"), info.size(),
                    streams->seconds}, {}};
            }
            if (sound && streams->soundDecodes && !streams->soundHeard)
                return refused(name + QStringLiteral(" holds no sound"));
            if (sound && streams->soundDecodes) {
                QString soundType = type.startsWith(QLatin1String("audio/")) ? type : QStringLiteral("audio/mpeg");
                // A sound in an MP4 box reads as a film by its box alone.
                if (type == QLatin1String("video/mp4"))
                    soundType = QStringLiteral("audio/mp4");
                return ChosenFileJudgement{
                    ChosenFile{path, name, ChosenFileKind::sound, soundType, info.size(), streams->seconds}, {}};
            }
            if (video)
                return refused(name + QStringLiteral(" could not be read: its picture cannot be decoded"));
            if (sound)
                return refused(name + QStringLiteral(" could not be read: its sound cannot be decoded"));
        }
    }
    return refused(name + QStringLiteral(" is not ") + kindsPhrase(accepted));
}

QCoro::Task<ChosenFileJudgement> checkChosenFile(QString path, ChosenFileKinds accepted, qint64 largestBytes)
{
    co_return co_await QtConcurrent::run([path, accepted, largestBytes] { return judgeChosenFile(path, accepted, largestBytes); });
}

QCoro::Task<std::vector<ChosenFileJudgement>> checkChosenFiles(QStringList paths, ChosenFileKinds accepted,
    qint64 largestBytes)
{
    co_return co_await QtConcurrent::run([paths, accepted, largestBytes] {
        std::vector<ChosenFileJudgement> judgements;
        judgements.reserve(std::size_t(paths.size()));
        for (const QString &path : paths)
            judgements.push_back(judgeChosenFile(path, accepted, largestBytes));
        return judgements;
    });
}

QString chosenFileRefusals(const std::vector<ChosenFileJudgement> &judgements)
{
    QStringList sentences;
    for (const ChosenFileJudgement &each : judgements) {
        if (!each.file)
            sentences.append(each.refusal);
    }
    return sentences.isEmpty() ? QString() : sentences.join(QStringLiteral(". ")) + QLatin1Char('.');
}

QStringList chosenFileTypes(ChosenFileKinds kinds)
{
    QStringList types;
    if (kinds.testFlag(ChosenFileKind::picture))
        types += readablePictureFileTypes();
    if (kinds.testFlag(ChosenFileKind::video))
        types += {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
            QStringLiteral("mkv")};
    if (kinds.testFlag(ChosenFileKind::sound))
        types += {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("aac"),
            QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("aiff"),
            QStringLiteral("caf")};
    types.removeDuplicates();
    return types;
}

} // namespace tessary
