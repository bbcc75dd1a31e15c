// The All tools screen: its search and group rule, its chip labels, where a tool goes, the destinations that stand
// in while nothing is listed, and the screen itself over a scripted catalogue.
#include "tests/tools/catalogue/CatalogueTestSupport.h"

#include "Tessary/tools/catalogue/AllTools.h"
#include "Tessary/tools/catalogue/AllToolsView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

// The texts are read as UTF-8, so an accented title such as "Café sign" arrives whole. Without a
// `run` the tool is a form, which has no screen of its own.
CatalogTool catalogTool(const char *id, const char *group, const char *title, const char *summary = "",
    CatalogTool::Run run = CatalogTool::Run::form())
{
    CatalogTool tool;
    tool.id = QString::fromUtf8(id);
    tool.group = QString::fromUtf8(group);
    tool.title = QString::fromUtf8(title);
    tool.summary = QString::fromUtf8(summary);
    tool.run = std::move(run);
    return tool;
}

QStringList ids(const std::vector<CatalogTool> &tools)
{
    QStringList found;
    for (const CatalogTool &tool : tools)
        found << tool.id;
    return found;
}

// Lets the screen's loads finish: every scripted answer comes at once.
void settle()
{
    // processEvents() does not wait for new events, so this serves only answers that are already
    // queued. The repeated rounds leave room for a load whose answer starts another.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
}

// One tool for each way to launch: "upscale" names no run and is treated as a form, "film" names a
// tool with a screen in the program, and "dub" names one without. The ids also end the tiles'
// object names, by which the tests find them.
constexpr char kCatalogue[] = R"({"groups": ["image", "video", "voice"], "tools": [
    {"id": "upscale", "group": "image", "title": "Upscale", "summary": "Sharper pictures", "icon": "photo",
     "price": {"kind": "free"}},
    {"id": "film", "group": "video", "title": "Make a film", "summary": "A short film", "icon": "film",
     "run": "mcp_tool", "mcp_tool": "create_film"},
    {"id": "dub", "group": "voice", "title": "Dub a clip", "summary": "Another language", "icon": "mic",
     "run": "mcp_tool", "mcp_tool": "dub_clip"}]})";

} // namespace

TEST(AllTools, SearchAndGroupRule)
{
    // The double space in the second summary and the capital in the last group are deliberate: the
    // cases below depend on both.
    const std::vector<CatalogTool> tools{catalogTool("a", "image", "Upscale", "Sharper pictures"),
        catalogTool("b", "video", "Film trailer", "A  cut of your film"), catalogTool("c", "video", "Café sign"),
        catalogTool("d", "Video", "Loop", "")};
    struct Case {
        const char *query;
        // nullopt means no group is chosen, so all groups show. A group that no tool has, such as
        // "gone", gives an empty result rather than falling back to everything.
        std::optional<QString> group;
        QStringList shown;
    } cases[] = {
        {"", std::nullopt, {"a", "b", "c", "d"}},
        {"UPSCALE", std::nullopt, {"a"}},     // case does not count
        {"pictures", std::nullopt, {"a"}},    // the summary counts
        {"cafe", std::nullopt, {}},           // accents do
        {"  ", std::nullopt, {"b"}},          // not trimmed: two spaces are searched for
        {"", QStringLiteral("video"), {"b", "c"}}, // the group is compared exactly
        {"", QStringLiteral("Video"), {"d"}},
        {"film", QStringLiteral("image"), {}},
        {"", QStringLiteral("gone"), {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.query);
        EXPECT_EQ(ids(allTools::shownTools(tools, QString::fromUtf8(each.query), each.group)), each.shown);
    }

    // The second tool has no description, so a search must cope with a missing one and still find
    // the tool by its name.
    const std::vector<MCPTool> serviceTools{{QStringLiteral("write_note"), QStringLiteral("Writes a NOTE"), {}},
        {QStringLiteral("list_files"), std::nullopt, {}}};
    EXPECT_EQ(allTools::shownProviderTools(serviceTools, QString()).size(), 2u);
    // "note" occurs in the first tool's name and, in capitals, in its description, yet the tool is
    // listed once.
    const auto notes = allTools::shownProviderTools(serviceTools, QStringLiteral("note"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.front().name, QStringLiteral("write_note"));
    EXPECT_EQ(allTools::shownProviderTools(serviceTools, QStringLiteral("FILES")).size(), 1u);
}

TEST(AllTools, ChipLabelsDestinationsAndWhereAToolGoes)
{
    // The first letter is raised and the rest lowered, so "iMAGE" reads "Image". "video" and
    // "Video" share a label although the search treats them as two groups; a leading digit stays,
    // and an empty group gives an empty label.
    const std::pair<const char *, const char *> titles[] = {{"video", "Video"}, {"Video", "Video"},
        {"AUDIO", "Audio"}, {"photo", "Photo"}, {"3d", "3d"}, {"film", "Film"}, {"iMAGE", "Image"}, {"", ""}};
    for (const auto &[group, title] : titles)
        EXPECT_EQ(allTools::groupTitle(QString::fromUtf8(group), nullptr), QString::fromUtf8(title)) << group;

    using Run = CatalogTool::Run;
    // nullopt stands for "no screen of the program's own", whether the tool names a screen the
    // program lacks (dub_clip) or is a plain form.
    const std::pair<Run, std::optional<AppTool>> runs[] = {{Run::screenFor("generate_image"), AppTool::image},
        {Run::screenFor("generate_video"), AppTool::video}, {Run::screenFor("generate_music"), AppTool::music},
        {Run::screenFor("create_film"), AppTool::films}, {Run::screenFor("dub_clip"), std::nullopt},
        {Run::form(), std::nullopt}};
    for (const auto &[run, destination] : runs)
        EXPECT_EQ(allTools::screenDestination(catalogTool("t", "", "T", "", run)), destination) << run.screen.toStdString();

    using enum AppTool;
    // Music and speech appear only when their kinds are given; the other six destinations appear
    // in both cases.
    EXPECT_EQ(allTools::destinations({CreationKind::image, CreationKind::video}),
        (std::vector<AppTool>{image, video, films, storyboards, chat, library}));
    // The order is fixed rather than taken from the argument: speech is given first here, yet
    // music comes before it.
    EXPECT_EQ(allTools::destinations({CreationKind::speech, CreationKind::music}),
        (std::vector<AppTool>{image, video, films, storyboards, music, speech, chat, library}));
}

TEST(AllTools, EmptyCatalogueOffersTheDestinations)
{
    CatalogueFixture f;
    f.answer("list_tools", R"({"groups": [], "tools": []})");
    f.answer("list_effects", R"({"effects": []})");
    // Declared before the view, whose callback holds it by reference, so it outlives the view.
    std::vector<AppTool> opened;
    AllToolsView view(f.model.get(), [&](AppTool tool) { opened.push_back(tool); });
    view.resize(1200, 800);
    settle();
    EXPECT_TRUE(view.catalogueTiles().empty());
    const auto tiles = view.destinationTiles();
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.front()->objectName(), QStringLiteral("allTools.destination.image")); // no effects tile
    EXPECT_TRUE(view.groupChips().empty());
    // The last tile is the library, as in the destination lists checked above, and a click must
    // reach the callback exactly once.
    tiles.back()->click();
    EXPECT_EQ(opened, std::vector<AppTool>{AppTool::library});
    // The screen read the catalogue once and, with no effects kept, their first page.
    EXPECT_EQ(std::count_if(f.server.calls.begin(), f.server.calls.end(),
                  [](const auto &call) { return call.name == QLatin1String("list_tools"); }),
        1);
    // The arguments of the effects request show the page size the screen asks for: 20.
    EXPECT_EQ(JSONValue(f.lastArguments("list_effects"))["limit"].asNumber(), 20.0);

    // Another service's tools take the place of the destinations.
    MCPProvider own = ownProvider("Notes", "https://notes.example.com/mcp");
    // The list is copied, extended and set back whole, so the providers already there are kept.
    auto providers = f.model->providers();
    providers.push_back(own);
    f.model->setProviders(providers);
    f.connect(own.id, {"write_note"});
    settle();
    EXPECT_TRUE(view.destinationTiles().empty());
    ASSERT_EQ(view.serviceTiles().size(), 1u);
    EXPECT_EQ(view.serviceTiles()[0]->title(), QStringLiteral("Write Note")) << "the service's identifier read as words";
    // The query filters another service's tiles as well, not only those of the catalogue.
    view.setQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(view.serviceTiles().empty());
}

TEST(AllTools, TheGridFiltersAndALaunchToolAsksForItsRunSheet)
{
    CatalogueFixture f;
    ShellRequests *requests = ShellRequests::attach(*f.model);
    f.answer("list_tools", kCatalogue);
    AllToolsView view(f.model.get(), [](AppTool) {});
    view.resize(1200, 800);
    settle();
    ASSERT_EQ(view.catalogueTiles().size(), 3u);
    EXPECT_TRUE(view.destinationTiles().empty());
    // "All" and one chip per group.
    ASSERT_EQ(view.groupChips().size(), 4u);
    EXPECT_EQ(view.groupChips()[3]->text(), QStringLiteral("Voice"));

    // Chips follow the catalogue's group order after "All": 0 is All, 1 image, 2 video, 3 voice.
    view.groupChips()[2]->click(); // video
    EXPECT_EQ(view.group(), QStringLiteral("video"));
    ASSERT_EQ(view.catalogueTiles().size(), 1u);
    // "All" clears the group, so the search that follows covers all three tools and not just the
    // video one.
    view.groupChips()[0]->click();
    EXPECT_EQ(view.group(), std::nullopt);
    // Typed into the field itself, which checks that the field drives the grid. "SHARP" is found
    // only in the summary "Sharper pictures", so one tile stays.
    view.searchField()->setText(QStringLiteral("SHARP"));
    ASSERT_EQ(view.catalogueTiles().size(), 1u);
    EXPECT_EQ(view.catalogueTiles().front()->title(), QStringLiteral("Upscale"));

    // A form tool opens its run sheet with no first values.
    QSignalSpy asked(f.catalogue, &CatalogueService::toolRunChanged);
    view.catalogueTiles().front()->click();
    ASSERT_TRUE(f.catalogue->showingToolRun());
    EXPECT_EQ(*f.catalogue->showingToolRun(), (CatalogueToolRun{QStringLiteral("upscale"), {}}));
    EXPECT_EQ(asked.count(), 1);
    // Cleared so that a sheet seen later can only come from a later click.
    f.catalogue->setShowingToolRun(std::nullopt);

    // A tool with a screen of the program's own switches to it and opens no sheet; another screen name opens the
    // run sheet.
    view.setQuery(QString());
    // The serial is compared with its value before the click, so the check does not depend on
    // earlier requests and shows that one click makes exactly one.
    const int serial = requests->toolRequestSerial();
    view.findChild<AllToolsTile *>(QStringLiteral("allTools.tool.film"))->click();
    EXPECT_EQ(requests->toolRequest(), AppTool::films);
    EXPECT_EQ(requests->toolRequestSerial(), serial + 1);
    EXPECT_FALSE(f.catalogue->showingToolRun());
    view.findChild<AllToolsTile *>(QStringLiteral("allTools.tool.dub"))->click();
    EXPECT_EQ(f.catalogue->showingToolRun()->id, QStringLiteral("dub"));

    // "Try this" brings the example's settings; an example of a tool the catalogue lacks does nothing.
    f.catalogue->setShowingToolRun(std::nullopt);
    ShowcaseItem example;
    example.tool = QStringLiteral("upscale");
    example.settings = {{QStringLiteral("scale"), JSONValue(2.0)}};
    view.tryShowcase(example);
    // The same tool opened by its tile had empty settings; here the sheet must carry the example's
    // scale of 2.
    EXPECT_EQ(*f.catalogue->showingToolRun(), (CatalogueToolRun{QStringLiteral("upscale"), example.settings}));
    f.catalogue->setShowingToolRun(std::nullopt);
    // With the sheet closed just before, an unknown tool must leave it closed rather than open an
    // empty one.
    example.tool = QStringLiteral("gone");
    view.tryShowcase(example);
    EXPECT_FALSE(f.catalogue->showingToolRun());
}
