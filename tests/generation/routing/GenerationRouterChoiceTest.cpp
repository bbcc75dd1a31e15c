// Which tool of a server serves a draft, which one is polled for status, and the router's error texts.
#include "Tessary/generation/routing/GenerationRouter.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The default schema declares a prompt property because a tool without one gets no score for
// video, so rows that aren't about the schema can leave it out. With a null description the
// optional stays empty, and matching then has only the tool's name to go on.
MCPTool choiceTool(const char *name, const char *description = nullptr, const char *schema = R"({"type":"object","properties":{"prompt":{"type":"string"}}})")
{
    MCPTool tool{QString::fromLatin1(name), std::nullopt, JSONValue::parse(schema)};
    if (description)
        tool.description = QString::fromLatin1(description);
    return tool;
}

// Each match rule lists its score, the exact names, the terms that must all occur, and the terms
// of which one is enough. Speech has no entry in matchRules, and Image has none in
// statusToolNames; the tests use both gaps for their empty results.
RoutingConfiguration choiceRouting()
{
    RoutingConfiguration routing;
    routing.aliases.prompt = {QStringLiteral("prompt"), QStringLiteral("text")};
    // The rules overlap and are not sorted by score: "generate_image" meets both the 40 and the 90
    // rule, so taking the first match would give 40 where 90 is expected.
    routing.matchRules[QStringLiteral("Image")] = {
        {40, {}, {QStringLiteral("image")}, {}},
        {90, {}, {QStringLiteral("image"), QStringLiteral("generate")}, {}},
        {100, {QStringLiteral("best_image")}, {}, {}},
    };
    routing.matchRules[QStringLiteral("Video")] = {
        {80, {QStringLiteral("Text2Video")}, {}, {}},
        {70, {}, {QStringLiteral("Video")}, {QStringLiteral("clip"), QStringLiteral("movie")}},
    };
    routing.matchRules[QStringLiteral("Music")] = {{50, {}, {QStringLiteral("music")}, {}}};
    // The order matters here, since the earlier name wins when a server offers both.
    routing.results.statusToolNames[QStringLiteral("Video")] = {QStringLiteral("job_status"), QStringLiteral("generation_status")};
    return routing;
}

// Kind and priority stay at their defaults, so a test sets only the fields its case depends on.
MCPToolPolicy choicePolicy(const char *name)
{
    MCPToolPolicy policy;
    policy.name = QString::fromLatin1(name);
    return policy;
}

// Input order is kept, so comparing the result checks the ranking itself and not just which tools
// survived.
QStringList rankedNames(const std::vector<MCPTool> &tools)
{
    QStringList names;
    for (const auto &tool : tools)
        names.append(tool.name);
    return names;
}

} // namespace

// An empty policy list leaves scoring to the match rules. Once there are policies they also act as
// a filter: "generate_image" scores 90 without them and nothing when none of them names it.
TEST(GenerationRouterChoice, ScoresTable)
{
    // "tagged" meets no image rule, so its 250 can only come from the policy's kind, which stands
    // in for a match when no priority is given.
    MCPToolPolicy imagePolicy = choicePolicy("tagged");
    imagePolicy.kind = CreationKind::image;
    // This name would score 100 through the exact-name rule, which shows that disabling a policy
    // removes the tool and doesn't just fall back to the rules.
    MCPToolPolicy disabled = choicePolicy("best_image");
    disabled.enabled = false;
    disabled.kind = CreationKind::image;
    // An explicit priority is returned as it is, here 7, and the tool's empty schema doesn't rule
    // it out for video.
    MCPToolPolicy prioritised = choicePolicy("ranked_video");
    prioritised.kind = CreationKind::video;
    prioritised.priority = 7;
    // With no kind set, the match rules still decide: "video clip" in the description gives 70.
    // The alias only makes the "description" property count as the prompt that video requires.
    MCPToolPolicy promptAlias = choicePolicy("aliased");
    promptAlias.argumentAliases[QStringLiteral("prompt")] = {QStringLiteral("description")};
    const std::vector<MCPToolPolicy> policies{imagePolicy, disabled, prioritised, promptAlias, choicePolicy("make_video clip")};

    const struct {
        const char *name;
        std::vector<MCPToolPolicy> policies;
        MCPTool tool;
        CreationKind kind;
        // An empty optional means the tool does not rank for that kind at all, which is different
        // from a low score.
        std::optional<qint64> score;
    } cases[] = {
        {"largest matching rule", {}, choiceTool("generate_image"), CreationKind::image, 90},
        {"terms are case-insensitive", {}, choiceTool("maker", "Makes an IMAGE"), CreationKind::image, 40},
        {"no rule matches", {}, choiceTool("speak"), CreationKind::image, std::nullopt},
        {"kind without rules", {}, choiceTool("speak"), CreationKind::speech, std::nullopt},
        {"exact names are case-sensitive", {}, choiceTool("text2video"), CreationKind::video, std::nullopt},
        {"exact name", {}, choiceTool("Text2Video"), CreationKind::video, 80},
        {"all and any terms", {}, choiceTool("render", "A VIDEO movie maker"), CreationKind::video, 70},
        {"any term missing", {}, choiceTool("render", "a video maker"), CreationKind::video, std::nullopt},
        {"video without properties", {}, choiceTool("Text2Video", nullptr, R"({"type":"object"})"), CreationKind::video, std::nullopt},
        {"video without a prompt property", {}, choiceTool("Text2Video", nullptr, R"({"properties":{"seed":{}}})"), CreationKind::video, std::nullopt},
        {"second configured prompt name", {}, choiceTool("Text2Video", nullptr, R"({"properties":{"text":{}}})"), CreationKind::video, 80},
        {"unnamed tool under policies", policies, choiceTool("generate_image"), CreationKind::image, std::nullopt},
        {"policy kind without priority", policies, choiceTool("tagged"), CreationKind::image, 250},
        {"policy kind excludes other kinds", policies, choiceTool("tagged"), CreationKind::video, std::nullopt},
        {"disabled policy", policies, choiceTool("best_image"), CreationKind::image, std::nullopt},
        {"policy priority, no prompt test", policies, choiceTool("ranked_video", nullptr, "{}"), CreationKind::video, 7},
        {"policy prompt alias is enough", {promptAlias, choicePolicy("x")}, choiceTool("aliased", "video clip", R"({"properties":{"description":{}}})"), CreationKind::video, 70},
    };
    for (const auto &c : cases) {
        // Policies are given at construction, so each row needs its own router.
        const GenerationRouter router(choiceRouting(), c.policies);
        EXPECT_EQ(router.score(c.tool, c.kind), c.score) << c.name;
    }
}

TEST(GenerationRouterChoice, RankingOrdersByScoreThenName)
{
    const GenerationRouter router(choiceRouting(), {});
    // Three tools tie at 90 and are listed out of name order, so a sort by score alone would not
    // pass. The name comparison is case-sensitive, which puts "Z_image generate" before
    // "a_generate_image". "speak" matches no image rule and drops out.
    const std::vector<MCPTool> tools{choiceTool("b_generate_image"), choiceTool("speak"), choiceTool("a_generate_image"),
        choiceTool("best_image"), choiceTool("Z_image generate")};
    EXPECT_EQ(rankedNames(router.rankTools(CreationKind::image, tools)),
        (QStringList{"best_image", "Z_image generate", "a_generate_image", "b_generate_image"}));
    EXPECT_TRUE(router.rankTools(CreationKind::speech, tools).empty());
}

TEST(GenerationRouterChoice, ChooseToolTakesTheDraftsToolOrTheBest)
{
    const GenerationRouter router(choiceRouting(), {});
    const std::vector<MCPTool> tools{choiceTool("generate_image"), choiceTool("best_image"), choiceTool("speak"),
        choiceTool("music_maker"), choiceTool("generate_sound")};
    GenerationDraft draft;
    draft.kind = CreationKind::image;
    EXPECT_EQ(router.chooseTool(draft, tools).name, "best_image");
    // The draft's tool wins although it scores 90 against 100 for "best_image".
    draft.toolName = QStringLiteral("generate_image");
    EXPECT_EQ(router.chooseTool(draft, tools).name, "generate_image");
    draft.toolName = QStringLiteral("speak"); // listed but does not rank for pictures
    EXPECT_EQ(router.chooseTool(draft, tools).name, "best_image");

    draft.kind = CreationKind::music;
    draft.toolName = QStringLiteral("music_maker");
    // Sounds mode goes by the name "generate_sound", which matches no music rule, and it overrides
    // the draft's own "music_maker".
    draft.musicMode = MusicMode::sounds;
    EXPECT_EQ(router.chooseTool(draft, tools).name, "generate_sound");
    draft.musicMode = MusicMode::simple;
    EXPECT_EQ(router.chooseTool(draft, tools).name, "music_maker");

    draft.musicMode = MusicMode::sounds;
    // "music_maker" still scores 50 for music, yet sounds mode must fail here and not fall back to
    // it.
    const std::vector<MCPTool> withoutSound{choiceTool("music_maker")};
    // Catching by hand lets the test check the error's case and text; ADD_FAILURE covers the path
    // where nothing is thrown.
    try {
        (void)router.chooseTool(draft, withoutSound);
        ADD_FAILURE() << "sound effects need generate_sound";
    } catch (const RouterError &error) {
        EXPECT_EQ(error.errorCase(), RouterError::Case::noCompatibleTool);
        EXPECT_EQ(error.message(), "This provider does not expose a compatible music tool.");
    }
    draft.kind = CreationKind::video;
    try {
        (void)router.chooseTool(draft, withoutSound);
        ADD_FAILURE() << "nothing ranks for video";
    } catch (const RouterError &error) {
        EXPECT_EQ(error.message(), "This provider does not expose a compatible video tool.");
    }
}

TEST(GenerationRouterChoice, StatusToolFollowsTheConfiguredOrder)
{
    const GenerationRouter router(choiceRouting(), {});
    EXPECT_EQ(router.statusTool(CreationKind::video, {choiceTool("generation_status"), choiceTool("other")})->name,
        "generation_status");
    EXPECT_EQ(router.statusTool(CreationKind::video, {choiceTool("generation_status"), choiceTool("job_status")})->name,
        "job_status");
    // Image has no configured status names, so even a tool called "job_status" is not picked up.
    EXPECT_FALSE(router.statusTool(CreationKind::image, {choiceTool("job_status")}));
    // Names are compared whole: "status" is only a part of both configured names.
    EXPECT_FALSE(router.statusTool(CreationKind::video, {choiceTool("status")}));
}

TEST(GenerationRouterChoice, ErrorTextsTable)
{
    // Singular or plural "file" follows the limit, not the number attached. For unsupported
    // references, the false flag yields "it" with one entry, while three entries still read
    // "them".
    const struct {
        RouterError error;
        const char *text;
    } cases[] = {
        {RouterError::unreadableReference("photo"), "Vemaris could not read photo."},
        {RouterError::referenceTooLarge("clip", 20'000'000), "clip is larger than the configured 20 MB upload limit."},
        {RouterError::tooManyReferences("tool_x", 5, 1), "This engine takes up to 1 reference file, but 5 were attached."},
        {RouterError::tooManyReferences("tool_x", 5, 3), "This engine takes up to 3 reference files, but 5 were attached."},
        {RouterError::invalidKlingElement("Element 1 needs either 2–4 image angles or one video."),
            "Element 1 needs either 2–4 image angles or one video."},
        {RouterError::unsupportedReferences("t", {"source video", "last frame"}),
            "This engine takes no source video or last frame: remove them or choose another engine."},
        {RouterError::unsupportedReferences("generate_music", {"first frame"}, false),
            "This engine takes no first frame: remove it or choose another engine."},
        {RouterError::unsupportedReferences("t", {"reference videos", "first frame", "last frame"}, false),
            "This engine takes no reference videos, first frame or last frame: remove them or choose another engine."},
        {RouterError::missingRequiredFields({"seed", "style"}), "The service's tool also needs: seed, style."},
    };
    for (const auto &c : cases) {
        // The expected texts hold a non-ASCII dash, so they must be decoded as UTF-8; what() is
        // compared as raw bytes.
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.text));
        EXPECT_STREQ(c.error.what(), c.text);
    }
    EXPECT_EQ(fileSizeText(1), "1 byte");
    EXPECT_EQ(fileSizeText(999), "999 bytes");
    EXPECT_EQ(fileSizeText(1'500'000), "1.5 MB");
    // Units are decimal: 52,428,800 / 1,000,000 is 52.4, where 1,048,576 bytes to the megabyte
    // would give 50.
    EXPECT_EQ(fileSizeText(52'428'800), "52.4 MB");
}

TEST(GenerationRouterChoice, AToolThatNeedsInputsTheDraftNeverGivesDoesNotMakeNewWork)
{
    const GenerationRouter router(choiceRouting(), {});
    // Both rank alike for music; the track operation sorts first by name but wants a track it cannot be given.
    const MCPTool operation = choiceTool("music_action", nullptr,
        R"({"type":"object","properties":{"action":{"type":"string"},"track_id":{"type":"string"},"prompt":{"type":"string"}},)"
        R"("required":["action","track_id"]})");
    const MCPTool maker = choiceTool("music_maker");
    GenerationDraft draft;
    draft.kind = CreationKind::music;
    draft.prompt = QStringLiteral("Warm lo-fi piano");
    // Both score 50, so the name decides. Ranking ignores required inputs; only chooseTool passes
    // over "music_action" for them.
    EXPECT_EQ(rankedNames(router.rankTools(CreationKind::music, {operation, maker})), (QStringList{"music_action", "music_maker"}));
    EXPECT_EQ(router.chooseTool(draft, {operation, maker}).name, "music_maker");
    // With nothing else it is still the one named, and its call says what it lacks.
    EXPECT_EQ(router.chooseTool(draft, {operation}).name, "music_action");
    try {
        (void)router.arguments(draft, operation, {});
        ADD_FAILURE() << "the operation's own inputs are missing";
    } catch (const RouterError &error) {
        EXPECT_EQ(error.message(), "The service's tool also needs: action, track_id.");
    }
    // The person's own choice of tool stands.
    draft.toolName = QStringLiteral("music_action");
    // Naming the tool skips the check on required inputs, so toolName has to stay unset until the
    // automatic choices above are done.
    EXPECT_EQ(router.chooseTool(draft, {operation, maker}).name, "music_action");
}
