#include "Tessary/generation/routing/ToolFormFields.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/generation/routing/SchemaReading.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/SchemaResolution.h"
#include "Tessary/mcp/SchemaShapes.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The texts of a show-when (or enum-requires) entry: one text for a scalar, the texts of an array's elements,
// none otherwise.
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

std::map<QString, QStringList> conditionTable(const JSONValue &value)
{
    std::map<QString, QStringList> table;
    if (const auto *conditions = value.asObject()) {
        for (const auto &[key, entry] : *conditions)
            table[key] = conditionTexts(entry);
    }
    return table;
}

std::optional<double> numberOf(const JSONValue *value)
{
    return value ? value->doubleValue() : std::nullopt;
}

// A bound of a number field: a number or a numeric text; one that is not finite bounds nothing.
std::optional<double> boundOf(const JSONValue *value)
{
    const auto number = numberOf(value);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// A plural of a word of a property name: "image" -> "images", "voice" -> "voices"; what counts no pieces ("audio")
// becomes files of it.
QString pluralWord(const QString &word)
{
    static const QStringList uncounted{QStringLiteral("audio"), QStringLiteral("music"), QStringLiteral("media"),
        QStringLiteral("speech"), QStringLiteral("footage"), QStringLiteral("data")};
    if (uncounted.contains(word))
        return word + QStringLiteral(" files");
    if (word.endsWith(u's'))
        return word;
    if (word.endsWith(QLatin1String("x")) || word.endsWith(QLatin1String("ch")) || word.endsWith(QLatin1String("sh")))
        return word + QStringLiteral("es");
    if (word.size() > 1 && word.endsWith(u'y') && !QStringLiteral("aeiou").contains(word.at(word.size() - 2)))
        return word.chopped(1) + QStringLiteral("ies");
    return word + u's';
}

// The title a property gives itself. A definition it reaches by reference, alone or among a union's members, names
// its type ("Address"), which two fields of one form may share: never the field, which is then named by its own name.
std::optional<QString> ownTitle(const JSONValue &written, const JSONValue &resolved)
{
    if (std::optional<QString> title = written["title"].plainText())
        return title;
    const auto isReference = [](const JSONValue &schema) { return schema.find("$ref") != nullptr; };
    if (isReference(written))
        return std::nullopt;
    for (const char *members : {"anyOf", "oneOf", "allOf"}) {
        if (const JSONValue::Array *listed = written[members].asArray()) {
            if (std::any_of(listed->begin(), listed->end(), isReference))
                return std::nullopt;
        }
    }
    return resolved["title"].plainText();
}

// A property name in the person's words, as a sentence: "aspect_ratio" -> "Aspect ratio", "messageType" -> "Message
// type" (blanks for "_" and where a capital starts a word inside a name). A link or an id at the end stands for what
// it names: "reference_image_urls" -> "Reference images", "voice_id" -> "Voice"; elsewhere a link is one ("imageURLPath"
// -> "Image link path") and an id an ID; "num_images" -> "Number of images".
QString titleFromName(const QString &name)
{
    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(word.toLower());
        word.clear();
    };
    for (qsizetype index = 0; index < name.size(); ++index) {
        const QChar character = name.at(index);
        if (character == u'_' || character.isSpace()) {
            endWord();
            continue;
        }
        // A capital after a small letter or digit ("messageType"), or the last capital of a run before a small
        // letter ("URLPath"), begins a word.
        if (character.isUpper() && index > 0) {
            const QChar before = name.at(index - 1);
            const bool afterSmall = before.isLower() || before.isDigit();
            const bool endsRun = before.isUpper() && index + 1 < name.size() && name.at(index + 1).isLower();
            if (afterSmall || endsRun)
                endWord();
        }
        word += character;
    }
    endWord();
    if (words.size() > 1) {
        const QString last = words.back();
        if (last == QLatin1String("url") || last == QLatin1String("uri") || last == QLatin1String("id")) {
            words.removeLast();
        } else if (last == QLatin1String("urls") || last == QLatin1String("uris") || last == QLatin1String("ids")) {
            words.removeLast();
            words.back() = pluralWord(words.back());
        }
        if (words.size() > 1 && words.front() == QLatin1String("num"))
            words.front() = QStringLiteral("number of");
    }
    for (QString &each : words) {
        if (each == QLatin1String("url") || each == QLatin1String("uri"))
            each = QStringLiteral("link");
        else if (each == QLatin1String("urls") || each == QLatin1String("uris"))
            each = QStringLiteral("links");
        else if (each == QLatin1String("id"))
            each = QStringLiteral("ID");
        else if (each == QLatin1String("ids"))
            each = QStringLiteral("IDs");
    }
    QString title = words.join(u' ');
    if (!title.isEmpty())
        title[0] = title.at(0).toUpper();
    return title;
}

// A text shown to the person: the application's tables in `language`, then (where the music engine may be named)
// its wording.
QString shownText(const QString &text, bool engineWording, const QString &language)
{
    // A server's title, help or choice of megabytes is shown as far as a view lays it out in good time.
    const QString written = shownToolText(text);
    const QString found = applicationText(written, language);
    const QString localized = found.isEmpty() ? written : found;
    return engineWording ? musicEngineWording(localized) : localized;
}

QString shownText(const QString &text, bool engineWording)
{
    return shownText(text, engineWording, AppLanguage::current());
}

std::optional<QUrl> httpsPreview(const JSONValue &value)
{
    const auto text = value.plainText();
    return text ? httpsURL(*text) : std::nullopt;
}

const JSONValue *memberOf(const JSONValue::Object *object, const QString &key)
{
    if (!object)
        return nullptr;
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &found->second;
}

std::optional<QString> memberText(const JSONValue::Object *object, const QString &key)
{
    const JSONValue *member = memberOf(object, key);
    return member ? member->plainText() : std::nullopt;
}

// The options of a single choice: one per element of "enum" with a text, labelled, hinted and previewed by the
// property's "x-enum-labels", "x-enum-hints" and "x-enum-previews".
std::vector<ToolFormField::Option> choiceOptions(const JSONValue &property)
{
    const auto *labels = property["x-enum-labels"].asObject();
    const auto *hints = property["x-enum-hints"].asObject();
    const auto *previews = property["x-enum-previews"].asObject();
    // The language read once: an enum may list hundreds of thousands of values.
    const QString language = AppLanguage::current();
    std::vector<ToolFormField::Option> options;
    options.reserve(property["enum"].asArray()->size());
    for (const auto &element : *property["enum"].asArray()) {
        const auto value = element.plainText();
        if (!value)
            continue;
        ToolFormField::Option option;
        option.value = *value;
        option.json = element;
        option.label = shownText(memberText(labels, *value).value_or(*value), true, language);
        if (const auto hint = memberText(hints, *value))
            option.hint = shownText(*hint, true, language);
        if (const JSONValue *preview = memberOf(previews, *value))
            option.preview = httpsPreview(*preview);
        options.push_back(std::move(option));
    }
    return options;
}

// The options of a multiple choice: the items' "enum", labelled by the items' "x-enum-labels", else by the
// property's own; no hints, no previews, no music engine wording.
std::vector<ToolFormField::Option> multiChoiceOptions(const JSONValue &property, const JSONValue &items)
{
    const auto *labels = items["x-enum-labels"].asObject();
    if (!labels)
        labels = property["x-enum-labels"].asObject();
    const QString language = AppLanguage::current();
    std::vector<ToolFormField::Option> options;
    for (const auto &element : *items["enum"].asArray()) {
        const auto value = element.plainText();
        if (!value)
            continue;
        options.push_back({*value, shownText(memberText(labels, *value).value_or(*value), false, language), std::nullopt,
            std::nullopt, element});
    }
    return options;
}

// The options of a union of single values ("oneOf": [{"const": "a", "title": "Alpha"}, ...]), each labelled by its
// title, hinted by its description; none unless every branch names one value.
std::vector<ToolFormField::Option> constOptions(const std::vector<ResolvedSchema> &branches)
{
    std::vector<ToolFormField::Option> options;
    for (const ResolvedSchema &branch : branches) {
        const JSONValue *value = branch.schema.find(u"const");
        const auto text = value ? value->plainText() : std::nullopt;
        if (!text)
            return {};
        ToolFormField::Option option;
        option.value = *text;
        option.json = *value;
        option.label = shownText(branch.schema["title"].plainText().value_or(*text), false);
        if (const auto hint = branch.schema["description"].plainText())
            option.hint = shownText(*hint, false);
        options.push_back(std::move(option));
    }
    return options;
}

// The types one schema of a union takes: its type or type list, the types of its single values, "object" for one
// that names members; none when it names no type (it takes any value).
QStringList takenTypes(const JSONValue &root, const ResolvedSchema &schema)
{
    if (const JSONValue::Array *listed = schema.schema[u"type"].asArray()) {
        QStringList types;
        for (const JSONValue &type : *listed) {
            if (const std::optional<QString> name = type.asString(); name && *name != u"null")
                types << *name;
        }
        return types;
    }
    if (const std::optional<QString> type = shapedType(root, schema))
        return {*type};
    if (const JSONValue *value = schema.schema.find(u"const"))
        return {schemaTypeOf(*value)};
    if (const JSONValue::Array *values = schema.schema[u"enum"].asArray()) {
        QStringList types;
        for (const JSONValue &value : *values)
            types << schemaTypeOf(value);
        return types;
    }
    return {};
}

// The types of a schema that takes objects or lists beside plain values (a union of them, or a type list), each
// once in the schema's order; empty for any other schema (one type, a union of objects, of plain values alone, or one
// with a branch that takes any value).
QStringList mixedTypes(const JSONValue &root, const ResolvedSchema &schema)
{
    QStringList types;
    if (schema.schema[u"type"].isArray()) {
        types = takenTypes(root, schema);
    } else {
        const std::vector<ResolvedSchema> branches = flattenedBranches(root, schema).value_or(std::vector<ResolvedSchema>());
        if (branches.size() < 2)
            return {};
        for (const ResolvedSchema &branch : branches) {
            const QStringList taken = takenTypes(root, branch);
            if (taken.isEmpty() || branch.unresolved)
                return {};
            types << taken;
        }
    }
    types.removeDuplicates();
    // A whole number is a number: a union of both takes any number.
    if (types.contains(QStringLiteral("number")))
        types.removeAll(QStringLiteral("integer"));
    const bool structured = types.contains(QStringLiteral("object")) || types.contains(QStringLiteral("array"));
    if (!structured || types.size() < 2)
        return {};
    return types;
}

// Fills the field's kind and the details that go with it, from the property's schema resolved within `root`.
void readKind(ToolFormField &field, const JSONValue &root, const ResolvedSchema &resolved, const QString &name)
{
    using Kind = ToolFormField::Kind;
    const JSONValue &property = resolved.schema;
    if (const auto *list = property["enum"].asArray(); list && !list->empty()) {
        field.kind = Kind::choice;
        field.options = choiceOptions(property);
        return;
    }
    // A schema the resolution cannot follow to its end: whatever is typed is sent as the JSON it reads as, and the
    // server judges it.
    if (formGivesUp(root, resolved)) {
        field.kind = Kind::text;
        field.shape = ToolFormField::Shape::json;
        field.jsonType = QStringLiteral("any");
        field.schemaUnread = true;
        return;
    }
    if (std::vector<ToolFormField::Option> options = constOptions(flattenedBranches(root, resolved).value_or(
            std::vector<ResolvedSchema>()));
        !options.empty()) {
        field.kind = Kind::choice;
        field.options = std::move(options);
        return;
    }
    // Objects or lists beside plain values: JSON of any of their types.
    if (QStringList types = mixedTypes(root, resolved); !types.isEmpty()) {
        field.kind = Kind::text;
        field.shape = ToolFormField::Shape::json;
        field.jsonType = QStringLiteral("union");
        field.jsonTypes = std::move(types);
        return;
    }
    const QString type = shapedType(root, resolved).value_or(QStringLiteral("string"));
    if (type == QLatin1String("array")) {
        static const QStringList plainTypes{QStringLiteral("string"), QStringLiteral("number"), QStringLiteral("integer"),
            QStringLiteral("boolean")};
        // A tuple: each place read by its own schema, a list of rows where every place is of a plain type.
        if (const std::vector<ResolvedSchema> places = tupleItems(root, resolved); !places.empty()) {
            field.kind = Kind::text;
            const std::optional<ResolvedSchema> rest = tupleRest(root, resolved);
            QStringList types;
            for (const ResolvedSchema &place : places)
                types << shapedType(root, place).value_or(QStringLiteral("string"));
            const QString restType = rest ? shapedType(root, *rest).value_or(QStringLiteral("string")) : QStringLiteral("string");
            const bool plain = std::all_of(types.begin(), types.end(), [](const QString &each) { return plainTypes.contains(each); })
                && plainTypes.contains(restType)
                && std::none_of(places.begin(), places.end(), [&](const ResolvedSchema &place) {
                       return formGivesUp(root, place) || !mixedTypes(root, place).isEmpty();
                   })
                && (!rest || mixedTypes(root, *rest).isEmpty());
            if (plain) {
                field.shape = ToolFormField::Shape::list;
                field.itemTypes = types;
                field.itemType = restType;
            } else {
                field.shape = ToolFormField::Shape::json;
                field.jsonType = QStringLiteral("array");
            }
            return;
        }
        const ResolvedSchema resolvedItems = shapedItems(root, resolved);
        const JSONValue &items = resolvedItems.schema;
        if (const auto *list = items["enum"].asArray(); list && !list->empty()) {
            field.kind = Kind::multiChoice;
            field.options = multiChoiceOptions(property, items);
            return;
        }
        if (std::vector<ToolFormField::Option> options = constOptions(
                flattenedBranches(root, resolvedItems).value_or(std::vector<ResolvedSchema>()));
            !options.empty()) {
            field.kind = Kind::multiChoice;
            field.options = std::move(options);
            return;
        }
        // A count that is no whole number the platform can hold (not finite, beyond 2^53) takes the default.
        const auto *maxItems = property.find("maxItems");
        const auto count = maxItems ? schemaWholeNumber(*maxItems) : std::nullopt;
        const qint64 maximum = std::max<qint64>(count.value_or(10), 0);
        auto media = items["x-media"].plainText();
        if (!media)
            media = property["x-media"].plainText();
        if (!media && name.endsWith(QLatin1String("_urls"))
            && items["type"].plainText().value_or(QStringLiteral("string")) == QLatin1String("string")) {
            const QString lower = name.toLower();
            for (const char *word : {"audio", "video", "image"}) {
                if (lower.contains(QLatin1String(word))) {
                    media = QString::fromLatin1(word);
                    break;
                }
            }
        }
        if (media) {
            field.kind = Kind::mediaList;
            field.mediaType = *media;
            field.maxItems = maximum;
        } else {
            field.kind = Kind::text;
            // Items of one plain type make a list of rows; anything else (objects, lists, items whose schema cannot
            // be followed) is written as JSON.
            const QString itemType = shapedType(root, resolvedItems).value_or(QStringLiteral("string"));
            if (plainTypes.contains(itemType) && !formGivesUp(root, resolvedItems) && mixedTypes(root, resolvedItems).isEmpty()) {
                field.shape = ToolFormField::Shape::list;
                field.itemType = itemType;
            } else {
                field.shape = ToolFormField::Shape::json;
                field.jsonType = QStringLiteral("array");
            }
        }
        return;
    }
    if (type == QLatin1String("object")) {
        field.kind = Kind::text;
        field.shape = ToolFormField::Shape::json;
        field.jsonType = QStringLiteral("object");
        return;
    }
    if (type == QLatin1String("boolean")) {
        field.kind = Kind::toggle;
        return;
    }
    if (type == QLatin1String("number") || type == QLatin1String("integer")) {
        field.kind = Kind::number;
        field.minimum = boundOf(property.find("minimum"));
        field.maximum = boundOf(property.find("maximum"));
        return;
    }
    if (const auto media = property["x-media"].plainText(); media && property["format"].plainText() == QStringLiteral("uri")) {
        field.kind = Kind::media;
        field.mediaType = *media;
        return;
    }
    field.kind = Kind::text;
    const auto maxLength = numberOf(property.find("maxLength"));
    field.multiline = maxLength && *maxLength > 200;
}

} // namespace

std::vector<ToolFormField> parseToolFormFields(const JSONValue &schema, const QStringList &writtenOrder)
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

    // Each name once (a set beside the list: a schema may name thousands).
    QStringList order;
    QSet<QString> ordered;
    const auto place = [&](const QString &name) {
        if (properties.count(name) && !ordered.contains(name)) {
            ordered.insert(name);
            order.append(name);
        }
    };
    if (const auto *listed = schema["x-order"].asArray()) {
        for (const auto &entry : *listed) {
            if (const auto name = entry.plainText())
                place(*name);
        }
    }
    // The author's order where it is known; the rest after it, by name.
    for (const QString &name : writtenOrder)
        place(name);
    const bool authored = !writtenOrder.isEmpty();
    QStringList rest;
    for (const auto &[name, property] : properties) {
        if (!ordered.contains(name))
            rest.append(name);
    }
    const auto rank = [&](const QString &name) { return controlling.contains(name) ? 0 : required.contains(name) ? 1 : 2; };
    if (!authored)
        std::stable_sort(rest.begin(), rest.end(), [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
    order.append(rest);

    // A required long text (a prompt) leads the form, unless the author laid the form out.
    for (qsizetype index = 0; index < order.size() && !authored; ++index) {
        const QString name = order[index]; // a copy: the list changes below
        const JSONValue property
            = shapedSchema(schema, properties.at(name), QStringLiteral("/properties/") + name).schema;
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
        const ResolvedSchema resolved = shapedSchema(schema, properties.at(name), QStringLiteral("/properties/") + name);
        const JSONValue &property = resolved.schema;
        if (!property.isObject() || property["x-hidden"].asBool() == true)
            continue;
        ToolFormField field;
        field.nullable = resolved.nullable;
        field.name = name;
        field.title = AppLanguage::localized(ownTitle(properties.at(name), property).value_or(titleFromName(name)));
        readKind(field, schema, resolved, name);
        field.required = required.contains(name);
        if (const auto *defaultValue = property.find("default"))
            field.defaultValue = *defaultValue;
        if (const auto help = property["description"].plainText())
            field.help = shownText(*help, true);
        field.showWhen = conditionTable(property["x-show-when"]);
        field.optionsFrom = property["x-options-from"].plainText();
        field.isInteger = property["type"].plainText() == QStringLiteral("integer");
        field.enumRequires = conditionTable(property["x-enum-requires"]);
        fields.push_back(std::move(field));
    }
    return fields;
}

QString schemaTypeOf(const JSONValue &value)
{
    if (value.isObject())
        return QStringLiteral("object");
    if (value.isArray())
        return QStringLiteral("array");
    if (value.isBool())
        return QStringLiteral("boolean");
    if (const std::optional<double> number = value.asNumber())
        return std::trunc(*number) == *number ? QStringLiteral("integer") : QStringLiteral("number");
    if (value.isString())
        return QStringLiteral("string");
    return QStringLiteral("null");
}

std::optional<QString> currentToolFormText(const QString &name, const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values)
{
    if (const auto found = values.find(name); found != values.end())
        return found->second.plainText();
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const ToolFormField &f) { return f.name == name; });
    if (field != fields.end() && field->defaultValue)
        return field->defaultValue->plainText();
    return std::nullopt;
}

std::vector<ToolFormField> visibleToolFormFields(const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values)
{
    std::vector<ToolFormField> visible;
    for (const auto &field : fields) {
        const bool shown = std::all_of(field.showWhen.begin(), field.showWhen.end(), [&](const auto &condition) {
            const auto text = currentToolFormText(condition.first, fields, values);
            return text && condition.second.contains(*text);
        });
        if (shown)
            visible.push_back(field);
    }
    return visible;
}

} // namespace tessary
