// The IMAGE MODEL and FORMAT columns' rules without a screen: how a stored setting reads as text, which rows show,
// what is offered and in effect, the style to save and the animation speed.
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::providerbar;

namespace {

// Both dereferences are unchecked, so the literal has to be valid JSON with an object at its top
// level. The object is returned as a copy, because the parsed value it came from is a temporary.
JSONValue::Object settingsObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

TEST(ProviderBarSettingsRules, SettingTextReadsStringsNumbersAndBoolsOnly)
{
    // One key for each kind of JSON value. Whole numbers read without a decimal part (1 becomes
    // "1"), while objects, arrays and null give no text, just like a missing key.
    const JSONValue::Object metadata = settingsObject(
        R"({"s":"pro","one":1,"half":0.5,"big":12345,"t":true,"f":false,"o":{"a":1},"a":["pro"],"n":null})");
    const struct {
        const char *key;
        std::optional<QString> text;
    } cases[] = {
        {"s", QStringLiteral("pro")}, {"one", QStringLiteral("1")}, {"half", QStringLiteral("0.5")},
        {"big", QStringLiteral("12345")}, {"t", QStringLiteral("true")}, {"f", QStringLiteral("false")},
        {"o", std::nullopt}, {"a", std::nullopt}, {"n", std::nullopt}, {"missing", std::nullopt},
    };
    for (const auto &row : cases)
        EXPECT_EQ(settingText(metadata, QString::fromLatin1(row.key)), row.text) << row.key;
}

TEST(ProviderBarSettingsRules, ImageModelRowsFollowTheModelAndTheStoredTier)
{
    // The model id is compared exactly, case included, so "Seedream" shows no rows. The resolution
    // row needs both a Seedream model and the stored text "pro": "Pro" does not match, and a
    // stored true reads as the text "true", so neither opens it.
    const struct {
        std::optional<QString> model;
        const char *metadata;
        bool tier;
        bool resolution;
        bool variant;
    } cases[] = {
        {QStringLiteral("seedream"), R"({"seedream_tier":"pro"})", true, true, false},
        {QStringLiteral("bytedance_seedream_v4"), R"({"seedream_tier":"pro"})", true, true, false},
        {QStringLiteral("Seedream"), R"({"seedream_tier":"pro"})", false, false, false},
        {QStringLiteral("seedream"), R"({"seedream_tier":"Pro"})", true, false, false},
        {QStringLiteral("seedream"), R"({"seedream_tier":true})", true, false, false},
        {QStringLiteral("seedream"), R"({})", true, false, false},
        {QStringLiteral("gpt_image_2_5"), R"({})", false, false, true},
        {QStringLiteral("gpt_image_2"), R"({})", false, false, false},
        {std::nullopt, R"({"seedream_tier":"pro"})", false, false, false},
    };
    for (const auto &row : cases) {
        const JSONValue::Object metadata = settingsObject(row.metadata);
        const QString name = row.model.value_or(QStringLiteral("(none)")) + u' ' + QString::fromLatin1(row.metadata);
        EXPECT_EQ(showsSeedreamTier(row.model), row.tier) << name.toStdString();
        EXPECT_EQ(showsSeedreamResolution(row.model, metadata), row.resolution) << name.toStdString();
        EXPECT_EQ(showsImageVariant(row.model), row.variant) << name.toStdString();
    }
    // A missing variant and one that has no plain text, such as an object, both fall back to
    // "flare".
    EXPECT_EQ(currentImageVariant(settingsObject(R"({})")), u"flare");
    EXPECT_EQ(currentImageVariant(settingsObject(R"({"gpt_image_2_5_variant":{"x":1}})")), u"flare");
    EXPECT_EQ(currentImageVariant(settingsObject(R"({"gpt_image_2_5_variant":"sunburst"})")), u"sunburst");
}

TEST(ProviderBarSettingsRules, StyleToSaveIsTrimmedCutAndSkippedWhenUnchanged)
{
    // The style the film already has; a result of nullopt means there is nothing to save.
    const std::optional<QString> film = QStringLiteral("noir, rain");
    EXPECT_EQ(styleToSave(QStringLiteral("  watercolour \n"), film), u"watercolour");
    // A field of blanks trims to nothing and is skipped, so emptying the field does not erase the
    // stored style.
    EXPECT_EQ(styleToSave(QStringLiteral("   "), film), std::nullopt);
    // Trimming comes before the comparison, otherwise the outer spaces would make this look like a
    // change.
    EXPECT_EQ(styleToSave(QStringLiteral(" noir, rain "), film), std::nullopt);
    EXPECT_EQ(styleToSave(QStringLiteral("noir, rain"), std::nullopt), u"noir, rain");
    EXPECT_EQ(styleToSave(QString(250, u'a'), film), QString(200, u'a'));
    // Characters as a person counts them: an emoji of two code units is one.
    QString faces;
    // Each face is one character but two UTF-16 units. 201 faces are cut to 200, which is 400
    // units; a cut by units would leave 200 units, or 100 faces.
    for (int index = 0; index < 201; ++index)
        faces += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(styleToSave(faces, film)->size(), 400);
}

TEST(ProviderBarSettingsRules, AspectAndResolutionOptionsBySource)
{
    // Without a snapshot, or with one that sets no aspect limits, the same three ratios are
    // offered in the same order.
    EXPECT_EQ(aspectOptions(std::nullopt), (QStringList{"16:9", "9:16", "1:1"}));
    StoryboardProjectSnapshot snapshot;
    EXPECT_EQ(aspectOptions(snapshot), (QStringList{"16:9", "9:16", "1:1"}));
    snapshot.limits.aspectRatios = QStringList{"16:9"};
    EXPECT_EQ(aspectOptions(snapshot), QStringList{"16:9"});

    // The two lists differ on purpose, so each result shows which source it came from.
    ProjectVideoSettings own;
    own.resolutions = QStringList{"480p", "720p"};
    StoryboardPricingSnapshot video;
    video.kind = StoryboardMediaType::video;
    video.resolutions = QStringList{"720p", "1080p"};
    // A copy that differs in kind alone, which proves that the kind is what keeps image
    // resolutions out of the list.
    StoryboardPricingSnapshot images = video;
    images.kind = StoryboardMediaType::image;
    EXPECT_EQ(resolutionOptions(own, video), own.resolutions);
    EXPECT_EQ(resolutionOptions({}, video), video.resolutions);
    EXPECT_EQ(resolutionOptions({}, images), QStringList());
    EXPECT_EQ(resolutionOptions({}, std::nullopt), QStringList());

    // The project's own resolution wins over the snapshot's, and with neither there is no current
    // value rather than a default.
    snapshot.resolution = QStringLiteral("720p");
    own.resolution = QStringLiteral("1080p");
    EXPECT_EQ(currentResolution(own, snapshot), u"1080p");
    EXPECT_EQ(currentResolution({}, snapshot), u"720p");
    EXPECT_EQ(currentResolution({}, std::nullopt), std::nullopt);
}

TEST(ProviderBarSettingsRules, GroupsShownByEngineAndOutputMode)
{
    // For seedance15 the music group needs audio stored as a real JSON true; the string "true" and
    // a missing key both hide it. The other rows show it without that setting, even with audio
    // false.
    const struct {
        std::optional<QString> engine;
        const char *settings;
        bool music;
    } cases[] = {
        {QStringLiteral("seedance15"), R"({"audio":true})", true},
        {QStringLiteral("seedance15"), R"({"audio":false})", false},
        {QStringLiteral("seedance15"), R"({"audio":"true"})", false},
        {QStringLiteral("seedance15"), R"({})", false},
        {QStringLiteral("seedance2"), R"({"audio":false})", true},
        {std::nullopt, R"({})", true},
    };
    for (const auto &row : cases)
        EXPECT_EQ(showsMusic(row.engine, settingsObject(row.settings)), row.music) << row.settings;

    EXPECT_TRUE(showsSeamless(QStringLiteral("first_last_frame")));
    EXPECT_FALSE(showsImageAnimation(QStringLiteral("first_last_frame")));
    for (const char *mode : {"voiceover", "video_voiceover", "voice_first"}) {
        EXPECT_TRUE(showsImageAnimation(QString::fromLatin1(mode))) << mode;
        EXPECT_FALSE(showsSeamless(QString::fromLatin1(mode))) << mode;
    }
    // With true, neighbouring scenes share a frame, so 5 scenes need 5 + 1 = 6. With false each
    // has its own pair, 5 * 2 = 10. The shared count therefore starts at 1 even for no scenes.
    EXPECT_EQ(frameCount(5, true), 6);
    EXPECT_EQ(frameCount(5, false), 10);
    EXPECT_EQ(frameCount(0, true), 1);
    EXPECT_EQ(frameCount(0, false), 0);
}

TEST(ProviderBarSettingsRules, AnimationMoveAndSpeedDefaults)
{
    // A missing key and a null both mean the default move, while "none" is a stored choice and
    // must survive as it is.
    EXPECT_EQ(currentAnimation(settingsObject(R"({})")), u"ken_burns");
    EXPECT_EQ(currentAnimation(settingsObject(R"({"image_animation":null})")), u"ken_burns");
    EXPECT_EQ(currentAnimation(settingsObject(R"({"image_animation":"none"})")), u"none");

    // Speeds are rounded to one decimal, and numeric text counts as a number: "0.55" gives 0.6 and
    // 0.84 gives 0.8. Text that is no number, a bool and a missing key give the default 0.3.
    const struct {
        const char *metadata;
        double speed;
    } cases[] = {
        {R"({"image_animation_intensity":"0.55"})", 0.6},
        {R"({"image_animation_intensity":0.25})", 0.3},
        {R"({"image_animation_intensity":0.84})", 0.8},
        {R"({"image_animation_intensity":"x"})", 0.3},
        {R"({"image_animation_intensity":true})", 0.3},
        {R"({})", 0.3},
    };
    for (const auto &row : cases)
        EXPECT_DOUBLE_EQ(animationSpeed(settingsObject(row.metadata)), row.speed) << row.metadata;
    // Halves round away from zero on both sides; rounding halves to even would turn 0.45 into 0.4.
    EXPECT_DOUBLE_EQ(roundedAnimationSpeed(0.45), 0.5);
    EXPECT_DOUBLE_EQ(roundedAnimationSpeed(-0.45), -0.5);
}
