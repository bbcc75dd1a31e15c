// A film's settings from its project document and their stored form.
#include "Tessary/storychat/ideas/StoryChatIdeaSettings.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

namespace {

StoryChatIdeaSettings fromProject(const char *json)
{
    return StoryChatIdeaSettings::fromProject(*JSONValue::parse(QByteArray(json)).asObject());
}

StoryChatIdeaSettings settings(const char *aspect, const char *language, const char *style, const char *model,
    const char *effort)
{
    return StoryChatIdeaSettings{QString::fromUtf8(aspect), QString::fromUtf8(language), QString::fromUtf8(style),
        QString::fromUtf8(model), QString::fromUtf8(effort)};
}

} // namespace

TEST(StoryChatIdeaSettings, FromAProjectEachFieldOrItsDefault)
{
    struct Case {
        const char *project;
        StoryChatIdeaSettings expected;
    };
    const std::vector<Case> cases{
        {"{}", settings("9:16", "ru", "", "", "low")},
        {R"({"aspect_ratio": "16:9", "language": "en", "metadata": {"style": "noir", "scenario_model": "deep",
            "ai_effort": "high"}, "title": "Harbour"})",
            settings("16:9", "en", "noir", "deep", "high")},
        // Wrong kinds keep the default; a number or a bool is its text; numeric strings stay as they are.
        {R"({"aspect_ratio": null, "language": ["en"], "metadata": {"style": {}, "scenario_model": null}})",
            settings("9:16", "ru", "", "", "low")},
        {R"({"aspect_ratio": {"w": 16}})", settings("9:16", "ru", "", "", "low")},
        {R"({"aspect_ratio": true, "language": 7, "metadata": {"ai_effort": false, "scenario_model": 12345}})",
            settings("true", "7", "", "12345", "false")},
        {R"({"aspect_ratio": "1:1", "metadata": {"ai_effort": "2", "style": " "}})", settings("1:1", "ru", " ", "", "2")},
        // Settings of the metadata only count inside a metadata object.
        {R"({"style": "noir", "ai_effort": "max", "metadata": "noir"})", settings("9:16", "ru", "", "", "low")},
        {R"({"metadata": {}})", settings("9:16", "ru", "", "", "low")},
        {R"({"metadata": ["noir"]})", settings("9:16", "ru", "", "", "low")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.project);
        EXPECT_EQ(fromProject(c.project), c.expected);
    }
}

TEST(StoryChatIdeaSettings, NumbersFromTheProjectKeepTheirPlainFormInAnyLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const StoryChatIdeaSettings read = fromProject(R"({"metadata": {"scenario_model": 1234567.5}})");
    QLocale::setDefault(previous);
    EXPECT_EQ(read.model, QStringLiteral("1234567.5"));
}

TEST(StoryChatIdeaSettings, StoredFormRoundTripsAndNeedsAllFiveStrings)
{
    const StoryChatIdeaSettings original = settings("16:9", "de", "Ölgemälde \"warm\"", "deep-2", "max");
    const JSONValue stored = original.toJSON();
    EXPECT_EQ(stored, JSONValue::parse(R"({"aspect": "16:9", "language": "de", "style": "Ölgemälde \"warm\"",
        "model": "deep-2", "effort": "max"})"));
    EXPECT_EQ(StoryChatIdeaSettings::fromJSON(JSONValue::parse(stored.serialized())), original);
    EXPECT_EQ(StoryChatIdeaSettings::fromJSON(StoryChatIdeaSettings().toJSON()), StoryChatIdeaSettings());
    // Unknown keys are ignored.
    EXPECT_EQ(StoryChatIdeaSettings::fromJSON(JSONValue::parse(
                  R"({"aspect": "1:1", "language": "en", "style": "", "model": "", "effort": "low", "extra": 1})")),
        settings("1:1", "en", "", "", "low"));

    for (const char *broken : {R"({"aspect": "1:1", "language": "en", "style": "", "model": ""})",
             R"({"aspect": "1:1", "language": "en", "style": "", "model": "", "effort": null})",
             R"({"aspect": 1, "language": "en", "style": "", "model": "", "effort": "low"})",
             R"(["1:1", "en", "", "", "low"])", R"("settings")"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(StoryChatIdeaSettings::fromJSON(JSONValue::parse(broken)));
        EXPECT_THROW((void)StoryChatIdeaSettings::decode(JSONValue::parse(broken)), JSONDecodeError);
    }
}

TEST(StoryChatIdeaSettings, ParametersCarryOnlyTheChangedSettingsAsStrings)
{
    const StoryChatIdeaSettings saved = settings("9:16", "ru", "noir", "deep", "low");
    struct Case {
        StoryChatIdeaSettings edited;
        const char *parameters;
    };
    const std::vector<Case> cases{
        {saved, "{}"},
        {settings("16:9", "ru", "noir", "deep", "low"), R"({"aspect_ratio": "16:9"})"},
        // The effort travels in an action of its own.
        {settings("9:16", "ru", "noir", "deep", "high"), "{}"},
        // An emptied style goes as the empty string; an emptied model is not sent (the service keeps its own).
        {settings("9:16", "ru", "", "", "low"), R"({"style": ""})"},
        {settings("1:1", "en", "pastel", "fast", "max"),
            R"({"aspect_ratio": "1:1", "language": "en", "style": "pastel", "scenario_model": "fast"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(JSONValue(c.edited.parameters(saved)), JSONValue::parse(QByteArray(c.parameters)));
    }
}
