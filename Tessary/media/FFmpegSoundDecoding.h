#pragma once

// The decoding loop of the readers that turn a file's sound into samples with FFmpeg (the transcriber's and the edit
// engine's). Only their sources include this (it pulls in FFmpeg's headers).
#include "Tessary/media/FFmpegHandles.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace tessary::ffmpeg {

// The form of decoded sound a reader's resampler was made for: its channel layout (the default one for the frame's
// channel count, at least one, where the frame names none), its rate and its sample format.
struct SoundInputForm {
    AVChannelLayout layout{};
    int rate = 0;
    int format = -1;

    SoundInputForm() = default;
    SoundInputForm(const SoundInputForm &) = delete;
    SoundInputForm &operator=(const SoundInputForm &) = delete;
    ~SoundInputForm() { av_channel_layout_uninit(&layout); }

    // Takes up the form of `decoded`; false when it is the form already held (a resampler made for it still serves).
    bool takeUp(const AVFrame *decoded)
    {
        AVChannelLayout decodedLayout{};
        if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoded->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&decodedLayout, std::max(decoded->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&decodedLayout, &decoded->ch_layout);
        if (rate == decoded->sample_rate && format == decoded->format
            && av_channel_layout_compare(&decodedLayout, &layout) == 0) {
            av_channel_layout_uninit(&decodedLayout);
            return false;
        }
        av_channel_layout_uninit(&layout);
        layout = decodedLayout;
        rate = decoded->sample_rate;
        format = decoded->format;
        return true;
    }
};

// Where the decoding of one stream stands: the file's end was read and the decoder is being drained; the decoder
// gave its last frame.
struct SoundDecoding {
    bool draining = false;
    bool ended = false;
};

// What stopped the decoding: the decoder's frames failed too often, the file could not be read, or the decoder
// refused the stream's packets too often.
enum class SoundDecodeFault { frames, reading, packets };

// The next decoded frame of stream `streamIndex` in `frame`; false at the end of the stream. Packets of other streams
// are passed over; at the file's end the decoder is drained, and once it gave its last frame nothing more is read.
// More than `maxErrors` failed frames or refused packets in one call, or a read error, call `fail` with the fault and
// FFmpeg's code: it throws the reader's own error (should it return, the stream ends there).
template <typename Fail>
bool decodeNextSoundFrame(SoundDecoding &state, AVFormatContext *format, AVCodecContext *decoder, int streamIndex,
    AVPacket *packet, AVFrame *frame, int maxErrors, const Fail &fail)
{
    int errors = 0;
    while (!state.ended) {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF) {
            state.ended = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            if (++errors > maxErrors) {
                fail(SoundDecodeFault::frames, received);
                state.ended = true;
                break;
            }
            continue;
        }
        if (state.draining) {
            state.ended = true;
            break;
        }
        const int read = av_read_frame(format, packet);
        if (read == AVERROR_EOF) {
            state.draining = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (read < 0) {
            fail(SoundDecodeFault::reading, read);
            state.ended = true;
            break;
        }
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder, packet);
            if (sent < 0 && ++errors > maxErrors) {
                av_packet_unref(packet);
                fail(SoundDecodeFault::packets, sent);
                state.ended = true;
                break;
            }
        }
        av_packet_unref(packet);
    }
    return false;
}

} // namespace tessary::ffmpeg
