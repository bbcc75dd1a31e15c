// Subtitle files: the cues of an .srt text and the .srt text of caption lines, their count, and the caption failures.

#include "Tessary/editlab/recipe/EditLabCaptions.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tessary::editlab {

// The parameter has been moved from by the time m_what is built, so m_what reads m_message, which
// must therefore be declared before it in the class.
EditLabCaptions::Failure::Failure(Case failureCase, QString message)
    : m_case(failureCase), m_message(std::move(message)), m_what(m_message.toStdString())
{
}

EditLabCaptions::Failure EditLabCaptions::Failure::unavailable()
{
    return {Case::unavailable, QStringLiteral("Auto captions need the speech model package (pocketsphinx-en-us).")};
}

EditLabCaptions::Failure EditLabCaptions::Failure::language(const QString &languageName)
{
    return {Case::language,
            EditLabTexts::format(QStringLiteral("Speech in %@ cannot be recognised on this computer."), {languageName})};
}

EditLabCaptions::Failure EditLabCaptions::Failure::noSpeech()
{
    return {Case::noSpeech, QStringLiteral("No speech was heard in the film.")};
}

namespace {

// Seconds of one side of a timing line ("00:01:02,500", "0:0:1.5"): of the parts between colons, the first
// word of each that reads as a number counts (others are passed over), and exactly three numbers make a time.
std::optional<double> srtSeconds(QString side)
{
    side = side.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList parts = side.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QList<double> numbers;
    for (const QString &part : parts) {
        // Taking the first word drops text after the time: "00:00:05.000 align:start" still gives
        // 0, 0 and 5, since "start" is no number.
        const QString number = part.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok && std::isfinite(value))
            numbers.append(value);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // Three finite numbers can still overflow once multiplied, hence the second check.
    const double seconds = numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

std::optional<EditLabCaptions::Line> srtCue(const QStringList &block)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    // Lines ahead of the first arrow, such as the cue's number, are passed over. That first arrow
    // line decides: if it cannot be read, the whole block gives no cue.
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (!block[i].contains(QStringLiteral("-->")))
            continue;
        const QStringList sides = block[i].split(QStringLiteral("-->"));
        if (sides.size() != 2)
            return std::nullopt;
        const std::optional<double> start = srtSeconds(sides[0]);
        const std::optional<double> end = srtSeconds(sides[1]);
        if (!start || !end)
            return std::nullopt;
        QString text = block.mid(i + 1).join(QLatin1Char('\n'));
        // Removed after joining, so a tag that runs over a line break goes too. A cue of nothing
        // but tags is then empty and dropped.
        text.remove(tags);
        if (text.isEmpty())
            return std::nullopt;
        return EditLabCaptions::Line{*start, *end, text};
    }
    return std::nullopt;
}

// Milliseconds of a caption time: below zero and not a number count as 0; halves round away from zero.
qint64 srtMilliseconds(double seconds)
{
    // Written as a negation so that a value that is not a number, for which any comparison is
    // false, also ends here.
    if (!(seconds > 0))
        return 0;
    const double milliseconds = std::round(seconds * 1000);
    // Ten thousand years of film: past that a number stops being a time.
    constexpr double kLongest = 3.2e14;
    // Capped before the conversion, because turning a double beyond the integer's range into a
    // qint64 is undefined. Infinity takes the cap as well.
    return qint64(std::min(milliseconds, kLongest));
}

QString srtTime(double seconds)
{
    // Rounding once to whole milliseconds lets the carry reach the larger units: 59.9996 becomes
    // 60000 and prints as 00:01:00,000. Hours are not wrapped and may take more than two digits.
    const qint64 total = srtMilliseconds(seconds);
    const qint64 hours = total / 3'600'000;
    const qint64 minutes = total / 60'000 % 60;
    const qint64 secs = total / 1000 % 60;
    const qint64 millis = total % 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

} // namespace

QList<EditLabCaptions::Line> EditLabCaptions::readSRT(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A byte-order mark is not trimmed as a space, so on a file that opens with a timing line it
    // would spoil the first number.
    if (normalised.startsWith(QChar(0xFEFF)))
        normalised.remove(0, 1);

    QList<Line> lines;
    QStringList block;
    // An unreadable block is skipped without stopping the rest, and the lines are cleared either
    // way so that they cannot leak into the next cue.
    const auto finishBlock = [&] {
        if (!block.isEmpty()) {
            if (std::optional<Line> cue = srtCue(block))
                lines.append(std::move(*cue));
        }
        block.clear();
    };
    // A line of only spaces ends a cue as an empty line does.
    for (const QString &line : normalised.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            finishBlock();
        else
            block.append(line);
    }
    // The last cue often has no empty line after it.
    finishBlock();
    return lines;
}

QString EditLabCaptions::count(qsizetype lines)
{
    return lines == 1 ? EditLabTexts::localized(QStringLiteral("1 caption"))
                      : EditLabTexts::format(QStringLiteral("%lld captions"), {qint64(lines)});
}

QString EditLabCaptions::srt(const QList<Line> &lines)
{
    QStringList blocks;
    blocks.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        // The number goes in first, then the times and the text together in one pass, so a "%2"
        // within a caption stays as typed.
        blocks.append(QStringLiteral("%1\n%2 --> %3\n%4\n")
                          .arg(i + 1)
                          .arg(srtTime(line.start), srtTime(line.end), line.text));
    }
    // Each block already ends in a line break, so the joining one makes the empty line that
    // readSRT splits at.
    return blocks.join(QLatin1Char('\n'));
}

namespace {

// User-perceived characters: "é" written as e plus a combining accent and an emoji with modifiers count as one.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and stops at the end of each character, then gives -1; empty text
    // counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool endsSentence(const QString &text)
{
    return !text.isEmpty() && (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) ||
                               text.endsWith(QLatin1Char('?')) || text.endsWith(QChar(0x2026)));
}

bool joinsWithoutSpace(const QString &word)
{
    static const QString marks = QStringLiteral(",.!?;:\u2026");
    return !word.isEmpty() && marks.contains(word.front());
}

} // namespace

// Gathers timed words into caption lines greedily: a word joins the current line unless a limit is
// passed or the line ends a sentence. A single word beyond the limits still becomes a line of its
// own, as they are tested only when joining.
QList<EditLabCaptions::Line> EditLabCaptions::lines(QList<Line> words, int maxCharacters, double maxDuration)
{
    std::stable_sort(words.begin(), words.end(), [](const Line &a, const Line &b) { return a.start < b.start; });
    QList<Line> result;
    std::optional<Line> current;
    for (const Line &word : std::as_const(words)) {
        if (!current) {
            current = word;
            continue;
        }
        const double gap = word.start - current->end;
        // The 1 stands for the joining space and is counted before punctuation too. "hello" and
        // "there" make 11, so a limit of 10 splits them.
        const qsizetype length = graphemeCount(current->text) + 1 + graphemeCount(word.text);
        const double duration = word.end - current->start;
        if (gap > 0.6 || length > maxCharacters || duration > maxDuration || endsSentence(current->text)) {
            result.append(*current);
            current = word;
            continue;
        }
        current->text += joinsWithoutSpace(word.text) ? word.text : QLatin1Char(' ') + word.text;
        current->end = word.end;
    }
    // The loop stores a line only when the next one begins, so the last is still pending here.
    if (current)
        result.append(*current);
    for (qsizetype i = 0; i < result.size(); ++i) {
        Line &line = result[i];
        // A line ends at least 0.02 s before the next starts; the last may run 0.38 s past its
        // final word.
        const double limit = i + 1 < result.size() ? result[i + 1].start - 0.02 : line.end + 0.4 - 0.02;
        // Short lines are stretched to 0.8 s, but the limit is applied last and wins. A line from
        // 1.0 to 1.3 ends at 1.8 when the next starts at 5, and at 1.48 when it starts at 1.5.
        line.end = std::min(std::max(line.end, line.start + 0.8), limit);
    }
    return result;
}

} // namespace tessary::editlab
