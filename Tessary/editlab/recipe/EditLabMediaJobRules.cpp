// The rules of the document's colour, beat and caption jobs that need no media: gains, beat placement, names.

#include "Tessary/editlab/recipe/EditLabMediaJobRules.h"

#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab::jobs {

double colourGain(double reference, double clip)
{
    // The floor of 0.02 keeps a black channel from dividing by zero. Reference 0.6 against clip
    // 0.4 is a ratio of 1.5, of which 80 % of the change is kept: 0.5 * 0.8 + 1 = 1.4.
    const double gain = (reference / std::max(clip, 0.02) - 1) * 0.8 + 1;
    if (gain >= 2)
        return 2;
    return roundedToStep(std::max(gain, 0.5), kFinestStep);
}

QList<double> colourGains(const Colour &reference, const Colour &clip)
{
    return {colourGain(reference[0], clip[0]), colourGain(reference[1], clip[1]), colourGain(reference[2], clip[2])};
}

void applyColourGains(EditRecipe &recipe, const QList<std::optional<MeasuredGain>> &gains)
{
    // Gains are matched to segments by index alone, so the shorter list sets the end; segments may
    // have been removed since the measuring.
    const qsizetype count = std::min(gains.size(), recipe.segments.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!gains[i])
            continue;
        const MeasuredGain &entry = *gains[i];
        EditRecipe::Segment &segment = recipe.segments[i];
        // A clip moved, replaced or trimmed while the colours were read keeps its look.
        if (segment.file != entry.file || segment.start != entry.start || segment.end != entry.end)
            continue;
        // Starts from the segment's present look, so its other settings survive and only the gain
        // is replaced.
        EditRecipe::Look look = segment.look.value_or(EditRecipe::Look{});
        look.gain = entry.gain;
        if (look.isNeutral())
            segment.look.reset();
        else
            segment.look = look;
    }
}

QList<double> beatMarkerTimes(const BeatPlacement &placement)
{
    QList<double> times;
    const double filmEnd = std::max(placement.totalDuration, placement.contentEnd);
    double total = 0;
    while (true) {
        for (const double beat : placement.beats) {
            // The part of the sound before `from` is not heard. With at 10 and from 2, a beat at 3
            // lands at 11, while one at 1 lands at 9 and is dropped below.
            const double t = beat + placement.at + total - placement.from;
            if (t >= placement.at && t <= filmEnd)
                times.append(t);
        }
        // A sound length of zero would never advance `total`, so the loop must end here.
        if (!placement.looping || !(placement.soundLength > 0))
            break;
        total += placement.soundLength;
        // The cap also ends the passes when the stated film length is huge or infinite.
        if (!(placement.totalDuration > placement.at + total) || total >= kLongestBeatFilm)
            break;
    }
    return times;
}

void addMarkers(EditRecipe &recipe, const QList<double> &times)
{
    QList<double> markers = recipe.markers.value_or(QList<double>{});
    for (const double time : times) {
        // A value that is not a number would break the ordering std::sort relies on.
        if (std::isfinite(time))
            markers.append(roundedToStep(time, kFineStep));
    }
    // std::unique drops only neighbouring equals, so the sort must come first. Times 1.001 and
    // 1.004 both round to 1 and leave one marker.
    std::sort(markers.begin(), markers.end());
    markers.erase(std::unique(markers.begin(), markers.end()), markers.end());
    recipe.markers = markers;
}

QString spokenTitleFileName(const QString &text, const QString &identifier)
{
    constexpr qsizetype kNameCharacters = 32;
    constexpr qsizetype kIdentifierCharacters = 4;
    // Shortened before the replacement, which swaps characters one for one and so keeps the
    // length. "a/b" with identifier "1234abcd" gives "a-b 1234.caf".
    QString name = graphemePrefix(text, kNameCharacters);
    for (QChar &c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
        else if (c == QLatin1Char('/'))
            c = QLatin1Char('-');
    }
    return name + QLatin1Char(' ') + identifier.left(kIdentifierCharacters) + QStringLiteral(".caf");
}

QString subtitleFileName(const QString &projectName)
{
    QString name = projectName;
    name.remove(QStringLiteral(".editlab"));
    return name + QStringLiteral(".srt");
}

} // namespace tessary::editlab::jobs
