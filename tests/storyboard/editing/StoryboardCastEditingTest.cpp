// The cast and board writes against scripted replies: the arguments each sends, the reload before the message,
// error results, quiet refusals, the full character read, uploads and the reference library search.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// Exercises the cast and board edits without a network: scripted handlers answer the tool calls,
// and the fixture records both the calls and the project loads they lead to. It connects a
// workspace, opens sb-1 with scene s-2 selected, and writes a marker into the status text whenever
// a project is loaded. A test installs its replies, runs one operation to its end, and then
// compares the recorded arguments, the loads and the status text. The marker makes order visible,
// since a message set before the reload would be overwritten by it.
struct CastFixture : StoryboardFixture {
    // The list is what the server claims to offer. A test can pass a shorter one to make a write
    // unavailable, as the refusal test does with add_character alone. The editing object can be
    // attached in the initialiser list because the base class, which provides the model, is built
    // first.
    explicit CastFixture(std::vector<const char *> tools = {"add_character", "read_characters", "edit_character",
                             "set_character_angles", "remove_character", "add_board_reference",
                             "update_board_reference", "remove_board_reference", "list_references"})
        : editing(StoryboardCastEditing::attach(*model))
    {
        connectWorkspace(std::move(tools));
        // The project and scene are set directly instead of being opened through a load, so the
        // load record is still empty when a test begins. Checks on the first load and on no load
        // at all depend on that.
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
        projects->setSelectedStoryboardSceneID(QStringLiteral("s-2"));
        // The list read after a refresh still holds the open project.
        server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"films": [{"storyboard_id": "sb-1", "title": "One", "output_mode": "video"}]})");
        };
        // Whatever the status line shows when a reload ends, so the message is seen to come after it.
        onLoad = [this](const QString &) { model->setActivityText(QStringLiteral("reloaded")); };
    }

    // Gives the seven write tools one shared reply. The reads read_characters and list_references
    // are left out, so a test that uses them installs its own handler. With isError set, the same
    // text comes back as an error result.
    void answerAll(const QString &json, bool isError = false)
    {
        for (const char *name : {"add_character", "edit_character", "set_character_angles", "remove_character",
                 "add_board_reference", "update_board_reference", "remove_board_reference"}) {
            // The reply is captured by value, because the handler runs long after answerAll has
            // returned and its parameters are gone.
            server.handlers[QString::fromLatin1(name)] = [json, isError](const StoryboardToolCall &) {
                return textResult(json, isError);
            };
        }
    }

    // Static, so the captureless lambdas in the write table can call it without a fixture. The id
    // is sent as the character's uid, and the name is what the status messages show.
    [[nodiscard]] static StoryboardCharacter character()
    {
        StoryboardCharacter mira;
        mira.id = QStringLiteral("c-1");
        mira.name = QStringLiteral("Mira");
        return mira;
    }
    // The board writes identify a card by its picture address: the id r-1 appears in none of the
    // expected arguments. Leaving the picture out therefore gives a card that no board write can
    // point at.
    [[nodiscard]] static StoryboardReferenceCard card(bool withPicture = true)
    {
        StoryboardReferenceCard reference;
        reference.id = QStringLiteral("r-1");
        reference.title = QStringLiteral("Harbour");
        if (withPicture)
            reference.imageURL = QUrl(QStringLiteral("https://cdn.example.com/harbour.png"));
        return reference;
    }

    StoryboardCastEditing *editing;
};

// Anchored at both ends and limited to upper-case hex digits in groups of 8-4-4-4-12, so a
// lower-case id, or one wrapped in the braces QUuid adds by default, would not match.
const QRegularExpression kOperationID(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

} // namespace

// Every row runs one write in a fixture of its own and then checks the same things: the arguments,
// the operation id, the first load, whether the list was read, and the final status text.
TEST(StoryboardCastEditing, WritesSendTheirArgumentsReloadAndThenSayWhatHappened)
{
    using Operation = std::function<QCoro::Task<bool>(StoryboardCastEditing &)>;
    const QUrl view(QStringLiteral("https://cdn.example.com/side.png"));
    struct Case {
        const char *name;
        Operation operation;
        const char *tool;
        // Written without op_id, which differs from run to run and is taken out of the recorded
        // arguments before they are compared.
        const char *arguments;
        // none: the storyboards are refreshed (the open one reloaded, then the list).
        std::optional<bool> quietReload;
        // The status text once everything has finished. The add row expects the marker itself,
        // because addCharacter leaves no message of its own after the reload.
        QString message;
    };
    // The rows also fix details of the wire format. A name goes out untrimmed, as " Mira " shows.
    // Both view edits use one tool and differ in mode, and detaching or removing a character
    // carries confirm, while removing a board card does not.
    const std::vector<Case> cases{
        {"add", [](auto &e) { return e.addCharacter(QStringLiteral(" Mira "), QStringLiteral("d"), QStringLiteral("a")); },
            "add_character", R"({"appearance_prompt":"a","description":"d","name":" Mira ","storyboard_id":"sb-1"})", false,
            QStringLiteral("reloaded")},
        {"edit", [](auto &e) { return e.editCharacter(CastFixture::character(), {{QStringLiteral("age"), JSONValue(30)}}); },
            "edit_character", R"({"character":{"uid":"c-1"},"patch":{"age":30},"storyboard_id":"sb-1"})", false,
            QStringLiteral("Mira was updated.")},
        {"attach view", [view](auto &e) { return e.attachCharacterView(CastFixture::character(), view); },
            "set_character_angles",
            R"({"character":{"uid":"c-1"},"image_urls":["https://cdn.example.com/side.png"],"mode":"add","storyboard_id":"sb-1"})",
            std::nullopt, QStringLiteral("The extra view is attached to Mira.")},
        {"detach view", [view](auto &e) { return e.detachCharacterView(CastFixture::character(), view); },
            "set_character_angles",
            R"({"character":{"uid":"c-1"},"confirm":true,"image_urls":["https://cdn.example.com/side.png"],"mode":"remove","storyboard_id":"sb-1"})",
            std::nullopt, QStringLiteral("The extra character view was detached.")},
        {"remove", [](auto &e) { return e.removeCharacter(CastFixture::character()); }, "remove_character",
            R"({"character":{"uid":"c-1"},"confirm":true,"storyboard_id":"sb-1"})", false,
            QStringLiteral("Mira was removed from the storyboard.")},
        {"add reference",
            [](auto &e) { return e.addBoardReference(QUrl(QStringLiteral("https://cdn.example.com/a.png")), QStringLiteral("Dock"), QStringLiteral("d"), QStringLiteral("place")); },
            "add_board_reference",
            R"({"asset_type":"place","description":"d","image_url":"https://cdn.example.com/a.png","label":"Dock","storyboard_id":"sb-1"})",
            false, QStringLiteral("Dock was added to the reference board.")},
        {"update reference",
            [](auto &e) { return e.updateBoardReference(CastFixture::card(), QStringLiteral("Pier"), QStringLiteral("d"), QStringLiteral("place"), QStringLiteral("look")); },
            "update_board_reference",
            R"({"asset_type":"place","description":"d","image_url":"https://cdn.example.com/harbour.png","label":"Pier","reference_purpose":"look","storyboard_id":"sb-1"})",
            false, QStringLiteral("Pier was updated.")},
        {"remove reference", [](auto &e) { return e.removeBoardReference(CastFixture::card()); }, "remove_board_reference",
            R"({"image_url":"https://cdn.example.com/harbour.png","storyboard_id":"sb-1"})", false,
            QStringLiteral("Harbour was removed from this board.")},
    };
    for (const Case &row : cases) {
        // A new fixture for each row keeps calls, loads and status text from an earlier write out
        // of the checks below.
        CastFixture fixture;
        fixture.answerAll(QStringLiteral(R"({"ok": true})"));
        EXPECT_TRUE(run(row.operation(*fixture.editing))) << row.name;
        // The record also holds reads such as list_films, so the writes are picked out by tool
        // name. Exactly one is allowed, which would expose a write sent twice.
        std::vector<StoryboardToolCall> writes;
        for (const auto &call : fixture.server.calls) {
            if (call.name == QLatin1String(row.tool))
                writes.push_back(call);
        }
        ASSERT_EQ(writes.size(), 1u) << row.name;
        // Copied so that op_id can be erased without touching the recorded call.
        JSONValue::Object sent = writes.front().arguments;
        // A fresh op_id with every write.
        ASSERT_TRUE(sent.count(QStringLiteral("op_id"))) << row.name;
        EXPECT_TRUE(kOperationID.match(*sent.at(QStringLiteral("op_id")).asString()).hasMatch());
        sent.erase(QStringLiteral("op_id"));
        // Both sides are compared as parsed values, so the spacing of the expected text does not
        // matter.
        EXPECT_EQ(JSONValue(sent), JSONValue::parse(row.arguments)) << row.name;
        EXPECT_EQ(writes.front().timeout, std::nullopt);
        // A write whose reply got lost may already have taken effect, and sending it again could
        // apply it twice, so it must not be marked for retry.
        EXPECT_FALSE(writes.front().retryOnLostConnection);
        // The open project is read again with the scene selected after the call (a refresh may open it once more
        // when the list is read).
        ASSERT_FALSE(fixture.loads.empty()) << row.name;
        // A row without a quietReload value falls back to false here, because a full refresh also
        // starts with a load that is not quiet. The scene s-2 has to be passed along so that the
        // selection survives the reload.
        EXPECT_EQ(fixture.loads.front(), (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("s-2"), row.quietReload.value_or(false)}))
            << row.name;
        // Only a plain reload has a fixed number of loads; for the two view rows the count is left
        // open.
        if (row.quietReload) {
            EXPECT_EQ(fixture.loads.size(), 1u) << row.name;
        }
        // The project list is read again just for the rows without a quietReload value. Attaching
        // a view must show one list_films call, while editing a character must not.
        const std::vector<QString> names = fixture.server.names();
        const bool listed = std::count(names.begin(), names.end(), QStringLiteral("list_films")) == 1;
        EXPECT_EQ(listed, !row.quietReload.has_value()) << row.name;
        EXPECT_EQ(fixture.model->activityText(), row.message) << row.name;
    }
}

// Each kind of refusal gets its own fixture. Where silence is expected, the status text is first
// set to a known word, so any message at all would show up as a change.
TEST(StoryboardCastEditing, RefusalsAndFailures)
{
    // No open project: false, nothing called, nothing said.
    CastFixture closed;
    closed.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    closed.model->setActivityText(QStringLiteral("before"));
    EXPECT_FALSE(run(closed.editing->addCharacter(QStringLiteral("A"), {}, {})));
    // An empty call record shows that the refusal is decided locally and not by an answer from the
    // server.
    EXPECT_TRUE(closed.server.calls.empty());
    EXPECT_EQ(closed.model->activityText(), QStringLiteral("before"));

    // A tool the server does not list: false without a message.
    CastFixture unlisted({"add_character"});
    unlisted.model->setActivityText(QStringLiteral("before"));
    // Only add_character is on offer here, so both the character removal and the board write have
    // no tool to call.
    EXPECT_FALSE(run(unlisted.editing->removeCharacter(CastFixture::character())));
    EXPECT_FALSE(run(unlisted.editing->addBoardReference(QUrl(QStringLiteral("https://a.example/x.png")), {}, {}, {})));
    EXPECT_TRUE(unlisted.server.calls.empty());
    EXPECT_EQ(unlisted.model->activityText(), QStringLiteral("before"));

    // A card without a picture cannot be named.
    CastFixture pictureless;
    EXPECT_FALSE(run(pictureless.editing->removeBoardReference(CastFixture::card(false))));
    EXPECT_FALSE(run(pictureless.editing->updateBoardReference(CastFixture::card(false), {}, {}, {}, {})));
    EXPECT_FALSE(run(pictureless.editing->replaceBoardReferencePicture(CastFixture::card(false), QStringLiteral("/x.png"))));
    EXPECT_TRUE(pictureless.server.calls.empty());

    // An error result: its text after the prefix, no reload.
    CastFixture refused;
    refused.answerAll(QStringLiteral("The character is locked."), true);
    // The patch is empty, yet the server's text comes back in the message, so an empty patch is
    // still sent and not dropped beforehand.
    EXPECT_FALSE(run(refused.editing->editCharacter(CastFixture::character(), {})));
    EXPECT_EQ(refused.model->activityText(), QStringLiteral("Could not update the character: The character is locked."));
    // The scripted text is the same as for the character; only the prefix, chosen by the kind of
    // write, tells the two messages apart.
    EXPECT_FALSE(run(refused.editing->updateBoardReference(CastFixture::card(), {}, {}, {}, {})));
    EXPECT_EQ(refused.model->activityText(), QStringLiteral("Could not update the reference: The character is locked."));
    // Covers both failed writes: a refused change leaves nothing new to read, so neither may cause
    // a load.
    EXPECT_TRUE(refused.loads.empty());
}

// The full read has two results that must agree: the character it returns, and the entry it swaps
// into the loaded cast at the same index.
TEST(StoryboardCastEditing, LoadFullCharacterReplacesTheLoadedOneInPlace)
{
    CastFixture fixture;
    // Both entries start as c-1 and the second is then renamed to c-2, which gives a cast where
    // only the id in the reply decides which entry is replaced.
    std::vector<StoryboardCharacter> cast{CastFixture::character(), CastFixture::character()};
    cast[1].id = QStringLiteral("c-2");
    cast[1].name = QStringLiteral("Oren");
    cast[0].appearance = QStringLiteral("short…");
    cast[0].appearanceTruncated = true;
    fixture.projects->setStoryboardCharacters(cast);
    fixture.server.handlers[QStringLiteral("read_characters")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"character": {"uid": "c-1", "name": "Mira", "appearance": "The whole appearance."}})");
    };
    const StoryboardCharacter full = run(fixture.editing->loadFullCharacter(cast[0]));
    EXPECT_EQ(full.appearance, QStringLiteral("The whole appearance."));
    ASSERT_EQ(fixture.projects->storyboardCharacters().size(), 2u);
    EXPECT_EQ(fixture.projects->storyboardCharacters()[0], full);
    // The neighbour must stay exactly as it was, so the reply may not replace the whole cast.
    EXPECT_EQ(fixture.projects->storyboardCharacters()[1], cast[1]);
    const JSONValue::Object &sent = fixture.server.calls.front().arguments;
    // Compared without erasing anything first, so this read carries no op_id, unlike the writes.
    EXPECT_EQ(JSONValue(sent), JSONValue::parse(R"({"character":{"uid":"c-1"},"detail":"full","storyboard_id":"sb-1"})"));

    // Without a character: the given one, nothing said.
    fixture.model->setActivityText(QStringLiteral("before"));
    fixture.server.handlers[QStringLiteral("read_characters")] = [](const StoryboardToolCall &) { return jsonResult(R"({"ok": true})"); };
    // With no character in the reply the caller gets its own argument back, so the result can be
    // used without a check for a missing value.
    EXPECT_EQ(run(fixture.editing->loadFullCharacter(cast[1])), cast[1]);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("before"));
    // An unreadable reply: the prefix and the reader's text.
    fixture.server.handlers[QStringLiteral("read_characters")] = [](const StoryboardToolCall &) { return textResult(QStringLiteral("not json")); };
    // An unreadable reply does not throw at the caller either. The argument is returned again, and
    // only the status text tells this case from the silent one above.
    EXPECT_EQ(run(fixture.editing->loadFullCharacter(cast[1])), cast[1]);
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("Could not load the full character: The storyboard service's answer could not be read."));
}

// The order under test is to check the file, upload it, and then write the address the upload
// returned. A failure at the first step must stop the other two.
TEST(StoryboardCastEditing, UploadsGoFirstAndNameTheirFailure)
{
    QTemporaryDir folder;
    const QString textFile = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(textFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing flushes the text to disk, so the uploads below find the file with its content.
    file.close();

    CastFixture refused;
    EXPECT_FALSE(run(refused.editing->uploadCharacterPortrait(CastFixture::character(), textFile, true)));
    // Refused before anything is sent: said as it is, not as an upload that failed.
    EXPECT_EQ(refused.model->activityText(), QStringLiteral("notes.txt is not a picture"));
    EXPECT_FALSE(run(refused.editing->uploadCharacterView(CastFixture::character(), textFile)));
    EXPECT_EQ(refused.model->activityText(), QStringLiteral("notes.txt is not a picture"));
    EXPECT_FALSE(run(refused.editing->replaceBoardReferencePicture(CastFixture::card(), textFile)));
    EXPECT_EQ(refused.model->activityText(), QStringLiteral("notes.txt is not a picture"));
    EXPECT_TRUE(refused.server.calls.empty());

    // Real pictures, which the uploads judge by their contents.
    const QString portrait = folder.filePath(QStringLiteral("p.png"));
    const QString replacement = folder.filePath(QStringLiteral("q.png"));
    // QImage picks the PNG format from the file suffix. The pixels are never filled in, as the
    // test needs a real picture but not a particular one.
    for (const QString &path : {portrait, replacement})
        ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(path));

    // The flag selects the field that the patch sets: true writes image_url, false writes
    // portrait_url. The rest of the run is the same for both.
    for (const bool main : {true, false}) {
        CastFixture fixture;
        fixture.answerAll(QStringLiteral(R"({"ok": true})"));
        QStringList uploaded;
        // Replaces the upload step, so no file leaves the machine. The path is taken by value
        // because a coroutine may outlive its caller's arguments, and a reference could dangle
        // after a suspension.
        fixture.editing->uploadToStoryboardWorkspace = [&uploaded](QString path, StoryboardMediaType) -> QCoro::Task<QUrl> {
            uploaded.append(path);
            co_return QUrl(QStringLiteral("https://media.example.com/up/1.png"));
        };
        EXPECT_TRUE(run(fixture.editing->uploadCharacterPortrait(CastFixture::character(), portrait, main)));
        // The upload goes through the replaced function and not through the server, so the first
        // recorded call is already the character edit.
        const JSONValue patch(fixture.server.calls.front().arguments.at(QStringLiteral("patch")));
        EXPECT_EQ(patch, JSONValue::object({{main ? "image_url" : "portrait_url", "https://media.example.com/up/1.png"}}));
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Mira was updated."));

        EXPECT_TRUE(run(fixture.editing->replaceBoardReferencePicture(CastFixture::card(), replacement)));
        EXPECT_EQ(JSONValue(fixture.server.calls.back().arguments)["new_url"], JSONValue("https://media.example.com/up/1.png"));
        // Replacing a picture reloads quietly, unlike the other board writes in the table above.
        // The last load is read because the portrait edit has already added one.
        EXPECT_TRUE(fixture.loads.back().quietly);
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Harbour now uses your picture."));
        // Each file was uploaded once, in the order of the two operations.
        EXPECT_EQ(uploaded, (QStringList{portrait, replacement}));
    }
}

// The search returns nothing to its caller; what it finds is put into the projects object, and the
// checks read it from there.
TEST(StoryboardCastEditing, ReferenceLibrarySearch)
{
    struct Case {
        QString query;
        std::optional<QString> type;
        const char *sent;
    };
    // Query and type are trimmed, and a query that is blank after trimming is left out. The type
    // "all" means no filter, but only in lower case: "All" is sent as it stands. The limit is 40
    // in each row.
    const std::vector<Case> cases{
        {QStringLiteral("  \n "), QStringLiteral("all"), R"({"limit":40})"},
        {QStringLiteral(" harbour "), QStringLiteral("All"), R"({"asset_type":"All","limit":40,"q":"harbour"})"},
        {{}, QStringLiteral(" place "), R"({"asset_type":"place","limit":40})"},
        {{}, std::nullopt, R"({"limit":40})"},
    };
    for (const Case &row : cases) {
        CastFixture fixture;
        fixture.server.handlers[QStringLiteral("list_references")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"references": [{"id": "a"}, 3, {"id": "c"}]})");
        };
        run(fixture.editing->loadReferenceLibrary(row.query, row.type));
        EXPECT_EQ(JSONValue(fixture.server.calls.front().arguments), JSONValue::parse(row.sent)) << row.sent;
        const auto &library = fixture.projects->storyboardLibraryReferences();
        ASSERT_EQ(library.size(), 2u);
        // The 3 in the reply is not an object and is skipped, but positions count places in the
        // reply and not in the result. The second kept entry is therefore at 2, not 1.
        EXPECT_EQ(library[0].position, 0);
        EXPECT_EQ(library[1].position, 2);
    }

    CastFixture failing;
    // A card is put in first, so an empty library afterwards proves that the search cleared it.
    failing.projects->setStoryboardLibraryReferences({CastFixture::card()});
    failing.server.handlers[QStringLiteral("list_references")] = [](const StoryboardToolCall &) {
        // Here references is an object instead of a list, which must not be read as one entry.
        return jsonResult(R"({"references": {"id": "a"}})");
    };
    run(failing.editing->loadReferenceLibrary({}, std::nullopt));
    EXPECT_TRUE(failing.projects->storyboardLibraryReferences().empty());
    // The search before has emptied the library, so it is filled again to show that an error
    // result clears it too.
    failing.projects->setStoryboardLibraryReferences({CastFixture::card()});
    failing.server.handlers[QStringLiteral("list_references")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Search is down."), true);
    };
    run(failing.editing->loadReferenceLibrary({}, std::nullopt));
    EXPECT_TRUE(failing.projects->storyboardLibraryReferences().empty());
    EXPECT_EQ(failing.model->activityText(), QStringLiteral("Could not load the reference library: Search is down."));
}
