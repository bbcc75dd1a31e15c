// The voice editor without a screen: what it shows by mode, the provider rules, the single preview over a fake
// player, and the catalogue's loads on a test clock against a scripted catalogue.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/ui/sheets/VoiceCatalogueLoader.h"
#include "Tessary/storyboard/ui/sheets/VoiceEditorState.h"
#include "Tessary/storyboard/ui/sheets/VoicePreview.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Handed out by reference, so a test that needs another provider list copies it first and changes
// the copy. The cases below rely on grok being its first provider, on elevenlabs being a catalogue
// provider and on the list holding more than one entry.
const StoryboardVoiceConfiguration &builtIn()
{
    return StoryboardVoiceConfiguration::builtIn();
}

} // namespace

TEST(VoiceEditorState, SectionsFollowNarratorModeAndSynthesisModes)
{
    using Sections = VoiceEditorState::Sections;
    // Narrator mode skips the output-mode test and the direction; no provider picker there.
    EXPECT_EQ(VoiceEditorState::sections(builtIn(), QStringLiteral("video"), true), (Sections{false, true, false, false, 0}));
    // The same mode as above with only the narrator flag off: the first three fields flip. The
    // last two are the provider picker and its width, which is 0 in both cases without a picker.
    EXPECT_EQ(VoiceEditorState::sections(builtIn(), QStringLiteral("video"), false), (Sections{true, false, true, false, 0}));
    EXPECT_EQ(VoiceEditorState::sections(builtIn(), QStringLiteral("voiceover"), false), (Sections{true, true, false, true, 244}));

    StoryboardVoiceConfiguration three = builtIn();
    // The copy of the first entry gets its own id, so the list grows by one distinct provider and
    // the picker widens from 244 to 320. Cut down to a single provider, the list leaves nothing to
    // pick and the picker goes away.
    three.providers.push_back(three.providers.front());
    three.providers.back().id = QStringLiteral("third");
    EXPECT_EQ(VoiceEditorState::sections(three, QStringLiteral("voice_first"), false).providerPickerWidth, 320);
    StoryboardVoiceConfiguration one = builtIn();
    one.providers.resize(1);
    EXPECT_FALSE(VoiceEditorState::sections(one, QStringLiteral("voice_first"), false).providerPicker);
}

TEST(VoiceEditorState, ProvidersFallBackToTheFirstAndAnUnknownOneClearsTheVoice)
{
    VoiceBindings bindings{QStringLiteral("gone"), QStringLiteral("v-1"), QStringLiteral("Ada"), QStringLiteral("warm")};
    // currentProvider only looks up: it answers grok for the unlisted id and leaves the bindings
    // alone. ensureProvider is the call that writes the fallback into them, and its result tells
    // whether it changed anything.
    EXPECT_EQ(VoiceEditorState::currentProvider(builtIn(), bindings.providerID)->id, QStringLiteral("grok"));
    EXPECT_TRUE(VoiceEditorState::ensureProvider(builtIn(), bindings));
    // The voice id and name go together with the provider they were chosen from, while the last
    // field, "warm", survives the switch.
    EXPECT_EQ(bindings, (VoiceBindings{QStringLiteral("grok"), QString(), QString(), QStringLiteral("warm")}));

    // A provider the configuration lists keeps the voice written with it.
    VoiceBindings stored{QStringLiteral("elevenlabs"), QStringLiteral("v-9"), QStringLiteral("Bo"), QString()};
    EXPECT_FALSE(VoiceEditorState::ensureProvider(builtIn(), stored));
    EXPECT_EQ(stored.voiceID, QStringLiteral("v-9"));
    EXPECT_TRUE(VoiceEditorState::isCatalogue(VoiceEditorState::currentProvider(builtIn(), stored.providerID)));

    // Without providers nothing changes and nothing is current.
    StoryboardVoiceConfiguration none;
    VoiceBindings kept{QStringLiteral("x"), QStringLiteral("v"), QStringLiteral("n"), QString()};
    EXPECT_FALSE(VoiceEditorState::ensureProvider(none, kept));
    EXPECT_EQ(kept.providerID, QStringLiteral("x"));
    EXPECT_EQ(VoiceEditorState::currentProvider(none, kept.providerID), nullptr);

    // Without a workspace, or one without a voice section, the built-in configuration applies.
    EXPECT_EQ(VoiceEditorState::voiceConfiguration(std::nullopt), builtIn());
    WorkspaceConfiguration workspace;
    EXPECT_EQ(VoiceEditorState::voiceConfiguration(workspace), builtIn());
    StoryboardVoiceConfiguration one = builtIn();
    one.providers.resize(1);
    workspace.voice = one;
    // A size of 1 shows that the workspace's own section is used, because the built-in list is
    // longer.
    EXPECT_EQ(VoiceEditorState::voiceConfiguration(workspace).providers.size(), 1u);
}

namespace {

// Previews over fake players, every player made kept in view until the event loop drops it.
struct Previews {
    // Declared before the preview, whose factory appends here through the captured this, so the
    // vector is built first and destroyed last. A QPointer turns null once its player is deleted.
    std::vector<QPointer<FakePlayerEngine>> players;
    VoicePreview preview{[this] {
        auto player = std::make_unique<FakePlayerEngine>();
        // The pointer is noted before the return hands ownership to the preview. Each factory call
        // adds one entry, so the size of the list counts the players ever made.
        players.emplace_back(player.get());
        return player;
    }};
};

const QUrl urlA(QStringLiteral("https://media.example/a.mp3"));
const QUrl urlB(QStringLiteral("https://media.example/b.mp3"));

} // namespace

TEST(VoicePreview, OnePreviewAtATimeAndTheSameVoiceAgainStops)
{
    Previews p;
    p.preview.toggle(QStringLiteral("a"), urlA);
    ASSERT_EQ(p.players.size(), 1u);
    EXPECT_EQ(p.players[0]->calls, (QStringList{QStringLiteral("source ") + urlA.toString(), QStringLiteral("play")}));
    EXPECT_EQ(p.preview.playingVoiceID(), QStringLiteral("a"));

    p.preview.toggle(QStringLiteral("b"), urlB);
    ASSERT_EQ(p.players.size(), 2u);
    // The replaced player is still alive because no events have been processed since the switch.
    // The check guards the dereference on the next line.
    ASSERT_TRUE(p.players[0]);
    EXPECT_EQ(p.players[0]->calls.last(), QStringLiteral("pause"));
    EXPECT_TRUE(p.players[1]->isPlayRequested());
    EXPECT_EQ(p.preview.playingVoiceID(), QStringLiteral("b"));

    // Toggling the id that is already playing only stops it: the preview lets go of its player at
    // once, and the count of players stays at 2.
    p.preview.toggle(QStringLiteral("b"), urlB);
    EXPECT_EQ(p.players[1]->calls.last(), QStringLiteral("pause"));
    EXPECT_EQ(p.preview.playingVoiceID(), std::nullopt);
    EXPECT_EQ(p.preview.player(), nullptr);
    EXPECT_EQ(p.players.size(), 2u);
}

TEST(VoicePreview, EndOfMediaResetsAndUnusableAddressesPlayNothing)
{
    Previews p;
    p.preview.toggle(QStringLiteral("a"), urlA);
    p.players[0]->reachEnd();
    EXPECT_EQ(p.preview.playingVoiceID(), std::nullopt);

    // After the end of the media the same id counts as a new start, not as a stop, so a second
    // player exists for the failure that follows.
    p.preview.toggle(QStringLiteral("a"), urlA);
    p.players[1]->reportFailure();
    EXPECT_EQ(p.preview.playingVoiceID(), std::nullopt);

    for (const std::optional<QUrl> &url : {std::optional<QUrl>(), std::optional<QUrl>(QUrl(QStringLiteral("file:///tmp/a.mp3"))),
             std::optional<QUrl>(QUrl(QStringLiteral("ftp://h/a.mp3")))})
        p.preview.toggle(QStringLiteral("c"), url);
    // No address, a file address and an ftp address are all turned down before the factory is
    // called, so the count is still the 2 from above.
    EXPECT_EQ(p.players.size(), 2u);
    EXPECT_EQ(p.preview.playingVoiceID(), std::nullopt);
}

namespace {

// A catalogue of `total` voices served a page at a time; every request recorded.
struct ScriptedCatalogue {
    // With the loader's pages of 24 this makes three pages: 24, 24 and 12 voices.
    int total = 60;
    std::vector<VoicePageRequest> requests;
    std::optional<QString> failNext;
    // Voice ids the next page repeats from earlier pages.
    QStringList repeatNext;

    StoryboardVoice voice(int number) const
    {
        StoryboardVoice made;
        made.id = QStringLiteral("v-%1").arg(number);
        made.name = QStringLiteral("Voice %1").arg(number);
        return made;
    }

    VoiceCatalogueLoader::Fetch fetch()
    {
        // The body never awaits, so a request is recorded and answered in one go. It is recorded
        // before a scripted failure is thrown, so failed requests count too.
        return [this](VoicePageRequest request) -> QCoro::Task<StoryboardVoicePage> {
            requests.push_back(request);
            if (failNext) {
                // The exchange clears the message as it is taken, so exactly one request fails and
                // the next one is served.
                const QString message = *std::exchange(failNext, std::nullopt);
                throw MCPClientError::transport(0, message);
            }
            StoryboardVoicePage page;
            // Repeated voices come ahead of the page's own and on top of its limit. mid(2) drops
            // the "v-" prefix, so "v-24" becomes voice 24.
            for (const QString &id : std::exchange(repeatNext, {}))
                page.voices.push_back(voice(id.mid(2).toInt()));
            // Numbers start at 1 while offsets start at 0: offset 24 gives voices 25 to 48, and
            // offset 48 stops at 60 instead of 72.
            for (qint64 number = request.offset + 1; number <= std::min<qint64>(total, request.offset + request.limit); ++number)
                page.voices.push_back(voice(int(number)));
            if (request.offset + request.limit < total)
                page.nextOffset = request.offset + request.limit;
            co_return page;
        };
    }
};

// The order of the members matters: the sleeper needs the clock, and the loader is built from the
// server's fetch and the sleeper, so both must exist before it.
struct CatalogueFixture {
    TestClock clock;
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    ScriptedCatalogue server;
    VoiceCatalogueLoader loader{server.fetch(), sleeper};

    // Every test starts with the first load already waiting out its debounce. Nothing is sent
    // until the test lets time pass.
    CatalogueFixture()
    {
        loader.setContext({QStringLiteral("elevenlabs"), true, true});
        loader.appear();
    }

    // Moves the manual clock and then runs the event loop, so that work woken by the elapsed sleep
    // is done before the test looks at the result.
    void rest(std::chrono::milliseconds by = VoiceCatalogueLoader::kDebounce)
    {
        sleeper.advance(by);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(VoiceCatalogueLoader, FirstLoadWaitsTheDebounceAndSendsTheLanguageOnly)
{
    CatalogueFixture f;
    // One millisecond short of the 260 ms debounce, so the next step of 1 ms pins the exact
    // boundary.
    f.rest(259ms);
    EXPECT_TRUE(f.server.requests.empty());
    f.rest(1ms);
    ASSERT_EQ(f.server.requests.size(), 1u);
    const VoicePageRequest expected{QStringLiteral("elevenlabs"), QStringLiteral("en-US"), std::nullopt, std::nullopt,
        false, 0, 24};
    EXPECT_EQ(f.server.requests[0], expected);
    EXPECT_EQ(f.loader.voices().size(), 24u);
    EXPECT_EQ(f.loader.nextOffset(), 24);
    EXPECT_FALSE(f.loader.loadingCatalogue());
    EXPECT_EQ(f.loader.taskKey(), QStringLiteral("elevenlabs|en-US|||false"));
}

TEST(VoiceCatalogueLoader, QuickChangesMakeOneRequestWithTheLastFilters)
{
    CatalogueFixture f;
    f.loader.setQuery(QStringLiteral("a"));
    f.rest(100ms);
    f.loader.setQuery(QStringLiteral("av"));
    f.rest(100ms);
    f.loader.setQuery(QStringLiteral("ava"));
    // Each change restarts the wait. The last one comes at 200 ms, so nothing has been sent at 459
    // ms and the single request goes out at 460 ms. A wait counted from the first change would
    // have ended at 260 ms.
    f.rest(259ms);
    EXPECT_TRUE(f.server.requests.empty());
    f.rest(1ms);
    ASSERT_EQ(f.server.requests.size(), 1u);
    EXPECT_EQ(f.server.requests[0].query, QStringLiteral("ava"));

    // A blank search is left out; "My voices" leaves out the language and the gender, whatever they are.
    f.loader.setGender(QStringLiteral("female"));
    // Changed together with the gender inside one debounce, so both arrive in a single request.
    f.loader.setQuery(QStringLiteral("   "));
    f.rest();
    ASSERT_EQ(f.server.requests.size(), 2u);
    EXPECT_EQ(f.server.requests[1].query, std::nullopt);
    EXPECT_EQ(f.server.requests[1].gender, QStringLiteral("female"));
    f.loader.setMineOnly(true);
    f.rest();
    ASSERT_EQ(f.server.requests.size(), 3u);
    EXPECT_TRUE(f.server.requests[2].mineOnly);
    EXPECT_EQ(f.server.requests[2].language, std::nullopt);
    EXPECT_EQ(f.server.requests[2].gender, std::nullopt);
}

TEST(VoiceCatalogueLoader, NextPagesSkipListedVoicesAndTheLastPageEndsPaging)
{
    CatalogueFixture f;
    f.rest();
    // Both ids were on the first page. The server therefore answers with 26 voices, of which 24
    // are new, and the list grows to 48.
    f.server.repeatNext = {QStringLiteral("v-3"), QStringLiteral("v-24")};
    f.loader.loadMore();
    // Only events are processed and the clock stands still: a next page is fetched without the
    // debounce.
    QCoreApplication::processEvents();
    ASSERT_EQ(f.server.requests.size(), 2u);
    EXPECT_EQ(f.server.requests[1].offset, 24);
    EXPECT_EQ(f.loader.voices().size(), 48u);
    f.loader.loadMore();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.loader.voices().size(), 60u);
    EXPECT_EQ(f.loader.nextOffset(), std::nullopt);
    QStringList ids;
    for (const StoryboardVoice &voice : f.loader.voices())
        ids << voice.id;
    // removeDuplicates returns how many entries it removed, so 0 means that every listed id is
    // unique.
    EXPECT_EQ(ids.removeDuplicates(), 0);
    // Without a next page "Load more" asks nothing.
    f.loader.loadMore();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.server.requests.size(), 3u);
}

TEST(VoiceCatalogueLoader, AFailedReloadEmptiesTheListAndTryAgainLoadsIt)
{
    CatalogueFixture f;
    f.rest();
    ASSERT_EQ(f.loader.voices().size(), 24u);
    // A failed next page keeps the list and its offset.
    f.server.failNext = QStringLiteral("The page is gone.");
    f.loader.loadMore();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.loader.voices().size(), 24u);
    EXPECT_EQ(f.loader.nextOffset(), 24);
    EXPECT_EQ(f.loader.error(), QStringLiteral("The page is gone."));

    f.server.failNext = QStringLiteral("The library is resting.");
    // A changed filter starts a reload from the first page after the debounce. Unlike a failed
    // next page, its failure leaves no voices of the earlier language listed.
    f.loader.setLanguage(QStringLiteral("de"));
    f.rest();
    EXPECT_TRUE(f.loader.voices().empty());
    EXPECT_EQ(f.loader.error(), QStringLiteral("The library is resting."));
    f.loader.retry();
    // Trying again skips the debounce as well, since the clock is not advanced, and it keeps the
    // filter "de" that failed.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.loader.voices().size(), 24u);
    EXPECT_EQ(f.loader.error(), std::nullopt);
    EXPECT_EQ(f.server.requests.back().language, QStringLiteral("de"));
}

TEST(VoiceCatalogueLoader, APresetProviderOrAHiddenSectionSendsNothing)
{
    CatalogueFixture f;
    // Replaces the context while the fixture's first load is still waiting, so that load must be
    // dropped too. One second is well past the debounce.
    f.loader.setContext({QStringLiteral("grok"), false, true});
    f.rest(1s);
    f.loader.setContext({QStringLiteral("elevenlabs"), true, false});
    f.rest(1s);
    // Out of view no change starts the task.
    f.loader.disappear();
    // A different provider id makes this a real change in a context that could load, so only being
    // out of view holds the request back.
    f.loader.setContext({QStringLiteral("elevenlabs2"), true, true});
    f.rest(1s);
    EXPECT_TRUE(f.server.requests.empty());
    // No sleep is left waiting either, so the load is not merely postponed.
    EXPECT_EQ(f.sleeper.pendingCount(), 0);
}
