// The film world board: its readers of worlds and entries (shapes, identities, pictures, locks), the order of the
// worlds, and the board over a model whose workspace answers in process: the load's four steps in order for the scope
// it began with, a newer film that cancels the older load between steps, failures that leave what was read, and the
// two free actions whose receipts go only after they completed. Offscreen, the board as the person sees it.
#include "tests/films/FilmsTestSupport.h"

#include "Tessary/films/FilmBoard.h"
#include "Tessary/films/FilmBoardRules.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The text may be a raw string literal, so the cases below can hold JSON without escapes.
// QByteArray copies it up to the first NUL.
JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

// Keeps the list order, so one comparison of ids checks membership, order and duplicates together.
// Names and descriptions are not compared.
QStringList ids(const std::vector<FilmWorld> &worlds)
{
    QStringList made;
    for (const FilmWorld &world : worlds)
        made << world.id;
    return made;
}

} // namespace

// An array is taken as it is. In an object `items` wins over `rows`, but only when it holds an
// array, and no other key is looked at: `worlds` gives an empty list, not an error.
TEST(FilmBoardRules, WorldListsComeFromAnArrayRowsOrItemsAndAnythingElseIsEmpty)
{
    // Shared by the cases that wrap it in different ways, so each accepted shape has to give the
    // same two ids, w1 then w2.
    const char *two = R"([{"id": "w1", "name": "Harbour"}, {"id": "w2", "name": "Orchard"}])";
    struct Case {
        const char *label;
        // Owns its bytes because some cases are joined at run time; a plain pointer into such a
        // temporary would dangle after the initialiser.
        QByteArray resource;
        QStringList expected;
    };
    const Case cases[] = {
        {"an array", two, {"w1", "w2"}},
        {"rows", QByteArray(R"({"rows": )") + two + "}", {"w1", "w2"}},
        {"items", QByteArray(R"({"items": )") + two + "}", {"w1", "w2"}},
        {"items before rows", QByteArray(R"({"rows": [{"id": "r", "name": "R"}], "items": )") + two + "}", {"w1", "w2"}},
        {"items not an array falls back to rows", QByteArray(R"({"items": {"id": "x"}, "rows": )") + two + "}",
            {"w1", "w2"}},
        {"an object without either", R"({"worlds": [{"id": "w1", "name": "Harbour"}]})", {}},
        {"an empty object", "{}", {}},
        {"a string", R"("w1")", {}},
        {"null", "null", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(filmWorldsFrom(JSONValue::parse(c.resource))), c.expected);
    }
}

// Of the six elements three remain: w1, w3 and the numbered one. w2 has no name, one object has no
// id, and "w4" is not an object. A bad element is passed over and does not spoil the list.
TEST(FilmBoardRules, AWorldNeedsAnIdOrUnderscoreIdAndANameAndKeepsTheServicesOrder)
{
    const std::vector<FilmWorld> worlds = filmWorldsFrom(json(R"([
        {"id": "w1", "name": "Harbour", "description": "Boats"},
        {"id": "w2"},
        {"_id": "w3", "name": "Orchard", "description": null},
        {"name": "No id"},
        "w4",
        {"id": 12345, "_id": "ignored", "name": "Numbered"}])"));
    // Stops the test here when the count is wrong, since the lines below index into the vector.
    ASSERT_EQ(worlds.size(), 3u);
    EXPECT_EQ(worlds[0], (FilmWorld{"w1", "Harbour", "Boats"}));
    // `_id` stands in where `id` is missing, and a null description reads as empty text. In the
    // next element both keys are present and `id` wins.
    EXPECT_EQ(worlds[1], (FilmWorld{"w3", "Orchard", ""}));
    // An id in its plain form, whatever the locale: it is compared with the linked id and sent back.
    EXPECT_EQ(worlds[2].id, QStringLiteral("12345"));
}

// The choice comes before the check: the first of `current_url` and `canon_url` that gives a text
// is chosen, then its scheme must be https. With an http a.png and an https b.png the entry
// therefore has no picture, since a refused current one does not give way to the canon.
TEST(FilmBoardRules, EntryPicturesAreHttpsOnlyAndTheCurrentPictureDecidesWhenItGivesAText)
{
    struct Case {
        const char *label;
        const char *entry;
        // Empty means an entry without a picture. The entry itself must still be read, which the
        // loop asserts before it looks at the picture.
        std::optional<QString> image;
    };
    const Case cases[] = {
        {"current https", R"({"id": "e", "name": "A", "current_url": "https://cdn.example/a.png", "canon_url": "https://cdn.example/b.png"})",
            QStringLiteral("https://cdn.example/a.png")},
        {"current null takes the canon", R"({"id": "e", "name": "A", "current_url": null, "canon_url": "https://cdn.example/b.png"})",
            QStringLiteral("https://cdn.example/b.png")},
        {"current missing takes the canon", R"({"id": "e", "name": "A", "canon_url": "https://cdn.example/b.png"})",
            QStringLiteral("https://cdn.example/b.png")},
        {"current an object takes the canon", R"({"id": "e", "name": "A", "current_url": {}, "canon_url": "https://cdn.example/b.png"})",
            QStringLiteral("https://cdn.example/b.png")},
        {"plain http current drops the picture", R"({"id": "e", "name": "A", "current_url": "http://cdn.example/a.png", "canon_url": "https://cdn.example/b.png"})",
            std::nullopt},
        {"a local file is dropped", R"({"id": "e", "name": "A", "canon_url": "file:///etc/passwd"})", std::nullopt},
        {"inline data is dropped", R"({"id": "e", "name": "A", "current_url": "data:image/png;base64,AAAA"})", std::nullopt},
        {"a capital scheme is kept", R"({"id": "e", "name": "A", "current_url": "HTTPS://cdn.example/a.png"})",
            QStringLiteral("https://cdn.example/a.png")},
        {"none", R"({"id": "e", "name": "A"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<FilmWorldEntity> entity = FilmWorldEntity::fromJSON(json(c.entry));
        ASSERT_TRUE(entity.has_value());
        EXPECT_EQ(entity->image ? std::optional<QString>(entity->image->toString()) : std::nullopt, c.image);
    }
}

// e1, e2 and e5 remain; the others lack an id, a name or both. `locked` counts only as the JSON
// value true, so the text "true" on e2 and the number 1 on e5 both leave the entry unlocked.
TEST(FilmBoardRules, AnEntryNeedsItsIdentityAndIsLockedOnlyByTheValueTrue)
{
    const std::vector<FilmWorldEntity> entries = filmWorldEntitiesFrom(json(R"({"items": [
        {"id": "e1", "name": "Ada", "kind": "character", "description": "The keeper", "locked": true},
        {"_id": "e2", "name": "Lamp", "locked": "true"},
        {"name": "No id"},
        {"id": "e4"},
        {},
        {"id": "e5", "name": "Pier", "locked": 1}]})"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, QStringLiteral("e1"));
    EXPECT_EQ(entries[0].kind, QStringLiteral("character"));
    EXPECT_TRUE(entries[0].locked);
    EXPECT_EQ(entries[1].id, QStringLiteral("e2"));
    // A missing kind is empty text and does not cost the entry its place.
    EXPECT_EQ(entries[1].kind, QString());
    EXPECT_FALSE(entries[1].locked);
    // Index 2 is e5, not e4, because the three incomplete entries before it were left out.
    EXPECT_FALSE(entries[2].locked);
}

// Only the linked world moves. With c linked, a, b, c, d becomes c, a, b, d: a stable move to the
// front, not a sort or a swap with the first.
TEST(FilmBoardRules, TheLinkedWorldComesFirstAndTheOthersKeepTheirOrder)
{
    const std::vector<FilmWorld> worlds{{"a", "A", ""}, {"b", "B", ""}, {"c", "C", ""}, {"d", "D", ""}};
    EXPECT_EQ(ids(worldsLinkedFirst(worlds, QStringLiteral("c"))), (QStringList{"c", "a", "b", "d"}));
    EXPECT_EQ(ids(worldsLinkedFirst(worlds, std::nullopt)), (QStringList{"a", "b", "c", "d"}));
    // An id that is not in the list leaves the order alone, and the lookup after it answers null
    // instead of some other world. Callers have to check that pointer.
    EXPECT_EQ(ids(worldsLinkedFirst(worlds, QStringLiteral("z"))), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(linkedFilmWorld(worlds, QStringLiteral("z")), nullptr);

    struct Case {
        const char *label;
        const char *settings;
        // An empty text counts as no link, the same as null or a missing key, so callers have one
        // unlinked state to test for. A number becomes its plain digits, in the same form as the
        // ids of the worlds.
        std::optional<QString> linked;
    };
    const Case cases[] = {
        {"a text", R"({"metadata": {"film_world_id": "w2"}})", QStringLiteral("w2")},
        {"a number in its plain form", R"({"metadata": {"film_world_id": 12345}})", QStringLiteral("12345")},
        {"an empty text", R"({"metadata": {"film_world_id": ""}})", std::nullopt},
        {"null", R"({"metadata": {"film_world_id": null}})", std::nullopt},
        {"missing", R"({"metadata": {}})", std::nullopt},
        {"metadata not an object", R"({"metadata": "w2"})", std::nullopt},
        {"settings not an object", R"(["w2"])", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(linkedFilmWorldID(json(c.settings)), c.linked);
    }
}

namespace {

// The films fixture whose workspace serves one film's thread ("th-<storyboard>") and its production documents from
// `settings`, `worlds` and `boards` (the entries of each world), and runs the two free actions: a completed link
// links the film, a completed creation adds a world. `turnStatus` says how a turn ends.
struct BoardFixture : FilmsFixture {
    // The handlers capture `this` and read the members when a call arrives, so a test changes the
    // next answer by setting a member. The fixture must stay where it was built, and the boards
    // made on its model are declared after it so that they go first.
    BoardFixture()
    {
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &call) {
            // Recorded before the branch below, so an ensure that gives no thread is counted too.
            ensuredFor.append(call.arguments.at(QStringLiteral("storyboard_id")).plainText().value_or(QString()));
            // Well-formed JSON with the thread id left out: the call succeeds, but the load cannot
            // use what it says.
            if (ensureWithoutThread)
                return jsonResult(R"({"storyboard_id": "sb-1"})");
            // The thread follows from the storyboard asked for, sb-2 giving th-sb-2, so a test can
            // tell from the thread which film's load set it.
            return textResult(QStringLiteral(R"({"thread_id": "th-%1"})").arg(ensuredFor.back()));
        };
        server.handlers[QStringLiteral("storychat_read_production")] = [this](const StoryboardToolCall &call) {
            const QString resource = call.arguments.at(QStringLiteral("resource")).asString().value_or(QString());
            // Noted before a failure is answered, so `reads` holds the steps that were asked for,
            // not just those that worked.
            reads.append(resource);
            if (failing == resource)
                return textResult(QStringLiteral(R"({"error": "INTERNAL", "detail": "The worlds are unavailable."})"), true);
            QByteArray document;
            if (resource == u"project_settings") {
                document = settings;
            } else if (resource == u"film_worlds") {
                document = worlds;
            } else if (resource == u"film_board") {
                const QString id = call.arguments.at(QStringLiteral("id")).plainText().value_or(QString());
                boardIDs.append(id);
                // A world without an entry in `boards` has an empty list, not an error. A world
                // made during a test depends on this once it is linked.
                document = boards.value(id, "[]");
            }
            // The document travels as a string inside the page, JSON within JSON. QJsonDocument
            // escapes its quotes, which pasting the text in by hand would not do.
            QJsonObject page{{"content", QString::fromUtf8(document)}, {"version", "1"}};
            return textResult(QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact)));
        };
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &call) {
            // The two actions require different parameters: the link a `film_world_id`, the
            // creation a `name`. The schema given back names just the one that belongs to the
            // action asked about.
            const bool link = call.arguments.at(QStringLiteral("action")).asString() == QStringLiteral("film_world_link");
            return textResult(QStringLiteral(R"({"available": true, "input_schema": {"type": "object",
                "properties": {"%1": {"type": "string"}}, "required": ["%1"]}})")
                    .arg(link ? QStringLiteral("film_world_id") : QStringLiteral("name")));
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &call) {
            // Taken while the request is being answered, before the board can know the outcome.
            // This is what shows that the receipt was written ahead of the request and not after
            // it.
            receiptsWhenSent = freeActionReceiptKeys(standardDefaults());
            // Has to be stored before a turn is asked about, because the status handler applies
            // the last element of this list.
            sentActions.push_back(call.arguments);
            return jsonResult(R"({"turn_id": "41"})");
        };
        server.handlers[QStringLiteral("storychat_turn_status")] = [this](const StoryboardToolCall &) {
            // The change takes effect when the turn is reported completed, not when the action is
            // sent, so a failed turn leaves `settings` and `worlds` as they were. Each completed
            // answer applies the action once more; asked twice, a creation would add two worlds.
            if (turnStatus.contains(QLatin1String("\"completed\"")))
                apply(sentActions.back());
            return textResult(turnStatus);
        };
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"success\": true}"})");
        };
    }

    // What a completed action changes on the service.
    void apply(const JSONValue::Object &arguments)
    {
        const JSONValue &parameters = arguments.at(QStringLiteral("parameters"));
        if (arguments.at(QStringLiteral("action")).asString() == QStringLiteral("film_world_link")) {
            // Replaces the whole settings document, so other metadata a test had put there is gone
            // after a link.
            settings = QByteArray(R"({"metadata": {"film_world_id": ")")
                + parameters["film_world_id"].asString().value_or(QString()).toUtf8() + "\"}}";
        } else {
            // Cuts the closing bracket to append before it, so `worlds` must be a bare array that
            // ends in ']'. From "[]" one character is left and no comma is added; from a filled
            // list more is left and the comma is needed. The name goes in as it stands, so test
            // names must hold no quotes or backslashes.
            QByteArray list = worlds;
            list.chop(1);
            worlds = list + (list.size() > 1 ? "," : "") + R"({"id": "new", "name": ")"
                + parameters["name"].asString().value_or(QString()).toUtf8() + "\"}]";
        }
    }

    // The receipt key of an action on the thread of "sb-1".
    [[nodiscard]] QString receiptKey(const char *action) const
    {
        // The key joins the action, the thread, the account scope and a fixed "film". The link and
        // the creation therefore have separate receipts on the same thread.
        return SceneFreeAction::receiptKey(QString::fromLatin1(action), QStringLiteral("th-sb-1"),
            hub->accountScope().value_or(QString()), QStringLiteral("film"));
    }

    // Runs the load to its end, so the checks after it see a settled board. A test that needs a
    // load still under way calls start() instead.
    void loadBoard(FilmBoard &board) { run(board.load()); }

    // Unlinked unless a test says otherwise.
    QByteArray settings = R"({"metadata": {}})";
    // w2 stands in the middle, so a link to it visibly changes the order. As a bare array it also
    // suits the appending in `apply`.
    QByteArray worlds = R"([{"id": "w1", "name": "Harbour", "description": "Boats and gulls"},
        {"id": "w2", "name": "Orchard"}, {"id": "w3", "name": "Old Town"}])";
    // Only w2 has entries. The second pairs an http current picture with an https canon one, which
    // must leave it without a picture.
    QMap<QString, QByteArray> boards{{QStringLiteral("w2"),
        R"({"rows": [{"id": "e1", "name": "Ada", "kind": "character", "locked": true,
            "current_url": "https://cdn.example/ada.png"},
            {"id": "e2", "name": "Lamp", "kind": "prop", "current_url": "http://cdn.example/lamp.png",
            "canon_url": "https://cdn.example/lamp-canon.png"}]})"}};
    bool ensureWithoutThread = false;
    // The resource whose read is answered with an error; reads of other resources go on working.
    QString failing;
    QStringList ensuredFor;
    // Grows over all loads of the fixture, repeats included. Tests clear it to see what one later
    // load asked for.
    QStringList reads;
    QStringList boardIDs;
    QString turnStatus = QStringLiteral(R"({"status": "completed"})");
    // The receipt keys as they stood during the latest action request, overwritten by the next
    // one.
    QStringList receiptsWhenSent;
    std::vector<JSONValue::Object> sentActions;
};

} // namespace

TEST(FilmBoard, ALoadReadsTheThreadSettingsWorldsAndTheLinkedWorldsEntriesInThatOrder)
{
    BoardFixture f;
    // The extra `style` key shows that the link is found beside other metadata.
    f.settings = R"({"metadata": {"film_world_id": "w2", "style": "noir"}})";
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(board);

    // One ensure for the whole load: the reads after it do not ask for the thread again.
    EXPECT_EQ(f.ensuredFor, QStringList{QStringLiteral("sb-1")});
    // The entries come last because the id they are read with is known only from the settings.
    EXPECT_EQ(f.reads, (QStringList{"project_settings", "film_worlds", "film_board"}));
    EXPECT_EQ(f.boardIDs, QStringList{QStringLiteral("w2")});
    EXPECT_EQ(board.thread(), QStringLiteral("th-sb-1"));
    EXPECT_TRUE(board.loaded());
    EXPECT_FALSE(board.loading());
    EXPECT_FALSE(board.failure().has_value());
    EXPECT_EQ(board.linkedWorldID(), QStringLiteral("w2"));
    // Asserted because the next line dereferences it; the pointer is null when the linked id is
    // not in the list.
    ASSERT_NE(board.linkedWorld(), nullptr);
    EXPECT_EQ(board.linkedWorld()->name, QStringLiteral("Orchard"));
    EXPECT_EQ(ids(board.shownWorlds()), (QStringList{"w2", "w1", "w3"}));
    ASSERT_EQ(board.entities().size(), 2u);
    EXPECT_EQ(board.entities()[0].image, QUrl(QStringLiteral("https://cdn.example/ada.png")));
    // A plain-http current picture is dropped, and the canon one is not consulted.
    EXPECT_FALSE(board.entities()[1].image.has_value());
}

TEST(FilmBoard, AFilmWithoutAWorldReadsNoEntriesAndALinkedIdOutsideTheListStillReadsThem)
{
    BoardFixture f;
    FilmBoard unlinked(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(unlinked);
    // Without a link there is no id to read entries with, so the load ends after two reads and
    // does not ask for a board.
    EXPECT_EQ(f.reads, (QStringList{"project_settings", "film_worlds"}));
    EXPECT_FALSE(unlinked.linkedWorldID().has_value());
    EXPECT_EQ(ids(unlinked.shownWorlds()), (QStringList{"w1", "w2", "w3"}));

    // The fixture serves a second board next, and its reads are to be counted alone.
    f.reads.clear();
    f.settings = R"({"metadata": {"film_world_id": "w9"}})";
    f.boards.insert(QStringLiteral("w9"), R"([{"id": "e9", "name": "Gull"}])");
    FilmBoard elsewhere(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(elsewhere);
    EXPECT_EQ(f.reads, (QStringList{"project_settings", "film_worlds", "film_board"}));
    // The id is set while the world is null: the entries are read by the id, not through the list.
    // Code that shows the linked world must allow for an id without a world.
    EXPECT_EQ(elsewhere.linkedWorld(), nullptr);
    EXPECT_EQ(ids(elsewhere.shownWorlds()), (QStringList{"w1", "w2", "w3"}));
    ASSERT_EQ(elsewhere.entities().size(), 1u);
    EXPECT_EQ(elsewhere.entities()[0].name, QStringLiteral("Gull"));
}

TEST(FilmBoard, ANewerFilmCancelsTheOlderLoadBetweenStepsAndOnlyTheNewerOneIsShown)
{
    BoardFixture f;
    f.settings = R"({"metadata": {"film_world_id": "w2"}})";
    // A held call does its work only when released. That is why two calls can be in flight below
    // while `reads` grows by one for each release.
    f.held = {QStringLiteral("storychat_read_production")};
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    board.start();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(board.loading());
    // The thread is set as soon as its step is done, before the settings have been answered.
    EXPECT_EQ(board.thread(), QStringLiteral("th-sb-1"));

    // The film changes while the first load waits for its settings: a second load starts.
    board.setStoryboardID(QStringLiteral("sb-2"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 2; }));
    // The first load's answer arrives after it was cancelled: it reads nothing more and changes nothing.
    f.releaseNext();
    // A fixed wait, as there is no condition to wait for: it gives the cancelled load time to send
    // a further read if it wrongly went on.
    QTest::qWait(30);
    EXPECT_EQ(f.reads, (QStringList{"project_settings"}));
    EXPECT_EQ(f.inFlight, 1);
    // The flag now belongs to the second load. Were the cancelled one to clear it on its way out,
    // the board would look idle while a load is still running.
    EXPECT_TRUE(board.loading());
    EXPECT_FALSE(board.loaded());

    // Emptied before the release, so that the worlds and entries reads that follow are answered at
    // once.
    f.held.clear();
    f.releaseNext();
    ASSERT_TRUE(waitUntil([&] { return board.loaded(); }));
    EXPECT_EQ(f.ensuredFor, (QStringList{"sb-1", "sb-2"}));
    // Two settings reads, one for each load, but one of the worlds and one of the entries: the
    // older load stopped after its first read.
    EXPECT_EQ(f.reads, (QStringList{"project_settings", "project_settings", "film_worlds", "film_board"}));
    EXPECT_EQ(board.thread(), QStringLiteral("th-sb-2"));
    EXPECT_FALSE(board.loading());
}

TEST(FilmBoard, AFailedStepShowsItsMessageAndKeepsWhatWasRead)
{
    BoardFixture f;
    f.ensureWithoutThread = true;
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(board);
    // The missing thread id ends the load at its first step, with a message and no reads, and the
    // board is no longer loading.
    EXPECT_EQ(board.failure(), QStringLiteral("The server's answer could not be read."));
    EXPECT_FALSE(board.loaded());
    EXPECT_FALSE(board.loading());
    EXPECT_TRUE(f.reads.isEmpty());

    // A later load that works clears the message; one whose worlds read fails keeps the board it had.
    f.ensureWithoutThread = false;
    FilmBoard loaded(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(loaded);
    ASSERT_TRUE(loaded.loaded());
    // Fails the second read, so the settings have already been read again when the load stops.
    f.failing = QStringLiteral("film_worlds");
    f.loadBoard(loaded);
    ASSERT_TRUE(loaded.failure().has_value());
    EXPECT_TRUE(loaded.failure()->contains(QStringLiteral("The worlds are unavailable."))) << loaded.failure()->toStdString();
    // `loaded` tells that the board has something to show, not that its latest load worked; it can
    // be true together with a failure.
    EXPECT_TRUE(loaded.loaded());
    EXPECT_FALSE(loaded.loading());
    EXPECT_EQ(loaded.worlds().size(), 3u);
    // Here the shown failure is the load's own. After a failed action the same accessor gives the
    // action's message.
    EXPECT_EQ(loaded.shownFailure(), loaded.failure());
}

TEST(FilmBoard, SignedOutTheBoardLoadsAndSendsNothing)
{
    BoardFixture f;
    // The account goes before the board is made, so no part of the load runs signed in.
    f.model->library().setConnectedAccount(f.workspaceProvider(), std::nullopt);
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(board);
    EXPECT_FALSE(board.loading());
    EXPECT_FALSE(board.loaded());
    // Being signed out is a quiet state, not a failure, and the thread is not asked for either.
    EXPECT_FALSE(board.failure().has_value());
    EXPECT_TRUE(f.server.calls.empty());
}

TEST(FilmBoard, ACompletedLinkDropsItsReceiptAndReloadsWithTheWorldFirst)
{
    BoardFixture f;
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(board);
    f.reads.clear();
    // A copy, so the world handed to link() does not depend on the board's list, which the reload
    // inside the same call reads anew.
    const FilmWorld orchard = board.worlds()[1];
    ASSERT_TRUE(run(board.link(orchard)));

    ASSERT_EQ(f.sentActions.size(), 1u);
    EXPECT_EQ(f.sentActions[0].at(QStringLiteral("action")).asString(), QStringLiteral("film_world_link"));
    // The action goes out on the thread the load ensured, so a board has to be loaded before it
    // can link.
    EXPECT_EQ(f.sentActions[0].at(QStringLiteral("thread_id")).plainText(), QStringLiteral("th-sb-1"));
    EXPECT_EQ(JSONValue(f.sentActions[0].at(QStringLiteral("parameters"))).serialized(),
        QByteArray(R"({"film_world_id":"w2"})"));
    // The receipt was there when the request went out, and is gone after the completion.
    EXPECT_EQ(f.receiptsWhenSent, QStringList{f.receiptKey("film_world_link")});
    EXPECT_TRUE(freeActionReceiptKeys(f.standardDefaults()).isEmpty());
    // The board was read again and shows the link as the service has it now.
    EXPECT_EQ(f.reads, (QStringList{"project_settings", "film_worlds", "film_board"}));
    EXPECT_EQ(ids(board.shownWorlds()), (QStringList{"w2", "w1", "w3"}));
    EXPECT_EQ(board.entities().size(), 2u);
    EXPECT_FALSE(board.busy());
}

TEST(FilmBoard, AFailedActionKeepsItsReceiptShowsItsMessageAndReadsNothingAgain)
{
    BoardFixture f;
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(board);
    f.reads.clear();
    // The request itself still succeeds; it is the turn that ends badly. The handler then applies
    // nothing, so the world stays unlinked on the service too.
    f.turnStatus = QStringLiteral(R"({"status": "failed", "error": "This world is archived."})");
    EXPECT_FALSE(run(board.link(board.worlds()[0])));
    // The outcome is what decides: a completed action drops its receipt, a failed one leaves it in
    // the defaults.
    EXPECT_TRUE(f.standardDefaults().contains(f.receiptKey("film_world_link")));
    EXPECT_TRUE(f.reads.isEmpty());
    ASSERT_TRUE(board.shownFailure().has_value());
    EXPECT_TRUE(board.shownFailure()->contains(QStringLiteral("This world is archived."))) << board.shownFailure()->toStdString();
    EXPECT_FALSE(board.linkedWorldID().has_value());

    // A creation the same way: the name stays with the view (no worldCreated), the receipt stays.
    QSignalSpy created(&board, &FilmBoard::worldCreated);
    EXPECT_FALSE(run(board.createWorld(QStringLiteral("Pier"))));
    EXPECT_EQ(created.size(), 0);
    EXPECT_TRUE(f.standardDefaults().contains(f.receiptKey("film_world_save")));
}

TEST(FilmBoard, ACreationSendsTheTrimmedNameAndABlankOneSendsNothing)
{
    BoardFixture f;
    FilmBoard board(*f.model, QStringLiteral("sb-1"));
    f.loadBoard(board);
    // White space is trimmed before the check, so spaces, tabs and line breaks alone make a blank
    // name.
    EXPECT_FALSE(board.canCreateWorld(QStringLiteral(" \n\t ")));
    EXPECT_FALSE(run(board.createWorld(QStringLiteral(" \n\t "))));
    EXPECT_TRUE(f.sentActions.empty());

    QSignalSpy created(&board, &FilmBoard::worldCreated);
    ASSERT_TRUE(run(board.createWorld(QStringLiteral("  Pier at Night \n"))));
    ASSERT_EQ(f.sentActions.size(), 1u);
    EXPECT_EQ(f.sentActions[0].at(QStringLiteral("action")).asString(), QStringLiteral("film_world_save"));
    // Only the ends are trimmed; the spaces within "Pier at Night" stay.
    EXPECT_EQ(JSONValue(f.sentActions[0].at(QStringLiteral("parameters"))).serialized(),
        QByteArray(R"({"name":"Pier at Night"})"));
    EXPECT_EQ(created.size(), 1);
    EXPECT_TRUE(freeActionReceiptKeys(f.standardDefaults()).isEmpty());
    // "new" appears because the completed creation reloads the board, and it comes last, where the
    // service put it.
    EXPECT_EQ(ids(board.worlds()), (QStringList{"w1", "w2", "w3", "new"}));
}

TEST(FilmBoardView, ALinkedBoardShowsItsWorldFirstAndTheEntriesInsteadOfTheNewWorldRow)
{
    BoardFixture f;
    f.settings = R"({"metadata": {"film_world_id": "w2"}})";
    FilmBoardView view(*f.model, QStringLiteral("sb-1"));
    view.resize(900, 760);
    // Needed for the checks below: isVisible() is false for a child as long as its window is not
    // shown.
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.board().loaded(); }));

    const StepSummaryBarModel &bar = view.bar()->model();
    ASSERT_NE(bar.field(QStringLiteral("world")), nullptr);
    EXPECT_EQ(bar.field(QStringLiteral("world"))->value, QStringLiteral("Orchard"));
    EXPECT_EQ(bar.field(QStringLiteral("entries"))->value, QStringLiteral("2"));
    const QList<FilmWorldCard *> cards = view.worldCards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->world().id, QStringLiteral("w2"));
    EXPECT_TRUE(cards[0]->isLinked());
    EXPECT_EQ(cards[0]->statusLabel()->text(), QStringLiteral("Linked"));
    EXPECT_EQ(cards[0]->countLabel()->text(), QStringLiteral("2 entries"));
    // Once a film has its world no card offers a link, the unlinked ones included.
    for (FilmWorldCard *card : cards) {
        EXPECT_FALSE(card->linkButton()->isVisible());
    }
    EXPECT_EQ(cards[1]->statusLabel()->text(), QStringLiteral("Not linked"));
    EXPECT_FALSE(view.newWorldRow()->isVisible());
    EXPECT_TRUE(view.entriesBlock()->isVisible());
    EXPECT_EQ(view.entriesHeading()->text(), QStringLiteral("In Orchard"));
    ASSERT_EQ(view.entityCards().size(), 2);
    // Ada is locked and Lamp is not, so one lock label shows and the other stays hidden.
    EXPECT_TRUE(view.entityCards()[0]->lockLabel()->isVisible());
    EXPECT_FALSE(view.entityCards()[1]->lockLabel()->isVisible());
    EXPECT_FALSE(view.failureLabel()->isVisible());
    saveUiScreenshot(view, QStringLiteral("FilmBoardView-linked"));
}

TEST(FilmBoardView, AnUnlinkedBoardOffersEveryWorldAndMakesAWorldFromTheButtonAlone)
{
    BoardFixture f;
    f.worlds = "[]";
    FilmBoardView view(*f.model, QStringLiteral("sb-1"));
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.board().loaded(); }));
    EXPECT_EQ(view.bar()->model().field(QStringLiteral("world"))->value, QStringLiteral("not linked"));
    EXPECT_EQ(view.bar()->model().field(QStringLiteral("entries"))->value, QStringLiteral("0"));
    EXPECT_TRUE(view.noWorldsLabel()->isVisible());
    EXPECT_TRUE(view.newWorldRow()->isVisible());
    EXPECT_FALSE(view.entriesBlock()->isVisible());
    // The field is still empty, and the button follows the same rule as a blank name: nothing to
    // create.
    EXPECT_FALSE(view.createWorldButton()->isEnabled());

    view.newWorldField()->setFocus();
    QTest::keyClicks(view.newWorldField(), QStringLiteral("  Pier "));
    EXPECT_TRUE(view.createWorldButton()->isEnabled());
    // Return ends the editing and sends nothing.
    QTest::keyClick(view.newWorldField(), Qt::Key_Return);
    // Gives a request wrongly started by Return the time to arrive before the list is checked.
    QTest::qWait(20);
    EXPECT_TRUE(f.sentActions.empty());

    view.createWorldButton()->click();
    // The card comes from the reload after the creation, so this waits for the whole chain, not
    // just for the action.
    ASSERT_TRUE(waitUntil([&] { return view.worldCards().size() == 1; }));
    EXPECT_EQ(view.newWorldField()->text(), QString());
    // Typed as "  Pier ", shown as "Pier": the name was trimmed before it was sent.
    EXPECT_EQ(view.worldCards()[0]->world().name, QStringLiteral("Pier"));
    EXPECT_TRUE(view.worldCards()[0]->linkButton()->isVisible());

    // Linking it: the card is marked, its button goes, the entries replace the new-world row.
    view.worldCards()[0]->linkButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.board().linkedWorldID() == QStringLiteral("new"); }));
    // A wait of its own, since the linked id is read two steps before the entries and may be known
    // earlier.
    ASSERT_TRUE(waitUntil([&] { return view.entriesBlock()->isVisible(); }));
    EXPECT_TRUE(view.worldCards()[0]->isLinked());
    EXPECT_FALSE(view.worldCards()[0]->linkButton()->isVisible());
    EXPECT_FALSE(view.newWorldRow()->isVisible());
    // The new world has no entry in `boards`, so its list is read as empty and the label stands in
    // its place.
    EXPECT_TRUE(view.noEntriesLabel()->isVisible());
}
