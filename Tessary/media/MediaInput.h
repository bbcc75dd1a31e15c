#pragma once

// Opening outside media for FFmpeg under one set of rules, shared by the frame grabber and the kept cut. Only their
// sources include this (it pulls in FFmpeg's headers).
#include "Tessary/media/FFmpegHandles.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tessary::mediacache {

// The containers a clip may come in (FFmpeg's demuxer names): mov/mp4, Matroska/WebM and MP3.
inline constexpr char kClipFormats[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mp3";
// The clip containers and the single-file sound formats: WAV, AIFF, CAF, raw AAC, FLAC and Ogg.
inline constexpr char kSoundFormats[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mp3,wav,aiff,caf,aac,flac,ogg";

struct MediaInputOptions {
    QString caFile;                           // web addresses are verified against it
    std::chrono::milliseconds ioTimeout{15'000}; // a read or write that waits longer fails
    const char *formats = kClipFormats;          // the containers that may be opened
};

// FFmpeg's libraries are loaded with the first use of them: none once they are (they are loaded here if they are
// not yet), else what `feature` says when one is not installed ("Reading clips and sounds needs libavformat59.
// Install it and try again."). openMediaInput asks it first; code that calls FFmpeg before opening asks too.
[[nodiscard]] std::optional<QString> missingFFmpeg(const QString &feature);

// Opens `source` (a regular local file, or an http(s) address) with only the file and web protocols and the
// containers of `options.formats`, none of which reads playlists or lists of other files, so an address can never
// make the reader open other files or other hosts' protocols; stream information is read too. `token` (kept alive
// by the caller for the context's life) interrupts a blocking open or read. Null with `error` set on failure.
[[nodiscard]] ffmpeg::FormatPointer openMediaInput(const QUrl &source, const MediaInputOptions &options,
                                                   const CancellationToken *token, QString &error);

} // namespace tessary::mediacache
