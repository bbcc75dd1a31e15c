#include "Tessary/generation/routing/ToolFormFields.h"

#include "Tessary/generation/routing/SchemaReading.h"

#include <QSet>

#include <algorithm>

namespace tessary {

namespace {

// The texts of a show-when entry: one text for a scalar, the texts of an array's elements, none otherwise.
QStringList conditionTexts(const JSONValue &value)
{
    if (const auto *elements = value.asArray()) {
        QStringList texts;
        for (const auto &element : *elements) {
            if (auto text = element.plainText())
                texts.append(*text);
        }
        return texts;
    }
    if (auto text = value.plainText())
        return {*text};
    return {};
}

std::optional<double> numberOf(const JSONValue *value)
{
    return value ? value->doubleValue() : std::nullopt;
}

ToolFormField::Kind fieldKind(const JSONValue &property, const QString &name)
{
    if (const auto *list = property["enum"].asArray(); list && !list->empty())
        return ToolFormField::Kind::choice;
    const QString type = property["type"].plainText().value_or(QStringLiteral("string"));
    if (type == QLatin1String("array")) {
        const JSONValue &items = property["items"];
        if (const auto *list = items["enum"].asArray(); list && !list->empty())
            return ToolFormField::Kind::multiChoice;
        if (items["x-media"].plainText() || property["x-media"].plainText())
            return ToolFormField::Kind::mediaList;
        const QString lower = name.toLower();
        const bool stringItems = items["type"].plainText().value_or(QStringLiteral("string")) == QLatin1String("string");
        if (name.endsWith(QLatin1String("_urls")) && stringItems
            && (lower.contains(QLatin1String("audio")) || lower.contains(QLatin1String("video"))
                || lower.contains(QLatin1String("image"))))
            return ToolFormField::Kind::mediaList;
        return ToolFormField::Kind::text;
    }
    if (type == QLatin1String("boolean"))
        return ToolFormField::Kind::toggle;
    if (type == QLatin1String("number") || type == QLatin1String("integer"))
        return ToolFormField::Kind::number;
    if (property["format"].plainText() == QStringLiteral("uri") && property["x-media"].plainText())
        return ToolFormField::Kind::media;
    return ToolFormField::Kind::text;
}

std::optional<QString> currentText(const QString &name, const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values)
{
    if (const auto found = values.find(name); found != values.end())
        return found->second.plainText();
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const ToolFormField &f) { return f.name == name; });
    if (field != fields.end() && field->defaultValue)
        return field->defaultValue->plainText();
    return std::nullopt;
}

} // namespace

std::vector<ToolFormField> parseToolFormFields(const JSONValue &schema)
{
    const JSONValue::Object &properties = propertiesObject(schema);
    if (properties.empty())
        return {};

    QSet<QString> required;
    for (const QString &name : requiredProperties(schema))
        required.insert(name);
    QSet<QString> controlling;
    for (const auto &[name, property] : properties) {
        if (const auto *conditions = property["x-show-when"].asObject()) {
            for (const auto &[key, value] : *conditions)
                controlling.insert(key);
        }
    }

    QStringList order;
    if (const auto *listed = schema["x-order"].asArray()) {
        for (const auto &entry : *listed) {
            const auto name = entry.plainText();
            if (name && properties.count(*name) && !order.contains(*name))
                order.append(*name);
        }
    }
    QStringList rest;
    for (const auto &[name, property] : properties) {
        if (!order.contains(name))
            rest.append(name);
    }
    const auto rank = [&](const QString &name) { return controlling.contains(name) ? 0 : required.contains(name) ? 1 : 2; };
    std::stable_sort(rest.begin(), rest.end(), [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
    order.append(rest);

    // A required long text (a prompt) leads the form.
    for (const QString &name : order) {
        const JSONValue &property = properties.at(name);
        const bool isString = property["type"].plainText().value_or(QStringLiteral("string")) == QLatin1String("string");
        const auto maxLength = numberOf(property.find("maxLength"));
        if (required.contains(name) && property.isObject() && isString && maxLength && *maxLength > 200) {
            order.removeAll(name);
            order.prepend(name);
            break;
        }
    }

    std::vector<ToolFormField> fields;
    for (const QString &name : order) {
        const JSONValue &property = properties.at(name);
        if (!property.isObject() || property["x-hidden"].asBool() == true)
            continue;
        ToolFormField field;
        field.name = name;
        field.kind = fieldKind(property, name);
        field.required = required.contains(name);
        if (const auto *defaultValue = property.find("default"))
            field.defaultValue = *defaultValue;
        if (const auto *conditions = property["x-show-when"].asObject()) {
            for (const auto &[key, value] : *conditions)
                field.showWhen[key] = conditionTexts(value);
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<ToolFormField> visibleToolFormFields(const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values)
{
    std::vector<ToolFormField> visible;
    for (const auto &field : fields) {
        const bool shown = std::all_of(field.showWhen.begin(), field.showWhen.end(), [&](const auto &condition) {
            const auto text = currentText(condition.first, fields, values);
            return text && condition.second.contains(*text);
        });
        if (shown)
            visible.push_back(field);
    }
    return visible;
}

} // namespace tessary
