// Hiding, favourites and deletions against a scripted workspace on the test clock: which favourite state wins, the
// marks kept in the standard settings across a restart, the 6 s deletion with its undo, a failed deletion bringing
// the piece back, the quit sending what still waits and the next launch sending what the quit could not; the label of
// the delete action; the workspace questions (connecting, reconnection, confirmation argument).
#include "tests/library/core/LibrarySyncTestSupport.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// Stands for a signed-in run whose workspace answers both tools with success, so a test scripts
// just the failure it is about. The base is built before `actions`, which matters because
// attaching needs the model the base holds.
struct LibraryActionsFixture : LibrarySyncFixture {
    // A shorter list plays a workspace that does not offer a tool. The names must be string
    // literals or otherwise outlive the constructor, since only the pointers travel.
    explicit LibraryActionsFixture(std::vector<const char *> workspaceTools = {"favorite_media", "delete_media"})
        : LibrarySyncFixture(libraryTestConfiguration(), true)
        , actions(LibraryActions::attach(*model))
    {
        connectBoards(std::move(workspaceTools));
        signIn("acct-1");
        storeWorkspaceKey();
        answer("favorite_media", R"({"ok":true})");
        answer("delete_media", R"({"deleted":true})");
    }

    // The text is copied into the handler, so the pointer need not outlive the call. Assigning
    // replaces the tool's former handler, which lets a test switch from a lost reply to a good one
    // midway. With `isError` the service has answered and refused, which differs from
    // `loseReplies`, where its decision stays unknown.
    void answer(const char *tool, const char *json, bool isError = false)
    {
        server.handlers[QString::fromLatin1(tool)] = [json = QString::fromUtf8(json), isError](const auto &) {
            return textResult(json, isError);
        };
    }
    // The handler throws instead of returning, but the call still counts as sent: the tests read
    // one sent call after a lost reply.
    void loseReplies(const char *tool)
    {
        server.handlers[QString::fromLatin1(tool)] = [](const auto &) -> MCPCallResult {
            throw MCPClientError::connectionLost(QStringLiteral("reply lost"));
        };
    }

    // Moves the test clock, then lets the woken work run through one pass of the event queue. A
    // call that needs further passes may not have arrived yet, so tests that expect one follow up
    // with `waitUntil`.
    void advance(std::chrono::milliseconds by)
    {
        sleeper->advance(by);
        QCoreApplication::processEvents();
    }

    // Reads the mark from the library by key, so any piece value with the same key gives the same
    // answer.
    [[nodiscard]] bool hidden(const GeneratedAsset &asset) const
    {
        return model->library().hiddenAssetKeys().contains(assetKey(asset));
    }

    // Keeps the order of the calls, so one comparison with a list checks the number, the order and
    // the content of what was sent. Comparing parsed values keeps the spacing of the expected text
    // out of it.
    [[nodiscard]] std::vector<JSONValue> sentArguments(const char *tool) const
    {
        std::vector<JSONValue> sent;
        for (const StoryboardToolCall &call : server.calls) {
            if (call.name == QLatin1String(tool))
                sent.emplace_back(call.arguments);
        }
        return sent;
    }

    // Comes from attaching to the fixture's model and is not deleted here; it is meant for use
    // within the fixture's life.
    LibraryActions *actions;
};

// The service's id becomes the key of the piece, so two calls with the same id give pieces that
// share their marks. `favorite` has three states: true, false, and unset for a service that said
// nothing, in which case the stored mark decides.
GeneratedAsset remotePiece(const char *remoteID, std::optional<bool> favorite = std::nullopt)
{
    GeneratedAsset asset = keptAsset(libraryID(kWorkspaceProvider), "piece");
    asset.remoteID = QString::fromLatin1(remoteID);
    asset.favorite = favorite;
    return asset;
}

GeneratedAsset localPiece()
{
    return keptAsset(std::nullopt, "local piece");
}

// Sorted because the marks are held as sets, whose order is not fixed. A missing key reads as an
// empty list.
QStringList storedList(const Defaults &defaults, const char *key)
{
    QStringList list = defaults.value(QString::fromLatin1(key)).toStringList();
    list.sort();
    return list;
}

} // namespace

// The three sources are set against each other: "m-flagged" has the flag without a mark,
// "m-unflagged" a mark against a false flag, and "m-plain" a mark and no flag. Reading true,
// false, true shows that a flag beats the mark in both directions and that the mark counts only
// where no flag is given.
TEST(LibraryFavorites, ARunsOwnChoiceWinsOverThePiecesFlagWhichWinsOverTheStoredMark)
{
    LibraryActionsFixture fixture;
    const GeneratedAsset flagged = remotePiece("m-flagged", true);
    const GeneratedAsset unflagged = remotePiece("m-unflagged", false);
    const GeneratedAsset plain = remotePiece("m-plain");
    // Written straight to the library, so no override exists yet and the service hears nothing;
    // the list of sent calls below depends on that.
    fixture.model->library().setFavoriteAssetKeys({QStringLiteral("m-unflagged"), QStringLiteral("m-plain")});
    EXPECT_TRUE(fixture.actions->isFavorite(flagged));
    EXPECT_FALSE(fixture.actions->isFavorite(unflagged));
    EXPECT_TRUE(fixture.actions->isFavorite(plain));

    // A flagged piece whose key was never marked: the toggle un-favours it and removes a key that was not there.
    fixture.actions->toggleFavorite(flagged);
    EXPECT_FALSE(fixture.actions->isFavorite(flagged));
    // The override has to be kept as false, not erased: without it the piece's own true flag would
    // decide again and the toggle would appear to do nothing.
    EXPECT_EQ(fixture.actions->favoriteOverrides().at(QStringLiteral("m-flagged")), false);
    EXPECT_FALSE(fixture.model->library().favoriteAssetKeys().contains(QStringLiteral("m-flagged")));

    // Two toggles in a row: the state reads as before, and the key is marked (and stored) exactly when favourite.
    for (const GeneratedAsset &asset : {unflagged, plain, localPiece()}) {
        // Traced for "m-unflagged": it starts as no favourite although its key is marked. The
        // first toggle makes it a favourite, the second takes that back and removes the key, so
        // mark and state agree from then on. "m-plain" goes the other way, from true to false and
        // back to true.
        const bool before = fixture.actions->isFavorite(asset);
        fixture.actions->toggleFavorite(asset);
        EXPECT_EQ(fixture.actions->isFavorite(asset), !before);
        fixture.actions->toggleFavorite(asset);
        EXPECT_EQ(fixture.actions->isFavorite(asset), before);
        EXPECT_EQ(fixture.model->library().favoriteAssetKeys().contains(assetKey(asset)), before);
        EXPECT_EQ(storedList(*fixture.environment.standardDefaults, "library.favorites").contains(assetKey(asset)), before);
    }

    // Each toggle of a service piece told the service; the local piece's never left this computer.
    EXPECT_EQ(fixture.sentArguments("favorite_media"),
        (std::vector<JSONValue>{JSONValue::parse(R"({"favorite":false,"media_id":"m-flagged"})"),
            JSONValue::parse(R"({"favorite":true,"media_id":"m-unflagged"})"),
            JSONValue::parse(R"({"favorite":false,"media_id":"m-unflagged"})"),
            JSONValue::parse(R"({"favorite":false,"media_id":"m-plain"})"),
            JSONValue::parse(R"({"favorite":true,"media_id":"m-plain"})")}));
    // Read from the first toggle: it carries no time limit and is not repeated when the connection
    // is lost.
    EXPECT_FALSE(fixture.server.calls.front().timeout);
    EXPECT_FALSE(fixture.server.calls.front().retryOnLostConnection);
}

TEST(LibraryFavorites, TheServiceIsToldOnlyWhenItListsTheToolAndItsAnswerChangesNothing)
{
    LibraryActionsFixture unlisted({"delete_media"});
    unlisted.actions->toggleFavorite(remotePiece("m-1"));
    EXPECT_EQ(unlisted.sent("favorite_media"), 0);
    // A newly built piece with the same id finds the choice, since the override is looked up by
    // key and not by object.
    EXPECT_TRUE(unlisted.actions->isFavorite(remotePiece("m-1")));

    // A lost reply and a refusal end alike: the favourite stays set. A failed deletion, in
    // contrast, is taken back.
    for (const bool lost : {false, true}) {
        LibraryActionsFixture fixture;
        if (lost)
            fixture.loseReplies("favorite_media");
        else
            fixture.answer("favorite_media", "No such media", true);
        fixture.actions->toggleFavorite(remotePiece("m-1"));
        ASSERT_TRUE(waitUntil([&] { return fixture.sent("favorite_media") == 1; }));
        // The call is counted before its answer has been dealt with. This extra pass gives the
        // answer a chance to arrive, so the checks below read the state after the failure and not
        // just before it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(fixture.actions->isFavorite(remotePiece("m-1")));
        EXPECT_TRUE(fixture.model->library().favoriteAssetKeys().contains(QStringLiteral("m-1")));
    }
}

TEST(LibraryHidden, TheMarksSurviveARestartAndAnUnreadableStoredListIsEmpty)
{
    const GeneratedAsset remote = remotePiece("m-hidden");
    const GeneratedAsset local = localPiece();
    LibraryActionsFixture fixture;
    fixture.actions->setHidden(remote, true);
    fixture.actions->setHidden(local, true);
    fixture.actions->toggleFavorite(local);
    // A piece without a service id is marked under its own id, in upper case and without braces.
    // The restart finds the piece by this exact text, so a change of its form would orphan the
    // marks already stored.
    const QString localKey = local.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(assetKey(local), localKey);
    // The order is that of a case-sensitive sort: digits and upper-case hex letters come before
    // the "m" of "m-hidden".
    EXPECT_EQ(storedList(*fixture.environment.standardDefaults, "library.hidden"),
        (QStringList{localKey, QStringLiteral("m-hidden")}));

    {
        // The next launch reads both sets back; the overrides of this run are gone.
        const auto restarted = fixture.makeModel();
        EXPECT_EQ(restarted->library().hiddenAssetKeys(), (QSet<QString>{localKey, QStringLiteral("m-hidden")}));
        EXPECT_EQ(restarted->library().favoriteAssetKeys(), QSet<QString>{localKey});
    }
    fixture.actions->setHidden(remote, false);
    EXPECT_EQ(storedList(*fixture.environment.standardDefaults, "library.hidden"), QStringList{localKey});

    // A number, a map and a list mixing text with a number. Qt would convert the last one to "a"
    // and "2", so the empty result asked for below means that one wrong element discards the whole
    // list instead of part of it being kept.
    const QVariant unreadable[] = {QVariant(5), QVariant(QVariantMap{{QStringLiteral("a"), 1}}),
        QVariant(QVariantList{QStringLiteral("a"), 2})};
    for (const QVariant &value : unreadable) {
        SCOPED_TRACE(value.typeName());
        // Both keys are overwritten before the new model is made, because the marks are read when
        // a model starts.
        fixture.environment.standardDefaults->setValue(QStringLiteral("library.hidden"), value);
        fixture.environment.standardDefaults->setValue(QStringLiteral("library.favorites"), value);
        const auto restarted = fixture.makeModel();
        EXPECT_TRUE(restarted->library().hiddenAssetKeys().isEmpty());
        EXPECT_TRUE(restarted->library().favoriteAssetKeys().isEmpty());
    }
}

TEST(LibraryDelete, TheServiceIsAskedSixSecondsLaterUnlessUndoneAndASecondDeletionWaitsAgain)
{
    const GeneratedAsset piece = remotePiece("m-7");
    const JSONValue deletion = JSONValue::parse(R"({"confirm":true,"media_id":"m-7"})");
    {
        SCOPED_TRACE("undone at 5.9 s");
        LibraryActionsFixture fixture;
        fixture.actions->deleteFromLibrary(piece);
        EXPECT_TRUE(fixture.hidden(piece));
        EXPECT_EQ(fixture.actions->pendingDeletes(), QStringList{QStringLiteral("m-7")});
        // At 5.9 s the deletion still has 100 ms to wait, so the undo comes at nearly the last
        // moment.
        fixture.advance(5900ms);
        fixture.actions->undoDelete(piece);
        EXPECT_FALSE(fixture.hidden(piece));
        // Carries the clock to 15.9 s, far beyond the 6 s mark; a timer that the undo had left
        // running would show up as a sent call.
        fixture.advance(10s);
        EXPECT_EQ(fixture.sent("delete_media"), 0);
        EXPECT_TRUE(fixture.actions->pendingDeletes().isEmpty());
    }
    {
        SCOPED_TRACE("sent at 6 s");
        LibraryActionsFixture fixture;
        fixture.actions->deleteFromLibrary(piece);
        // Together with the 1 ms step below this pins the limit from both sides: nothing at 5999
        // ms, the call at 6000 ms.
        fixture.advance(5999ms);
        EXPECT_EQ(fixture.sent("delete_media"), 0);
        fixture.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return fixture.sent("delete_media") == 1; }));
        EXPECT_EQ(fixture.sentArguments("delete_media"), std::vector<JSONValue>{deletion});
        // An ordinary deletion has no time limit, unlike the one sent at quit, which gets 3 s. It
        // is not repeated on a lost connection either.
        EXPECT_FALSE(fixture.server.calls.back().timeout);
        EXPECT_FALSE(fixture.server.calls.back().retryOnLostConnection);
        EXPECT_TRUE(fixture.actions->pendingDeletes().isEmpty());
        // Too late for an undo to reach the service; the piece stays hidden.
        EXPECT_TRUE(fixture.hidden(piece));
        fixture.advance(10s);
        EXPECT_EQ(fixture.sent("delete_media"), 1);
    }
    {
        SCOPED_TRACE("deleted again at 3 s");
        LibraryActionsFixture fixture;
        fixture.actions->deleteFromLibrary(piece);
        fixture.advance(3s);
        // The second deletion starts the wait afresh. The next step takes the clock to 3 + 5.9 =
        // 8.9 s, past the 6 s of the first one, with nothing sent; the call goes at 9 s. The 10 s
        // after it show that the first timer does not add a second call.
        fixture.actions->deleteFromLibrary(piece);
        fixture.advance(5900ms);
        EXPECT_EQ(fixture.sent("delete_media"), 0);
        fixture.advance(100ms);
        ASSERT_TRUE(waitUntil([&] { return fixture.sent("delete_media") == 1; }));
        fixture.advance(10s);
        EXPECT_EQ(fixture.sent("delete_media"), 1);
    }
}

TEST(LibraryDelete, ARefusedOrLostDeletionBringsThePieceBackWithTheLine)
{
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "reply lost" : "error answer");
        LibraryActionsFixture fixture;
        if (lost)
            fixture.loseReplies("delete_media");
        else
            fixture.answer("delete_media", "Media is locked", true);
        const GeneratedAsset piece = remotePiece("m-8");
        fixture.actions->deleteFromLibrary(piece);
        fixture.advance(6s);
        // Waits for the piece to reappear and not for the call to be sent, because the mark is
        // taken back only once the failure is known.
        ASSERT_TRUE(waitUntil([&] { return !fixture.hidden(piece); }));
        EXPECT_EQ(fixture.sent("delete_media"), 1);
        // Both failures give the same line; the service's own text, "Media is locked", is not what
        // the user reads.
        EXPECT_EQ(fixture.model->activityText(),
            QStringLiteral("The piece could not be deleted on the server; it is back in My work."));
    }
}

// Two separate reasons lead to the same result: the piece is unknown to the service, or the
// workspace does not list the tool. Either way it is hidden at once.
TEST(LibraryDelete, WhatCannotBeDeletedThereIsOnlyHidden)
{
    struct Case {
        const char *name;
        GeneratedAsset asset;
        std::vector<const char *> tools;
    };
    const Case cases[] = {
        {"a piece of this computer", localPiece(), {"delete_media"}},
        {"a workspace without delete_media", remotePiece("m-9"), {"favorite_media"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryActionsFixture fixture(c.tools);
        fixture.actions->deleteFromLibrary(c.asset);
        EXPECT_TRUE(fixture.hidden(c.asset));
        EXPECT_TRUE(fixture.actions->pendingDeletes().isEmpty());
        // No sleep is pending, so no deletion was scheduled at all. This is stricter than finding
        // nothing sent, which would also hold while a timer was still running.
        EXPECT_EQ(fixture.sleeper->pendingCount(), 0);
        fixture.advance(10s);
        EXPECT_EQ(fixture.sent("delete_media"), 0);
        // The mark outlasts the time at which a real deletion would have been sent: plain hiding
        // has no failure that could bring the piece back.
        EXPECT_TRUE(fixture.hidden(c.asset));
    }
}

TEST(LibraryDeleteLabel, OnlyAPieceTheServiceCanDeleteIsOfferedADeletion)
{
    struct Case {
        const char *name;
        GeneratedAsset asset;
        bool supportsDeleteMedia;
        const char *title;
    };
    // All four combinations of piece and tool: both conditions must hold for "Delete", and one
    // missing is enough for the hiding label, which tells the user that the service keeps the
    // piece.
    const Case cases[] = {
        {"remote, delete_media offered", remotePiece("m-1"), true, "Delete"},
        {"remote, not offered", remotePiece("m-1"), false, "Hide from My work"},
        {"local, offered", localPiece(), true, "Hide from My work"},
        {"local, not offered", localPiece(), false, "Hide from My work"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deleteActionTitle(c.asset, c.supportsDeleteMedia), QString::fromLatin1(c.title)) << c.name;

    // The table passes the flag by hand; here it is derived from the tools the workspace lists.
    LibraryActionsFixture offered;
    EXPECT_TRUE(offered.actions->supportsDeleteMedia());
    LibraryActionsFixture withheld({"favorite_media"});
    EXPECT_FALSE(withheld.actions->supportsDeleteMedia());
}

TEST(LibraryDeleteAtQuit, AWaitingDeletionIsSentBeforeTheProgramEnds)
{
    LibraryActionsFixture fixture;
    const GeneratedAsset piece = remotePiece("m-quit");
    fixture.actions->deleteFromLibrary(piece);
    // Four of the six seconds are still to go. The clock does not move again until the call has
    // been checked, so the call below comes from the quit and not from the timer.
    fixture.advance(2s);
    ASSERT_TRUE(fixture.model->hasPendingQuitWork());
    run(fixture.model->finishPendingWork());
    EXPECT_EQ(fixture.sentArguments("delete_media"),
        std::vector<JSONValue>{JSONValue::parse(R"({"confirm":true,"media_id":"m-quit"})")});
    // The quit gives the service 3 s, so a silent one cannot hold up the end of the program for
    // long.
    EXPECT_EQ(fixture.server.calls.back().timeout, std::optional<double>(3));
    EXPECT_FALSE(fixture.model->hasPendingQuitWork());
    // The service has confirmed the deletion, so nothing may be left for the next launch to send
    // again.
    EXPECT_TRUE(fixture.actions->keptDeletions().isEmpty());
    EXPECT_TRUE(fixture.hidden(piece));
    // The timer of the deletion is gone with it.
    fixture.advance(10s);
    EXPECT_EQ(fixture.sent("delete_media"), 1);
}

// Follows one deletion across two runs: the first loses the reply at quit and keeps the id, the
// second loses it once more and finally gets through when the tools are listed again. The id must
// stay kept until an answer arrives, and the piece stays hidden throughout.
TEST(LibraryDeleteAtQuit, ADeletionTheQuitCouldNotSendGoesAtTheNextLaunch)
{
    QString keptKey;
    QByteArray kept;
    {
        LibraryActionsFixture first;
        first.loseReplies("delete_media");
        first.actions->deleteFromLibrary(remotePiece("m-late"));
        first.advance(1s);
        run(first.model->finishPendingWork());
        EXPECT_EQ(first.sent("delete_media"), 1);
        // A reply lost at quit keeps the deletion for later, whereas one lost while the program
        // runs on brings the piece back.
        EXPECT_EQ(first.actions->keptDeletions(), QStringList{QStringLiteral("m-late")});
        // The key depends on the account, so it can be formed only while signed in. Key and bytes
        // are copied out here because the first fixture and its settings end with this block.
        keptKey = LibraryActions::keptDeletionsKey(*first.hub->accountScope());
        kept = first.environment.defaults->data(keptKey);
    }
    // The next launch shares the settings; the deletion goes once the workspace's tools are known.
    LibraryActionsFixture next;
    next.loseReplies("delete_media");
    // The bytes go over unread, so the second run has to understand exactly what the first one
    // wrote. Both fixtures sign in as the same account and so look under the same key.
    next.environment.defaults->setValue(keptKey, kept);
    // The hidden mark lives in other settings than the kept list, so it is carried over by hand.
    next.model->library().setHiddenAssetKeys({QStringLiteral("m-late")});
    run(next.actions->resendKeptDeletions());
    EXPECT_EQ(next.sent("delete_media"), 1);
    // Another lost reply leaves a single entry: the id is neither dropped nor listed twice.
    EXPECT_EQ(next.actions->keptDeletions(), QStringList{QStringLiteral("m-late")});

    next.answer("delete_media", R"({"deleted":true})");
    // Nobody asks for a resend here; the new tool list alone sets it off, which makes this the
    // second call of the run.
    next.setTools(next.workspaceProvider(), {"list_films", "read_scenes", "film_status", "delete_media"});
    ASSERT_TRUE(waitUntil([&] { return next.actions->keptDeletions().isEmpty(); }));
    EXPECT_EQ(next.sent("delete_media"), 2);
    EXPECT_EQ(next.sentArguments("delete_media").back(), JSONValue::parse(R"({"confirm":true,"media_id":"m-late"})"));
    // The entry itself goes once the list is empty; no empty list stays behind in the settings.
    EXPECT_FALSE(next.environment.defaults->contains(keptKey));
    EXPECT_TRUE(next.model->library().hiddenAssetKeys().contains(QStringLiteral("m-late")));
}

TEST(LibraryDeleteAtQuit, AKeptDeletionTheServiceRefusesBringsThePieceBack)
{
    LibraryActionsFixture fixture;
    // The kept list is a JSON array of service ids. Writing it by hand plays a launch after a quit
    // that could not deliver.
    fixture.environment.defaults->setValue(LibraryActions::keptDeletionsKey(*fixture.hub->accountScope()),
        QByteArray(R"(["m-refused"])"));
    fixture.model->library().setHiddenAssetKeys({QStringLiteral("m-refused")});
    fixture.answer("delete_media", "Media is locked", true);
    run(fixture.actions->resendKeptDeletions());
    // A refusal is a final answer, so the id is dropped and not tried at every launch. The mark is
    // lifted by the id alone; the test never supplies the piece itself.
    EXPECT_TRUE(fixture.actions->keptDeletions().isEmpty());
    EXPECT_TRUE(fixture.model->library().hiddenAssetKeys().isEmpty());
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("The piece could not be deleted on the server; it is back in My work."));
}

TEST(WorkspaceQuestions, TheWorkspaceIsConnectingOnlyWhileItsStatusSaysSo)
{
    LibraryActionsFixture fixture;
    const QUuid workspace = fixture.workspaceProvider();
    EXPECT_FALSE(fixture.actions->isWorkspaceConnecting());
    // Only the connecting state counts. An empty optional stands for a workspace without a status,
    // which is not connecting either and is traced as -1.
    const std::pair<std::optional<ConnectionStatus>, bool> cases[] = {
        {ConnectionStatus::connecting(), true},
        {ConnectionStatus::connected(3), false},
        {ConnectionStatus::failed(QStringLiteral("no")), false},
        {ConnectionStatus::disconnected(), false},
        {std::nullopt, false},
    };
    for (const auto &[status, connecting] : cases) {
        SCOPED_TRACE(status ? int(status->state) : -1);
        fixture.model->setConnectionStatus(workspace, status);
        EXPECT_EQ(fixture.actions->isWorkspaceConnecting(), connecting);
    }
    // Another provider connecting is not the workspace.
    fixture.model->setConnectionStatus(libraryID(kAlphaProvider), ConnectionStatus::connecting());
    EXPECT_FALSE(fixture.actions->isWorkspaceConnecting());
}

TEST(WorkspaceQuestions, AReconnectionWithAnUnchangedCredentialChangesNothing)
{
    LibraryActionsFixture fixture;
    const QUuid workspace = fixture.workspaceProvider();
    // The client was made with the key the keychain holds.
    MCPStoredCredential key;
    // Has to equal the secret put in the keychain by `storeWorkspaceKey`. With a different one the
    // credential would count as changed and this would no longer be the case under test.
    key.secret = QStringLiteral("key-1");
    fixture.connect(workspace, {"list_films", "read_scenes", "film_status"}, key);
    fixture.model->setConnectionStatus(workspace, ConnectionStatus::connected(3));
    const auto client = fixture.model->clients().at(workspace);
    // Client, status and generation are all compared, since the status alone would read the same
    // after a reconnection that ran and succeeded.
    const qint64 generation = fixture.features.connections->connectGeneration(workspace);
    run(fixture.actions->reconnectWorkspace());
    EXPECT_EQ(fixture.model->clients().at(workspace), client);
    EXPECT_EQ(fixture.model->connectionStatus().at(workspace), ConnectionStatus::connected(3));
    EXPECT_EQ(fixture.features.connections->connectGeneration(workspace), generation);
}

TEST(WorkspaceQuestions, AToolAsksForConfirmationOnlyWhenItsSchemaListsTheConfiguredField)
{
    TessaryRemoteConfiguration document = libraryTestConfiguration();
    // A name other than "confirm" shows that the field comes from the configuration:
    // "asks_confirm" has to answer no for as long as this one is set.
    document.routing.confirmation.confirmField = QStringLiteral("approve");
    LibraryActionsFixture fixture;
    fixture.model->setConfiguration(document);
    const QUuid alpha = libraryID(kAlphaProvider);
    const auto schema = [](const char *json) { return JSONValue::parse(QByteArray(json)); };
    // The first three schemas are odd on purpose: no properties, properties as an array, and an
    // array in place of the schema. Two of them contain the text "approve", but as an element and
    // not as a property name, so each must read as a plain no.
    fixture.features.connections->setServerInfo(alpha,
        serverWithTools({tool("no_properties", schema(R"({"type":"object"})")),
            tool("odd_properties", schema(R"({"type":"object","properties":["approve"]})")),
            tool("not_an_object", schema(R"(["approve"])")),
            tool("asks_confirm", schema(R"({"type":"object","properties":{"confirm":{"type":"boolean"}}})")),
            tool("asks_approve", schema(R"({"type":"object","properties":{"approve":{"type":"boolean"}}})"))}));
    struct Case {
        const char *tool;
        bool asks;
    };
    const Case cases[] = {
        {"no_properties", false}, {"odd_properties", false}, {"not_an_object", false},
        {"asks_confirm", false}, {"asks_approve", true}, {"unlisted", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fixture.actions->toolAsksForConfirmation(alpha, QString::fromLatin1(c.tool)), c.asks) << c.tool;

    // Without a provider the selected one is asked; without server information nothing asks.
    fixture.model->setSelectedProviderID(alpha);
    EXPECT_TRUE(fixture.actions->toolAsksForConfirmation(std::nullopt, QStringLiteral("asks_approve")));
    EXPECT_FALSE(fixture.actions->toolAsksForConfirmation(libraryID(kOffProvider), QStringLiteral("asks_approve")));
    // Without a tool name the router picks one for the draft; none of these serves it.
    EXPECT_FALSE(fixture.actions->toolAsksForConfirmation(alpha, std::nullopt));

    // The same server information now gives the opposite answers, so the field is looked up at
    // each question and not remembered from the time the tools were listed.
    document.routing.confirmation.confirmField = QStringLiteral("confirm");
    fixture.model->setConfiguration(document);
    EXPECT_TRUE(fixture.actions->toolAsksForConfirmation(alpha, QStringLiteral("asks_confirm")));
    EXPECT_FALSE(fixture.actions->toolAsksForConfirmation(alpha, QStringLiteral("asks_approve")));
}
