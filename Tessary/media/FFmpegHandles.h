#pragma once

// Owning handles of FFmpeg's objects and its error text, shared by the libraries that read media with FFmpeg. Only
// their sources include this (it pulls in FFmpeg's headers); no public header of theirs does.
#include <QString>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace tessary::ffmpeg {

struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct DictionaryCloser {
    void operator()(AVDictionary *dictionary) const { av_dict_free(&dictionary); }
};
using FormatPointer = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPointer = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePointer = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPointer = std::unique_ptr<AVPacket, PacketCloser>;
using DictionaryPointer = std::unique_ptr<AVDictionary, DictionaryCloser>;

// FFmpeg's text for an error code.
inline QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace tessary::ffmpeg
