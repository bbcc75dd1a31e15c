#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tessary::editlab::jobs {

// Outside files read whole into memory are bounded: a larger subtitle file counts as unreadable, a larger .cube
// file as no table.
inline constexpr qint64 kLargestSubtitleFile = 16LL * 1024 * 1024;
inline constexpr qint64 kLargestCubeFile = 32LL * 1024 * 1024;

// ---- Colour match ----
using Colour = std::array<double, 3>;

// The gain that moves a clip's channel value `clip` 80 % of the way towards the reference's `reference`, in 0.5...2
// (below 2 rounded to 0.001).
[[nodiscard]] double colourGain(double reference, double clip);
[[nodiscard]] QList<double> colourGains(const Colour &reference, const Colour &clip);

// The gains found for one segment, with what was measured: the gains reach the segment only while it still shows
// that file over that range.
struct MeasuredGain {
    QString file;
    std::optional<double> start;
    std::optional<double> end;
    // None clears the segment's gain.
    std::optional<QList<double>> gain;
};

// Sets each entry's gain on the segment at its index when that segment still has the measured file, start and end;
// a look left neutral is removed.
void applyColourGains(EditRecipe &recipe, const QList<std::optional<MeasuredGain>> &gains);

// ---- Beat markers ----
// Beats are read from 50 level values a second, at least 0.28 s apart.
inline constexpr int kBeatLevelRate = 50;
inline constexpr double kShortestBeatGap = 0.28;
// However long a project file says its film is, beats are laid over at most this much of it.
inline constexpr double kLongestBeatFilm = 24.0 * 60 * 60;

struct BeatPlacement {
    // Beat times from the sound's start, ascending.
    QList<double> beats;
    // Seconds of sound the levels cover.
    double soundLength = 0;
    bool looping = false;
    // Timeline time where the sound starts, and the source time it starts playing from.
    double at = 0;
    double from = 0;
    double totalDuration = 0;
    double contentEnd = 0;
};

// The timeline times of the beats: shifted to where the sound plays, kept from its start to the film's end, and for
// a looping sound repeated for every pass that starts within the film.
[[nodiscard]] QList<double> beatMarkerTimes(const BeatPlacement &placement);
// The markers with the times added (rounded to 0.01 s), each value once, ascending; present even when empty.
void addMarkers(EditRecipe &recipe, const QList<double> &times);

// ---- File names ----
// The spoken title's file: the first 32 characters of the text with control characters as spaces and "/" as "-",
// a space, the first four characters of `identifier`, ".caf".
[[nodiscard]] QString spokenTitleFileName(const QString &text, const QString &identifier);
// The subtitle file proposed for a project: its name without every ".editlab", then ".srt".
[[nodiscard]] QString subtitleFileName(const QString &projectName);

} // namespace tessary::editlab::jobs
