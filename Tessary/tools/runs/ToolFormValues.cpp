/*
 * Turns the values of a schema-built form into what its controls show and what a run sends, and
 * writes edits back. Values are looked up by field name, and having no entry is a state of its
 * own: some readers then fall back to the field's default, others report nothing. The setters
 * change the caller's map in place, and nothing is remembered here between calls. Whatever depends
 * on visibility works out the shown fields afresh from the values, so a result is good only until
 * the values change. A sheet is seeded first, then read and edited, and its parameters are taken
 * last.
 */
#include "Tessary/tools/runs/ToolFormValues.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <set>

namespace tessary {

namespace {

// The pointer leads into `values` itself, so it must not be used after that entry is erased.
const JSONValue *storedValue(const ToolFormValues &values, const QString &name)
{
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

bool isFilled(const JSONValue *value)
{
    if (!value || value->isNull())
        return false;
    if (const auto text = value->asString())
        return !text->trimmed().isEmpty();
    // A toggle that is off counts as not filled, so a required one holds the form back until it is
    // switched on.
    if (const auto flag = value->asBool())
        return *flag;
    if (const auto *elements = value->asArray())
        return !elements->empty();
    return true;
}

std::optional<double> numberIn(const JSONValue &value)
{
    if (const auto number = value.asNumber())
        return std::isfinite(*number) ? number : std::nullopt;
    if (const auto text = value.asString())
        return strictNumber(*text);
    return std::nullopt;
}

// Elements without a plain text are skipped, so the result can be shorter than the array; a value
// that is no array gives an empty list.
QStringList arrayTexts(const JSONValue &value)
{
    QStringList texts;
    if (const auto *elements = value.asArray()) {
        for (const JSONValue &element : *elements) {
            if (const auto text = element.plainText())
                texts.append(*text);
        }
    }
    return texts;
}

} // namespace

std::vector<ToolFormField> missingRequiredFields(const ToolFormValues &values, const std::vector<ToolFormField> &fields)
{
    // Both passes look at shown fields alone: an option chosen in a hidden field demands nothing,
    // and a demanded field that is itself hidden is not reported as missing.
    const std::vector<ToolFormField> shown = visibleToolFormFields(fields, values);
    QSet<QString> demanded;
    for (const ToolFormField &field : shown) {
        // This text can come from the field's default, so an option that was never picked still
        // demands its companions, although a default does not count as filling a field in the
        // second pass.
        const auto text = currentToolFormText(field.name, fields, values);
        if (!text)
            continue;
        if (const auto found = field.enumRequires.find(*text); found != field.enumRequires.end()) {
            for (const QString &name : found->second)
                demanded.insert(name);
        }
    }
    std::vector<ToolFormField> missing;
    for (const ToolFormField &field : shown) {
        if ((field.required || demanded.contains(field.name)) && !isFilled(storedValue(values, field.name)))
            missing.push_back(field);
    }
    return missing;
}

ToolFormValues initialToolFormValues(const std::vector<ToolFormField> &fields)
{
    ToolFormValues values;
    for (const ToolFormField &field : fields) {
        if (field.defaultValue)
            values[field.name] = *field.defaultValue;
    }
    return values;
}

JSONValue::Object toolRunParameters(const ToolFormValues &values, const std::vector<ToolFormField> &fields)
{
    JSONValue::Object parameters;
    for (const ToolFormField &field : visibleToolFormFields(fields, values)) {
        // A shown field without an entry is left out instead of being sent as null or as its
        // default. Defaults reach a run only because the seeding wrote them into the values.
        if (const JSONValue *value = storedValue(values, field.name))
            parameters.insert_or_assign(field.name, *value);
    }
    return parameters;
}

QString toolMediaName(const QString &url)
{
    // Taking the path first drops any query: a path of /a/clip.mp4 gives "clip.mp4" whatever
    // follows it. A path ending in a slash has no file name, so the address is shown whole.
    const QString name = QFileInfo(QUrl(url).path()).fileName();
    return name.isEmpty() ? url : name;
}

QStringList toolMediaNames(const ToolFormValues &values, const ToolFormField &field)
{
    QStringList names;
    const JSONValue *value = storedValue(values, field.name);
    if (!value)
        return names;
    if (const auto single = value->asString()) {
        names.append(toolMediaName(*single));
    } else if (const auto *list = value->asArray()) {
        for (const JSONValue &item : *list) {
            if (const auto each = item.asString())
                names.append(toolMediaName(*each));
        }
    }
    return names;
}

std::vector<UnsentToolInput> unsentHiddenInputs(const ToolFormValues &values, const std::vector<ToolFormField> &fields)
{
    const std::vector<ToolFormField> shown = visibleToolFormFields(fields, values);
    const auto isShown = [&shown](const QString &name) {
        return std::any_of(shown.begin(), shown.end(), [&name](const ToolFormField &each) { return each.name == name; });
    };
    std::vector<UnsentToolInput> unsent;
    for (const ToolFormField &field : fields) {
        // Fields of one name share one stored value, so a shown namesake means the value is sent
        // after all. The second test keeps a name from being listed twice; a namesake passed over
        // by the checks below does not block a later one.
        if (isShown(field.name)
            || std::any_of(unsent.begin(), unsent.end(), [&](const UnsentToolInput &each) { return each.field.name == field.name; }))
            continue;
        const JSONValue *value = storedValue(values, field.name);
        if (!isFilled(value) || (field.defaultValue && *field.defaultValue == *value))
            continue;
        UnsentToolInput input{field, {}, {}};
        if (field.kind == ToolFormField::Kind::media || field.kind == ToolFormField::Kind::mediaList) {
            input.files = toolMediaNames(values, field);
            if (input.files.isEmpty())
                continue;
        } else if (field.kind != ToolFormField::Kind::text || field.optionsFrom) {
            continue;
        }
        for (const auto &[name, accepted] : field.showWhen) {
            const std::optional<QString> current = currentToolFormText(name, fields, values);
            // A condition hides the field when its controller has no current text or one outside
            // the accepted list. A controller that is hidden itself is not named, so the list can
            // stay empty while the input is still reported.
            if (!(current && accepted.contains(*current)) && isShown(name))
                input.controllers.append(name);
        }
        unsent.push_back(std::move(input));
    }
    return unsent;
}

QString quoteKey(const JSONValue::Object &parameters, const QString &sheetID)
{
    QStringList pieces;
    // The object keeps its members sorted by name.
    for (const auto &[name, value] : parameters) {
        // With the parameters b = 2 and a = "x" and the sheet id "s", the key is "a=x&b=2|s".
        const auto text = value.stringValue();
        pieces.append(name + u'=' + (text ? *text : QString::fromUtf8(value.serialized())));
    }
    return pieces.join(u'&') + u'|' + sheetID;
}

std::optional<double> strictNumber(const QString &text)
{
    // The empty test has to come first, since front() needs a character to read. A leading blank
    // is refused before any conversion, so " 5" gives nothing while "5" gives 5.
    if (text.isEmpty() || text.front().isSpace() || text.front() == QChar(u'\0'))
        return std::nullopt;
    const auto number = JSONValue(text).doubleValue();
    return number && std::isfinite(*number) ? number : std::nullopt;
}

QString textFieldText(const ToolFormValues &values, const ToolFormField &field)
{
    const JSONValue *value = storedValue(values, field.name);
    return value ? value->plainText().value_or(QString()) : QString();
}

void setTextFieldText(ToolFormValues &values, const ToolFormField &field, const QString &text)
{
    // Erasing the entry, instead of storing an empty string, keeps a cleared field out of the
    // run's parameters.
    if (text.isEmpty())
        values.erase(field.name);
    else
        values[field.name] = JSONValue(text);
}

QString choiceFieldValue(const ToolFormValues &values, const ToolFormField &field)
{
    // An entry whose value has no plain text does not end the search: the default is tried next,
    // just as when there is no entry.
    if (const JSONValue *value = storedValue(values, field.name)) {
        if (const auto text = value->plainText())
            return *text;
    }
    if (field.defaultValue) {
        if (const auto text = field.defaultValue->plainText())
            return *text;
    }
    return {};
}

void setChoiceFieldValue(ToolFormValues &values, const ToolFormField &field, const QString &value)
{
    values[field.name] = JSONValue(value);
}

double numberFieldValue(const ToolFormValues &values, const ToolFormField &field)
{
    if (const JSONValue *value = storedValue(values, field.name)) {
        if (const auto number = numberIn(*value))
            return *number;
    }
    if (field.defaultValue)
        return numberIn(*field.defaultValue).value_or(0);
    return 0;
}

void setNumberFieldValue(ToolFormValues &values, const ToolFormField &field, double number)
{
    // The value stored before stays as it was.
    if (!std::isfinite(number))
        return;
    // For an integer field 2.5 is stored as 3 and -2.5 as -3. Rounding -0.4 gives a negative zero,
    // which compares equal to 0 and is therefore replaced below.
    double stored = field.isInteger ? std::round(number) : number;
    if (stored == 0)
        stored = 0; // never a negative zero
    values[field.name] = JSONValue(stored);
}

QStringList multiChoiceSelection(const ToolFormValues &values, const ToolFormField &field)
{
    if (const JSONValue *value = storedValue(values, field.name); value && value->isArray())
        return arrayTexts(*value);
    if (field.defaultValue && field.defaultValue->isArray())
        return arrayTexts(*field.defaultValue);
    return {};
}

void toggleMultiChoice(ToolFormValues &values, const ToolFormField &field, const QString &value)
{
    // Starts from the selection as shown, default included, so the first tap edits the default
    // instead of replacing it: with a default of a and b, tapping b stores only a.
    QStringList chosen = multiChoiceSelection(values, field);
    if (chosen.contains(value))
        chosen.removeAll(value);
    else
        chosen.append(value);
    JSONValue::Array kept;
    // Walking the options, not the selection, sets the stored order: with options a, b, c and c
    // chosen, tapping a stores a, c.
    for (const ToolFormField::Option &option : field.options) {
        if (chosen.contains(option.value))
            kept.emplace_back(option.value);
    }
    if (kept.empty())
        values.erase(field.name);
    else
        values[field.name] = JSONValue(std::move(kept));
}

bool toggleFieldValue(const ToolFormValues &values, const ToolFormField &field)
{
    const JSONValue *value = storedValue(values, field.name);
    return value && value->asBool().value_or(false);
}

void setToggleFieldValue(ToolFormValues &values, const ToolFormField &field, bool on)
{
    values[field.name] = JSONValue(on);
}

ToolFormValues seededToolRunValues(const std::vector<ToolFormField> &fields, const std::optional<QString> &toolID,
    const JSONValue::Object &prefill)
{
    ToolFormValues values = initialToolFormValues(fields);
    const auto isField = [&fields](const QString &name) {
        return std::any_of(fields.begin(), fields.end(), [&name](const ToolFormField &field) { return field.name == name; });
    };
    JSONValue::Object preset;
    if (toolID == QLatin1String("lip_sync"))
        preset[QStringLiteral("provider")] = JSONValue(QStringLiteral("sync"));
    // The order of the layers decides who wins: the prefill is written last, so a provider it
    // names replaces the preset one. The cast gives both pointers the same const type, which the
    // list needs.
    for (const JSONValue::Object *layer : {static_cast<const JSONValue::Object *>(&preset), &prefill}) {
        for (const auto &[name, value] : *layer) {
            if (isField(name))
                values[name] = value;
        }
    }
    return values;
}

QString optionSourceKey(const std::vector<ToolFormField> &fields, const ToolFormValues &values)
{
    // The set sorts the names and drops repeats, so the key does not depend on the order of the
    // fields or on how many of them share a condition.
    std::set<QString> names;
    for (const ToolFormField &field : fields) {
        if (!field.optionsFrom)
            continue;
        for (const auto &[name, accepted] : field.showWhen)
            names.insert(name);
    }
    QStringList pieces;
    for (const QString &name : names) {
        const auto found = values.find(name);
        QString text;
        // Only stored values count here, not defaults, so a controller without an entry leaves its
        // piece as "name=".
        if (found != values.end() && !found->second.asObject() && !found->second.asArray())
            text = found->second.plainText().value_or(QString());
        pieces.append(name + QLatin1Char('=') + text);
    }
    return pieces.join(QLatin1Char('&'));
}

std::optional<ToolFormValues> clearedOptionSourcedValues(const QString &previousKey,
    const std::vector<ToolFormField> &fields, const ToolFormValues &values)
{
    const QStringList pieces = previousKey.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    // A piece ending in "=" had no text. "language=&mode=" therefore clears nothing, while
    // "language=en&mode=" clears; an empty key has no pieces, and all_of then holds as well.
    if (std::all_of(pieces.begin(), pieces.end(), [](const QString &piece) { return piece.endsWith(QLatin1Char('=')); }))
        return std::nullopt;
    ToolFormValues cleared = values;
    for (const ToolFormField &field : fields) {
        if (field.optionsFrom)
            cleared.erase(field.name);
    }
    return cleared;
}

bool isVoiceField(const ToolFormField &field)
{
    return field.kind == ToolFormField::Kind::text && field.optionsFrom == QLatin1String("list_voices");
}

QString voiceFieldProvider(const ToolFormField &field, const std::vector<ToolFormField> &fields, const ToolFormValues &values)
{
    // Conditions are tried in the order the field holds them, and the first match ends the search
    // even if a later one would match too.
    for (const auto &[key, allowed] : field.showWhen) {
        const std::optional<QString> current = currentToolFormText(key, fields, values);
        if (current && allowed.contains(*current))
            return *current;
    }
    return QStringLiteral("elevenlabs");
}

} // namespace tessary
