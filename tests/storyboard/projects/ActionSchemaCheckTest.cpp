// The action schema check: a table of schemas and parameters, and the nesting limit.
#include "Tessary/storyboard/projects/ActionSchemaCheck.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Accepts a schema of any JSON shape, including the "[]" row, so the check itself has to refuse a
// schema that is not an object.
JSONValue schemaJSON(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

// The text must hold a JSON object at its top level, because the result of asObject() is
// dereferenced directly. Each row of the table keeps to this.
JSONValue::Object parametersJSON(const QString &json)
{
    // Returned by value, so the object outlives the temporary JSONValue it is read from.
    return *JSONValue::parse(json.toUtf8()).asObject();
}

} // namespace

// The rows pin down rules that are easy to break. A null value counts as missing even when its
// type is "null", additionalProperties does not let unknown keys in, and a "required" or "enum"
// that is not an array is ignored. A bound given as text works when it reads as a number: minimum
// "1" refuses 0, while "one" and " 1" set no bound.
TEST(ActionSchemaCheck, FollowsTheStrictSubsetOfJSONSchema)
{
    // Three scalar values, one for each letter. They just fit maxLength 3, and the row that
    // appends a fourth is refused.
    const QString precomposed = QStringLiteral("\u00e9\u00e9\u00e9");
    // Two visible letters made of four scalar values, a plain e and a combining accent each time.
    // With maxLength 3 this is refused, where counting visible letters would give 2 and accept it.
    const QString decomposed = QStringLiteral("e\u0301e\u0301");
    // The emoji row separates scalar values from UTF-16 units: U+1F600 takes two units in a
    // QString but is one scalar value, so it fits maxLength 1.
    struct Case {
        // Handed to the parser as bytes, so a non-ASCII schema has to be UTF-8 here. The enum row
        // with the precomposed accent depends on that.
        const char *schema;
        // A QString, so that the string rows can be put together from the two accented texts
        // above.
        QString parameters;
        bool matches;
    } cases[] = {
        // The schema's own shape.
        {R"({"type": "object"})", "{}", false},
        {R"({"properties": []})", "{}", false},
        {"{}", "{}", false},
        {"[]", "{}", false},
        {R"({"properties": {}})", "{}", true},
        {R"({"properties": {}})", R"({"a": 1})", false},
        {R"({"properties": {"a": {"type": "number"}}, "additionalProperties": true})", R"({"a": 1, "b": 2})", false},
        // required
        {R"({"properties": {"a": {"type": "number"}}, "required": ["a"]})", "{}", false},
        {R"({"properties": {"a": {"type": "number"}}, "required": ["a"]})", R"({"a": null})", false},
        {R"({"properties": {"a": {"type": "null"}}, "required": ["a"]})", R"({"a": null})", false},
        {R"({"properties": {"7": {"type": "number"}}, "required": [7]})", R"({"7": 1})", true},
        {R"({"properties": {"true": {"type": "number"}}, "required": [true]})", R"({"true": 1})", true},
        {R"({"properties": {"a": {"type": "number"}}, "required": [{}]})", R"({"a": 1})", false},
        {R"({"properties": {"a": {"type": "number"}}, "required": "a"})", "{}", true},
        // Property schemas, enum and type.
        {R"({"properties": {"a": {}}})", R"({"a": 1})", false},
        {R"({"properties": {"a": "number"}})", R"({"a": 1})", false},
        {R"({"properties": {"a": {"enum": ["x"]}}})", R"({"a": "x"})", false},
        {R"({"properties": {"a": {"type": "string", "enum": ["x", "y"]}}})", R"({"a": "y"})", true},
        {R"({"properties": {"a": {"type": "string", "enum": ["x", "y"]}}})", R"({"a": "z"})", false},
        {R"({"properties": {"a": {"type": "string", "enum": "x"}}})", R"({"a": "z"})", true},
        {R"({"properties": {"a": {"type": ["string", "null"]}}})", R"({"a": "z"})", false},
        {R"({"properties": {"a": {"type": "null"}}})", R"({"a": null})", false},
        {R"({"properties": {"a": {"type": "boolean"}}})", R"({"a": false})", true},
        {R"({"properties": {"a": {"type": "boolean"}}})", R"({"a": 0})", false},
        // Numbers and their bounds.
        {R"({"properties": {"a": {"type": "integer"}}})", R"({"a": 3})", true},
        {R"({"properties": {"a": {"type": "integer"}}})", R"({"a": 3.0})", true},
        {R"({"properties": {"a": {"type": "integer"}}})", R"({"a": 3.5})", false},
        {R"({"properties": {"a": {"type": "number"}}})", R"({"a": 3.5})", true},
        {R"({"properties": {"a": {"type": "number"}}})", R"({"a": "3"})", false},
        {R"({"properties": {"a": {"type": "integer", "minimum": 1, "maximum": 10}}})", R"({"a": 1})", true},
        {R"({"properties": {"a": {"type": "integer", "minimum": 1, "maximum": 10}}})", R"({"a": 10})", true},
        {R"({"properties": {"a": {"type": "integer", "minimum": 1, "maximum": 10}}})", R"({"a": 0})", false},
        {R"({"properties": {"a": {"type": "integer", "minimum": 1, "maximum": 10}}})", R"({"a": 11})", false},
        {R"({"properties": {"a": {"type": "integer", "minimum": "1"}}})", R"({"a": 0})", false},
        {R"({"properties": {"a": {"type": "integer", "minimum": "one"}}})", R"({"a": 0})", true},
        {R"({"properties": {"a": {"type": "integer", "minimum": " 1"}}})", R"({"a": 0})", true},
        // Strings count Unicode scalar values; canonically equivalent enum strings are equal.
        {R"({"properties": {"a": {"type": "string", "maxLength": 3}}})", u"{\"a\": \"" + precomposed + u"\"}", true},
        {R"({"properties": {"a": {"type": "string", "maxLength": 3}}})", u"{\"a\": \"" + precomposed + u"\u00e9\"}", false},
        {R"({"properties": {"a": {"type": "string", "maxLength": 3}}})", u"{\"a\": \"" + decomposed + u"\"}", false},
        {R"({"properties": {"a": {"type": "string", "maxLength": 1}}})", QStringLiteral("{\"a\": \"\U0001F600\"}"), true},
        {"{\"properties\": {\"a\": {\"type\": \"string\", \"enum\": [\"caf\u00e9\"]}}}", QStringLiteral("{\"a\": \"cafe\u0301\"}"), true},
        // Arrays.
        {R"({"properties": {"a": {"type": "array", "minItems": 1}}})", R"({"a": []})", false},
        {R"({"properties": {"a": {"type": "array", "maxItems": 2}}})", R"({"a": [1, 2, 3]})", false},
        {R"({"properties": {"a": {"type": "array", "items": {"type": "string"}}}})", R"({"a": ["x", "y"]})", true},
        {R"({"properties": {"a": {"type": "array", "items": {"type": "string"}}}})", R"({"a": ["x", 1]})", false},
        {R"({"properties": {"a": {"type": "array", "items": {}}}})", R"({"a": [1]})", false},
        {R"({"properties": {"a": {"type": "array", "items": {}}}})", R"({"a": []})", true},
        {R"({"properties": {"a": {"type": "array", "items": [{"type": "string"}]}}})", R"({"a": ["x"]})", false},
        // Nested objects follow the rules from the start.
        {R"({"properties": {"a": {"type": "object"}}})", R"({"a": {}})", false},
        {R"({"properties": {"a": {"type": "object", "properties": {"b": {"type": "string"}}, "required": ["b"]}}})",
            R"({"a": {"b": "x"}})", true},
        {R"({"properties": {"a": {"type": "object", "properties": {"b": {"type": "string"}}, "required": ["b"]}}})",
            R"({"a": {}})", false},
        {R"({"properties": {"a": {"type": "object", "properties": {"b": {"type": "string"}}}}})", R"({"a": {"c": 1}})", false},
    };
    for (const auto &c : cases) {
        // EXPECT_EQ on two bools would not tell which row failed, so the trace carries both texts.
        // The two-argument arg() fills both places at once, so nothing inside the schema text can
        // be taken for a place marker.
        SCOPED_TRACE(QStringLiteral("%1 against %2").arg(QString::fromUtf8(c.schema), c.parameters).toStdString());
        // The parameters come first and the schema second.
        EXPECT_EQ(parametersMatch(parametersJSON(c.parameters), schemaJSON(c.schema)), c.matches);
    }
}

// Value and schema agree in type at each depth, so a false answer can come from the depth alone.
// The object that holds "a" is not among the counted levels: nested(32) puts 32 arrays between the
// property and its string.
TEST(ActionSchemaCheck, StopsBeyondThirtyTwoNestedLevels)
{
    // Arrays nested `levels` deep in the value and in the schema's items.
    const auto nested = [](int levels) {
        // The innermost pair matches by itself, which makes nested(0) a plain string property.
        QString schema = QStringLiteral(R"({"type": "string"})");
        QString value = QStringLiteral(R"("x")");
        // Both texts are wrapped in the same pass and so keep equal depth. After two passes the
        // value is [["x"]] and the schema an array of arrays of strings.
        for (int level = 0; level < levels; ++level) {
            schema = QStringLiteral(R"({"type": "array", "items": %1})").arg(schema);
            value = u'[' + value + u']';
        }
        // The schema is first in the pair, while parametersMatch takes the value first, so the
        // calls below pass the two bindings in reverse order.
        return std::pair{JSONValue::parse(QStringLiteral(R"({"properties": {"a": %1}})").arg(schema).toUtf8()),
            parametersJSON(QStringLiteral(R"({"a": %1})").arg(value))};
    };
    // The deepest nesting that is still accepted.
    const auto [within, withinValue] = nested(32);
    EXPECT_TRUE(parametersMatch(withinValue, within));
    // One more array of the same kind turns the answer to false, which fixes the limit between 32
    // and 33.
    const auto [beyond, beyondValue] = nested(33);
    EXPECT_FALSE(parametersMatch(beyondValue, beyond));
    // A hostile depth ends quietly instead of exhausting the stack.
    const auto [hostile, hostileValue] = nested(600);
    // The texts must also get through JSONValue::parse first, since parametersJSON needs an object
    // to dereference. The refusal tested here is the check's own.
    EXPECT_FALSE(parametersMatch(hostileValue, hostile));
}
