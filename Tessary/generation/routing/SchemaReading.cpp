/*
 * Turns loosely written tool schemas and model names into field lists, limits, choices and labels,
 * giving an empty result or a default where something cannot be read. propertiesObject supplies
 * the property map in which the candidate lookups and the reference-field test search.
 * maxItemsLimit joins such a lookup with schemaWholeNumber, and schemaChoices reads one property's
 * enum. The remaining functions work on text alone: they find a default in a description, make a
 * model id readable and order music models. Nothing is remembered between calls except constant
 * tables.
 */
#include "Tessary/generation/routing/SchemaReading.h"

#include "Tessary/mcp/JSONNumbers.h"

#include <algorithm>

namespace tessary {

const QStringList &nativeAudioPropertyNames()
{
    static const QStringList names{QStringLiteral("generate_audio"), QStringLiteral("native_audio"), QStringLiteral("with_audio")};
    return names;
}

const JSONValue::Object &propertiesObject(const JSONValue &schema)
{
    // The result is a reference, so the fallback needs to outlive the call; a local empty object
    // would dangle. In the other case the reference leads into `schema`, which the caller must
    // keep alive while using it.
    static const JSONValue::Object empty;
    const auto *properties = schema["properties"].asObject();
    return properties ? *properties : empty;
}

std::optional<std::pair<QString, JSONValue>> firstPresentProperty(const QStringList &candidates,
    const JSONValue::Object &properties)
{
    // The order of the candidates decides, not the order of keys in the object. The name and the
    // schema are copied into the result, so it does not depend on `properties` staying alive.
    for (const QString &name : candidates) {
        if (const auto found = properties.find(name); found != properties.end())
            return std::pair{name, found->second};
    }
    return std::nullopt;
}

std::optional<QString> firstPresentKey(const QStringList &candidates, const JSONValue::Object &properties)
{
    // Same precedence as firstPresentProperty, for callers that need the name without a copy of
    // its schema.
    for (const QString &name : candidates) {
        if (properties.count(name))
            return name;
    }
    return std::nullopt;
}

bool isReferenceField(const QString &name, const JSONValue &schema, const QString &type)
{
    const QString lower = name.toLower();
    const auto containsAny = [&lower](std::initializer_list<const char *> marks) {
        return std::any_of(marks.begin(), marks.end(), [&lower](const char *mark) { return lower.contains(QLatin1String(mark)); });
    };
    // Marks are found anywhere in the name, not just as whole words. "init_image_url" passes this
    // test and the next, whereas "image_end" passes this one and is turned down by its "end".
    if (!containsAny({"reference", "image", "init"}))
        return false;
    if (containsAny({"first", "last", "start", "end", "base64", "data_uri"}))
        return false;
    // The lookup uses the name as written; the lower-cased copy serves the mark tests only.
    const auto &properties = propertiesObject(schema);
    const auto found = properties.find(name);
    if (found == properties.end() || !found->second.isObject())
        return false;
    // plainText() may give no text, and an empty optional never equals `type`, so a property
    // without a readable type is no reference field.
    return found->second["type"].plainText() == type;
}

QStringList referenceFields(const JSONValue &schema, const QString &type)
{
    QStringList names;
    for (const auto &[name, property] : propertiesObject(schema)) {
        if (isReferenceField(name, schema, type))
            names.append(name);
    }
    // The object's keys are already in UTF-16 order; sorting keeps that promise explicit.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<qint64> schemaWholeNumber(const JSONValue &value)
{
    const auto number = value.doubleValue();
    // None can arise in two ways: the value holds no number, or truncatedInteger refuses the one
    // it holds.
    return number ? truncatedInteger(*number) : std::nullopt;
}

qint64 maxItemsLimit(const QStringList &candidates, const JSONValue::Object &properties, qint64 fallback)
{
    // With no candidate present the answer is 1 and `fallback` is not consulted; it serves only a
    // property that exists without a usable "maxItems".
    const auto property = firstPresentProperty(candidates, properties);
    if (!property)
        return 1;
    const auto *maxItems = property->second.find("maxItems");
    const qint64 limit = (maxItems ? schemaWholeNumber(*maxItems) : std::nullopt).value_or(fallback);
    // The floor applies to a written limit and to the fallback alike. A "maxItems" of 0 gives 1,
    // and a missing one with fallback 4 gives 4.
    return std::max<qint64>(limit, 1);
}

std::vector<StudioChoiceConfiguration> schemaChoices(const JSONValue &property)
{
    std::vector<StudioChoiceConfiguration> choices;
    const auto *entries = property["enum"].asArray();
    if (!entries)
        return choices;
    for (const auto &entry : *entries) {
        const auto value = entry.plainText();
        if (!value)
            continue;
        // replace() changes its string in place, so it works on a copy and the value sent back to
        // the server keeps its spelling. "image_to_VIDEO" stays the value and gets the label
        // "Image To Video".
        QStringList words = QString(*value).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
        for (QString &word : words) {
            if (!word.isEmpty())
                word = word.left(1).toUpper() + word.mid(1).toLower();
        }
        choices.push_back({*value, words.join(QLatin1Char(' ')), std::nullopt});
    }
    return choices;
}

std::optional<QString> defaultValue(const QString &description)
{
    QStringList words;
    // Words of separate lines end up in one list, so a value may stand on the line after
    // "default".
    for (const QString &line : description.split(QLatin1Char('\n')))
        words.append(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // The whole word has to match, in any letter case, so "defaults" is passed over. The first
    // match counts.
    const auto found = std::find_if(words.begin(), words.end(), [](const QString &word) {
        const QString lower = word.toLower();
        return lower == QLatin1String("default") || lower == QLatin1String("default:");
    });
    // Checked before the next word is read: "default" as the very last word names no value.
    if (found == words.end() || found + 1 == words.end())
        return std::nullopt;
    static const QString trimmed = QStringLiteral(".,;:()\"'");
    QString value = *(found + 1);
    // Only the ends are trimmed, so punctuation inside a value stays: "(1.5)," becomes "1.5". A
    // word made up of nothing but such marks ends up empty and counts as no default.
    while (!value.isEmpty() && trimmed.contains(value.front()))
        value.remove(0, 1);
    while (!value.isEmpty() && trimmed.contains(value.back()))
        value.chop(1);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> humanizedModelName(const QString &model)
{
    // The length test comes first because model[1] is read afterwards. It also ensures that the
    // split below has a first part to take.
    if (model.size() < 2 || model[0] != QLatin1Char('V') || !model[1].isDigit())
        return std::nullopt;
    QStringList parts = model.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    QString version = parts.takeFirst();
    // A part that starts with a digit continues the version. In "V4_5PLUS" the "5" joins it as
    // "4.5" and "PLUS" stays behind as a word; in "V4_5_PLUS" nothing is left of the part, so it
    // is removed. Empty parts were skipped in the split, so reading character 0 is valid.
    if (!parts.isEmpty() && parts.front()[0].isDigit()) {
        qsizetype digits = 0;
        while (digits < parts.front().size() && parts.front()[digits].isDigit())
            ++digits;
        version += QLatin1Char('.') + parts.front().left(digits);
        const QString rest = parts.front().mid(digits);
        if (rest.isEmpty())
            parts.removeFirst();
        else
            parts.front() = rest;
    }
    QStringList words{QLatin1Char('v') + version.mid(1)};
    for (const QString &part : parts)
        words.append(part.left(1).toUpper() + part.mid(1).toLower());
    return words.join(QLatin1Char(' '));
}

QStringList orderMusicModels(const QStringList &models)
{
    // Without a V6 value the list goes back untouched, older versions and order included.
    const bool offersV6 = std::any_of(models.begin(), models.end(), [](const QString &m) { return m.startsWith(QLatin1String("V6")); });
    if (!offersV6)
        return models;
    const auto superseded = [](const QString &model) {
        if (!model.startsWith(QLatin1Char('V')))
            return false;
        qsizetype end = 1;
        while (end < model.size() && model[end].isDigit())
            ++end;
        bool ok = false;
        // The number is the run of digits right after the V: "V4_5" gives 4 and is dropped. With
        // no digits there, or too many for the type, `ok` is false and the model is kept.
        const qint64 major = model.mid(1, end - 1).toLongLong(&ok);
        return ok && major < 6;
    };
    QStringList kept;
    for (const QString &model : models) {
        if (!superseded(model))
            kept.append(model);
    }
    const auto rank = [](const QString &model) {
        if (model == QLatin1String("V6"))
            return 0;
        if (model == QLatin1String("V6_WILD"))
            return 1;
        if (model == QLatin1String("V6_MINI"))
            return 2;
        return 9;
    };
    // Models without a rank of their own share 9, and the stable sort keeps them in the order
    // offered. V4_5, V6_MINI, V7, V6 come out as V6, V6_MINI, V7.
    std::stable_sort(kept.begin(), kept.end(), [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
    return kept;
}

} // namespace tessary
