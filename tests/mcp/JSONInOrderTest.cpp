// JSON written in an order of its own: the members of each object as a text wrote them (read back from that text)
// or as a form gives them, any others after them by name; the values themselves as JSONValue writes them.
#include "Tessary/mcp/JSONInOrder.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(JSONInOrder, MembersFollowTheOrderWrittenAtEveryDepthAndTheRestFollowByName)
{
    const QByteArray written = R"({"zone": "north", "area": {"zest": 1, "acid": [{"mode": true, "lime": null}]}, "mode": 2.5})";
    const std::map<QString, QStringList> orders = memberOrdersAsWritten(written);
    EXPECT_EQ(orders.at(QString()), (QStringList{QStringLiteral("zone"), QStringLiteral("area"), QStringLiteral("mode")}));
    EXPECT_EQ(orders.at(QStringLiteral("/area/acid/0")), (QStringList{QStringLiteral("mode"), QStringLiteral("lime")}));
    const JSONValue value = JSONValue::parse(written);
    EXPECT_EQ(compactJSONInOrder(value, orders),
        QByteArray(R"({"zone":"north","area":{"zest":1,"acid":[{"mode":true,"lime":null}]},"mode":2.5})"));
    EXPECT_EQ(prettyJSONInOrder(value, orders, MemberColon::attached),
        QStringLiteral("{\n  \"zone\": \"north\",\n  \"area\": {\n    \"zest\": 1,\n    \"acid\": [\n      {\n"
                       "        \"mode\": true,\n        \"lime\": null\n      }\n    ]\n  },\n  \"mode\": 2.5\n}"));
    // An order naming some members only, or none: those it names first, the others sorted; no order, all sorted.
    EXPECT_EQ(compactJSONInOrder(value, {{QString(), {QStringLiteral("mode"), QStringLiteral("gone")}}}),
        QByteArray(R"({"mode":2.5,"area":{"acid":[{"lime":null,"mode":true}],"zest":1},"zone":"north"})"));
    EXPECT_EQ(compactJSONInOrder(value, {}), value.serialized());
    EXPECT_TRUE(memberOrdersAsWritten("not json").empty());
    // A member written twice stands where it was written last, as the value keeps its last writing.
    EXPECT_EQ(memberOrdersAsWritten(R"({"b": 1, "a": 2, "c": 0, "b": 3})").at(QString()),
        (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));

    // The orders of a value inside another, by places within it (a schema's default, say).
    const std::map<QString, QStringList> within = ordersWithin(orders, QStringLiteral("/area"));
    EXPECT_EQ(within.at(QString()), (QStringList{QStringLiteral("zest"), QStringLiteral("acid")}));
    EXPECT_EQ(within.at(QStringLiteral("/acid/0")), (QStringList{QStringLiteral("mode"), QStringLiteral("lime")}));
    EXPECT_EQ(within.size(), 2u);
    EXPECT_TRUE(ordersWithin(orders, QStringLiteral("/are")).empty()) << "a place is whole names";
}

// A value given under a schema takes the schema's written order at every depth it reaches: a property, a list's
// items, the branches a schema combines and a schema its document defines; objects it says nothing of stay by name.
TEST(JSONInOrder, AValueTakesTheOrderItsSchemaWritesAtEveryDepth)
{
    const struct {
        const char *name;
        QByteArray schema;
        QByteArray value;
        QByteArray inOrder;
    } cases[] = {
        {"nested properties",
         R"({"type":"object","properties":{"zone":{"type":"string"},"person":{"type":"object",
             "properties":{"name":{"type":"string"},"age":{"type":"number"}}}}})",
         R"({"person":{"age":34,"name":"Ana"},"zone":"north"})", R"({"zone":"north","person":{"name":"Ana","age":34}})"},
        {"a list's items",
         R"({"type":"object","properties":{"stops":{"type":"array","items":{"type":"object",
             "properties":{"town":{},"day":{}}}}}})",
         R"({"stops":[{"day":1,"town":"Oban"},{"day":2,"town":"Mull"}]})",
         R"({"stops":[{"town":"Oban","day":1},{"town":"Mull","day":2}]})"},
        {"a nullable object in anyOf",
         R"({"properties":{"owner":{"anyOf":[{"type":"null"},{"type":"object","properties":{"surname":{},"given":{}}}]}}})",
         R"({"owner":{"given":"Ana","surname":"Sousa"}})", R"({"owner":{"surname":"Sousa","given":"Ana"}})"},
        {"allOf branches in turn",
         R"({"allOf":[{"properties":{"title":{}}},{"properties":{"body":{},"author":{}}}]})",
         R"({"author":"A","body":"B","title":"T"})", R"({"title":"T","body":"B","author":"A"})"},
        {"a schema of its own document",
         R"({"$defs":{"point":{"properties":{"y":{},"x":{}}}},"properties":{"from":{"$ref":"#/$defs/point"},
             "to":{"$ref":"#/$defs/point"}}})",
         R"({"to":{"x":3,"y":4},"from":{"x":1,"y":2}})", R"({"from":{"y":2,"x":1},"to":{"y":4,"x":3}})"},
        {"a schema that refers to itself",
         R"({"properties":{"label":{},"child":{"$ref":"#"}}})",
         R"({"child":{"child":{"label":"c"},"label":"b"},"label":"a"})",
         R"({"label":"a","child":{"label":"b","child":{"label":"c"}}})"},
        {"what the schema does not name, after it by name",
         R"({"properties":{"zone":{},"person":{"properties":{"name":{}}}}})",
         R"({"extra":{"b":1,"a":2},"person":{"nick":"A","name":"Ana"},"zone":"n"})",
         R"({"zone":"n","person":{"name":"Ana","nick":"A"},"extra":{"a":2,"b":1}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const JSONValue schema = JSONValue::parse(c.schema);
        const JSONValue value = JSONValue::parse(c.value);
        const std::map<QString, QStringList> orders = schemaOrdersOfValue(value, schema, memberOrdersAsWritten(c.schema));
        EXPECT_EQ(compactJSONInOrder(value, orders), c.inOrder);
    }
    EXPECT_TRUE(schemaOrdersOfValue(JSONValue::parse(R"({"b":1,"a":2})"), JSONValue::parse("true"), {}).empty());
}
