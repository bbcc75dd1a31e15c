// The editing reads against scripted replies: tool input options from a schema, voice catalogue pages and the
// scene start quote with its late-answer checks.
#include "StoryboardEditingTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Cancellation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Checks three kinds of reads used while editing a storyboard: choices taken from a tool's input
// schema, pages of a voice catalogue, and the price of starting a scene. Option lookups work on
// the tools the fixture's server has listed, while voice pages and quotes send a call whose
// arguments are checked along with the result. Failures of those calls arrive as exceptions, which
// editingFailure turns into text so that errors, cancellations and successes compare as plain
// strings. The late-answer cases change the model from inside the scripted reply, while the quote
// is still waiting.
JSONValue editingJSON(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

// The message of a failed task, "(cancelled)" for a cancellation, or "(no failure)".
template <typename Task>
QString editingFailure(Task &&task)
{
    // Just the two expected exception types are turned into text; any other passes through and
    // fails the test. The task is forwarded so that run receives the temporary itself and not a
    // copy.
    try {
        (void)run(std::forward<Task>(task));
    } catch (const MCPClientError &error) {
        return error.message();
    } catch (const CancellationError &) {
        return QStringLiteral("(cancelled)");
    }
    return QStringLiteral("(no failure)");
}

// Also the text for a provider that is refused before any call is made, so seeing it does not
// imply that a reply arrived.
const QString kUnreadableAnswer = QStringLiteral("The server's answer could not be read.");

} // namespace

// The path is followed key by key through the schema. Whenever it does not end in a list with at
// least one usable value, the caller's fallback is returned.
TEST(StoryboardToolOptions, SchemaPathTable)
{
    const QStringList path{QStringLiteral("properties"), QStringLiteral("asset_type"), QStringLiteral("enum")};
    const QStringList fallback{QStringLiteral("fallback")};
    // Strings, numbers and booleans become text, while null, objects and lists are dropped. Order
    // and duplicates are kept, so ["a",null,{"x":1},[1],true,"a"] gives a, true, a. A list holding
    // only null ends up empty and yields the fallback. An empty path means the schema itself is
    // the list.
    struct Case {
        const char *schema;
        QStringList path;
        QStringList expected;
    } cases[] = {
        {R"({"properties":{"asset_type":{"enum":["location","prop","character"]}}})", path,
            {QStringLiteral("location"), QStringLiteral("prop"), QStringLiteral("character")}},
        // Plain number text whatever the locale: these values go back to the server.
        {R"({"properties":{"asset_type":{"enum":[5,10,12345,2.5]}}})", path,
            {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("12345"), QStringLiteral("2.5")}},
        {R"({"properties":{"asset_type":{"enum":["a",null,{"x":1},[1],true,"a"]}}})", path,
            {QStringLiteral("a"), QStringLiteral("true"), QStringLiteral("a")}},
        {R"({"properties":{"asset_type":{"enum":[null]}}})", path, fallback},
        {R"({"properties":{"asset_type":{"enum":[]}}})", path, fallback},
        {R"({"properties":{"asset_type":{"enum":"location"}}})", path, fallback},
        {R"({"properties":{"asset_type":"location"}})", path, fallback},
        {R"({"properties":{}})", path, fallback},
        {R"(["top","level"])", {}, {QStringLiteral("top"), QStringLiteral("level")}},
        {R"({"type":"object"})", {}, fallback},
    };
    // German number formatting would turn 12345 into 12.345 and 2.5 into 2,5, so any use of the
    // default locale in the conversion would break the number row.
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case &item : cases) {
        EditingFixture fixture({tool("add_board_reference", editingJSON(item.schema))});
        EXPECT_EQ(fixture.editing->storyboardToolOptions(QStringLiteral("addBoardReference"),
                      QStringLiteral("add_board_reference"), item.path, fallback),
            item.expected)
            << item.schema;
    }
    // The default locale is shared by the whole process, so it is set to the C locale before other
    // tests run. The loop uses EXPECT, which does not leave the function on a failure, so this
    // line is still reached.
    QLocale::setDefault(QLocale::c());
}

TEST(StoryboardToolOptions, FallbackWithoutWorkspaceServerOrTool)
{
    const QStringList path{QStringLiteral("enum")};
    const QStringList fallback{QStringLiteral("fallback")};
    EditingFixture fixture({tool("other_tool", editingJSON(R"({"enum":["x"]})"))});
    // The lambda looks the options up anew at each call, so the same question can be asked again
    // after the server's tools have changed.
    const auto options = [&] {
        return fixture.editing->storyboardToolOptions(QStringLiteral("addBoardReference"),
            QStringLiteral("add_board_reference"), path, fallback);
    };
    EXPECT_EQ(options(), fallback);
    // The role name is unknown here, but the named tool is listed, and that is enough for its
    // schema to be read.
    EXPECT_EQ(fixture.editing->storyboardToolOptions(QStringLiteral("noRole"), QStringLiteral("other_tool"), path,
                  fallback),
        QStringList{QStringLiteral("x")});
    // The server now lists no tools at all, which must give the same fallback as a server that
    // lists only a different tool.
    fixture.features.connections->setServerInfo(fixture.workspaceProvider(), serverWithTools({}));
    EXPECT_EQ(options(), fallback);
}

// The arguments are built by a free function, so this test needs neither a fixture nor a server.
TEST(StoryboardVoicePageArguments, ClampsAndOmitsEmptyFilters)
{
    struct Case {
        // Offsets below 0 become 0, and limits are kept within 1 to 50: -5 is sent as 0, limits 0
        // and -1 as 1, and 200 as 50.
        qint64 offset, limit;
        // A missing language and an empty one both leave the key out. The query is trimmed first,
        // so one made of spaces, tabs and line breaks is left out as well.
        std::optional<QString> language;
        QString query;
        const char *expected;
    } cases[] = {
        {-5, 30, std::nullopt, QString(), R"({"limit":30,"mine_only":false,"offset":0,"provider":"p"})"},
        {40, 0, QString(), QStringLiteral(" \n\t "), R"({"limit":1,"mine_only":false,"offset":40,"provider":"p"})"},
        {0, -1, QStringLiteral("en-US"), QStringLiteral("  calm voice \n"),
            R"({"language":"en-US","limit":1,"mine_only":false,"offset":0,"provider":"p","q":"calm voice"})"},
        {0, 200, std::nullopt, QString(), R"({"limit":50,"mine_only":false,"offset":0,"provider":"p"})"},
    };
    for (const Case &item : cases) {
        EXPECT_EQ(JSONValue(voicePageArguments(QStringLiteral("p"), item.language, std::nullopt, item.query, false,
                      item.offset, item.limit)),
            editingJSON(item.expected))
            << item.expected;
    }
    // The table passes no gender and never asks for the user's own voices, so this call covers
    // both arguments.
    EXPECT_EQ(JSONValue(voicePageArguments(QStringLiteral("p"), std::nullopt, QStringLiteral("female"), QString(),
                  true, 7, 20)),
        editingJSON(R"({"gender":"female","limit":20,"mine_only":true,"offset":7,"provider":"p"})"));
}

// Besides the page itself, this checks that one request makes one call, sent without a timeout of
// its own, without retry and without being shared.
TEST(StoryboardVoicePage, CallsTheCatalogueToolOnceAndReadsThePage)
{
    EditingFixture fixture({tool("list_voices")});
    fixture.answer("list_voices",
        QStringLiteral(R"({"voices":[{"voice_id":"v1","name":"Ava"}],"next_offset":20,"facets":{"languages":[]}})"));
    const StoryboardVoicePage page = run(fixture.editing->storyboardVoicePage(QStringLiteral("elevenlabs"),
        QStringLiteral("en-US"), std::nullopt, QStringLiteral(" ava "), false, 0, 20));
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    const StoryboardToolCall &call = fixture.server.calls[0];
    EXPECT_EQ(call.name, QStringLiteral("list_voices"));
    // The query " ava " arrives trimmed, so the page request uses the same argument rules as the
    // table above.
    EXPECT_EQ(JSONValue(call.arguments),
        editingJSON(R"({"language":"en-US","limit":20,"mine_only":false,"offset":0,"provider":"elevenlabs","q":"ava"})"));
    EXPECT_EQ(call.timeout, std::nullopt);
    EXPECT_FALSE(call.retryOnLostConnection);
    EXPECT_FALSE(call.shared);
    EXPECT_EQ(page.nextOffset, 20);
    EXPECT_EQ(page.voices.size(), 1u);

    // A reply without voices is an empty page, not an error.
    fixture.answer("list_voices", QStringLiteral("{}"));
    const StoryboardVoicePage empty = run(fixture.editing->storyboardVoicePage(QStringLiteral("elevenlabs"),
        std::nullopt, std::nullopt, QString(), true, 0, 20));
    EXPECT_TRUE(empty.voices.empty());
}

// The steps share one fixture and build on each other: the call count at the end is right only if
// the provider refusals and the missing tool sent nothing.
TEST(StoryboardVoicePage, Refusals)
{
    EditingFixture fixture({tool("list_voices")});
    const auto page = [&](const char *provider) {
        return editingFailure(fixture.editing->storyboardVoicePage(QString::fromLatin1(provider), std::nullopt,
            std::nullopt, QString(), false, 0, 20));
    };
    // Both names are refused by the client itself, as the empty call record below confirms.
    EXPECT_EQ(page("grok"), kUnreadableAnswer);
    EXPECT_EQ(page("nobody"), kUnreadableAnswer);
    EXPECT_TRUE(fixture.server.calls.empty());

    fixture.server.handlers[QStringLiteral("list_voices")] = [](const auto &) {
        return textResult(QStringLiteral("catalogue offline"), true);
    };
    // An error result reaches the caller as the server's own text, with no prefix added.
    EXPECT_EQ(page("elevenlabs"), QStringLiteral("catalogue offline"));

    fixture.offer({});
    EXPECT_EQ(page("elevenlabs"), QStringLiteral("This service does not offer its voice library yet."));
    // The one call is the one answered with the offline error; without the tool on offer, the
    // request stops before it is sent.
    EXPECT_EQ(fixture.server.calls.size(), 1u);
}

// A quote is made by calling the start tool with confirm set to false. A price counts only if
// confirm_required is the boolean true and the cost is not negative. The cost may be a number or
// numeric text, so "12.5" gives 12.5, and 0 is a valid price.
TEST(QuoteSceneStart, PriceTable)
{
    const QString noPrice = QStringLiteral("The server did not return a price");
    struct Case {
        const char *reply;
        // Empty when the reply must be rejected; the failure text is then the expected outcome.
        std::optional<double> price;
        QString failure;
    } cases[] = {
        {R"({"confirm_required":true,"cost_credits":12})", 12.0, {}},
        {R"({"confirm_required":true,"cost_credits":"12.5"})", 12.5, {}},
        {R"({"confirm_required":true,"cost_credits":0})", 0.0, {}},
        {R"({"confirm_required":true,"cost_credits":-1})", std::nullopt, noPrice},
        {R"({"confirm_required":true})", std::nullopt, noPrice},
        {R"({"confirm_required":false,"cost_credits":12})", std::nullopt, noPrice},
        {R"({"cost_credits":12})", std::nullopt, noPrice},
        {R"({"confirm_required":"true","cost_credits":12})", std::nullopt, noPrice},
    };
    StoryboardScene scene;
    scene.uid = QStringLiteral("scene-7");
    for (const Case &item : cases) {
        EditingFixture fixture;
        fixture.answer("start_scene_generation", QString::fromLatin1(item.reply));
        if (item.price) {
            // Exact comparison is fine here, because 12, 12.5 and 0 are all represented exactly as
            // doubles.
            EXPECT_EQ(run(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::video)), *item.price)
                << item.reply;
        } else {
            EXPECT_EQ(editingFailure(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::video)),
                item.failure)
                << item.reply;
        }
        // Holds for rejected replies too: a reply without a usable price must not lead to a second
        // request.
        ASSERT_EQ(fixture.server.calls.size(), 1u);
        const StoryboardToolCall &call = fixture.server.calls[0];
        JSONValue::Object arguments = call.arguments;
        // The id changes with each call, so its presence is checked first and it is then removed
        // before the fixed arguments are compared.
        ASSERT_EQ(arguments.count(QStringLiteral("op_id")), 1u);
        arguments.erase(QStringLiteral("op_id"));
        EXPECT_EQ(JSONValue(arguments),
            editingJSON(R"({"confirm":false,"kind":"video","scene":{"uid":"scene-7"},"storyboard_id":"sb-1"})"));
        EXPECT_FALSE(call.retryOnLostConnection);
        EXPECT_FALSE(call.shared);
    }
}

// Separates refusals made before the call, where the user is told to connect, from answers that
// arrive too late, which end as a cancellation without an error message.
TEST(QuoteSceneStart, RefusesAndDropsLateAnswers)
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("scene-1");
    const QString connect = QStringLiteral("Connect your Vemaris account");
    const char *priced = R"({"confirm_required":true,"cost_credits":4})";
    {
        EditingFixture fixture;
        // A valid price is scripted although no call is expected, so only the checks made before
        // sending can cause the refusal.
        fixture.answer("start_scene_generation", QString::fromLatin1(priced));
        fixture.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
        EXPECT_EQ(editingFailure(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::image)), connect);
        // The project is selected again before the account is removed, so the second refusal can
        // come only from the missing account.
        fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
        fixture.model->library().setConnectedAccount(fixture.workspaceProvider(), std::nullopt);
        EXPECT_EQ(editingFailure(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::image)), connect);
        EXPECT_TRUE(fixture.server.calls.empty());
    }
    {
        // Another project opened while the service priced the first one.
        EditingFixture fixture;
        // The handler runs while the quote is waiting, so the selection changes between the
        // request and its answer. The price itself is valid and is dropped only because it belongs
        // to sb-1 while sb-2 is now open.
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = [&](const auto &) {
            fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
            return textResult(QString::fromLatin1(priced));
        };
        EXPECT_EQ(editingFailure(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::image)),
            QStringLiteral("(cancelled)"));
    }
    {
        // Another account signed in meanwhile.
        EditingFixture fixture;
        // The project stays the same here and only the account changes, which shows that the
        // account is compared on its own after the answer arrives.
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = [&](const auto &) {
            fixture.signIn("acct-2");
            return textResult(QString::fromLatin1(priced));
        };
        EXPECT_EQ(editingFailure(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::audio)),
            QStringLiteral("(cancelled)"));
    }
    {
        EditingFixture fixture;
        // Nothing changes during this call, so the error is passed on as the server's text and is
        // not mistaken for a late answer.
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = [](const auto &) {
            return textResult(QStringLiteral("Scene is locked."), true);
        };
        EXPECT_EQ(editingFailure(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::audio)),
            QStringLiteral("Scene is locked."));
    }
}
