/*
 * Finds beats in two passes over the envelope: the first keeps how much each step rises over the
 * one before, with falls as 0, and the second tests each inner step against its surroundings and
 * the last accepted beat.
 */
#include "Tessary/editlab/jobs/BeatDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessary::editlab {

QList<double> detectBeats(const QList<float> &envelope, double rate, double threshold)
{
    const qsizetype n = envelope.size();
    if (n < 9 || !std::isfinite(rate) || !(rate > 0))
        return {};
    std::vector<float> rise(std::size_t(n), 0.0f);
    for (qsizetype i = 1; i < n; ++i) {
        const float difference = envelope[i] - envelope[i - 1];
        rise[std::size_t(i)] = difference > 0 ? difference : 0.0f;
    }
    // The window is at most one rate's worth of steps, however long the envelope.
    const double half = std::floor(0.5 * rate);
    // Compared as doubles before the cast, since a huge rate would give a value that qsizetype
    // cannot hold.
    const qsizetype h = half >= double(n) ? n : qsizetype(half);
    QList<double> beats;
    double last = -std::numeric_limits<double>::infinity();
    for (qsizetype j = 1; j + 1 < n; ++j) {
        const qsizetype lo = std::max<qsizetype>(0, j - h);
        const qsizetype hi = std::min(n, j + h);
        // Below a rate of 2 the half window is 0 steps, so every window is empty; skipping avoids
        // dividing by zero.
        if (hi <= lo)
            continue;
        float sum = 0;
        for (qsizetype k = lo; k < hi; ++k)
            sum += rise[std::size_t(k)];
        const float mean = sum / float(hi - lo);
        const float here = rise[std::size_t(j)];
        if (!(here > mean * 2.2f + 0.02f))
            continue;
        if (here < rise[std::size_t(j - 1)] || here < rise[std::size_t(j + 1)])
            continue;
        const double t = double(j) / rate;
        if (t - last < threshold)
            continue;
        beats.append(std::round(t * 100) / 100);
        // The unrounded time is kept, so rounding the output does not shift the spacing test.
        last = t;
    }
    return beats;
}

} // namespace tessary::editlab
