// The wizard's answer rules: values as text and as numbers, whole-number bounds, the custom scene-count entry, the
// directives' length in characters as a person counts them, and the minutes-and-seconds rules.
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"
#include "Tessary/storyboard/ui/creation/StoryboardDurationInput.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

TEST(NewStoryboardAnswerRules, ValuesReadAsTextAndAsNumbers)
{
    // Numbers come out in plain form, 60 and not 60.0. Null and lists have no text and give an
    // empty string rather than an error.
    EXPECT_EQ(creationValueText(JSONValue("16:9")), QStringLiteral("16:9"));
    EXPECT_EQ(creationValueText(JSONValue(60)), QStringLiteral("60"));
    EXPECT_EQ(creationValueText(JSONValue(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(creationValueText(JSONValue(true)), QStringLiteral("true"));
    EXPECT_EQ(creationValueText(JSONValue()), QString());
    EXPECT_EQ(creationValueText(JSONValue(JSONValue::Array{JSONValue(1)})), QString());

    // The field carries the default 45, so a 45 in the table below means that the stored answer
    // was passed over.
    const StoryboardCreationField field
        = creationForm("[" + formField("target_duration", "duration", R"(, "defaultValue": 45)") + "]")
              .steps.front()
              .fields.front();
    struct Case {
        const char *name;
        JSONValue stored;
        double expected;
    };
    // A text counts only if all of it is a number: "75" does, while " 75" and "75s" fall back to
    // the default. A Boolean is not taken as 1.
    const Case cases[] = {
        {"a number", JSONValue(90), 90},
        {"a text that is a number as a whole", JSONValue("75"), 75},
        {"a text with a blank before the number", JSONValue(" 75"), 45},
        {"a text with more after the number", JSONValue("75s"), 45},
        {"a boolean", JSONValue(true), 45},
        {"nothing stored", JSONValue(), 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JSONValue::Object answers;
        // Null leaves the key out of the answers, so the last row tests a question not yet
        // answered, not a stored null.
        if (!c.stored.isNull())
            answers[QStringLiteral("target_duration")] = c.stored;
        EXPECT_EQ(creationNumberValue(field, answers), c.expected);
    }
    StoryboardCreationField noDefault = field;
    // With no answer and a default that is not a number either, the last resort is 0.
    noDefault.defaultValue = JSONValue("soon");
    EXPECT_EQ(creationNumberValue(noDefault, {}), 0);
}

TEST(NewStoryboardAnswerRules, BoundsBecomeWholeNumbersOrTheirFallback)
{
    // Fractions are cut toward zero, not floored: 15.9 gives 15, and -2.5 gives -2 where a floor
    // would give -3.
    EXPECT_EQ(creationWholeBound(15.9, 10), 15);
    EXPECT_EQ(creationWholeBound(-2.5, 10), -2);
    EXPECT_EQ(creationWholeBound(std::nullopt, 3600), 3600);
    // NaN, infinity and 1e20 do not fit an int, and casting such a double is undefined in C++, so
    // the fallback has to be chosen before any cast.
    EXPECT_EQ(creationWholeBound(std::numeric_limits<double>::quiet_NaN(), 75), 75);
    EXPECT_EQ(creationWholeBound(std::numeric_limits<double>::infinity(), 75), 75);
    EXPECT_EQ(creationWholeBound(1e20, 75), 75);
}

TEST(NewStoryboardAnswerRules, TheCustomSceneCountKeepsNumeralsAndStoresOnlyAUsableCount)
{
    struct Case {
        const char *typed;
        int maximum;
        CustomScenesEntry expected;
    };
    // Other characters are dropped, then the entry is cut to three numerals, then held to the
    // maximum: "12345" becomes 123 under 200, but 40 under 40. The cap rewrites the text as well
    // as the count, so the two agree. A typed 0 stays visible yet gives no count.
    const Case cases[] = {
        {"1a2", 75, {QStringLiteral("12"), 12}},
        {"250", 75, {QStringLiteral("75"), 75}},
        {"12345", 200, {QStringLiteral("123"), 123}},
        {"12345", 40, {QStringLiteral("40"), 40}},
        {"0", 75, {QStringLiteral("0"), std::nullopt}},
        {"", 75, {QString(), std::nullopt}},
        {"-5", 75, {QStringLiteral("5"), 5}},
        // Numerals other than 0-9 stay in the entry but are no count.
        {"\u0661\u0662", 75, {QStringLiteral("\u0661\u0662"), std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(customScenesEntry(QString::fromUtf8(c.typed), c.maximum), c.expected);
    }
}

TEST(NewStoryboardAnswerRules, DirectivesAreCountedAndCutAsAPersonCountsCharacters)
{
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");       // two code points, one character
    const QString accented = QStringLiteral("e\u0301");                // a letter and its combining mark
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji
    // One each for the flag, the accented letter and the family, plus a and b. QString::size()
    // would say 16, as it counts UTF-16 units.
    EXPECT_EQ(graphemeCount(flag + accented + family + QStringLiteral("ab")), 5);
    EXPECT_EQ(graphemeCount(QString()), 0);

    QString long_;
    // Flags sit at even indexes and accented letters at odd ones, so every second character is
    // accented. The check below that the cut ends on an accented letter therefore relies on an
    // even kDirectivesLimit.
    for (int index = 0; index < 2500; ++index)
        long_ += index % 2 ? accented : flag;
    const QString cut = firstGraphemes(long_, kDirectivesLimit);
    EXPECT_EQ(graphemeCount(cut), kDirectivesLimit);
    // The cut must be an untouched beginning of the text, so nothing may be normalised or
    // recomposed on the way.
    EXPECT_TRUE(long_.startsWith(cut));
    // Never in the middle of a character.
    EXPECT_TRUE(cut.endsWith(accented));
    EXPECT_EQ(firstGraphemes(QStringLiteral("short"), kDirectivesLimit), QStringLiteral("short"));
}

TEST(StoryboardDurationRules, FieldsAreFilteredReadCappedAndWrittenInPlainForm)
{
    // Characters that are not numerals go first, and then two are kept, so "1a2" gives 12 and not
    // 1.
    EXPECT_EQ(duration_input::sanitize(QStringLiteral("1a2")), QStringLiteral("12"));
    EXPECT_EQ(duration_input::sanitize(QStringLiteral("123")), QStringLiteral("12"));
    EXPECT_EQ(duration_input::sanitize(QStringLiteral("\u0661\u0662")), QStringLiteral("\u0661\u0662"));
    EXPECT_EQ(duration_input::sanitize(QStringLiteral(" -")), QString());

    // Seconds are capped at 59, so this is 60 + 59 = 119 and the extra does not carry into the
    // minutes. Minutes are capped at 60 in the next check: 60 × 60 + 30 = 3630.
    EXPECT_EQ(duration_input::total(QStringLiteral("1"), QStringLiteral("75")), 119);
    EXPECT_EQ(duration_input::total(QStringLiteral("99"), QStringLiteral("30")), 3630);
    EXPECT_EQ(duration_input::total(QString(), QString()), 0);
    // Sanitizing lets this numeral through, but the total does not read it: the minutes count as 0
    // and only the 5 seconds remain.
    EXPECT_EQ(duration_input::total(QStringLiteral("\u0661"), QStringLiteral("5")), 5);

    EXPECT_EQ(duration_input::normalized(0, 10, 3600), 10);
    EXPECT_EQ(duration_input::normalized(4000, 10, 3600), 3600);
    // A minimum above the maximum: the maximum wins.
    EXPECT_EQ(duration_input::normalized(5, 100, 50), 50);

    using Texts = std::pair<QString, QString>;
    // No zero is put in front of the seconds: 65 gives "5", not "05".
    EXPECT_EQ(duration_input::texts(65), Texts(QStringLiteral("1"), QStringLiteral("5")));
    // 89.5 is rounded to 90 and gives 1 and 30; cutting the fraction off would give 29 seconds.
    EXPECT_EQ(duration_input::texts(89.5), Texts(QStringLiteral("1"), QStringLiteral("30")));
    EXPECT_EQ(duration_input::texts(0), Texts(QStringLiteral("0"), QStringLiteral("0")));
    // Negative and NaN lengths show as zero, so no minus sign or meaningless number reaches the
    // fields.
    EXPECT_EQ(duration_input::texts(-20), Texts(QStringLiteral("0"), QStringLiteral("0")));
    EXPECT_EQ(duration_input::texts(std::numeric_limits<double>::quiet_NaN()),
        Texts(QStringLiteral("0"), QStringLiteral("0")));
}

TEST(NewStoryboardAnswerRules, ThePictureSceneSuggestionSpreadsTheLengthOverTheScenes)
{
    const StoryboardCreationField field
        = creationForm("[" + formField("image_scene_duration", "scale", R"(, "defaultValue": 6)") + "]")
              .steps.front()
              .fields.front();
    struct Case {
        JSONValue target;
        JSONValue scenes;
        double expected;
    };
    // The base is length over scenes: 60 / 5 = 12. The result stays within limits: 60 / 20 = 3
    // becomes 5, and 1200 / 5 = 240 becomes 120. Longer films get more than the even share: 120 /
    // 6 = 20 gives 25, and 300 / 5 = 60 gives 90. The text " 90" is no number and acts as 60,
    // hence 10. A count of 0 must not be divided by and gives the full 60.
    const Case cases[] = {
        {JSONValue(60), JSONValue(5), 12},
        {JSONValue(60), JSONValue(20), 5},
        {JSONValue(90), JSONValue(6), 15},
        {JSONValue(120), JSONValue(6), 25},
        {JSONValue(300), JSONValue(5), 90},
        {JSONValue(1200), JSONValue(5), 120},
        {JSONValue("90"), JSONValue(6), 15},
        {JSONValue(" 90"), JSONValue(6), 10},
        {JSONValue("abc"), JSONValue(), 12},
        {JSONValue(60), JSONValue(0), 60},
    };
    for (const Case &c : cases) {
        JSONValue::Object answers;
        // A null in the table means that the key is absent; with an unreadable length and no scene
        // count the result is 12, the same as for 60 seconds over 5 scenes.
        if (!c.target.isNull())
            answers[QStringLiteral("target_duration")] = c.target;
        if (!c.scenes.isNull())
            answers[QStringLiteral("scenes_count")] = c.scenes;
        EXPECT_EQ(suggestedImageSceneDuration(field, answers), c.expected)
            << creationValueText(c.target).toStdString() << " / " << creationValueText(c.scenes).toStdString();
    }
}
