/*
 * Turns the loosely typed answers of a creation form into texts, numbers and counts. Numeric
 * lookups go through creationNumber(), which takes a JSON number or a text that is a number as a
 * whole, so 60 and "60" count alike. Input that cannot be read gives an empty result or a
 * fallback. The functions keep no state and leave the answers they are given unchanged.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace tessary {

QString creationValueText(const JSONValue &value)
{
    if (const auto text = value.asString())
        return *text;
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads 0.3, and 60 reads 60
    // without a decimal point.
    if (const auto number = value.asNumber())
        return QString::number(*number, 'g', 15);
    if (const auto flag = value.asBool())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString creationAnswerText(const StoryboardCreationField &field, const JSONValue::Object &answers)
{
    const auto found = answers.find(field.id);
    return found == answers.end() ? QString() : creationValueText(found->second);
}

std::optional<double> creationNumber(const JSONValue &value)
{
    if (const auto number = value.asNumber())
        return *number;
    if (const auto text = value.asString()) {
        // Only a number as a whole: no blank before or after it.
        if (text->isEmpty() || text->front().isSpace() || text->back().isSpace())
            return std::nullopt;
        bool ok = false;
        const double read = text->toDouble(&ok);
        if (ok && std::isfinite(read))
            return read;
    }
    return std::nullopt;
}

double creationNumberValue(const StoryboardCreationField &field, const JSONValue::Object &answers)
{
    // An answer that is present but unreadable counts as missing: the field's default comes next,
    // then 0.
    if (const auto found = answers.find(field.id); found != answers.end()) {
        if (const auto number = creationNumber(found->second))
            return *number;
    }
    if (const auto number = creationNumber(field.defaultValue))
        return *number;
    return 0;
}

int creationWholeBound(std::optional<double> bound, int fallback)
{
    if (!bound || !std::isfinite(*bound))
        return fallback;
    const double whole = std::trunc(*bound);
    // The range is checked while the value is still a double, because converting one that does not
    // fit an int is undefined. Truncation goes toward zero: 7.9 gives 7 and -7.9 gives -7.
    if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(whole);
}

QString creationNumerals(const QString &text, int limit)
{
    QString numerals;
    for (const QChar character : text) {
        // The limit counts characters kept, not typed: "1a2b34" with a limit of 3 gives "123".
        if (numerals.size() >= limit)
            break;
        if (character.isNumber())
            numerals.append(character);
    }
    return numerals;
}

CustomScenesEntry customScenesEntry(const QString &typed, int maximum)
{
    CustomScenesEntry entry{creationNumerals(typed, 3), std::nullopt};
    if (entry.text.isEmpty())
        return entry;
    // Only plain decimal digits read as a count; other numerals stay in the entry and store nothing.
    bool ok = false;
    const int count = entry.text.toInt(&ok, 10);
    if (!ok || count < 1)
        return entry;
    // With a maximum of 20, "250" becomes the entry "20" with count 20, "007" keeps its text with
    // count 7, and "0" keeps its text with no count.
    entry.count = std::min(count, maximum);
    if (count > maximum)
        entry.text = QString::number(maximum);
    return entry;
}

double suggestedImageSceneDuration(const StoryboardCreationField &field, const JSONValue::Object &answers)
{
    const auto read = [&answers](const char *id) -> std::optional<double> {
        const auto found = answers.find(QString::fromLatin1(id));
        if (found == answers.end())
            return std::nullopt;
        return creationNumber(found->second);
    };
    const double target = read("target_duration").value_or(60);
    // At least one scene, so the division below never meets zero.
    const double scenes = std::max(read("scenes_count").value_or(5), 1.0);
    const double lowest = field.minimum.value_or(5);
    const double highest = field.maximum.value_or(120);
    if (target / scenes <= 15)
        return std::max(std::round(target / scenes), lowest);
    // When the average exceeds 15, half the scenes, rounded down, are reckoned at 15 and the
    // others share what is left. A target of 120 over 5 scenes averages 24: half is 2, and (120 -
    // 30) / 3 gives 30.
    const double half = std::floor(scenes / 2);
    const double rest = (target - 15 * half) / std::max(scenes - half, 1.0);
    return std::min(highest, std::max(std::round(rest), lowest));
}

QString creationOptionText(const StoryboardCreationOption &option)
{
    // The kind of the value decides, not its content: a false value gives "false", and only a
    // value of another kind falls back to the id.
    if (option.value.asString() || option.value.asNumber() || option.value.asBool())
        return creationValueText(option.value);
    return option.id;
}

int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at position 0 and each step passes one grapheme, so a letter with a
    // combining accent counts once though it takes two QChars.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace tessary
