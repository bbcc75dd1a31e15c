// The reading rules every general chat reader shares: text, id, number, whole number, flag and date forms, text
// lists and https-only media lists.
#include "Tessary/chat/core/ChatReading.h"
#include "tests/chat/core/ChatTestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;
namespace gc = tessary::GeneralChat;

// The id form is the narrower of the two: a value that has an id here has the same text form,
// while a fraction, a flag or a number that is too large has text but no id.
TEST(ChatReading, TextAndIdFormsArePlainInEveryLocale)
{
    // The locale has to be in force before the first conversion, and the ASSERT below proves that
    // it is: were 12345 still shown without a dot, the rows further down could pass without
    // testing anything.
    const DefaultLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // The display form would group the digits; ids, statuses and choices go back to the service.
    ASSERT_EQ(JSONValue(12345).stringValue(), QStringLiteral("12.345"));

    // An expected nullopt means that the value has no such form, which is not the same as an empty
    // string: JSONValue(QString()) reads as an empty text and an empty id.
    struct Case {
        JSONValue value;
        std::optional<QString> text;
        std::optional<QString> id;
    };
    // Whole numbers are ids up to 2^53 (9007199254740992), the end of the range in which a double
    // holds each integer exactly. 2^54 (18014398509481984) still has a text but is refused as an
    // id, since neighbouring integers there share one double and two ids could become the same.
    const Case cases[] = {
        {JSONValue(QStringLiteral("abc")), QStringLiteral("abc"), QStringLiteral("abc")},
        {JSONValue(QString()), QString(), QString()},
        {JSONValue(12345), QStringLiteral("12345"), QStringLiteral("12345")},
        {JSONValue(-7), QStringLiteral("-7"), QStringLiteral("-7")},
        {JSONValue(2.5), QStringLiteral("2.5"), std::nullopt},
        {JSONValue(1e300), QStringLiteral("1e+300"), std::nullopt},
        {JSONValue(9007199254740992.0), QStringLiteral("9007199254740992"), QStringLiteral("9007199254740992")},
        {JSONValue(18014398509481984.0), QStringLiteral("18014398509481984"), std::nullopt},
        {JSONValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt, std::nullopt},
        {JSONValue(std::numeric_limits<double>::infinity()), std::nullopt, std::nullopt},
        // A flag is no id.
        {JSONValue(true), QStringLiteral("true"), std::nullopt},
        {JSONValue(false), QStringLiteral("false"), std::nullopt},
        {JSONValue(), std::nullopt, std::nullopt},
        {json(R"({"a": 1})"), std::nullopt, std::nullopt},
        {json(R"([1])"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.prettyJSONText().toStdString());
        EXPECT_EQ(gc::text(&c.value), c.text);
        EXPECT_EQ(gc::idText(&c.value), c.id);
    }
    // A null pointer stands for a missing member, so callers can pass a lookup result on without
    // checking it first.
    EXPECT_EQ(gc::text(nullptr), std::nullopt);
    EXPECT_EQ(gc::idText(nullptr), std::nullopt);
}

TEST(ChatReading, NumbersFlagsAndWholeNumbers)
{
    struct Case {
        JSONValue value;
        std::optional<double> number;
        std::optional<qint64> whole;
    };
    // Whole numbers are cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2. A string
    // counts if the complete string is a finite number, so "1e3" gives 1000, while " 3", "3 cr"
    // and "1e999" (too large for a double) give nothing. 1e300 is a valid number but does not fit
    // a qint64, so its whole form alone is missing.
    const Case cases[] = {
        {JSONValue(2.9), 2.9, 2},
        {JSONValue(-2.9), -2.9, -2},
        {JSONValue(QStringLiteral("3")), 3.0, 3},
        {JSONValue(QStringLiteral("45.9")), 45.9, 45},
        {JSONValue(QStringLiteral("1e3")), 1000.0, 1000},
        {JSONValue(QStringLiteral(" 3")), std::nullopt, std::nullopt},
        {JSONValue(QStringLiteral("3 cr")), std::nullopt, std::nullopt},
        {JSONValue(QStringLiteral("n/a")), std::nullopt, std::nullopt},
        {JSONValue(QStringLiteral("nan")), std::nullopt, std::nullopt},
        {JSONValue(QStringLiteral("1e999")), std::nullopt, std::nullopt},
        {JSONValue(1e300), 1e300, std::nullopt},
        {JSONValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt, std::nullopt},
        {JSONValue(true), std::nullopt, std::nullopt},
        {json("[3]"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.prettyJSONText().toStdString());
        EXPECT_EQ(gc::number(&c.value), c.number);
        EXPECT_EQ(gc::wholeNumber(&c.value), c.whole);
    }

    // A flag is set by the JSON value true alone. The string "true" and the number 1 read as
    // false, just like a missing member, so a caller cannot tell "no" from "absent".
    const auto object = *json(R"({"yes": true, "text": "true", "one": 1, "no": false})").asObject();
    EXPECT_TRUE(gc::flag(object, u"yes"));
    EXPECT_FALSE(gc::flag(object, u"text"));
    EXPECT_FALSE(gc::flag(object, u"one"));
    EXPECT_FALSE(gc::flag(object, u"no"));
    EXPECT_FALSE(gc::flag(object, u"missing"));
}

TEST(ChatReading, DatesTextsAndLists)
{
    const auto object = *json(R"({"fraction": "2026-02-03T18:20:00.125Z", "whole": "2026-02-03T18:20:00Z",
        "offset": "2026-02-03T19:20:00+01:00", "bad": "2026-02-30T00:00:00Z", "local": "2026-02-03T18:20:00",
        "number": 5, "empty": "", "blank": " \n\t", "padded": "  x ",
        "list": ["a", 2, true, null, {"b": 1}, ["c"], ""], "notList": "a"})").asObject();
    // The expected instant is 18:20:00 UTC. "19:20:00+01:00" names the same instant, and
    // QDateTime's equality compares instants, so the offset row holds whatever time zone the
    // result carries.
    const QDateTime whole(QDate(2026, 2, 3), QTime(18, 20), QTimeZone::utc());
    EXPECT_EQ(gc::date(object, u"fraction"), whole.addMSecs(125));
    EXPECT_EQ(gc::date(object, u"whole"), whole);
    EXPECT_EQ(gc::date(object, u"offset"), whole);
    // February 30 is refused, not rolled over to March 2.
    EXPECT_EQ(gc::date(object, u"bad"), std::nullopt);
    EXPECT_EQ(gc::date(object, u"local"), std::nullopt); // without a zone it would move with the machine's clock
    EXPECT_EQ(gc::date(object, u"number"), std::nullopt);
    EXPECT_EQ(gc::date(object, u"missing"), std::nullopt);

    // The two readers differ on whitespace alone: nonEmptyText accepts " \n\t", nonBlankText does
    // not.
    EXPECT_EQ(gc::nonEmptyText(u"empty", object), std::nullopt);
    EXPECT_EQ(gc::nonEmptyText(u"blank", object), QStringLiteral(" \n\t"));
    EXPECT_EQ(gc::nonBlankText(u"blank", object), std::nullopt);
    EXPECT_EQ(gc::nonBlankText(u"padded", object), QStringLiteral("  x ")); // not trimmed
    // The number goes through the text form first, so 5 arrives as "5" and is not rejected for its
    // type.
    EXPECT_EQ(gc::nonEmptyText(u"number", object), QStringLiteral("5"));

    // Of the seven entries four remain: scalars in their text form, including the empty string.
    // Null, the object and the nested array have no text form and are dropped without a
    // placeholder, so positions in the result do not match positions in the source.
    EXPECT_EQ(gc::textList(gc::member(object, u"list")),
        (QStringList{QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("true"), QString()}));
    // A lone string is not taken for a list of one entry.
    EXPECT_TRUE(gc::textList(gc::member(object, u"notList")).isEmpty());
    EXPECT_TRUE(gc::textList(nullptr).isEmpty());
}

TEST(ChatReading, MediaListsKeepOnlyHttps)
{
    // An entry may be a string or an object with a "url" member; "link" is not looked at, and a
    // nested array is not searched. "https:no-host" has the right scheme but is dropped because it
    // names no host.
    const JSONValue images = json(R"(["https://m.example/a.png", {"url": "https://m.example/b.png"},
        "http://m.example/c.png", {"url": "ftp://m.example/d.png"}, {"link": "https://m.example/e.png"},
        "HTTPS://m.example/f.png", "https://m.example/a.png", "file:///etc/passwd", "data:image/png;base64,AA==",
        "https:no-host", 7, null, ["https://m.example/g.png"]])");
    const std::vector<QUrl> expected{QUrl(QStringLiteral("https://m.example/a.png")),
        QUrl(QStringLiteral("https://m.example/b.png")), QUrl(QStringLiteral("HTTPS://m.example/f.png")),
        QUrl(QStringLiteral("https://m.example/a.png"))};
    EXPECT_EQ(gc::mediaURLs(&images), expected);
    const JSONValue notArray = json(R"("https://m.example/a.png")");
    EXPECT_TRUE(gc::mediaURLs(&notArray).empty());
    EXPECT_TRUE(gc::mediaURLs(nullptr).empty());
}
