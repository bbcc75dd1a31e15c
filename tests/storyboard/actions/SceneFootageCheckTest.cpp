/*
 * Checks how SceneFootageCheck reads a JSON audit, from answers that give no check at all to
 * single members that are dropped one by one. The tests pass text through footage() to fromJSON()
 * and compare the fields. Only a missing or mistyped "ok" rejects the whole audit; other bad
 * members leave their own field empty or at its default.
 */
#include "Tessary/storyboard/actions/SceneFootageCheck.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {

// Always passes a pointer to a parsed value, so a JSON null is a value here; an absent one is
// tested with nullptr directly.
std::optional<SceneFootageCheck> footage(const char *json)
{
    const JSONValue value = JSONValue::parse(json);
    return SceneFootageCheck::fromJSON(&value);
}

} // namespace

TEST(SceneFootageCheck, UnreadableAudits)
{
    EXPECT_FALSE(SceneFootageCheck::fromJSON(nullptr));
    // The flag has to be a JSON boolean. The text "true" and the number 1 do not count, and
    // without the flag the other members are ignored.
    for (const char *json : {"null", "[]", "{}", R"("ok")", R"({"ok": "true", "at": "x"})", R"({"ok": 1})",
             R"({"stale": true, "problems": ["a"]})"})
        EXPECT_FALSE(footage(json)) << json;
}

TEST(SceneFootageCheck, OnlyThePassFlag)
{
    const auto check = footage(R"({"ok": true})");
    ASSERT_TRUE(check);
    // Comparing with a default object shows that the absent members leave every other field
    // untouched.
    SceneFootageCheck expected;
    expected.passed = true;
    EXPECT_EQ(*check, expected);
}

TEST(SceneFootageCheck, MembersReadLeniently)
{
    // Numbers and booleans in "problems" become text, while null and objects are skipped. Counts
    // are cut to whole numbers, so 3.9 gives 3, and -1 gives none; a measure may be negative.
    // Verdicts are case-sensitive, so "OK" is none.
    const auto check = footage(R"({"ok": false, "at": 5, "stale": "true", "identity": "OK", "dialogue": "unknown",
        "problems": ["lip sync", 2, true, null, {}],
        "blind": {"planned": 3.9, "on_screen": "3", "partial": -1},
        "dynamics": {"cuts": "many", "cuts_per_min": -2, "longest_static_s": "4.5"}})");
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->passed);
    EXPECT_EQ(check->checkedAt, QLocale().toString(5.0));
    EXPECT_FALSE(check->stale);
    EXPECT_EQ(check->identity, std::nullopt);
    EXPECT_EQ(check->dialogue, SceneFootageCheck::Verdict::unknown);
    EXPECT_EQ(check->problems, (QStringList{QStringLiteral("lip sync"), QLocale().toString(2.0), QStringLiteral("true")}));
    EXPECT_EQ(check->planned, 3);
    EXPECT_EQ(check->onScreen, 3);
    EXPECT_EQ(check->partial, std::nullopt);
    EXPECT_EQ(check->cuts, std::nullopt);
    EXPECT_EQ(check->cutsPerMinute, -2.0);
    EXPECT_EQ(check->longestStatic, 4.5);
    EXPECT_EQ(footage(R"({"ok": true, "stale": true})")->stale, true);
}

TEST(SceneFootageCheck, CountsAndMeasuresAtTheirLimits)
{
    struct Case {
        const char *json;
        std::optional<qint64> cuts;
    };
    // 9223372036854775808 is 2^63, one more than qint64 holds, so it gives none. The next case is
    // the largest double below it, 2^63 - 1024, and still fits.
    for (const Case &row : {Case{"-0", 0}, Case{"0.99", 0}, Case{"9223372036854775808", std::nullopt},
             Case{"9.2233720368547748e18", 9223372036854774784}, Case{R"(" 3")", std::nullopt},
             Case{R"("")", std::nullopt}, Case{R"("inf")", std::nullopt}, Case{"true", std::nullopt}}) {
        const QByteArray json = QByteArray(R"({"ok": true, "dynamics": {"cuts": )") + row.json + "}}";
        EXPECT_EQ(footage(json.constData())->cuts, row.cuts) << row.json;
    }
    const auto check = footage(R"({"ok": true, "dynamics": {"cuts_per_min": "nan", "longest_static_s": "-inf"}})");
    // Measures accept the texts "nan" and "-inf", which a count refuses; only the display replaces
    // them with a dash.
    EXPECT_TRUE(std::isnan(*check->cutsPerMinute));
    EXPECT_EQ(check->longestStatic, -INFINITY);
    EXPECT_EQ(SceneFootageCheck::displayMeasure(*check->cutsPerMinute), QStringLiteral("–"));
    EXPECT_EQ(SceneFootageCheck::displayMeasure(-INFINITY), QStringLiteral("–"));
    // An array where an object belongs is treated as if the member were missing.
    EXPECT_EQ(footage(R"({"ok": true, "blind": [1], "dynamics": [2]})")->planned, std::nullopt);
}

TEST(SceneFootageCheck, VerdictsAndEquality)
{
    for (const auto verdict : {SceneFootageCheck::Verdict::ok, SceneFootageCheck::Verdict::bad,
             SceneFootageCheck::Verdict::none, SceneFootageCheck::Verdict::unknown})
        EXPECT_EQ(SceneFootageCheck::verdict(SceneFootageCheck::rawValue(verdict)), verdict);
    // Verdict text is matched exactly, without trimming.
    EXPECT_FALSE(SceneFootageCheck::verdict(QStringLiteral(" ok")));
    EXPECT_FALSE(footage(R"({"ok": true, "identity": 1})")->identity);
    const char *json = R"({"ok": true, "identity": "bad", "problems": ["x"], "blind": {"planned": 2}})";
    EXPECT_EQ(footage(json), footage(json));
    EXPECT_NE(footage(json), footage(R"({"ok": true})"));
}
