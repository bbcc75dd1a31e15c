// The clip tools of a scene: which tools a clip is offered (reshoots per offered resolution, extend forward and
// backward, the bridge to the next scene, the upscale of an https clip in the catalogue), what each sends, and the
// column against a scripted workspace: the options' load and its failures, a reload for a new clip, and each paid
// tool priced, confirmed once or cancelled with nothing charged.
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Both uid and id get the same text, so an expected target such as "s1:bridge" reads the same
// whichever of the two it is built from. Without a video the URL is left untouched, which is how a
// scene with no clip is made.
StoryboardScene shot(const char *uid, qint64 position, const char *video = nullptr)
{
    StoryboardScene scene;
    scene.uid = scene.id = QString::fromLatin1(uid);
    scene.position = position;
    if (video)
        scene.videoURL = QUrl(QString::fromLatin1(video));
    return scene;
}

// Keeps the order of the tools, so one comparison checks both which tools are offered and the
// order they are listed in.
QStringList targets(const std::vector<SceneClipTool> &tools)
{
    QStringList found;
    for (const SceneClipTool &tool : tools)
        found << tool.target;
    return found;
}

JSONValue parseJSON(const char *text)
{
    // Expected documents are compared as parsed values, so the line breaks and spacing inside the
    // raw strings below do not matter.
    return JSONValue::parse(QByteArrayView(text));
}

const char *kClip = "https://media.example.com/s1.mp4";
const char *kNextClip = "https://media.example.com/s2.mp4";

} // namespace

TEST(SceneClipToolRules, TheOptionsKeepEveryReadableResolutionInOrder)
{
    const struct {
        const char *document;
        QStringList expected;
    } cases[] = {
        {R"({"options": [{"resolution": "1080p"}, {"resolution": "4k"}]})", {"1080p", "4k"}},
        // Not an object, no resolution, a resolution of another kind: skipped; a number or Boolean as its text.
        {R"({"options": [3, {"label": "x"}, {"resolution": null}, {"resolution": [1]}, {"resolution": 720},
            {"resolution": true}]})", {"720", "true"}},
        {R"({"options": {"resolution": "4k"}})", {}},
        {R"({"choices": [{"resolution": "4k"}]})", {}},
        {R"([{"resolution": "4k"}])", {}},
    };
    // The last three documents have no array under "options": an object stands there, the key is
    // another, or the root is itself an array. They give an empty list, the same as no options.
    for (const auto &each : cases)
        EXPECT_EQ(sceneClipToolOptions(parseJSON(each.document)), each.expected) << each.document;
    // The label is for display only. Targets and parameters keep the resolution as received, so
    // "4k" shows as "4K" but is still sent as "4k".
    EXPECT_EQ(reshootResolutionLabel(QStringLiteral("4k")), QStringLiteral("4K"));
    EXPECT_EQ(reshootResolutionLabel(QStringLiteral("4K HDR")), QStringLiteral("4K HDR"));
    EXPECT_EQ(reshootResolutionLabel(QStringLiteral("1080p")), QStringLiteral("1080p"));
}

TEST(SceneClipToolRules, TheToolsFollowTheOptionsTheClipsAddressAndTheNextPosition)
{
    // Position 3 makes position 4 the only one that counts as next. It also differs from the
    // scene's place 0 in the list, so the two cannot be mixed up unnoticed.
    const StoryboardScene scene = shot("s1", 3, kClip);
    const std::optional<QStringList> reshoots = QStringList{QStringLiteral("1080p"), QStringLiteral("4k")};
    const struct {
        const char *name;
        std::vector<StoryboardScene> scenes;
        QUrl clip;
        // No value stands for options that were not loaded, an empty list for a load that found
        // none. Neither adds a reshoot, and the other tools do not depend on it.
        std::optional<QStringList> reshoots;
        QStringList expected;
    } cases[] = {
        {"next position shot", {scene, shot("s2", 4, kNextClip)}, QUrl(QString::fromLatin1(kClip)), reshoots,
            {"s1:upscale:1080p", "s1:upscale:4k", "s1:extend-forward", "s1:extend-backward", "s1:bridge"}},
        {"a gap at 3 and 5", {scene, shot("s2", 5, kNextClip)}, QUrl(QString::fromLatin1(kClip)), std::nullopt,
            {"s1:extend-forward", "s1:extend-backward"}},
        {"next scene without a clip", {scene, shot("s2", 4)}, QUrl(QString::fromLatin1(kClip)), QStringList{},
            {"s1:extend-forward", "s1:extend-backward"}},
        {"next clip only on this machine", {scene, shot("s2", 4, "file:///home/a/s2.mp4")},
            QUrl(QString::fromLatin1(kClip)), std::nullopt, {"s1:extend-forward", "s1:extend-backward"}},
        {"the last scene", {scene}, QUrl(QString::fromLatin1(kClip)), std::nullopt,
            {"s1:extend-forward", "s1:extend-backward"}},
    };
    // Reshoots come first in the order of the options, then the two extends, then the bridge. The
    // bridge needs a scene at exactly position + 1 with a remote clip: from position 3, a scene at
    // 5 is not a neighbour and gets none.
    for (const auto &each : cases)
        EXPECT_EQ(targets(sceneClipTools(scene, each.clip, each.scenes, each.reshoots)), each.expected) << each.name;

    // A reshoot sends the resolution as the service names it; extend and bridge send five seconds of the remote clip.
    const std::vector<SceneClipTool> tools
        = sceneClipTools(scene, QUrl(QString::fromLatin1(kClip)), {scene, shot("s2", 4, kNextClip)}, reshoots);
    // Two reshoots, two extends and one bridge make five. The check stops the test here on a
    // shorter list, since the lines below read the entries by index.
    ASSERT_EQ(tools.size(), 5u);
    EXPECT_EQ(tools[1].action, QStringLiteral("remake_scene"));
    // scene_index is the scene's position, 3, and no clip address goes along.
    EXPECT_EQ(JSONValue(tools[1].parameters), parseJSON(R"({"scene_index": 3, "resolution": "4k"})"));
    EXPECT_EQ(JSONValue(tools[2].parameters), parseJSON(R"({"scene_index": 3, "mode": "extend_forward",
        "source_urls": ["https://media.example.com/s1.mp4"], "duration": 5})"));
    EXPECT_EQ(JSONValue(tools[3].parameters)["mode"], JSONValue(QStringLiteral("extend_backward")));
    EXPECT_EQ(tools[4].action, QStringLiteral("advanced_scene"));
    // The order of source_urls matters: the scene's own clip comes first and the next scene's clip
    // second, as the transition runs from one to the other.
    EXPECT_EQ(JSONValue(tools[4].parameters), parseJSON(R"({"scene_index": 3, "mode": "transition",
        "source_urls": ["https://media.example.com/s1.mp4", "https://media.example.com/s2.mp4"], "duration": 5})"));
}

TEST(SceneClipToolRules, ALocalCopyOfTheClipIsNeverSent)
{
    // The host may hand the cached copy: the scene's own remote address goes instead.
    const StoryboardScene remote = shot("s1", 0, kClip);
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/home/a/.cache/clips/s1.mp4"));
    EXPECT_EQ(sceneClipRemoteURL(remote, local), QUrl(QString::fromLatin1(kClip)));
    const std::vector<SceneClipTool> tools = sceneClipTools(remote, local, {remote}, std::nullopt);
    // With no reshoots loaded and no next scene, the two extends are all that is left, so entry 0
    // is extend forward.
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(JSONValue(tools[0].parameters)["source_urls"],
        JSONValue(JSONValue::Array{JSONValue(QString::fromLatin1(kClip))}));
    // Only a local copy, or plain http: nothing that sends the clip is offered; the reshoots stay.
    for (const char *address : {"file:///home/a/s1.mp4", "http://media.example.com/s1.mp4", "https:///s1.mp4"}) {
        // The third address has the https scheme but an empty host, so checking the scheme alone
        // would not be enough to turn it down.
        const StoryboardScene scene = shot("s1", 0, address);
        EXPECT_EQ(sceneClipRemoteURL(scene, QUrl(QString::fromLatin1(address))), std::nullopt) << address;
        // A reshoot names only the scene and the resolution, so it needs no address that the
        // service could fetch.
        EXPECT_EQ(targets(sceneClipTools(scene, QUrl(QString::fromLatin1(address)), {scene}, QStringList{"4k"})),
            QStringList{"s1:upscale:4k"})
            << address;
    }
}

namespace {

// The workspace with the film's upscale options scripted, the scenes "s1" (position 0) and "s2" (position 1) shot,
// and a catalogue whose tools the test names.
struct ClipToolsFixture : PaidWorkspaceFixture {
    // Replaces two of the base fixture's handlers and adds the quotes. The handlers read the
    // members at each call, so a test can change the answers after the column has been built.
    ClipToolsFixture()
    {
        server.handlers[QStringLiteral("storychat_read_production")] = [this](const StoryboardToolCall &call) {
            // Recorded before the failure is looked at, so a read that fails is counted too.
            reads.push_back(JSONValue(call.arguments));
            if (!optionsFailure.isEmpty())
                return textResult(optionsFailure, true);
            // The options travel as text inside the page: "content" holds a string that is itself
            // a JSON document, so it has to be parsed a second time.
            const JSONValue page(JSONValue::Object{{QStringLiteral("content"), JSONValue(options)},
                {QStringLiteral("version"), JSONValue(QStringLiteral("1"))}});
            return textResult(QString::fromUtf8(page.serialized()));
        };
        model->openStoryboard().setStoryboardContent({shot("s1", 0, kClip), shot("s2", 1, kNextClip)}, {}, {});
        // The base handler is copied out before its entry is replaced. Looking it up inside the
        // new handler would find the new handler itself and recurse without end.
        const auto schema = server.handlers.at(QStringLiteral("storychat_action_schema"));
        server.handlers[QStringLiteral("storychat_action_schema")] = [schema](const StoryboardToolCall &call) {
            const QString action = call.arguments.at(QStringLiteral("action")).plainText().value_or(QString());
            // Each schema names all the parameters its tools send: two for a reshoot, four for an
            // extend or a bridge. Any other action falls through to the base handler.
            if (action == u"remake_scene")
                return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                    "scene_index": {"type": "integer"}, "resolution": {"type": "string"}}}})");
            if (action == u"advanced_scene")
                return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                    "scene_index": {"type": "integer"}, "mode": {"type": "string"}, "source_urls": {"type": "array"},
                    "duration": {"type": "number"}}}})");
            return schema(call);
        };
        // Both actions get the same fixed quote, which is why every price in the tests below reads
        // 18.
        for (const char *action : {"remake_scene", "advanced_scene"})
            quotes[QString::fromLatin1(action)] = QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 18})");
    }

    // Starts from the model's real services and swaps just the catalogue and the opening of the
    // upscale. The lambdas hold this fixture's address, so the fixture must outlive any column
    // that uses them; the tests declare it first for that reason.
    [[nodiscard]] SceneClipTools::Services services()
    {
        SceneClipTools::Services made = SceneClipTools::Services::of(*model);
        made.catalogToolIDs = [this]() -> QCoro::Task<QStringList> { co_return catalogue; };
        made.openUpscale = [this](const UpscaleRequest &request) { upscales.push_back(request); };
        return made;
    }

    // Gives null when the view is missing as well as when it is not a paid button, so a null
    // result can stand for a tool that is no longer offered.
    [[nodiscard]] PaidProductionButton *paid(SceneClipTools &tools, const char *target) const
    {
        return qobject_cast<PaidProductionButton *>(tools.toolView(QString::fromLatin1(target)));
    }

    QString options = QStringLiteral(R"({"options": [{"resolution": "1080p"}, {"resolution": "4k"}]})");
    // While this is empty the read succeeds; any text here is returned as the error in place of
    // the options.
    QString optionsFailure;
    QStringList catalogue{QStringLiteral("video_upscale")};
    std::vector<JSONValue> reads;
    std::vector<UpscaleRequest> upscales;
};

} // namespace

TEST(SceneClipTools, TheReshootsComeFromTheScenesOptionsAndAFailedLoadOffersNone)
{
    ClipToolsFixture f;
    SceneClipTools tools(f.services(), shot("s1", 0, kClip), QUrl(QString::fromLatin1(kClip)), QStringLiteral("film-1"));
    // The load runs asynchronously, and reshoots() has a value only once it has succeeded, so this
    // wait also tells success from failure.
    ASSERT_TRUE(waitUntil([&] { return tools.reshoots().has_value(); }));
    EXPECT_EQ(*tools.reshoots(), (QStringList{"1080p", "4k"}));
    // The options are the scene's: its index goes with the read, in the thread the film's ensured thread names.
    ASSERT_FALSE(f.reads.empty());
    EXPECT_EQ(f.reads.front()["resource"], JSONValue(QStringLiteral("scene_upscale_options")));
    EXPECT_EQ(f.reads.front()["thread_id"], JSONValue(QStringLiteral("th-9")));
    EXPECT_EQ(f.reads.front()["parameters"], parseJSON(R"({"scene_index": 0})"));
    PaidProductionButton *uhd = f.paid(tools, "s1:upscale:4k");
    ASSERT_NE(uhd, nullptr);
    // The button fetches its price separately after it is made. If the wait runs out, the kind and
    // reason of the price are printed to show where it stopped.
    ASSERT_TRUE(waitUntil([&] { return uhd->priceCredits().has_value(); }))
        << int(uhd->operation().price().kind) << uhd->operation().price().reason.toStdString();
    EXPECT_EQ(uhd->button()->text(), QStringLiteral("Reshoot in 4K · 18 cr"));
    ASSERT_NE(f.paid(tools, "s1:upscale:1080p"), nullptr);
    ASSERT_NE(f.paid(tools, "s1:bridge"), nullptr);

    // A new clip reads the options again; this time the read fails: the earlier entries go, the targets of the
    // other tools stay as they were.
    f.optionsFailure = QStringLiteral("NOT_FOUND");
    // Counted before the scene changes, so that a larger number afterwards proves a second read
    // rather than a result left from the first.
    const size_t before = f.reads.size();
    // A QPointer turns null when the view is deleted. A plain pointer would dangle, and a new view
    // allocated at the same address would then look like the old one in the last check.
    QPointer<QWidget> forward = tools.toolView(QStringLiteral("s1:extend-forward"));
    const QString newClip = QStringLiteral("https://media.example.com/s1-take2.mp4");
    // The temporary bytes from toLatin1() live until the end of this statement, and shot() has
    // copied them into its own string by then.
    tools.setScene(shot("s1", 0, newClip.toLatin1().constData()), QUrl(newClip));
    // Both conditions are needed: missing options alone could be seen while the second read is
    // still under way, before its failure has arrived.
    ASSERT_TRUE(waitUntil([&] { return !tools.reshoots().has_value() && !tools.loading(); }));
    EXPECT_GT(f.reads.size(), before);
    EXPECT_EQ(f.paid(tools, "s1:upscale:4k"), nullptr);
    // Losing the options takes away just the reshoots. The bridge stays because the storyboard
    // still has "s2" at position 1 with its clip.
    EXPECT_EQ(targets(tools.tools()), (QStringList{"s1:extend-forward", "s1:extend-backward", "s1:bridge"}));
    // The new clip is what extend sends: the tool is made again for it.
    EXPECT_EQ(JSONValue(tools.tools().front().parameters)["source_urls"], JSONValue(JSONValue::Array{JSONValue(newClip)}));
    EXPECT_NE(tools.toolView(QStringLiteral("s1:extend-forward")), forward.data());
}

TEST(SceneClipTools, WithoutAnAccountOrAThreadNothingIsReadAndNoReshootIsOffered)
{
    {
        ClipToolsFixture f;
        f.threadID = QStringLiteral("[1]");
        SceneClipTools tools(f.services(), shot("s1", 0, kClip), QUrl(QString::fromLatin1(kClip)), QStringLiteral("film-1"));
        // The wait is on the end of loading, as the options never arrive here and a wait for them
        // would run into its time limit.
        ASSERT_TRUE(waitUntil([&] { return !tools.loading(); }));
        EXPECT_FALSE(tools.reshoots().has_value());
        EXPECT_TRUE(f.reads.empty());
    }
    {
        ClipToolsFixture f;
        SceneClipTools::Services services = f.services();
        // Just the account is taken away. The thread keeps the fixture's usual value, so this
        // block tests the missing account on its own.
        services.actions.accountScope = [] { return std::optional<QString>(); };
        SceneClipTools tools(std::move(services), shot("s1", 0, kClip), QUrl(QString::fromLatin1(kClip)),
            QStringLiteral("film-1"));
        ASSERT_TRUE(waitUntil([&] { return !tools.loading(); }));
        EXPECT_FALSE(tools.reshoots().has_value());
        EXPECT_TRUE(f.reads.empty());
    }
}

TEST(SceneClipTools, TheUpscaleIsOfferedForAnHttpsClipWhenTheCatalogueHasTheTool)
{
    ClipToolsFixture f;
    SceneClipTools tools(f.services(), shot("s1", 0, kClip), QUrl(QString::fromLatin1(kClip)), QStringLiteral("film-1"));
    // The request appears only after the catalogue, which is fetched by a coroutine, has been
    // found to contain the tool.
    ASSERT_TRUE(waitUntil([&] { return tools.upscaleRequest().has_value(); }));
    // isHidden() is used because the column is never shown here: isVisible() would be false for a
    // child of an unshown window even when the button is offered.
    EXPECT_FALSE(tools.upscaleButton()->isHidden());
    tools.upscaleButton()->click();
    // The click calls openUpscale directly, so the request can be checked at once. The button
    // itself carries no price; it hands over the tool and its arguments.
    ASSERT_EQ(f.upscales.size(), 1u);
    EXPECT_EQ(f.upscales.front().toolID, QStringLiteral("video_upscale"));
    EXPECT_EQ(JSONValue(f.upscales.front().arguments), parseJSON(R"({"video_url": "https://media.example.com/s1.mp4"})"));

    // A local copy, or a catalogue without the tool: no upscale.
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/home/a/s1.mp4"));
    // The scene still has its https address, yet the local copy handed in hides the upscale. The
    // extends differ here: they fall back to the scene's own address.
    tools.setScene(shot("s1", 0, kClip), local);
    EXPECT_TRUE(tools.upscaleButton()->isHidden());
    // The catalogue is read when a column asks for it, so clearing it now shapes the new column
    // made on the next line.
    f.catalogue.clear();
    SceneClipTools bare(f.services(), shot("s1", 0, kClip), QUrl(QString::fromLatin1(kClip)), QStringLiteral("film-1"));
    ASSERT_TRUE(waitUntil([&] { return !bare.loading(); }));
    EXPECT_TRUE(bare.upscaleButton()->isHidden());
}

TEST(SceneClipTools, EachPaidToolIsPricedAndAConfirmChargesItOnceWhileCancelChargesNothing)
{
    // This setting is static and so shared by all paid actions in the process. It makes the
    // confirmed request carry expected_cost, and it is set back to empty after the loop.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    const struct {
        const char *target;
        const char *action;
        const char *parameters;
    } cases[] = {
        {"s1:upscale:1080p", "remake_scene", R"({"scene_index": 0, "resolution": "1080p"})"},
        {"s1:extend-forward", "advanced_scene",
            R"({"scene_index": 0, "mode": "extend_forward", "source_urls": ["https://media.example.com/s1.mp4"], "duration": 5})"},
        {"s1:extend-backward", "advanced_scene",
            R"({"scene_index": 0, "mode": "extend_backward", "source_urls": ["https://media.example.com/s1.mp4"], "duration": 5})"},
        {"s1:bridge", "advanced_scene", R"({"scene_index": 0, "mode": "transition", "source_urls":
            ["https://media.example.com/s1.mp4", "https://media.example.com/s2.mp4"], "duration": 5})"},
    };
    for (const auto &each : cases) {
        // Four tools times two answers make eight runs. Each has a fixture and a column of its
        // own, so the request counts start from zero.
        for (const bool confirm : {true, false}) {
            SCOPED_TRACE(std::string(each.target) + (confirm ? " confirmed" : " cancelled"));
            ClipToolsFixture f;
            SceneClipTools tools(f.services(), shot("s1", 0, kClip), QUrl(QString::fromLatin1(kClip)),
                QStringLiteral("film-1"));
            ASSERT_TRUE(waitUntil([&] { return tools.reshoots().has_value(); }));
            PaidProductionButton *button = f.paid(tools, each.target);
            ASSERT_NE(button, nullptr);
            // An optional without a value never equals 18.0, so this one comparison waits for the
            // price to arrive and checks it as well.
            ASSERT_TRUE(waitUntil([&] { return button->priceCredits() == 18.0; }));
            EXPECT_TRUE(button->button()->text().endsWith(QStringLiteral(" · 18 cr"))) << button->button()->text().toStdString();
            // Pressing only opens the dialog. The charge depends on which of its buttons is
            // clicked below.
            run(button->press());
            ASSERT_NE(button->confirmationDialog(), nullptr);
            // The quote asked for exactly this tool's parameters.
            std::vector<JSONValue> quotes;
            // Both extends and the bridge are quoted under "advanced_scene", so the action alone
            // does not tell them apart; the parameters pick out this tool's quotes.
            for (const JSONValue &quote : f.requests(each.action, false)) {
                if (quote["parameters"] == parseJSON(each.parameters))
                    quotes.push_back(quote);
            }
            ASSERT_FALSE(quotes.empty());
            button->dialogButton(confirm ? QStringLiteral("Confirm · 18 cr") : QStringLiteral("Cancel"))->click();
            if (confirm) {
                ASSERT_TRUE(waitUntil([&] { return f.requests(each.action, true).size() == 1; }));
                const JSONValue sent = f.requests(each.action, true).front();
                EXPECT_EQ(sent["parameters"], parseJSON(each.parameters));
                EXPECT_EQ(sent["expected_cost"], JSONValue(18.0));
                // The charge reuses the op_id of the latest matching quote, which ties it to the
                // price the user was shown.
                EXPECT_EQ(sent["op_id"], quotes.back()["op_id"]);
            }
            // Lets events that are already queued run before the count, so that a second charge,
            // or one made after Cancel, has a chance to show up.
            QCoreApplication::processEvents();
            EXPECT_EQ(f.requests(each.action, true).size(), confirm ? 1u : 0u);
        }
    }
    ScenePaidAction::setAcceptsExpectedCost({});
}
