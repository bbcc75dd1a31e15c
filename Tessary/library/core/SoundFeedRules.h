#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>

#include <optional>

namespace tessary {

// The rules of the Create screen's list of the person's sounds: what the list shows, the length beside a sound and
// what a press on a sound's play button does.
namespace soundfeed {

// The list holds at most this many sounds.
inline constexpr qsizetype kLimit = 24;

enum class Shows {
    rows,    // the sounds
    loading, // nothing known yet, the kind's library is being read
    failed,  // nothing known, and the last read of the kind's library brought no list
    empty,   // nothing at all
};
[[nodiscard]] Shows shows(qsizetype rows, bool loading, bool loadFailed);

// Whether the last read of the kind's library that the list asked for failed: it ended without leaving a list.
[[nodiscard]] bool loadFailed(bool asked, bool loading, bool listed);

// The length as minutes and seconds ("1:05") for a positive finite number of seconds; empty otherwise.
[[nodiscard]] QString lengthText(const std::optional<double> &seconds);

// A sound plays from its file on this computer, else from its address on the service.
[[nodiscard]] bool isPlayable(const GeneratedAsset &asset);

enum class Press {
    nothing, // a sound without file or address: the one playing goes on
    pause,   // the sound playing: it stops
    start,   // any other: it starts from its beginning, in place of the one playing
};
[[nodiscard]] Press press(bool playingThis, bool playable);

} // namespace soundfeed

} // namespace tessary
