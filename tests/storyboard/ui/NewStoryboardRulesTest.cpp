// The new-storyboard wizard's rules: which field a section finds, which fields are visible, the usable options of a
// field, the starting answers with and without a matching preferred language, and the hand-overs of a style and an
// idea.
#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The id doubles as argument and label, so a test can tell fields apart by id alone. Leaving out
// defaultValue gives the field a null default; members not set here keep what
// StoryboardCreationField starts with.
StoryboardCreationField wizardField(const char *id, StoryboardCreationFieldType type, JSONValue defaultValue = {})
{
    StoryboardCreationField made;
    made.id = QString::fromLatin1(id);
    made.argument = made.id;
    made.type = type;
    made.label = made.id;
    made.defaultValue = std::move(defaultValue);
    return made;
}

// The value keeps the JSON type passed in and is not turned into text, so a test can offer
// numbers, booleans, arrays and objects as option values.
StoryboardCreationOption wizardOption(const char *id, JSONValue value)
{
    StoryboardCreationOption made;
    made.id = QString::fromLatin1(id);
    made.label = made.id;
    made.value = std::move(value);
    return made;
}

// The id is fixed to "language", the key under which the starting answers hold the chosen
// language. The default is a parameter so that a test can pass a value none of its options has and
// see whether it was replaced.
StoryboardCreationField wizardLanguageField(std::vector<StoryboardCreationOption> options, JSONValue defaultValue = "en-US")
{
    StoryboardCreationField language = wizardField("language", StoryboardCreationFieldType::choice, std::move(defaultValue));
    language.options = std::move(options);
    return language;
}

// `on` is the id of the field whose answer decides, and `equals` is the JSON value that answer
// must have for this field to show.
StoryboardCreationField wizardConditional(const char *id, const char *on, JSONValue equals)
{
    StoryboardCreationField made = wizardField(id, StoryboardCreationFieldType::toggle);
    made.visibleWhen = StoryboardCreationVisibilityConfiguration{QString::fromLatin1(on), std::move(equals)};
    return made;
}

// Holds no key at all, which the visibility rule treats differently from a key whose answer is
// null.
const JSONValue::Object kNoWizardAnswers;

} // namespace

TEST(NewStoryboardRules, FieldLookupTakesTheFirstInStepOrderByIdOrByType)
{
    using Type = StoryboardCreationFieldType;
    // Steps are flattened in order by the configuration: a later field of the same id or type is never found.
    const StoryboardCreationConfiguration form = [] {
        StoryboardCreationConfiguration made;
        StoryboardCreationStepConfiguration first;
        // The two fields with the id "idea" differ in type and default, so the default of the
        // field found tells which step it came from.
        first.fields = {wizardField("idea", Type::longText, "first"), wizardField("look", Type::styleGallery)};
        StoryboardCreationStepConfiguration second;
        second.fields = {wizardField("idea", Type::text, "second"), wizardField("other look", Type::styleGallery),
            wizardField("clip", Type::mediaUpload)};
        made.steps = {first, second};
        return made;
    }();
    // The lookups return pointers, so the flattened list is kept in a local that outlives their
    // use.
    const std::vector<StoryboardCreationField> fields = form.allFields();

    struct ById {
        const char *id;
        const char *expectedDefault; // none: not found
    };
    for (const ById &c : {ById{"idea", "first"}, ById{"look", ""}, ById{"missing", nullptr}, ById{"", nullptr}}) {
        SCOPED_TRACE(c.id);
        const StoryboardCreationField *found = creationField(fields, QString::fromLatin1(c.id));
        // Found and expected must agree before anything is dereferenced: a mismatch ends the test
        // here, so a non-null `found` below implies a non-null expectedDefault.
        ASSERT_EQ(found != nullptr, c.expectedDefault != nullptr);
        // A zero-length expected default means that the field must be found but its default is not
        // compared.
        if (found && *c.expectedDefault)
            EXPECT_EQ(found->defaultValue, JSONValue(c.expectedDefault));
    }
    struct ByType {
        Type type;
        const char *expectedID; // none: not found
    };
    // Both steps have a gallery, and "look" wins over "other look" because its step comes first.
    // No step has a duration field, so that lookup must give null.
    for (const ByType &c : {ByType{Type::styleGallery, "look"}, ByType{Type::mediaUpload, "clip"},
             ByType{Type::longText, "idea"}, ByType{Type::duration, nullptr}}) {
        SCOPED_TRACE(rawValue(c.type).toStdString());
        const StoryboardCreationField *found = creationFieldOfType(fields, c.type);
        ASSERT_EQ(found != nullptr, c.expectedID != nullptr);
        if (found)
            EXPECT_EQ(found->id, QString::fromLatin1(c.expectedID));
    }
}

TEST(NewStoryboardRules, AFieldIsVisibleWhenItsConditionsAnswerEqualsItsValueAsJSON)
{
    struct Case {
        const char *what;
        JSONValue equals;
        std::optional<JSONValue> answer; // none: no answer
        bool visible;
    };
    // The comparison respects JSON types: 10 matches 10.0 because both are numbers, while 10 and
    // "10" differ. Arrays must agree in order as well as in content.
    const Case cases[] = {
        {"same text", "voiceover", JSONValue("voiceover"), true},
        {"other text", "voiceover", JSONValue("video"), false},
        {"no answer", "voiceover", std::nullopt, false},
        {"null answer for a null condition", JSONValue(), JSONValue(), true},
        {"no answer for a null condition", JSONValue(), std::nullopt, false},
        {"number equals the same number", 10, JSONValue(10.0), true},
        {"number is not its text", 10, JSONValue("10"), false},
        {"text is not the number", "10", JSONValue(10), false},
        {"bool", true, JSONValue(true), true},
        {"bool is not its text", true, JSONValue("true"), false},
        {"arrays element by element", JSONValue::array({1, "a"}), JSONValue(JSONValue::array({1, "a"})), true},
        {"arrays in another order", JSONValue::array({1, "a"}), JSONValue(JSONValue::array({"a", 1})), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        JSONValue::Object answers;
        // The key is inserted only when the case has an answer. That keeps "no answer" apart from
        // "answered null": with a null condition the first hides the field and the second shows
        // it.
        if (c.answer)
            answers.insert_or_assign(QStringLiteral("mode"), *c.answer);
        EXPECT_EQ(isCreationFieldVisible(wizardConditional("extra", "mode", c.equals), answers), c.visible);
    }

    // Without a condition a field is always visible; visibleCreationFields keeps the order of the visible ones.
    const std::vector<StoryboardCreationField> fields{wizardField("a", StoryboardCreationFieldType::text),
        wizardConditional("b", "a", "show"), wizardField("c", StoryboardCreationFieldType::text)};
    // Reducing the lists to their ids in sequence makes the comparisons below check the order as
    // well as the membership.
    const auto ids = [](const std::vector<StoryboardCreationField> &list) {
        QStringList out;
        for (const StoryboardCreationField &each : list)
            out << each.id;
        return out;
    };
    // With no answers "b" is hidden, since its condition on "a" is not met; "a" and "c" have no
    // condition and stay.
    EXPECT_EQ(ids(visibleCreationFields(fields, kNoWizardAnswers)), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // Answering "a" with "show" meets the condition of "b", which comes back between its
    // neighbours rather than at the end.
    EXPECT_EQ(ids(visibleCreationFields(fields, {{QStringLiteral("a"), JSONValue("show")}})),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(NewStoryboardRules, UsableOptionsHaveATextValueAndLeaveAutoOutUnlessAsked)
{
    // One option for each kind of value. " auto\t" trims to "auto" and counts as the automatic
    // choice, and " \t " trims to nothing and is dropped. The object, the list and null give no
    // usable text, while 6 and true do.
    const StoryboardCreationField scenes = wizardLanguageField({wizardOption("auto", " auto\t"), wizardOption("six", 6),
        wizardOption("object", JSONValue::object({{QStringLiteral("n"), 6}})), wizardOption("list", JSONValue::array({6})),
        wizardOption("null", JSONValue()), wizardOption("blank", " \t "), wizardOption("on", true), wizardOption("line", "\n")});
    const auto ids = [](const std::vector<StoryboardCreationOption> &options) {
        QStringList out;
        for (const StoryboardCreationOption &each : options)
            out << each.id;
        return out;
    };
    // A line break is not trimmed away: only spaces and tabs are.
    EXPECT_EQ(ids(creationFieldOptions(scenes, false)),
        (QStringList{QStringLiteral("six"), QStringLiteral("on"), QStringLiteral("line")}));
    // Asking for auto brings back that one option in its original place; the options without
    // usable text stay out.
    EXPECT_EQ(ids(creationFieldOptions(scenes, true)),
        (QStringList{QStringLiteral("auto"), QStringLiteral("six"), QStringLiteral("on"), QStringLiteral("line")}));
    // 16 reads as "16", never "16.0" or a grouped number.
    EXPECT_EQ(wizardOption("n", 16).value.plainText(), QStringLiteral("16"));
    // A field without options gives an empty list, even when auto is allowed.
    EXPECT_TRUE(creationFieldOptions(wizardField("free", StoryboardCreationFieldType::text), true).empty());
}

TEST(NewStoryboardRules, InitialAnswersAreTheDefaultsWithThePreferredLanguage)
{
    // Auto stands first so that a fallback to the first option would show if it failed to skip it.
    const std::vector<StoryboardCreationOption> languages{wizardOption("auto", "auto"), wizardOption("en", "en-US"),
        wizardOption("de", "de-DE")};
    struct Case {
        const char *what;
        std::vector<StoryboardCreationOption> options;
        QStringList preferred;
        JSONValue expected;
    };
    // The order of preference outranks the order of the options: de-DE is chosen in the first case
    // although en-US is offered earlier. de-AT has no exact match but shares the base "de" with
    // de-DE. Where neither a preferred language nor English is offered, the first option other
    // than auto is taken, "ru" here. With auto alone nothing can be chosen, so "fr" stays.
    const Case cases[] = {
        {"first preferred the options hold", languages, {QStringLiteral("de-DE"), QStringLiteral("en-US")}, "de-DE"},
        {"a preferred base language", languages, {QStringLiteral("de-AT")}, "de-DE"},
        {"no match: English", languages, {QStringLiteral("ja-JP")}, "en-US"},
        {"no match, no English: the first option", {wizardOption("auto", "auto"), wizardOption("ru", "ru"), wizardOption("de", "de")},
            {QStringLiteral("ja-JP")}, "ru"},
        {"only auto: the default stays", {wizardOption("auto", "auto")}, {QStringLiteral("de-DE")}, "fr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The default "fr" is offered by none of the option lists, so finding it in the answers
        // proves that no language was picked. The second "idea" has its own default to show which
        // of the two is used.
        const std::vector<StoryboardCreationField> fields{wizardField("idea", StoryboardCreationFieldType::longText, ""),
            wizardField("length", StoryboardCreationFieldType::duration, 60), wizardLanguageField(c.options, "fr"),
            wizardField("idea", StoryboardCreationFieldType::text, "second idea")};
        const JSONValue::Object answers = initialCreationAnswers(fields, c.preferred);
        // Every id once, the first field's default winning.
        EXPECT_EQ(answers, (JSONValue::Object{{QStringLiteral("idea"), JSONValue("")},
                               {QStringLiteral("length"), JSONValue(60)}, {QStringLiteral("language"), c.expected}}));
    }
    // A form without a language field: the defaults alone.
    EXPECT_EQ(initialCreationAnswers({wizardField("toggle", StoryboardCreationFieldType::toggle, false)}, {}),
        (JSONValue::Object{{QStringLiteral("toggle"), JSONValue(false)}}));
    // No value means that no option qualifies, which is the case in which the starting answers
    // keep the field's default.
    EXPECT_EQ(preferredLanguageAnswer(wizardLanguageField({wizardOption("auto", "auto")}), {QStringLiteral("de")}), std::nullopt);
}

TEST(NewStoryboardRules, APresetOrAShowcaseExampleSetsTheStyleAndAnIdeaOnlyWhereTheFormHasOne)
{
    const std::vector<StoryboardCreationField> withIdea{wizardField("idea", StoryboardCreationFieldType::longText)};
    // Also a long text, but under another id: the idea is placed by the id "idea", not by the type
    // of the field.
    const std::vector<StoryboardCreationField> withoutIdea{wizardField("story", StoryboardCreationFieldType::longText)};
    // An old idea is present so that replacing it and leaving it alone give different results.
    const JSONValue::Object start{{QStringLiteral("idea"), JSONValue("old")}};

    // This form has no style gallery, so the style is stored under the key "style".
    EXPECT_EQ(answersWithPreset(start, withIdea, "noir", QStringLiteral("A ferry")),
        (JSONValue::Object{{QStringLiteral("idea"), JSONValue("A ferry")}, {QStringLiteral("style"), JSONValue("noir")}}));
    // An empty idea, or a form without the field "idea": the style alone.
    EXPECT_EQ(answersWithPreset(start, withIdea, "noir", QString()),
        (JSONValue::Object{{QStringLiteral("idea"), JSONValue("old")}, {QStringLiteral("style"), JSONValue("noir")}}));
    // The idea is dropped, not written into "story" or added under a key the form lacks.
    EXPECT_EQ(answersWithPreset(kNoWizardAnswers, withoutIdea, "noir", QStringLiteral("A ferry")),
        (JSONValue::Object{{QStringLiteral("style"), JSONValue("noir")}}));
    // The style goes where the style strip keeps it, so what the strip shows chosen is what is sent.
    const std::vector<StoryboardCreationField> withGallery{wizardField("look", StoryboardCreationFieldType::styleGallery)};
    // With a gallery in the form, the gallery's own id "look" becomes the key, and no "style"
    // entry is added beside it.
    EXPECT_EQ(answersWithPreset(kNoWizardAnswers, withGallery, "noir", QString()),
        (JSONValue::Object{{QStringLiteral("look"), JSONValue("noir")}}));

    ShowcaseItem item;
    item.prompt = QStringLiteral("Night harbour");
    // The extra "model" setting must not reach the answers: of the settings, only the style is
    // taken over.
    item.settings = {{QStringLiteral("style"), JSONValue("watercolour")}, {QStringLiteral("model"), JSONValue("x")}};
    bool styleSet = false;
    EXPECT_EQ(answersWithShowcaseItem(start, withIdea, item, &styleSet),
        (JSONValue::Object{{QStringLiteral("idea"), JSONValue("Night harbour")},
            {QStringLiteral("style"), JSONValue("watercolour")}}));
    EXPECT_TRUE(styleSet);
    // Nothing to take: nothing changes.
    EXPECT_EQ(answersWithShowcaseItem(start, withIdea, ShowcaseItem{}, &styleSet), start);
    // The flag was still true from the call before, so false here shows that the function writes
    // it in both outcomes, not just when it sets a style.
    EXPECT_FALSE(styleSet);
}
