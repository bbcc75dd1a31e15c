// A form's values against its fields: which fields show, which needed ones are missing, what a run sends, when a
// run is free, the shape each kind of field stores, and the quote key.
#include "Tessary/tools/runs/ToolFormValues.h"
#include "tests/tools/runs/ToolRunsTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Fields come out of the real parser, so a case here depends on how schema keywords such as
// x-show-when, x-order and default are read as well as on the function it tests.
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

// Gives a reference into the vector, which must outlive it and must not grow while the reference
// is in use. An unknown name throws, so a misspelt name in a test fails with that name in the
// message and no wrong field is returned.
const ToolFormField &named(const std::vector<ToolFormField> &fields, const char *name)
{
    for (const auto &field : fields) {
        if (field.name == QLatin1String(name))
            return field;
    }
    throw std::runtime_error(std::string("no field ") + name);
}

// Builds a JSON array of texts in the order given. Tests rely on that order, because a multiple
// choice is stored in the order of its options.
JSONValue strings(std::initializer_list<const char *> texts)
{
    JSONValue::Array array;
    for (const char *text : texts)
        array.emplace_back(QString::fromUtf8(text));
    return JSONValue(std::move(array));
}

} // namespace

TEST(ToolFormValues, VisibilityFollowsValuesThenDefaults)
{
    // The conditions cover one allowed value, a list of allowed values, two controllers at once
    // (by_both), a controller that no field defines (ghost) and one that is hidden (by_hidden).
    const auto fields = fieldsOf(R"({"properties":{
        "mode":{"enum":["a","b"]}, "count":{"type":"integer","default":2}, "loud":{"type":"boolean"},
        "ghost":{"x-show-when":{"nobody":"x"}},
        "by_mode":{"x-show-when":{"mode":"b"}}, "by_count":{"x-show-when":{"count":[2,3]}},
        "by_flag":{"x-show-when":{"loud":true}}, "by_both":{"x-show-when":{"mode":"b","loud":true}},
        "hidden_ctl":{"x-hidden":true,"default":"on"}, "by_hidden":{"x-show-when":{"hidden_ctl":"on"}}}})");
    // Names are sorted before comparing, so the expected lists are alphabetical and say nothing
    // about form order.
    const auto shown = [&](ToolFormValues values) {
        QStringList names = namesOf(visibleToolFormFields(fields, values));
        names.sort();
        return names;
    };
    // A controller without value or default hides; a default controls until a value is set; numbers and
    // bools compare as their texts. (A hidden property gives no field, so its default controls nothing.)
    EXPECT_EQ(shown({}), (QStringList{"by_count", "count", "loud", "mode"}));
    // by_both stays hidden although its mode condition holds, because loud has no value: every
    // controller named in a condition has to match.
    EXPECT_EQ(shown({{"mode", JSONValue("b")}}), (QStringList{"by_count", "by_mode", "count", "loud", "mode"}));
    // The stored 4 replaces the default 2 as the controlling value, and 4 is not in [2,3], so
    // by_count goes. Without a stored value the default 2 matched.
    EXPECT_EQ(shown({{"count", JSONValue(4)}}), (QStringList{"count", "loud", "mode"}));
    // The text "3" satisfies a condition written with the number 3, because both sides are
    // compared as text. A stored true matches the schema's true in the same way.
    EXPECT_EQ(shown({{"count", JSONValue("3")}, {"loud", JSONValue(true)}}), (QStringList{"by_count", "by_flag", "count", "loud", "mode"}));
    EXPECT_EQ(shown({{"mode", JSONValue("b")}, {"loud", JSONValue(true)}}),
        (QStringList{"by_both", "by_count", "by_flag", "by_mode", "count", "loud", "mode"}));
}

TEST(ToolFormValues, MissingNeededFields)
{
    // x-order puts mode first while required names it last, so the expected list below shows that
    // missing fields come in form order. x-enum-requires is given both as a single name and as a
    // list. The condition on style names a value that is not among the options of mode, so style
    // stays hidden in each case here.
    const auto fields = fieldsOf(R"({"required":["prompt","agree","seed","model","mode"],"x-order":["mode","prompt","agree","seed","model","sample","style"],"properties":{
        "mode":{"enum":["plain","cloned","styled"],"x-enum-requires":{"cloned":"sample","styled":["style"]}},
        "prompt":{"type":"string"}, "agree":{"type":"boolean"}, "seed":{"type":"integer"},
        "model":{"type":"string","default":"v2"}, "sample":{"type":"string"},
        "style":{"type":"string","x-show-when":{"mode":"never"}}}})");
    const auto missing = [&](ToolFormValues values) { return namesOf(missingRequiredFields(values, fields)); };

    // model has the default "v2" and is still reported, since only stored values count here.
    // sample and style are not reported, because no stored mode demands them.
    EXPECT_EQ(missing({}), (QStringList{"mode", "prompt", "agree", "seed", "model"})) << "a default is no value";
    // A complete set of values that each later case copies and changes, so whatever is then
    // reported comes from that one change.
    ToolFormValues filled{{"mode", JSONValue("plain")}, {"prompt", JSONValue("a cat")}, {"agree", JSONValue(true)},
        {"seed", JSONValue(0)}, {"model", JSONValue(JSONValue::Object())}};
    EXPECT_TRUE(missing(filled).empty()) << "0 and an object are values";

    // Values that are stored but count as empty: text of nothing but whitespace, a required
    // boolean left false, null and an empty array. A false differs from the number 0, which passed
    // as a value above.
    const std::pair<const char *, JSONValue> empties[] = {{"prompt", JSONValue(" \n\t")}, {"agree", JSONValue(false)},
        {"prompt", JSONValue()}, {"prompt", JSONValue(JSONValue::Array())}};
    for (const auto &[name, value] : empties) {
        // A fresh copy for each case; otherwise the prompt emptied by one case would still be
        // reported in the next.
        ToolFormValues values = filled;
        values[QString::fromLatin1(name)] = value;
        EXPECT_EQ(missing(values), QStringList{QString::fromLatin1(name)}) << value.serialized().constData();
    }
    // The chosen option demands another field while it is chosen and that field shows.
    ToolFormValues cloned = filled;
    // sample is not in the schema's required list. It is needed only because the option "cloned"
    // names it, and storing a text for it satisfies the demand.
    cloned["mode"] = JSONValue("cloned");
    EXPECT_EQ(missing(cloned), QStringList{"sample"});
    cloned["sample"] = JSONValue("https://cdn.example.com/v.mp3");
    EXPECT_TRUE(missing(cloned).empty());
    ToolFormValues styled = filled;
    styled["mode"] = JSONValue("styled");
    EXPECT_TRUE(missing(styled).empty()) << "a demanded field that is hidden is never missing";
}

TEST(ToolFormValues, InitialValuesAndRunParameters)
{
    // note has an explicit null default while plain has no default at all. The two are told apart:
    // null becomes a stored value, and a missing default leaves no entry.
    const auto fields = fieldsOf(R"({"properties":{
        "mode":{"enum":["a","b"],"default":"a"}, "note":{"type":"string","default":null}, "plain":{"type":"string"},
        "extra":{"x-show-when":{"mode":"b"},"default":"x"}}})");
    // extra gets its default even though mode "a" hides it. Seeding ignores visibility, and the
    // filtering happens later in toolRunParameters.
    const ToolFormValues initial = initialToolFormValues(fields);
    EXPECT_EQ(initial, (ToolFormValues{{"mode", JSONValue("a")}, {"note", JSONValue()}, {"extra", JSONValue("x")}}));
    EXPECT_TRUE(initialToolFormValues(fieldsOf(R"({"properties":{"a":{},"b":{}}})")).empty());

    ToolFormValues values = initial;
    values["stray"] = JSONValue("not a field");
    // A number under a text field. It is expected back as the number 7, so building the parameters
    // does not convert values to the kind of their field.
    values["plain"] = JSONValue(7);
    EXPECT_EQ(toolRunParameters(values, fields),
        (JSONValue::Object{{"mode", JSONValue("a")}, {"note", JSONValue()}, {"plain", JSONValue(7)}}))
        << "hidden fields and names of no field stay home; values go as they are";
    // Nothing is stored again for extra. Its seeded value stayed in the values while it was
    // hidden, so changing mode is enough to bring it back into the parameters.
    values["mode"] = JSONValue("b");
    EXPECT_EQ(toolRunParameters(values, fields).count(QStringLiteral("extra")), 1u) << "shown again, sent again";
}

TEST(ToolFormValues, FreeRunsByThePriceDecidingChoice)
{
    CatalogTool tool = catalogueTool("photo_restore"); // standard: 0, hd: 20; quality defaults to standard
    const auto fields = tool.formFields();
    // No value is stored, so the default "standard" is looked up in the prices, and its 0 makes
    // the run free.
    EXPECT_TRUE(tool.isFreeRun({}, fields)) << "the default decides";
    EXPECT_TRUE(tool.isFreeRun({{"quality", JSONValue("standard")}}, fields));
    EXPECT_FALSE(tool.isFreeRun({{"quality", JSONValue("hd")}}, fields));
    EXPECT_FALSE(tool.isFreeRun({{"quality", JSONValue("ultra")}}, fields)) << "an unpriced value is not free";

    // A hidden priced choice gives way to the next shown one; with none the run is not free.
    CatalogTool two = *CatalogTool::fromJSON(JSONValue::parse(R"({"id":"t","price":{"kind":"fixed","credits":{"sd":0,"hd":9,"draft":0,"final":5}},
        "schema":{"x-order":["mode","size","pass"],"properties":{"mode":{"enum":["simple","pro"]},
        "size":{"enum":["sd","hd"],"x-show-when":{"mode":"pro"}}, "pass":{"enum":["draft","final"]}}}})"));
    // mode comes first in the order, but none of its options has a price, so it cannot decide.
    // That leaves size when it shows, and pass after it.
    const auto twoFields = two.formFields();
    // With mode "simple", size is hidden, so its stored "hd" at 9 is ignored. pass decides with
    // "draft" at 0, and the run is free.
    EXPECT_TRUE(two.isFreeRun({{"mode", JSONValue("simple")}, {"size", JSONValue("hd")}, {"pass", JSONValue("draft")}}, twoFields));
    // With mode "pro", size shows and comes before pass, so "hd" at 9 decides. The later "draft"
    // at 0 does not make the run free.
    EXPECT_FALSE(two.isFreeRun({{"mode", JSONValue("pro")}, {"size", JSONValue("hd")}, {"pass", JSONValue("draft")}}, twoFields));
    EXPECT_FALSE(two.isFreeRun({{"mode", JSONValue("simple")}}, twoFields)) << "no value, no default";
    // The same values as a free run would have, but with no fields to match them to. A price that
    // hangs on a choice is then treated as not free.
    EXPECT_FALSE(two.isFreeRun({{"mode", JSONValue("simple")}, {"pass", JSONValue("draft")}}, {}));

    // This tool is free without any values or fields, so an empty field list does not by itself
    // rule out a free run.
    EXPECT_TRUE(catalogueTool("background_remove").isFreeRun({}, {}));
    EXPECT_FALSE(catalogueTool("image_upscale").isFreeRun({{"scale", JSONValue("2x")}}, catalogueTool("image_upscale").formFields()));
}

TEST(ToolFormValues, EachKindStoresItsShape)
{
    // The two numeric defaults are texts on purpose: "7" reads as a number and "high" does not.
    const auto fields = fieldsOf(R"({"properties":{"text":{"type":"string"},
        "choice":{"enum":["a","b"],"default":"b"}, "count":{"type":"integer","default":"7"}, "level":{"type":"number","default":"high"},
        "ratio":{"type":"number"}, "tags":{"type":"array","items":{"enum":["a","b","c"]},"default":["c"]},
        "loud":{"type":"boolean","default":true}}})");
    ToolFormValues values;

    // Text: as typed, never empty; a number shows in its plain form.
    const ToolFormField &text = named(fields, "text");
    values["text"] = JSONValue(12345);
    EXPECT_EQ(textFieldText(values, text), QStringLiteral("12345"));
    // The trailing space must survive, since trimming here would change the text while a person is
    // still typing.
    setTextFieldText(values, text, QStringLiteral("12345x "));
    EXPECT_EQ(values["text"], JSONValue("12345x "));
    // Clearing the text removes the entry instead of storing an empty text, so the parameters
    // carry no blank value for it.
    setTextFieldText(values, text, QString());
    EXPECT_EQ(values.count(QStringLiteral("text")), 0u);

    // Choice: the default until chosen.
    const ToolFormField &choice = named(fields, "choice");
    EXPECT_EQ(choiceFieldValue(values, choice), QStringLiteral("b"));
    // An array cannot name an option, so reading falls back to the default as if nothing were
    // stored.
    values["choice"] = JSONValue(JSONValue::Array());
    EXPECT_EQ(choiceFieldValue(values, choice), QStringLiteral("b"));
    setChoiceFieldValue(values, choice, QStringLiteral("a"));
    EXPECT_EQ(values["choice"], JSONValue("a"));

    // Numbers: read strictly, integers rounded half away from zero, sent as JSON numbers.
    const ToolFormField &count = named(fields, "count");
    const ToolFormField &ratio = named(fields, "ratio");
    EXPECT_EQ(numberFieldValue(values, count), 7) << "a default text that reads";
    EXPECT_EQ(numberFieldValue(values, named(fields, "level")), 0) << "a default text that does not";
    EXPECT_EQ(numberFieldValue(values, ratio), 0);
    // The default of count is 7, so a result of 7 means the stored value was refused. A text with
    // a leading space, a unit or "nan" is refused, and so is the bool true. 3.5 comes back
    // unrounded although the field is an integer, since rounding belongs to the setter.
    const std::pair<const char *, double> stored[] = {{R"("12")", 12}, {R"(" 12")", 7}, {R"("12px")", 7}, {R"("nan")", 7}, {"true", 7}, {"3.5", 3.5}};
    for (const auto &[value, read] : stored) {
        // Parsed as JSON so that the quoted entries are stored as texts, while true and 3.5 are
        // stored as a bool and a number.
        values["count"] = JSONValue::parse(QByteArray(value));
        EXPECT_EQ(numberFieldValue(values, count), read) << value;
    }
    // Halves move away from zero: 2.5 becomes 3 and -0.5 becomes -1. -0.4 must become a plain 0,
    // though rounding a double would give negative zero.
    const std::pair<double, double> rounding[] = {{2.5, 3}, {-2.5, -3}, {-0.5, -1}, {2.4, 2}, {-0.4, 0}};
    for (const auto &[entered, kept] : rounding) {
        setNumberFieldValue(values, count, entered);
        EXPECT_EQ(values["count"], JSONValue(kept)) << entered;
        // Negative zero equals zero when doubles are compared, so the equality check may not
        // notice it. The serialized text shows the sign.
        EXPECT_FALSE(values["count"].serialized().startsWith("-0"));
    }
    setNumberFieldValue(values, ratio, 0.25);
    EXPECT_EQ(values["ratio"], JSONValue(0.25));
    // JSON has no notation for infinity. The entry is ignored and the earlier 0.25 stays; it is
    // neither cleared nor replaced.
    setNumberFieldValue(values, ratio, std::numeric_limits<double>::infinity());
    EXPECT_EQ(values["ratio"], JSONValue(0.25)) << "a number that is not finite is not stored";

    // Multiple choice: option order, unknown values dropped, none chosen removes the value.
    const ToolFormField &tags = named(fields, "tags");
    // With nothing stored, the selection is the default.
    EXPECT_EQ(multiChoiceSelection(values, tags), QStringList{"c"});
    // The first toggle starts from the default selection, not from an empty one, so "c" is kept.
    // "a" is added last but stored first, because options keep the order of the schema.
    toggleMultiChoice(values, tags, QStringLiteral("a"));
    EXPECT_EQ(values["tags"], strings({"a", "c"}));
    toggleMultiChoice(values, tags, QStringLiteral("a"));
    toggleMultiChoice(values, tags, QStringLiteral("c"));
    EXPECT_EQ(values.count(QStringLiteral("tags")), 0u);
    // "x" is not an option. The next toggle writes the selection anew from the known options,
    // which drops "x" and leaves "b" with the added "c".
    values["tags"] = strings({"x", "b"});
    toggleMultiChoice(values, tags, QStringLiteral("c"));
    EXPECT_EQ(values["tags"], strings({"b", "c"}));

    // Toggles: off until stored, whatever the default; stored as a bool and never removed.
    const ToolFormField &loud = named(fields, "loud");
    // The schema's default is true, yet a toggle with no stored value reads as off.
    EXPECT_FALSE(toggleFieldValue(values, loud));
    // Turning a toggle off stores false, unlike an emptied text or multiple choice, which loses
    // its entry.
    setToggleFieldValue(values, loud, false);
    EXPECT_EQ(values["loud"], JSONValue(false));
}

TEST(ToolFormValues, QuoteKeysAndStrictNumbers)
{
    // The same five entries listed in two different orders, with one value of each JSON type used
    // in the key, so the key must not depend on how the parameters were built.
    const JSONValue::Object one{{"b", JSONValue(2)}, {"a", JSONValue("x")}, {"c", JSONValue(true)}, {"d", strings({"p"})}, {"e", JSONValue()}};
    const JSONValue::Object other{{"e", JSONValue()}, {"d", strings({"p"})}, {"c", JSONValue(true)}, {"a", JSONValue("x")}, {"b", JSONValue(2)}};
    EXPECT_EQ(quoteKey(one, QStringLiteral("tool.t")), quoteKey(other, QStringLiteral("tool.t")));
    // The key is name=value pairs in name order joined by "&", then "|" and the id. Texts stand
    // bare, while arrays and null are written as JSON.
    EXPECT_EQ(quoteKey(one, QStringLiteral("tool.t")), QStringLiteral(R"(a=x&b=2&c=true&d=["p"]&e=null|tool.t)"));
    // The id is part of the key, so a tool and an effect given equal parameters do not share a
    // quote.
    EXPECT_NE(quoteKey(one, QStringLiteral("tool.t")), quoteKey(one, QStringLiteral("effect.t")));
    EXPECT_EQ(quoteKey({}, QStringLiteral("effect.melt")), QStringLiteral("|effect.melt"));
    // Only the content of a nested array differs, which must still change the key.
    JSONValue::Object changed = one;
    changed["d"] = strings({"p", "q"});
    EXPECT_NE(quoteKey(one, QStringLiteral("tool.t")), quoteKey(changed, QStringLiteral("tool.t")));

    EXPECT_EQ(strictNumber(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(strictNumber(QStringLiteral("-3e2")), -300);
    // The whole text has to be a number, with no space on either side and a point as the decimal
    // mark. "nan" and "inf" are listed because Qt's own conversion accepts both.
    for (const char *text : {"", " 1", "\t1", "1 ", "1x", "1,5", "nan", "inf"})
        EXPECT_FALSE(strictNumber(QString::fromLatin1(text))) << text;
    // The null character is put in through QChar because a char literal would end at it, and the
    // case would then only repeat the empty text.
    EXPECT_FALSE(strictNumber(QString(QChar(u'\0')) + QStringLiteral("1")));
}

TEST(ToolFormValues, ASheetStartsFromDefaultsThenThePresetThenThePrefill)
{
    // The default provider is "other", so a result of "sync" can only have come from the preset.
    const auto fields = fieldsOf(R"({"properties":{
        "provider":{"enum":["sync","other"],"default":"other"}, "quality":{"enum":["low","high"],"default":"low"},
        "video_url":{"type":"string"}}})");
    const struct {
        const char *name;
        // Holds the tool's id, or no value for an effect.
        std::optional<QString> tool;
        JSONValue::Object prefill;
        ToolFormValues expected;
    } cases[] = {
        {"another tool: its defaults", QStringLiteral("upscale"), {},
            {{"provider", JSONValue("other")}, {"quality", JSONValue("low")}}},
        {"the lip sync tool's preset", QStringLiteral("lip_sync"), {},
            {{"provider", JSONValue("sync")}, {"quality", JSONValue("low")}}},
        {"a prefill wins over the preset; names of no field stay out", QStringLiteral("lip_sync"),
            {{"provider", JSONValue("other")}, {"video_url", JSONValue("https://c.example/a.mp4")}, {"stray", JSONValue(1)}},
            {{"provider", JSONValue("other")}, {"quality", JSONValue("low")}, {"video_url", JSONValue("https://c.example/a.mp4")}}},
        {"an effect has no preset", std::nullopt, {}, {{"provider", JSONValue("other")}, {"quality", JSONValue("low")}}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // In the prefill case provider starts as "other", the preset makes it "sync" and the
        // prefill sets it back to "other". quality keeps its default, video_url is added, and
        // stray is dropped because no field has that name.
        EXPECT_EQ(seededToolRunValues(fields, testCase.tool, testCase.prefill), testCase.expected);
    }
}

TEST(ToolFormValues, AVoiceListedForALanguageGoesWhenTheLanguageChangesNotWhenItIsFirstChosen)
{
    // voice takes its options from a source, and its x-show-when names language and style. Those
    // two controllers make up the key compared below.
    const auto fields = fieldsOf(R"({"properties":{
        "language":{"enum":["en","de"]}, "style":{"enum":["calm","bright"]},
        "voice":{"type":"string","x-options-from":"list_voices","x-show-when":{"language":["en","de"],"style":["calm","bright"]}},
        "text":{"type":"string"}}})");
    ToolFormValues values{{"voice", JSONValue("narrator")}, {"text", JSONValue("Hello")}};
    // Controllers without a value stay in the key with an empty text. voice and text are absent
    // from it because neither is a controller.
    EXPECT_EQ(optionSourceKey(fields, values), QStringLiteral("language=&style="));

    // A first choice: no controlling field had a value, so the prefilled voice stays.
    const QString none = optionSourceKey(fields, values);
    // The old key is taken before this change, and that order matters: clearedOptionSourcedValues
    // compares the key it is given with the one the current values yield.
    values["language"] = JSONValue("en");
    EXPECT_EQ(optionSourceKey(fields, values), QStringLiteral("language=en&style="));
    EXPECT_FALSE(clearedOptionSourcedValues(none, fields, values));

    // From one language to another: the voice goes, the rest stays.
    const QString english = optionSourceKey(fields, values);
    values["language"] = JSONValue("de");
    // The result is a changed set of values, or nothing when there is no value to clear. Here the
    // key went from language=en to language=de, so the voice listed for the old language is
    // dropped.
    const auto cleared = clearedOptionSourcedValues(english, fields, values);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*cleared, (ToolFormValues{{"language", JSONValue("de")}, {"text", JSONValue("Hello")}}));

    // An object value has no text; a form without option-sourced fields has an empty key and clears nothing.
    values["style"] = JSONValue::object({});
    EXPECT_EQ(optionSourceKey(fields, values), QStringLiteral("language=de&style="));
    const auto plain = fieldsOf(R"({"properties":{"language":{"enum":["en","de"]}}})");
    EXPECT_EQ(optionSourceKey(plain, values), QString());
    EXPECT_FALSE(clearedOptionSourcedValues(QString(), plain, values));
}

TEST(ToolFormValues, AVoiceFieldListsTheProviderItsConditionsChoose)
{
    // provider offers "openai", but the condition on voice allows only the other two, which makes
    // it possible to choose a provider that the voice field cannot list. The default "minimax" is
    // the second allowed one, so it can be told from the fallback.
    const auto fields = fieldsOf(R"({"properties":{
        "provider":{"enum":["elevenlabs","minimax","openai"],"default":"minimax"},
        "voice":{"type":"string","x-options-from":"list_voices","x-show-when":{"provider":["elevenlabs","minimax"]}},
        "plain":{"type":"string","x-options-from":"list_voices"},
        "caption":{"type":"string"}}})");
    const ToolFormField &voice = named(fields, "voice");
    EXPECT_TRUE(isVoiceField(voice));
    EXPECT_FALSE(isVoiceField(named(fields, "caption")));
    const struct {
        ToolFormValues values;
        const char *provider;
    } cases[] = {
        {{}, "minimax"},                                           // the controlling field's default
        {{{"provider", JSONValue("elevenlabs")}}, "elevenlabs"},   // its value
        {{{"provider", JSONValue("openai")}}, "elevenlabs"},       // a value the condition does not allow
    };
    // "openai" leads to "elevenlabs" and not to the field's default "minimax": once a value is
    // stored, the default no longer takes part, even if that value is not allowed.
    for (const auto &each : cases)
        EXPECT_EQ(voiceFieldProvider(voice, fields, each.values), QString::fromLatin1(each.provider)) << each.provider;
    EXPECT_EQ(voiceFieldProvider(named(fields, "plain"), fields, {}), QStringLiteral("elevenlabs")) << "no conditions";
}

TEST(ToolFormValues, AFileOrTextAChoiceHidesIsNamedWithTheChoiceThatHidesIt)
{
    // Not const, because a second field named style is added at the end. deep_photo hangs on sub,
    // which itself hangs on mode, so a field can be hidden by a controller that is hidden too.
    auto fields = fieldsOf(R"({"x-order":["mode","sub"],"properties":{
        "mode":{"enum":["fast","studio"],"default":"fast"},
        "sub":{"enum":["plain","deep"],"x-show-when":{"mode":"studio"}},
        "style":{"type":"string","format":"uri","x-media":"image","x-show-when":{"mode":"studio"}},
        "clips":{"type":"array","items":{"type":"string","x-media":"video"},"x-show-when":{"mode":"studio"}},
        "caption":{"type":"string","default":"hello","x-show-when":{"mode":"studio"}},
        "strength":{"type":"number","x-show-when":{"mode":"studio"}},
        "loop":{"type":"boolean","x-show-when":{"mode":"studio"}},
        "voice":{"type":"string","x-options-from":"list_voices","x-show-when":{"mode":"studio"}},
        "deep_photo":{"type":"string","format":"uri","x-media":"image","x-show-when":{"sub":"deep"}}}})");
    // The rows below need these kinds. x-media on the property gives a single file, and x-media on
    // its items gives a list; if the parser disagreed, the later failures would be misleading.
    ASSERT_EQ(named(fields, "style").kind, ToolFormField::Kind::media);
    ASSERT_EQ(named(fields, "clips").kind, ToolFormField::Kind::mediaList);
    const QString photo = QStringLiteral("https://media.vemaris.test/uploads/u1/photo.png");
    const JSONValue clips = strings({"https://media.vemaris.test/uploads/u2/a.mp4", "https://media.vemaris.test/uploads/u3/b.mp4"});

    // One set of values and the inputs expected to be reported as kept out.
    struct Row {
        const char *what;
        ToolFormValues values;
        // "name:file,file<controller,controller" for each input kept out, in form order.
        QStringList unsent;
    };
    // Files and typed texts are reported when hidden. Numbers, toggles, choices and voices are
    // not, even with a stored value. A text equal to its default, a blank text and an empty list
    // also count as nothing given.
    const Row rows[] = {
        {"a file shown goes", {{"mode", JSONValue("studio")}, {"style", JSONValue(photo)}}, {}},
        {"a file the choice hides", {{"mode", JSONValue("fast")}, {"style", JSONValue(photo)}}, {"style:photo.png<mode"}},
        {"hidden by the default", {{"style", JSONValue(photo)}}, {"style:photo.png<mode"}},
        {"every file of a list", {{"mode", JSONValue("fast")}, {"clips", clips}}, {"clips:a.mp4,b.mp4<mode"}},
        {"an empty list is no input", {{"mode", JSONValue("fast")}, {"clips", JSONValue(JSONValue::Array())}}, {}},
        {"a typed text", {{"mode", JSONValue("fast")}, {"caption", JSONValue("my words")}}, {"caption:<mode"}},
        {"a text left at its default is no one's", {{"mode", JSONValue("fast")}, {"caption", JSONValue("hello")}}, {}},
        {"a blank text is none", {{"mode", JSONValue("fast")}, {"caption", JSONValue("  ")}}, {}},
        {"settings follow the schema alone",
            {{"mode", JSONValue("fast")}, {"strength", JSONValue(0.7)}, {"loop", JSONValue(true)}, {"sub", JSONValue("deep")},
                {"voice", JSONValue("v-1")}},
            {}},
        {"a field hidden by a hidden field: no shown choice to say it under",
            {{"mode", JSONValue("fast")}, {"deep_photo", JSONValue(photo)}}, {"deep_photo:photo.png<"}},
        {"a field hidden by a shown field's other choice",
            {{"mode", JSONValue("studio")}, {"sub", JSONValue("plain")}, {"deep_photo", JSONValue(photo)}},
            {"deep_photo:photo.png<sub"}},
        {"chosen back, it goes",
            {{"mode", JSONValue("studio")}, {"sub", JSONValue("deep")}, {"deep_photo", JSONValue(photo)}, {"clips", clips}}, {}},
    };
    for (const Row &row : rows) {
        QStringList found;
        // Flattens each input to one text. Two hidden clips give "clips:a.mp4,b.mp4<mode", a text
        // has no files and gives "caption:<mode", and deep_photo under a hidden sub ends at "<"
        // because only controllers that show are named.
        for (const UnsentToolInput &input : unsentHiddenInputs(row.values, fields))
            found.append(input.field.name + u':' + input.files.join(u',') + u'<' + input.controllers.join(u','));
        // Joined into one text, so the order of the inputs counts and a failure prints both lists
        // readably.
        EXPECT_EQ(found.join(u' '), row.unsent.join(u' ')) << row.what;
        // What is named is exactly what the call leaves out of what the person gave.
        const JSONValue::Object sent = toolRunParameters(row.values, fields);
        // Ties the two functions together: an input reported as unsent must not appear in the
        // parameters built from the same values.
        for (const UnsentToolInput &input : unsentHiddenInputs(row.values, fields))
            EXPECT_EQ(sent.count(input.field.name), 0u) << row.what;
    }

    // A second field of the same name that shows sends the value: nothing is kept out.
    ToolFormField fastStyle = named(fields, "style");
    // This copy shows in "fast" while the original shows in "studio", so exactly one of the two
    // fields named style is visible for either mode.
    fastStyle.showWhen = {{QStringLiteral("mode"), QStringList{QStringLiteral("fast")}}};
    // Growing the vector can move its elements, which would invalidate references from named.
    // fastStyle is a copy and is not affected.
    fields.push_back(fastStyle);
    const ToolFormValues both{{"mode", JSONValue("fast")}, {"style", JSONValue(photo)}};
    // The original style field is hidden here and has a file stored, but the value is still sent
    // under that name by the copy, so reporting it as kept out would be false.
    EXPECT_TRUE(unsentHiddenInputs(both, fields).empty());
    EXPECT_EQ(toolRunParameters(both, fields).count(QStringLiteral("style")), 1u);
}
