// The provider bar's rules without a screen: the tints and labels of ids, the short credit texts, the settings
// metadata of a "project_settings" document, the derived values, the price still to shoot, the error line and the
// summary row.
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::providerbar;

namespace {

// The language is passed explicitly, so the expected English texts do not hang on the machine's
// settings.
const QString kBarLanguage = QStringLiteral("en");

// The text must parse to a JSON object, because the result is dereferenced directly. The object is
// copied into the return value while the parsed temporary still exists.
JSONValue::Object barObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// The spaces around the resolution and the style are deliberate: later checks expect "720p" and
// "noir, rain", which proves the trimming. The aspect "9:16" differs from the "16:9" of the row's
// inputs and from the project's "1:1", so a wrong source shows up at once.
StoryboardProjectSnapshot barSnapshot()
{
    StoryboardProjectSnapshot shot;
    shot.aspectRatio = QStringLiteral("9:16");
    shot.resolution = QStringLiteral("  720p ");
    shot.style = QStringLiteral("  noir, rain  ");
    shot.musicEnabled = true;
    return shot;
}

// The seeded inputs of the row: three engines with "veo31" current, two image models with "seedream" current.
SummaryInputs barInputs()
{
    // The current engine and the current image model both stand second in their lists. A rule that
    // simply took the first entry would therefore give "Grok" or "Nano 2" and fail.
    SummaryInputs in;
    in.engines = {VideoEngineChoice{QStringLiteral("grok"), QStringLiteral("Grok"), std::nullopt, {}},
        VideoEngineChoice{QStringLiteral("veo31"), QStringLiteral("Veo 3.1"), std::nullopt, {}},
        VideoEngineChoice{QStringLiteral("ltx"), QStringLiteral("LTX"), std::nullopt, {}}};
    in.currentEngine = QStringLiteral("veo31");
    in.imageEngines = {SceneImageEngine{QStringLiteral("nano_banana_2"), QStringLiteral("Nano 2")},
        SceneImageEngine{QStringLiteral("seedream"), QStringLiteral("Seedream")}};
    in.currentImageProvider = QStringLiteral("seedream");
    in.aspect = QStringLiteral("16:9");
    // The snapshot says 720p, so a chip reading "1080p" shows that the project's own resolution
    // takes precedence.
    in.projectResolution = QStringLiteral("1080p");
    in.snapshot = barSnapshot();
    // With "video" the row carries no seamless chip; the test switches to "first_last_frame" to
    // bring it in.
    in.outputMode = QStringLiteral("video");
    return in;
}

// Reducing the row to its kinds checks the order and the separators on their own, apart from texts
// and tints.
std::vector<SummaryItem::Kind> rowKinds(const std::vector<SummaryItem> &row)
{
    std::vector<SummaryItem::Kind> shown;
    for (const SummaryItem &item : row)
        shown.push_back(item.kind);
    return shown;
}

// The pointer refers into the given row. A row passed as a temporary lives until the end of the
// full expression, so its item has to be used within the same statement. The first match wins,
// which matters for separators as they occur more than once, and nullptr means that the row has no
// such item.
const SummaryItem *rowItem(const std::vector<SummaryItem> &row, SummaryItem::Kind kind)
{
    for (const SummaryItem &item : row) {
        if (item.kind == kind)
            return &item;
    }
    return nullptr;
}

// `costs` maps scene ids to credits, and `batch` names the scenes the sum runs over. The two need
// not agree: a batch scene without a cost is one of the cases tested.
StoryboardPricingSnapshot barVideoPass(std::map<QString, double> costs, QStringList batch)
{
    StoryboardPricingSnapshot pass;
    pass.kind = StoryboardMediaType::video;
    pass.costs = std::move(costs);
    pass.batchSceneIDs = std::move(batch);
    return pass;
}

} // namespace

TEST(ProviderBarLookups, EngineAndImageModelTints)
{
    // Ids are matched exactly and by case. "Grok", "minimax" and the empty id all land on the
    // fallback, QColor(255, 149, 0), even though "grok" and "minimax_h3" have tints of their own.
    const struct {
        const char *id;
        QColor engine;
    } engines[] = {{"grok", StoryboardPalette::indigo()}, {"grok15", StoryboardPalette::indigo()},
        {"seedance2", StoryboardPalette::purple()}, {"seedance25", StoryboardPalette::purple()},
        {"seedance2_mini", StoryboardPalette::purple()}, {"seedance15", StoryboardPalette::purple()},
        {"ltx", QColor(234, 179, 8)}, {"veo31", QColor(52, 211, 153)}, {"minimax_h3", QColor(244, 114, 182)},
        {"", QColor(255, 149, 0)}, {"Grok", QColor(255, 149, 0)}, {"minimax", QColor(255, 149, 0)}};
    for (const auto &row : engines)
        EXPECT_EQ(engineTint(QString::fromLatin1(row.id)), row.engine) << row.id;

    // Image models have a separate table with a fallback of its own, QColor(139, 92, 246).
    // "minimax_h3" is known as an engine but not as an image model, so here it takes that
    // fallback, while "minimax" is the known one.
    const struct {
        const char *id;
        QColor model;
    } models[] = {{"nano_banana_2", QColor(52, 199, 89)}, {"nano_banana_pro", QColor(255, 111, 97)},
        {"seedream", QColor(245, 158, 11)}, {"minimax", QColor(99, 102, 241)}, {"gpt_image_2", QColor(56, 189, 248)},
        {"gpt_image_2_5", QColor(34, 211, 238)}, {"minimax_h3", QColor(139, 92, 246)}, {"", QColor(139, 92, 246)}};
    for (const auto &row : models)
        EXPECT_EQ(imageModelTint(QString::fromLatin1(row.id)), row.model) << row.id;
    // The one id means different things as an engine and as an image model.
    EXPECT_NE(engineTint(QStringLiteral("minimax_h3")), imageModelTint(QStringLiteral("minimax")));
}

TEST(ProviderBarLookups, LightingAndAnimationLabelsAndLists)
{
    // Collecting the ids into a list checks their order as well as their presence, so adding or
    // moving a preset has to be matched here.
    QStringList lighting;
    for (const ProviderBarOption &preset : lightingPresets())
        lighting << preset.id;
    EXPECT_EQ(lighting, (QStringList{"natural", "studio", "cinematic", "golden-hour", "neon"}));
    QStringList moves;
    for (const ProviderBarOption &move : animationMoves())
        moves << move.id;
    EXPECT_EQ(moves, (QStringList{"none", "zoom_in", "zoom_out", "pan_left", "pan_right", "pan_up", "pan_down",
                         "ken_burns"}));

    // An unknown lighting id is returned unchanged. "golden_hour" with an underscore is not the
    // preset "golden-hour", so it comes back as typed instead of as "Golden Hour".
    const struct {
        const char *id;
        const char *label;
    } lights[] = {{"golden-hour", "Golden Hour"}, {"neon", "Neon"}, {"golden_hour", "golden_hour"}, {"", ""},
        {"Natural", "Natural"}, {"candle", "candle"}};
    for (const auto &row : lights)
        EXPECT_EQ(lightingLabel(QString::fromLatin1(row.id), kBarLanguage), QString::fromUtf8(row.label)) << row.id;

    // Animation treats unknown ids the other way round: they become "Ken Burns", the empty id
    // included. These ids use underscores, so "zoom-in" is unknown too.
    const struct {
        const char *id;
        const char *label;
    } animations[] = {{"none", "None"}, {"pan_down", "Pan Down"}, {"ken_burns", "Ken Burns"}, {"", "Ken Burns"},
        {"spin", "Ken Burns"}, {"zoom-in", "Ken Burns"}};
    for (const auto &row : animations)
        EXPECT_EQ(animationLabel(QString::fromLatin1(row.id), kBarLanguage), QString::fromUtf8(row.label)) << row.id;
}

TEST(ProviderBarLookups, CompactCreditsFollowTheInterfaceLanguage)
{
    // Amounts up to 9999.4 are written out with grouping and at most one decimal; 12345 is already
    // shortened. Its 12.345 thousands come out as "12.4K", so the shortened form rounds up where
    // rounding to nearest would give 12.3. A whole result drops the decimal: 250000 is "250K", not
    // "250.0K".
    const struct {
        double amount;
        const char *english;
    } rows[] = {{0.4, "0.4"}, {2.5, "2.5"}, {3.5, "3.5"}, {999.4, "999.4"}, {999.6, "999.6"}, {1000, "1,000"},
        {9999.4, "9,999.4"}, {12345, "12.4K"}, {15300, "15.3K"}, {250000, "250K"}};
    for (const auto &row : rows)
        EXPECT_EQ(compactCredits(row.amount, kBarLanguage), QString::fromUtf8(row.english)) << row.amount;
    // Grouping is the interface language's, not the system region's.
    EXPECT_EQ(compactCredits(1200, QStringLiteral("de")), QStringLiteral("1.200"));
}

TEST(ProviderBarRules, SettingsMetadataOfTheDocument)
{
    // Only the inner object is returned. "aspect_ratio" sits beside "metadata", not in it, and is
    // left out.
    EXPECT_EQ(projectSettingsMetadata(JSONValue::parse(R"({"metadata": {"background_music": true}, "aspect_ratio": "1:1"})")),
        barObject(R"({"background_music": true})"));
    // A "metadata" member that is no object: the whole document is the dictionary.
    EXPECT_EQ(projectSettingsMetadata(JSONValue::parse(R"({"metadata": "none", "default_lighting": "neon"})")),
        barObject(R"({"metadata": "none", "default_lighting": "neon"})"));
    // A document that is no object at all gives an empty dictionary, so callers can look up keys
    // without checking the document's type first.
    for (const char *document : {R"("settings")", "[1, 2]", "null", "12"})
        EXPECT_TRUE(projectSettingsMetadata(JSONValue::parse(QByteArray(document))).empty()) << document;
}

TEST(ProviderBarRules, MusicLightingAndSeamlessReadings)
{
    const std::optional<StoryboardProjectSnapshot> musical = barSnapshot();
    // A bool in the metadata overrules the snapshot, which has music on; the next check shows that
    // it also suffices without any snapshot.
    EXPECT_FALSE(musicOn(barObject(R"({"background_music": false})"), musical));
    EXPECT_TRUE(musicOn(barObject(R"({"background_music": true})"), std::nullopt));
    // A string is no bool, even one that spells it: the snapshot decides, off without one.
    EXPECT_TRUE(musicOn(barObject(R"({"background_music": "false"})"), musical));
    EXPECT_FALSE(musicOn(barObject(R"({"background_music": "true"})"), std::nullopt));

    // Lighting is read more leniently than music: numbers and bools are turned into text. 2 and
    // 2.0 both give "2", and 12345 stays free of grouping marks. Blank text, null and an array
    // count as no lighting, the same as a missing key.
    const struct {
        const char *metadata;
        std::optional<QString> lighting;
    } rows[] = {{R"({"default_lighting": " neon "})", QStringLiteral("neon")},
        {R"({"default_lighting": 2})", QStringLiteral("2")}, {R"({"default_lighting": 2.0})", QStringLiteral("2")},
        {R"({"default_lighting": 12345})", QStringLiteral("12345")},
        {R"({"default_lighting": true})", QStringLiteral("true")}, {R"({"default_lighting": "   "})", std::nullopt},
        {R"({"default_lighting": null})", std::nullopt}, {R"({"default_lighting": ["neon"]})", std::nullopt},
        {R"({})", std::nullopt}};
    for (const auto &row : rows)
        EXPECT_EQ(defaultLighting(barObject(row.metadata)), row.lighting) << row.metadata;

    EXPECT_TRUE(seamlessFrames(barObject(R"({"seamless_frames": true})")));
    // Neither the string "true" nor the number 1 turns seamless frames on, and there is no
    // snapshot to fall back on, so anything but the bool true reads as off.
    for (const char *metadata : {R"({"seamless_frames": "true"})", R"({"seamless_frames": 1})", R"({})"})
        EXPECT_FALSE(seamlessFrames(barObject(metadata))) << metadata;
}

TEST(ProviderBarRules, CurrentValuesAndOfferedImageModels)
{
    StoryboardProjectSnapshot shot = barSnapshot();
    // The padded engine must come back as "ltx", while the image provider made only of spaces must
    // count as not set. Both are trimmed before they are judged.
    shot.engine = QStringLiteral("  ltx ");
    shot.imageProvider = QStringLiteral("   ");
    ProjectVideoSettings video;
    EXPECT_EQ(currentEngine(video, shot), QStringLiteral("ltx"));
    EXPECT_EQ(currentEngine(video, std::nullopt), std::nullopt);
    // Once the video settings name an engine, the snapshot's "ltx" no longer matters.
    video.engine = QStringLiteral("veo31");
    EXPECT_EQ(currentEngine(video, shot), QStringLiteral("veo31"));
    EXPECT_EQ(currentImageProvider(std::nullopt, shot), std::nullopt);
    EXPECT_EQ(currentImageProvider(QStringLiteral("seedream"), shot), QStringLiteral("seedream"));

    StoryboardProject project;
    project.aspectRatio = QStringLiteral("1:1");
    // The snapshot's aspect is preferred, and the project's is used only when there is no
    // snapshot.
    EXPECT_EQ(currentAspect(shot, project), QStringLiteral("9:16"));
    EXPECT_EQ(currentAspect(std::nullopt, project), QStringLiteral("1:1"));

    StoryboardScene plain;
    StoryboardScene shot2;
    // One scene with a video among others without media is enough for the film to count as having
    // some.
    shot2.hasVideo = true;
    EXPECT_FALSE(hasGeneratedMedia({plain, plain}));
    EXPECT_TRUE(hasGeneratedMedia({plain, shot2}));

    const std::vector<SceneImageEngine> project2{{QStringLiteral("seedream"), QStringLiteral("Seedream")}};
    const std::vector<SceneImageEngine> scenes{{QStringLiteral("minimax"), QStringLiteral("MiniMax")}};
    // The project's list replaces the one from the scenes; the two are not merged. The scenes'
    // list is used only when the project's is empty.
    EXPECT_EQ(availableImageEngines(project2, scenes), project2);
    EXPECT_EQ(availableImageEngines({}, scenes), scenes);

    const auto labelOf = [](const QString &id) -> QString { return QStringLiteral("Label of ") + id; };
    // Listed: unchanged. Not listed: appended with the project's label, or the lookup when that label is the id.
    EXPECT_EQ(offeredImageEngines(project2, QStringLiteral("seedream"), QStringLiteral("x"), labelOf), project2);
    // With no current model there is nothing to append, and the label "x" is ignored.
    EXPECT_EQ(offeredImageEngines(project2, std::nullopt, QStringLiteral("x"), labelOf), project2);
    EXPECT_EQ(offeredImageEngines(project2, QStringLiteral("gpt_image_2"), QStringLiteral("GPT Image"), labelOf).back(),
        (SceneImageEngine{QStringLiteral("gpt_image_2"), QStringLiteral("GPT Image")}));
    // A label equal to the id tells the user nothing, so the lookup supplies the text. In the
    // check before, "GPT Image" differs from the id and is kept.
    EXPECT_EQ(offeredImageEngines(project2, QStringLiteral("gpt_image_2"), QStringLiteral("gpt_image_2"), labelOf).back(),
        (SceneImageEngine{QStringLiteral("gpt_image_2"), QStringLiteral("Label of gpt_image_2")}));
    // The current model is offered even when no list exists, so the choice in effect does not
    // vanish.
    EXPECT_EQ(offeredImageEngines({}, QStringLiteral("gpt_image_2"), std::nullopt, labelOf).size(), 1u);
}

TEST(ProviderBarRules, PriceStillToShoot)
{
    // "b" costs 0 on purpose. Within a batch it is a valid price, so a, b and c make 10 + 0 + 5 =
    // 15; alone it leads to a total of 0, which is reported as no price.
    const std::map<QString, double> costs{{"a", 10}, {"b", 0}, {"c", 5}};
    EXPECT_EQ(priceStillToShoot(barVideoPass(costs, {"a", "b", "c"})), 15.0);
    // Only scenes in the batch are added up. "a" has a price of 10 but is not in this batch, so
    // the sum is 5.
    EXPECT_EQ(priceStillToShoot(barVideoPass(costs, {"c"})), 5.0);
    // A scene without a price makes the sum unknown, never a smaller sum or 0.
    EXPECT_EQ(priceStillToShoot(barVideoPass(costs, {"a", "d"})), std::nullopt);
    EXPECT_EQ(priceStillToShoot(barVideoPass({}, {"a"})), std::nullopt);
    EXPECT_EQ(priceStillToShoot(barVideoPass(costs, {"b"})), std::nullopt);
    // An empty batch leaves nothing to add, and the result is unset rather than 0.
    EXPECT_EQ(priceStillToShoot(barVideoPass(costs, {})), std::nullopt);
    EXPECT_EQ(priceStillToShoot(std::nullopt), std::nullopt);
    // The costs and the batch would give 10 for videos; changing the kind to image is what makes
    // the result unset.
    StoryboardPricingSnapshot pictures = barVideoPass(costs, {"a"});
    pictures.kind = StoryboardMediaType::image;
    EXPECT_EQ(priceStillToShoot(pictures), std::nullopt);
    // A negative price is the treacherous one: 10 plus -3 would pass for a believable 7. Any
    // negative, NaN or infinite cost in the batch therefore makes the whole sum unknown.
    for (double unreadable : {-3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(priceStillToShoot(barVideoPass({{"a", 10}, {"x", unreadable}}, {"a", "x"})), std::nullopt) << unreadable;
}

TEST(ProviderBarRules, ErrorLinePrecedence)
{
    const std::optional<QString> none;
    const QString switching = QStringLiteral("switch"), writing = QStringLiteral("write"),
                  pricing = QStringLiteral("pricing");
    // The first message that is set wins, in the order switch, write, pricing. Each check removes
    // the strongest remaining one, so the next has to step forward.
    EXPECT_EQ(errorLine(switching, writing, pricing), switching);
    EXPECT_EQ(errorLine(none, writing, pricing), writing);
    EXPECT_EQ(errorLine(none, none, pricing), pricing);
    EXPECT_EQ(errorLine(none, none, none), none);
}

TEST(ProviderBarRules, SummaryRowFromState)
{
    using Kind = SummaryItem::Kind;
    // The base case fixes the whole row. The seamless chip is missing because the output mode is
    // "video", and both "more" markers are there because each list holds more than one entry.
    std::vector<SummaryItem> row = summaryRow(barInputs(), kBarLanguage);
    EXPECT_EQ(rowKinds(row), (std::vector<Kind>{Kind::engine, Kind::engineMore, Kind::separator, Kind::imageModel,
                              Kind::imageModelMore, Kind::separator, Kind::format, Kind::resolution, Kind::music,
                              Kind::style, Kind::lighting}));
    // An item is written as kind, text, tint and whether it is active. The tint is the engine's
    // own, the same one engineTint gives for "veo31".
    EXPECT_EQ(row[0], (SummaryItem{Kind::engine, QStringLiteral("Veo 3.1"), QColor(52, 211, 153), true}));
    // The marker counts the other choices, not the whole list: three engines minus the one shown
    // give "+2", and two image models give "+1".
    EXPECT_EQ(row[1].text, QStringLiteral("+2 \u25BE"));
    EXPECT_EQ(row[3], (SummaryItem{Kind::imageModel, QStringLiteral("Seedream"), QColor(245, 158, 11), true}));
    EXPECT_EQ(row[4].text, QStringLiteral("+1 \u25BE"));
    EXPECT_EQ(row[6], (SummaryItem{Kind::format, QStringLiteral("16:9"), QColor(251, 191, 36), true}));
    EXPECT_EQ(row[7], (SummaryItem{Kind::resolution, QStringLiteral("1080p"), StoryboardPalette::indigo(), true}));
    EXPECT_EQ(row[8], (SummaryItem{Kind::music, QStringLiteral("♫ On"), StoryboardPalette::purple(), true}));
    EXPECT_EQ(row[9].text, QStringLiteral("noir, rain"));
    // The style text is shown although its chip is not marked active, unlike the music chip before
    // it.
    EXPECT_FALSE(row[9].active);
    // With no lighting in the metadata the chip remains as an inactive "Lighting" placeholder
    // instead of disappearing.
    EXPECT_EQ(row[10], (SummaryItem{Kind::lighting, QStringLiteral("💡 Lighting"), StoryboardPalette::amber(), false}));

    // An unknown engine: the first listed one, inactive. One engine: no marker. No engines: the row opens with the
    // separator.
    SummaryInputs unknown = barInputs();
    unknown.currentEngine = QStringLiteral("kling");
    EXPECT_EQ(summaryRow(unknown, kBarLanguage)[0], (SummaryItem{Kind::engine, QStringLiteral("Grok"), StoryboardPalette::indigo(), false}));
    // Only "Grok" is left in the list, so the "more" marker goes and the separator moves up to
    // index 1.
    unknown.engines.resize(1);
    EXPECT_EQ(summaryRow(unknown, kBarLanguage)[1].kind, Kind::separator);
    // Emptying both lists removes the engine and image model chips with their markers, but both
    // separators stay, so the row begins with two of them.
    unknown.engines.clear();
    unknown.imageEngines.clear();
    EXPECT_EQ(rowKinds(summaryRow(unknown, kBarLanguage)).front(), Kind::separator);
    EXPECT_EQ(summaryRow(unknown, kBarLanguage)[1].kind, Kind::separator);

    // Music off by the metadata's bool, lighting set by a number, seamless frames for first-last-frame films only.
    SummaryInputs set = barInputs();
    // The snapshot has music on, so "♫ Off" proves that the metadata's false wins. The number 2 is
    // turned into text and, being no known preset, shown as it is.
    set.metadata = barObject(R"({"background_music": false, "default_lighting": 2, "seamless_frames": true})");
    row = summaryRow(set, kBarLanguage);
    EXPECT_EQ(*rowItem(row, Kind::music), (SummaryItem{Kind::music, QStringLiteral("♫ Off"), StoryboardPalette::purple(), false}));
    EXPECT_EQ(rowItem(row, Kind::lighting)->text, QStringLiteral("💡 2"));
    EXPECT_TRUE(rowItem(row, Kind::lighting)->active);
    // "seamless_frames" is true at this point and the chip is still absent: the output mode alone
    // decides whether it appears.
    EXPECT_EQ(rowItem(row, Kind::seamless), nullptr);
    set.outputMode = QStringLiteral("first_last_frame");
    EXPECT_EQ(*rowItem(summaryRow(set, kBarLanguage), Kind::seamless),
        (SummaryItem{Kind::seamless, QStringLiteral("Seamless"), StoryboardPalette::pink(), true}));
    // The string "yes" is not the bool true, so the chip stays in the row but turns inactive. The
    // lighting is now a known preset id and shows its label.
    set.metadata = barObject(R"({"seamless_frames": "yes", "default_lighting": "golden-hour"})");
    EXPECT_FALSE(rowItem(summaryRow(set, kBarLanguage), Kind::seamless)->active);
    EXPECT_EQ(rowItem(summaryRow(set, kBarLanguage), Kind::lighting)->text, QStringLiteral("💡 Golden Hour"));

    // Resolution: an empty project resolution is a chip of its own; without it the snapshot's, trimmed; else none.
    SummaryInputs resolution = barInputs();
    // An empty QString still sets the optional, so it blocks the fallback to the snapshot and
    // yields a chip without text. Only nullopt, set next, lets the snapshot's trimmed "720p"
    // through.
    resolution.projectResolution = QString();
    EXPECT_EQ(rowItem(summaryRow(resolution, kBarLanguage), Kind::resolution)->text, QString());
    resolution.projectResolution = std::nullopt;
    EXPECT_EQ(rowItem(summaryRow(resolution, kBarLanguage), Kind::resolution)->text, QStringLiteral("720p"));
    // A space and a line break are trimmed to nothing, and an empty snapshot value gives no chip
    // at all, in contrast to the empty project resolution above.
    resolution.snapshot->resolution = QStringLiteral(" ");
    resolution.snapshot->style = QStringLiteral("\n");
    row = summaryRow(resolution, kBarLanguage);
    EXPECT_EQ(rowItem(row, Kind::resolution), nullptr);
    EXPECT_EQ(rowItem(row, Kind::style), nullptr);
}
