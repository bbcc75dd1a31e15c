// When the wizard may be sent, what it sends, what its create button and confirmation say about the price, and the
// operation id kept for a repeat of the same creation.
#include "Tessary/storyboard/ui/creation/NewStoryboardSubmitRules.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the submit rules on small forms parsed from JSON and compares what they return with literal
// answers, texts and argument maps. form() builds a configuration and can add a list of fields of
// which one must be answered; fieldsOf() flattens its steps, because canSubmitCreation takes the
// field list as a separate argument. Each test builds its own data, so the tests can run in any
// order. Only the operation id test depends on the order of its calls, since that object remembers
// the previous creation.
StoryboardCreationConfiguration form(const QByteArray &fields, const char *anyOf = nullptr)
{
    StoryboardCreationConfiguration made = creationForm(fields);
    if (anyOf) {
        // "idea,video" becomes two ids. With no list given this block is skipped, and
        // requiredAnyOf stays as creationForm left it.
        QStringList ids;
        for (const QString &id : QString::fromLatin1(anyOf).split(u',', Qt::SkipEmptyParts))
            ids << id;
        made.requiredAnyOf = ids;
    }
    return made;
}

std::vector<StoryboardCreationField> fieldsOf(const StoryboardCreationConfiguration &configuration)
{
    // The fields are copied in step order, so tests can set required or argument on them without
    // touching the configuration. That order also matters when two fields share an argument name.
    std::vector<StoryboardCreationField> fields;
    for (const auto &step : configuration.steps)
        fields.insert(fields.end(), step.fields.begin(), step.fields.end());
    return fields;
}

} // namespace

TEST(NewStoryboardSubmitRules, AnswersCountByTheirKindAndTheFormsRequirements)
{
    const StoryboardCreationConfiguration configuration = form("["
        + formField("idea", "longText", R"(, "defaultValue": null)") + ","
        + formField("count", "stepper", R"(, "minimum": 2, "maximum": 10, "defaultValue": null)")
        + "," + formField("loud", "toggle", R"(, "defaultValue": null)") + ","
        + formField("secret", "text",
            R"(, "defaultValue": null, "visibleWhen": {"field": "loud", "equals": true})")
        + "]");
    // Every field of this form is required.
    std::vector<StoryboardCreationField> fields = fieldsOf(configuration);
    // The flag is set on the flattened copies; the configuration passed beside them keeps its
    // parsed fields.
    for (StoryboardCreationField &field : fields)
        field.required = true;
    struct Case {
        const char *name;
        const char *answers;
        bool submittable;
    };
    // With loud false the field secret is hidden, so its missing answer does not block the first
    // row although it is required. The last row changes only loud to true, which shows secret
    // without an answer and turns the result to false. A toggle answered false counts as answered,
    // null does not, and both limits of count are checked: 1 is below 2, while 10 is still
    // allowed.
    const Case cases[] = {
        {"all answered", R"({"idea": "A ferry", "count": 4, "loud": false})", true},
        {"a blank idea", R"({"idea": " \n\t ", "count": 4, "loud": false})", false},
        {"a count under its minimum", R"({"idea": "A ferry", "count": 1, "loud": false})", false},
        {"a count at its maximum", R"({"idea": "A ferry", "count": 10, "loud": false})", true},
        {"a null answer", R"({"idea": "A ferry", "count": 4, "loud": null})", false},
        {"a required field shown by its condition and empty", R"({"idea": "A ferry", "count": 4, "loud": true})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The object is copied because the parsed value is a temporary that ends with this
        // statement; a reference into it would dangle.
        const JSONValue::Object answers = *JSONValue::parse(QByteArray(c.answers)).asObject();
        EXPECT_EQ(canSubmitCreation(configuration, fields, answers), c.submittable);
    }
    // Without a configuration there is no form to send, so the rule has to return false instead of
    // reading through the empty optional.
    EXPECT_FALSE(canSubmitCreation(std::nullopt, fields, {}));
}

TEST(NewStoryboardSubmitRules, OneOfTheNamedFieldsMustBeAnswered)
{
    // The condition of video names a field "mode" that neither the form nor the answers contain,
    // so video stays hidden throughout this test.
    const QByteArray fields = "[" + formField("idea", "longText", R"(, "defaultValue": null)") + ","
        + formField("video", "mediaUpload", R"(, "defaultValue": null, "visibleWhen": {"field": "mode", "equals": 1})")
        + "]";
    const JSONValue::Object idea = *JSONValue::parse(R"({"idea": "A ferry"})").asObject();
    const JSONValue::Object hiddenVideo = *JSONValue::parse(R"({"video": "https://a/b.mp4"})").asObject();
    const StoryboardCreationConfiguration both = form(fields, "idea,video");
    EXPECT_TRUE(canSubmitCreation(both, fieldsOf(both), idea));
    // A hidden field with an answer satisfies it.
    EXPECT_TRUE(canSubmitCreation(both, fieldsOf(both), hiddenVideo));
    EXPECT_FALSE(canSubmitCreation(both, fieldsOf(both), {}));
    // Naming no field, or nothing at all, can never be met.
    const StoryboardCreationConfiguration unknown = form(fields, "nothing");
    // The list names an id that no field has, so the answered idea does not help.
    EXPECT_FALSE(canSubmitCreation(unknown, fieldsOf(unknown), idea));
    StoryboardCreationConfiguration empty = form(fields);
    // An empty list is still a requirement, but one with no field that could meet it.
    empty.requiredAnyOf = QStringList{};
    EXPECT_FALSE(canSubmitCreation(empty, fieldsOf(empty), idea));
}

TEST(NewStoryboardSubmitRules, ArgumentsAreTheVisibleAnswersUnderTheirArgumentNames)
{
    std::vector<StoryboardCreationField> fields = fieldsOf(creationForm("["
        + formField("idea", "longText", R"(, "defaultValue": null)") + ","
        + formField("note", "text", R"(, "defaultValue": null)") + ","
        + formField("first", "text", R"(, "defaultValue": null)") + ","
        + formField("second", "text", R"(, "defaultValue": null)") + "]"));
    // The field note gets no argument name here. The fields first and second share one on purpose,
    // to show which answer is kept.
    fields[0].argument = QStringLiteral("prompt");
    fields[2].argument = QStringLiteral("shared");
    fields[3].argument = QStringLiteral("shared");
    const JSONValue::Object answers = *JSONValue::parse(
        R"({"idea": "  A ferry  ", "note": " ", "first": "one", "second": "two", "gone": "old answer"})")
                                           .asObject();
    // The spaces around the idea are sent as typed, while the blank note is left out, and so is
    // "gone", which belongs to no field. For "shared" the later field wins: "one" is written
    // first, then replaced by "two".
    JSONValue::Object expected = *JSONValue::parse(R"({"prompt": "  A ferry  ", "shared": "two"})").asObject();
    EXPECT_EQ(creationArguments(fields, answers, std::nullopt), expected);
    // The secondary way's extra arguments replace a field's.
    const JSONValue::Object extra = *JSONValue::parse(R"({"from_scratch": true, "prompt": "x"})").asObject();
    // "prompt" from the extra arguments replaces the idea's text, "shared" is untouched, and
    // from_scratch is added although no field has that name.
    expected = *JSONValue::parse(R"({"prompt": "x", "shared": "two", "from_scratch": true})").asObject();
    EXPECT_EQ(creationArguments(fields, answers, extra), expected);
}

TEST(NewStoryboardSubmitRules, TheButtonAndTheConfirmationNameTheScriptModelsPrice)
{
    // The first number is the price shown, the second the usual upper end. "flat" has equal
    // numbers, so its message drops the "up to" part; "vague" lacks the first, so its 200 alone
    // does not make a price.
    const std::map<QString, ScriptModelPrice> prices{{QStringLiteral("fast"), {120, 200}},
        {QStringLiteral("flat"), {120, 120}}, {QStringLiteral("vague"), {std::nullopt, 200}}};
    const auto answers = [](const char *model) {
        JSONValue::Object object;
        // A null model leaves the key out altogether, which is a different case from an unknown
        // name.
        if (model)
            object[QStringLiteral("model")] = JSONValue(QString::fromLatin1(model));
        return object;
    };
    const QString en = QStringLiteral("en");
    const std::optional<ScriptModelPrice> fast = chosenScriptModelPrice(answers("fast"), prices);
    EXPECT_EQ(creationSubmitTitle(QStringLiteral("Create"), fast, false, en), QStringLiteral("Create · ≈120 cr"));
    // While the script is being written, the progress text replaces both the title and the price.
    EXPECT_EQ(creationSubmitTitle(QStringLiteral("Create"), fast, true, en), QStringLiteral("AI is writing your script…"));
    EXPECT_EQ(creationConfirmationMessage(fast, false, en), QStringLiteral("≈120 cr · usually up to 200"));
    EXPECT_EQ(creationConfirmationMessage(chosenScriptModelPrice(answers("flat"), prices), false, en),
        QStringLiteral("≈120 cr"));
    // The cast is needed because a bare nullptr has its own type, and the list could not settle on
    // one element type.
    for (const char *model : {"vague", "unknown", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(model ? model : "no model");
        const std::optional<ScriptModelPrice> price = chosenScriptModelPrice(answers(model), prices);
        EXPECT_EQ(creationSubmitTitle(QStringLiteral("Create"), price, false, en), QStringLiteral("Create"));
        // All three cases fall back to the text about the balance, where the flag for a video
        // raises the credits needed from 100 to 200.
        EXPECT_EQ(creationConfirmationMessage(price, false, en), QStringLiteral("Billed by length · needs 100 cr on balance"));
        EXPECT_EQ(creationConfirmationMessage(price, true, en),
            QStringLiteral("Billed by length · needs 200 cr on balance with a video"));
    }
    // The language sets the separators, here a dot for thousands and a comma before the decimal.
    EXPECT_EQ(creationPriceText(1234.4, QStringLiteral("de")), QStringLiteral("≈1.234,4 cr"));
}

// The price question's button names the credits the confirmed creation sends, fraction and all; a quote that is no
// price gives no button.
TEST(NewStoryboardSubmitRules, ThePriceQuestionNamesTheCreditsSent)
{
    const QString format = QStringLiteral("Confirm · %1 cr");
    struct Case {
        double credits;
        const char *language;
        // No value means no button title. Zero is still a price and gets one, unlike a negative or
        // non-finite number.
        std::optional<QString> label;
    } cases[] = {
        {12.4, "en", QStringLiteral("Confirm · 12.4 cr")},
        {12.5, "en", QStringLiteral("Confirm · 12.5 cr")},
        {62.5, "en", QStringLiteral("Confirm · 62.5 cr")},
        {1200, "en", QStringLiteral("Confirm · 1,200 cr")},
        {0, "en", QStringLiteral("Confirm · 0 cr")},
        {-1, "en", std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), "en", std::nullopt},
        {std::numeric_limits<double>::infinity(), "en", std::nullopt},
    };
    // A failed row does not stop the loop, so the credits are printed to tell which one failed.
    for (const Case &each : cases)
        EXPECT_EQ(creationConfirmTitle(format, each.credits, QString::fromLatin1(each.language)), each.label)
            << each.credits;
}

TEST(NewStoryboardSubmitRules, ARepeatOfTheSameCreationKeepsItsOperationID)
{
    // One object has to live across the attempts, because it holds the id that a retry must get
    // again.
    CreationOperationIDs ids;
    const JSONValue::Object first = *JSONValue::parse(R"({"prompt": "A ferry"})").asObject();
    const JSONValue::Object changed = *JSONValue::parse(R"({"prompt": "A ferry at night"})").asObject();
    const QString once = ids.idFor(first);
    EXPECT_FALSE(once.isEmpty());
    // A failed attempt (its reply perhaps lost) and a retry: the same id, so the service makes one film.
    EXPECT_EQ(ids.idFor(first), once);
    // Changed answers are another creation.
    const QString other = ids.idFor(changed);
    EXPECT_NE(other, once);
    // After a success (or a refusal) the same answers make a new film under a new id.
    ids.end();
    // The arguments equal those of the previous call, so only end() can account for the new id.
    EXPECT_NE(ids.idFor(changed), other);
}
