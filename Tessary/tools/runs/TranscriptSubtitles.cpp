/*
 * Turns the elements of a transcription answer into timed words, and timed words into one subtitle
 * text. transcriptWordFromJSON reads a single element; transcriptSRT gathers words into cues and
 * writes both times of a cue through srtTimestamp. No state is kept between calls. Words are
 * neither sorted nor checked for overlap, so their order and times reach the text as given.
 */
#include "Tessary/tools/runs/TranscriptSubtitles.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace tessary {

namespace {

std::optional<QString> wordText(const JSONValue *value)
{
    if (!value || !(value->isString() || value->isNumber() || value->isBool()))
        return std::nullopt;
    return value->stringValue();
}

// Seconds from a number, or from a text that reads as a number from its first to its last character.
std::optional<double> secondsOf(const JSONValue *value)
{
    if (!value || !(value->isNumber() || value->isString()))
        return std::nullopt;
    return value->doubleValue();
}

struct Cue {
    double start = 0;
    double end = 0;
    QString text;
};

} // namespace

std::optional<TranscriptWord> transcriptWordFromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    auto text = wordText(value.find("text"));
    if (!text)
        text = wordText(value.find("word"));
    if (!text)
        return std::nullopt;
    const auto start = secondsOf(value.find("start"));
    const auto end = secondsOf(value.find("end"));
    if (!start || !end)
        return std::nullopt;
    TranscriptWord word{*text, *start, *end, std::nullopt};
    // A speaker number that no 64-bit integer holds is left out; the word stays.
    if (const auto speaker = secondsOf(value.find("speaker")); speaker && std::isfinite(*speaker)) {
        const double whole = std::trunc(*speaker);
        // 9.2e18 lies just under the 64-bit limit of about 9.223e18. Casting a double beyond that
        // limit is undefined, so the range is tested first; 2.9 becomes 2.
        if (whole >= -9.2e18 && whole <= 9.2e18)
            word.speaker = qint64(whole);
    }
    return word;
}

QString srtTimestamp(double seconds)
{
    const double time = seconds >= 0 ? seconds : 0; // negative and NaN alike
    // Rounding comes before the split into parts, so 1.9996 s becomes 2000 ms and "00:00:02,000".
    const double milliseconds = std::round(time * 1000);
    constexpr double largest = 9.2e18;
    const qint64 ms = milliseconds < largest ? qint64(milliseconds) : qint64(largest);
    // For 3725042 ms: 1 hour, 62 - 60 = 2 minutes, 3725 - 3720 = 5 seconds and 42 ms left, giving
    // "01:02:05,042".
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = ms / 60'000 - hours * 60;
    const qint64 secondsPart = ms / 1000 - (ms / 60'000) * 60;
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", static_cast<long long>(hours), static_cast<long long>(minutes),
        static_cast<long long>(secondsPart), static_cast<long long>(ms % 1000));
}

QString transcriptSRT(const std::vector<TranscriptWord> &words)
{
    std::vector<Cue> cues;
    std::vector<const TranscriptWord *> group;
    // Needs a non-empty group, since it reads the first and last word.
    const auto close = [&] {
        QStringList texts;
        for (const TranscriptWord *word : group)
            texts.append(word->text);
        cues.push_back({group.front()->start, group.back()->end, texts.join(u' ')});
        group.clear();
    };
    for (const TranscriptWord &word : words) {
        // The word joins before the test: with a cue begun at 0, a word ending at 4.2 is still its
        // last.
        group.push_back(&word);
        // A difference that is not a number (NaN) closes nothing.
        if (group.size() == 8 || word.end - group.front()->start >= 4.0)
            close();
    }
    if (!group.empty())
        close();

    QStringList blocks;
    for (size_t index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues[index];
        blocks.append(QString::number(index + 1) + u'\n' + srtTimestamp(cue.start) + QStringLiteral(" --> ")
            + srtTimestamp(cue.end) + u'\n' + cue.text + u'\n');
    }
    return blocks.join(u'\n');
}

} // namespace tessary
