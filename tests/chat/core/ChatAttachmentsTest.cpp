// What a message carries besides its text: client tool calls and their failure text, jobs, proposals with their
// engines and choices, scripts with scenes and dialogue, film and connection hand-offs, and aspect ratio values.
#include "Tessary/chat/core/ChatAttachments.h"
#include "tests/chat/core/ChatTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
namespace gc = tessary::GeneralChat;

TEST(ChatAttachments, Generations)
{
    // Empty strings count as missing here: the kind "" becomes "image" and the state "" becomes
    // "generating", while the aspect ratio has text and is taken as it stands.
    const auto emptyKind = gc::Generation::fromJSON(json(R"({"kind": "", "state": "", "aspect_ratio": "16:9"})"));
    ASSERT_TRUE(emptyKind);
    EXPECT_EQ(emptyKind->kind, QStringLiteral("image"));
    EXPECT_EQ(emptyKind->state, QStringLiteral("generating"));
    EXPECT_EQ(emptyKind->aspectRatio, QStringLiteral("16:9"));
    // The error text is read next to the state. An empty resolution comes back as no value at all,
    // so code that asks whether a resolution is set need not also test for empty text.
    const auto failed = gc::Generation::fromJSON(json(R"({"state": "failed", "error": "Too dark", "resolution": ""})"));
    EXPECT_EQ(failed->state, QStringLiteral("failed"));
    EXPECT_EQ(failed->error, QStringLiteral("Too dark"));
    EXPECT_EQ(failed->resolution, std::nullopt);
    // A bare JSON string is not an object, so the result is nothing rather than a generation
    // filled with defaults.
    EXPECT_FALSE(gc::Generation::fromJSON(json(R"("generating")")));
}

TEST(ChatAttachments, ClientToolCalls)
{
    // The fallback failure text is compared word for word below, so the language is fixed to
    // English for this test.
    const ChatLanguageScope english("en");
    // The arguments field also says whether a call is expected: no value means fromJSON must
    // return nothing, while an empty object means a call that simply has no arguments.
    struct Case {
        const char *entry;
        std::optional<JSONValue::Object> arguments; // none: no call
        std::optional<QString> failure;
    };
    const JSONValue::Object path{{QStringLiteral("path"), JSONValue("Downloads")}};
    // Arguments may come as an object or as a string holding JSON; a string with an array or
    // broken JSON leaves them empty but keeps the call. An empty call_id is accepted, a missing
    // one or a null name is not. For a failed call the top-level error comes first ("Denied" beats
    // the result's "x"), then the result's text, then the fallback sentence. An error beside
    // is_error false is ignored, and the string "true" does not mark a failure.
    const Case cases[] = {
        {R"({"call_id": "c", "name": "local_files_list", "arguments": {"path": "Downloads"}})", path, std::nullopt},
        {R"({"call_id": "c", "name": "n", "arguments": "{\"path\": \"Downloads\"}"})", path, std::nullopt},
        {R"({"call_id": "c", "name": "n", "arguments": "[\"Downloads\"]"})", JSONValue::Object(), std::nullopt},
        {R"({"call_id": "c", "name": "n", "arguments": "{broken"})", JSONValue::Object(), std::nullopt},
        {R"({"call_id": "c", "name": "n", "arguments": {}})", JSONValue::Object(), std::nullopt},
        {R"({"call_id": "", "name": "n"})", JSONValue::Object(), std::nullopt},
        {R"({"call_id": "c", "name": "n", "result": {"is_error": true, "text": "No such folder."}})", JSONValue::Object(),
            QStringLiteral("No such folder.")},
        {R"({"call_id": "c", "name": "n", "result": {"is_error": true}})", JSONValue::Object(),
            QStringLiteral("It did not work.")},
        {R"({"call_id": "c", "name": "n", "is_error": true, "error": "Denied", "result": {"text": "x"}})",
            JSONValue::Object(), QStringLiteral("Denied")},
        {R"({"call_id": "c", "name": "n", "result": {"is_error": false, "text": "fine"}, "error": "ignored"})",
            JSONValue::Object(), std::nullopt},
        {R"({"call_id": "c", "name": "n", "is_error": "true"})", JSONValue::Object(), std::nullopt},
        {R"({"name": "n"})", std::nullopt, std::nullopt},
        {R"({"call_id": "c", "name": null})", std::nullopt, std::nullopt},
        {R"(["c", "n"])", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const auto call = gc::ClientToolCall::fromJSON(json(c.entry));
        // Past this check the call and the expected arguments are either both there or both
        // absent, so once a missing call is skipped the expected arguments can be dereferenced.
        ASSERT_EQ(call.has_value(), c.arguments.has_value());
        if (!call)
            continue;
        EXPECT_EQ(call->arguments, *c.arguments);
        EXPECT_EQ(call->failure, c.failure);
    }
    // A numeric call_id is turned into its text, 17 into "17", so an answer can be matched to its
    // call by string.
    const auto status = gc::ClientToolCall::fromJSON(json(R"({"call_id": 17, "name": "n", "status": "waiting"})"));
    EXPECT_EQ(status->callID, QStringLiteral("17"));
    EXPECT_EQ(status->status, QStringLiteral("waiting"));
}

TEST(ChatAttachments, Jobs)
{
    // The id arrives as the number 881 and is compared as "881". The arguments of the status tool
    // pass through unchanged, so the string inside them stays a string.
    const auto job = gc::jobFromJSON(json(R"({"job_id": 881, "kind": "video",
        "status_tool": {"tool": "generation_status", "arguments": {"job_id": "881"}}})"));
    ASSERT_TRUE(job);
    EXPECT_EQ(*job, (gc::Job{QStringLiteral("881"), QStringLiteral("video"), QStringLiteral("generation_status"),
                        JSONValue::Object{{QStringLiteral("job_id"), JSONValue("881")}}}));
    // Arguments that are not an object, here the number 3, read as empty ones and do not cost the
    // job.
    const auto plain = gc::jobFromJSON(json(R"({"job_id": "j", "kind": "", "status_tool": {"tool": "t", "arguments": 3}})"));
    EXPECT_EQ(plain->kind, QString()); // an empty kind is kept
    EXPECT_TRUE(plain->arguments.empty());
    // Only a missing kind becomes "image". Generation differs here, since it also replaces an
    // empty kind.
    EXPECT_EQ(gc::jobFromJSON(json(R"({"job_id": "j", "status_tool": {"tool": "t"}})"))->kind, QStringLiteral("image"));
    // A job needs a non-empty id and a status_tool object with a non-empty tool name; without both
    // there would be nothing to ask about its progress. The id rule is stricter than for client
    // tool calls, which keep an empty call_id.
    for (const char *refused : {R"({"job_id": "j"})", R"({"job_id": "j", "status_tool": {"tool": ""}})",
             R"({"job_id": "j", "status_tool": "t"})", R"({"job_id": "", "status_tool": {"tool": "t"}})",
             R"({"status_tool": {"tool": "t"}})"}) {
        EXPECT_FALSE(gc::jobFromJSON(json(refused))) << refused;
    }
}

TEST(ChatAttachments, ProposalsAndTheirEngines)
{
    // A fragment without its outer braces, spliced into the proposal below. Its first engine mixes
    // right and wrong value types on purpose; the entry without an id and the bare string must
    // both be dropped.
    const char *providers = R"("providers": [
        {"id": "north", "hint": "Sharp", "aspect_ratios": ["16:9", 1, null, {"a": 1}], "resolutions": ["1k", "2k"],
         "resolutions_by_aspect": {"16:9": ["1k"], "1:1": "2k"}, "resolution": "1k", "duration": "5",
         "quotes_by_resolution": {"1k": {"16:9": 4, "1:1": "6", "9:16": "n/a"}, "2k": 12},
         "recommended_aspect_ratio": "16:9"},
        {"name": "No id"}, "north"])";
    // The two places that name an engine disagree, "south" at the top and "north" in the
    // selection, so the result shows which one was read.
    const auto open = gc::Proposal::fromJSON(json(QByteArray(R"({"status": "pending", "prompt": "A boat",
        "selected_provider": "south", "selection": {"provider": "north", "aspect_ratio": "", "resolution": 2},
        "charged_credits": 5, "recommended_provider": "north", )") + providers + "}"));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->isSettled());
    EXPECT_EQ(open->kind, QStringLiteral("image"));
    EXPECT_EQ(open->prompt, QStringLiteral("A boat"));
    EXPECT_EQ(open->selectedProvider, QStringLiteral("north")); // an open proposal reads its selection
    // The selection holds an empty aspect ratio and it stays an empty text. The settled proposal
    // further down names none anywhere and gets no value, so the two cases remain distinct.
    EXPECT_EQ(open->selectedAspect, QString());
    EXPECT_EQ(open->selectedResolution, QStringLiteral("2"));
    // The JSON says 5 credits, but a proposal that is still open has charged nothing yet, so the
    // number is ignored.
    EXPECT_EQ(open->chargedCredits, std::nullopt);
    EXPECT_EQ(open->recommendedProvider, QStringLiteral("north"));
    ASSERT_EQ(open->providers.size(), 1u);
    const gc::ProposalProvider &north = open->providers[0];
    EXPECT_EQ(north.name, QStringLiteral("north")); // shown by its id
    EXPECT_EQ(north.hint, QStringLiteral("Sharp"));
    // The number 1 becomes the text "1"; the null and the object have no text form and are skipped
    // without losing their neighbours.
    EXPECT_EQ(north.aspectRatios, (QStringList{QStringLiteral("16:9"), QStringLiteral("1")}));
    // For "1:1" the value is the string "2k" and not a list, so the key stays with an empty list.
    EXPECT_EQ(north.resolutionsByAspect, (std::map<QString, QStringList>{{QStringLiteral("16:9"), {QStringLiteral("1k")}},
                                             {QStringLiteral("1:1"), {}}}));
    EXPECT_EQ(north.duration, 5.0);
    // Prices may be numbers or numeric text: "6" reads as 6.0 and "n/a" is left out. The plain 12
    // under "2k" is not a table by aspect ratio, so that resolution is kept without prices.
    EXPECT_EQ(north.quotes, (std::map<QString, std::map<QString, double>>{
                                {QStringLiteral("1k"), {{QStringLiteral("16:9"), 4.0}, {QStringLiteral("1:1"), 6.0}}},
                                {QStringLiteral("2k"), {}}}));
    EXPECT_EQ(north.recommendedAspect, QStringLiteral("16:9"));

    // Once a proposal is settled the top-level fields come first and the selection only fills
    // gaps: the engine is the top's "south", while the resolution falls through to the selection's
    // "1k".
    const auto settled = gc::Proposal::fromJSON(json(R"({"status": "started", "kind": "video", "mode": "fast",
        "selected_provider": "south", "selected_resolution": "", "selection": {"provider": "north", "resolution": "1k"},
        "charged_credits": "5"})"));
    EXPECT_TRUE(settled->isSettled());
    EXPECT_EQ(settled->selectedProvider, QStringLiteral("south"));
    EXPECT_EQ(settled->selectedResolution, QStringLiteral("1k")); // empty at the top: the selection's
    EXPECT_EQ(settled->selectedAspect, std::nullopt);
    // The same field that was ignored on the open proposal counts now, and the text "5" is read as
    // a number.
    EXPECT_EQ(settled->chargedCredits, 5.0);
    EXPECT_EQ(settled->mode, QStringLiteral("fast"));

    // An empty status is treated as open, so the charge is dropped again. Engines given as an
    // object instead of a list do not make the proposal unreadable.
    const auto bare = gc::Proposal::fromJSON(json(R"({"status": "", "charged_credits": 5, "providers": {}})"));
    EXPECT_FALSE(bare->isSettled());
    EXPECT_EQ(bare->chargedCredits, std::nullopt);
    EXPECT_EQ(gc::Proposal::fromJSON(json("{}"))->status, QStringLiteral("pending"));
    // A charge of zero comes back as no charge, not as 0.0.
    EXPECT_EQ(gc::Proposal::fromJSON(json(R"({"status": "done", "charged_credits": 0})"))->chargedCredits, std::nullopt);
    EXPECT_FALSE(gc::Proposal::fromJSON(json("[]")));
}

TEST(ChatAttachments, ScriptsScenesAndDialogue)
{
    // The second argument is a storyboard id from outside the script, used when the script has no
    // such key itself.
    const auto script = gc::Script::fromJSON(json(R"({"title": "Harbour", "aspect_ratio": "16:9", "style": "noir",
        "scenes": ["just text", {"duration": "4.5", "image_prompt": "Dusk", "dialogue": ["Hello", 3,
            {"speaker": "Ada", "text": "Not tonight."}, {"speaker": "Ada"}, {"text": "Alone."}, {"speaker": "", "text": "x"},
            {"speaker": "Ada", "text": ""}, ["nested"], null, ""]},
            {"dialogue": {"text": "object"}}, {"dialogue": "Spoken once."}],
        "characters": [{"name": "Ada", "description": "Keeper"}, {"name": "Tom"}, {"description": "nameless"}, "Eve"]})"),
        QStringLiteral("sb-message"));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->title, QStringLiteral("Harbour"));
    EXPECT_EQ(script->storyboardID, QStringLiteral("sb-message"));
    // The bare string in the list is not dropped: it becomes an empty first scene. Skipping it
    // would shift the numbers of the scenes after it.
    ASSERT_EQ(script->scenes.size(), 4u);
    EXPECT_EQ(script->scenes[0], (gc::Script::Scene{1, QString(), std::nullopt, QString()}));
    // Each usable dialogue entry gives one line: plain text or a number as it is, a speaker with
    // text as "Ada: Not tonight.", and text with a missing or empty speaker alone. Entries without
    // text, the nested list, the null and the empty string add no line, not even a blank one.
    EXPECT_EQ(script->scenes[1], (gc::Script::Scene{2, QStringLiteral("Hello\n3\nAda: Not tonight.\nAlone.\nx"), 4.5,
                                     QStringLiteral("Dusk")}));
    // Dialogue given as an object is not read, even though it has a text; a single string, as in
    // the next scene, is.
    EXPECT_EQ(script->scenes[2].dialogue, QString());
    EXPECT_EQ(script->scenes[3].dialogue, QStringLiteral("Spoken once."));
    EXPECT_EQ(script->scenes[3].index, 4);
    // A character needs a name but no description, so Tom stays with an empty one, while the
    // nameless entry and the bare string are left out.
    EXPECT_EQ(script->characters, (std::vector<gc::Script::Character>{{QStringLiteral("Ada"), QStringLiteral("Keeper")},
                                      {QStringLiteral("Tom"), QString()}}));

    // The script's own id wins over the one passed in, and the number 77 becomes text.
    EXPECT_EQ(gc::Script::fromJSON(json(R"({"storyboard_id": 77})"), QStringLiteral("sb-message"))->storyboardID,
        QStringLiteral("77"));
    EXPECT_EQ(gc::Script::fromJSON(json("{}"), std::nullopt)->storyboardID, std::nullopt);
    // A key that is present but empty blocks the fallback: the result is no id, not "sb".
    EXPECT_EQ(gc::Script::fromJSON(json(R"({"storyboard_id": ""})"), QStringLiteral("sb"))->storyboardID, std::nullopt);
    EXPECT_EQ(gc::Script::fromJSON(json("{}"), std::nullopt)->title, QString());
    EXPECT_FALSE(gc::Script::fromJSON(json(R"("script")"), std::nullopt));
}

TEST(ChatAttachments, FilmHandoffs)
{
    // The thumb with its skin tone takes two code points, four UTF-16 units in a QString. After 79
    // letters it is the eightieth visible character, so a cut counted in units or code points
    // would split it.
    const QString longIdea = QString(79, u'a') + QStringLiteral("👍🏽 and more");
    // The idea holds only spaces, so the script text takes its place and the title is then cut
    // from that.
    const auto fromScript = gc::FilmHandoff::fromJSON(JSONValue(JSONValue::Object{
        {QStringLiteral("idea"), JSONValue("   ")}, {QStringLiteral("script"), JSONValue(longIdea)},
        {QStringLiteral("aspect_ratio"), JSONValue("4:3")}, {QStringLiteral("duration_seconds"), JSONValue("45.9")},
        {QStringLiteral("storyboard_id"), JSONValue(12)}, {QStringLiteral("mode"), JSONValue(" ")}}));
    ASSERT_TRUE(fromScript);
    EXPECT_EQ(fromScript->idea, longIdea);
    EXPECT_EQ(fromScript->script, longIdea);
    // Eighty characters as a person counts them: the skin-toned thumb is one.
    EXPECT_EQ(fromScript->title, QString(79, u'a') + QStringLiteral("👍🏽"));
    // The ratio 4:3 is replaced by 9:16, whereas 16:9 in the next hand-off is kept.
    EXPECT_EQ(fromScript->aspectRatio, QStringLiteral("9:16"));
    // Fractions of a second are cut off, not rounded: "45.9" gives 45.
    EXPECT_EQ(fromScript->seconds, 45);
    EXPECT_EQ(fromScript->storyboardID, QStringLiteral("12"));
    EXPECT_EQ(fromScript->mode, std::nullopt);
    EXPECT_EQ(fromScript->status, QStringLiteral("pending"));

    // A title that is given is used as it is, without deriving one from the idea.
    const auto full = gc::FilmHandoff::fromJSON(json(R"({"idea": "A keeper", "title": "Light", "aspect_ratio": "16:9",
        "agent_task": "Direct it", "style": "noir", "speech_language": "en", "recommended_engine": "cinema_v2",
        "status": "started", "duration_seconds": 1e300})"));
    EXPECT_EQ(full->title, QStringLiteral("Light"));
    EXPECT_EQ(full->aspectRatio, QStringLiteral("16:9"));
    EXPECT_EQ(full->agentTask, QStringLiteral("Direct it"));
    EXPECT_EQ(full->recommendedEngine, QStringLiteral("cinema_v2"));
    EXPECT_EQ(full->status, QStringLiteral("started"));
    EXPECT_EQ(full->seconds, 60); // a length no integer holds counts as missing
    // The filling works in one direction: a script can stand in for the idea, but an idea is not
    // copied into the script.
    EXPECT_EQ(full->script, std::nullopt);

    // A title cannot stand in for the idea. With a blank idea and no script there is no hand-off.
    EXPECT_FALSE(gc::FilmHandoff::fromJSON(json(R"({"idea": " \n", "title": "Light"})")));
    EXPECT_FALSE(gc::FilmHandoff::fromJSON(json(R"("idea")")));
}

TEST(ChatAttachments, ConnectionHandoffs)
{
    using Handoff = gc::ConnectionHandoff;
    const auto onlyName = Handoff::fromJSON(json(R"({"name": " Notes "})"));
    ASSERT_TRUE(onlyName);
    // Comparing with a default object that has just its name set also checks the defaults of the
    // other fields, and that the name was trimmed.
    Handoff expected;
    expected.name = QStringLiteral("Notes");
    EXPECT_EQ(*onlyName, expected);

    // Numbers and booleans are accepted where text is expected, 3 as "3" and true as "true", while
    // an object reads as no value.
    const auto disconnect = Handoff::fromJSON(json(R"({"name": "Notes", "action": "disconnect",
        "connection_id": "6B29FC40-CA47-1067-B31D-00DD010662DA", "status": 3, "what_for": true, "by": {"x": 1}})"));
    EXPECT_EQ(disconnect->action, Handoff::Action::disconnect);
    EXPECT_EQ(disconnect->source, Handoff::Source::remote);
    EXPECT_EQ(disconnect->status, QStringLiteral("3"));
    EXPECT_EQ(disconnect->whatFor, QStringLiteral("true"));
    EXPECT_EQ(disconnect->by, std::nullopt);
    EXPECT_EQ(disconnect->connectionID, QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA"));

    // Actions match by exact case, so "Disconnect" is not recognised and falls back to connect.
    // The address is plain http and is dropped, yet the source still reads as url.
    const auto capitals = Handoff::fromJSON(json(R"({"name": "N", "action": "Disconnect", "source": "Catalog",
        "url": "http://mcp.example/sse", "blurb": " Two  words "})"));
    EXPECT_EQ(capitals->action, Handoff::Action::connect);
    EXPECT_EQ(capitals->source, Handoff::Source::url);
    EXPECT_EQ(capitals->url, std::nullopt);
    // Trimming touches the ends only; the double space between the words stays.
    EXPECT_EQ(capitals->blurb, QStringLiteral("Two  words"));

    // The scheme of an address is compared without regard to case, so HTTPS in capitals is
    // accepted.
    const auto catalog = Handoff::fromJSON(json(R"({"name": "N", "source": "local", "url": "HTTPS://mcp.example/mcp",
        "catalog_id": "notes", "provider_name": "Notes Inc"})"));
    EXPECT_EQ(catalog->source, Handoff::Source::local);
    EXPECT_EQ(catalog->url, QUrl(QStringLiteral("HTTPS://mcp.example/mcp")));
    EXPECT_EQ(catalog->catalogID, QStringLiteral("notes"));
    EXPECT_EQ(catalog->providerName, QStringLiteral("Notes Inc"));

    // The name is the one field a hand-off cannot do without, and a name of spaces counts as
    // missing.
    for (const char *refused : {R"(["N"])", R"("N")", "null", R"({"action": "connect"})", R"({"name": "  "})"})
        EXPECT_FALSE(Handoff::fromJSON(json(refused))) << refused;
}

TEST(ChatAttachments, AspectRatioValues)
{
    struct Case {
        std::optional<QString> text;
        std::optional<double> value;
    };
    // The value is width over height. Pieces that are empty or not numbers are skipped, so "2:x:1"
    // is 2 over 1 and "::4::2" is 4 over 2. Exactly two numbers must remain: "16" has one and
    // "1:2:3" three. Zero, negative and nan sides give no value, which keeps infinities and nan
    // out of layout sums.
    const Case cases[] = {
        {QStringLiteral("16:9"), 16.0 / 9.0}, {QStringLiteral("9:16"), 9.0 / 16.0}, {QStringLiteral("2:x:1"), 2.0},
        {QStringLiteral("::4::2"), 2.0}, {QStringLiteral("1.5:1"), 1.5}, {QStringLiteral("16:0"), std::nullopt},
        {QStringLiteral("-16:9"), std::nullopt}, {QStringLiteral("wide"), std::nullopt}, {QStringLiteral("16"), std::nullopt},
        {QStringLiteral("1:2:3"), std::nullopt}, {QStringLiteral("nan:1"), std::nullopt}, {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // The doubles are compared exactly, which holds because the expected values come from the same
    // single division.
    for (const Case &c : cases)
        EXPECT_EQ(gc::aspectRatioValue(c.text), c.value) << c.text.value_or(QStringLiteral("(none)")).toStdString();
}
