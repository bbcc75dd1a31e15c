/*
 * Pins the exact text and values that the conversions for UUIDs, dates, numbers, graphemes and
 * trimming must give, mostly by running tables of inputs beside their expected results. The tests
 * do not depend on one another. The one state they share is the process-wide default locale, which
 * the number test changes and puts back before it ends.
 */
#include "Tessary/platform/TextForms.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace tessary;

TEST(TextForms, UUIDTextIsUpperCaseWithoutBraces)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    EXPECT_EQ(uuidText(uuid), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    // A fresh value cannot be compared with a fixed text, so only its form is checked: 32 hex
    // digits and 4 hyphens make 36 characters.
    const QString fresh = newUUIDText();
    EXPECT_EQ(fresh, fresh.toUpper());
    EXPECT_EQ(fresh.size(), 36);
}

// Only the hyphenated 8-4-4-4-12 form passes, in upper, lower or mixed case. The last check ends
// in U+0661, whose low byte 0x61 is the letter a: a parser that cut UTF-16 units down to bytes
// would accept it.
TEST(TextForms, ParseUUIDAcceptsEitherCaseOnly)
{
    // The refused rows sit close to valid ones: ':' follows '9' and 'G' follows 'F' in ASCII,
    // which catches a range test that is off by one. The literal with \xE9 is split because the
    // escape would otherwise swallow the E5F after it.
    struct Case { const char *text; bool ok; } cases[] = {
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", false},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", false},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93:C-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", false},
        {"E621E1F8C-36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5 ", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E\xE9" "E5F", false},
        {"0123abcd-ef45-6789-ABCD-EF0123456789", true},
        {"", false},
    };
    for (const auto &c : cases) {
        // Read from UTF-16 and from Latin-1 (how the library's reader hands over a plain text), the same either way.
        const QString text = QString::fromLatin1(c.text);
        const auto parsed = parseUUID(text);
        const auto parsedFromLatin1 = parseUUID(QLatin1StringView(c.text));
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        // Comparing the optionals covers the refused rows as well, since two empty ones are equal.
        EXPECT_EQ(parsedFromLatin1, parsed) << c.text;
        if (c.ok) {
            EXPECT_EQ(uuidText(*parsed), text.toUpper());
            EXPECT_EQ(*parsed, QUuid::fromString(text));
        }
    }
    // A digit outside Latin-1 in UTF-16.
    EXPECT_FALSE(parseUUID(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5\u0661")));
}

TEST(TextForms, ReferenceDateRoundTrip)
{
    const QDateTime epoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(referenceSeconds(epoch2001), 0.0);
    EXPECT_EQ(dateFromReferenceSeconds(0), epoch2001);
    // The 250 ms are a quarter of a second, which a double holds exactly, so the round trip can be
    // compared for equality.
    const QDateTime later(QDate(2026, 12, 16), QTime(19, 47, 54, 250), Qt::UTC);
    EXPECT_EQ(dateFromReferenceSeconds(referenceSeconds(later)), later);
    EXPECT_DOUBLE_EQ(referenceSeconds(QDateTime(QDate(2000, 12, 31), QTime(23, 59), Qt::UTC)), -60.0);
    // Hostile values clamp instead of overflowing.
    EXPECT_TRUE(dateFromReferenceSeconds(std::numeric_limits<double>::infinity()).isValid());
    // Finite, yet far beyond a 64-bit count of milliseconds, so a test for infinity alone would
    // not be enough.
    EXPECT_TRUE(dateFromReferenceSeconds(1e300).isValid());
}

TEST(TextForms, PlainNumberTextIgnoresLocale)
{
    // A default-constructed QLocale copies the current default, kept here to be restored at the
    // end. German writes 1234.25 as 1.234,25, so any use of the locale would show. The checks are
    // EXPECT, which carry on after a failure, so the restoring line is still reached.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; the literal itself rounds to
    // ...992. Negative zero must lose its sign.
    struct Case { double value; const char *text; } cases[] = {
        {12345, "12345"}, {-7, "-7"}, {0, "0"}, {-0.0, "0"}, {0.5, "0.5"}, {1234.25, "1234.25"},
        {9007199254740993.0, "9007199254740992"}, {1e21, "1e+21"}, {0.1, "0.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plainNumberText(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(plainNumberText(std::nan("")), QStringLiteral("nan"));
    QLocale::setDefault(saved);
}

TEST(TextForms, GraphemeCountCountsUserPerceivedCharacters)
{
    EXPECT_EQ(graphemeCount(u""), 0);
    EXPECT_EQ(graphemeCount(u"abc"), 3);
    EXPECT_EQ(graphemeCount(u"e\u0301"), 1);                        // e + combining acute
    EXPECT_EQ(graphemeCount(u"\U0001F469\u200D\U0001F4BB"), 1);     // woman technologist (ZWJ sequence)
    EXPECT_EQ(graphemeCount(u"\U0001F1EB\U0001F1F7x"), 2);          // flag + x
    // The length counts graphemes, not UTF-16 units: a prefix of 2 keeps three units here, and one
    // longer than the text returns all of it.
    EXPECT_EQ(graphemePrefix(u"e\u0301fg", 2), QString::fromUtf16(u"e\u0301f"));
    EXPECT_EQ(graphemePrefix(u"ab", 5), QStringLiteral("ab"));
}

TEST(TextForms, TrimmedOrNoneAndTrimmedOfBlanks)
{
    // Blanks are spaces and tabs, not line breaks: "\n x \n" stays whole because a newline stands
    // at each end. For " \t " one function gives no value, the other an empty text.
    struct Case {
        const char16_t *text;
        std::optional<QString> trimmed;
        const char16_t *ofBlanks;
    } cases[] = {
        {u"  a b\t", QStringLiteral("a b"), u"a b"},
        {u"\n x \n", QStringLiteral("x"), u"\n x \n"},
        {u" \t ", std::nullopt, u""},
        {u"\n", std::nullopt, u"\n"},
        {u"", std::nullopt, u""},
        {u"\t\tone\nline  ", QStringLiteral("one\nline"), u"one\nline"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(trimmedOrNone(text), c.trimmed) << text.toStdString();
        EXPECT_EQ(trimmedOfBlanks(text).toString(), QString::fromUtf16(c.ofBlanks)) << text.toStdString();
    }
}
