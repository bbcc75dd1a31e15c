// Catalogue entries decoded leniently: fallbacks key by key, entries without an identifier skipped, wrong kinds
// taken as absent, the priced choice table, and who needs face consent.
#include "Tessary/tools/runs/CatalogEntries.h"
#include "tests/tools/runs/ToolRunsTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Goes through the real JSON parser, so a case is written as the service would send it. An empty
// result means the decoder refused the entry.
std::optional<CatalogTool> toolOf(const char *json)
{
    return CatalogTool::fromJSON(JSONValue::parse(QByteArray(json)));
}

// The same for effects, whose identifier is "slug" where a tool's is "id".
std::optional<CatalogEffect> effectOf(const char *json)
{
    return CatalogEffect::fromJSON(JSONValue::parse(QByteArray(json)));
}

} // namespace

TEST(CatalogEntries, AToolWithOnlyAnIdTakesEveryFallback)
{
    // The id is a number here: it is taken as the text "42", and the title then falls back to that
    // text.
    const auto tool = toolOf(R"({"id":42})");
    ASSERT_TRUE(tool);
    CatalogTool expected;
    expected.id = QStringLiteral("42");
    expected.title = QStringLiteral("42");
    expected.icon = QStringLiteral("wand.and.stars");
    expected.result = QStringLiteral("image");
    EXPECT_EQ(*tool, expected);
    // The expected entry leaves these members at their defaults, so the comparison above would
    // still pass if a default and its fallback changed together. These lines pin the values
    // themselves.
    EXPECT_EQ(tool->run, CatalogTool::Run::form());
    EXPECT_FALSE(tool->schema);
    EXPECT_FALSE(tool->priceNote);
    EXPECT_FALSE(tool->faceConsentFlag);
}

TEST(CatalogEntries, EntriesWithoutAnIdAreSkippedAndTheOthersKept)
{
    // Empty, missing, null and object ids are refused, and so are entries that are not objects,
    // even an array that holds the word "id".
    for (const char *entry : {R"({"id":""})", R"({"title":"No id"})", R"(["id","x"])", R"("x")", R"({"id":null})", R"({"id":{}})"})
        EXPECT_FALSE(toolOf(entry)) << entry;
    EXPECT_TRUE(toolOf(R"({"id":true})")) << "a boolean id is taken through its text";

    // An entry that can't be decoded costs only itself: of four, the empty id and the bare 7 drop
    // out, and the other two keep their order.
    const auto tools = catalogTools(JSONValue::parse(R"([{"id":"a"},{"id":""},7,{"id":"b"}])"));
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].id, QStringLiteral("a"));
    EXPECT_EQ(tools[1].id, QStringLiteral("b"));
    // This object would decode as a tool by itself, but the list reader wants an array and gives
    // nothing for it.
    EXPECT_TRUE(catalogTools(JSONValue::parse(R"({"id":"a"})")).empty());
}

TEST(CatalogEntries, ToolKeys)
{
    const auto full = toolOf(R"({"id":"upscale","group":"Image","title":"Upscale","summary":"Larger","icon":"sparkles",
        "result":"video","schema":{"type":"object"},"face_consent":false})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->group, QStringLiteral("Image"));
    EXPECT_EQ(full->title, QStringLiteral("Upscale"));
    EXPECT_EQ(full->summary, QStringLiteral("Larger"));
    EXPECT_EQ(full->icon, QStringLiteral("sparkles"));
    EXPECT_EQ(full->result, QStringLiteral("video"));
    EXPECT_EQ(full->schema, JSONValue::parse(R"({"type":"object"})"));
    // Compared with false rather than tested for falsehood, because a flag that is absent and one
    // that says false mean different things to needsFaceConsent().
    EXPECT_EQ(full->faceConsentFlag, false);
    // A null schema is there, and null.
    EXPECT_EQ(toolOf(R"({"id":"a","schema":null})")->schema, JSONValue());
    // Keys of the wrong kind fall back.
    const auto wrong = toolOf(R"({"id":"a","group":[],"title":{},"icon":null,"result":[1],"face_consent":"yes","mcp_tool":{}})");
    EXPECT_EQ(wrong->group, QString());
    EXPECT_EQ(wrong->title, QStringLiteral("a"));
    EXPECT_EQ(wrong->icon, QStringLiteral("wand.and.stars"));
    EXPECT_EQ(wrong->result, QStringLiteral("image"));
    EXPECT_FALSE(wrong->faceConsentFlag);
    EXPECT_FALSE(wrong->mcpTool);
}

TEST(CatalogEntries, HowAToolRuns)
{
    // The screen is named by "mcp_tool" when there is one and by the id otherwise. A "run" that is
    // not exactly "mcp_tool", capitals included, gives the form, yet a tool name beside it is
    // still kept, as the third case shows.
    const struct {
        const char *entry;
        CatalogTool::Run run;
        std::optional<QString> mcpTool;
    } cases[] = {
        {R"({"id":"t","run":"mcp_tool"})", CatalogTool::Run::screenFor("t"), std::nullopt},
        {R"({"id":"t","run":"mcp_tool","mcp_tool":"generate_video"})", CatalogTool::Run::screenFor("generate_video"), "generate_video"},
        {R"({"id":"t","run":"form","mcp_tool":"generate_video"})", CatalogTool::Run::form(), "generate_video"},
        {R"({"id":"t","run":"MCP_TOOL"})", CatalogTool::Run::form(), std::nullopt},
        {R"({"id":"t","run":3})", CatalogTool::Run::form(), std::nullopt},
    };
    for (const auto &entry : cases) {
        const auto tool = toolOf(entry.entry);
        ASSERT_TRUE(tool) << entry.entry;
        EXPECT_EQ(tool->run, entry.run) << entry.entry;
        EXPECT_EQ(tool->mcpTool, entry.mcpTool) << entry.entry;
    }
}

TEST(CatalogEntries, PriceFlagsAndTheTableByChoice)
{
    // Only an object whose "kind" is exactly "free" counts: neither the bare text nor a capital F
    // will do.
    EXPECT_TRUE(toolOf(R"({"id":"a","price":{"kind":"free"}})")->isFree);
    EXPECT_FALSE(toolOf(R"({"id":"a","price":"free"})")->isFree);
    EXPECT_FALSE(toolOf(R"({"id":"a","price":{"kind":"Free"}})")->isFree);
    // Of six choices two survive: the number 10 and the text "15", read as 15. Other words, null,
    // a boolean and a number with a space before it are left out, and the rest of the table
    // stands.
    EXPECT_EQ(toolOf(R"({"id":"a","price":{"kind":"fixed","credits":{"sd":10,"hd":"15","uhd":"lots","raw":null,"odd":true,"x":" 4"}}})")
                  ->priceByChoice,
        (std::map<QString, double>{{"sd", 10}, {"hd", 15}}));
    // One amount for the whole tool is not a price by choice, so the table stays empty.
    EXPECT_TRUE(toolOf(R"({"id":"a","price":{"kind":"fixed","credits":10}})")->priceByChoice.empty());
    // Qt's own number parsing accepts "nan" and "inf", so being readable as a number is not
    // enough. Zero is a price and stays.
    const JSONValue unbounded = JSONValue::parse(R"({"a":"nan","b":"inf","c":0})");
    EXPECT_EQ(creditTable(*unbounded.asObject()), (std::map<QString, double>{{"c", 0}}))
        << "amounts that are not finite are no price";
    EXPECT_FALSE(toolOf(R"({"id":"a","price":[]})")->priceNote);
    EXPECT_FALSE(toolOf(R"({"id":"a","price":null})")->priceNote);
    EXPECT_EQ(toolOf(R"({"id":"a","price":{"kind":"free"}})")->priceNote, QStringLiteral("Free"));
}

TEST(CatalogEntries, FaceConsent)
{
    // A boolean "face_consent" decides either way, even against the id. Without one, or with a
    // text such as "no", the id decides, whatever its capitals. Longer ids differ:
    // "video_lipsync_pro" needs consent, "motion_control_pro" does not.
    const struct {
        const char *entry;
        bool needs;
    } cases[] = {
        {R"({"id":"Face_Swap"})", true},
        {R"({"id":"lip_sync"})", true},
        {R"({"id":"LIP_SYNC"})", true},
        {R"({"id":"motion_control"})", true},
        {R"({"id":"talking_avatar"})", true},
        {R"({"id":"video_lipsync_pro"})", true},
        {R"({"id":"lip_reader"})", true},
        {R"({"id":"motion_control_pro"})", false},
        {R"({"id":"upscale"})", false},
        {R"({"id":"upscale","face_consent":true})", true},
        {R"({"id":"face_swap","face_consent":false})", false},
        {R"({"id":"face_swap","face_consent":"no"})", true},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(toolOf(entry.entry)->needsFaceConsent(), entry.needs) << entry.entry;
}

TEST(CatalogEntries, Effects)
{
    // Neither value is a boolean, so both flags take their fallbacks, which point opposite ways:
    // available is true, new is false.
    const auto bare = effectOf(R"({"slug":"melt","available":"no","is_new":1})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->name, QStringLiteral("melt"));
    EXPECT_TRUE(bare->available);
    EXPECT_FALSE(bare->isNew);
    EXPECT_FALSE(bare->requiresSubscription);
    EXPECT_EQ(bare->tagline, QString());
    EXPECT_FALSE(bare->creditsEstimate);
    EXPECT_FALSE(bare->schema);

    // A name can't stand in for a missing slug, though a slug stands in for a missing name.
    for (const char *entry : {R"({"slug":""})", R"({"name":"Melt"})", "[]"})
        EXPECT_FALSE(effectOf(entry)) << entry;
    EXPECT_EQ(catalogEffects(JSONValue::parse(R"([{"slug":"a"},{"slug":null},{"slug":"b"}])")).size(), 2u);

    // Estimates are raw JSON, so a text case carries its own quotes. A text counts only when all
    // of it is a finite number: a leading space or a trailing "cr" voids it.
    const struct {
        const char *estimate;
        std::optional<double> credits;
    } estimates[] = {{"12.5", 12.5}, {R"("12.5")", 12.5}, {R"(" 12.5")", std::nullopt}, {R"("12.5cr")", std::nullopt},
        {"true", std::nullopt}, {R"("inf")", std::nullopt}};
    for (const auto &entry : estimates) {
        // The bytes belong to a temporary that lives until the call returns, by which time the
        // entry has been decoded.
        const auto effect = effectOf(QStringLiteral(R"({"slug":"a","credits_estimate":%1})").arg(QString::fromLatin1(entry.estimate)).toUtf8().constData());
        EXPECT_EQ(effect->creditsEstimate, entry.credits) << entry.estimate;
    }

    // Pictures and clips are taken from https addresses only.
    const auto linked = effectOf(R"({"slug":"a","thumbnail_url":"https://cdn.example.com/a.jpg",
        "preview_video_url":"http://cdn.example.com/a.mp4","unavailable_reason":"Back soon","requires_subscription":true,
        "available":false,"is_new":true,"schema":null})");
    EXPECT_EQ(linked->thumbnail, QUrl(QStringLiteral("https://cdn.example.com/a.jpg")));
    // The http clip is dropped alone; the rest of the effect still decodes.
    EXPECT_FALSE(linked->previewVideo);
    EXPECT_EQ(linked->unavailableReason, QStringLiteral("Back soon"));
    EXPECT_TRUE(linked->requiresSubscription);
    EXPECT_FALSE(linked->available);
    EXPECT_TRUE(linked->isNew);
    EXPECT_EQ(linked->schema, JSONValue());
    EXPECT_FALSE(effectOf(R"({"slug":"a","thumbnail_url":"file:///etc/passwd"})")->thumbnail);
    EXPECT_FALSE(effectOf(R"({"slug":"a","thumbnail_url":"not a link"})")->thumbnail);
}

TEST(CatalogEntries, TheStandInsCatalogueDecodesWhole)
{
    const JSONValue &entries = catalogueEntries();
    // Bad entries are skipped silently, so only equal sizes show that nothing in the catalogue was
    // lost.
    EXPECT_EQ(catalogTools(entries["tools"]).size(), entries["tools"].asArray()->size());
    EXPECT_EQ(catalogEffects(entries["effects"]).size(), entries["effects"].asArray()->size());

    EXPECT_EQ(catalogueTool("generate_video").run, CatalogTool::Run::screenFor("generate_video"));
    EXPECT_TRUE(catalogueTool("talking_portrait").needsFaceConsent());
    EXPECT_TRUE(catalogueTool("lip_sync").needsFaceConsent());
    EXPECT_FALSE(catalogueTool("image_upscale").needsFaceConsent());
    // The zero for "standard" must stay in the table as a price, not vanish as if none were given.
    EXPECT_EQ(catalogueTool("photo_restore").priceByChoice, (std::map<QString, double>{{"standard", 0}, {"hd", 20}}));
    const CatalogEffect party = catalogueEffect("pixel_party");
    EXPECT_EQ(party.creditsEstimate, 8.0);
    EXPECT_FALSE(party.available);
    EXPECT_TRUE(party.requiresSubscription);
    EXPECT_EQ(catalogueEffect("melt").previewVideo, QUrl(QStringLiteral("https://cdn.vemaris.com/effects/melt.mp4")));
}
