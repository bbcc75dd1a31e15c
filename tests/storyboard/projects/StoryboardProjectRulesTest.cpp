// The pure rules of the storyboard workspace client: the workspace in effect, tool names, page ends, creation
// arguments, server styles and prices.
#include "StoryboardProjectsTestSupport.h"

#include "Tessary/storyboard/projects/StoryboardProjectRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The literal must hold a JSON object, because the result of asObject() is dereferenced unchecked.
// The object is returned by value, so it outlives the temporary that parse() produced.
JSONValue::Object rulesObject(const char *json)
{
    return *JSONValue::parse(json).asObject();
}

} // namespace

TEST(StoryboardWorkspaceRules, ConfiguredBuiltInAndFollowingTheSelection)
{
    const QStringList builtInTools{QStringLiteral("list_films"), QStringLiteral("read_scenes"), QStringLiteral("film_status")};
    auto document = storyboardConfiguration();
    // The built-in workspace must point at this provider, and the cases that don't follow the
    // selection must keep it.
    const QUuid managed = document.providers[0].id;

    // Only a disabled configured workspace: the built-in one on the managed provider with the role.
    WorkspaceConfiguration configured;
    configured.id = QStringLiteral("boards");
    configured.kind = QStringLiteral("storyboard");
    configured.title = QStringLiteral("Boards");
    configured.enabled = false;
    // A random provider and a single required tool differ from the built-in values, so anything
    // leaking from the disabled entry would fail the expectations below.
    configured.providerId = QUuid::createUuid();
    configured.requiredTools = {QStringLiteral("list_films")};
    document.workspaces = std::vector<WorkspaceConfiguration>{configured};
    auto builtIn = storyboardWorkspace(document);
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->title, QStringLiteral("Storyboards"));
    EXPECT_EQ(builtIn->id, QStringLiteral("storyboard"));
    EXPECT_EQ(builtIn->providerId, managed);
    EXPECT_EQ(builtIn->requiredTools, builtInTools);
    EXPECT_TRUE(builtIn->tools.empty());

    // Enabled, it wins.
    (*document.workspaces)[0].enabled = true;
    EXPECT_EQ(storyboardWorkspace(document)->id, QStringLiteral("boards"));

    // A managed provider whose roles are absent yields none.
    auto roleless = configuration("1", {managedProvider(kWorkspaceProvider, "Boards")});
    EXPECT_FALSE(storyboardWorkspace(roleless));

    // Following the selection.
    const QUuid selected = QUuid::createUuid();
    // The required tools come in another order with an extra "x", so following depends on every
    // required name being present, not on equal lists.
    const MCPServerInfo all = serverWithTools({tool("film_status"), tool("read_scenes"), tool("list_films"), tool("x")});
    const MCPServerInfo allButOne = serverWithTools({tool("list_films"), tool("read_scenes")});
    struct Case {
        const char *what;
        bool hasClient;
        // Null stands for a provider whose tool list isn't known, which differs from a list that
        // lacks a tool.
        const MCPServerInfo *info;
        bool requiresNone;
        bool follows;
    };
    // Only the first case follows. An empty requirement list doesn't count as met, even though no
    // tool is missing from it.
    const Case cases[] = {
        {"connected, every required tool", true, &all, false, true},
        {"connected, all but one tool", true, &allButOne, false, false},
        {"no required tools", true, &all, true, false},
        {"no client", false, &all, false, false},
        {"no tool list", true, nullptr, false, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Each case works on its own copy, since clearing requiredTools on builtIn would carry
        // over into the cases after it.
        auto workspace = builtIn;
        if (testCase.requiresNone)
            workspace->requiredTools.clear();
        // A case that doesn't follow still returns a workspace, with its provider unchanged; only
        // a missing workspace gives an empty result, as checked after the loop.
        const auto effective = followSelectedProvider(workspace, selected, testCase.hasClient, testCase.info);
        ASSERT_TRUE(effective);
        EXPECT_EQ(effective->providerId, testCase.follows ? selected : managed);
        EXPECT_EQ(effective->title, workspace->title);
    }
    EXPECT_FALSE(followSelectedProvider(std::nullopt, selected, true, &all));
}

TEST(StoryboardWorkspaceRules, ToolNamesAndMissingToolsInRequiredOrder)
{
    WorkspaceConfiguration workspace;
    workspace.requiredTools = {QStringLiteral("list_films"), QStringLiteral("read_scenes"), QStringLiteral("film_status")};
    // The map is keyed by operation. listProjects has an entry, so it beats the default name,
    // while createProject has none and falls back to the default passed in.
    workspace.tools = {{QStringLiteral("listProjects"), QStringLiteral("list_projects_v2")}};
    EXPECT_EQ(storyboardToolName(workspace, QStringLiteral("listProjects"), QStringLiteral("list_films")),
        QStringLiteral("list_projects_v2"));
    EXPECT_EQ(storyboardToolName(workspace, QStringLiteral("createProject"), QStringLiteral("create_film")),
        QStringLiteral("create_film"));

    const auto info = serverWithTools({tool("read_scenes")});
    // The result keeps the order of requiredTools. Without a tool list, all required tools count
    // as missing.
    EXPECT_EQ(missingRequiredTools(workspace, &info), (QStringList{QStringLiteral("list_films"), QStringLiteral("film_status")}));
    EXPECT_EQ(missingRequiredTools(workspace, nullptr), workspace.requiredTools);
}

TEST(StoryboardWorkspaceRules, NextOffsetOfAProjectPage)
{
    struct Case {
        const char *page;
        qint64 raw;
        qint64 requested;
        std::optional<qint64> expected;
    };
    // Without next_offset, a raw count of 50 leads on to requested + raw, so 50 + 50 gives 100,
    // while 49 ends the paging. The sum must fit in qint64: 9223372036854775800 + 60 would pass
    // the maximum, so there is no next page. A next_offset that is present decides alone: "100"
    // wins over a raw count of 10, and null ends the paging despite a count of 50. 7.9 is cut to
    // 7, while out-of-range numbers, padded strings and other types give no offset.
    const Case cases[] = {
        {R"({})", 50, 0, 50},
        {R"({})", 49, 0, std::nullopt},
        {R"({})", 50, 50, 100},
        {R"({})", 60, 9223372036854775800, std::nullopt},
        {R"({"next_offset": "100"})", 10, 0, 100},
        {R"({"next_offset": 100})", 10, 0, 100},
        {R"({"next_offset": 7.9})", 50, 0, 7},
        {R"({"next_offset": null})", 50, 0, std::nullopt},
        {R"({"next_offset": false})", 50, 0, std::nullopt},
        {R"({"next_offset": "1e30"})", 50, 0, std::nullopt},
        {R"({"next_offset": 1e30})", 50, 0, std::nullopt},
        {R"({"next_offset": " 100"})", 50, 0, std::nullopt},
        {R"({"next_offset": "soon"})", 50, 0, std::nullopt},
        {R"({"next_offset": [100]})", 50, 0, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.page);
        EXPECT_EQ(nextProjectsOffset(rulesObject(testCase.page), testCase.raw, testCase.requested), testCase.expected);
    }
}

TEST(StoryboardWorkspaceRules, CreationArgumentsKeepOnlyRealValuesAndTheCallersOperation)
{
    // The empty title and null style are dropped, yet false survives because it is a real value.
    // confirm and expected_cost go despite holding values, and "wizard" gives way to the operation
    // id passed by the caller.
    const auto values = rulesObject(
        R"({"title": "", "style": null, "op_id": "wizard", "confirm": true, "expected_cost": 3, "duration": 30,
            "flags": {"a": 1}, "private": false, "idea": "A heist"})");
    // Comparing whole objects also catches a key that should have been dropped, which checks on
    // single keys would miss.
    EXPECT_EQ(JSONValue(creationArguments(values, QStringLiteral("OP-1"))),
        JSONValue::parse(R"({"duration": 30, "flags": {"a": 1}, "private": false, "idea": "A heist", "op_id": "OP-1"})"));
}

TEST(StoryboardWorkspaceRules, StyleOptionsFromServerStyles)
{
    // With nothing but a name, that name serves as id, label and value alike.
    const auto only = styleOption(JSONValue::parse(R"({"name": "Noir"})"));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->id, QStringLiteral("Noir"));
    EXPECT_EQ(only->label, QStringLiteral("Noir"));
    EXPECT_EQ(only->value, JSONValue(QStringLiteral("Noir")));
    EXPECT_FALSE(only->thumbnailURL);
    EXPECT_FALSE(only->videoURL);
    EXPECT_FALSE(only->detail);
    EXPECT_FALSE(only->symbol);

    // The slug takes precedence over id and name, and the number 12 becomes the text "12". An
    // empty label falls back to the name. The scheme is matched regardless of case, so HTTPS
    // passes, while the plain http video link is dropped.
    const auto full = styleOption(JSONValue::parse(
        R"({"name": "Anime", "label": "", "slug": 12, "id": "x", "thumbnail_url": "HTTPS://cdn.example.com/a.jpg",
            "video_url": "http://cdn.example.com/a.mp4", "orientation": "portrait"})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, QStringLiteral("12"));
    EXPECT_EQ(full->label, QStringLiteral("Anime"));
    ASSERT_TRUE(full->thumbnailURL);
    EXPECT_EQ(full->thumbnailURL->url.host(), QStringLiteral("cdn.example.com"));
    EXPECT_FALSE(full->videoURL);
    EXPECT_EQ(full->orientation, QStringLiteral("portrait"));

    // An empty slug still counts as present and yields an empty id, unlike an empty label, which
    // is replaced by the name.
    EXPECT_EQ(styleOption(JSONValue::parse(R"({"name": "A", "slug": ""})"))->id, QString());
    EXPECT_EQ(styleOption(JSONValue::parse(R"({"name": "A", "id": "a-1"})"))->id, QStringLiteral("a-1"));
    // A non-empty name is required; a label can't stand in for it, and a bare string isn't
    // accepted as a style.
    for (const char *rejected : {R"({"name": ""})", R"({"label": "x"})", R"("Noir")", R"({})", R"({"name": null})"})
        EXPECT_FALSE(styleOption(JSONValue::parse(rejected))) << rejected;
    // An unusable link costs the style only its thumbnail, not the whole option. The last link has
    // the right scheme but no host.
    for (const char *link : {"file:///etc/passwd", "data:image/png;base64,AA", "https:///nohost.png"}) {
        const auto option = styleOption(JSONValue::object({{"name", "A"}, {"thumbnail_url", QString::fromLatin1(link)}}));
        ASSERT_TRUE(option);
        EXPECT_FALSE(option->thumbnailURL) << link;
    }
}

TEST(StoryboardWorkspaceRules, ScriptModelPricesByID)
{
    // The later "fast" entry replaces the first one entirely, so its high price of 90 is gone
    // rather than merged with 41. "odd" stays listed without prices because "lots" isn't a number.
    // The entry without an id and the bare 7 are skipped, and the numeric id 3 becomes the key
    // "3".
    const auto prices = scriptModelPrices(rulesObject(
        R"({"models": [{"id": "fast", "typical_credits": "40", "high_credits": 90}, {"typical_credits": 5},
            {"id": "odd", "typical_credits": "lots"}, 7, {"id": 3, "high_credits": 1},
            {"id": "fast", "typical_credits": 41}]})"));
    const std::map<QString, ScriptModelPrice> expected{{QStringLiteral("fast"), {41, std::nullopt}},
        {QStringLiteral("odd"), {std::nullopt, std::nullopt}}, {QStringLiteral("3"), {std::nullopt, 1}}};
    EXPECT_EQ(prices, expected);
    // A models value that isn't an array gives an empty map.
    EXPECT_TRUE(scriptModelPrices(rulesObject(R"({"models": "none"})")).empty());
}

TEST(StoryboardWorkspaceRules, StatusOriginKindAndServiceHosts)
{
    EXPECT_TRUE(isStatusBeingWritten(QStringLiteral("Writing")));
    EXPECT_TRUE(isStatusBeingWritten(QStringLiteral("QUEUED")));
    EXPECT_FALSE(isStatusBeingWritten(QStringLiteral("ready")));

    // The same project is changed step by step, so the order matters: with neither field set it
    // counts as storyboard, a thread id makes it storychat, and an explicit origin then overrides
    // the thread id that is still set.
    StoryboardProject project;
    project.id = QStringLiteral("p");
    EXPECT_EQ(projectOrigin(project), ProjectOrigin::storyboard);
    project.storychatThreadID = QStringLiteral("t-1");
    EXPECT_EQ(projectOrigin(project), ProjectOrigin::storychat);
    project.origin = ProjectOrigin::storyboard;
    EXPECT_EQ(projectOrigin(project), ProjectOrigin::storyboard);

    EXPECT_EQ(webProjectKind(QStringLiteral("music_clip")), QStringLiteral("clipboard"));
    EXPECT_EQ(webProjectKind(QStringLiteral("yarnloom")), QStringLiteral("yarnloom"));
    EXPECT_EQ(webProjectKind(QStringLiteral("video")), QStringLiteral("storyboard"));

    // A host matches when it equals a domain or ends with it after a dot, ignoring case. Sharing
    // the last letters without that dot isn't enough, nor is having the domain at the front of a
    // longer host.
    const QStringList domains{QStringLiteral("vemaris.com"), QStringLiteral("vemaris.eu")};
    EXPECT_TRUE(isHostOnDomains(QStringLiteral("mcp.vemaris.com"), domains));
    EXPECT_TRUE(isHostOnDomains(QStringLiteral("VEMARIS.EU"), domains));
    EXPECT_FALSE(isHostOnDomains(QStringLiteral("notvemaris.com"), domains));
    EXPECT_FALSE(isHostOnDomains(QStringLiteral("vemaris.com.example.org"), domains));
}
