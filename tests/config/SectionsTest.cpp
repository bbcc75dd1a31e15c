/*
 * Tests the sections of a configuration document one at a time, from tool policies and interface
 * texts to connectors, creation forms, workspaces, voices and library settings. Inputs are short
 * JSON texts or a valid minimal fixture with a member changed, so a failure points at that member.
 * For forms, workspaces and library settings a wrong shape throws ConfigurationDecodingError while
 * decoding, whereas a broken limit still decodes and makes isValid() return false. The interface
 * and catalogue sections are more tolerant and drop unusable pieces. Several tests encode a value
 * and decode it again, which has to give an equal value.
 */
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/config/ManagedProviderConfiguration.h"
#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/config/TextRules.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "tests/config/ConfigurationFixtures.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

VideoCapabilityConfiguration capabilities(const char *text)
{
    return VideoCapabilityConfiguration::fromJSON(json(text));
}

// --- Video capabilities and tool policies -------------------------------------------------------------

TEST(VideoCapabilities, AuthoritativeInputsClearEveryFlagAndGroupFirst)
{
    VideoToolCapabilities tool;
    tool.supportsReferences = tool.supportsLastFrame = tool.supportsNativeAudio = tool.supportsVoiceReferences = true;
    tool.exclusiveReferenceGroups = {{ReferenceRole::reference, ReferenceRole::lastFrame}};

    // With authoritativeInputs the input flags and the exclusive groups are cleared before the
    // named members are applied. The order matters: clearing afterwards would also wipe the
    // firstFrame that this same object sets. The expected record is therefore a default one with a
    // single flag on.
    capabilities(R"({"authoritativeInputs": true, "firstFrame": true})").applyTo(tool);

    VideoToolCapabilities expected;
    expected.supportsFirstFrame = true;
    EXPECT_EQ(tool, expected);
}

TEST(VideoCapabilities, AbsentMembersLeaveTheRecordAsItWas)
{
    VideoToolCapabilities tool;
    tool.supportsReferences = true;
    tool.maximumReferences = 3;
    tool.aspectRatios = {QStringLiteral("16:9")};
    tool.supportsAspectRatio = true;
    const auto before = tool;
    // An empty object must not reset anything: without authoritativeInputs, a missing member means
    // "keep what the tool reported", not "false" or "none".
    capabilities("{}").applyTo(tool);
    EXPECT_EQ(tool, before);
}

TEST(VideoCapabilities, MaximumsBelowOneCountAsOne)
{
    VideoToolCapabilities tool;
    // Values below one are raised to 1 rather than ignored or refused: 0 and -3 both give 1, while
    // 7 passes through.
    capabilities(R"({"maximumReferences": 0, "maximumElements": 7, "maximumVoiceReferences": -3})").applyTo(tool);
    EXPECT_EQ(tool.maximumReferences, 1);
    EXPECT_EQ(tool.maximumElements, 7);
    EXPECT_EQ(tool.maximumVoiceReferences, 1);
}

TEST(VideoCapabilities, GroupsDropUnknownNamesAndEmptiedGroups)
{
    VideoToolCapabilities tool;
    tool.exclusiveReferenceGroups = {{ReferenceRole::sourceVideo}};
    // Unknown names go first, then groups left empty. The first group loses "bogus" and keeps two
    // roles, the second has nothing left, and the third was empty from the start. The remaining
    // list replaces the earlier sourceVideo group instead of being added to it.
    capabilities(R"({"exclusiveReferenceGroups": [["firstFrame", "bogus", "referenceImages"], ["bogus"], []]})").applyTo(tool);
    const std::vector<std::vector<ReferenceRole>> expected{{ReferenceRole::firstFrame, ReferenceRole::referenceImage}};
    EXPECT_EQ(tool.exclusiveReferenceGroups, expected);
}

TEST(VideoCapabilities, ListsDecideTheirSupportsFlags)
{
    VideoToolCapabilities tool;
    // A list that is present decides the flag in both directions. Resolution is switched on, but
    // its empty list turns it off; bitrate is switched off, but its one entry turns it on. Without
    // a flag the list decides alone, as with aspect ratios and durations.
    capabilities(R"({"aspectRatios": [], "durations": [5, 10], "supportsResolution": true, "resolutions": [],
                     "supportsBitrate": false, "bitrates": [{"value": "8M", "label": "8"}]})")
        .applyTo(tool);
    EXPECT_FALSE(tool.supportsAspectRatio);
    EXPECT_TRUE(tool.supportsDuration);
    EXPECT_EQ(tool.durations, (std::vector<qint64>{5, 10}));
    EXPECT_FALSE(tool.supportsResolution) << "the list wins over the flag";
    EXPECT_TRUE(tool.supportsBitrate);

    VideoToolCapabilities bounded;
    // The empty list alone would turn durations off; the maximum of 12 is enough to keep them on.
    capabilities(R"({"durations": [], "maximumDuration": 12})").applyTo(bounded);
    EXPECT_TRUE(bounded.supportsDuration) << "a bound turns durations on";
    EXPECT_EQ(bounded.maximumDuration, 12);
}

TEST(ToolPolicy, ModelCapabilitiesPreferTheEqualKey)
{
    // Both keys match "pro" when case is ignored, so the label shows that the exact one is
    // preferred. "PRO" equals neither key and is only required to find something, since which of
    // the two it gets is left open.
    const auto policy = MCPToolPolicy::fromJSON(json(R"({"name": "video", "enabled": true, "argumentAliases": {},
        "modelVideoCapabilities": {"Pro": {"label": "case"}, "pro": {"label": "equal"}}})"));
    ASSERT_NE(policy.modelCapabilities(QStringLiteral("pro")), nullptr);
    EXPECT_EQ(policy.modelCapabilities(QStringLiteral("pro"))->label, QStringLiteral("equal"));
    ASSERT_NE(policy.modelCapabilities(QStringLiteral("PRO")), nullptr);
    EXPECT_EQ(policy.modelCapabilities(QStringLiteral("other")), nullptr);
}

TEST(ToolPolicy, DecodesAndEncodesBack)
{
    const auto source = json(R"({"name": "video", "enabled": true, "kind": "Video", "priority": 300,
        "descriptionOverride": "Makes clips", "inputSchemaPatch": {"properties": {"duration": {"maximum": 10}}},
        "argumentAliases": {"prompt": ["text"]}, "videoCapabilities": {"firstFrame": true}})");
    const auto policy = MCPToolPolicy::fromJSON(source);
    EXPECT_EQ(policy.kind, CreationKind::video);
    EXPECT_EQ(policy.argumentAliases.at(QStringLiteral("prompt")), QStringList{QStringLiteral("text")});
    // Encoding has to give back the same JSON, which means that members left out of the source are
    // not written as null and that the kind keeps its spelling "Video".
    EXPECT_EQ(policy.toJSON(), source);
    EXPECT_EQ(MCPToolPolicy::fromJSON(policy.toJSON()), policy);
}

// The description "server text" stands for what the server sent, so a test can tell whether an
// override replaced it.
MCPTool tool(const char *name, const char *schema = R"({"type": "object"})")
{
    return MCPTool{QString::fromLatin1(name), QStringLiteral("server text"), json(schema)};
}

TEST(ToolPolicy, ApplyingPoliciesToAToolList)
{
    // Two policies are named "video", the first enabled and the second not. The tool survives
    // below with the first one's description, so the first policy of a name decides and later ones
    // have no effect.
    const auto policies = StrictReader::readElements(json(R"([
        {"name": "hidden", "enabled": false, "argumentAliases": {}},
        {"name": "video", "enabled": true, "descriptionOverride": "Makes clips", "argumentAliases": {},
         "inputSchemaPatch": {"properties": {"duration": {"maximum": 10}}}},
        {"name": "replaced", "enabled": true, "argumentAliases": {}, "inputSchemaPatch": ["whole"]},
        {"name": "video", "enabled": false, "argumentAliases": {}}
    ])"), QString(), &MCPToolPolicy::fromJSON);
    const std::vector<MCPTool> tools{
        tool("hidden"),
        tool("video", R"({"type": "object", "required": ["prompt"],
            "properties": {"duration": {"type": "integer", "minimum": 1, "maximum": 60}, "prompt": {"type": "string"}}})"),
        tool("replaced"),
        tool("untouched"),
        tool("Video"),
    };

    // Five tools go in and four come out, in their old order: only "hidden" matches a disabled
    // policy. A tool without a policy is kept.
    const auto adjusted = applyToolPolicies(tools, policies);
    ASSERT_EQ(adjusted.size(), 4u);
    EXPECT_EQ(adjusted[0].name, QStringLiteral("video"));
    EXPECT_EQ(adjusted[0].description, QStringLiteral("Makes clips"));
    // An object patch is merged level by level. Only duration.maximum changes, from 60 to 10,
    // while its type and minimum, the prompt property and the required list stay.
    EXPECT_EQ(adjusted[0].inputSchema, json(R"({"type": "object", "required": ["prompt"],
        "properties": {"duration": {"type": "integer", "minimum": 1, "maximum": 10}, "prompt": {"type": "string"}}})"));
    // A patch that is not an object cannot be merged and replaces the whole schema.
    EXPECT_EQ(adjusted[1].inputSchema, json(R"(["whole"])"));
    // Without a policy of its name a tool passes through unchanged, description and schema
    // included.
    EXPECT_EQ(adjusted[2], tools[3]);
    EXPECT_EQ(adjusted[3], tools[4]) << "names compare exactly";
}

TEST(ToolPolicy, ArgumentNamesPutThePolicyFirstAndKeepEachNameOnce)
{
    const auto policy = MCPToolPolicy::fromJSON(json(R"({"name": "a", "enabled": true,
        "argumentAliases": {"prompt": ["text", "prompt"]}})"));
    const QStringList routing{QStringLiteral("prompt"), QStringLiteral("description")};
    // The policy's names come first, then the routing names, and a repeat is dropped at its later
    // place: text, prompt, then prompt again and description give text, prompt, description.
    EXPECT_EQ(argumentNames(&policy, QStringLiteral("prompt"), routing),
        (QStringList{QStringLiteral("text"), QStringLiteral("prompt"), QStringLiteral("description")}));
    // An argument without aliases and a missing policy both leave the routing names as they are.
    EXPECT_EQ(argumentNames(&policy, QStringLiteral("model"), routing), routing);
    EXPECT_EQ(argumentNames(nullptr, QStringLiteral("prompt"), routing), routing);
}

// --- Studio UI: the tolerant parts -------------------------------------------------------------------

StudioUIConfiguration ui(const JSONValue &document)
{
    return StudioUIConfiguration::fromJSON(document);
}

JSONValue minimalUI()
{
    return minimalDocument()[u"ui"];
}

TEST(StudioUI, HomeCardsThatAreNoArrayGiveNoCards)
{
    // An object, a string and a number are tried. The section has to stay present with no cards in
    // it, which differs from a document that has no homeCards member at all.
    for (const char *value : {R"({"cards": []})", "\"cards\"", "12"}) {
        const auto section = ui(withValue(minimalUI(), QStringLiteral("homeCards"), json(value)));
        ASSERT_TRUE(section.homeCards) << value;
        EXPECT_TRUE(section.homeCards->cards.empty()) << value;
    }
}

TEST(StudioUI, EveryElementYieldsACard)
{
    // The number 3 is not skipped but becomes a default card, so each later card keeps its
    // position in the list.
    const auto section = ui(withValue(minimalUI(), QStringLiteral("homeCards"), json(R"([3, {"id": "reel"}])")));
    ASSERT_EQ(section.homeCards->cards.size(), 2u);
    EXPECT_EQ(section.homeCards->cards[0], HomeCardsConfiguration::Card{});
    EXPECT_EQ(section.homeCards->cards[1].id, QStringLiteral("reel"));
    EXPECT_FALSE(section.homeCards->cards[1].poster);
}

TEST(StudioUI, OnlyHTTPSWrittenInLowerCaseMakesAPoster)
{
    const struct {
        const char *poster;
        bool kept;
    } cases[] = {
        {R"("https://cdn.vemaris.com/p.jpg")", true}, {R"("http://cdn.vemaris.com/p.jpg")", false},
        {R"("HTTPS://cdn.vemaris.com/p.jpg")", false}, {R"("ftp://cdn.vemaris.com/p.jpg")", false},
        {"42", false}, {R"("not an address at all")", false},
    };
    for (const auto &c : cases) {
        const auto card = HomeCardsConfiguration::Card::fromJSON(
            json(QByteArray(QByteArray(R"({"id": "a", "aspect": "16:9", "poster": )") + c.poster + "}").constData()));
        EXPECT_EQ(card.poster.has_value(), c.kept) << c.poster;
        EXPECT_EQ(card.id, QStringLiteral("a"));
        EXPECT_EQ(card.aspect, QStringLiteral("16:9"));
    }
}

TEST(StudioUI, CardLookupSkipsCardsWithoutMediaAndComparesExactly)
{
    // The first "films" card has neither loop nor poster, so the lookup moves on to the second
    // card of that id. "music" finds nothing because the card is called "Music".
    const auto cards = HomeCardsConfiguration::fromJSON(json(R"([
        {"id": "films"}, {"id": "films", "loop": "https://cdn.vemaris.com/l.mp4"}, {"id": "Music", "poster": "https://cdn.vemaris.com/m.jpg"}])"));
    ASSERT_TRUE(cards.card(QStringLiteral("films")));
    EXPECT_TRUE(cards.card(QStringLiteral("films"))->loop);
    EXPECT_FALSE(cards.card(QStringLiteral("music")));
}

TEST(StudioUI, HeadlineFallsBackToTheKindName)
{
    const auto section = ui(minimalUI());
    // The minimal document has a headline for images but none for music, so the second call falls
    // back to the name of the kind.
    EXPECT_EQ(section.headline(CreationKind::image), QStringLiteral("Make a picture"));
    EXPECT_EQ(section.headline(CreationKind::music), QStringLiteral("Music"));
}

TEST(StudioUI, ShowcaseSectionsNeedItems)
{
    // None of these has a usable item: the sections are empty, the only list is empty, the member
    // is missing, or the value is an array. The answer is no value at all rather than an empty
    // map, so a caller need not check for both.
    for (const char *showcase : {R"({"sections": {}})", R"({"sections": {"a": []}})", R"({"other": 1})", "[1]"}) {
        EXPECT_FALSE(ui(withValue(minimalUI(), QStringLiteral("showcase"), json(showcase))).showcaseSections()) << showcase;
    }
    // Of the three elements in "films" only the first is kept: 3 is no object and the last has no
    // id. "bad" holds a number instead of a list and disappears, so one section with one item is
    // left.
    const auto section = ui(withValue(minimalUI(), QStringLiteral("showcase"),
        json(R"({"sections": {"films": [{"id": "one", "kind": "image", "poster": "https://cdn.example/p.jpg"}, 3,
            {"title": "no id"}], "bad": 1}})")));
    ASSERT_TRUE(section.showcaseSections());
    ASSERT_EQ(section.showcaseSections()->size(), 1u);
    EXPECT_EQ(section.showcaseSections()->at(QStringLiteral("films")).size(), 1u);
}

TEST(StudioUI, WelcomeReelKeepsWhatIsUsable)
{
    // The members are read independently, so a poster of the wrong type does not cost the loop.
    const auto reel = WelcomeReelConfiguration::fromJSON(json(R"({"loop": "https://cdn.vemaris.com/l.mp4", "poster": 1})"));
    EXPECT_TRUE(reel.loop);
    EXPECT_FALSE(reel.poster);
    EXPECT_TRUE(welcomeReelDefault().poster);
    EXPECT_TRUE(welcomeReelDefault().poster->text.endsWith(QStringLiteral("/images/app/welcome/vemaris_welcome_reel_v1.jpg")));
}

TEST(StudioUI, EncodingDropsWhatDecodingDropped)
{
    // The http poster is lost while decoding, so the encoded form cannot equal the source. What
    // has to hold is that encoding writes no trace of it and that decoding once more gives the
    // same section. The null detail goes through the same round trip.
    auto source = withValue(minimalUI(), QStringLiteral("homeCards"), json(R"([{"id": "a", "poster": "http://x/p.jpg"}])"));
    source = withValue(source, QStringLiteral("imageQualities"), json(R"([{"value": "hd", "label": "HD", "detail": null}])"));
    const auto section = ui(source);
    const auto encoded = section.toJSON();
    EXPECT_EQ(encoded[u"homeCards"].at(0).find(u"poster"), nullptr);
    EXPECT_EQ(ui(encoded), section);
}

// --- Connectors catalogue ----------------------------------------------------------------------------

TEST(ConnectorsCatalog, ReadsEntriesTolerantly)
{
    // An entry needs a usable id and either an https address or the status "soon". "plain" and
    // "caps" have neither, since the scheme has to be lower case, whereas "later" is kept for its
    // status. A blank or numeric id and elements that are no objects are skipped. Only the exact
    // kind "local" marks a server template, so "Local" and true are read as ordinary entries.
    const auto catalogue = ConnectorsCatalogConfiguration::fromJSON(json(R"([
        {"id": "soon", "name": "Soon", "status": "Soon "},
        {"id": "plain", "name": "Plain", "url": "http://mcp.example.org/mcp"},
        {"id": "caps", "name": "Caps", "url": "HTTPS://mcp.example.org/mcp"},
        {"id": "later", "name": "Later", "url": "http://mcp.example.org/mcp", "status": "soon"},
        {"id": "both", "name": "Both", "url": "https://mcp.example.org/mcp", "status": "soon"},
        {"id": " spaced ", "name": "Spaced", "url": "  https://mcp.example.org/mcp  ", "by": 5, "note": ""},
        {"id": "   ", "name": "Blank"},
        {"id": 3, "name": "Number", "status": "soon"},
        "text", 4, [1],
        {"kind": "Local", "id": "tried", "name": "As entry", "status": "soon"},
        {"kind": true, "id": "flag", "name": "Flag", "status": "soon"}
    ])"));
    QStringList ids;
    for (const auto &entry : catalogue.entries)
        ids << entry.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("soon"), QStringLiteral("later"), QStringLiteral("both"),
                       QStringLiteral("spaced"), QStringLiteral("tried"), QStringLiteral("flag")}));
    // The status was written "Soon " and is stored trimmed and in lower case, so later comparisons
    // need only one spelling.
    EXPECT_EQ(catalogue.entries[0].status, QStringLiteral("soon"));
    EXPECT_FALSE(catalogue.entries[0].canConnect());
    // The http address is dropped while the entry stays, because its status alone is enough to
    // list it.
    EXPECT_FALSE(catalogue.entries[1].url);
    EXPECT_TRUE(catalogue.entries[2].url);
    // The address is usable, but the status "soon" takes precedence and keeps the entry from being
    // connected.
    EXPECT_FALSE(catalogue.entries[2].canConnect());
    // Spaces around the address are cut off before it is checked; with them in place it would not
    // start with https.
    EXPECT_EQ(catalogue.entries[3].url->text, QStringLiteral("https://mcp.example.org/mcp"));
    EXPECT_TRUE(catalogue.entries[3].canConnect());
    // A number in place of text reads as an empty string instead of costing the entry.
    EXPECT_EQ(catalogue.entries[3].by, QString());
    EXPECT_EQ(catalogue.entries[3].note, QString());
    EXPECT_TRUE(catalogue.localServers.empty());
}

TEST(ConnectorsCatalog, NonArrayGivesAnEmptyCatalogue)
{
    // An object is not searched for lists of its own, even when it names "entries"; only a
    // top-level array is read.
    EXPECT_EQ(ConnectorsCatalogConfiguration::fromJSON(json(R"({"entries": [], "servers": []})")), ConnectorsCatalogConfiguration{});
}

TEST(ConnectorsCatalog, TemplatesAreSortedOutAndEncodedAfterEntries)
{
    // Two of the three templates are dropped without failing the catalogue: "bad" has no {token}
    // in its command, and "low" asks for port 80, below the lowest allowed 1024. "srv" names no
    // port and gets the default.
    const auto source = json(R"([
        {"id": "a", "name": "A", "status": "soon"},
        {"kind": "local", "id": "srv", "name": "Server", "run": "srv --port {port} --token {token}"},
        {"kind": "local", "id": "bad", "name": "Bad", "run": "srv --port {port}"},
        {"kind": "local", "id": "low", "name": "Low", "run": "{port} {token}", "portDefault": 80},
        {"id": "b", "name": "B", "url": "https://mcp.example.org/mcp"}
    ])");
    const auto catalogue = ConnectorsCatalogConfiguration::fromJSON(source);
    ASSERT_EQ(catalogue.entries.size(), 2u);
    ASSERT_EQ(catalogue.localServers.size(), 1u);
    EXPECT_EQ(catalogue.localServers[0].portDefault, LocalServerTemplate::kDefaultPort);

    const auto encoded = catalogue.toJSON();
    // Entries and templates are held in two lists, so their mixed order is not kept: the source
    // had the template between "a" and "b", and the encoded array has a, b, then the template.
    // Decoding sorts them into the same two lists again, so the values stay equal.
    ASSERT_EQ(encoded.asArray()->size(), 3u);
    EXPECT_EQ(encoded.at(1)[u"id"].asString(), QStringLiteral("b"));
    EXPECT_EQ(encoded.at(2)[u"kind"].asString(), QStringLiteral("local"));
    EXPECT_EQ(ConnectorsCatalogConfiguration::fromJSON(encoded), catalogue);
}

TEST(LocalServerTemplate, DecodingRules)
{
    const auto base = json(R"({"kind": "local", "id": " srv ", "name": "Server", "run": "srv --port {port} --token {token}",
        "requires": "node", "check": {"tool": "ping", "arguments": {}}})");
    // An integer port must lie between 1024 and 65535, and one outside that range makes the
    // template unusable. A value that is no integer, such as the text "9000" or 9000.5, is treated
    // as if it were absent and gives the default port. The command needs {port}, the name must not
    // be blank, and the kind has to be exactly "local".
    const struct {
        const char *path;
        JSONValue value;
        std::optional<qint64> port; // none: unusable
    } cases[] = {
        {"portDefault", 9000, 9000},
        {"portDefault", 1024, 1024},
        {"portDefault", 65535, 65535},
        {"portDefault", 1023, std::nullopt},
        {"portDefault", 65536, std::nullopt},
        {"portDefault", "9000", LocalServerTemplate::kDefaultPort},
        {"portDefault", 9000.5, LocalServerTemplate::kDefaultPort},
        {"run", "srv --token {token}", std::nullopt},
        {"name", "   ", std::nullopt},
        {"kind", "Local", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto source = withValue(base, QString::fromLatin1(c.path), c.value);
        // A template decoded on its own throws; inside a catalogue the same fault only drops that
        // one element.
        if (!c.port) {
            EXPECT_THROW((void)LocalServerTemplate::fromJSON(source), ConfigurationDecodingError) << c.path;
            continue;
        }
        const auto server = LocalServerTemplate::fromJSON(source);
        EXPECT_EQ(server.portDefault, *c.port) << c.path;
        // The base has the id with spaces around it, so this also shows that ids are trimmed.
        EXPECT_EQ(server.id, QStringLiteral("srv"));
        EXPECT_EQ(LocalServerTemplate::fromJSON(server.toJSON()), server);
    }
    // A check without a tool is dropped by itself, and the template stays usable.
    const auto withoutCheckTool = LocalServerTemplate::fromJSON(withValue(base, QStringLiteral("check"), json(R"({"arguments": {}})")));
    EXPECT_FALSE(withoutCheckTool.check);
    EXPECT_EQ(LocalServerTemplate::fromJSON(base).check->tool, QStringLiteral("ping"));
}

TEST(ConnectorsCatalog, SingleEntryReportsUnusableConnector)
{
    try {
        (void)ConnectorsCatalogConfiguration::Entry::fromJSON(json(R"({"id": "x", "name": "X"})"));
        // A single entry reports why it was refused, while the catalogue would skip it silently.
        // The path names url because "x" has an id and a name but neither an address nor the
        // status "soon".
        FAIL();
    } catch (const ConfigurationDecodingError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("unusable connector"));
        EXPECT_EQ(error.path(), QStringLiteral("url"));
    }
}

TEST(ConnectorsCatalog, BuiltInCatalogueHasSeventeenEntriesInOrder)
{
    const auto &entries = connectorsCatalogDefault().entries;
    QStringList ids;
    for (const auto &entry : entries)
        ids << entry.id;
    // Joining the ids compares count, spelling and order in one step; the two literals are parts
    // of one string.
    EXPECT_EQ(ids.join(u','), QStringLiteral("notion,canva,dropbox,cloudinary,miro,airtable,linear,atlassian,monday,"
                                             "clickup,gmail,google_drive,google_calendar,youtube,slack,box,figma"));
    for (size_t index = 0; index < entries.size(); ++index) {
        const auto &entry = entries[index];
        EXPECT_FALSE(entry.icon);
        // The list falls into two blocks: indexes 0 to 9 can be connected and carry neither status
        // nor note, while 10 to 16 have no address, the status "soon" and a note. A new entry has
        // to go into the right block, and this bound moves with the first one.
        if (index < 10) {
            EXPECT_TRUE(entry.canConnect()) << entry.id.toStdString();
            EXPECT_FALSE(entry.status);
            EXPECT_FALSE(entry.note);
        } else {
            EXPECT_FALSE(entry.url);
            EXPECT_EQ(entry.status, QStringLiteral("soon"));
            EXPECT_TRUE(entry.note && entry.note->endsWith(QStringLiteral("Vemaris first")));
        }
    }
    EXPECT_EQ(entries[7].name, QStringLiteral("Jira and Confluence"));
    EXPECT_TRUE(entries[7].url->url.path() == QStringLiteral("/v1/mcp"));
    EXPECT_TRUE(entries[4].url->url.path() == QStringLiteral("/"));
    EXPECT_EQ(entries[15].note, QStringLiteral("Box has to approve Vemaris first"));
}

// --- Creation form -----------------------------------------------------------------------------------

JSONValue field(const QString &id, const QString &argument = {})
{
    return JSONValue::object({{QStringLiteral("id"), id}, {QStringLiteral("argument"), argument.isNull() ? id : argument},
        {QStringLiteral("type"), "text"}, {QStringLiteral("label"), "Label"}, {QStringLiteral("required"), false},
        {QStringLiteral("defaultValue"), nullptr}});
}

// Field ids have to differ across the whole form, so firstField shifts the numbering: 16 fields
// starting at 16 are f16 to f31.
JSONValue step(const QString &id, int fields, int firstField = 0)
{
    JSONValue::Array list;
    for (int i = 0; i < fields; ++i)
        list.push_back(field(QStringLiteral("f%1").arg(firstField + i)));
    return JSONValue::object({{QStringLiteral("id"), id}, {QStringLiteral("title"), "Step"}, {QStringLiteral("subtitle"), ""},
        {QStringLiteral("symbol"), "circle"}, {QStringLiteral("fields"), JSONValue(std::move(list))}});
}

JSONValue steps(int count, int fieldsEach = 1)
{
    JSONValue::Array list;
    // Each step starts where the one before ended: steps(4, 12) numbers its fields f0 to f47, 48
    // in all, without a repeat.
    for (int i = 0; i < count; ++i)
        list.push_back(step(QStringLiteral("s%1").arg(i), fieldsEach, i * fieldsEach));
    return JSONValue(std::move(list));
}

// Each change receives its own copy of the minimal form and returns the altered one, so the rows
// do not affect each other and can run in any order.
struct FormCase {
    const char *name;
    std::function<JSONValue(JSONValue)> change;
    bool valid;
};

// Changes one member of the first field in the first step. Calls can be nested to change several
// members, the innermost being applied first.
JSONValue firstField(JSONValue form, const char *member, const JSONValue &value)
{
    return withValue(form, QStringLiteral("steps.0.fields.0.") + QLatin1String(member), value);
}

// Limits come in pairs, the last accepted value next to the first refused one: 8 steps, 48 fields
// in all, 16 in one step, a step size from 0.001 to 10000. Some rules depend on the field's type:
// a lone maximum is refused for a scale, while a lone minimum passes for text. requiredAnyOf and
// visibleWhen refer to field ids, not to arguments, so "idea" is known and "prompt" is not.
const FormCase kFormCases[] = {
    {"the minimal form", [](JSONValue f) { return f; }, true},
    {"8 steps", [](JSONValue f) { return withValue(f, QStringLiteral("steps"), steps(8)); }, true},
    {"9 steps", [](JSONValue f) { return withValue(f, QStringLiteral("steps"), steps(9)); }, false},
    {"two steps of one id",
        [](JSONValue f) { return withValue(f, QStringLiteral("steps"), JSONValue::array({step("s", 1, 0), step("s", 1, 1)})); }, false},
    {"48 fields", [](JSONValue f) { return withValue(f, QStringLiteral("steps"), steps(4, 12)); }, true},
    {"49 fields",
        [](JSONValue f) {
            // 16 + 16 + 16 + 1 is 49. No step exceeds 16 and no id repeats, so only the total can
            // be what is refused.
            return withValue(f, QStringLiteral("steps"), JSONValue::array({step("a", 16, 0), step("b", 16, 16), step("c", 16, 32), step("d", 1, 48)}));
        },
        false},
    {"a step of 16 fields", [](JSONValue f) { return withValue(f, QStringLiteral("steps"), steps(1, 16)); }, true},
    {"a step of 17 fields", [](JSONValue f) { return withValue(f, QStringLiteral("steps"), steps(1, 17)); }, false},
    {"a step without fields",
        [](JSONValue f) { return withValue(f, QStringLiteral("steps"), JSONValue::array({step("a", 1, 0), step("b", 0)})); }, true},
    {"two fields with one argument",
        [](JSONValue f) {
            // The ids differ and only the argument is shared, since two fields writing to one
            // argument would overwrite each other.
            return withValue(f, QStringLiteral("steps.0.fields"), JSONValue::array({field("a", "x"), field("b", "x")}));
        },
        false},
    {"empty requiredAnyOf", [](JSONValue f) { return withValue(f, QStringLiteral("requiredAnyOf"), JSONValue::Array{}); }, false},
    {"requiredAnyOf naming an argument, not an id",
        [](JSONValue f) { return withValue(f, QStringLiteral("requiredAnyOf"), JSONValue::array({"prompt"})); }, false},
    {"requiredAnyOf naming a field", [](JSONValue f) { return withValue(f, QStringLiteral("requiredAnyOf"), JSONValue::array({"idea"})); }, true},
    {"reserved argument op_id", [](JSONValue f) { return firstField(f, "argument", "op_id"); }, false},
    {"reserved argument confirm", [](JSONValue f) { return firstField(f, "argument", "confirm"); }, false},
    {"reserved argument expected_cost", [](JSONValue f) { return firstField(f, "argument", "expected_cost"); }, false},
    {"argument with a space", [](JSONValue f) { return firstField(f, "argument", "my prompt"); }, false},
    {"argument with a dot", [](JSONValue f) { return firstField(f, "argument", "a.b"); }, false},
    {"empty argument", [](JSONValue f) { return firstField(f, "argument", ""); }, true},
    {"argument in another script", [](JSONValue f) { return firstField(f, "argument", "описание_2"); }, true},
    {"step 0.0005", [](JSONValue f) { return firstField(f, "step", 0.0005); }, false},
    {"step 0.001", [](JSONValue f) { return firstField(f, "step", 0.001); }, true},
    {"step 10000", [](JSONValue f) { return firstField(f, "step", 10000); }, true},
    {"step 20000", [](JSONValue f) { return firstField(f, "step", 20000); }, false},
    {"minimum above maximum", [](JSONValue f) { return firstField(firstField(f, "minimum", 10), "maximum", 5); }, false},
    {"scale with only a maximum", [](JSONValue f) { return firstField(firstField(f, "type", "scale"), "maximum", 5); }, false},
    {"text with only a minimum", [](JSONValue f) { return firstField(f, "minimum", 5); }, true},
    {"choice without options", [](JSONValue f) { return firstField(f, "type", "choice"); }, false},
    {"choice with two options of one id",
        [](JSONValue f) {
            // Labels and values differ, so the refusal comes from the repeated id alone.
            return firstField(firstField(f, "type", "choice"), "options",
                json(R"([{"id": "a", "label": "A", "value": 1}, {"id": "a", "label": "B", "value": 2}])"));
        },
        false},
    {"option with an http thumbnail",
        [](JSONValue f) {
            return firstField(firstField(f, "type", "cards"), "options",
                json(R"([{"id": "a", "label": "A", "value": null, "thumbnailURL": "http://cdn.vemaris.com/a.jpg"}])"));
        },
        false},
    {"option with an https address without a path",
        [](JSONValue f) {
            // A host is enough; the address does not need a path.
            return firstField(firstField(f, "type", "cards"), "options",
                json(R"([{"id": "a", "label": "A", "value": null, "thumbnailURL": "https://cdn.vemaris.com"}])"));
        },
        true},
    {"option with an unknown orientation",
        [](JSONValue f) {
            // Orientation is free text for the decoder, and only isValid() holds it against the
            // known names.
            return firstField(firstField(f, "type", "cards"), "options",
                json(R"([{"id": "a", "label": "A", "value": null, "orientation": "diagonal"}])"));
        },
        false},
    {"visibility naming an unknown field",
        [](JSONValue f) { return firstField(f, "visibleWhen", json(R"({"field": "nobody", "equals": true})")); }, false},
    {"visibility naming the field itself",
        [](JSONValue f) { return firstField(f, "visibleWhen", json(R"({"field": "idea", "equals": null})")); }, true},
    {"upload of 300 MiB",
        [](JSONValue f) {
            // 300 * 1024 * 1024 is 314572800, the largest size accepted; the next row asks for one
            // byte more.
            return firstField(firstField(f, "type", "mediaUpload"), "upload", json(R"({"kind": "video", "maximumBytes": 314572800,
                "allowedExtensions": ["mp4"], "allowedMIMETypes": ["video/mp4"], "emptyTitle": "Drop", "emptySubtitle": ""})"));
        },
        true},
    {"upload of 300 MiB and a byte",
        [](JSONValue f) {
            return firstField(firstField(f, "type", "mediaUpload"), "upload", json(R"({"kind": "video", "maximumBytes": 314572801,
                "allowedExtensions": ["mp4"], "allowedMIMETypes": ["video/mp4"], "emptyTitle": "Drop", "emptySubtitle": ""})"));
        },
        false},
    {"upload of 0 bytes",
        [](JSONValue f) {
            // Zero is refused as well, as it would leave an upload that can take no file.
            return firstField(firstField(f, "type", "mediaUpload"), "upload", json(R"({"kind": "video", "maximumBytes": 0,
                "allowedExtensions": ["mp4"], "allowedMIMETypes": ["video/mp4"], "emptyTitle": "Drop", "emptySubtitle": ""})"));
        },
        false},
    {"upload without extensions",
        [](JSONValue f) {
            // An empty list of extensions does not mean "any extension"; at least one has to be
            // named.
            return firstField(firstField(f, "type", "mediaUpload"), "upload", json(R"({"kind": "video", "maximumBytes": 10,
                "allowedExtensions": [], "allowedMIMETypes": ["video/mp4"], "emptyTitle": "Drop", "emptySubtitle": ""})"));
        },
        false},
    {"upload with a MIME type without a slash",
        [](JSONValue f) {
            return firstField(firstField(f, "type", "mediaUpload"), "upload", json(R"({"kind": "video", "maximumBytes": 10,
                "allowedExtensions": ["mp4"], "allowedMIMETypes": ["video"], "emptyTitle": "Drop", "emptySubtitle": ""})"));
        },
        false},
    {"12 secondary arguments",
        [](JSONValue f) {
            // The keys a0 to a11 are distinct, which matters because equal keys in an object would
            // collapse into one and lower the count.
            JSONValue::Object arguments;
            for (int i = 0; i < 12; ++i)
                arguments.emplace(QStringLiteral("a%1").arg(i), true);
            return withValue(f, QStringLiteral("secondarySubmitArguments"), JSONValue(std::move(arguments)));
        },
        true},
    {"13 secondary arguments",
        [](JSONValue f) {
            JSONValue::Object arguments;
            for (int i = 0; i < 13; ++i)
                arguments.emplace(QStringLiteral("a%1").arg(i), true);
            return withValue(f, QStringLiteral("secondarySubmitArguments"), JSONValue(std::move(arguments)));
        },
        false},
};

class CreationForm : public testing::TestWithParam<FormCase> {};

TEST_P(CreationForm, LimitPairs)
{
    const auto &c = GetParam();
    // Decoding has to succeed for the refused rows too; a throw here would fail the test, because
    // these rules belong to isValid() and not to the decoder.
    const auto form = StoryboardCreationConfiguration::fromJSON(c.change(minimalCreationForm()));
    EXPECT_EQ(form.isValid(), c.valid) << c.name;
}

// Test names may hold only letters, digits and underscores, so the index is used; the readable
// name of a row appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(Table, CreationForm, testing::ValuesIn(kFormCases),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(CreationForm, FieldTypeAndDefaultValueDecodeStrictly)
{
    const auto form = minimalCreationForm();
    // Unlike an unknown orientation, an unknown field type stops the decoding itself.
    EXPECT_THROW((void)StoryboardCreationConfiguration::fromJSON(firstField(form, "type", "slider")), ConfigurationDecodingError);
    EXPECT_NO_THROW((void)StoryboardCreationConfiguration::fromJSON(firstField(form, "type", "scale")));
    // The defaultValue member has to be present even when it is null: leaving it out is an error,
    // while an explicit null is a legal default.
    EXPECT_THROW((void)StoryboardCreationConfiguration::fromJSON(without(form, QStringLiteral("steps.0.fields.0.defaultValue"))),
        ConfigurationDecodingError);
    // Byte counts have to be whole numbers, so 10.5 already fails in the decoder, before the size
    // limit is looked at. The field's type is still text here, which shows that the upload member
    // is decoded whatever the type.
    const auto upload = json(R"({"kind": "video", "maximumBytes": 10.5, "allowedExtensions": ["mp4"],
        "allowedMIMETypes": ["video/mp4"], "emptyTitle": "Drop", "emptySubtitle": ""})");
    EXPECT_THROW((void)StoryboardCreationConfiguration::fromJSON(firstField(form, "upload", upload)), ConfigurationDecodingError);
}

TEST(CreationForm, AllFieldsKeepStepOrder)
{
    // Three steps with two fields each are numbered f0 to f5 in document order, so the joined ids
    // reveal both a lost field and a changed order.
    const auto form = StoryboardCreationConfiguration::fromJSON(withValue(minimalCreationForm(), QStringLiteral("steps"), steps(3, 2)));
    QStringList ids;
    for (const auto &f : form.allFields())
        ids << f.id;
    EXPECT_EQ(ids.join(u','), QStringLiteral("f0,f1,f2,f3,f4,f5"));
    EXPECT_EQ(StoryboardCreationConfiguration::fromJSON(form.toJSON()), form);
}

// --- Workspaces and voices ---------------------------------------------------------------------------

const QSet<QUuid> kProviderIds{QUuid(QString::fromLatin1(kMinimalProviderId))};

struct WorkspaceCase {
    const char *name;
    std::function<JSONValue(JSONValue)> change;
    bool valid;
};

// With duplicate set, all stages share the id "same". The labels are empty on purpose to show that
// this is allowed, since the row with 16 stages has to be valid.
JSONValue stages(int count, bool duplicate = false)
{
    JSONValue::Array list;
    for (int i = 0; i < count; ++i)
        list.push_back(JSONValue::object({{QStringLiteral("id"), duplicate ? QStringLiteral("same") : QStringLiteral("s%1").arg(i)},
            {QStringLiteral("label"), ""}, {QStringLiteral("symbol"), "circle"}}));
    return JSONValue(std::move(list));
}

// The provider text is pasted in as JSON. The version and the synthesis mode around it are valid,
// so the verdict depends on the provider alone.
JSONValue voiceWith(const char *providerText)
{
    return json(QByteArray(QByteArray(R"({"version": 1, "synthesisModes": ["voiceover"], "providers": [)") + providerText + "]}").constData());
}

JSONValue genders(int count)
{
    JSONValue::Array list;
    for (int i = 0; i < count; ++i)
        list.push_back(JSONValue::object({{QStringLiteral("id"), QStringLiteral("g%1").arg(i)}, {QStringLiteral("label"), "G"}}));
    return JSONValue(std::move(list));
}

// Tool names must be plain tokens, but the role they are filed under may contain any characters. A
// project address needs the {id} placeholder and https, and here the scheme may be in capitals,
// unlike the posters and connectors above. Title and kind may be empty, the id may not.
const WorkspaceCase kWorkspaceCases[] = {
    {"the minimal workspace", [](JSONValue w) { return w; }, true},
    {"16 stages", [](JSONValue w) { return withValue(w, QStringLiteral("stages"), stages(16)); }, true},
    {"17 stages", [](JSONValue w) { return withValue(w, QStringLiteral("stages"), stages(17)); }, false},
    {"two stages of one id", [](JSONValue w) { return withValue(w, QStringLiteral("stages"), stages(2, true)); }, false},
    {"tool name with a dot", [](JSONValue w) { return withValue(w, QStringLiteral("tools.createProject"), "create.project"); }, false},
    {"tool name with a space", [](JSONValue w) { return withValue(w, QStringLiteral("tools.createProject"), "create project"); }, false},
    {"role of any characters", [](JSONValue w) { return withValue(w, QStringLiteral("tools.any role/ü!"), "create_project"); }, true},
    {"empty required tool", [](JSONValue w) { return withValue(w, QStringLiteral("requiredTools"), JSONValue::array({""})); }, false},
    {"template without {id}",
        [](JSONValue w) { return withValue(w, QStringLiteral("projectURLTemplates.default"), "https://vemaris.com/storyboards"); }, false},
    {"template to an http address",
        [](JSONValue w) { return withValue(w, QStringLiteral("projectURLTemplates.default"), "http://vemaris.com/s/{id}"); }, false},
    {"template with HTTPS in capitals",
        [](JSONValue w) { return withValue(w, QStringLiteral("projectURLTemplates.default"), "HTTPS://vemaris.com/s/{id}"); }, true},
    {"empty title and kind",
        [](JSONValue w) { return withValue(withValue(w, QStringLiteral("title"), ""), QStringLiteral("kind"), ""); }, true},
    {"empty id", [](JSONValue w) { return withValue(w, QStringLiteral("id"), ""); }, false},
    {"preset provider without voices",
        [](JSONValue w) { return withValue(w, QStringLiteral("voice"), voiceWith(R"({"id": "p", "label": "P", "kind": "preset", "voices": []})")); },
        false},
    {"preset provider with a catalogue role",
        [](JSONValue w) {
            // The provider has a voice, so it would be a complete preset; what spoils it is the
            // catalogue role. A preset lists its voices itself, a catalogue provider names a tool
            // role instead, and the two must not be mixed.
            return withValue(w, QStringLiteral("voice"), voiceWith(R"({"id": "p", "label": "P", "kind": "preset",
                "catalogToolRole": "listVoices", "voices": [{"id": "v", "name": "V"}]})"));
        },
        false},
    {"catalogue provider without a role",
        [](JSONValue w) { return withValue(w, QStringLiteral("voice"), voiceWith(R"({"id": "c", "label": "C", "kind": "catalog"})")); },
        false},
    {"catalogue provider with 12 genders",
        [](JSONValue w) {
            // The genders are added to a provider that is valid without them, so the count alone
            // decides: 12 pass and 13 do not.
            auto voice = voiceWith(R"({"id": "c", "label": "C", "kind": "catalog", "catalogToolRole": "listVoices"})");
            return withValue(w, QStringLiteral("voice"), withValue(voice, QStringLiteral("providers.0.genders"), genders(12)));
        },
        true},
    {"catalogue provider with 13 genders",
        [](JSONValue w) {
            auto voice = voiceWith(R"({"id": "c", "label": "C", "kind": "catalog", "catalogToolRole": "listVoices"})");
            return withValue(w, QStringLiteral("voice"), withValue(voice, QStringLiteral("providers.0.genders"), genders(13)));
        },
        false},
    {"preset voice with an http preview",
        [](JSONValue w) {
            return withValue(w, QStringLiteral("voice"), voiceWith(R"({"id": "p", "label": "P", "kind": "preset",
                "voices": [{"id": "v", "name": "V", "previewURL": "http://cdn.vemaris.com/v.mp3"}]})"));
        },
        false},
    {"voice version 2",
        [](JSONValue w) {
            // The provider is the valid one from the rows above, which leaves the version as the
            // only reason for the refusal.
            auto voice = voiceWith(R"({"id": "c", "label": "C", "kind": "catalog", "catalogToolRole": "listVoices"})");
            return withValue(w, QStringLiteral("voice"), withValue(voice, QStringLiteral("version"), 2));
        },
        false},
    {"story chat with a model id outside ASCII",
        [](JSONValue w) {
            // Model ids are limited to ASCII, unlike tool names, which accept letters of any
            // script.
            return withValue(w, QStringLiteral("storyChat"), json(R"({"version": 1, "models": [{"id": "modèle", "label": "M"}]})"));
        },
        false},
    {"story chat with a valid model",
        [](JSONValue w) {
            // Dots, hyphens and underscores are allowed in a model id; a dot in a tool name is
            // not.
            return withValue(w, QStringLiteral("storyChat"), json(R"({"version": 1, "models": [{"id": "gpt-5.1_mini", "label": "Mini"}]})"));
        },
        true},
    {"an invalid creation form", [](JSONValue w) { return withValue(w, QStringLiteral("creation"), withValue(minimalCreationForm(), QStringLiteral("version"), 2)); }, false},
    {"a valid creation form", [](JSONValue w) { return withValue(w, QStringLiteral("creation"), minimalCreationForm()); }, true},
};

class Workspace : public testing::TestWithParam<WorkspaceCase> {};

TEST_P(Workspace, Limits)
{
    const auto &c = GetParam();
    const auto workspace = WorkspaceConfiguration::fromJSON(c.change(minimalWorkspace()));
    // The ids of the known providers are passed in because a workspace cannot check its provider
    // reference by itself.
    EXPECT_EQ(workspace.isValid(kProviderIds), c.valid) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Workspace, testing::ValuesIn(kWorkspaceCases),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Workspace, StagesAreRequired)
{
    // A workspace without stages and a providerId that is no UUID are errors of shape, so they
    // throw instead of making isValid() false.
    EXPECT_THROW((void)WorkspaceConfiguration::fromJSON(without(minimalWorkspace(), QStringLiteral("stages"))), ConfigurationDecodingError);
    EXPECT_THROW((void)WorkspaceConfiguration::fromJSON(withValue(minimalWorkspace(), QStringLiteral("providerId"), "x")),
        ConfigurationDecodingError);
}

TEST(Workspace, ProjectURL)
{
    const auto workspace = WorkspaceConfiguration::fromJSON(minimalWorkspace());
    // 200 characters is the longest project id accepted; the same id with one more letter yields
    // no address.
    const QString id200(200, u'a');
    // There is no template for "music_clip", so the one named "default" is used.
    EXPECT_EQ(workspace.projectURL(QStringLiteral("abc-1_2"), QStringLiteral("music_clip")),
        QUrl(QStringLiteral("https://vemaris.com/storyboards/abc-1_2")));
    EXPECT_EQ(workspace.projectURL(id200, QStringLiteral("default")), QUrl(QStringLiteral("https://vemaris.com/storyboards/") + id200));
    EXPECT_FALSE(workspace.projectURL(id200 + u'a', QStringLiteral("default")));
    // A slash or a question mark would change the path or start a query once put into the
    // template, so such ids give no address.
    EXPECT_FALSE(workspace.projectURL(QStringLiteral("a/b"), QStringLiteral("default")));
    EXPECT_FALSE(workspace.projectURL(QStringLiteral("a?b"), QStringLiteral("default")));

    const auto keyed = WorkspaceConfiguration::fromJSON(
        withValue(minimalWorkspace(), QStringLiteral("projectURLTemplates"), json(R"({"film": "https://vemaris.com/f/{id}"})")));
    EXPECT_EQ(keyed.projectURL(QStringLiteral("a"), QStringLiteral("film")), QUrl(QStringLiteral("https://vemaris.com/f/a")));
    // Without a "default" template an unknown kind has nothing to fall back to and gives no
    // address, just as a workspace without any templates does.
    EXPECT_FALSE(keyed.projectURL(QStringLiteral("a"), QStringLiteral("other")));
    EXPECT_FALSE(WorkspaceConfiguration::fromJSON(without(minimalWorkspace(), QStringLiteral("projectURLTemplates")))
                     .projectURL(QStringLiteral("a"), QStringLiteral("default")));
}

TEST(Voices, BuiltInConfiguration)
{
    const auto &voice = StoryboardVoiceConfiguration::builtIn();
    EXPECT_TRUE(voice.isValid());
    EXPECT_EQ(voice.synthesisModes.join(u','), QStringLiteral("video_voiceover,voiceover,voice_first,first_last_frame"));
    ASSERT_EQ(voice.providers.size(), 2u);
    const auto *grok = voice.provider(QStringLiteral("grok"));
    ASSERT_NE(grok, nullptr);
    // Provider ids are compared exactly, so a capital letter is enough to miss.
    EXPECT_EQ(voice.provider(QStringLiteral("Grok")), nullptr);
    ASSERT_TRUE(grok->voices);
    QStringList presets;
    for (const auto &preset : *grok->voices)
        presets << preset.id + u':' + preset.detail.value_or(QString());
    // Id and detail of each preset are joined into one text, so a changed order, a missing voice
    // or a swapped detail shows up in a single comparison. An absent detail would appear as
    // nothing after the colon.
    EXPECT_EQ(presets.join(u','), QStringLiteral("eve:Expressive,ara:Warm,rex:Confident,sal:Grounded,leo:Bright,una:Soft"));
    EXPECT_EQ(grok->voices->at(1).previewURL->url.path(), QStringLiteral("/audio/voice_previews/ara.mp3"));

    const auto *elevenLabs = voice.provider(QStringLiteral("elevenlabs"));
    ASSERT_NE(elevenLabs, nullptr);
    EXPECT_EQ(elevenLabs->catalogToolRole, QStringLiteral("listVoices"));
    // The number is asserted before the entries are read, since front() and back() are undefined
    // on an empty vector. The first, the twentieth and the last entry then serve as samples for
    // the order.
    ASSERT_EQ(elevenLabs->languages->size(), 36u);
    EXPECT_EQ(elevenLabs->languages->front().id, QStringLiteral("en-US"));
    EXPECT_EQ(elevenLabs->languages->at(19).label, QStringLiteral("Filipino"));
    EXPECT_EQ(elevenLabs->languages->back().id, QStringLiteral("ru"));
    EXPECT_EQ(elevenLabs->genders->size(), 2u);
    EXPECT_EQ(StoryboardVoiceConfiguration::fromJSON(voice.toJSON()), voice);
}

// --- Library settings --------------------------------------------------------------------------------

JSONValue library()
{
    return json(R"({"enabled": true, "profileTool": "account_profile", "listTool": "list_generations", "pageSize": 50,
      "arguments": {"cursor": "cursor", "limit": "limit", "kind": "kind", "query": "q"},
      "result": {"items": ["items"], "nextCursor": [], "hasMore": [], "totalCount": [], "account": [], "id": ["id"],
        "kind": ["kind"], "title": [], "mediaURL": ["url"], "thumbnailURL": [], "downloadURL": [], "prompt": [],
        "provider": [], "model": [], "status": [], "duration": [], "aspectRatio": [], "createdAt": [], "email": [],
        "accountName": [], "avatarURL": [], "accountID": []}})");
}

JSONValue names(int count)
{
    JSONValue::Array list;
    for (int i = 0; i < count; ++i)
        list.push_back(QStringLiteral("n%1").arg(i));
    return JSONValue(std::move(list));
}

TEST(Library, Limits)
{
    // A page size runs from 1 to 100, a tool name up to 128 characters, and a result member lists
    // up to 24 names. An empty list is fine for the title but not for the media address. Each
    // listed name has to be a plain token, so "a.b" is refused rather than read as a path.
    const struct {
        const char *path;
        JSONValue value;
        bool valid;
    } cases[] = {
        {"pageSize", 1, true}, {"pageSize", 100, true}, {"pageSize", 0, false}, {"pageSize", -5, false}, {"pageSize", 101, false},
        {"profileTool", "", false}, {"arguments.cursor", "", false}, {"arguments.query", "with space", false},
        {"listTool", QString(128, u'l'), true}, {"listTool", QString(129, u'l'), false}, {"listTool", "list.items", false},
        {"listTool", "列表_items-2", true}, {"result.title", JSONValue::Array{}, true}, {"result.mediaURL", JSONValue::Array{}, false},
        {"result.email", names(24), true}, {"result.email", names(25), false}, {"result.id", JSONValue::array({"a.b"}), false},
    };
    for (const auto &c : cases) {
        const auto settings = ProviderLibraryConfiguration::fromJSON(withValue(library(), QString::fromLatin1(c.path), c.value));
        EXPECT_EQ(settings.isValid(), c.valid) << c.path << " " << c.value.serialized().constData();
    }
    // A missing profile tool is valid, while an empty one is refused in the table above.
    EXPECT_TRUE(ProviderLibraryConfiguration::fromJSON(without(library(), QStringLiteral("profileTool"))).isValid());
    EXPECT_THROW((void)ProviderLibraryConfiguration::fromJSON(withValue(library(), QStringLiteral("pageSize"), 2.5)),
        ConfigurationDecodingError);
}

TEST(Library, ListArgumentsSendOnlyNamedArguments)
{
    const auto settings = ProviderLibraryConfiguration::fromJSON(library());
    // The arguments member maps each setting to the name the server expects. Without a cursor that
    // argument is left out instead of being sent as null, and the query stays out although a name
    // for it exists.
    EXPECT_EQ(settings.listArguments(std::nullopt), json(R"({"limit": 50, "kind": "all"})"));
    EXPECT_EQ(settings.listArguments(QStringLiteral("c2")), json(R"({"limit": 50, "kind": "all", "cursor": "c2"})"));
    // With no names given nothing is sent, not even the page size or the cursor passed in.
    const auto bare = ProviderLibraryConfiguration::fromJSON(withValue(library(), QStringLiteral("arguments"), json("{}")));
    EXPECT_EQ(bare.listArguments(QStringLiteral("c2")), json("{}"));
}

TEST(ManagedProvider, RolesDecideWhichKindsItServes)
{
    auto entry = minimalDocument()[u"providers"].at(0);
    const auto all = ManagedProviderConfiguration::fromJSON(entry);
    // An empty list of roles puts no limit on the kinds, so this provider serves all of them,
    // whereas a single generation role narrows it to that kind. The last check shows that the
    // openness ends there: hasRole() still says no for a role that is not listed.
    const auto none = ManagedProviderConfiguration::fromJSON(withValue(entry, QStringLiteral("roles"), JSONValue::Array{}));
    const auto video = ManagedProviderConfiguration::fromJSON(withValue(entry, QStringLiteral("roles"), JSONValue::array({"videoGeneration"})));
    for (const auto kind : kAllCreationKinds) {
        EXPECT_TRUE(all.serves(kind));
        EXPECT_TRUE(none.serves(kind));
        EXPECT_EQ(video.serves(kind), kind == CreationKind::video);
    }
    EXPECT_FALSE(none.hasRole(MCPProviderRole::storyboardWorkspace));
}

TEST(AccountSettings, JSONValueMembersMustBePresentButMayBeNull)
{
    const auto login = json(R"({"endpoint": "https://vemaris.com/api/login", "emailField": "email", "passwordField": "password",
        "additionalFields": null, "credentialKeys": ["token"], "errorKeys": ["error"]})");
    EXPECT_NO_THROW((void)PasswordLoginConfiguration::fromJSON(login));
    // The member may be null, as in the text above, but leaving it out altogether is an error.
    EXPECT_THROW((void)PasswordLoginConfiguration::fromJSON(without(login, QStringLiteral("additionalFields"))), ConfigurationDecodingError);
    EXPECT_THROW((void)PasswordLoginConfiguration::fromJSON(withValue(login, QStringLiteral("endpoint"), "not a url")),
        ConfigurationDecodingError);
    const auto parsed = PasswordLoginConfiguration::fromJSON(login);
    EXPECT_EQ(PasswordLoginConfiguration::fromJSON(parsed.toJSON()), parsed);
}

// --- Text rules --------------------------------------------------------------------------------------

TEST(TextRules, LettersAndNumbersOfAnyScript)
{
    // Letters and digits of any script count, as do the underscore and the hyphen; spaces, slashes
    // and the empty string do not.
    EXPECT_TRUE(isToolNameToken(QStringLiteral("créer_vidéo")));
    EXPECT_TRUE(isToolNameToken(QStringLiteral("生成-2")));
    EXPECT_TRUE(isToolNameToken(QStringLiteral("٣٤_digits")));
    EXPECT_FALSE(isToolNameToken(QStringLiteral("a b")));
    EXPECT_FALSE(isToolNameToken(QStringLiteral("a/b")));
    EXPECT_FALSE(isToolNameToken(QString()));
    // A letter with a combining accent is one character.
    EXPECT_TRUE(hasLength(QString(128, u'e').replace(QStringLiteral("e"), QStringLiteral("e\u0301")), 1, 128));
    // 129 accented letters take 258 UTF-16 units but count as 129, one above the limit. The line
    // before has 256 units and still passes, so the length cannot be taken from QString::size().
    EXPECT_FALSE(hasLength(QString(129, u'e').replace(QStringLiteral("e"), QStringLiteral("e\u0301")), 1, 128));
}

} // namespace
