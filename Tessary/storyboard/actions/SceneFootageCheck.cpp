/*
 * Turns the audit object of a clip into a SceneFootageCheck and formats its measures for display.
 * fromJSON tests the object and its "ok" flag first, then reads the other fields, largely through
 * small helpers that accept a null pointer and answer with an empty optional. A malformed optional
 * field therefore stays at its default and does not reject the audit. Nothing is kept between
 * calls.
 */
#include "Tessary/storyboard/actions/SceneFootageCheck.h"

#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

// The pointer leads into the object, so it is valid only while that object lives unchanged.
const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

std::optional<double> measure(const JSONValue *value)
{
    return value ? value->doubleValue() : std::nullopt;
}

// Fractions are cut towards zero, so 3.9 counts as 3, while -0.5 is refused before the cut. The
// range test must precede the cast: converting a double outside the qint64 range is undefined.
std::optional<qint64> count(const JSONValue *value)
{
    const std::optional<double> number = measure(value);
    // 2^63 is exactly representable; anything from there on does not fit a signed 64-bit count.
    if (!number || !std::isfinite(*number) || *number < 0 || *number >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(*number));
}

std::optional<QString> displayText(const JSONValue *value)
{
    return value ? value->stringValue() : std::nullopt;
}

std::optional<SceneFootageCheck::Verdict> verdictOf(const JSONValue *value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return SceneFootageCheck::verdict(*value->asString());
}

} // namespace

std::optional<SceneFootageCheck::Verdict> SceneFootageCheck::verdict(const QString &raw)
{
    // Compares against rawValue, so the spellings live in one place; a new verdict must join this
    // list to be recognised.
    for (const Verdict candidate : {Verdict::ok, Verdict::bad, Verdict::none, Verdict::unknown}) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

QString SceneFootageCheck::rawValue(Verdict verdict)
{
    switch (verdict) {
    case Verdict::ok:
        return QStringLiteral("ok");
    case Verdict::bad:
        return QStringLiteral("bad");
    case Verdict::none:
        return QStringLiteral("none");
    case Verdict::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<SceneFootageCheck> SceneFootageCheck::fromJSON(const JSONValue *json)
{
    if (!json || !json->isObject() || json->asObject()->empty())
        return std::nullopt;
    const JSONValue::Object &audit = *json->asObject();
    const JSONValue *ok = member(audit, "ok");
    if (!ok || !ok->isBool())
        return std::nullopt;

    SceneFootageCheck check;
    check.passed = *ok->asBool();
    check.checkedAt = displayText(member(audit, "at"));
    const JSONValue *stale = member(audit, "stale");
    // The comparison holds only for a flag that is present and true; a missing one reads as not
    // stale.
    check.stale = stale && stale->asBool() == true;
    // An unrecognised text leaves the verdict empty, which differs from Verdict::unknown, the
    // reading of the text "unknown".
    check.identity = verdictOf(member(audit, "identity"));
    check.dialogue = verdictOf(member(audit, "dialogue"));
    if (const JSONValue *problems = member(audit, "problems"); problems && problems->isArray()) {
        for (const JSONValue &problem : *problems->asArray()) {
            if (const std::optional<QString> text = problem.stringValue())
                check.problems.append(*text);
        }
    }
    // Without this object the three counts stay empty, not zero.
    if (const JSONValue *blind = member(audit, "blind"); blind && blind->isObject()) {
        check.planned = count(member(*blind->asObject(), "planned"));
        check.onScreen = count(member(*blind->asObject(), "on_screen"));
        check.partial = count(member(*blind->asObject(), "partial"));
    }
    if (const JSONValue *dynamics = member(audit, "dynamics"); dynamics && dynamics->isObject()) {
        check.cuts = count(member(*dynamics->asObject(), "cuts"));
        check.cutsPerMinute = measure(member(*dynamics->asObject(), "cuts_per_min"));
        check.longestStatic = measure(member(*dynamics->asObject(), "longest_static_s"));
    }
    return check;
}

QString SceneFootageCheck::displayMeasure(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    return QLocale().toString(value, 'f', decimals);
}

} // namespace tessary
