/*
 * Checks parameters against a schema by two functions that call each other. matches handles an
 * object: its required names, then each parameter against the property of that name. valueMatches
 * handles one value and goes back to matches for nested objects and array elements, one level
 * deeper each time. The first mismatch ends the check with false, and nothing is changed or kept.
 */
#include "Tessary/storyboard/projects/ActionSchemaCheck.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Inclusive: the outermost object is depth 0, so depth 32 is still checked and depth 33 gives
// false.
constexpr int kMaximumDepth = 32;

// A bound: a number, or a string that wholly reads as one; anything else is ignored.
std::optional<double> bound(const JSONValue::Object &schema, const char *key)
{
    const auto found = schema.find(QString::fromLatin1(key));
    if (found == schema.end() || !(found->second.isNumber() || found->second.isString()))
        return std::nullopt;
    return found->second.doubleValue();
}

// Counts a surrogate pair as one, because QString's size is in UTF-16 units: "a" followed by an
// emoji outside the basic plane has size 3 but counts 2. A lone surrogate counts as one.
qsizetype scalarValueCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        ++count;
    }
    return count;
}

// Both limits are inclusive, and a bound that is absent or unreadable does not limit. A null
// lowKey skips the lower check, as strings use it; highKey must not be null.
bool withinBounds(double value, const JSONValue::Object &schema, const char *lowKey, const char *highKey)
{
    if (const auto low = lowKey ? bound(schema, lowKey) : std::nullopt; low && value < *low)
        return false;
    if (const auto high = bound(schema, highKey); high && value > *high)
        return false;
    return true;
}

bool matches(const JSONValue::Object &parameters, const JSONValue &schema, int depth);

bool valueMatches(const JSONValue &value, const JSONValue &propertySchema, int depth)
{
    const auto *property = propertySchema.asObject();
    if (!property || property->empty())
        return false;

    // An enum only narrows: a value found among the choices must still pass the type check below.
    // An enum that is not an array is ignored.
    if (const auto found = property->find(QStringLiteral("enum")); found != property->end()) {
        if (const auto *choices = found->second.asArray()) {
            if (std::find(choices->begin(), choices->end(), value) == choices->end())
                return false;
        }
    }

    const auto typeMember = property->find(QStringLiteral("type"));
    if (typeMember == property->end())
        return false;
    const auto type = typeMember->second.plainText();
    if (!type)
        return false;

    if (*type == QLatin1String("boolean"))
        return value.isBool();
    if (*type == QLatin1String("string")) {
        const auto text = value.asString();
        return text && withinBounds(double(scalarValueCount(*text)), *property, nullptr, "maxLength");
    }
    if (*type == QLatin1String("number") || *type == QLatin1String("integer")) {
        const auto number = value.asNumber();
        if (!number || !std::isfinite(*number))
            return false;
        // Judged by value, not by how the number was written: 3.0 passes as an integer, 3.5 does
        // not.
        if (*type == QLatin1String("integer") && *number != std::round(*number))
            return false;
        return withinBounds(*number, *property, "minimum", "maximum");
    }
    if (*type == QLatin1String("object")) {
        const auto *object = value.asObject();
        // The nested schema goes through whole, so it needs its own "properties" object; without
        // one even an empty object is refused.
        return object && matches(*object, propertySchema, depth + 1);
    }
    if (*type == QLatin1String("array")) {
        const auto *elements = value.asArray();
        if (!elements || !withinBounds(double(elements->size()), *property, "minItems", "maxItems"))
            return false;
        const auto items = property->find(QStringLiteral("items"));
        // Without "items" the elements may be of any type. An empty array ends here too, after
        // minItems was applied, so its "items" schema is never looked at.
        if (items == property->end() || elements->empty())
            return true;
        // Each element is checked as the one parameter "item" of a schema that names only it.
        const JSONValue itemSchema = JSONValue::object(
            {{QStringLiteral("properties"), JSONValue::object({{QStringLiteral("item"), items->second}})}});
        // The wrapping lets matches count the depth for arrays as well: an array of arrays of
        // numbers at depth 0 has its inner arrays checked at depth 1 and the numbers at depth 2.
        for (const JSONValue &element : *elements) {
            if (!matches(JSONValue::Object{{QStringLiteral("item"), element}}, itemSchema, depth + 1))
                return false;
        }
        return true;
    }
    return false;
}

bool matches(const JSONValue::Object &parameters, const JSONValue &schema, int depth)
{
    if (depth > kMaximumDepth)
        return false;
    const auto *object = schema.asObject();
    if (!object || object->empty())
        return false;
    const auto propertiesMember = object->find(QStringLiteral("properties"));
    if (propertiesMember == object->end() || !propertiesMember->second.isObject())
        return false;
    const auto &properties = *propertiesMember->second.asObject();

    // Only presence is checked here; the value is judged in the loop below. A required name that
    // "properties" lacks can therefore never be satisfied: leaving it out fails here, sending it
    // fails there.
    if (const auto required = object->find(QStringLiteral("required")); required != object->end()) {
        if (const auto *names = required->second.asArray()) {
            for (const JSONValue &name : *names) {
                const auto text = name.plainText();
                if (!text || !parameters.count(*text))
                    return false;
            }
        }
    }

    for (const auto &[name, value] : parameters) {
        const auto property = properties.find(name);
        if (property == properties.end() || !valueMatches(value, property->second, depth))
            return false;
    }
    return true;
}

} // namespace

bool parametersMatch(const JSONValue::Object &parameters, const JSONValue &schema)
{
    return matches(parameters, schema, 0);
}

} // namespace tessary
