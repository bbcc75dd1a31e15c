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

TEST(ToolArgumentCheck, TheMembersLineNamesTheNeededOnesFirst)
{
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(kPerson)),
        QStringLiteral("Members: age (needed), name (needed), nickname"));
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(QByteArray(R"({"type":"array","items":)" + QByteArray(kPerson) + "}"))),
        QStringLiteral("Members: age (needed), name (needed), nickname"));
    EXPECT_EQ(toolSchemaMembersText(JSONValue::parse(R"({"type":"array","items":{"type":"number"}})")), QString());
}
