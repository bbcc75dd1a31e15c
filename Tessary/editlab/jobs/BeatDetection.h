#pragma once

#include <QList>

namespace tessary::editlab {

// Beat times (seconds from the envelope's start, ascending, each to the nearest 0.01 s) of a loudness envelope of
// `rate` values a second: steps whose rise over the step before is a local peak above 2.2 × the mean rise of the
// one-second window around it plus 0.02, at least `threshold` seconds after the beat before (the earlier one wins).
// Fewer than 9 values give none; the first and the last step are never beats. The window sums are taken in 32-bit
// floats, as the envelope is stored. A rate that is not a positive finite number gives none. Pure; any thread.
[[nodiscard]] QList<double> detectBeats(const QList<float> &envelope, double rate, double threshold);

} // namespace tessary::editlab
