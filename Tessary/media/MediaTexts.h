#pragma once

#include "Tessary/config/LocalizedText.h"

#include <QString>

// The texts the media views show, as keys of the application's own language tables (the English wording).
namespace tessary {

namespace playertexts {
inline constexpr char kVideoPlayer[] = "Video player";
inline constexpr char kSoundPlayer[] = "Sound player";
inline constexpr char kPlay[] = "Play";
inline constexpr char kPause[] = "Pause";
inline constexpr char kMute[] = "Mute";
inline constexpr char kUnmute[] = "Unmute";
inline constexpr char kFullScreen[] = "Full screen";
inline constexpr char kPlaybackPosition[] = "Playback position";
inline constexpr char kSilentPreview[] = "Silent preview";
inline constexpr char kCannotPlay[] = "This video can't be played.";
} // namespace playertexts

namespace downloadtexts {
inline constexpr char kDownload[] = "Download";
inline constexpr char kShowInFolder[] = "Show in Folder";
inline constexpr char kCouldNotDownload[] = "The file could not be downloaded. Try again.";
} // namespace downloadtexts

// A media text in the interface language.
[[nodiscard]] inline QString mediaText(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

} // namespace tessary
