/*
 * Opens a local file or web address as an FFmpeg input, after checking that the libraries are
 * installed and that the source is acceptable. The limits on protocols, containers and waiting
 * time are handed over as a dictionary, and the caller's token is wired in as the interrupt
 * callback. Every refusal sets the error text and returns a null pointer.
 */
#include "Tessary/media/MediaInput.h"

#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_ffmpeg.h"

#include <QFile>

#include <mutex>

#include <sys/stat.h>

extern "C" {
#include <libavutil/log.h>
}

namespace tessary::mediacache {

namespace {

// FFmpeg checks nested protocols too: https runs over tls, which runs over tcp, so the lower
// layers must be listed as well.
constexpr char kProtocolWhitelist[] = "file,http,https,tcp,tls,crypto";

// FFmpeg polls this while it blocks, and a nonzero answer ends the operation. The token is
// dereferenced unchecked, so it must not be null.
int interruptRequested(void *opaque)
{
    return static_cast<const CancellationToken *>(opaque)->isCancelled() ? 1 : 0;
}

} // namespace

std::optional<QString> missingFFmpeg(const QString &feature)
{
    return missingLibraryMessage(feature, tessary_lazy_tessary_ffmpeg_missing());
}

ffmpeg::FormatPointer openMediaInput(const QUrl &source, const MediaInputOptions &options,
                                     const CancellationToken *token, QString &error)
{
    // Has to stay ahead of the first FFmpeg call below, which is the one that sets the log level.
    if (const std::optional<QString> missing = missingFFmpeg(QStringLiteral("Reading clips and sounds"))) {
        error = *missing;
        return {};
    }
    // Failures reach the caller as errors; FFmpeg's own messages about a bad file would only fill the terminal.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    QByteArray address;
    if (source.isLocalFile()) {
        // A FIFO would block and a device never ends: regular files only.
        struct stat status {};
        const QByteArray local = QFile::encodeName(source.toLocalFile());
        if (::stat(local.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
            error = QStringLiteral("%1 is not a media file.").arg(source.toLocalFile());
            return {};
        }
        address = QByteArrayLiteral("file:") + local;
    } else if (const std::optional<QString> refusal = mediaLinkRefusal(source)) {
        error = *refusal;
        return {};
    } else {
        address = source.toEncoded();
    }

    AVDictionary *rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", kProtocolWhitelist, 0);
    av_dict_set(&rawOptions, "format_whitelist", options.formats, 0);
    av_dict_set(&rawOptions, "enable_drefs", "0", 0); // an MP4 must not point the reader at other files
    // FFmpeg counts this in microseconds: the default 15,000 ms becomes 15,000,000.
    av_dict_set_int(&rawOptions, "rw_timeout", std::int64_t(options.ioTimeout.count()) * 1000, 0);
    av_dict_set(&rawOptions, "tls_verify", "1", 0);
    if (!options.caFile.isEmpty())
        av_dict_set(&rawOptions, "ca_file", QFile::encodeName(options.caFile).constData(), 0);
    ffmpeg::DictionaryPointer openOptions(rawOptions);

    AVFormatContext *raw = avformat_alloc_context();
    if (raw == nullptr) {
        error = QStringLiteral("No memory to open %1.").arg(source.toString());
        return {};
    }
    // Set before opening, because the open itself can already block on the network.
    raw->interrupt_callback.callback = &interruptRequested;
    raw->interrupt_callback.opaque = const_cast<CancellationToken *>(token);
    // avformat_open_input replaces the dictionary with the entries it did not use, so ownership is
    // given up for the call and the remainder taken back afterwards, on success and failure alike.
    AVDictionary *passed = openOptions.release();
    int result = avformat_open_input(&raw, address.constData(), nullptr, &passed);
    openOptions.reset(passed);
    if (result < 0) { // avformat_open_input frees the context on failure
        error = QStringLiteral("%1 could not be opened: %2").arg(source.toString(), ffmpeg::errorText(result));
        return {};
    }
    ffmpeg::FormatPointer format(raw);
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0) {
        error = QStringLiteral("%1 could not be read: %2").arg(source.toString(), ffmpeg::errorText(result));
        return {};
    }
    return format;
}

} // namespace tessary::mediacache
