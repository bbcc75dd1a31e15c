#pragma once

#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/render/EditRenderer.h"

#include <QList>

#include <optional>
#include <vector>

namespace tessary::editlab {

// A linear change of gain over [start, end] of timeline time.
struct GainRamp {
    Ticks start = 0;
    Ticks end = 0;
    float from = 1;
    float to = 1;

    bool operator==(const GainRamp &) const = default;
};

// The gain of one sound over the timeline: a value from time zero and ramps in the order they were set. Between
// and after ramps the gain holds the end value of the latest ramp that ended; where ramps overlap, the one set later
// wins inside its range.
struct GainEnvelope {
    float initial = 1;
    QList<GainRamp> ramps;

    bool operator==(const GainEnvelope &) const = default;

    // The gain at every tick of [from, from + count) (a tick is one sample at 48 kHz).
    void fill(Ticks from, std::size_t count, std::vector<float> &gains) const;
    [[nodiscard]] float at(Ticks time) const;
};

// How loud every sound of a timeline plays: per taken sound (by its index in the timeline's sounds) its envelope,
// and the music bed's, when the mix has music.
struct AudioMixDescription {
    struct SoundGain {
        qsizetype sound = 0;
        GainEnvelope envelope;

        bool operator==(const SoundGain &) const = default;
    };
    QList<SoundGain> sounds;
    std::optional<GainEnvelope> music;

    bool operator==(const AudioMixDescription &) const = default;
};

// One gain per 0.1 s window from one voiced flag per window: voiced windows widened by 2 before and 3 after, gaps
// of at most 14 unducked windows bridged, and the gain moving towards 10^(min(duckDB, 0) / 20) by a fast attack
// and back to 1 by a slow release.
[[nodiscard]] QList<double> duckGains(const QList<bool> &voiced, double duckDB);

// The number of 0.1 s duck windows of a timeline length: rounded up.
[[nodiscard]] qsizetype duckWindowCount(Ticks duration);

} // namespace tessary::editlab
