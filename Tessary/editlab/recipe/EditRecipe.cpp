/*
 * Gives recipe records their equality and works out the values preview and rendering need from
 * them: keyframed transforms, speeds, clip lengths, timeline placements, output defaults.
 * Comparison runs through one overload set, same(), which descends from records into optionals,
 * lists and maps until it reaches plain values. Timing flows from clipLength() into placements(),
 * which shortens each join by its transition, while Transform::applying() draws on
 * interpolateKeyframes(). The functions change no recipe and share no state. Numbers that are NaN
 * or out of range are mostly caught by the way a comparison is written, so turning one round can
 * change the result.
 */
#include "Tessary/editlab/recipe/EditRecipe.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeFields.h"
#include "Tessary/mcp/JSONValue.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tessary {

namespace recipe_fields {

namespace {

// Equality of members. Declared together first, so that each overload sees the others whatever it nests.
bool same(const QString &a, const QString &b);
bool same(double a, double b);
bool same(qint64 a, qint64 b);
bool same(bool a, bool b);
template<typename T>
bool same(const std::optional<T> &a, const std::optional<T> &b);
template<typename T>
bool same(const QList<T> &a, const QList<T> &b);
template<typename T>
bool same(const QMap<QString, T> &a, const QMap<QString, T> &b);
template<Recorded Record>
bool same(const Record &a, const Record &b);

// The plain comparison settles identical texts without building two JSONValues. Only texts that
// differ in their code units reach the second test, such as "é" as one character against "e" with
// a combining accent.
bool same(const QString &a, const QString &b)
{
    // JSONValue holds the one rule for texts: canonically equivalent forms are equal.
    return a == b || JSONValue(a) == JSONValue(b);
}

bool same(double a, double b)
{
    return a == b;
}

bool same(qint64 a, qint64 b)
{
    return a == b;
}

bool same(bool a, bool b)
{
    return a == b;
}

// Two absent values are equal, but an absent value differs from a set one even when the set one is
// the default: no speed and a speed of 1 make two clips unequal.
template<typename T>
bool same(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a || !b)
        return !a && !b;
    return same(*a, *b);
}

template<typename T>
bool same(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    // A copied recipe shares its unchanged lists: the same stored list is equal without visiting it.
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

template<typename T>
bool same(const QMap<QString, T> &a, const QMap<QString, T> &b)
{
    // The walk below tests only the end of `a`, so equal sizes are what keep `j` inside `b`.
    if (a.size() != b.size())
        return false;
    // QMap iterates in key order, so maps with identically spelled keys pair up entry by entry and
    // need no lookups. The first key spelled differently ends this walk, and the slower comparison
    // by normalized key decides.
    bool keysSpelledAlike = true;
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key() != j.key()) {
            keysSpelledAlike = false;
            break;
        }
        if (!same(i.value(), j.value()))
            return false;
    }
    if (keysSpelledAlike)
        return true;
    // Keys that differ only in their Unicode form name the same entry.
    QMap<QString, const T *> canonical;
    for (auto j = b.cbegin(); j != b.cend(); ++j)
        canonical.insert(j.key().normalized(QString::NormalizationForm_C), &j.value());
    // Two keys of `b` that normalize to the same text collapse into one entry here, which leaves
    // fewer entries than `b` has; such a map is not equal to one spelled differently.
    if (canonical.size() != b.size())
        return false;
    for (auto i = a.cbegin(); i != a.cend(); ++i) {
        const auto found = canonical.constFind(i.key().normalized(QString::NormalizationForm_C));
        if (found == canonical.cend() || !same(i.value(), **found))
            return false;
    }
    return true;
}

template<Recorded Record>
bool same(const Record &a, const Record &b)
{
    // `field.member` is a pointer to member, so one lambda reads the same field from both records.
    // A field that allFields does not visit has no part in equality.
    return allFields<Record>([&](const auto &field) { return same(a.*(field.member), b.*(field.member)); });
}

} // namespace

} // namespace recipe_fields

using recipe_fields::same;

// These operators all forward to the record overload of same(), which compares nested records
// through same() as well and not through their operator==.
bool EditRecipe::Look::operator==(const Look &other) const { return same(*this, other); }
bool EditRecipe::Mask::operator==(const Mask &other) const { return same(*this, other); }
bool EditRecipe::Chroma::operator==(const Chroma &other) const { return same(*this, other); }
bool EditRecipe::Keyframe::operator==(const Keyframe &other) const { return same(*this, other); }
bool EditRecipe::Transform::operator==(const Transform &other) const { return same(*this, other); }
bool EditRecipe::Transition::operator==(const Transition &other) const { return same(*this, other); }
bool EditRecipe::Overlay::operator==(const Overlay &other) const { return same(*this, other); }
bool EditRecipe::Layer::operator==(const Layer &other) const { return same(*this, other); }
bool EditRecipe::Effect::operator==(const Effect &other) const { return same(*this, other); }
bool EditRecipe::Adjustment::operator==(const Adjustment &other) const { return same(*this, other); }
bool EditRecipe::Output::operator==(const Output &other) const { return same(*this, other); }
bool EditRecipe::Segment::operator==(const Segment &other) const { return same(*this, other); }
bool EditRecipe::AudioCue::operator==(const AudioCue &other) const { return same(*this, other); }
bool EditRecipe::Music::operator==(const Music &other) const { return same(*this, other); }
bool EditRecipe::TrackState::operator==(const TrackState &other) const { return same(*this, other); }
bool EditRecipe::SyncedVoice::operator==(const SyncedVoice &other) const { return same(*this, other); }
bool EditRecipe::operator==(const EditRecipe &other) const
{
    // The files' lengths say nothing of the film.
    return recipe_fields::allFields<EditRecipe>([&](const auto &field) {
        // The test matches the type of the member pointer, not its name. mediaLengths is the one
        // field of type optional map from text to double; a second field of that type would drop
        // out of equality too.
        if constexpr (std::is_same_v<std::decay_t<decltype(field.member)>, decltype(&EditRecipe::mediaLengths)>)
            return true;
        else
            return same(this->*(field.member), other.*(field.member));
    });
}

namespace {

// Absent or exactly `neutral` (numerically: -0 counts as 0, NaN is never neutral).
bool absentOr(const std::optional<double> &value, double neutral)
{
    return !value || *value == neutral;
}

bool absentOrFalse(const std::optional<bool> &value)
{
    return !value || !*value;
}

// The speed limited to [lowest, highest]; NaN gives the lowest.
double limitedSpeed(const std::optional<double> &speed, double lowest, double highest)
{
    const double value = speed.value_or(1.0);
    // NaN has to be caught first: std::min and std::max, with the arguments in this order, would
    // both hand it through.
    if (std::isnan(value))
        return lowest;
    return std::max(std::min(value, highest), lowest);
}

// Keyframe times in ascending order, NaN after every number, so the order stays a strict weak ordering.
bool earlierTime(const EditRecipe::Keyframe &a, const EditRecipe::Keyframe &b)
{
    // Two NaN times give false both ways and so count as equivalent, which std::stable_sort
    // requires.
    if (std::isnan(a.t))
        return false;
    if (std::isnan(b.t))
        return true;
    return a.t < b.t;
}

// Blends one channel linearly; the caller has already smoothed `progress`. A channel set on one
// side only holds that value across the whole gap, and one set on neither side stays absent.
std::optional<double> eased(const std::optional<double> &from, const std::optional<double> &to, double progress)
{
    if (from && to)
        return *from + (*to - *from) * progress;
    return from ? from : to;
}

} // namespace

bool EditRecipe::Look::isNeutral() const
{
    if (!absentOr(exposure, 0) || !absentOr(contrast, 1) || !absentOr(saturation, 1) || !absentOr(warmth, 0)
        || !absentOr(tint, 0))
        return false;
    // A set lut counts as a change whatever lutAmount says.
    if (lut)
        return false;
    // Only a list of exactly three ones is a neutral gain; an empty or shorter list counts as a
    // change.
    if (gain && !(gain->size() == 3 && gain->at(0) == 1 && gain->at(1) == 1 && gain->at(2) == 1))
        return false;
    for (const auto *control : {&brightness, &highlights, &shadows, &hue, &fade, &vignette, &sharpen, &grain}) {
        if (!absentOr(*control, 0))
            return false;
    }
    return !style;
}

bool EditRecipe::Transform::isIdentity() const
{
    if (!absentOr(scale, 1) || !absentOr(x, 0) || !absentOr(y, 0) || !absentOr(rotation, 0))
        return false;
    if (!absentOrFalse(flipX) || !absentOrFalse(flipY))
        return false;
    if (!absentOr(opacity, 1))
        return false;
    if (blend && *blend != QStringLiteral("normal"))
        return false;
    // Presence alone decides for crop, mask and chroma: even a crop that covers the whole picture
    // makes the transform count as a change. A cutout set to false does not.
    return !crop && !mask && !chroma && absentOrFalse(cutout);
}

// Channels that the keyframes leave absent keep the transform's own value: with scale 2 and
// keyframes that set only x, the result moves and stays at scale 2. The volume channel is not
// carried over, as a transform has no such field.
EditRecipe::Transform EditRecipe::Transform::applying(const std::optional<QList<Keyframe>> &keyframes,
    double time) const
{
    if (!keyframes || keyframes->isEmpty())
        return *this;
    const Keyframe values = interpolateKeyframes(*keyframes, time);
    Transform result = *this;
    const auto take = [](std::optional<double> &target, const std::optional<double> &value) {
        if (value)
            target = value;
    };
    take(result.scale, values.scale);
    take(result.x, values.x);
    take(result.y, values.y);
    take(result.rotation, values.rotation);
    take(result.opacity, values.opacity);
    return result;
}

bool EditRecipe::Overlay::isCaption() const
{
    return kind == QStringLiteral("caption");
}

double EditRecipe::Layer::effectiveSpeed() const
{
    return limitedSpeed(speed, 0.1, 8);
}

double EditRecipe::AudioCue::effectiveSpeed() const
{
    return limitedSpeed(speed, 0.25, 4);
}

EditRecipe::Keyframe interpolateKeyframes(const QList<EditRecipe::Keyframe> &keyframes, double time)
{
    if (keyframes.isEmpty()) {
        EditRecipe::Keyframe none;
        none.t = time;
        return none;
    }
    // Sorts a copy, so the caller's list keeps its order. Keyframes with the same time stay in
    // list order; between two others, such a pair makes a jump, easing towards the first and
    // leaving from the last.
    QList<EditRecipe::Keyframe> sorted = keyframes;
    std::stable_sort(sorted.begin(), sorted.end(), earlierTime);
    if (sorted.first().t >= time)
        return sorted.first();
    if (sorted.last().t <= time)
        return sorted.last();
    const auto next = std::find_if(sorted.cbegin(), sorted.cend(),
        [time](const EditRecipe::Keyframe &keyframe) { return keyframe.t > time; });
    // Not found only for a time that compares with nothing (NaN) or keyframes past the last number: hold the end.
    if (next == sorted.cend() || next == sorted.cbegin())
        return sorted.last();
    const EditRecipe::Keyframe &after = *next;
    const EditRecipe::Keyframe &before = *(next - 1);
    // Here before.t <= time < after.t, so progress starts at 0 and stays below 1. The floor keeps
    // the divisor from becoming tiny when two keyframes nearly coincide.
    const double progress = (time - before.t) / std::max(after.t - before.t, 0.0001);
    const double smooth = progress * progress * (3 - 2 * progress);
    EditRecipe::Keyframe result;
    result.t = time;
    result.scale = eased(before.scale, after.scale, smooth);
    result.x = eased(before.x, after.x, smooth);
    result.y = eased(before.y, after.y, smooth);
    result.rotation = eased(before.rotation, after.rotation, smooth);
    result.opacity = eased(before.opacity, after.opacity, smooth);
    result.volume = eased(before.volume, after.volume, smooth);
    return result;
}

// With start 2, end 10, speed 2 and a file of 8 seconds, the end is cut to 8 and the span of 6
// lasts 3 seconds. A negative or NaN start counts as 0.
std::optional<double> EditRecipe::clipLength(const Segment &segment, double sourceLength)
{
    const double from = segment.start && *segment.start >= 0 ? *segment.start : 0.0;
    double to = segment.end.value_or(sourceLength);
    if (sourceLength < to)
        to = sourceLength;
    // Written as a negation so that a NaN end also gives no length; `to <= from` would let it
    // through.
    if (!(to > from))
        return std::nullopt;
    const double span = to - from;
    if (!segment.speed)
        return span;
    const double speed = *segment.speed;
    if (speed > 8)
        return span * 0.125;
    if (speed >= 0.1)
        return span / speed;
    // Reached by speeds below 0.1, zero and negative ones included, and by NaN, which fails both
    // tests above. The clip then lasts ten times its span.
    return span / 0.1;
}

// Works in three passes: the length of each segment, the overlap at each join, then the starts as
// a running sum. One clip without a usable length voids the whole result, because the starts after
// it depend on it.
std::optional<QList<EditRecipe::Placement>> EditRecipe::placements(
    const QHash<QString, double> &sourceDurations) const
{
    const qsizetype count = segments.size();
    QList<double> lengths;
    lengths.reserve(count);
    for (const Segment &segment : segments) {
        if (editlab::isStillImagePath(segment.file)) {
            // A still has no file length to be cut to: it lasts from start to end, with 3 as the
            // default end, and at least 0.1 seconds. Start 1 without an end gives 2 seconds; start
            // 5 without an end gives 0.1. Its speed is not applied.
            double length = segment.end.value_or(3.0);
            if (segment.start)
                length -= *segment.start;
            lengths.append(std::isnan(length) || length < 0.1 ? 0.1 : length);
            continue;
        }
        const auto known = sourceDurations.constFind(segment.file);
        // The negated test turns away NaN as well as zero and negative lengths.
        if (known == sourceDurations.cend() || !(*known > 0))
            return std::nullopt;
        const std::optional<double> length = clipLength(segment, *known);
        if (!length)
            return std::nullopt;
        lengths.append(*length);
    }

    // Entry i is the overlap between segments i and i + 1. The last entry stays 0, so a transition
    // on the last segment has no effect on placement.
    QList<double> overlaps(count, 0.0);
    for (qsizetype i = 0; i + 1 < count; ++i) {
        const auto &transition = segments.at(i).transition;
        if (!transition || transition->kind == QStringLiteral("none"))
            continue;
        const double wanted = transition->duration.value_or(0.5);
        // Each join takes at most half of either neighbour, so the overlaps at a clip's two ends
        // never add up to more than the clip. Lengths 4 and 0.6 with the default 0.5 overlap by
        // 0.3.
        const double overlap = std::min({lengths.at(i) * 0.5, lengths.at(i + 1) * 0.5, wanted});
        // NaN anywhere in the three (a NaN wanted duration) gives no overlap.
        const bool anyNaN = std::isnan(lengths.at(i)) || std::isnan(lengths.at(i + 1)) || std::isnan(wanted);
        // A negative wanted duration also ends as 0; otherwise it would open a gap between the
        // clips.
        overlaps[i] = anyNaN || !(overlap >= 0) ? 0.0 : overlap;
    }

    QList<Placement> result;
    result.reserve(count);
    double start = 0;
    // Lengths 4, 2 and 3 with overlaps 1 and 0 start at 0, 3 and 5. The stored duration stays
    // whole; only the next start moves earlier.
    for (qsizetype i = 0; i < count; ++i) {
        result.append({start, lengths.at(i)});
        start += lengths.at(i) - overlaps.at(i);
    }
    return result;
}

bool EditRecipe::isTrackHidden(const QString &laneKey) const
{
    if (!tracks)
        return false;
    const auto found = tracks->constFind(laneKey);
    // A lane that is stored without this flag counts as visible, the same as a lane that is not
    // stored.
    return found != tracks->cend() && found->hidden.value_or(false);
}

bool EditRecipe::isTrackMuted(const QString &laneKey) const
{
    if (!tracks)
        return false;
    const auto found = tracks->constFind(laneKey);
    return found != tracks->cend() && found->muted.value_or(false);
}

qint64 EditRecipe::renderWidth() const
{
    return output && output->width ? *output->width : 1920;
}

qint64 EditRecipe::renderHeight() const
{
    return output && output->height ? *output->height : 1080;
}

qint64 EditRecipe::renderFPS() const
{
    const qint64 fps = output && output->fps ? *output->fps : 30;
    // The floor makes a stored rate of 0 or less come out as 1, so the result can serve as a
    // divisor.
    return std::max<qint64>(fps, 1);
}

QString EditRecipe::renderFile() const
{
    // Only an absent name takes the default; a stored empty text is returned as it is.
    if (output && output->file)
        return *output->file;
    return QStringLiteral("edit-lab-render.mp4");
}

} // namespace tessary
