#pragma once

#include <QString>

namespace tessary::editstudio {

// The timecode of a time in seconds at `fps` frames a second: "HH:MM:SS:FF". A time that is negative or not finite
// counts as 0; frames are rounded down (never equal to the rate); hours do not wrap at 24 and take more digits
// from 100. A rate below 1 counts as 1.
[[nodiscard]] QString studioTimecode(double seconds, int fps);

// A duration in seconds as minutes and seconds with one decimal ("1:05.3"); a value that is negative or not finite
// counts as 0.
[[nodiscard]] QString minutesSecondsText(double seconds);

} // namespace tessary::editstudio
