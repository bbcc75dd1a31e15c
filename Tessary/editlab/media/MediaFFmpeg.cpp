/*
 * Wraps the FFmpeg calls for reading media: it checks that the library is present, routes its log,
 * opens inputs and decoders, and converts times and error codes. openMediaInput checks the file,
 * opens it under restrictions, probes its streams and checks picture sizes, and hands out a
 * context only when all of that has passed; openDecoder then works on one of its streams. Negative
 * FFmpeg results become EditLabError messages that name the file without its folder. Owning
 * pointers release what was opened when a later step throws.
 */
#include "Tessary/editlab/media/MediaFFmpeg.h"

#include "Tessary/editlab/media/MediaLibraries.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_ffmpeg.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdarg>
#include <mutex>

#include <sys/stat.h>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

// Library lines are for someone looking into a problem: off unless switched on.
Q_LOGGING_CATEGORY(lcFFmpeg, "tessary.ffmpeg", QtWarningMsg)

namespace tessary::media {

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

void logLine(void *context, int level, const char *format, va_list arguments)
{
    // A smaller level is more severe. FFmpeg leaves filtering to a custom callback, so the level
    // set in routeFFmpegLog does not drop these lines by itself.
    if (level > AV_LOG_INFO)
        return;
    const bool problem = level <= AV_LOG_WARNING;
    // Tested before formatting, so lines nobody will see cost little.
    if (problem ? !lcFFmpeg().isInfoEnabled() : !lcFFmpeg().isDebugEnabled())
        return;
    char line[1024];
    int printPrefix = 1;
    // Formatting uses up an argument list, so it works on a copy and leaves the caller's intact.
    // Text beyond the 1024-byte buffer is cut off.
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(context, level, format, copy, line, int(sizeof line), &printPrefix);
    va_end(copy);
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    if (problem)
        qCInfo(lcFFmpeg).noquote() << text;
    else
        qCDebug(lcFFmpeg).noquote() << text;
}

} // namespace

std::optional<QString> missingFFmpeg(const QString &feature)
{
    return missingLibraryMessage(feature, tessary_lazy_tessary_ffmpeg_missing());
}

void requireFFmpeg(const QString &feature)
{
    if (const std::optional<QString> missing = missingFFmpeg(feature))
        throw EditLabError::media(*missing);
}

void routeFFmpegLog()
{
    // Runs on every call, outside the once-block, so each caller gets the error while FFmpeg is
    // missing and none of its functions is reached.
    requireFFmpeg(QStringLiteral("Reading and writing media"));
    static std::once_flag routed;
    std::call_once(routed, [] {
        av_log_set_level(AV_LOG_INFO);
        av_log_set_callback(logLine);
    });
}

QString ffmpegErrorText(int code)
{
    return ffmpeg::errorText(code);
}

EditLabError fileNotWritten(int code)
{
    return EditLabError::exportError(QStringLiteral("The file could not be written: %1").arg(ffmpegErrorText(code)));
}

int colorspaceOf(const AVFrame &frame)
{
    // Height alone decides for an untagged frame: 1280×720 counts as BT.709, 1024×576 as BT.470BG,
    // which has the BT.601 matrix.
    if (frame.colorspace == AVCOL_SPC_UNSPECIFIED || frame.colorspace == AVCOL_SPC_RESERVED)
        return frame.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    return frame.colorspace;
}

void requireRegularFile(const QString &path)
{
    struct stat status {};
    const QByteArray local = QFile::encodeName(path);
    // stat looks at the path without opening it, so even a FIFO cannot block here.
    if (path.isEmpty() || ::stat(local.constData(), &status) != 0)
        throw EditLabError::media(QStringLiteral("%1 could not be found.").arg(fileName(path)));
    if (!S_ISREG(status.st_mode))
        throw EditLabError::media(QStringLiteral("%1 is not a media file.").arg(fileName(path)));
}

FormatPointer openMediaInput(const QString &path)
{
    // Failures reach the caller as errors; FFmpeg's own messages about a bad file go to its log category.
    routeFFmpegLog();
    requireRegularFile(path);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp3,wav,aiff,caf,aac,flac,ogg,matroska", 0);
    // The MP4 reader must not follow data references to other files.
    av_dict_set(&options, "enable_drefs", "0", 0);
    AVFormatContext *raw = nullptr;
    // The prefix keeps a name with a colon, such as "a:b.mov", from being taken for a protocol.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    int result = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // avformat_open_input takes out the options it used and leaves the rest, so the dictionary is
    // freed on success and failure alike.
    av_dict_free(&options);
    if (result < 0)
        throw EditLabError::media(
            QStringLiteral("%1 could not be opened: %2").arg(fileName(path), ffmpegErrorText(result)));
    // Ownership starts only here: a failed open has already freed the context and set the pointer
    // to null.
    FormatPointer context(raw);
    result = avformat_find_stream_info(context.get(), nullptr);
    if (result < 0)
        throw EditLabError::media(
            QStringLiteral("%1 could not be read: %2").arg(fileName(path), ffmpegErrorText(result)));
    // Checked after probing, since some streams reveal their size only then. Each side counts on
    // its own: 16384 passes, 16385 is refused.
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVCodecParameters *parameters = context->streams[index]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO
            && (parameters->width > maximumPictureSide || parameters->height > maximumPictureSide))
            throw EditLabError::media(QStringLiteral("%1 has a picture larger than %2 pixels a side.")
                                          .arg(fileName(path))
                                          .arg(maximumPictureSide));
    }
    return context;
}

CodecPointer openDecoder(const AVStream *stream, int threadCount, const QString &path)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        throw EditLabError::media(QStringLiteral("%1 uses a format that cannot be decoded.").arg(fileName(path)));
    CodecPointer context(avcodec_alloc_context3(codec));
    if (!context)
        throw EditLabError::media(QStringLiteral("%1 could not be decoded.").arg(fileName(path)));
    int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (result >= 0) {
        // Must be set before avcodec_open2, which starts the decoding threads.
        context->thread_count = threadCount;
        context->pkt_timebase = stream->time_base;
        result = avcodec_open2(context.get(), codec, nullptr);
    }
    if (result < 0)
        throw EditLabError::media(
            QStringLiteral("%1 could not be decoded: %2").arg(fileName(path), ffmpegErrorText(result)));
    return context;
}

Ticks ticksFromStreamTime(std::int64_t time, AVRational timeBase)
{
    // A time base of zero or less has no meaning and cannot be rescaled, so the time becomes 0.
    if (timeBase.num <= 0 || timeBase.den <= 0)
        return 0;
    // Halves round away from zero. PASS_MINMAX lets the smallest and largest 64-bit values through
    // unchanged, and AV_NOPTS_VALUE is the smallest, so a missing time stays recognizable. A time
    // of 90000 in base 1/90000 gives exactly ticksPerSecond.
    return av_rescale_q_rnd(time, timeBase, AVRational{1, int(ticksPerSecond)},
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t streamTimeFromTicks(Ticks ticks, AVRational timeBase)
{
    if (timeBase.num <= 0 || timeBase.den <= 0)
        return 0;
    // The inverse, with the same rounding. A coarse time base loses detail, so ticks turned into
    // stream time and back need not come out the same.
    return av_rescale_q_rnd(ticks, AVRational{1, int(ticksPerSecond)}, timeBase,
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t streamOrigin(const AVStream *stream)
{
    // The unset marker is a huge negative number that would wreck any sum it entered, so an
    // unknown start counts as 0. A start of 3003 is returned as it is, in the stream's own time
    // base.
    return stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
}

} // namespace tessary::media
