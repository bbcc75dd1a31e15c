// The readers of a project-status reply's settings: engines, picture providers, labels and cinematography lists.
#include "Tessary/storyboard/projects/ProjectVideoSettingsReading.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Places the given text under "settings" as it stands, so it must be valid JSON by itself. A null
// or a list would also be accepted here.
JSONValue::Object settingsReply(const char *settingsJSON)
{
    const QByteArray json = QByteArray("{\"settings\": ") + QByteArray(settingsJSON) + QByteArray("}");
    return *JSONValue::parse(json).asObject();
}

} // namespace

TEST(ProjectVideoSettingsReading, RepliesWithoutASettingsObjectReadAsEmpty)
{
    // A missing member, an array and a text take the same path: each reader gives its default or
    // empty value and none of them throws.
    for (const char *json : {"{}", R"({"settings": []})", R"({"settings": "x"})"}) {
        SCOPED_TRACE(json);
        const auto reply = *JSONValue::parse(QByteArray(json)).asObject();
        EXPECT_EQ(readProjectVideoSettings(reply), ProjectVideoSettings());
        EXPECT_EQ(sceneImageSettings(reply), SceneImageSettings());
        EXPECT_TRUE(projectImageEngines(reply).empty());
        EXPECT_TRUE(imageEngineLabels(reply).empty());
        EXPECT_TRUE(sceneCinematography(reply).empty());
    }
}

// In a resolutions list, text is kept even when empty, numbers become text, and null or objects
// are dropped: ["720p", "", 1080, null, {}] reads as "720p", "", "1080". An empty note reads as
// none, and an empty label is replaced by one made from the id.
TEST(ProjectVideoSettingsReading, VideoEngineChoices)
{
    struct Case {
        const char *json;
        // No value means that the entry is no choice at all, as with an empty or object-valued
        // "value" or an entry that is a bare string.
        std::optional<VideoEngineChoice> expected;
    };
    const std::vector<Case> cases{
        {R"({"value": "v1", "label": "Vee", "note": "fast", "resolutions": ["720p", "", 1080, null, {}]})",
            VideoEngineChoice{"v1", "Vee", QStringLiteral("fast"), {"720p", "", "1080"}}},
        {R"({"value": "v1"})", VideoEngineChoice{"v1", "V1", std::nullopt, {}}},
        {R"({"value": "v1", "label": "", "note": ""})", VideoEngineChoice{"v1", "V1", std::nullopt, {}}},
        // An engine the service names only by its id reads as words.
        {R"({"value": "swift-motion"})", VideoEngineChoice{"swift-motion", "Swift Motion", std::nullopt, {}}},
        // Values are sent back when switching: numbers in plain text.
        {R"({"value": 12345})", VideoEngineChoice{"12345", "12345", std::nullopt, {}}},
        {R"({"value": ""})", std::nullopt},
        {R"({"value": {}})", std::nullopt},
        {R"("v1")", std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the failing row by its JSON, since the rows have no titles.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readVideoEngineChoice(JSONValue::parse(QByteArray(c.json))), c.expected);
    }
}

TEST(ProjectVideoSettingsReading, VideoSettings)
{
    const auto video = readProjectVideoSettings(settingsReply(R"({
        "engine": "swift", "video_provider_label": "",
        "video_providers": [{"value": "swift", "label": "Swift Motion"}, {"value": ""}, 7],
        "video_resolution": "1080p", "engine_limits": {"resolutions": ["720p", "", 4, null]},
        "engine_settings": {"fps": 24}, "speech_language": "de", "recommended_engine": ""})"));
    EXPECT_EQ(video.engine, QStringLiteral("swift"));
    // An empty label falls back to the matching choice's label.
    EXPECT_EQ(video.engineLabel, QStringLiteral("Swift Motion"));
    // Three entries were sent. The one with an empty value and the bare 7 are dropped.
    ASSERT_EQ(video.engines.size(), 1u);
    EXPECT_EQ(video.resolution, QStringLiteral("1080p"));
    // The same reading as for a choice's resolutions: the empty text stays, 4 becomes "4" and null
    // goes.
    EXPECT_EQ(video.resolutions, (QStringList{"720p", "", "4"}));
    EXPECT_EQ(video.engineSettings, (JSONValue::Object{{QStringLiteral("fps"), JSONValue(24)}}));
    EXPECT_EQ(video.speechLanguage, QStringLiteral("de"));
    // An empty text counts as no recommendation.
    EXPECT_EQ(video.recommendedEngine, std::nullopt);

    const auto unmatched = readProjectVideoSettings(
        settingsReply(R"({"engine": "other", "video_providers": [{"value": "swift", "label": "Swift"}]})"));
    // With no label sent and no choice matching "other", the label stays empty; it is not made
    // from the engine's id here.
    EXPECT_EQ(unmatched.engineLabel, std::nullopt);
}

TEST(ProjectVideoSettingsReading, PictureEngineListsAndLabels)
{
    // Both lists begin with the same two usable entries, so the difference in the results comes
    // from the readers. The entries without a "value" and the bare string must disappear.
    const auto reply = settingsReply(R"({
        "image_providers": [{"value": "north_star_pro"}, {"value": "a", "label": ""}, {}, {"label": "x"}, "s"],
        "project_image_providers": [{"value": "north_star_pro"}, {"value": "a", "label": ""}],
        "image_provider_labels": {"p1": "Pee", "p2": "", "p3": 3, "p4": true}})");
    // The scene list falls back to the raw id when the label is missing, but keeps a label that
    // was sent empty.
    EXPECT_EQ(sceneImageSettings(reply).engines,
        (std::vector<SceneImageEngine>{{"north_star_pro", "north_star_pro"}, {"a", ""}}));
    // The project list turns a missing label into words, "north_star_pro" into "North Star Pro".
    // An empty label is again kept as sent.
    EXPECT_EQ(projectImageEngines(reply),
        (std::vector<SceneImageEngine>{{"north_star_pro", "North Star Pro"}, {"a", ""}}));
    // Labels must be non-empty text, so "p2", the number and the bool are left out instead of
    // being converted.
    EXPECT_EQ(imageEngineLabels(reply), (std::map<QString, QString>{{"p1", "Pee"}}));
}

// The rows walk down the order of fallbacks: the label sent with the provider, the label table,
// the matching list entry, and last the id itself. In the third row the table knows just "q", so
// "List" is used.
TEST(ProjectVideoSettingsReading, ProviderLabelChain)
{
    struct Case {
        const char *settings;
        std::optional<QString> provider;
        // Empty whenever the provider is: the last row sends a label with an empty provider, and
        // the label is ignored.
        std::optional<QString> label;
    };
    const std::vector<Case> cases{
        {R"({"image_provider": "p", "image_provider_label": "Given"})", "p", "Given"},
        {R"({"image_provider": "p", "image_provider_labels": {"p": "Table"}, "image_providers": [{"value": "p", "label": "List"}]})",
            "p", "Table"},
        {R"({"image_provider": "p", "image_provider_labels": {"q": "Q"}, "image_providers": [{"value": "p", "label": "List"}]})",
            "p", "List"},
        {R"({"image_provider": "p"})", "p", "p"},
        {R"({"image_provider": "", "image_provider_label": "Orphan"})", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        const auto read = sceneImageSettings(settingsReply(c.settings));
        EXPECT_EQ(read.provider, c.provider);
        EXPECT_EQ(read.providerLabel, c.label);
    }
}

TEST(ProjectVideoSettingsReading, CinematographyKeepsNonListEntriesAsEmpty)
{
    // The key "single" has to survive with an empty list, although its value is a text. Inside
    // "mixed" the number 2 becomes "2" and the null is dropped.
    const auto table = sceneCinematography(settingsReply(
        R"({"scene_cinematography": {"lens": ["wide", "tele"], "mixed": ["pan", 2, null], "single": "dolly"}})"));
    EXPECT_EQ(table, (std::map<QString, QStringList>{
                         {"lens", {"wide", "tele"}}, {"mixed", {"pan", "2"}}, {"single", {}}}));
}

// Underscores and hyphens separate words, a run of them counts once, and just the first letter of
// a word is changed: "ab__c-1" gives "Ab C 1" and "mixCASE" gives "MixCASE". An id of separators
// alone gives an empty label.
TEST(ProjectVideoSettingsReading, LabelsMadeFromIDs)
{
    const std::vector<std::pair<const char *, const char *>> cases{{"alpha_v4", "Alpha V4"},
        {"one-two-3", "One Two 3"}, {"ab__c-1", "Ab C 1"}, {"mixCASE", "MixCASE"}, {"_-_", ""}, {"", ""}};
    for (const auto &[id, label] : cases)
        EXPECT_EQ(engineLabel(QString::fromUtf8(id)), QString::fromUtf8(label)) << id;
}
