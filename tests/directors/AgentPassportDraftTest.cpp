// The passport draft: reading a read_agent answer, the patch of real changes and when it may be saved.
#include "Tessary/directors/AgentPassportDraft.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Checks the editable draft of a director's passport, from reading an answer to the patch sent
// back. Parsing fills the rules, the lessons and the budget text and keeps a copy of them as read.
// patch() reports the differences from that copy, while isValid() separately judges whether the
// draft may be saved. A draft can therefore be unchanged yet invalid, as with a blank new rule.
AgentPassportDraft draftOf(const char *json)
{
    return AgentPassportDraft::parse(*JSONValue::parse(QByteArray(json)).asObject());
}

// Two of the four rule items survive: the empty id and the bare 3 are dropped, and the numeric id
// 7 becomes "7".
constexpr char kPassport[] = R"({"rules": [{"id": "r1", "text": "Logo last", "scope": "edit"}, {"id": "", "text": "x"}, 3,
    {"id": 7, "text": "Hook first", "enabled": "false"}], "lessons": [{"id": "l1", "text": "Darker", "film": "Rain"}],
    "budget_credits": 250})";

} // namespace

TEST(AgentPassportDraft, ReadsTheAnswer)
{
    const AgentPassportDraft empty = draftOf("{}");
    EXPECT_TRUE(empty.rules.empty());
    EXPECT_TRUE(empty.budget.isEmpty());
    EXPECT_FALSE(empty.originalBudget);
    EXPECT_TRUE(empty.patch().empty());
    EXPECT_TRUE(empty.isValid());

    const AgentPassportDraft draft = draftOf(kPassport);
    ASSERT_EQ(draft.rules.size(), 2u);
    EXPECT_EQ(draft.rules[0].scope, QStringLiteral("edit"));
    // The missing scope becomes "write", and the string "false" is not a JSON false, so the rule
    // stays enabled.
    EXPECT_EQ(draft.rules[1], (AgentPassportEntry{QStringLiteral("7"), QStringLiteral("Hook first"), QStringLiteral("write"),
                                  true, false, false, std::nullopt}));
    EXPECT_EQ(draft.lessons[0].film, QStringLiteral("Rain"));
    EXPECT_EQ(draft.budget, QStringLiteral("250"));
    EXPECT_EQ(draft.originalBudget, 250.0);
    EXPECT_EQ(draft.originalRules, draft.rules);
    EXPECT_FALSE(draft.hasChanges());

    // A numeric string is accepted only without stray characters, so "250 " counts as no limit.
    // With 12.4 the text shows "12" while the original keeps the fraction.
    const struct {
        const char *json;
        QString budget;
        std::optional<double> original;
    } budgets[] = {
        {R"({"budget_credits": "250"})", QStringLiteral("250"), 250.0},
        {R"({"budget_credits": "250 "})", QString(), std::nullopt},
        {R"({"budget_credits": "lots"})", QString(), std::nullopt},
        {R"({"budget_credits": true})", QString(), std::nullopt},
        {R"({"budget_credits": 12.4})", QStringLiteral("12"), 12.4},
    };
    for (const auto &entry : budgets) {
        SCOPED_TRACE(entry.json);
        const AgentPassportDraft read = draftOf(entry.json);
        EXPECT_EQ(read.budget, entry.budget);
        EXPECT_EQ(read.originalBudget, entry.original);
    }
    // A fractional limit shows whole and so counts as a change.
    EXPECT_EQ(draftOf(R"({"budget_credits": 12.4})").patch(), (JSONValue::Object{{QStringLiteral("budget_credits"), 12}}));
}

TEST(AgentPassportDraft, ThePatchHoldsOnlyRealChanges)
{
    AgentPassportDraft draft = draftOf(kPassport);
    draft.addRule();
    EXPECT_TRUE(draft.rules.back().isNew);
    // A new rule gets a 36-character local id so that it can be addressed before it is saved; the
    // patch leaves that id out.
    EXPECT_EQ(draft.rules.back().id.size(), 36);
    EXPECT_FALSE(draft.hasChanges()); // a blank new rule is never sent...
    EXPECT_FALSE(draft.isValid());    // ...and blocks saving until filled in or removed
    draft.rules.back().removed = true;
    EXPECT_TRUE(draft.isValid());
    draft.rules.back().removed = false;
    draft.rules.back().text = QStringLiteral("  Close-ups  ");

    draft.rules[0].text = QStringLiteral("Logo at the end");
    draft.rules[0].removed = true; // a removal is sent alone
    // Existing rules send their id and the fields that differ, so the unchanged text of rule "7"
    // is absent from the expected patch.
    draft.rules[1].enabled = false;
    draft.rules[1].scope = QStringLiteral("check");
    draft.lessons[0].text = QStringLiteral("Much darker");
    // The budget text is read as a number, so exponent notation works and 1e3 is sent as 1000.
    draft.budget = QStringLiteral("1e3");
    // The new rule's text goes out with its surrounding spaces intact.
    const JSONValue::Object expected = *JSONValue::parse(R"({
        "add_rules": [{"text": "  Close-ups  ", "scope": "write"}],
        "rules": [{"id": "r1", "remove": true}, {"id": "7", "scope": "check", "enabled": false}],
        "lessons": [{"id": "l1", "text": "Much darker"}],
        "budget_credits": 1000})").asObject();
    EXPECT_EQ(draft.patch(), expected);
    EXPECT_TRUE(draft.isValid());

    // Changed and changed back is no change; a lesson's scope is never sent.
    AgentPassportDraft back = draftOf(kPassport);
    back.rules[0].text = QStringLiteral("x");
    back.rules[0].text = QStringLiteral("Logo last");
    back.lessons[0].scope = QStringLiteral("edit");
    back.lessons[0].enabled = false;
    EXPECT_EQ(back.patch(), *JSONValue::parse(R"({"lessons": [{"id": "l1"}]})").asObject());
}

TEST(AgentPassportDraft, ValidityLimits)
{
    // A budget must be a whole number that is not negative; "-0" equals zero and passes, while
    // 1e999 overflows to infinity. The largest accepted value is 2^63. The last case is 2^63 +
    // 2048, the next number a double can hold.
    const struct {
        const char *budget;
        bool valid;
    } budgets[] = {{"0", true}, {"-0", true}, {"300", true}, {"-1", false}, {"2.5", false}, {"", false}, {"1e999", false},
        {"9223372036854775808", true}, {"9223372036854777856", false}};
    for (const auto &entry : budgets) {
        SCOPED_TRACE(entry.budget);
        AgentPassportDraft draft = draftOf(R"({"budget_credits": 10})");
        // The draft was read with a limit of 10, which is what makes the text count; here an empty
        // text is invalid.
        draft.budget = QString::fromLatin1(entry.budget);
        EXPECT_EQ(draft.isValid(), entry.valid);
    }
    AgentPassportDraft unlimited = draftOf("{}");
    unlimited.budget = QStringLiteral("nonsense"); // not looked at without a limit as read
    EXPECT_TRUE(unlimited.isValid());

    AgentPassportDraft texts = draftOf(R"({"rules": [{"id": "r1", "text": ""}]})");
    // An empty text blocks saving even on a rule that came from the answer and was not touched.
    EXPECT_FALSE(texts.isValid());
    texts.rules[0].text = QString(4000, QLatin1Char('a'));
    EXPECT_TRUE(texts.isValid());
    // Spaces count towards the length, so this one makes 4001 characters and passes the limit of
    // 4000.
    texts.rules[0].text += QLatin1Char(' ');
    EXPECT_FALSE(texts.isValid());

    AgentPassportDraft many = draftOf("{}");
    for (int index = 0; index < 300; ++index) {
        many.addRule();
        // Each rule needs text, since a blank one would make the draft invalid before the count of
        // 300 is put to the test.
        many.rules.back().text = QStringLiteral("rule");
    }
    EXPECT_TRUE(many.isValid());
    many.addRule();
    many.rules.back().text = QStringLiteral("one more");
    EXPECT_FALSE(many.isValid());
}
