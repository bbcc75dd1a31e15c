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

    // The orders of a value inside another, by places within it (a schema's default, say).
    const std::map<QString, QStringList> within = ordersWithin(orders, QStringLiteral("/area"));
    EXPECT_EQ(within.at(QString()), (QStringList{QStringLiteral("zest"), QStringLiteral("acid")}));
    EXPECT_EQ(within.at(QStringLiteral("/acid/0")), (QStringList{QStringLiteral("mode"), QStringLiteral("lime")}));
    EXPECT_EQ(within.size(), 2u);
    EXPECT_TRUE(ordersWithin(orders, QStringLiteral("/are")).empty()) << "a place is whole names";
}
