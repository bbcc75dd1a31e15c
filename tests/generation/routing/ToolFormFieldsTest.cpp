// The form a tool's input schema becomes: the order of its fields, what each field holds (title, help, default,
// conditions) and the kind of control with its details, from the schema keywords and the form extensions.
#include "Tessary/generation/routing/ToolFormFields.h"

#include <gtest/gtest.h>

using namespace tessary;
using Kind = ToolFormField::Kind;

namespace {

std::vector<ToolFormField> fieldsOf(const char *schema)
{
    return parseToolFormFields(JSONValue::parse(QByteArray(schema)));
}

QStringList namesOf(const std::vector<ToolFormField> &fields)
{
    QStringList names;
    for (const auto &field : fields)
        names.append(field.name);
    return names;
}

// The one field of a schema whose only property is `property`, named `name`.
ToolFormField fieldOf(const char *name, const char *property)
{
    const auto fields = fieldsOf(QStringLiteral(R"({"properties":{"%1":%2}})")
            .arg(QString::fromLatin1(name), QString::fromLatin1(property)).toUtf8().constData());
    EXPECT_EQ(fields.size(), 1u) << property;
    return fields.empty() ? ToolFormField() : fields.front();
}

} // namespace

TEST(ToolFormFields, SchemasWithoutAPropertiesObjectGiveNoFields)
{
    for (const char *schema : {R"({"type":"object"})", R"({"properties":[]})", R"({"properties":"x"})", R"("text")", "null"})
        EXPECT_TRUE(fieldsOf(schema).empty()) << schema;
    // A property that is not an object gives no field and leaves the others in their order.
    EXPECT_EQ(namesOf(fieldsOf(R"({"properties":{"b":{},"a":7,"c":{}}})")), (QStringList{"b", "c"}));
}

TEST(ToolFormFields, OrderFollowsTheListThenControllingRequiredAndTheRest)
{
    // No list: controlling names, then required ones, then the rest, each by character code (capitals first).
    EXPECT_EQ(namesOf(fieldsOf(R"({"required":["zeta","Beta"],"properties":{
        "alpha":{}, "zeta":{}, "Beta":{}, "mode":{}, "gamma":{"x-show-when":{"mode":"a","Alpha":"b"}}, "Alpha":{}}})")),
        (QStringList{"Alpha", "mode", "Beta", "zeta", "alpha", "gamma"}));
    // Listed names lead in the list's order; a listed name that is no property is passed over.
    EXPECT_EQ(namesOf(fieldsOf(R"({"x-order":["zed","nothing","ace"],"properties":{"ace":{},"mid":{},"zed":{}}})")),
        (QStringList{"zed", "ace", "mid"}));
    // The first required long text leads, even when the list puts it last; a second stays in its place.
    EXPECT_EQ(namesOf(fieldsOf(R"({"x-order":["a","story","notes"],"required":["story","notes"],"properties":{
        "a":{}, "story":{"type":"string","maxLength":1000}, "notes":{"maxLength":"500"}}})")),
        (QStringList{"story", "a", "notes"}));
    EXPECT_EQ(namesOf(fieldsOf(R"({"x-order":["a","story"],"required":["story"],"properties":{
        "a":{}, "story":{"type":"string","maxLength":200}}})")),
        (QStringList{"a", "story"}));
    EXPECT_EQ(namesOf(fieldsOf(R"({"x-order":["a","story"],"properties":{"a":{}, "story":{"maxLength":1000}}})")),
        (QStringList{"a", "story"}));
}

TEST(ToolFormFields, HiddenTitledAndDescribedFields)
{
    EXPECT_EQ(namesOf(fieldsOf(R"({"properties":{"trace":{"x-hidden":true},"shown":{"x-hidden":"true"}}})")),
        QStringList{"shown"});

    // A name without a title reads in the person's words, as a sentence: a link or an id at its end stands for what
    // it names, and names written in camelCase read as words too.
    const struct {
        const char *name;
        const char *title;
    } untitled[] = {
        {"aspect_ratio", "Aspect ratio"},
        {"seed_ID", "Seed"},
        {"voice_id", "Voice"},
        {"reference_image_urls", "Reference images"},
        {"first_frame_url", "First frame"},
        {"audio_urls", "Audio files"},
        {"style_reference_ids", "Style references"},
        {"num_images", "Number of images"},
        {"messageType", "Message type"},
        {"includeImage", "Include image"},
        {"resourceId", "Resource"},
        {"imageURLPath", "Image link path"},
        {"url", "Link"},
        {"id", "ID"},
        {"size2x", "Size2x"},
    };
    for (const auto &testCase : untitled)
        EXPECT_EQ(fieldOf(testCase.name, "{}").title, QString::fromLatin1(testCase.title)) << testCase.name;
    const ToolFormField described = fieldOf("prompt", R"({"title":"Your idea","description":"What happens","default":null})");
    EXPECT_EQ(described.title, QStringLiteral("Your idea"));
    EXPECT_EQ(described.help, QStringLiteral("What happens"));
    EXPECT_EQ(described.defaultValue, JSONValue()) << "a null default is a default";
    EXPECT_FALSE(fieldOf("prompt", "{}").defaultValue);
    EXPECT_FALSE(fieldOf("prompt", "{}").help);
}

TEST(ToolFormFields, ConditionsOptionsSourceAndIntegers)
{
    const ToolFormField field = fieldOf("voice", R"({"type":"integer",
        "x-show-when":{"speaks":true,"language":["en",2,null,{}],"broken":{}},
        "x-enum-requires":{"cloned":"sample_url","mixed":["a","b"]},
        "x-options-from":"list_voices"})");
    EXPECT_EQ(field.showWhen, (std::map<QString, QStringList>{
                                  {"speaks", {"true"}}, {"language", {"en", "2"}}, {"broken", {}}}));
    EXPECT_EQ(field.enumRequires, (std::map<QString, QStringList>{{"cloned", {"sample_url"}}, {"mixed", {"a", "b"}}}));
    EXPECT_EQ(field.optionsFrom, QStringLiteral("list_voices"));
    EXPECT_TRUE(field.isInteger);
    EXPECT_FALSE(fieldOf("count", R"({"type":"number"})").isInteger);
    EXPECT_TRUE(fieldOf("plain", "{}").showWhen.empty());
}

TEST(ToolFormFields, SingleChoicesWithLabelsHintsAndHttpsPreviewsOnly)
{
    const ToolFormField mode = fieldOf("mode", R"({"enum":["fast","studio",null,3],
        "x-enum-labels":{"fast":"Quick"}, "x-enum-hints":{"studio":"Full quality"},
        "x-enum-previews":{"fast":"https://cdn.example.com/fast.mp4","studio":"http://cdn.example.com/studio.mp4","3":"file:///x"}})");
    EXPECT_EQ(mode.kind, Kind::choice);
    const std::vector<ToolFormField::Option> expected{
        {"fast", "Quick", std::nullopt, QUrl(QStringLiteral("https://cdn.example.com/fast.mp4")), JSONValue("fast")},
        {"studio", "studio", QStringLiteral("Full quality"), std::nullopt, JSONValue("studio")},
        {"3", "3", std::nullopt, std::nullopt, JSONValue(3.0)},
    };
    EXPECT_EQ(mode.options, expected);

    // Numbers in an enum are a choice of their plain texts, even for an integer.
    const ToolFormField steps = fieldOf("steps", R"({"type":"integer","enum":[1,2,3]})");
    EXPECT_EQ(steps.kind, Kind::choice);
    EXPECT_TRUE(steps.isInteger);
    ASSERT_EQ(steps.options.size(), 3u);
    EXPECT_EQ(steps.options[2].value, QStringLiteral("3"));
    const ToolFormField nulls = fieldOf("nothing", R"({"enum":[null,null]})");
    EXPECT_EQ(nulls.kind, Kind::choice);
    EXPECT_TRUE(nulls.options.empty());
    // An empty enum is no choice.
    EXPECT_EQ(fieldOf("empty", R"({"enum":[]})").kind, Kind::text);
}

TEST(ToolFormFields, ArraysAreMultipleChoicesMediaListsOrText)
{
    const ToolFormField moods = fieldOf("moods", R"({"type":"array","items":{"enum":["calm","tense"],
        "x-enum-labels":{"tense":"Tense"}},"x-enum-labels":{"calm":"Calm outside"}})");
    EXPECT_EQ(moods.kind, Kind::multiChoice);
    EXPECT_EQ(moods.options, (std::vector<ToolFormField::Option>{{"calm", "calm", std::nullopt, std::nullopt, JSONValue("calm")},
                                 {"tense", "Tense", std::nullopt, std::nullopt, JSONValue("tense")}}));
    // Without the items' labels the property's own label the options.
    EXPECT_EQ(fieldOf("moods", R"({"type":"array","items":{"enum":["calm"]},"x-enum-labels":{"calm":"Calm"}})").options[0].label,
        QStringLiteral("Calm"));

    const struct {
        const char *name;
        const char *property;
        Kind kind;
        QString mediaType;
        qint64 maxItems;
    } cases[] = {
        {"reference_image_urls", R"({"type":"array"})", Kind::mediaList, "image", 10},
        {"clip_urls", R"({"type":"array"})", Kind::text, "", 0},
        {"Video_or_audio_urls", R"({"type":"array","items":{"type":"string"}})", Kind::mediaList, "audio", 10},
        {"image_urls", R"({"type":"array","items":{"type":"object"}})", Kind::text, "", 0},
        {"clips", R"({"type":"array","items":{"x-media":"video"},"maxItems":4.7})", Kind::mediaList, "video", 4},
        {"clips", R"({"type":"array","x-media":"audio","maxItems":"3"})", Kind::mediaList, "audio", 3},
        {"clips", R"({"type":"array","items":{"x-media":"video"},"x-media":"audio"})", Kind::mediaList, "video", 10},
        // A count no whole number holds takes the default; a negative one allows none.
        {"clips", R"({"type":"array","x-media":"image","maxItems":1e300})", Kind::mediaList, "image", 10},
        {"clips", R"({"type":"array","x-media":"image","maxItems":"inf"})", Kind::mediaList, "image", 10},
        {"clips", R"({"type":"array","x-media":"image","maxItems":-2})", Kind::mediaList, "image", 0},
    };
    for (const auto &entry : cases) {
        const ToolFormField field = fieldOf(entry.name, entry.property);
        EXPECT_EQ(field.kind, entry.kind) << entry.name << " " << entry.property;
        EXPECT_EQ(field.mediaType, entry.mediaType) << entry.name << " " << entry.property;
        EXPECT_EQ(field.maxItems, entry.maxItems) << entry.name << " " << entry.property;
    }
}

// A list or an object stays a text field for the service's own sheets, marked with the JSON it stands for.
TEST(ToolFormFields, ListsAndObjectsAreMarkedWithTheJSONTheyStandFor)
{
    using Shape = ToolFormField::Shape;
    const struct {
        const char *property;
        Shape shape;
        QString itemType;
        QString jsonType;
        QStringList itemTypes = {};
        QStringList jsonTypes = {};
    } cases[] = {
        {R"({"type":"array","items":{"type":"string"}})", Shape::list, "string", ""},
        {R"({"type":"array"})", Shape::list, "string", ""},
        {R"({"type":"array","items":{"type":"integer"}})", Shape::list, "integer", ""},
        {R"({"type":"array","items":{"type":"boolean"}})", Shape::list, "boolean", ""},
        {R"({"type":"array","items":{"type":"object","properties":{"x":{"type":"number"}}}})", Shape::json, "", "array"},
        {R"({"type":"array","items":{"type":"array"}})", Shape::json, "", "array"},
        {R"({"type":"object","properties":{"x":{"type":"number"}}})", Shape::json, "", "object"},
        {R"({"type":"string"})", Shape::plain, "", ""},
        {R"({"type":"array","items":{"enum":["a"]}})", Shape::plain, "", ""},
        // A tuple is read by place: each place's type, then the type of the items after them.
        {R"({"type":"array","items":[{"type":"string"},{"type":"integer"}]})", Shape::list, "string", "", {"string", "integer"}},
        {R"({"type":"array","items":[{"type":"boolean"}],"additionalItems":{"type":"number"}})", Shape::list, "number", "",
            {"boolean"}},
        {R"({"type":"array","prefixItems":[{"type":"number"}],"items":{"type":"string"}})", Shape::list, "string", "", {"number"}},
        {R"({"type":"array","prefixItems":[{"type":"string"},{"type":"object"}]})", Shape::json, "", "array"},
        // An intersection of objects is an object; of texts, still a text.
        {R"({"allOf":[{"type":"object","properties":{"a":{}}},{"properties":{"b":{}}}]})", Shape::json, "", "object"},
        {R"({"allOf":[{"type":"string"},{"maxLength":3}]})", Shape::plain, "", ""},
        // A schema the resolution gives up on (a reference that leads nowhere) takes any JSON.
        {R"({"$ref":"#/nowhere"})", Shape::json, "", "any"},
        {R"({"type":"array","items":{"$ref":"#/nowhere"}})", Shape::json, "", "array"},
        // Objects or lists beside plain values (a union, a type list) take JSON of each of their types; plain values
        // alone stay a text.
        {R"({"anyOf":[{"type":"object","properties":{"circle":{"type":"number"}}},{"const":"dot"}]})", Shape::json, "",
            "union", {}, {"object", "string"}},
        {R"({"type":["object","string","null"]})", Shape::json, "", "union", {}, {"object", "string"}},
        {R"({"oneOf":[{"type":"array"},{"type":"integer"},{"type":"number"}]})", Shape::json, "", "union", {},
            {"array", "number"}},
        {R"({"anyOf":[{"type":"string"},{"type":"number"}]})", Shape::plain, "", ""},
        {R"({"type":"array","items":{"anyOf":[{"type":"object"},{"type":"string"}]}})", Shape::json, "", "array"},
        {R"({"type":"array","items":[{"anyOf":[{"type":"object"},{"type":"string"}]}]})", Shape::json, "", "array"},
    };
    for (const auto &entry : cases) {
        const ToolFormField field = fieldOf("value", entry.property);
        EXPECT_EQ(field.shape, entry.shape) << entry.property;
        EXPECT_EQ(field.itemType, entry.itemType) << entry.property;
        EXPECT_EQ(field.jsonType, entry.jsonType) << entry.property;
        EXPECT_EQ(field.itemTypes, entry.itemTypes) << entry.property;
        EXPECT_EQ(field.jsonTypes, entry.jsonTypes) << entry.property;
        EXPECT_EQ(field.schemaUnread, entry.jsonType == u"any") << entry.property;
        if (entry.shape != Shape::plain)
            EXPECT_EQ(field.kind, Kind::text) << entry.property;
    }
}

TEST(ToolFormFields, ScalarKinds)
{
    const struct {
        const char *property;
        Kind kind;
        bool multiline;
        QString mediaType;
    } cases[] = {
        {R"({"type":"string","format":"uri"})", Kind::text, false, ""},
        {R"({"type":"string","format":"uri","x-media":"video"})", Kind::media, false, "video"},
        {R"({"format":"uri","x-media":"image"})", Kind::media, false, "image"},
        {R"({"type":"string","x-media":"video"})", Kind::text, false, ""},
        {R"({"maxLength":201})", Kind::text, true, ""},
        {R"({"maxLength":200})", Kind::text, false, ""},
        {R"({"maxLength":"500"})", Kind::text, true, ""},
        {R"({"type":["string","null"],"maxLength":300})", Kind::text, true, ""},
        {R"({"type":"boolean"})", Kind::toggle, false, ""},
        {R"({"type":"object"})", Kind::text, false, ""},
    };
    for (const auto &entry : cases) {
        const ToolFormField field = fieldOf("f", entry.property);
        EXPECT_EQ(field.kind, entry.kind) << entry.property;
        EXPECT_EQ(field.multiline, entry.multiline) << entry.property;
        EXPECT_EQ(field.mediaType, entry.mediaType) << entry.property;
    }

    const ToolFormField bounded = fieldOf("strength", R"({"type":"number","minimum":0,"maximum":"1"})");
    EXPECT_EQ(bounded.kind, Kind::number);
    EXPECT_EQ(bounded.minimum, 0.0);
    EXPECT_EQ(bounded.maximum, 1.0);
    const ToolFormField open = fieldOf("seed", R"({"type":"integer","minimum":"inf","maximum":"many"})");
    EXPECT_EQ(open.kind, Kind::number);
    EXPECT_FALSE(open.minimum);
    EXPECT_FALSE(open.maximum);
}

TEST(ToolFormFields, APropertyThatMayBeNullReadsAsItsOtherType)
{
    const struct {
        const char *property;
        Kind kind;
        bool nullable;
        bool isInteger;
        std::optional<QString> help;
    } cases[] = {
        {R"({"type":["number","null"]})", Kind::number, true, false, std::nullopt},
        {R"({"type":["integer","null"],"minimum":1})", Kind::number, true, true, std::nullopt},
        {R"({"type":["null","boolean"]})", Kind::toggle, true, false, std::nullopt},
        {R"({"anyOf":[{"type":"number"},{"type":"null"}],"description":"How far"})", Kind::number, true, false,
            QStringLiteral("How far")},
        {R"({"oneOf":[{"type":"null"},{"type":"string","maxLength":500}]})", Kind::text, true, false, std::nullopt},
        {R"({"type":"number"})", Kind::number, false, false, std::nullopt},
        // Two types besides null, or a choice of two real types, are no single kind: a text.
        {R"({"anyOf":[{"type":"number"},{"type":"string"}]})", Kind::text, false, false, std::nullopt},
    };
    for (const auto &entry : cases) {
        const ToolFormField field = fieldOf("f", entry.property);
        EXPECT_EQ(field.kind, entry.kind) << entry.property;
        EXPECT_EQ(field.nullable, entry.nullable) << entry.property;
        EXPECT_EQ(field.isInteger, entry.isInteger) << entry.property;
        EXPECT_EQ(field.help, entry.help) << entry.property;
    }
    EXPECT_EQ(fieldOf("f", R"({"type":["integer","null"],"minimum":1})").minimum, 1.0);
}

TEST(ToolFormFields, TheAuthorsOrderLaysOutTheFormWhereItIsKnown)
{
    const JSONValue schema = JSONValue::parse(R"({"required":["prompt","zeta"],"x-order":["mode"],"properties":{
        "prompt":{"type":"string","maxLength":500},"zeta":{"type":"string"},"alpha":{"type":"string"},
        "mode":{"type":"string"},"beta":{"type":"number"},"extra":{"type":"string"}}})");
    // As written (beta after alpha, the required ones where they stand), x-order first, the unnamed rest by name.
    EXPECT_EQ(namesOf(parseToolFormFields(schema, {QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("prompt"),
                  QStringLiteral("beta"), QStringLiteral("gone")})),
        (QStringList{QStringLiteral("mode"), QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("prompt"),
            QStringLiteral("beta"), QStringLiteral("extra")}));
    // Without it: required first, the long required text leading.
    EXPECT_EQ(namesOf(parseToolFormFields(schema)),
        (QStringList{QStringLiteral("prompt"), QStringLiteral("mode"), QStringLiteral("zeta"), QStringLiteral("alpha"),
            QStringLiteral("beta"), QStringLiteral("extra")}));
}

// What a reference, a union or titled single values stand for decides the control, as for a schema written in place:
// items by reference make the same multiple choice, titled single values label the options, a union is an object
// only when every branch is one (with or without null beside them).
// A definition's title names its type, which several fields may share: each field is named by its own title, else by
// its own name, never by what its reference leads to.
TEST(ToolFormFields, AFieldGivenByReferenceIsNamedByItsOwnTitleOrName)
{
    const auto fields = parseToolFormFields(JSONValue::parse(QByteArray(R"({"properties":{
        "home_address":{"$ref":"#/$defs/Address"},
        "work_address":{"$ref":"#/$defs/Address"},
        "billing":{"$ref":"#/$defs/Address","title":"Where the bill goes"},
        "postal":{"anyOf":[{"$ref":"#/$defs/Address"},{"type":"null"}]},
        "legal":{"allOf":[{"$ref":"#/$defs/Address"}],"title":"Registered office"},
        "tone":{"anyOf":[{"type":"string","title":"Tone of voice"},{"type":"null"}]}},
        "$defs":{"Address":{"type":"object","title":"Address","properties":{"street":{"type":"string"}}}}})")));
    QStringList titles;
    for (const ToolFormField &field : fields)
        titles << field.name + QStringLiteral(": ") + field.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("billing: Where the bill goes"), QStringLiteral("home_address: Home address"),
                          QStringLiteral("legal: Registered office"), QStringLiteral("postal: Postal"),
                          QStringLiteral("tone: Tone of voice"), QStringLiteral("work_address: Work address")}));
}

TEST(ToolFormFields, ReferencesAndUnionsReadAsWhatTheyStandFor)
{
    const auto fieldIn = [](const char *property) {
        const QByteArray schema = QByteArray(R"({"properties":{"f":)") + property + R"(},"$defs":{"Tone":{"type":"string","enum":["warm","cold"]},
                "Titled":{"oneOf":[{"const":"warm","title":"Warm light"},{"const":"cold","title":"Cold light"}]},
                "Person":{"type":"object","properties":{"name":{"type":"string"}}},
                "Company":{"properties":{"company":{"type":"string"}}}}})";
        const auto fields = parseToolFormFields(JSONValue::parse(schema));
        EXPECT_EQ(fields.size(), 1u) << property;
        return fields.empty() ? ToolFormField() : fields.front();
    };
    const struct {
        const char *property;
        Kind kind;
        ToolFormField::Shape shape;
        bool nullable;
        QStringList labels;
    } cases[] = {
        {R"({"type":"array","items":{"$ref":"#/$defs/Tone"}})", Kind::multiChoice, ToolFormField::Shape::plain, false,
            {QStringLiteral("warm"), QStringLiteral("cold")}},
        {R"({"type":"array","items":{"$ref":"#/$defs/Titled"}})", Kind::multiChoice, ToolFormField::Shape::plain, false,
            {QStringLiteral("Warm light"), QStringLiteral("Cold light")}},
        {R"({"anyOf":[{"$ref":"#/$defs/Titled"},{"type":"null"}]})", Kind::choice, ToolFormField::Shape::plain, true,
            {QStringLiteral("Warm light"), QStringLiteral("Cold light")}},
        {R"({"anyOf":[{"$ref":"#/$defs/Person"},{"$ref":"#/$defs/Company"},{"type":"null"}]})", Kind::text,
            ToolFormField::Shape::json, true, {}},
        // An object or a text: JSON of either (never an object as a text).
        {R"({"anyOf":[{"$ref":"#/$defs/Person"},{"type":"string"}]})", Kind::text, ToolFormField::Shape::json, false, {}},
        {R"({"oneOf":[{"const":"warm"},{"type":"string"}]})", Kind::text, ToolFormField::Shape::plain, false, {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.property);
        const ToolFormField field = fieldIn(entry.property);
        EXPECT_EQ(field.kind, entry.kind);
        EXPECT_EQ(field.shape, entry.shape);
        EXPECT_EQ(field.nullable, entry.nullable);
        QStringList labels;
        for (const ToolFormField::Option &option : field.options)
            labels << option.label;
        EXPECT_EQ(labels, entry.labels);
    }
}
