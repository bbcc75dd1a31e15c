// What a tool's input schema says about it: capabilities in their layers, reference fields, model values, labels,
// hints, defaults and the options a model brings.
#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/generation/routing/SchemaReading.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Wraps a schema text as a tool so that each test can spell its schema inline. The text is parsed
// as it stands, so a schema of the wrong shape, such as "[]", reaches the router too. The optional
// second member stays empty.
MCPTool schemaTool(const char *name, const char *schema)
{
    return {QString::fromLatin1(name), std::nullopt, JSONValue::parse(schema)};
}

// The alias table the routers here share. The model has two names, and their order counts: options
// and defaults are read from "model" before "engine". No alias is set here for
// reference_image_urls or generate_audio, which the capability tests also use.
RoutingConfiguration schemaRouting()
{
    RoutingConfiguration routing;
    routing.aliases.prompt = {QStringLiteral("prompt")};
    routing.aliases.model = {QStringLiteral("model"), QStringLiteral("engine")};
    routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
    routing.aliases.duration = {QStringLiteral("duration")};
    routing.aliases.resolution = QStringList{QStringLiteral("resolution")};
    routing.aliases.firstFrame = {QStringLiteral("first_frame_url")};
    routing.aliases.lastFrame = {QStringLiteral("last_frame_url")};
    return routing;
}

} // namespace

TEST(GenerationRouterSchema, ReferenceFieldsByNameAndType)
{
    // The names that must not be taken for references stand among those that must: frame fields
    // (start, first frame, end), fields for inline data (base64, data URI), a type given as a
    // list, and a property that is a string instead of an object. append_images holds the letters
    // "end" and is left out as well.
    const JSONValue schema = JSONValue::parse(R"({"properties":{
        "init_image":{"type":"string"}, "reference_image_urls":{"type":"array"}, "ref_images":{"type":"array"},
        "image_refs":{"type":"array"}, "Reference_Images":{"type":"array"}, "start_image":{"type":"string"},
        "first_frame_image":{"type":"string"}, "image_end_url":{"type":"string"}, "append_images":{"type":"array"},
        "image_base64":{"type":"string"}, "reference_data_uri":{"type":"string"}, "nullable_image":{"type":["array","null"]},
        "image_text":"not an object"}})");
    // The result is in code unit order, not in schema order: "R" comes before "i" and "r", and in
    // "ref_images" the underscore (0x5F) comes before the "e" (0x65) of "reference_image_urls".
    EXPECT_EQ(referenceFields(schema, QStringLiteral("array")),
        (QStringList{"Reference_Images", "image_refs", "ref_images", "reference_image_urls"}));
    EXPECT_EQ(referenceFields(schema, QStringLiteral("string")), QStringList{"init_image"});
    // Properties given as an array yield an empty list and no exception.
    EXPECT_TRUE(referenceFields(JSONValue::parse(R"({"properties":[1]})"), QStringLiteral("array")).isEmpty());
}

TEST(GenerationRouterSchema, CapabilitiesFromTheSchema)
{
    const GenerationRouter router(schemaRouting(), {});
    // A lone string field takes one reference. It counts as general reference support only: the
    // reference image flag stays false while its maximum still reads 1.
    const auto single = router.capabilities(schemaTool("t", R"({"properties":{"init_image":{"type":"string"}}})"), {});
    EXPECT_TRUE(single.supportsReferences);
    EXPECT_EQ(single.maximumReferences, 1);
    EXPECT_FALSE(single.supportsReferenceImages);
    EXPECT_EQ(single.maximumReferenceImages, 1);

    // The limit is spliced in as raw JSON, so "\"5\"" is a JSON string and still reads as 5. Zero
    // is raised to 1 and 2.9 is cut to 2. Text without a number, a value too large for qint64 and
    // null all end at 8.
    const struct {
        const char *maxItems;
        qint64 maximum;
    } limits[] = {{"5", 5}, {"\"5\"", 5}, {"0", 1}, {"2.9", 2}, {"\"many\"", 8}, {"1e300", 8}, {"null", 8}};
    for (const auto &limit : limits) {
        const QString schema = QStringLiteral(R"({"properties":{"reference_image_urls":{"type":"array","maxItems":%1},
            "reference_video_urls":{"type":"array"}}})").arg(QLatin1String(limit.maxItems));
        const auto capabilities = router.capabilities({QStringLiteral("t"), std::nullopt, JSONValue::parse(schema.toUtf8())}, {});
        EXPECT_EQ(capabilities.maximumReferences, limit.maximum) << limit.maxItems;
        EXPECT_EQ(capabilities.maximumReferenceImages, limit.maximum) << limit.maxItems;
        EXPECT_TRUE(capabilities.supportsReferences && capabilities.supportsReferenceImages && capabilities.supportsReferenceVideos);
        // The video field has no maxItems, so its maximum is 3 whatever the image field says.
        EXPECT_EQ(capabilities.maximumReferenceVideos, 3);
        EXPECT_FALSE(capabilities.supportsReferenceAudios);
    }

    // Mixed enums are read value by value. For durations "10" becomes 10 and 7.9 becomes 7, while
    // "long", true and 1e300 are dropped. The minimum "3" is read from its string, and the maximum
    // -1e300 is out of range and stays unset.
    const auto choices = router.capabilities(schemaTool("t", R"({"properties":{
        "duration":{"enum":[5,"10","long",7.9,true,1e300],"minimum":"3","maximum":-1e300},
        "aspect_ratio":{"enum":["16:9",1,true,null]},
        "resolution":{"enum":["720p","full_hd"]}, "generate_audio":{"type":"boolean"},
        "first_frame_url":{}, "last_frame_url":{}}})"), {});
    EXPECT_EQ(choices.durations, (std::vector<qint64>{5, 10, 7}));
    EXPECT_EQ(choices.minimumDuration, 3);
    EXPECT_FALSE(choices.maximumDuration);
    // Numbers and booleans turn into text here, and null is skipped.
    EXPECT_EQ(choices.aspectRatios, (QStringList{"16:9", "1", "true"}));
    // Each resolution keeps its raw value beside a label made from it: "full_hd" reads "Full Hd",
    // "720p" stays as it is.
    EXPECT_EQ(choices.resolutions, (std::vector<StudioChoiceConfiguration>{{"720p", "720p", std::nullopt}, {"full_hd", "Full Hd", std::nullopt}}));
    EXPECT_TRUE(choices.supportsNativeAudio && choices.supportsFirstFrame && choices.supportsLastFrame && choices.supportsResolution);
    EXPECT_FALSE(choices.supportsBitrate || choices.supportsSourceVideo || choices.supportsElements);

    // A property that is not an object still counts as present, so duration is supported, but it
    // gives no choices and no bounds.
    const auto plain = router.capabilities(schemaTool("t", R"({"properties":{"duration":"seconds"}})"), {});
    EXPECT_TRUE(plain.supportsDuration);
    EXPECT_TRUE(plain.durations.empty());
    EXPECT_FALSE(plain.minimumDuration || plain.maximumDuration);
    EXPECT_EQ(router.capabilities(schemaTool("t", "[]"), {}).maximumReferences, 1);
}

TEST(GenerationRouterSchema, CapabilityLayersApplyInOrder)
{
    MCPToolPolicy policy;
    policy.name = QStringLiteral("kling");
    policy.videoCapabilities = VideoCapabilityConfiguration{};
    // With this flag the policy decides which inputs exist. Input support that only the schema
    // declares is switched off, while maximums and choice lists read from the schema stay.
    policy.videoCapabilities->authoritativeInputs = true;
    policy.videoCapabilities->references = true;
    policy.videoCapabilities->firstFrame = true;
    // Group entries are input names that have to map to reference roles. The group holding only
    // "elements" does not appear in the result checked below.
    policy.videoCapabilities->exclusiveReferenceGroups = std::vector<QStringList>{{"referenceImages", "firstFrame"}, {"elements"}};
    VideoCapabilityConfiguration perModel;
    perModel.elements = true;
    perModel.maximumElements = 3;
    // An empty list that is set differs from an unset one: it replaces the 5 and 10 of the schema
    // with no choices at all.
    perModel.durations = std::vector<qint64>{};
    perModel.minimumDuration = 2;
    // The key has a capital K and the enum value does not, so the entry is found only if case is
    // ignored.
    policy.modelVideoCapabilities = std::map<QString, VideoCapabilityConfiguration>{{QStringLiteral("Kling-2.1"), perModel}};
    const GenerationRouter router(schemaRouting(), {policy});
    // In x-model-inputs, false takes an input away from that model, and a number grants it with
    // that number as the maximum.
    const MCPTool tool = schemaTool("kling", R"({"properties":{
        "reference_image_urls":{"type":"array","maxItems":4}, "last_frame_url":{}, "duration":{"enum":[5,10]},
        "aspect_ratio":{"enum":["16:9"]},
        "model":{"enum":["kling-2.1","kling-3"],"x-model-inputs":{"kling-3":{"first_frame_url":false,"kling_voice_urls":2}}}}})");

    const auto schemaAndPolicy = router.capabilities(tool, {});
    EXPECT_TRUE(schemaAndPolicy.supportsReferences);
    EXPECT_TRUE(schemaAndPolicy.supportsFirstFrame);
    EXPECT_FALSE(schemaAndPolicy.supportsReferenceImages); // authoritative inputs clear what the schema said
    EXPECT_FALSE(schemaAndPolicy.supportsLastFrame);
    // The maximum from maxItems survives although the support flag beside it was cleared.
    EXPECT_EQ(schemaAndPolicy.maximumReferenceImages, 4);
    EXPECT_EQ(schemaAndPolicy.aspectRatios, QStringList{"16:9"});
    EXPECT_EQ(schemaAndPolicy.exclusiveReferenceGroups,
        (std::vector<std::vector<ReferenceRole>>{{ReferenceRole::referenceImage, ReferenceRole::firstFrame}}));
    EXPECT_FALSE(schemaAndPolicy.supportsElements); // no per-model entry without a model

    const auto perModelEntry = router.capabilities(tool, QStringLiteral("kling-2.1"));
    EXPECT_TRUE(perModelEntry.supportsElements);
    EXPECT_EQ(perModelEntry.maximumElements, 3);
    EXPECT_TRUE(perModelEntry.durations.empty());
    // Clearing the choices does not switch duration off.
    EXPECT_TRUE(perModelEntry.supportsDuration);

    const auto modelRules = router.capabilities(tool, QStringLiteral("kling-3"));
    EXPECT_FALSE(modelRules.supportsFirstFrame); // the schema's per-model rule has the last word
    EXPECT_TRUE(modelRules.supportsVoiceReferences);
    EXPECT_EQ(modelRules.maximumVoiceReferences, 2);
}

TEST(GenerationRouterSchema, ModelOptionsAndMusicOrdering)
{
    MCPToolPolicy policy;
    policy.name = QStringLiteral("aliased");
    // An alias set in the policy of one tool goes before the shared ones, so for "aliased" the
    // values of "version" lead and those of "model" follow.
    policy.argumentAliases[QStringLiteral("model")] = {QStringLiteral("version")};
    const GenerationRouter router(schemaRouting(), {policy});
    // The enums of both alias fields are joined in alias order. "b" stands in both and is kept
    // once, and the number 16 becomes text.
    EXPECT_EQ(router.modelOptions(schemaTool("t", R"({"properties":{"model":{"enum":["a","b"]},"engine":{"enum":["b","c",16]}}})")),
        (QStringList{"a", "b", "c", "16"}));
    EXPECT_EQ(router.modelOptions(schemaTool("aliased", R"({"properties":{"model":{"enum":["a"]},"version":{"enum":["v"]}}})")),
        (QStringList{"v", "a"}));
    EXPECT_TRUE(router.modelOptions(schemaTool("t", R"({"properties":{"model":{"type":"string"}}})")).isEmpty());
    const char *musicSchema = R"({"properties":{"model":{"enum":["V4_5","V6_MINI","V5","V6","custom","V6_WILD","V10","VX"]}}})";
    // For the music tool the V6 names come first in a fixed order, V4_5 and V5 fall away, and the
    // others follow as listed. V10 is not mistaken for an older version.
    EXPECT_EQ(router.modelOptions(schemaTool("make_music", musicSchema)), (QStringList{"V6", "V6_WILD", "V6_MINI", "custom", "V10", "VX"}));
    // The tool name is matched with its case, so this spelling gets all eight options untouched.
    EXPECT_EQ(router.modelOptions(schemaTool("make_Music", musicSchema)).size(), 8);
    // Without a V6 name in the list the older versions stay, so the choice does not end up empty.
    EXPECT_EQ(orderMusicModels({"V4_5", "V5"}), (QStringList{"V4_5", "V5"}));
}

TEST(GenerationRouterSchema, HumanizedModelNamesTable)
{
    // A name needs a capital V followed by a digit. An underscore between digits becomes a dot,
    // and the rest becomes capitalised words even when no underscore or a double one precedes it.
    // Anything else gives no name, so the caller can tell it from a label.
    const struct {
        const char *model;
        std::optional<QString> name;
    } cases[] = {{"V4_5_PLUS", "v4.5 Plus"}, {"V3_5", "v3.5"}, {"V4_5ALL", "v4.5 All"}, {"V6_WILD", "v6 Wild"},
        {"V5", "v5"}, {"V6__MINI", "v6 Mini"}, {"v4", std::nullopt}, {"VX", std::nullopt}, {"V", std::nullopt}, {"", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(humanizedModelName(QString::fromLatin1(c.model)), c.name) << c.model;
}

TEST(GenerationRouterSchema, DefaultModel)
{
    // The word after "default" is taken in any case, with the punctuation around it stripped but
    // the underscore inside V4_5 kept. Spaces and line feeds separate words and a tab does not, so
    // "default\tV4" is one word and names nothing.
    const struct {
        const char *description;
        const char *text;
        std::optional<QString> value;
    } descriptions[] = {{"names it", "Model version. Default: V4_5.", "V4_5"}, {"plain word", "default (V5)", "V5"},
        {"last word", "Uses the default", std::nullopt}, {"only punctuation after", "Default: \"\".", std::nullopt},
        {"tabs stay inside words", "default\tV4 V5", std::nullopt}, {"line feeds split", "Default\nV5", "V5"}};
    for (const auto &c : descriptions)
        EXPECT_EQ(defaultValue(QString::fromUtf8(c.text)), c.value) << c.description;

    const GenerationRouter router(schemaRouting(), {});
    const auto model = [&](const char *schema) { return router.defaultModel(schemaTool("t", schema)); };
    EXPECT_EQ(model(R"({"properties":{"model":{"enum":["V4_5","V5"],"description":"Model version. Default: V4_5."}}})"), "V4_5");
    // A default found in the description counts only if the enum lists it: V4_5 is refused here,
    // and also below where there is no enum at all.
    EXPECT_EQ(model(R"({"properties":{"model":{"enum":["V5"],"description":"Model version. Default: V4_5."}}})"), std::nullopt);
    EXPECT_EQ(model(R"({"properties":{"model":{"description":"Default: V4_5."}}})"), std::nullopt);
    // An empty explicit default is passed over and the description is asked next.
    EXPECT_EQ(model(R"({"properties":{"model":{"default":"","enum":["a","b"],"description":"default b"}}})"), "b");
    // An explicit default needs no enum to back it, and a number is returned as text.
    EXPECT_EQ(model(R"({"properties":{"model":{"default":5}}})"), "5");
    // The "model" property is not an object, so the next alias supplies the default.
    EXPECT_EQ(model(R"({"properties":{"model":"x","engine":{"default":"e1"}}})"), "e1");
    EXPECT_EQ(model(R"({"properties":{"prompt":{}}})"), std::nullopt);
}

TEST(GenerationRouterSchema, LabelsAndHints)
{
    MCPToolPolicy policy;
    policy.name = QStringLiteral("video_tool");
    VideoCapabilityConfiguration labelled;
    labelled.label = QStringLiteral("Kling 2.1");
    policy.modelVideoCapabilities = std::map<QString, VideoCapabilityConfiguration>{{QStringLiteral("Kling-2.1"), labelled}};
    const GenerationRouter router(schemaRouting(), {policy});
    // V6 has a label and a hint of its own. V5 has an empty label and no hint, which exercises the
    // fallbacks.
    const char *schema = R"({"properties":{"model":{"enum":["V5","V6"],
        "x-enum-labels":{"V6":"Suno v6 engine","V5":""},"x-enum-hints":{"V6":"Best from suno.com"}}}})";
    const MCPTool music = schemaTool("make_music", schema);
    // The service name is taken out of the label, and its site name in the hint is replaced by a
    // neutral phrase.
    EXPECT_EQ(router.modelLabel(QStringLiteral("V6"), music), "v6 engine");
    // The empty label counts as none, so the name is humanized from "V5".
    EXPECT_EQ(router.modelLabel(QStringLiteral("V5"), music), "v5");
    EXPECT_EQ(router.modelHint(QStringLiteral("V6"), music), "Best from the music engine");
    EXPECT_EQ(router.modelHint(QStringLiteral("V5"), music), std::nullopt);
    EXPECT_EQ(router.modelLabel({}, music), std::nullopt);
    const MCPTool video = schemaTool("video_tool", schema);
    EXPECT_EQ(router.modelLabel(QStringLiteral("kling-2.1"), video), "Kling 2.1");
    // Outside the music tool an unlabelled model gets no humanized name, although "V5" would give
    // one.
    EXPECT_EQ(router.modelLabel(QStringLiteral("V5"), video), std::nullopt);
    // This lookup needs only the tool name and the model, and it ignores case as well.
    EXPECT_EQ(router.videoModelPresentation(QStringLiteral("video_tool"), QStringLiteral("KLING-2.1")).label, "Kling 2.1");
    EXPECT_EQ(router.videoModelPresentation(QStringLiteral("video_tool"), QStringLiteral("veo")).label, std::nullopt);
}

TEST(GenerationRouterSchema, ExtraOptionFieldsFollowTheModel)
{
    const GenerationRouter router(schemaRouting(), {});
    // Each field fails or passes for a different reason: style has no condition on the model,
    // notes has no choices to offer, and camera needs both the model and the mode to match.
    const MCPTool tool = schemaTool("t", R"({"properties":{
        "model":{"enum":["fast","pro"]},
        "mode":{"enum":["std","hq"],"default":"std","x-show-when":{"model":"pro"}},
        "style":{"enum":["a","b"],"x-show-when":{"mode":"hq"}},
        "notes":{"type":"string","x-show-when":{"model":["pro"]}},
        "camera":{"enum":["pan","zoom"],"x-show-when":{"model":["pro","fast"],"mode":"hq"}}}})");
    const auto names = [](const std::vector<ToolFormField> &fields) {
        QStringList list;
        for (const auto &field : fields)
            list.append(field.name);
        return list;
    };
    EXPECT_EQ(names(router.extraOptionFields(tool, QStringLiteral("pro"), {})), QStringList{"mode"});
    // Setting mode to "hq" brings in camera. Style stays out although its own condition now holds,
    // because it does not depend on the model.
    EXPECT_EQ(names(router.extraOptionFields(tool, QStringLiteral("pro"), {{"mode", "hq"}})), (QStringList{"mode", "camera"}));
    // Camera allows "fast", but its mode condition is not met, and mode itself belongs to "pro".
    EXPECT_TRUE(router.extraOptionFields(tool, QStringLiteral("fast"), {}).empty());
    // The condition matches the chosen model, yet a schema without a model field yields no extra
    // options.
    EXPECT_TRUE(router.extraOptionFields(schemaTool("t", R"({"properties":{"mode":{"enum":["a"],"x-show-when":{"model":"x"}}}})"),
        QStringLiteral("x"), {}).empty());
}
