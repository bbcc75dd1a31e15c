// What the film-settings controls offer: scenario models by source, the label of "the service decides", language
// choices by source and their names, styles, the aspect lock, the fixed tables and the custom style's limits.
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Model = StoryChatOptionsConfiguration::Model;

// Returns the path of a file in the given folder. The QFile closes as the function returns, which
// flushes the contents, so a caller may read the path at once. The file lasts as long as the
// QTemporaryDir does.
QString writeFile(const QTemporaryDir &folder, const char *name, const QByteArray &contents)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

// Leaves pictures, clip and orientation unset. Passing kNull as the value makes an option that has
// no value text of its own.
StoryboardCreationOptionConfiguration option(const char *id, const char *label, JSONValue value)
{
    StoryboardCreationOptionConfiguration made;
    made.id = QString::fromUtf8(id);
    made.label = QString::fromUtf8(label);
    made.value = std::move(value);
    return made;
}

// The argument name serves as the field's id too. Options may be std::nullopt (no list given) or
// an empty list; the tests use both forms.
StoryboardCreationFieldConfiguration field(const char *argument, StoryboardCreationFieldType type,
    std::optional<std::vector<StoryboardCreationOptionConfiguration>> options)
{
    StoryboardCreationFieldConfiguration made;
    made.id = QString::fromLatin1(argument);
    made.argument = QString::fromLatin1(argument);
    made.type = type;
    made.options = std::move(options);
    return made;
}

// A workspace whose creation form has one step per given field.
WorkspaceConfiguration workspaceWith(std::vector<StoryboardCreationFieldConfiguration> fields)
{
    StoryboardCreationConfiguration creation;
    for (auto &each : fields) {
        StoryboardCreationStepConfiguration step;
        // The id has to be copied before the next line moves the field away.
        step.id = each.id;
        step.fields.push_back(std::move(each));
        creation.steps.push_back(std::move(step));
    }
    WorkspaceConfiguration workspace;
    workspace.creation = std::move(creation);
    return workspace;
}

// Builds a tool whose input schema is parsed from JSON text, because the language lookup reads the
// advertised enum out of that schema.
MCPTool filmTool(const char *schema)
{
    MCPTool tool;
    tool.name = QStringLiteral("create_film");
    tool.inputSchema = JSONValue::parse(QByteArray(schema));
    return tool;
}

// A default-constructed value, used for options that carry no value.
const JSONValue kNull;

// Runs the same lookup over the possible sources. A workspace with its own models never needs the
// file; otherwise the file is used, and a file that can't be used leaves just the "Server default"
// row instead of failing.
TEST(IdeaSettingChoices, ModelsComeFromTheConfigurationThenTheBundledFileElseOnlyTheServiceDecides)
{
    QTemporaryDir folder;
    const QString valid = writeFile(folder, "valid.json",
        R"({"version": 1, "models": [{"id": "fast", "label": "Fast"}, {"id": "deep.v2", "label": "Deep"}]})");
    // Well-formed JSON that differs from the valid file in its version, which is enough to have it
    // refused; the next file is cut off in the middle, and the last path is never written.
    const QString invalid = writeFile(folder, "invalid.json", R"({"version": 2, "models": [{"id": "fast", "label": "Fast"}]})");
    const QString broken = writeFile(folder, "broken.json", R"({"version": 1, "models": [)");
    const QString removed = folder.filePath(QStringLiteral("removed.json"));

    WorkspaceConfiguration configured;
    configured.storyChat = StoryChatOptionsConfiguration{1, {{QStringLiteral("own"), QStringLiteral("Own model")}}};
    // A workspace that is present but has no storyChat section. It must fall back just as
    // std::nullopt does, so the cases below use both.
    WorkspaceConfiguration unconfigured;
    const std::vector<Model> bundled{{QStringLiteral("fast"), QStringLiteral("Fast")}, {QStringLiteral("deep.v2"), QStringLiteral("Deep")}};
    const SettingChoice serviceDecides{QString(), QStringLiteral("Server default")};

    struct Case {
        const char *name;
        std::optional<WorkspaceConfiguration> workspace;
        QString bundledPath;
        std::vector<SettingChoice> choices;
    };
    const Case cases[] = {
        {"configuration wins over a valid file", configured, valid,
            {serviceDecides, {QStringLiteral("own"), QStringLiteral("Own model")}}},
        {"configuration wins over a missing file", configured, removed,
            {serviceDecides, {QStringLiteral("own"), QStringLiteral("Own model")}}},
        {"no storyChat section: the bundled file", unconfigured, valid,
            {serviceDecides, {QStringLiteral("fast"), QStringLiteral("Fast")}, {QStringLiteral("deep.v2"), QStringLiteral("Deep")}}},
        {"no workspace: the bundled file", std::nullopt, valid,
            {serviceDecides, {QStringLiteral("fast"), QStringLiteral("Fast")}, {QStringLiteral("deep.v2"), QStringLiteral("Deep")}}},
        {"bundled file removed", std::nullopt, removed, {serviceDecides}},
        {"bundled file invalid", unconfigured, invalid, {serviceDecides}},
        {"bundled file broken", unconfigured, broken, {serviceDecides}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // The preference is std::nullopt throughout, so the first row stays the same and the cases
        // differ in their models alone.
        EXPECT_EQ(ideaModelChoices(std::nullopt, ideaModelOptions(each.workspace, each.bundledPath)), each.choices);
    }
    // The file the program carries is valid and offers models.
    EXPECT_FALSE(ideaModelOptions(std::nullopt).empty());
}

// The label of the first row tells what the service would pick: the preferred model's label if it
// is listed, the raw id if it is not, and "Server default" when the preference is missing or
// empty.
TEST(IdeaSettingChoices, TheServiceDecidesChoiceIsLabelledByThePreference)
{
    // The two ids differ in letter case only, and their labels are different, so a comparison that
    // ignored case would return the wrong label for one of them.
    const std::vector<Model> models{{QStringLiteral("fast"), QStringLiteral("Fast")}, {QStringLiteral("Fast"), QStringLiteral("Upper")}};
    struct Case {
        std::optional<QString> preference;
        QString label;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Server default")},
        {QString(), QStringLiteral("Server default")},
        {QStringLiteral("fast"), QStringLiteral("Fast")},
        // Exact comparison: the other letter case is another model.
        {QStringLiteral("Fast"), QStringLiteral("Upper")},
        {QStringLiteral("retired-model"), QStringLiteral("retired-model")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.preference.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(ideaModelLabel(each.preference, models), each.label);
        // Only the label changes with the preference; the value stays empty. With "fast"
        // preferred, the first row is {"", "Fast"}, so choosing it still means "let the service
        // decide" and does not pin the model "fast".
        EXPECT_EQ(ideaModelChoices(each.preference, models).front(), (SettingChoice{QString(), each.label}));
    }
    // With no models to look in, the preferred id stands for itself.
    EXPECT_EQ(ideaModelLabel(QStringLiteral("fast"), {}), u"fast");
}

TEST(IdeaSettingChoices, LanguagesComeFromTheCreationFieldThenTheToolsSchemaElseNone)
{
    // Wraps the options in a one-field form. An empty argument gives a list that is present but
    // empty, which is a different case from std::nullopt.
    const auto languageField = [](std::vector<StoryboardCreationOptionConfiguration> options) {
        return workspaceWith({field("language", StoryboardCreationFieldType::choice, std::move(options))});
    };
    // The ids and labels are chosen to differ from what is expected. The first option yields its
    // value "en-US", not its id "english"; the third has no value, so its id "de" becomes the
    // code. The configured label "German" is dropped in favour of "Deutsch".
    const WorkspaceConfiguration withField = languageField({option("english", "English (US)", JSONValue(QStringLiteral("en-US"))),
        option("russian", "Russian", JSONValue(QStringLiteral("ru"))), option("de", "German", kNull)});
    // Only "ja" has a label here, so "fr-FR" must be shown as the bare code. Names for codes are
    // not filled in for a tool's list, although ideaLanguageLabel would give "Français" for this
    // one.
    const MCPTool advertising = filmTool(
        R"({"properties": {"language": {"enum": ["ja", "fr-FR"], "x-enum-labels": {"ja": "日本語"}}}})");
    // Has properties but no language among them, so the search for an enum has to end without a
    // result rather than with a default list.
    const MCPTool silent = filmTool(R"({"properties": {"title": {"type": "string"}}})");

    struct Case {
        const char *name;
        std::optional<WorkspaceConfiguration> workspace;
        std::vector<MCPTool> tools;
        std::vector<SettingChoice> choices;
    };
    const Case cases[] = {
        {"the field's options, named in their own language, even when a tool advertises others", withField, {advertising},
            {{QStringLiteral("en-US"), QStringLiteral("American English")}, {QStringLiteral("ru"), QStringLiteral("Русский")},
                {QStringLiteral("de"), QStringLiteral("Deutsch")}}},
        {"no field: the tool's enum with its labels", std::nullopt, {advertising},
            {{QStringLiteral("ja"), QStringLiteral("日本語")}, {QStringLiteral("fr-FR"), QStringLiteral("fr-FR")}}},
        {"a field without options: the tool's enum", languageField({}), {advertising},
            {{QStringLiteral("ja"), QStringLiteral("日本語")}, {QStringLiteral("fr-FR"), QStringLiteral("fr-FR")}}},
        {"no field and no advertised list: none, never the built-in list", std::nullopt, {silent}, {}},
        {"nothing at all", std::nullopt, {}, {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // An empty result is a valid answer: with neither a field nor an advertised list there is
        // nothing to offer.
        EXPECT_EQ(ideaLanguageChoices(each.workspace, each.tools), each.choices);
    }
}

TEST(IdeaSettingChoices, LanguageNamesAreTheLanguagesOwnElseTheCode)
{
    struct Case {
        const char *code;
        const char *name;
    };
    // The region shows in the name only where the language has a separate name for it: "en-US"
    // gives "American English", while "fr-FR" gives plain "Français". An underscore is accepted as
    // a separator, as in "pt_BR". Text that is no known language, the empty string included, comes
    // back unchanged.
    const Case cases[] = {
        {"de", "Deutsch"},
        {"ru", "Русский"},
        {"fr-FR", "Français"},
        {"en-US", "American English"},
        {"pt_BR", "Português"},
        {"xx", "xx"},
        {"not a language", "not a language"},
        {"", ""},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.code);
        // Both sides are read as UTF-8, since the expected names contain Cyrillic and accented
        // letters.
        EXPECT_EQ(ideaLanguageLabel(QString::fromUtf8(each.code)), QString::fromUtf8(each.name));
    }
}

// The lookup goes by the kind of field and stops at the first match, whether or not that field has
// options.
TEST(IdeaSettingChoices, TheFirstMatchingCreationFieldGivesTheStylesAndLanguages)
{
    const std::vector<StoryboardCreationOptionConfiguration> later{option("noir", "Film noir", JSONValue(QStringLiteral("noir")))};
    // The first style gallery has no options: later ones are not searched.
    const WorkspaceConfiguration emptyFirst = workspaceWith({field("style", StoryboardCreationFieldType::styleGallery, std::nullopt),
        field("look", StoryboardCreationFieldType::styleGallery, later)});
    EXPECT_TRUE(ideaStyleOptions(emptyFirst).empty());
    // Here the gallery is the second field and its argument is "look". It is still found, so
    // neither its position nor its name decides; its type does.
    const WorkspaceConfiguration found = workspaceWith({field("language", StoryboardCreationFieldType::choice, std::nullopt),
        field("look", StoryboardCreationFieldType::styleGallery, later)});
    EXPECT_EQ(ideaStyleOptions(found), later);
    // The language field exists but its options are std::nullopt, which reads as an empty list.
    EXPECT_TRUE(ideaLanguageFieldOptions(found).empty());
    // No workspace and a workspace without a creation form are both ordinary input and give no
    // styles.
    EXPECT_TRUE(ideaStyleOptions(std::nullopt).empty());
    EXPECT_TRUE(ideaStyleOptions(WorkspaceConfiguration()).empty());
}

// Two separate rules, picked by scriptLoading. While loading, the lock depends on whether the hint
// is above zero and the frames are ignored; once loaded, the frames alone decide and the hint is
// ignored.
TEST(IdeaSettingChoices, AspectLockFollowsTheSceneHintWhileTheScriptLoadsElseTheFrames)
{
    struct Case {
        const char *name;
        bool scriptLoading;
        qint64 sceneCountHint;
        bool hasFrames;
        bool locked;
    };
    // Where it can, a row sets the ignored input against the expected result. In the first, frames
    // exist but a hint of 0 leaves the aspect free; in the fourth, a hint of 5 does not lock a
    // loaded script without frames.
    const Case cases[] = {
        {"loading, no scenes expected, frames exist", true, 0, true, false},
        {"loading, scenes expected", true, 3, false, true},
        {"loading, a negative hint", true, -1, true, false},
        {"loaded, no frames", false, 5, false, false},
        {"loaded, a scene with a picture or video", false, 0, true, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ideaAspectLocked(each.scriptLoading, each.sceneCountHint, each.hasFrames), each.locked);
    }
}

// The tables are compared whole, so a change in order, value or label fails here. The values are
// what gets stored, while the labels are what people see.
TEST(IdeaSettingChoices, FixedTablesAndTheListingOfAValueFromElsewhere)
{
    const std::vector<SettingChoice> efforts{{QStringLiteral("low"), QStringLiteral("Economy")},
        {QStringLiteral("medium"), QStringLiteral("Balanced")}, {QStringLiteral("high"), QStringLiteral("Deep")},
        {QStringLiteral("max"), QStringLiteral("Maximum")}};
    EXPECT_EQ(effortChoices(), efforts);
    const std::vector<SettingChoice> creativity{{QStringLiteral("follow"), QStringLiteral("Follow you")},
        {QStringLiteral("balanced"), QStringLiteral("Balanced")}, {QStringLiteral("creative"), QStringLiteral("Bold")},
        {QStringLiteral("max"), QStringLiteral("Surprise me")}};
    EXPECT_EQ(creativityChoices(), creativity);
    const std::vector<SettingChoice> ratios{{QStringLiteral("9:16"), QStringLiteral("9:16")},
        {QStringLiteral("16:9"), QStringLiteral("16:9")}, {QStringLiteral("1:1"), QStringLiteral("1:1")}};
    EXPECT_EQ(aspectRatioChoices(), ratios);

    EXPECT_EQ(choiceLabel(efforts, QStringLiteral("max")), u"Maximum");
    // A value the table holds adds no row; the list comes back as it was.
    EXPECT_EQ(listedChoices(efforts, QStringLiteral("max")), efforts);
    // A level the table does not hold shows and lists as itself, first.
    EXPECT_EQ(choiceLabel(efforts, QStringLiteral("ultra")), u"ultra");
    // The four efforts plus the unknown one make five rows, and the table's own order is kept
    // behind it.
    const std::vector<SettingChoice> listed = listedChoices(efforts, QStringLiteral("ultra"));
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed.front(), (SettingChoice{QStringLiteral("ultra"), QStringLiteral("ultra")}));
    // Even an empty value is listed when the table lacks it, so a list is never without a row for
    // the current value.
    EXPECT_EQ(listedChoices({}, QString()), (std::vector<SettingChoice>{{QString(), QString()}}));
    // Exact comparison.
    EXPECT_EQ(choiceLabel(efforts, QStringLiteral("Max")), u"Max");
}

TEST(IdeaSettingChoices, StylesByValueTextAndTheCustomDescriptionsLimits)
{
    // Covers a text value, a number, a missing value and a repeated value, so that the rules for
    // reading, matching and captioning can be told apart below.
    const std::vector<StoryboardCreationOptionConfiguration> options{option("noir", "Film noir", JSONValue(QStringLiteral("noir"))),
        option("twelve", "Twelve", JSONValue(12345.0)), option("open", "Open", kNull),
        option("noir-again", "Noir again", JSONValue(QStringLiteral("noir")))};
    // Wraps its input in « », which makes it visible whether a caption went through translation: a
    // preset's label does, a person's own text does not.
    const auto translate = [](const QString &key) -> QString { return QStringLiteral("«") + key + QStringLiteral("»"); };

    EXPECT_EQ(styleValueOf(options[0]), u"noir");
    // A number goes in its plain form, never the locale's.
    EXPECT_EQ(styleValueOf(options[1]), u"12345");
    // No value text: the label is stored, and the option is never selected.
    EXPECT_EQ(styleValueOf(options[2]), u"Open");
    // The label "Open" is what choosing this option would store, yet matching looks at the value
    // alone. The stored text therefore counts as a custom style, as the next check shows.
    EXPECT_FALSE(isStyleOptionSelected(options[2], QStringLiteral("Open")));
    EXPECT_TRUE(isCustomStyleSelected(QStringLiteral("Open"), options));
    // Two options with one value: both show as selected, the first names the caption.
    EXPECT_TRUE(isStyleOptionSelected(options[0], QStringLiteral("noir")));
    EXPECT_TRUE(isStyleOptionSelected(options[3], QStringLiteral("noir")));
    EXPECT_EQ(styleCaption(QStringLiteral("noir"), options, translate), u"«Film noir»");
    EXPECT_FALSE(isCustomStyleSelected(QStringLiteral("noir"), options));
    EXPECT_EQ(styleCaption(QStringLiteral("Rain and neon"), options, translate), u"Rain and neon");
    // An empty style has no caption at all (std::nullopt, not an empty string), and it is not a
    // custom style either.
    EXPECT_FALSE(styleCaption(QString(), options, translate));
    EXPECT_FALSE(isCustomStyleSelected(QString(), options));
    // Without options a preset's value counts as a description.
    EXPECT_TRUE(isCustomStyleSelected(QStringLiteral("noir"), {}));

    struct Case {
        const char *name;
        QString text;
        bool acceptable;
    };
    // A letter followed by a combining accent: two UTF-16 units, but one character on screen. It
    // tells a limit on visible characters from a limit on QString::size().
    const QString accented = QStringLiteral("e\u0301");
    // Two rules meet here. A text of nothing but white space is refused, yet the limit counts the
    // text before trimming: one blank, 31,999 letters and one blank make 32,001, which is refused
    // although the trimmed text would fit. The 32,000 accented letters take 64,000 UTF-16 units
    // and still pass.
    const Case cases[] = {
        {"blank", QStringLiteral("   "), false},
        {"line breaks only", QStringLiteral("\n\t\n"), false},
        {"empty", QString(), false},
        {"a word with blanks", QStringLiteral(" Noir "), true},
        {"32,000 characters", QString(32000, u'a'), true},
        {"32,001 characters", QString(32001, u'a'), false},
        {"32,001 characters with blanks around", QStringLiteral(" ") + QString(31999, u'a') + QStringLiteral(" "), false},
        // A letter with a combining accent is one character as the person sees it.
        {"32,000 accented letters", accented.repeated(32000), true},
        {"32,001 accented letters", accented.repeated(32001), false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(isCustomStyleAcceptable(each.text), each.acceptable);
    }
    // Six UTF-16 units, three characters.
    EXPECT_EQ(customStyleCharacterCount(accented.repeated(3)), 3);
}

} // namespace
} // namespace tessary
