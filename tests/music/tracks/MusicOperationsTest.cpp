// The music operations with their calls answered in process: what a price request and a start send, where the
// calls go, the balance after a start, the audio tracks, the voices, the inspirations of the music draft and the
// soundtrack of a film's frames.
#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/music/tracks/MusicTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

JSONValue reply(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

JSONValue::Object object(const char *json)
{
    // The parsed value is dereferenced as an object, so the literal has to be a JSON object and
    // not a list or a plain value.
    return *reply(json).asObject();
}

GeneratedAsset asset(MediaKind kind, const char *title, std::optional<QString> remoteID = std::nullopt)
{
    GeneratedAsset made;
    made.id = QUuid::createUuid();
    // The assets share one fixed date, so an expected order cannot come from their age; it has to
    // come from the lists they were put in.
    made.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    made.kind = kind;
    made.title = QString::fromUtf8(title);
    made.remoteID = std::move(remoteID);
    made.providerName = QStringLiteral("Vemaris");
    return made;
}

std::vector<QString> titles(const std::vector<GeneratedAsset> &assets)
{
    // Reduces assets to their titles in order, so one comparison checks both which tracks are
    // present and how they are sorted, and a failure prints readable names.
    std::vector<QString> result;
    for (const auto &item : assets)
        result.push_back(item.title);
    return result;
}

std::vector<QUrl> frameURLs(int count)
{
    std::vector<QUrl> frames;
    // The index is part of the address, so a picked frame can be traced back to its place in the
    // film. The same count gives the same addresses again, which lets a test call this twice and
    // compare.
    for (int index = 0; index < count; ++index)
        frames.emplace_back(QStringLiteral("https://media.vemaris.com/frames/%1.jpg").arg(index));
    return frames;
}

} // namespace

TEST(MusicOperations, AQuoteSendsTheCallersKeysAndAStartTheQuotesPriceAndOperationID)
{
    // A German interface must not turn the id 12345 into "12.345".
    const QLocale saved;
    // Set before the first call and restored after the last one, so both reading the id and
    // writing it back happen under the German locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MusicFixture fixture;
    fixture.connectTools(fixture.own.id, {musicActionTool()});
    fixture.answer = [](const MusicFixture::Call &call) {
        // The id is sent as a JSON number on purpose; the starts below must carry it as the text
        // "12345".
        if (!call.arguments.contains(u"confirm"))
            return reply(R"({"confirm_required":true,"cost_credits":10,"op_id":12345})");
        return reply(R"({"job_id":"music-1","status":"pending"})");
    };
    MusicOperations &music = *fixture.music;

    // The caller's own action, confirmation and id never reach a price request.
    const JSONValue::Object quote = run(music.runMusicAction(QStringLiteral("cover"),
        object(R"({"track_id":"t-1","prompt":"slower","action":"extend","confirm":true,"op_id":"x"})"), std::nullopt));
    const std::optional<MusicConfirmation> confirmation = musicConfirmation(quote);
    ASSERT_TRUE(confirmation);
    // Adds the price and id of the quote to the caller's keys. The action is still missing and is
    // filled in by runMusicAction.
    const JSONValue::Object confirmed = confirmedMusicCall(object(R"({"track_id":"t-1","prompt":"slower"})"), *confirmation);
    const JSONValue::Object started = run(music.runMusicAction(QStringLiteral("cover"), confirmed, confirmation));
    EXPECT_EQ(started.at(QStringLiteral("job_id")), JSONValue("music-1"));

    // A start whose answer was lost goes again with the same id, so the service runs it once.
    fixture.answer = [](const MusicFixture::Call &) -> JSONValue {
        throw MCPClientError::transport(0, QStringLiteral("The network connection was lost."));
    };
    // The failure reaches the caller, yet the call was sent and recorded; it is the third of the
    // five counted below.
    EXPECT_THROW(run(music.runMusicAction(QStringLiteral("cover"), confirmed, confirmation)), MCPClientError);
    fixture.answer = [](const MusicFixture::Call &) { return reply(R"({"job_id":"music-1"})"); };
    run(music.runMusicAction(QStringLiteral("cover"), confirmed, confirmation));

    // A quote without an operation id: the start carries none.
    const std::optional<MusicConfirmation> noID = musicConfirmation(object(R"({"cost_credits":"2"})"));
    run(music.runMusicAction(QStringLiteral("wav"), confirmedMusicCall(object(R"({"track_id":"t-2"})"), *noID), noID));
    QLocale::setDefault(saved);

    // The quote, the first start, the start whose answer was lost, its repeat, and the wav start.
    ASSERT_EQ(fixture.calls.size(), 5u);
    for (const auto &call : fixture.calls) {
        EXPECT_EQ(call.name, QStringLiteral("music_action"));
        EXPECT_EQ(call.providerID, fixture.own.id);
    }
    // The action is cover, from the parameter, and not the caller's extend. The caller's confirm
    // and op_id are gone as well.
    EXPECT_EQ(fixture.sent(0), QByteArray(R"({"action":"cover","prompt":"slower","track_id":"t-1"})"));
    // One expected text serves three calls, which proves that the repeat equals the first start
    // down to the byte.
    const QByteArray start(R"({"action":"cover","confirm":true,"expected_cost":10,"op_id":"12345","prompt":"slower","track_id":"t-1"})");
    EXPECT_EQ(fixture.sent(1), start);
    EXPECT_EQ(fixture.sent(2), start);
    EXPECT_EQ(fixture.sent(3), start);
    EXPECT_EQ(fixture.sent(4), QByteArray(R"({"action":"wav","confirm":true,"expected_cost":2,"track_id":"t-2"})"));
}

TEST(MusicOperations, TheBalanceIsReadAgainAfterEveryStartAnsweredOrNotButNotAfterAQuote)
{
    MusicFixture fixture;
    const QDateTime readAt(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // The read time serves as a marker: a call that makes the balance out of date clears it, and
    // other calls leave this exact value.
    fixture.projects->setStoryChatBalanceFetchedAt(readAt);
    // A quote, a poll and an unconfirmed tool call cost nothing, so the marker must survive the
    // three of them.
    run(fixture.music->runMusicAction(QStringLiteral("cover"), {}, std::nullopt));
    run(fixture.music->musicResult(QStringLiteral("music-1"), std::nullopt));
    run(fixture.music->callServiceTool(QStringLiteral("music_voice_create"), {}));
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), readAt);

    const MusicConfirmation cover{10, QStringLiteral("op-1")};
    run(fixture.music->runMusicAction(QStringLiteral("cover"), confirmedMusicCall({}, cover), cover));
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);

    // Set again, because the start above cleared it and the next check needs to see it cleared a
    // second time.
    fixture.projects->setStoryChatBalanceFetchedAt(readAt);
    fixture.answer = [](const MusicFixture::Call &) -> JSONValue {
        throw MCPClientError::transport(0, QStringLiteral("Not enough credits."));
    };
    try {
        const MusicConfirmation lyrics{3, std::nullopt};
        run(fixture.music->callServiceToolConfirmed(QStringLiteral("lyrics_write"),
            confirmedMusicCall(object(R"({"topic":"rain"})"), lyrics), lyrics));
        // Reached only if nothing was thrown. The call must pass the error on even though it also
        // marks the balance as out of date.
        ADD_FAILURE() << "the failure reaches the caller";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Not enough credits."));
    }
    // A start that failed may still have been charged, so its failure clears the read time just as
    // an answer does.
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);
    // The fifth call, after the quote, the poll, the voice tool and the cover start. A tool other
    // than music_action gets no action key, and a confirmation without an id adds no op_id.
    EXPECT_EQ(fixture.sent(4), QByteArray(R"({"confirm":true,"expected_cost":3,"topic":"rain"})"));
}

TEST(MusicOperations, ResultsAskWithTheJobAndTheOperationOnlyWhenGivenAndRepliesMustBeObjects)
{
    MusicFixture fixture;
    fixture.answer = [](const MusicFixture::Call &) {
        // The text of a content item, as the service answers.
        return reply(R"({"content":[{"type":"text","text":"{\"status\":\"ready\",\"urls\":[\"https://media.vemaris.com/a.wav\"]}"}]})");
    };
    // The reply is JSON inside a text item, so it is unwrapped first: status is found at the top
    // of the returned object and not under content.
    const JSONValue::Object ready = run(fixture.music->musicResult(QStringLiteral("music-1"), std::nullopt));
    EXPECT_EQ(ready.at(QStringLiteral("status")), JSONValue("ready"));
    run(fixture.music->musicResult(QStringLiteral("music-2"), QStringLiteral("stems")));
    ASSERT_EQ(fixture.calls.size(), 2u);
    EXPECT_EQ(fixture.calls[0].name, QStringLiteral("music_result"));
    EXPECT_EQ(fixture.sent(0), QByteArray(R"({"job_id":"music-1"})"));
    EXPECT_EQ(fixture.sent(1), QByteArray(R"({"job_id":"music-2","operation":"stems"})"));

    fixture.answer = [](const MusicFixture::Call &) {
        // Valid JSON, but a list. The caller is promised an object, so this has to end in an error
        // and not in an empty result.
        return reply(R"({"content":[{"type":"text","text":"[1,2]"}]})");
    };
    EXPECT_THROW(run(fixture.music->musicResult(QStringLiteral("music-1"), std::nullopt)), MCPClientError);
}

TEST(MusicOperations, CallsGoToTheWorkspacesProviderElseTheBuiltInOneElseTheSelectedOne)
{
    const char *built = "{11111111-1111-1111-1111-111111111111}";
    const char *boards = "{22222222-2222-2222-2222-222222222222}";
    ManagedProviderConfiguration workspace = managedProvider(boards, "Boards");
    // The role, and not the place in the list, makes this the workspace's provider.
    workspace.roles = std::vector<MCPProviderRole>{MCPProviderRole::storyboardWorkspace};
    struct Case {
        const char *name;
        std::vector<ManagedProviderConfiguration> managed;
        const char *expected; // nullptr: the person's own selected provider
    };
    // The cases climb in precedence. In the last one the built-in provider is listed first and
    // still loses to the one with the workspace role.
    const Case cases[] = {
        {"no workspace, no built-in provider", {}, nullptr},
        {"no workspace", {managedProvider(built, "Built")}, built},
        {"the workspace's provider", {managedProvider(built, "Built"), workspace}, boards},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The provider is chosen from the configuration, so a new fixture is built for each case
        // and no earlier choice is carried over.
        MusicFixture fixture(musicConfiguration(c.managed));
        const QUuid expected = c.expected ? QUuid::fromString(QString::fromLatin1(c.expected)) : fixture.own.id;
        EXPECT_EQ(fixture.music->serviceProviderID(), expected);
        // Only the service provider's tools count.
        fixture.connectTools(expected, {musicActionTool(), musicTool("music_voices")});
        // In the first case the person's own provider is the service provider. Listing
        // music_result there would make the tool count and break the check below that it does not.
        if (expected != fixture.own.id)
            fixture.connectTools(fixture.own.id, {musicTool("music_result")});
        EXPECT_TRUE(fixture.music->serviceHasTool(QStringLiteral("music_voices")));
        EXPECT_FALSE(fixture.music->serviceHasTool(QStringLiteral("music_result")));
        EXPECT_EQ(fixture.music->musicActionPrices(), (std::map<QString, double>{{QStringLiteral("cover"), 10}}));
        run(fixture.music->runMusicAction(QStringLiteral("cover"), {}, std::nullopt));
        run(fixture.music->musicResult(QStringLiteral("j"), std::nullopt));
        run(fixture.music->callServiceTool(QStringLiteral("lyrics_write"), {}));
        // Price requests, polls and other tools share one way out; checking the three kinds of
        // call guards against one of them going to a different provider.
        ASSERT_EQ(fixture.calls.size(), 3u);
        for (const auto &call : fixture.calls)
            EXPECT_EQ(call.providerID, expected) << call.name.toStdString();
    }
}

TEST(MusicOperations, PricesAreEmptyWithoutTheActionTool)
{
    MusicFixture fixture;
    EXPECT_FALSE(fixture.music->musicActionTool());
    EXPECT_TRUE(fixture.music->musicActionPrices().empty());
    // A connected provider without the action tool gives the same empty prices as no tools at all.
    fixture.connectTools(fixture.own.id, {musicTool("music_result")});
    EXPECT_TRUE(fixture.music->musicActionPrices().empty());
    // Connecting the same provider again changes what is listed, and the prices follow without a
    // new fixture.
    fixture.connectTools(fixture.own.id, {musicActionTool()});
    ASSERT_TRUE(fixture.music->musicActionTool());
    EXPECT_EQ(fixture.music->musicActionTool()->name, QStringLiteral("music_action"));
}

TEST(MusicOperations, AudioTracksAreListedOnceLocalCopiesFirst)
{
    MusicFixture fixture;
    LibraryState &library = fixture.model->library();

    GeneratedAsset localOnly = asset(MediaKind::audio, "local only");
    // Shares the id r-1 with its remote twin below. The local one has the file on disk and has to
    // win.
    GeneratedAsset kept = asset(MediaKind::audio, "kept here", QStringLiteral("r-1"));
    kept.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/media/kept.mp3"));
    GeneratedAsset keptRemote = asset(MediaKind::audio, "kept (remote)", QStringLiteral("r-1"));
    keptRemote.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/generated/r-1.mp3"));
    // A local copy without the service's id, matched by its media address.
    GeneratedAsset byAddress = asset(MediaKind::audio, "same file");
    byAddress.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/generated/abcdefghijklmnop.mp3"));
    byAddress.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/media/same.mp3"));
    // It has an id that the local copy lacks, so the two can only be paired through the shared
    // sourceURL.
    GeneratedAsset byAddressRemote = asset(MediaKind::audio, "same file (remote)", QStringLiteral("r-2"));
    byAddressRemote.sourceURL = byAddress.sourceURL;
    GeneratedAsset picture = asset(MediaKind::image, "a picture");
    GeneratedAsset clip = asset(MediaKind::video, "a clip", QStringLiteral("r-3"));
    GeneratedAsset remoteOnly = asset(MediaKind::audio, "remote only", QStringLiteral("r-4"));
    // The same track under another provider's name in the remote list.
    GeneratedAsset remoteTwice = asset(MediaKind::audio, "remote only again", QStringLiteral("r-4"));
    // The id alone decides: a different provider name does not make this a second track.
    remoteTwice.providerName = QStringLiteral("Other");

    // The list order is the expected order: local tracks first as they stand here, then whatever
    // is left of the remote ones.
    library.setAssets({localOnly, kept, picture, byAddress});
    library.setRemoteLibraryAssets({keptRemote, clip, byAddressRemote, remoteOnly, remoteTwice});

    const std::vector<GeneratedAsset> tracks = fixture.music->audioAssets();
    // From the remote list r-1 falls out by its id, r-2 by its address, the clip because it is no
    // audio, and the second r-4 as a repeat. Only "remote only" is left to follow the three local
    // tracks.
    EXPECT_EQ(titles(tracks), (std::vector<QString>{QStringLiteral("local only"), QStringLiteral("kept here"),
                                  QStringLiteral("same file"), QStringLiteral("remote only")}));
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[1].localURL, kept.localURL);
    EXPECT_EQ(tracks[2].localURL, byAddress.localURL);

    // Without local copies the remote twins hidden before come back, and r-4 is still listed once.
    library.setAssets({});
    EXPECT_EQ(titles(fixture.music->audioAssets()), (std::vector<QString>{QStringLiteral("kept (remote)"),
                                                        QStringLiteral("same file (remote)"), QStringLiteral("remote only")}));
}

TEST(MusicOperations, LoadingTheVoicesKeepsTheChosenVoiceOnlyWhenItIsListedAndReady)
{
    struct Case {
        const char *name;
        const char *chosen;
        bool kept;
    };
    // The last case keeps apart the two ids of a voice: the draft stores the voice_id, so a match
    // on the entry's own id must not count.
    const Case cases[] = {
        {"ready", "persona-1", true},
        {"still training", "persona-2", false},
        {"gone", "persona-9", false},
        {"listed only by its entry id", "voice-1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MusicFixture fixture;
        fixture.connectTools(fixture.own.id, {musicTool("music_voices")});
        fixture.answer = [](const MusicFixture::Call &) {
            // Four entries, of which two are usable: the one without any id and the bare number 7
            // are skipped without failing the whole list.
            return reply(R"({"voices":[{"id":"voice-1","voice_id":"persona-1","name":"Warm alto","ready":true},)"
                         R"({"name":"no id"},7,{"id":"voice-2","voice_id":"persona-2","name":"New","ready":false}]})");
        };
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.musicVoiceID = QString::fromLatin1(c.chosen);
            draft.musicVoiceName = QStringLiteral("Chosen");
        });
        // The spy is set up before the load, so a signal sent during it is counted.
        QSignalSpy changed(fixture.music, &MusicOperations::musicVoicesChanged);
        run(fixture.music->loadMusicVoices());
        EXPECT_TRUE(fixture.music->musicVoicesLoaded());
        // One signal for one load, however many voices arrived or were skipped.
        EXPECT_EQ(changed.size(), 1);
        ASSERT_EQ(fixture.music->musicVoices().size(), 2u);
        EXPECT_EQ(fixture.music->musicVoices()[0].name, QStringLiteral("Warm alto"));
        EXPECT_EQ(fixture.music->musicVoices()[1].id, QStringLiteral("voice-2"));
        // Id and name are kept or cleared together, so the draft never shows the name of a voice
        // it no longer has.
        EXPECT_EQ(fixture.model->draft().musicVoiceID, c.kept ? QString::fromLatin1(c.chosen) : QString());
        EXPECT_EQ(fixture.model->draft().musicVoiceName, c.kept ? QStringLiteral("Chosen") : QString());
        ASSERT_EQ(fixture.calls.size(), 1u);
        EXPECT_EQ(fixture.calls[0].name, QStringLiteral("music_voices"));
        EXPECT_EQ(fixture.sent(0), QByteArray("{}"));
    }
}

TEST(MusicOperations, VoicesWithoutTheToolOrAfterAFailureAreLoadedAsTheyWere)
{
    MusicFixture fixture;
    // Not listed: nothing is asked, and the voices count as loaded.
    run(fixture.music->loadMusicVoices());
    // Loaded means that there is nothing left to wait for, not that a voice exists; a picker can
    // stop waiting even when the service offers none.
    EXPECT_TRUE(fixture.music->musicVoicesLoaded());
    EXPECT_TRUE(fixture.music->musicVoices().empty());
    EXPECT_TRUE(fixture.calls.empty());

    fixture.connectTools(fixture.own.id, {musicTool("music_voices")});
    fixture.answer = [](const MusicFixture::Call &) { return reply(R"({"voices":[{"id":"v-1","ready":true}]})"); };
    run(fixture.music->loadMusicVoices());
    ASSERT_EQ(fixture.music->musicVoices().size(), 1u);
    // A failed read keeps the list and the chosen voice, and says nothing.
    fixture.editDraft([](GenerationDraft &draft) { draft.musicVoiceID = QStringLiteral("gone"); });
    fixture.answer = [](const MusicFixture::Call &) -> JSONValue {
        throw MCPClientError::transport(0, QStringLiteral("down"));
    };
    // This returns normally although the call threw: loading voices keeps the failure to itself.
    run(fixture.music->loadMusicVoices());
    EXPECT_EQ(fixture.music->musicVoices().size(), 1u);
    // The chosen voice is not in the kept list, so a successful read would have cleared it. That
    // it is still there shows that a failure skips this check.
    EXPECT_EQ(fixture.model->draft().musicVoiceID, QStringLiteral("gone"));
    // A reply without a voice list empties it.
    fixture.answer = [](const MusicFixture::Call &) { return reply(R"({"voices":"none"})"); };
    run(fixture.music->loadMusicVoices());
    // An answer of the wrong shape counts as an answer, unlike the failure before it, so the old
    // list does not stay.
    EXPECT_TRUE(fixture.music->musicVoices().empty());
}

TEST(MusicOperations, ChoosingAVoiceSetsTheDraftsIdAndName)
{
    MusicFixture fixture;
    // The first two values are different ids. The draft must take the second one, persona-1.
    MusicVoice voice{QStringLiteral("voice-1"), QStringLiteral("persona-1"), QStringLiteral("Warm alto"), {}, true, {}, {}, {}};
    fixture.music->selectMusicVoice(voice);
    EXPECT_EQ(fixture.model->draft().musicVoiceID, QStringLiteral("persona-1"));
    EXPECT_EQ(fixture.model->draft().musicVoiceName, QStringLiteral("Warm alto"));
    // A voice without its voice id can still be selected: the draft then has an empty id, but the
    // name is kept.
    voice.voiceID.reset();
    fixture.music->selectMusicVoice(voice);
    EXPECT_EQ(fixture.model->draft().musicVoiceID, QString());
    EXPECT_EQ(fixture.model->draft().musicVoiceName, QStringLiteral("Warm alto"));
    fixture.music->selectMusicVoice(std::nullopt);
    EXPECT_EQ(fixture.model->draft().musicVoiceName, QString());
}

TEST(MusicOperations, InspirationsStopAtTheLimitsWithoutAMessage)
{
    MusicFixture fixture;
    // Uploads end at once with a fixed address, so this test depends only on the limits and not on
    // how an upload goes.
    fixture.music->uploadInspiration = [](QString, StoryboardMediaType) -> QCoro::Task<QUrl> {
        co_return QUrl(QStringLiteral("https://media.vemaris.com/uploads/x"));
    };
    // Builds a different address for each kind and number, so entries are refused for the limits
    // and not for being the same address.
    const auto hosted = [](const char *kind, int index) {
        return QUrl(QStringLiteral("https://media.vemaris.com/%1/%2").arg(QLatin1String(kind)).arg(index));
    };
    fixture.editDraft([](GenerationDraft &draft) { draft.musicMode = MusicMode::advanced; });
    for (int index = 0; index < 5; ++index)
        fixture.music->addMusicInspo(MusicInspo::Kind::image, hosted("image", index), QStringLiteral("p"), std::nullopt);
    // Adding switches an advanced request to the simple one.
    EXPECT_EQ(fixture.model->draft().musicMode, MusicMode::simple);
    // The same address again is kept once.
    fixture.music->addMusicInspo(MusicInspo::Kind::audio, hosted("image", 0), QStringLiteral("again"), std::nullopt);
    // A sixth picture is refused, by address or as a file.
    fixture.music->addMusicInspo(MusicInspo::Kind::image, hosted("image", 5), QStringLiteral("p"), std::nullopt);
    // No id means that the file was refused, and an entry for it never appears in the draft.
    EXPECT_FALSE(fixture.music->applyMusicInspo(QStringLiteral("/tmp/six.png"), MusicInspo::Kind::image));
    // Still the five pictures. The repeated address was dropped although it was offered as audio,
    // so the address counts and not the kind.
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 5u);

    // The limit of five holds for pictures only; a clip still fits as the sixth entry.
    EXPECT_TRUE(fixture.music->applyMusicInspo(QStringLiteral("/tmp/clip.mp4"), MusicInspo::Kind::video));
    // A second clip is refused.
    fixture.music->addMusicInspo(MusicInspo::Kind::video, hosted("video", 1), QStringLiteral("v"), std::nullopt);
    EXPECT_FALSE(fixture.music->applyMusicInspo(QStringLiteral("/tmp/clip2.mp4"), MusicInspo::Kind::video));
    for (int index = 0; index < 4; ++index)
        fixture.music->addMusicInspo(MusicInspo::Kind::audio, hosted("audio", index), QStringLiteral("a"), std::nullopt);
    // Five pictures, one clip and four audio entries make 10, the limit over the kinds together.
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 10u);
    // An eleventh of any kind is refused.
    fixture.music->addMusicInspo(MusicInspo::Kind::audio, hosted("audio", 4), QStringLiteral("a"), std::nullopt);
    // Audio had only four entries, so this refusal comes from the total and not from a limit of
    // its own kind.
    EXPECT_FALSE(fixture.music->applyMusicInspo(QStringLiteral("/tmp/five.mp3"), MusicInspo::Kind::audio));
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 10u);

    // In the sounds mode an inspiration leaves the mode as it is.
    MusicFixture sounds;
    sounds.editDraft([](GenerationDraft &draft) { draft.musicMode = MusicMode::sounds; });
    sounds.music->addMusicInspo(MusicInspo::Kind::audio, hosted("audio", 0), QStringLiteral("a"), std::nullopt);
    EXPECT_EQ(sounds.model->draft().musicMode, MusicMode::sounds);
    EXPECT_EQ(sounds.model->draft().musicInspo.size(), 1u);
}

TEST(MusicOperations, AFileInspirationIsListedAtOnceAndTakesItsUploadsOutcome)
{
    MusicFixture fixture;
    // An upload whose end the test decides: the coroutine waits on done until the test completes
    // or fails it.
    struct Upload {
        QString file;
        StoryboardMediaType kind;
        Completion<QUrl> done;
    };
    // Shared pointers keep each Completion at a fixed address while the vector grows, and let the
    // waiting coroutine and the test hold the same one.
    std::vector<std::shared_ptr<Upload>> uploads;
    fixture.music->uploadInspiration = [&uploads](QString file, StoryboardMediaType kind) -> QCoro::Task<QUrl> {
        auto upload = std::make_shared<Upload>(Upload{file, kind, {}});
        // Stored before the wait begins, so the test can reach the upload while it is still open.
        uploads.push_back(upload);
        co_return co_await upload->done;
    };
    fixture.editDraft([](GenerationDraft &draft) { draft.musicMode = MusicMode::advanced; });
    const auto picture = fixture.music->applyMusicInspo(QStringLiteral("/home/me/Pictures/sky.png"), MusicInspo::Kind::image);
    const auto song = fixture.music->applyMusicInspo(QStringLiteral("/home/me/Music/hum.m4a"), MusicInspo::Kind::audio);
    const auto clip = fixture.music->applyMusicInspo(QStringLiteral("/home/me/clip.mov"), MusicInspo::Kind::video);
    // The ids are dereferenced below, so a refused file has to end the test here.
    ASSERT_TRUE(picture && song && clip);
    // The entries are listed at once, but the uploads may start a little later; their order is the
    // order in which the files were applied.
    ASSERT_TRUE(waitUntil([&] { return uploads.size() == 3; }));
    EXPECT_EQ(uploads[0]->file, QStringLiteral("/home/me/Pictures/sky.png"));
    EXPECT_EQ(uploads[0]->kind, StoryboardMediaType::image);
    EXPECT_EQ(uploads[1]->kind, StoryboardMediaType::audio);
    EXPECT_EQ(uploads[2]->kind, StoryboardMediaType::video);

    // Uploading: listed with its file name, a picture previewed from the file itself.
    const std::vector<MusicInspo> listed = fixture.model->draft().musicInspo;
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].id, *picture);
    EXPECT_EQ(listed[0].title, QStringLiteral("sky.png"));
    EXPECT_EQ(listed[0].preview, QUrl::fromLocalFile(QStringLiteral("/home/me/Pictures/sky.png")));
    // Neither an address nor a failure: that is how an entry still uploading is told from a
    // finished one.
    EXPECT_FALSE(listed[0].url);
    EXPECT_FALSE(listed[0].failure);
    // Only the picture gets a preview from its local file; the audio entry has none.
    EXPECT_FALSE(listed[1].preview);
    EXPECT_EQ(fixture.model->draft().musicMode, MusicMode::simple);

    // The clip is removed while it uploads: its late answer writes nothing.
    fixture.music->removeMusicInspo(*clip);
    uploads[2]->done.complete(QUrl(QStringLiteral("https://media.vemaris.com/uploads/clip.mov")));
    // The uploads end in the reverse of their starting order. Results are matched by entry, so the
    // song's failure must not land on the picture.
    uploads[1]->done.fail(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("The upload was refused."))));
    uploads[0]->done.complete(QUrl(QStringLiteral("https://media.vemaris.com/uploads/sky.png")));
    // Both remaining entries have to be settled, the picture with an address and the song with a
    // failure, before the details are compared.
    ASSERT_TRUE(waitUntil([&] {
        const auto &now = fixture.model->draft().musicInspo;
        return now.size() == 2 && now[0].url && now[1].failure;
    }));
    const std::vector<MusicInspo> done = fixture.model->draft().musicInspo;
    EXPECT_EQ(done[0].url, QUrl(QStringLiteral("https://media.vemaris.com/uploads/sky.png")));
    EXPECT_FALSE(done[0].failure);
    EXPECT_EQ(done[1].id, *song);
    EXPECT_FALSE(done[1].url);
    EXPECT_EQ(done[1].failure, QStringLiteral("The upload was refused."));
}

TEST(MusicOperations, RemovingTheLastPictureEndsTheFilmFramesMark)
{
    MusicFixture fixture;
    // Two frames make two pictures and set the mark that they come from a film.
    fixture.music->makeSoundtrack(frameURLs(2), QStringLiteral("Film"), std::nullopt);
    fixture.music->addMusicInspo(MusicInspo::Kind::audio, QUrl(QStringLiteral("https://media.vemaris.com/a.mp3")),
        QStringLiteral("a"), std::nullopt);
    // Copied before anything is removed, so the ids stay available and the indexes below keep
    // their meaning.
    const std::vector<MusicInspo> listed = fixture.model->draft().musicInspo;
    ASSERT_EQ(listed.size(), 3u);
    // Index 2 is the audio entry, added after the frames. Removing it leaves the pictures and so
    // the mark.
    fixture.music->removeMusicInspo(listed[2].id);
    EXPECT_TRUE(fixture.model->draft().musicInspoFromLongFilm);
    // One frame is left, which is enough to keep the mark; only the next removal takes the last
    // picture.
    fixture.music->removeMusicInspo(listed[0].id);
    EXPECT_TRUE(fixture.model->draft().musicInspoFromLongFilm);
    fixture.music->removeMusicInspo(listed[1].id);
    EXPECT_FALSE(fixture.model->draft().musicInspoFromLongFilm);
    EXPECT_TRUE(fixture.model->draft().musicInspo.empty());
}

TEST(MusicOperations, ASoundtrackTakesFiveEvenlySpacedFramesOfAFilm)
{
    MusicFixture fixture;
    // The draft starts with another kind, another mode and an old inspiration, so the checks show
    // that the soundtrack replaces each of them.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.musicMode = MusicMode::sounds;
        draft.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::audio,
            QUrl(QStringLiteral("https://media.vemaris.com/old.mp3")), QStringLiteral("old"), std::nullopt, std::nullopt});
    });
    // The serial is noted first, so the later check can ask for exactly one new request whatever
    // the count was before.
    const qint64 requests = fixture.runs->toolRequestSerial();
    const std::vector<QUrl> frames = frameURLs(12);
    // Longer on its own than the 500 characters a prompt may have, so the prompt is certain to be
    // cut.
    const QString title(600, u'T');
    fixture.music->makeSoundtrack(frames, title, QStringLiteral("A lighthouse keeper waits."));

    const GenerationDraft &draft = fixture.model->draft();
    EXPECT_EQ(draft.kind, CreationKind::music);
    EXPECT_EQ(draft.musicMode, MusicMode::simple);
    EXPECT_TRUE(draft.musicInspoFromLongFilm);
    // Positions spread from the first frame to the last: steps of 11 / 4 = 2.75 give 0, 2.75, 5.5,
    // 8.25 and 11, rounded to 0, 3, 6, 8 and 11.
    const size_t picked[] = {0, 3, 6, 8, 11};
    ASSERT_EQ(draft.musicInspo.size(), std::size(picked));
    for (size_t position = 0; position < std::size(picked); ++position) {
        const MusicInspo &inspo = draft.musicInspo[position];
        EXPECT_EQ(inspo.kind, MusicInspo::Kind::image);
        EXPECT_EQ(inspo.url, frames[picked[position]]);
        EXPECT_EQ(inspo.preview, frames[picked[position]]);
        // The number counts the picked frames and not the film's own: the frame at index 3 is
        // titled Frame 2.
        EXPECT_EQ(inspo.title, QStringLiteral("Frame %1").arg(position + 1));
        EXPECT_FALSE(inspo.failure);
    }
    // The cut is made on the finished prompt, not on the title or the description before they are
    // put together.
    EXPECT_EQ(draft.prompt, MusicInspo::filmScorePrompt(title, QStringLiteral("A lighthouse keeper waits.")).left(500));
    EXPECT_EQ(draft.prompt.size(), 500);
    EXPECT_EQ(fixture.runs->toolRequest(), QStringLiteral("music"));
    // The serial tells a new request from an old one even when the requested tool has the same
    // name as before.
    EXPECT_EQ(fixture.runs->toolRequestSerial(), requests + 1);

    // Three frames are all taken, and replace the frames before.
    fixture.music->makeSoundtrack(frameURLs(3), QStringLiteral("Short"), std::nullopt);
    // Below five frames there is no picking, and the count of 3 shows that the five earlier
    // entries were replaced and not added to.
    ASSERT_EQ(fixture.model->draft().musicInspo.size(), 3u);
    EXPECT_EQ(fixture.model->draft().musicInspo[2].url, frameURLs(3)[2]);
    // This prompt fits within the limit and is kept whole.
    EXPECT_EQ(fixture.model->draft().prompt, MusicInspo::filmScorePrompt(QStringLiteral("Short"), std::nullopt));
}

TEST(MusicOperations, TheMusicRouteAsksForMusicInTheSoundsModeAndTellsWhichInspirationsItTakes)
{
    MusicFixture fixture;
    // Without a fitting tool there is no route, and then no inspiration is accepted either.
    EXPECT_FALSE(fixture.music->musicRoute());
    EXPECT_FALSE(fixture.music->musicRouteAccepts(MusicInspo::Kind::image));
    fixture.connectTools(fixture.own.id,
        {musicTool("generate_sound"),
            musicTool("make_music", R"({"type":"object","properties":{"prompt":{"type":"string"},)"
                                    R"("image_urls":{"type":"array"},"audio_urls":{"type":"array"}}})")});
    // The draft asks for a picture in the sounds mode, so a route taken from the draft as it
    // stands would not be the music one.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.musicMode = MusicMode::sounds;
    });
    const GenerationDraft before = fixture.model->draft();
    ASSERT_TRUE(fixture.music->musicRoute());
    EXPECT_EQ(fixture.music->musicRoute()->name, QStringLiteral("make_music"));
    // Finding the route needs a request for music, but the person's draft must come out of it
    // unchanged.
    EXPECT_EQ(fixture.model->draft(), before);
    EXPECT_TRUE(fixture.music->musicRouteAccepts(MusicInspo::Kind::image));
    EXPECT_TRUE(fixture.music->musicRouteAccepts(MusicInspo::Kind::audio));
    // The tool's schema has image_urls and audio_urls but nothing for video, and what is accepted
    // follows from those properties.
    EXPECT_FALSE(fixture.music->musicRouteAccepts(MusicInspo::Kind::video));
    ASSERT_TRUE(fixture.music->soundRoute());
    // With the same two tools listed, the sound route picks the other one, so the two routes do
    // not get mixed up.
    EXPECT_EQ(fixture.music->soundRoute()->name, QStringLiteral("generate_sound"));
}

TEST(MusicOperations, ASheetOpenedAgainFindsTheRunStillUnderWayAndAnIdleOneIsMadeAfresh)
{
    MusicFixture fixture;
    fixture.connectTools(fixture.own.id, {musicActionTool()});
    fixture.answer = [](const MusicFixture::Call &call) {
        // The job never finishes, which keeps the run in its waiting stage for the rest of the
        // test.
        if (call.name == u"music_result")
            return reply(R"({"status":"running"})");
        if (!call.arguments.contains(u"confirm"))
            return reply(R"({"confirm_required":true,"cost_credits":10,"op_id":"op-1"})");
        return reply(R"({"job_id":"music-1"})");
    };
    MusicOperations &music = *fixture.music;
    GeneratedAsset track;
    track.id = QUuid::createUuid();
    track.kind = MediaKind::audio;
    track.remoteID = QStringLiteral("t-1");

    MusicActionRun *idle = music.actionRun(track, MusicTrackAction::extend);
    // A QPointer turns null when its object is destroyed, so the old run can be checked without
    // touching freed memory.
    QPointer<MusicActionRun> replaced(idle);
    MusicActionRun *fresh = music.actionRun(track, MusicTrackAction::extend);
    // The idle run is gone as soon as the new one is handed out, so a caller must not keep the
    // pointer from an earlier request.
    EXPECT_TRUE(replaced.isNull());
    // The price comes first, because start() confirms the quote that this leaves in the run.
    run(fresh->askPrice(object(R"({"track_id":"t-1","prompt":"longer"})")));
    run(fresh->start());
    // Starting returns while the job is still running on the service, and this unfinished stage is
    // what makes the run worth keeping.
    ASSERT_EQ(fresh->stage().which, MusicActionRun::Stage::Case::waiting);
    // The sheet closed and opened again: the job followed so far is shown, not a new quote.
    EXPECT_EQ(music.actionRun(track, MusicTrackAction::extend), fresh);
    // Runs are kept per track and action, so a cover of the same track gets its own run beside the
    // waiting one.
    EXPECT_NE(music.actionRun(track, MusicTrackAction::cover), fresh);

    QSignalSpy shown(&music, &MusicOperations::showingActionChanged);
    music.setShowingAction(MusicOperations::ShowingAction{track, MusicTrackAction::extend, {track}});
    music.setShowingAction(MusicOperations::ShowingAction{track, MusicTrackAction::extend, {}});
    music.setShowingAction(std::nullopt);
    // Three settings, two signals: the second setting has the same track and action and differs
    // only in its list of tracks, which is not reported as a change.
    EXPECT_EQ(shown.size(), 2);
}

TEST(MusicOperations, AnActionsPriceWithinTheMusicSpendRuleStartsWithoutAskingAndOneAboveItWaits)
{
    struct Case {
        const char *what;
        double ceiling;
        bool started;
    };
    // The price is 10 in both cases, so only the ceiling decides: 10 is within 20 and above 5.
    const Case cases[] = {{"within the ceiling", 20, true}, {"above the ceiling", 5, false}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        MusicFixture fixture;
        WorkspaceToolHub::attach(*fixture.model);
        // A paid start goes only under an account: the one signed in.
        fixture.model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("acct-1")); };
        Credits *credits = Credits::attach(*fixture.model);
        credits->followAccountScope();
        // The limit is set for music alone, the kind of spending that a track action falls under.
        credits->spendRules().setLimit(each.ceiling, SpendKind::music);
        // Far above the price of 10, so a low balance cannot be the reason why the second case
        // waits.
        credits->setStoryChatBalance(500);
        fixture.connectTools(fixture.own.id, {musicActionTool()});
        fixture.answer = [](const MusicFixture::Call &call) {
            if (call.name == u"music_result")
                return reply(R"({"status":"done","ready":true})");
            if (!call.arguments.contains(u"confirm"))
                return reply(R"({"confirm_required":true,"cost_credits":10,"op_id":"op-1"})");
            return reply(R"({"job_id":"music-1"})");
        };
        GeneratedAsset track;
        track.id = QUuid::createUuid();
        track.kind = MediaKind::audio;
        track.remoteID = QStringLiteral("t-1");

        MusicActionRun *job = fixture.music->actionRun(track, MusicTrackAction::extend);
        // The test only asks for the price and never calls start(), so any start that is recorded
        // was made by the rule.
        run(job->askPrice(object(R"({"track_id":"t-1","prompt":"longer"})")));
        if (each.started)
            EXPECT_TRUE(waitUntil([&] { return job->stage().which == MusicActionRun::Stage::Case::newTrack; }));
        else
            EXPECT_EQ(job->stage().which, MusicActionRun::Stage::Case::quoted);
        size_t charges = 0;
        // Quotes use the same tool name, so only calls that carry the confirm key count as
        // charges.
        for (const auto &call : fixture.calls)
            charges += call.name == u"music_action" && call.arguments.contains(u"confirm") ? 1 : 0;
        EXPECT_EQ(charges, each.started ? 1u : 0u);
        // A purchase made without asking leaves a notice for the person; a quote that still waits
        // for an answer leaves none.
        EXPECT_EQ(credits->spendNotice().has_value(), each.started);
    }
}
