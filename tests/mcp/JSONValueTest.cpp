/*
 * Checks JSONValue from both ends: text is read into values, values are compared, hashed, looked
 * into, merged and converted, and the result is written out again and re-read. The tests are
 * mostly tables of rows run through one loop, with SCOPED_TRACE naming the failing row. Expected
 * values are built with the C++ constructors, so reader and constructors check each other, and
 * equality, which nearly every test leans on, has a table of its own. Tests that depend on number
 * formatting fix the default QLocale first, because it is state shared by the whole process. The
 * last test covers the conversions from double to integer types.
 */
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/mcp/JSONValue.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QLocale>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace tessary;

namespace {

// Neither value can come from JSON text, so tests that need one build it from a double. A NaN
// differs even from itself, which is why results holding one are checked with isnan or
// EXPECT_FALSE and not with EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Reads up to the first zero byte, as QByteArray does with a plain C string. A text that is not
// JSON makes this throw JSONDecodeError, which the refusal tests rely on.
JSONValue parsed(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

// Keeps the display locale fixed for the duration of a test.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // Member initialisers run before the constructor body, so this default-constructed QLocale
    // captures the default that was in force before setDefault replaces it. The destructor then
    // puts that one back. Scopes opened one after the other in a test unwind in reverse order, so
    // each restores what it found.
    QLocale m_previous;
};

} // namespace

TEST(JSONValue, ReadsEveryKindIncludingTopLevelScalars)
{
    struct Case {
        const char *text;
        JSONValue expected;
    } cases[] = {
        {"true", JSONValue(true)},
        {"false", JSONValue(false)},
        {"1", JSONValue(1)},
        {"-0.5e1", JSONValue(-5.0)},
        {"\"1\"", JSONValue("1")},
        {"null", JSONValue()},
        {" \n[1, \"x\", null, {}] ", JSONValue::array({1, "x", nullptr, JSONValue(JSONValue::Object{})})},
        {"{\"a\":{\"b\":[true]}}", JSONValue::object({{"a", JSONValue::object({{"b", JSONValue::array({true})}})}})},
        {"\"caf\\u00e9 \\ud83d\\ude00 /\"", JSONValue(QStringLiteral("café 😀 /"))},
        {"18446744073709551615", JSONValue(18446744073709551615.0)},
        // Beyond 64 bits: still a number, with the precision a double has.
        {"123456789012345678901234567890", JSONValue(123456789012345678901234567890.0)},
        {"[123456789012345678901234567890]", JSONValue::array({123456789012345678901234567890.0})},
        {"{\"a\":1,\"a\":2}", JSONValue::object({{"a", 2}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const JSONValue value = parsed(c.text);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(value.kind(), c.expected.kind());
    }
    EXPECT_TRUE(parsed("true").isBool());
    EXPECT_TRUE(parsed("1").isNumber());
    EXPECT_TRUE(parsed("\"1\"").isString());
}

TEST(JSONValue, RefusesTextThatIsNotOneJSONValue)
{
    const char *cases[] = {"", "   ", "1,2", "[1,]", "{\"a\"}", "tru", "'x'", "[1] [2]", "1e400", "\"\\ud800\"",
                           "\xff", "{\"a\":1", "NaN", "123456789012345678901234567890,1", "1],[2"};
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        // The two entry points must refuse the same texts: parse by throwing, tryParse by
        // returning an empty optional.
        EXPECT_THROW(parsed(text), JSONDecodeError);
        EXPECT_FALSE(JSONValue::tryParse(QByteArray(text)).has_value());
    }
    EXPECT_THROW(JSONValue::parse(QByteArray()), JSONDecodeError); // a null buffer, as from an empty QString

    // Hostile nesting is refused by both readers instead of exhausting the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(JSONValue::parse(deep), JSONDecodeError);
    // The same refusal with a number past 64 bits at the centre, so that the depth limit also
    // holds for texts whose numbers need the less common treatment.
    const QByteArray deepWithHugeNumber = QByteArray(5000, '[') + "123456789012345678901234567890" + QByteArray(5000, ']');
    EXPECT_THROW(JSONValue::parse(deepWithHugeNumber), JSONDecodeError);
    EXPECT_THROW(json::parseWithQtJson(deep), JSONDecodeError);
    // Depth alone is no error: 500 levels round the same number must still read. Together with the
    // refusal at 5000 levels this brackets the limit, so a change of limit has to stay between the
    // two.
    const QByteArray nested = QByteArray(500, '[') + "123456789012345678901234567890" + QByteArray(500, ']');
    EXPECT_TRUE(JSONValue::parse(nested).isArray());
}

TEST(JSONValue, QtAndSimdjsonReadersAgree)
{
    const QByteArray documents[] = {
        "{\"id\":\"A\",\"size\":1024,\"ratio\":0.5,\"tags\":[\"x\",\"y\"],\"meta\":{\"ok\":true,\"none\":null}}",
        "[-0, 1e-7, 1.5e300, \"\\t\\\"q\\\"\"]",
        "\"plain\"",
        "42",
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.toStdString());
        // Calls each reader by name, so a difference shows up whichever of them JSONValue::parse
        // would use. The sign of -0 is not covered here, because 0 and -0 compare equal.
        EXPECT_EQ(json::parseWithSimdjson(document), json::parseWithQtJson(document));
    }
    EXPECT_THROW(json::parseWithQtJson("1,2"), JSONDecodeError);
}

TEST(JSONValue, EqualityAndHashFollowTheValue)
{
    const JSONValue ab = parsed("{\"a\":1,\"b\":[1,2]}");
    const JSONValue ba = JSONValue::object({{"b", JSONValue::array({1, 2})}, {"a", 1}});
    // The same visible letter as one code unit (U+00E9) and as two (e followed by the combining
    // accent U+0301). QString's own comparison finds them different, so both equality and hash of
    // a JSONValue must bring text and member names to a common form first.
    const QString composed = QStringLiteral("\u00e9");
    const QString decomposed = QStringLiteral("e\u0301");
    struct Case {
        const char *name;
        JSONValue left;
        JSONValue right;
        bool equal;
    } cases[] = {
        {"bool true vs number 1", true, 1, false},
        {"number 1 vs string 1", 1, "1", false},
        {"bool true vs string true", true, "true", false},
        {"reordered objects", ab, ba, true},
        {"arrays in other order", JSONValue::array({1, 2}), JSONValue::array({2, 1}), false},
        {"arrays of other length", JSONValue::array({1}), JSONValue::array({1, 1}), false},
        {"0 and -0", 0.0, -0.0, true},
        {"null and null", nullptr, JSONValue(), true},
        {"null and empty string", nullptr, "", false},
        {"null and empty object", nullptr, JSONValue(JSONValue::Object{}), false},
        {"null and empty array", nullptr, JSONValue(JSONValue::Array{}), false},
        {"composed and decomposed text", composed, decomposed, true},
        {"keys in composed and decomposed form", JSONValue::object({{composed, 1}}),
         JSONValue::object({{decomposed, 1}}), true},
        {"different texts", "e", composed, false},
        {"object member differs", JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 2}}), false},
        {"object key differs", JSONValue::object({{"a", 1}}), JSONValue::object({{"b", 1}}), false},
        {"int and double of one value", JSONValue(qint64(3)), 3.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared in both directions, since an equality that looks at the left operand's kind or
        // size first could be right one way only.
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
        if (c.equal) {
            // Equal values must have equal hashes, or a hash container would search the wrong
            // bucket and miss the entry. The seed 7 checks that this holds for a seeded hash too,
            // not just the default one. Unequal values may collide, so nothing is asked of them.
            EXPECT_EQ(qHash(c.left), qHash(c.right));
            EXPECT_EQ(qHash(c.left, 7), qHash(c.right, 7));
            EXPECT_EQ(std::hash<JSONValue>()(c.left), std::hash<JSONValue>()(c.right));
        }
    }
    EXPECT_FALSE(JSONValue(kNaN) == JSONValue(kNaN));
    // One NaN makes the whole list unequal to itself, so the rule for numbers carries through
    // containers.
    EXPECT_FALSE(JSONValue::array({kNaN}) == JSONValue::array({kNaN}));

    // Usable as a key of both Qt's and the standard hash containers.
    QHash<JSONValue, int> table;
    // Stored under the parsed object and found under the one built with its members in the other
    // order, which needs hash and equality to agree.
    table.insert(ab, 1);
    EXPECT_EQ(table.value(ba), 1);
    // Four insertions leave two entries: the two spellings of the accented letter fall together,
    // and so do 0.0 and -0.0.
    std::unordered_set<JSONValue> set{JSONValue(composed), JSONValue(decomposed), JSONValue(0.0), JSONValue(-0.0)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(JSONObject, KeepsMembersUniqueAndInNameOrderWhateverTheOrderOfChanges)
{
    // A list with a repeated name keeps the first, as a map built from it would.
    JSONValue::Object object{{QStringLiteral("b"), JSONValue(1)},
                             {QStringLiteral("a"), JSONValue(2)},
                             {QStringLiteral("b"), JSONValue(3)}};
    // The list above leaves a=2 and b=1. From here the object goes through c=4 added, A=5 added, a
    // kept at 2, b replaced by 7 and c erased, which ends at A=5, a=2, b=7. The count returned by
    // erase tells whether the name was there.
    object[QStringLiteral("c")] = JSONValue(4);
    object.emplace_hint(object.end(), QStringLiteral("A"), JSONValue(5)); // a wrong hint still lands in order
    object.emplace_hint(object.begin(), QStringLiteral("a"), JSONValue(6)); // an existing name is left alone
    object.insert_or_assign(QStringLiteral("b"), JSONValue(7));
    EXPECT_EQ(object.erase(QStringLiteral("missing")), 0u);
    EXPECT_EQ(object.erase(QStringLiteral("c")), 1u);

    QStringList names;
    for (const auto &[name, value] : object)
        names << name + u'=' + value.plainText().value_or(QString());
    // Upper-case A comes first because U+0041 is less than U+0061. Names are ordered by their
    // characters without folding case, so "A" and "a" stay two separate members.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A=5"), QStringLiteral("a=2"), QStringLiteral("b=7")}));
    EXPECT_TRUE(object.contains(QStringView(u"A")));
    EXPECT_EQ(object.find(QStringLiteral("z")), object.end());
    // Unlike JSONValue::at, which gives a null value for something missing, the object's own at
    // throws.
    EXPECT_THROW((void)object.at(QStringLiteral("z")), std::out_of_range);
    EXPECT_EQ(JSONValue(object), JSONValue::parse(R"({"b":7,"a":2,"A":5})"));
}

TEST(JSONValue, CopiesAreIndependentValues)
{
    JSONValue original = JSONValue::object({{"a", 1}});
    JSONValue copy = original;
    // deepMerged returns a new value and the assignment replaces only this variable. Should copies
    // share storage, the merge must not write into it, or the copy would turn into {"a":2} as
    // well.
    original = original.deepMerged(JSONValue::object({{"a", 2}}));
    EXPECT_EQ(copy, JSONValue::object({{"a", 1}}));
    EXPECT_EQ(original, JSONValue::object({{"a", 2}}));
}

TEST(JSONValue, AccessorsGiveSharedNullWhenMissing)
{
    const JSONValue value = parsed("{\"list\":[10,\"x\"],\"n\":null}");
    EXPECT_EQ(value["list"].at(0), JSONValue(10));
    EXPECT_EQ(value["list"].at(1).asString(), QStringLiteral("x"));
    // Lookups never fail: an index past the end, a negative index, a name under a missing member
    // and an index into an object all give null. This is what lets callers chain lookups without a
    // check at every step.
    EXPECT_TRUE(value["list"].at(2).isNull());
    EXPECT_TRUE(value["list"].at(-1).isNull());
    EXPECT_TRUE(value["missing"]["deeper"].isNull());
    EXPECT_TRUE(value.at(0).isNull());
    // find is the way to tell a member that is present with the value null (non-null pointer) from
    // one that is absent (nullptr); operator[] gives a null value for both. On a value that is not
    // an object it returns nullptr.
    EXPECT_NE(value.find(u"n"), nullptr);
    EXPECT_EQ(value.find(u"missing"), nullptr);
    EXPECT_EQ(JSONValue(1).find(u"n"), nullptr);
    EXPECT_EQ(value.asArray(), nullptr);
    // The as... accessors do not convert: the string "1" is no number and the number 1 is no bool.
    EXPECT_FALSE(value["n"].asString().has_value());
    EXPECT_FALSE(JSONValue("1").asNumber().has_value());
    EXPECT_FALSE(JSONValue(1).asBool().has_value());
}

TEST(JSONValue, DeepMergedLetsTheOverlayWinOutsideObjects)
{
    // Merging descends only where both sides hold an object. In the first row "a" is an object on
    // both sides, so x=1 survives and y becomes 5, while b and c are carried over. Lists are
    // replaced whole, [1] with [2] giving [2]. A null in the overlay is stored as null and does
    // not remove the member, unlike in JSON Merge Patch.
    struct Case {
        const char *base;
        const char *overlay;
        const char *expected;
    } cases[] = {
        {R"({"a":{"x":1,"y":2},"b":3})", R"({"a":{"y":5},"c":4})", R"({"a":{"x":1,"y":5},"b":3,"c":4})"},
        {R"({"a":[1]})", R"({"a":[2]})", R"({"a":[2]})"},
        {R"({"a":1})", R"("x")", R"("x")"},
        {R"("x")", R"({"a":1})", R"({"a":1})"},
        {R"({"a":{"b":{"c":1,"d":2}}})", R"({"a":{"b":{"d":null}}})", R"({"a":{"b":{"c":1,"d":null}}})"},
        {R"({"a":{"b":1}})", R"({"a":5})", R"({"a":5})"},
        {R"({"a":1})", R"({})", R"({"a":1})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.overlay);
        EXPECT_EQ(parsed(c.base).deepMerged(parsed(c.overlay)), parsed(c.expected));
    }
}

TEST(JSONValue, DoubleValueReadsStrictlyByCRules)
{
    // The whole string has to be a C number: 0x1p3 is 1 times 2^3, so 8, and inf is accepted. C's
    // strtod would skip leading blanks and stop at the first foreign character, so the rows with
    // blanks, "12abc" and "12", a zero character and "3" make sure neither happens. A bool is not
    // taken as 1 or 0.
    struct Case {
        JSONValue value;
        std::optional<double> expected;
    } cases[] = {
        {12.5, 12.5},
        {"12.5", 12.5},
        {"1e3", 1000.0},
        {"-7", -7.0},
        {"+7", 7.0},
        {".5", 0.5},
        {"0x1p3", 8.0},
        {"0X1A", 26.0},
        {"inf", kInf},
        {"-Infinity", -kInf},
        {" 12", std::nullopt},
        {"\t12", std::nullopt},
        {"\n12", std::nullopt},
        {"12 ", std::nullopt},
        {"12\n", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {QString(QStringLiteral("12") + QChar(0) + QStringLiteral("3")), std::nullopt},
        {"１２", std::nullopt}, // full-width digits are not C digits
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {JSONValue::array({1}), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.prettyJSONText().toStdString());
        EXPECT_EQ(c.value.doubleValue(), c.expected);
    }
    // Kept out of the table because an optional holding NaN does not compare equal to another one.
    EXPECT_TRUE(std::isnan(*JSONValue("nan").doubleValue()));
    // The decimal point stays "." whatever the display locale says.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(JSONValue("2.5").doubleValue(), 2.5);
    EXPECT_EQ(JSONValue("2,5").doubleValue(), std::nullopt);
}

TEST(JSONValue, StringValueIsTheDisplayFormAndPlainTextThePlainForm)
{
    // The display form depends on the default locale, so the expected "1,234.5" holds only with
    // this one set.
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        // Strings, numbers and bools have both forms, and for numbers the two differ in grouping:
        // 12345 shows as "12,345" but is plain "12345". Null, lists and objects have neither,
        // which is an empty optional and not an empty string.
        JSONValue value;
        std::optional<QString> display;
        std::optional<QString> plain;
    } cases[] = {
        {"x", QStringLiteral("x"), QStringLiteral("x")},
        {3, QStringLiteral("3"), QStringLiteral("3")},
        {1234.5, QStringLiteral("1,234.5"), QStringLiteral("1234.5")},
        {12345, QStringLiteral("12,345"), QStringLiteral("12345")},
        {-0.25, QStringLiteral("-0.25"), QStringLiteral("-0.25")},
        {false, QStringLiteral("false"), QStringLiteral("false")},
        {true, QStringLiteral("true"), QStringLiteral("true")},
        {nullptr, std::nullopt, std::nullopt},
        {JSONValue::array({1}), std::nullopt, std::nullopt},
        {JSONValue::object({{"a", 1}}), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.prettyJSONText().toStdString());
        EXPECT_EQ(c.value.stringValue(), c.display);
        EXPECT_EQ(c.value.plainText(), c.plain);
    }
    // Changes the default a second time within the test: the display form must follow it, with
    // point and comma swapped, while the plain form stays as it was.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(JSONValue(1234.5).stringValue(), QStringLiteral("1.234,5"));
    EXPECT_EQ(JSONValue(1234.5).plainText(), QStringLiteral("1234.5"));
    EXPECT_EQ(JSONValue(12345).plainText(), QStringLiteral("12345"));
}

TEST(JSONValue, WritesCompactJSONAndRefusesNonFiniteNumbers)
{
    struct Case {
        JSONValue value;
        const char *expected;
    } cases[] = {
        {5, "5"},
        {5.0, "5"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {-2.5e-7, "-2.5e-07"},
        {1e21, "1e+21"},
        {"a\"b\\c/d\n\t\x01", R"("a\"b\\c/d\n\t\u0001")"},
        {QStringLiteral("é😀"), "\"\xc3\xa9\xf0\x9f\x98\x80\""},
        {QString(QChar(0xD800)), "\"\xef\xbf\xbd\""}, // a lone surrogate becomes U+FFFD
        {true, "true"},
        {nullptr, "null"},
        {JSONValue(JSONValue::Object{}), "{}"},
        {JSONValue(JSONValue::Array{}), "[]"},
        {JSONValue::object({{"b", 1}, {"a", JSONValue::array({true, nullptr})}}), R"({"a":[true,null],"b":1})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const QByteArray written = c.value.serialized();
        EXPECT_EQ(written, QByteArray(c.expected));
        // The lone surrogate was replaced on writing, so reading it back gives U+FFFD and not the
        // original string. For -0.0 the check still holds, since "0" reads as a value equal to it.
        if (!c.value.isString() || !c.value.asString()->contains(QChar(0xD800))) {
            EXPECT_EQ(JSONValue::parse(written), c.value); // reads back as the same value
        }
    }
    // JSON has no spelling for these numbers. The last value hides its NaN two levels down, so the
    // error must come out of the nested write and not leave a partial text.
    for (const JSONValue &bad : {JSONValue(kNaN), JSONValue(kInf), JSONValue(-kInf),
                                 JSONValue::object({{"deep", JSONValue::array({1, kNaN})}})}) {
        EXPECT_THROW((void)bad.serialized(), JSONEncodeError);
    }
    // Qt's JSON classes write a NaN as null, which would silently read back as another value, so
    // this writer has to raise the error too.
    EXPECT_THROW((void)json::writeWithQtJson(JSONValue::array({kNaN})), JSONEncodeError);
}

TEST(JSONValue, ExtremeNumbersRoundTrip)
{
    // Numbers that suffer first from too few digits. 0.1 + 0.2 needs 17 significant digits, the
    // largest double would overflow if its text were rounded up, and 9007199254740993 is 2^53 + 1,
    // which the literal itself already rounds to 2^53.
    for (const double number : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), 9007199254740993.0, -1e300, 0.1 + 0.2}) {
        const JSONValue value(number);
        EXPECT_EQ(JSONValue::parse(value.serialized()), value) << value.serialized().toStdString();
    }
}

TEST(JSONValue, PrettyTextSortsMembersAndKeepsSlashes)
{
    const JSONValue value = JSONValue::object({{"b", 1}, {"a", "x/y"}, {"c", JSONValue::array({JSONValue::object({})})}});
    const QString pretty = value.prettyJSONText();
    // "b" was given first, so "a" standing earlier in the text shows the sorting.
    EXPECT_LT(pretty.indexOf(QStringLiteral("\"a\"")), pretty.indexOf(QStringLiteral("\"b\"")));
    EXPECT_TRUE(pretty.contains(QStringLiteral("\"x/y\"")));
    EXPECT_TRUE(pretty.contains(QLatin1Char('\n')));
    EXPECT_EQ(JSONValue::parse(pretty.toUtf8()), value);
    // A value that cannot be written still has a readable rendering.
    const QString debug = JSONValue::object({{"n", kNaN}}).prettyJSONText();
    // serialized() throws for such a value; this rendering must not, so it can be used for
    // messages about any value.
    EXPECT_TRUE(debug.contains(QStringLiteral("nan")));
}

TEST(JSONNumbers, CheckedConversionsNeverCastOutOfRange)
{
    // Up to this size a double represents each integer exactly; above it, neighbouring integers
    // start to share one double.
    const double big = 9007199254740992.0; // 2^53
    struct Case {
        double value;
        // Whole numbers only, so 5.5 gives nothing. 2^53 is accepted and 2^54 refused, although a
        // qint64 could hold both.
        std::optional<qint64> integer;
        std::optional<int> smallInt;
        // Drops the fraction towards zero, 5.5 to 5 and -5.5 to -5, within the same bounds as the
        // checked form.
        std::optional<qint64> truncated;
    } cases[] = {
        {5, 5, 5, 5},
        {-5, -5, -5, -5},
        {5.5, std::nullopt, std::nullopt, 5},
        {-5.5, std::nullopt, std::nullopt, -5},
        {big, qint64(big), std::nullopt, qint64(big)},
        {-big, -qint64(big), std::nullopt, -qint64(big)},
        {big * 2, std::nullopt, std::nullopt, std::nullopt},
        {2147483647.0, 2147483647, 2147483647, 2147483647},
        {2147483648.0, 2147483648LL, std::nullopt, 2147483648LL},
        {-2147483648.0, -2147483648LL, std::numeric_limits<int>::min(), -2147483648LL},
        {1e300, std::nullopt, std::nullopt, std::nullopt},
        {kNaN, std::nullopt, std::nullopt, std::nullopt},
        {kInf, std::nullopt, std::nullopt, std::nullopt},
        {-kInf, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The range has to be tested before the cast, because in C++ converting a double that does
        // not fit the integer type is undefined behaviour, and NaN and the infinities never fit.
        // For int the edges are exact: 2147483647 and -2147483648 pass, 2147483648 does not.
        EXPECT_EQ(checkedInteger(c.value), c.integer);
        EXPECT_EQ(checkedInt(c.value), c.smallInt);
        EXPECT_EQ(truncatedInteger(c.value), c.truncated);
    }
}
