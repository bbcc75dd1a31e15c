/*
 * Reads a tool's schema and form on behalf of the sheet and keeps no state of its own: the
 * functions work on the tool, fields and value map passed in. toolAsOneObject comes first, because
 * the parameter count, the choice between fields and one box, and the field parsing are all made
 * on its result. Typed text then goes through the readers (number, list, JSON), which give a
 * value, a problem or neither, and the sheet stores or erases the field's value accordingly. When
 * a call is prepared, providerArguments passes each stored value through providerSentValue and
 * afterwards fills in what switches and nullable required fields still lack.
 */
#include "Tessary/tools/runs/ThirdPartyToolSchema.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/SchemaResolution.h"
#include "Tessary/mcp/SchemaShapes.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// A value's text as a control shows it: a string as it is, a number in the locale's form, a bool as "true" or
// "false"; nothing for anything else.
QString valueText(const JSONValue &value)
{
    if (const auto string = value.asString())
        return *string;
    // Fifteen significant digits hide binary rounding, so a stored 0.1 + 0.2 shows as 0.3.
    if (const auto number = value.asNumber())
        return QLocale().toString(*number, 'g', 15);
    if (const auto flag = value.asBool())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Reading and writing a field's text both ask this, so the two agree on the stored shape: these
// kinds hold an array even where the control shows a single text.
bool storesList(const ToolFormField &field)
{
    return field.kind == ToolFormField::Kind::mediaList || field.kind == ToolFormField::Kind::multiChoice;
}

} // namespace

MCPTool toolAsOneObject(MCPTool tool)
{
    const ResolvedSchema whole = resolvedSchema(tool.inputSchema, tool.inputSchema, QString());
    // Held to the bound of the check: past it, the arguments are one box the server judges.
    if (!whole.schema.find(u"allOf") || mergedSchemaCount(tool.inputSchema, kMostMergedSchemas, false) > kMostMergedSchemas)
        return tool;
    // The tool is not changed until the very end, so each early return hands it back exactly as it
    // came in.
    const std::vector<ResolvedSchema> members = intersectedObjects(tool.inputSchema, whole);
    if (members.empty())
        return tool;
    ResolvedSchema merged = shapedSchema(tool.inputSchema, whole);
    if (merged.unresolved || !merged.schema[u"properties"].isObject())
        return tool;
    // The orders are built in copies: the loop below still searches tool.schemaMemberOrders, and
    // must neither change the map it walks nor meet the moved entries as if a member had written
    // them.
    QStringList order = tool.propertyOrder;
    // Seeding the set with the tool's own order keeps those names first and gives a name that
    // several members share its earliest place. With an own order of a, and members writing a, b
    // and then b, c, the result is a, b, c.
    QSet<QString> placed(order.begin(), order.end());
    std::map<QString, QStringList> orders = tool.schemaMemberOrders;
    for (const ResolvedSchema &member : members) {
        const QString properties = member.place + QStringLiteral("/properties");
        if (const auto written = tool.schemaMemberOrders.find(properties); written != tool.schemaMemberOrders.end()) {
            for (const QString &name : written->second) {
                if (!placed.contains(name)) {
                    placed.insert(name);
                    order << name;
                }
            }
        }
        // The closing slash limits the match to places below this member's properties. Keys
        // sharing a prefix lie side by side in the sorted map, so starting at lower_bound and
        // stopping at the first other key finds them all.
        const QString within = properties + u'/';
        // The member's own prefix is cut off and the rest put under the root: for a member at
        // "/allOf/0", "/allOf/0/properties/size/properties" becomes "/properties/size/properties".
        // try_emplace leaves an order already held for that place alone, so the tool's own order
        // wins over a member's, and an earlier member's over a later one's.
        for (auto inner = tool.schemaMemberOrders.lower_bound(within);
             inner != tool.schemaMemberOrders.end() && inner->first.startsWith(within); ++inner)
            orders.try_emplace(QStringLiteral("/properties/") + inner->first.mid(within.size()), inner->second);
    }
    tool.inputSchema = std::move(merged.schema);
    tool.propertyOrder = std::move(order);
    tool.schemaMemberOrders = std::move(orders);
    return tool;
}

std::size_t toolParameterCount(const MCPTool &tool)
{
    // Zero covers both an empty "properties" object and the lack of one, which is why
    // toolTakesUnlistedArguments has to look further before the sheet may say that a tool takes no
    // parameters.
    const JSONValue::Object *properties = tool.inputSchema[u"properties"].asObject();
    return properties ? properties->size() : 0;
}

bool toolTakesUnlistedArguments(const MCPTool &tool)
{
    // One named property is enough to get a form, even if the schema also admits other names.
    if (toolParameterCount(tool) != 0)
        return false;
    // Only the presence of the keyword counts here; what it holds is not examined.
    for (const char16_t *key : {u"allOf", u"anyOf", u"oneOf", u"$ref"}) {
        if (tool.inputSchema.find(QStringView(key)))
            return true;
    }
    // An object of members of any name (a map, an open object, members named by a pattern or a rule for names).
    const JSONValue &schema = tool.inputSchema;
    const JSONValue *extras = schema.find(u"additionalProperties");
    const JSONValue::Object *patterned = schema[u"patternProperties"].asObject();
    // "additionalProperties" counts when it is true or a schema object. When it is false or absent
    // it does not, so a bare object schema without properties is still a tool without parameters.
    // An empty "patternProperties" names nothing and is passed over, while "propertyNames" counts
    // by being there.
    return (extras && (extras->asBool() == true || extras->isObject())) || (patterned && !patterned->empty())
        || schema.find(u"propertyNames");
}

std::optional<double> readProviderNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The form with "." is tried before the language's own, so a text such as "1.234" means the
    // same number in every language, also where "." groups digits.
    if (const auto plain = strictNumber(trimmed))
        return plain;
    // The language's own decimal sign ("3,5" where "," is one); a grouping sign is never read.
    const QString decimal = QLocale().decimalPoint();
    // The sign is swapped only if it occurs once and no "." is present. With "," as the decimal
    // sign, "3,5" reads as 3.5, while "1.234,5" and "1,2,3" read as nothing instead of being
    // guessed at.
    if (decimal != QLatin1String(".") && !trimmed.contains(u'.') && trimmed.count(decimal) == 1) {
        QString swapped = trimmed;
        swapped.replace(decimal, QStringLiteral("."));
        return strictNumber(swapped);
    }
    return std::nullopt;
}

QString providerNumberText(double value)
{
    return MCPClient::numberText(value);
}

ProviderNumberProblem providerNumberProblem(const ToolFormField &field, const QString &text)
{
    if (text.trimmed().isEmpty())
        return ProviderNumberProblem::none;
    const std::optional<double> number = readProviderNumber(text);
    if (!number)
        return ProviderNumberProblem::notANumber;
    // Only the first problem found is reported, and wholeness is tested before the bounds: "7.5"
    // in an integer field from 1 to 5 is told to be whole, not to be in range.
    if (field.isInteger && std::trunc(*number) != *number)
        return ProviderNumberProblem::notWhole;
    // Both bounds are inclusive, so 5 passes in a field from 1 to 5. A bound the field does not
    // have is not tested.
    if ((field.minimum && *number < *field.minimum) || (field.maximum && *number > *field.maximum))
        return ProviderNumberProblem::outOfRange;
    return ProviderNumberProblem::none;
}

QString providerNumberNote(const ToolFormField &field, ProviderNumberProblem problem)
{
    switch (problem) {
    case ProviderNumberProblem::none:
        return {};
    case ProviderNumberProblem::notANumber:
        return QStringLiteral("Enter a number.");
    case ProviderNumberProblem::notWhole:
        return QStringLiteral("Enter a whole number.");
    case ProviderNumberProblem::outOfRange:
        break;
    }
    // A bound at the safe-integer limit (2^53 - 1, what a schema writes for "any whole number") says nothing a
    // person needs to read.
    constexpr double kSafeInteger = 9007199254740991.0;
    // This changes the wording only; providerNumberProblem still tests the real bound. An integer
    // field from 1 to 9007199254740991 says "Enter a whole number of at least 1."
    const std::optional<double> minimum = field.minimum && *field.minimum > -kSafeInteger ? field.minimum : std::nullopt;
    const std::optional<double> maximum = field.maximum && *field.maximum < kSafeInteger ? field.maximum : std::nullopt;
    const QString low = minimum ? providerNumberText(*minimum) : QString();
    const QString high = maximum ? providerNumberText(*maximum) : QString();
    const QString kind = field.isInteger ? QStringLiteral("a whole number") : QStringLiteral("a number");
    if (minimum && maximum)
        return QStringLiteral("Enter %1 from %2 to %3.").arg(kind, low, high);
    if (minimum)
        return QStringLiteral("Enter %1 of at least %2.").arg(kind, low);
    if (maximum)
        return QStringLiteral("Enter %1 of at most %2.").arg(kind, high);
    // Reached when a value broke a bound that is too large to be worth showing and no other bound
    // is left to name.
    return QStringLiteral("Enter %1.").arg(kind);
}

namespace {

// Whether a union box takes a value as it is: its type is one the union names (a whole number is also a number).
bool unionTakes(const ToolFormField &field, const JSONValue &value)
{
    const QString type = schemaTypeOf(value);
    return field.jsonTypes.contains(type)
        || (type == QLatin1String("integer") && field.jsonTypes.contains(QLatin1String("number")));
}

// An item of a list as the item type takes it; none when it does not read so.
std::optional<JSONValue> listItem(const QString &itemType, const JSONValue &item)
{
    if (itemType == QLatin1String("number") || itemType == QLatin1String("integer")) {
        std::optional<double> number = item.asNumber();
        // Items may be JSON numbers, as in a schema's default, or texts, as in a typed row. The
        // texts are read as a number field reads them, with the language's decimal sign.
        if (!number && item.asString())
            number = readProviderNumber(*item.asString());
        // JSON cannot write an infinity or NaN, so these are turned away. Wholeness is judged by
        // value, so "2.0" is accepted for an integer.
        if (!number || !std::isfinite(*number) || (itemType == QLatin1String("integer") && std::trunc(*number) != *number))
            return std::nullopt;
        return JSONValue(*number);
    }
    if (itemType == QLatin1String("boolean")) {
        if (item.isBool())
            return item;
        // Letter case and outer blanks do not matter, so " True " is true. A value that is neither
        // a bool nor a text, such as the number 1, becomes an empty text here and is refused.
        const QString said = item.asString().value_or(QString()).trimmed().toLower();
        if (said == QLatin1String("true") || said == QLatin1String("false"))
            return JSONValue(said == QLatin1String("true"));
        return std::nullopt;
    }
    // Every item type not handled above ends here and is sent as text.
    const auto plain = item.plainText();
    return plain ? std::optional(JSONValue(*plain)) : std::nullopt;
}

// The option a stored text names, as the schema wrote it.
JSONValue optionValue(const ToolFormField &field, const JSONValue &stored)
{
    const auto chosen = stored.plainText();
    if (!chosen)
        return stored;
    for (const ToolFormField::Option &option : field.options) {
        // The comparison is made on the option's text, but the schema's own JSON is what goes out:
        // a stored "1" sends the number 1 if the schema wrote a number. An option without JSON of
        // its own sends its text.
        if (option.value == *chosen)
            return option.json.isNull() ? JSONValue(option.value) : option.json;
    }
    // A text that names no option goes out unchanged, so that the check of the arguments can
    // refuse it with a reason; dropping it would hide what was typed.
    return stored;
}

} // namespace

QString providerUnionWords(const ToolFormField &field)
{
    QStringList words;
    for (const QString &type : field.jsonTypes) {
        const char *word = type == u"object" ? "an object"
            : type == u"array"               ? "a list"
            : type == u"string"              ? "a text"
            : type == u"integer"             ? "a whole number"
            : type == u"boolean"             ? "true or false"
                                             : "a number";
        words << applicationText(QString::fromLatin1(word));
    }
    return words.join(applicationText(QStringLiteral(" or ")));
}

ProviderFieldReading readProviderList(const ToolFormField &field, const QStringList &rows)
{
    JSONValue::Array items;
    // Two counts run here: place counts every row, so a message names the row as seen on screen,
    // while items.size() counts only what will be sent and picks the item type. For number rows
    // "1", blank, "x", the fault is in item 3, though "x" would have been sent as the second item.
    int place = 0;
    for (const QString &row : rows) {
        ++place;
        if (row.trimmed().isEmpty())
            continue;
        // Read by the type of the place it is sent at (a tuple's places may differ).
        const QString itemType = field.itemTypeAt(qsizetype(items.size()));
        // Blanks around a text item may be meant, so they are kept; for other types they carry
        // nothing.
        const QString typed = itemType == QLatin1String("string") ? row : row.trimmed();
        const std::optional<JSONValue> item = listItem(itemType, JSONValue(typed));
        if (!item) {
            // An integer row that does read as a number, such as "2.5", is told apart from one
            // that is no number at all, such as "x".
            const char *what = itemType == QLatin1String("boolean") ? "Item %1 is not true or false."
                : itemType == QLatin1String("integer") && readProviderNumber(typed) ? "Item %1 is not a whole number."
                                                                                     : "Item %1 is not a number.";
            return {std::nullopt, applicationText(QString::fromUtf8(what)).arg(place)};
        }
        items.push_back(*item);
    }
    // Blank rows alone give neither a value nor a problem. The sheet then erases the stored value,
    // so the argument is left out and no empty list is sent.
    if (items.empty())
        return {};
    return {JSONValue(std::move(items)), QString()};
}

ProviderFieldReading readProviderJSON(const ToolFormField &field, const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<JSONValue> read = JSONValue::tryParse(text.toUtf8());
    if (field.jsonType == QLatin1String("any")) {
        if (!read)
            return {std::nullopt, applicationText(QStringLiteral("Enter a value in JSON, such as {\"name\": \"value\"}, [1, 2], 3 or \"text\"."))};
        return {*read, QString()};
    }
    if (field.jsonType == QLatin1String("union")) {
        // JSON of a type the union takes is sent as that value, an object as an object; anything else as the text
        // typed, where the union takes a text.
        if (read && unionTakes(field, *read))
            return {*read, QString()};
        // For a union of object and string, {"a": 1} is sent as an object, while 3 and the
        // unfinished {"a": are both sent as texts.
        if (field.jsonTypes.contains(QLatin1String("string")))
            return {JSONValue(text), QString()};
        return {std::nullopt, applicationText(QStringLiteral("Enter %1 in JSON.")).arg(providerUnionWords(field))};
    }
    // Any type other than "array" is held to be an object, here and in providerSentValue, so that
    // what is accepted on typing is also accepted on sending.
    const bool object = field.jsonType != QLatin1String("array");
    if (!read || (object ? !read->isObject() : !read->isArray())) {
        return {std::nullopt, applicationText(object ? QStringLiteral("Enter an object in JSON, such as {\"name\": \"value\"}.")
                                                     : QStringLiteral("Enter a list in JSON, such as [1, 2]."))};
    }
    return {*read, QString()};
}

std::optional<JSONValue> providerSentValue(const ToolFormField &field, const JSONValue &value)
{
    using Kind = ToolFormField::Kind;
    switch (field.kind) {
    case Kind::number: {
        std::optional<double> number = value.asNumber();
        // A stored text is read strictly, without the language's decimal sign, so the same stored
        // value sends the same number in every language. Typed numbers were already turned into
        // numbers by the sheet. Bounds are not tested here.
        if (!number && value.asString())
            number = strictNumber(*value.asString());
        if (!number || !std::isfinite(*number) || (field.isInteger && std::trunc(*number) != *number))
            return std::nullopt;
        return JSONValue(*number);
    }
    case Kind::toggle:
        return listItem(QStringLiteral("boolean"), value);
    case Kind::choice:
        return optionValue(field, value);
    case Kind::multiChoice: {
        const auto *chosen = value.asArray();
        if (!chosen)
            return std::nullopt;
        JSONValue::Array sent;
        for (const JSONValue &each : *chosen)
            sent.push_back(optionValue(field, each));
        return JSONValue(std::move(sent));
    }
    case Kind::media:
        return value.isString() ? std::optional(value) : std::nullopt;
    case Kind::mediaList:
        if (value.isArray())
            return value;
        // A single address is wrapped, because the schema asks for a list even when one text was
        // stored.
        return value.isString() ? std::optional(JSONValue(JSONValue::Array{value})) : std::nullopt;
    case Kind::text:
        break;
    }
    switch (field.shape) {
    case ToolFormField::Shape::plain: {
        const auto plain = value.plainText();
        return plain ? std::optional(JSONValue(*plain)) : std::nullopt;
    }
    case ToolFormField::Shape::list: {
        const auto *items = value.asArray();
        if (!items)
            return std::nullopt;
        JSONValue::Array sent;
        for (const JSONValue &item : *items) {
            // Nothing is skipped in this loop, so the number of items sent so far is also the
            // item's place in the stored list.
            const std::optional<JSONValue> read = listItem(field.itemTypeAt(qsizetype(sent.size())), item);
            // One item that does not fit withholds the whole list; leaving it out would shift the
            // later items to other places.
            if (!read)
                return std::nullopt;
            sent.push_back(*read);
        }
        return JSONValue(std::move(sent));
    }
    case ToolFormField::Shape::json:
        if (field.jsonType == QLatin1String("any"))
            return value;
        if (field.jsonType == QLatin1String("union"))
            return unionTakes(field, value) ? std::optional(value) : std::nullopt;
        if (field.jsonType == QLatin1String("array") ? value.isArray() : value.isObject())
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

std::map<QString, QStringList> providerArgumentOrders(const std::vector<ToolFormField> &fields,
    const std::map<QString, QString> &typedJSON)
{
    std::map<QString, QStringList> orders;
    // This reference stays good while the loop adds entries, because inserting into a std::map
    // does not move the existing ones.
    QStringList &top = orders[QString()];
    for (const ToolFormField &field : fields) {
        top << field.name;
        const auto typed = typedJSON.find(field.name);
        if (typed == typedJSON.end())
            continue;
        // Places inside a box's text are relative to that text, so each gets the field's name in
        // front: "/a" typed in the box of "size" becomes "/size/a".
        for (auto &[place, names] : memberOrdersAsWritten(typed->second.toUtf8()))
            orders[u'/' + field.name + place] = std::move(names);
    }
    return orders;
}

JSONValue::Object providerArguments(const std::vector<ToolFormField> &fields, const ToolFormValues &values)
{
    JSONValue::Object arguments;
    for (const auto &[name, value] : values) {
        // A stored value whose name matches no field is not sent.
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const ToolFormField &each) { return each.name == name; });
        if (field == fields.end())
            continue;
        if (std::optional<JSONValue> sent = providerSentValue(*field, value))
            arguments.insert_or_assign(name, std::move(*sent));
    }
    // This pass must follow the one above, as it fills only names still without an argument. That
    // includes a value which was stored but could not be sent: a switch holding the number 1 goes
    // out as false here, unless it may be unset.
    for (const ToolFormField &field : fields) {
        if (arguments.count(field.name))
            continue;
        // A switch always has a value, unless it may be left unset; a required field that takes null and was left
        // empty sends null.
        if (field.kind == ToolFormField::Kind::toggle && !providerToggleMayBeUnset(field))
            arguments.emplace(field.name, JSONValue(false));
        else if (field.required && field.nullable)
            arguments.emplace(field.name, JSONValue());
    }
    return arguments;
}

ToolFormValues providerInitialValues(const std::vector<ToolFormField> &fields)
{
    ToolFormValues values = initialToolFormValues(fields);
    for (const ToolFormField &field : fields) {
        if (field.kind != ToolFormField::Kind::toggle)
            continue;
        const auto stored = values.find(field.name);
        // A default that does not read as true or false is not kept: it is removed where the
        // switch may be unset, and replaced by false elsewhere.
        if (stored != values.end() && listItem(QStringLiteral("boolean"), stored->second))
            continue;
        if (providerToggleMayBeUnset(field))
            values.erase(field.name);
        else
            values.insert_or_assign(field.name, JSONValue(false));
    }
    return values;
}

bool providerToggleMayBeUnset(const ToolFormField &field)
{
    // The starting values, the sent arguments and the sheet's choice of control all depend on this
    // one test. If they disagreed, a switch shown as "Not set" could be sent as false.
    return field.kind == ToolFormField::Kind::toggle && field.nullable && !field.required;
}

bool providerFieldIsNeeded(const ToolFormField &field)
{
    // Whether the field is required is not asked here; the sheet applies this to a list already
    // narrowed to missing required fields. A nullable one need not wait, since providerArguments
    // sends null for it.
    return field.kind != ToolFormField::Kind::toggle && !field.nullable;
}

QString providerFieldText(const ToolFormValues &values, const ToolFormField &field)
{
    const auto found = values.find(field.name);
    if (found == values.end())
        return {};
    if (storesList(field)) {
        const auto *list = found->second.asArray();
        // Only the first element is shown, and an edit through setProviderFieldText replaces the
        // whole list with the new text.
        return list && !list->empty() ? valueText(list->front()) : QString();
    }
    return valueText(found->second);
}

void setProviderFieldText(ToolFormValues &values, const ToolFormField &field, const QString &text)
{
    // The text is not trimmed, so blanks alone are stored as a value. Only a truly empty text
    // removes the entry, and for list kinds too the entry goes, leaving no empty list behind.
    if (text.isEmpty()) {
        values.erase(field.name);
        return;
    }
    values[field.name] = storesList(field) ? JSONValue(JSONValue::Array{JSONValue(text)}) : JSONValue(text);
}

void setProviderFieldChoice(ToolFormValues &values, const ToolFormField &field, const QString &value)
{
    // One option at a time, even for a multiple choice; a choice is never taken back to none.
    values[field.name] = storesList(field) ? JSONValue(JSONValue::Array{JSONValue(value)}) : JSONValue(value);
}

double providerFieldNumber(const ToolFormValues &values, const ToolFormField &field)
{
    if (const auto found = values.find(field.name); found != values.end()) {
        if (const auto number = found->second.asNumber())
            return *number;
        if (const auto string = found->second.asString()) {
            if (const auto read = strictNumber(*string))
                return *read;
        }
    }
    return field.minimum.value_or(0);
}

} // namespace tessary
