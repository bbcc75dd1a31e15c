/*
 * Pins down how integers and finite numbers are read from JSON values, whether they arrive as JSON
 * numbers or as numeric text. Each table row is parsed by the support header's json() and passed
 * to the reader, and the result is compared with an optional, where nullopt means the value is
 * refused. Infinities and NaN cannot be written as JSON numbers, so the last checks build an
 * object by hand and go through the overloads that take an object and a key.
 */
#include "Tessary/storyboard/data/StoryboardReading.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessary {
namespace {

using test::json;

// Integers are read anywhere in the signed 64-bit range. JSON numbers arrive as doubles, so beyond 2^53 they read as
// the double the parser kept; numeric texts of whole numbers keep every digit.
TEST(StoryboardReading, IntegersCoverTheSigned64BitRange)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    // Fractions are cut towards zero, so 7.9 gives 7 and -7.9 gives -7. Text must be the number
    // alone: a leading space or trailing newline refuses it, while a leading plus is accepted.
    struct Case {
        const char *json;
        std::optional<qint64> expected;
    } cases[] = {
        {"7", 7},
        {"7.9", 7},
        {"-7.9", -7},
        {R"("12")", 12},
        {R"("+12")", 12},
        {R"("-12")", -12},
        {R"("7.9")", 7},
        {"9007199254740992", Q_INT64_C(9007199254740992)},
        {"9007199254740994", Q_INT64_C(9007199254740994)},
        {"4611686018427387904", Q_INT64_C(4611686018427387904)}, // 2^62
        {"9223372036854774784", Q_INT64_C(9223372036854774784)}, // the largest double below 2^63
        {"-9223372036854775808", smallest},
        {R"("9007199254740993")", Q_INT64_C(9007199254740993)},
        {R"("9223372036854775807")", largest},
        {R"("-9223372036854775808")", smallest},
        {"9223372036854775808", std::nullopt}, // 2^63
        {"-9223372036854777856", std::nullopt}, // the first double below -2^63
        {R"("9223372036854775808")", std::nullopt},
        {R"("-9223372036854775809")", std::nullopt},
        {"1e300", std::nullopt},
        {R"("1e300")", std::nullopt},
        {R"("inf")", std::nullopt},
        {R"("nan")", std::nullopt},
        {R"(" 12")", std::nullopt},
        {R"("12\n")", std::nullopt},
        {R"("-")", std::nullopt},
        {R"("")", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    // Comparing optionals keeps a refusal distinct from a value of 0.
    for (const Case &c : cases)
        EXPECT_EQ(storyboardjson::integer(json(c.json)), c.expected) << c.json;
}

// Text that overflows a double, such as "1e999", is refused rather than read as infinity.
TEST(StoryboardReading, NumbersAreFinite)
{
    struct Case {
        const char *json;
        std::optional<double> expected;
    } cases[] = {
        {"2.5", 2.5},
        {R"("2.5")", 2.5},
        {"-1e300", -1e300},
        {R"("nan")", std::nullopt},
        {R"("NaN")", std::nullopt},
        {R"("inf")", std::nullopt},
        {R"("-infinity")", std::nullopt},
        {R"("1e999")", std::nullopt},
        {R"("-1e999")", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storyboardjson::number(json(c.json)), c.expected) << c.json;
    const JSONValue::Object object{{QStringLiteral("n"), JSONValue(std::numeric_limits<double>::quiet_NaN())},
                                   {QStringLiteral("i"), JSONValue(-std::numeric_limits<double>::infinity())}};
    // EXPECT_FALSE tests that the optional is empty, not that the number is zero.
    EXPECT_FALSE(storyboardjson::number(object, u"n"));
    EXPECT_FALSE(storyboardjson::number(object, u"i"));
    EXPECT_FALSE(storyboardjson::integer(object, u"n"));
}

} // namespace
} // namespace tessary
