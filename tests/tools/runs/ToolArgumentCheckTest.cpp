// Values checked against their JSON Schema before another service's tool is run: faults at any depth named by their
// path in the program's words, valid values passing, schemas the validator cannot read checking nothing; and the line
// that names an object's members.
#include "Tessary/tools/runs/ToolArgumentCheck.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

const char kPerson[] = R"({"type":"object","required":["name","age"],"properties":{
    "name":{"type":"string"},"age":{"type":"number"},"nickname":{"type":["string","null"]}}})";

} // namespace

TEST(ToolArgumentCheck, FaultsAtAnyDepthAreNamedByTheirPath)
{
    struct Case {
        const char *schema;
        const char *value;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {kPerson, R"({"name":"Ana","age":34})", {}},
        {kPerson, R"({"name":"Ana","age":34,"nickname":null})", {}},
        {kPerson, R"({"name":"Ana","age":"34"})", {QStringLiteral("age must be a number.")}},
        {kPerson, R"({"name":"Ana"})", {QStringLiteral("Needs its member “age”.")}},
        {kPerson, R"({"name":"Ana","age":34,"nickname":5})", {QStringLiteral("nickname must be a text or null.")}},
        {R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})", R"([[1,2],[3]])", {}},
        {R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})", R"([[1,"x"]])",
            {QStringLiteral("[1][2] must be a number.")}},
        {R"({"type":"object","properties":{"people":{"type":"array","items":)" "{\"type\":\"object\",\"required\":[\"name\"],\"properties\":{\"name\":{\"type\":\"string\"}}}}}}",
            R"({"people":[{"name":"Ana"},{}]})", {QStringLiteral("people[2] needs its member “name”.")}},
        {R"({"type":"object","properties":{"size":{"type":"integer","enum":[1,2]}}})", R"({"size":3})",
            {QStringLiteral("size must be one of the values the tool names.")}},
        // A reference to another document cannot be read here: the server judges.
        {R"({"$ref":"https://schemas.example.com/person.json"})", R"({"age":"34"})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<QString> texts;
        for (const ToolArgumentFault &fault : checkToolArgument(JSONValue::parse(c.schema), JSONValue::parse(c.value)))
            texts.push_back(fault.text());
        EXPECT_EQ(texts, c.texts);
    }
}

// Each constraint a tool's schema may set is said in the program's words with the bound the schema names, never in
// the validator's own ("Failed to match regex …", "greater than or equal to 0.000000").
TEST(ToolArgumentCheck, EachConstraintIsSaidInTheProgramsWordsWithItsBound)
{
    struct Case {
        const char *schema;
        const char *value;
        const char *problem;
    };
    const Case cases[] = {
        {R"({"type":"string","pattern":"^[a-z]+$"})", R"("Ab1")", "must match the pattern ^[a-z]+$"},
        {R"({"type":"number","minimum":0})", "-1", "must be at least 0"},
        {R"({"type":"number","minimum":0.5})", "0.25", "must be at least 0.5"},
        {R"({"type":"number","exclusiveMinimum":0})", "0", "must be more than 0"},
        {R"({"type":"number","maximum":10})", "11", "must be at most 10"},
        {R"({"type":"number","exclusiveMaximum":10})", "10", "must be less than 10"},
        {R"({"type":"number","multipleOf":5})", "12", "must be a multiple of 5"},
        {R"({"type":"string","minLength":3})", R"("ab")", "must be at least 3 characters long"},
        {R"({"type":"string","maxLength":2})", R"("abc")", "must be at most 2 characters long"},
        {R"({"type":"array","minItems":2})", "[1]", "must hold at least 2 items"},
        {R"({"type":"array","maxItems":1})", "[1,2]", "must hold at most 1 item"},
        {R"({"type":"array","uniqueItems":true})", "[1,1]", "must not hold the same item twice"},
        {R"({"type":"object","maxProperties":1})", R"({"a":1,"b":2})", "must have at most 1 member"},
        {R"({"const":"on"})", R"("off")", "must be the value the tool names"},
        // A bound inside a nullable union is found in its choice.
        {R"({"anyOf":[{"type":"number","minimum":1},{"type":"null"}]})", "0", "must be at least 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        const JSONValue schema = JSONValue::parse(QByteArray(QByteArray(R"({"type":"object","properties":{"value":)") + c.schema + "}}"));
        const JSONValue value = JSONValue::parse(QByteArray(QByteArray(R"({"value":)") + c.value + "}"));
        const std::vector<ToolArgumentFault> faults = checkToolArgument(schema, value);
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults.front().text(), QStringLiteral("value ") + QString::fromUtf8(c.problem) + u'.');
        for (const ToolArgumentFault &fault : faults) {
            EXPECT_FALSE(fault.problem.contains(QLatin1String("Failed"))) << qPrintable(fault.problem);
            EXPECT_FALSE(fault.problem.contains(QLatin1String("000000"))) << qPrintable(fault.problem);
        }
    }
}

// The members in the order the schema writes them (those it was not told of after them, by name), the needed ones
// marked where they stand.
TEST(ToolArgumentCheck, TheMembersLineKeepsTheWrittenOrderAndMarksTheNeededOnes)
{
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(kPerson)),
        QStringLiteral("Members: age (needed), name (needed), nickname"));
    const QStringList written{QStringLiteral("nickname"), QStringLiteral("name")};
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(kPerson), written),
        QStringLiteral("Members: nickname, name (needed), age (needed)"));
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(QByteArray(R"({"type":"array","items":)" + QByteArray(kPerson) + "}")), written),
        QStringLiteral("Members: nickname, name (needed), age (needed)"));
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(R"({"type":"array","items":{"type":"number"}})")), QString());
}
