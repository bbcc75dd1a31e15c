// The film screen's hand-over when it shows and when the account changes: the brief taken over once (and only in
// its own account), the saved brief restored, the session pointed at the account, and which film opens.
#include "Tessary/directors/DirectorBriefRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Storyboard ids whose first eight hex digits are their creation time: the second one is newer.
const QString kOlderBoard = QStringLiteral("650000000000000000000001");
// The two ids already differ in their second hex digit, 0x66000000 against 0x65000000, so their
// order never depends on the digits after the first eight.
const QString kNewerBoard = QStringLiteral("660000000000000000000002");

// The director is the same in each draft, so drafts differ only in idea and scope. A scope of
// nullopt makes a brief that belongs to no account.
DirectorBriefDraft draftFor(const char *idea, std::optional<QString> scope)
{
    DirectorBriefDraft draft;
    draft.idea = QString::fromUtf8(idea);
    draft.agentID = QStringLiteral("agent-noir");
    draft.agentScope = std::move(scope);
    return draft;
}

// The bytes written under a defaults key. Reading them back has to give a draft equal to the one
// encoded here, because the tests compare whole drafts.
QByteArray encoded(const DirectorBriefDraft &draft)
{
    return draft.toJSON().serialized();
}

// Nullopt when no film is open, so an expected "none" compares like an expected id and nothing is
// dereferenced.
std::optional<QString> selectedThread(const StoryChatWorkspaceState &state)
{
    return state.selected() ? std::optional<QString>(state.selected()->id) : std::nullopt;
}

// The reply to the director check. Its id has to match the agentID set in draftFor, while the name
// appears in no draft and so can only reach the state through this reply.
const QString kNoir = QStringLiteral(R"({"agents": [{"id": "agent-noir", "name": "Noir", "task": "ad"}]})");

} // namespace

// Runs the hand-over twice on one state. The first run uses up the brief, and the second has to
// fall back to the stored record and the shell's current film.
TEST(StoryChatBriefHandOver, TheBriefIsTakenOverOnceAndALaterRunRestoresTheSavedOne)
{
    WorkspaceStepsFixture fixture;
    fixture.reply("list_agents", kNoir);
    fixture.setFilms({{QStringLiteral("th-a"), kOlderBoard}});
    run(fixture.lists->loadStoryChatFilms(false));
    // The shell's current film is listed: a screen opened with a brief still opens no film.
    fixture.requests->setCurrentFilmID(QStringLiteral("th-a"));
    // Dereferenced without a check, so the fixture must be signed in by this point.
    const QString scope = *fixture.scope();
    StoryChatBrief brief;
    brief.draft = draftFor("A lighthouse keeper", scope);
    brief.style = QStringLiteral("noir");
    int consumed = 0;
    StoryChatWorkspaceInputs inputs;
    // Copied, not moved, because brief.draft is compared with the state's draft after the run.
    inputs.brief = brief;
    inputs.onBriefConsumed = [&consumed] { ++consumed; };
    fixture.makeState(std::move(inputs));
    StoryChatWorkspaceState &state = *fixture.state;
    int reloads = 0;
    // This reload only counts. The film list therefore stays as loaded above, with th-a in it,
    // through both runs.
    state.steps().reloadThreads = [&reloads]() -> QCoro::Task<> {
        ++reloads;
        co_return;
    };
    // What the account saved for the screen: taken only once the brief is gone.
    const DirectorBriefDraft saved = draftFor("Saved for later", scope);
    // Same scope as the brief but another idea, so the draft left in the state tells which of the
    // two sources was used.
    fixture.environment.defaults->setValue(storyChatBriefKey(scope), encoded(saved));

    run(fixture.handOver->handOverBrief({}));
    EXPECT_EQ(consumed, 1);
    // The brief leaves the inputs as well as being reported through the callback. The second run
    // below depends on that to reach the saved record.
    EXPECT_FALSE(state.inputs().brief);
    EXPECT_EQ(state.draft(), brief.draft);
    EXPECT_EQ(state.directionStyle(), QStringLiteral("noir"));
    EXPECT_TRUE(state.makingNewFilm());
    EXPECT_FALSE(state.selected());
    EXPECT_EQ(state.session()->scope(), scope);
    EXPECT_EQ(reloads, 1);
    // The director of the brief was checked.
    ASSERT_TRUE(state.agent());
    // The draft carries only the id, so this name shows that the list_agents reply was read and
    // matched.
    EXPECT_EQ(state.agent()->name, u"Noir");
    EXPECT_FALSE(state.agentLoading());

    // The next run (another account, then this one again) finds no brief: the saved one, and the asked film.
    run(fixture.handOver->handOverBrief({}));
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(state.draft(), saved);
    // The saved record brings an empty style, which replaces the "noir" left by the first run
    // instead of keeping it.
    EXPECT_EQ(state.directionStyle(), QString());
    EXPECT_FALSE(state.makingNewFilm());
    EXPECT_EQ(selectedThread(state), QStringLiteral("th-a"));
}

// The brief's scope decides: equal to the signed-in account or absent, it is taken over; any other
// scope makes the run behave as if no brief had been passed.
TEST(StoryChatBriefHandOver, ABriefOfAnotherAccountIsLeftAlone)
{
    struct Case {
        const char *name;
        std::optional<QString> briefScope; // "current" stands for the signed-in account
        bool takenOver;
    };
    const Case cases[] = {
        {"a brief of another account", QStringLiteral("someone-else"), false},
        {"a brief of this account", QStringLiteral("current"), true},
        {"a brief made without an account", std::nullopt, true},
    };
    // Each case builds its own fixture, so a brief consumed or a film opened in one case cannot
    // show up in the next.
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        WorkspaceStepsFixture fixture;
        fixture.reply("list_agents", kNoir);
        fixture.setFilms({{QStringLiteral("th-a"), kOlderBoard}});
        run(fixture.lists->loadStoryChatFilms(false));
        fixture.requests->setCurrentFilmID(QStringLiteral("th-a"));
        const QString scope = *fixture.scope();
        const DirectorBriefDraft saved = draftFor("Saved here", scope);
        fixture.environment.defaults->setValue(storyChatBriefKey(scope), encoded(saved));
        StoryChatBrief brief;
        // The real scope is known only once the fixture exists, so "current" is replaced here. A
        // nullopt scope does not equal "current" and passes through unchanged.
        brief.draft = draftFor("Made elsewhere", each.briefScope == u"current" ? std::optional(scope) : each.briefScope);
        brief.style = QStringLiteral("noir");
        int consumed = 0;
        StoryChatWorkspaceInputs inputs;
        inputs.brief = brief;
        inputs.onBriefConsumed = [&consumed] { ++consumed; };
        fixture.makeState(std::move(inputs));
        StoryChatWorkspaceState &state = *fixture.state;

        run(fixture.handOver->handOverBrief({}));
        // A brief that is taken over also wins over the record saved above, and it keeps th-a
        // closed although that film is listed and current.
        if (each.takenOver) {
            EXPECT_EQ(consumed, 1);
            EXPECT_EQ(state.draft(), brief.draft);
            EXPECT_TRUE(state.makingNewFilm());
            EXPECT_FALSE(state.selected());
            continue;
        }
        // Neither its draft nor its style nor its director: the screen goes on as opened without a brief, and the
        // brief stays with the root for its own account.
        EXPECT_EQ(consumed, 0);
        // Still in the inputs and never reported as consumed, so the same brief remains available
        // to a later run.
        EXPECT_TRUE(state.inputs().brief);
        EXPECT_EQ(state.draft(), saved);
        EXPECT_EQ(state.directionStyle(), QString());
        EXPECT_FALSE(state.makingNewFilm());
        EXPECT_EQ(selectedThread(state), QStringLiteral("th-a"));
    }
}

// Calls savedBrief directly on in-memory defaults, without a screen. The account's record is
// looked up first and the selected direction's record second.
TEST(StoryChatBriefHandOver, TheSavedBriefComesFromTheAccountOrTheLastDirectionOfTheSameAccount)
{
    const QString scope = QStringLiteral("scope-1");
    const QString direction = QStringLiteral("dir/noir");
    EXPECT_EQ(directionBriefKey(QStringLiteral("dir-noir")), u"director.brief.dir-noir.v2");
    // The prefix "director.brief." is 15 characters long, so mid(15) leaves the part built from
    // the id. For "dir/noir" that part must no longer contain the slash.
    EXPECT_FALSE(directionBriefKey(direction).mid(15).contains(u'/'));

    // The records are raw bytes so that a case can store something that is not JSON. Nullopt means
    // the key is never written, which differs from a record that cannot be read.
    struct Case {
        const char *name;
        std::optional<QString> signedIn;
        std::optional<QByteArray> accountRecord;
        std::optional<QByteArray> directionRecord;
        SavedBrief expected;
    };
    const DirectorBriefDraft ofAccount = draftFor("Of the account", scope);
    const DirectorBriefDraft ofDirection = draftFor("Of the direction", scope);
    const DirectorBriefDraft ofOther = draftFor("Of another account", QStringLiteral("scope-2"));
    const DirectorBriefDraft ofNobody = draftFor("Of nobody", std::nullopt);
    // In each expected pair an empty style and no style are different results: an account record
    // gives the empty one even when unreadable, a direction's brief gives none. The mere presence
    // of the account record ends the search, so "{not json" hides a readable direction brief.
    const Case cases[] = {
        {"the account's record wins, with an empty style", scope, encoded(ofAccount), encoded(ofDirection),
            {ofAccount, QString()}},
        {"an unreadable account record is none, still with an empty style", scope, QByteArray("{not json"),
            encoded(ofDirection), {std::nullopt, QString()}},
        {"the direction's brief of the same account", scope, std::nullopt, encoded(ofDirection),
            {ofDirection, std::nullopt}},
        {"the direction's brief of another account is dropped", scope, std::nullopt, encoded(ofOther), {}},
        {"a brief of no account while signed in is dropped", scope, std::nullopt, encoded(ofNobody), {}},
        {"a brief of no account while signed out stays", std::nullopt, std::nullopt, encoded(ofNobody),
            {ofNobody, std::nullopt}},
        {"signed out, the account record is not read", std::nullopt, encoded(ofAccount), std::nullopt, {}},
        {"nothing saved", scope, std::nullopt, std::nullopt, {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        MemoryDefaults defaults;
        // Set in every case, since the direction's record is found through this selected id.
        // Whether that brief is returned then depends only on the records and the scopes.
        defaults.setValue(QString::fromLatin1(kSelectedDirectionKey), direction);
        if (each.accountRecord)
            defaults.setValue(storyChatBriefKey(scope), *each.accountRecord);
        if (each.directionRecord)
            defaults.setValue(directionBriefKey(direction), *each.directionRecord);
        // For example, signed in as scope-1 with only the direction's record of scope-2, the
        // scopes differ and the result is empty. Signed out, a direction brief without a scope
        // matches and is returned.
        EXPECT_EQ(savedBrief(defaults, each.signedIn), each.expected);
    }
}

// Follows the choice of film in two stages: an asked film that is already listed opens before the
// reload, and the remaining choices wait for the reloaded list.
TEST(StoryChatBriefHandOver, TheAskedFilmOpensElseTheLastElseTheNewestAndNoneWhileARequestIsPending)
{
    // Films are pairs of thread id and storyboard id. The field openedBeforeReload is the
    // selection seen at the moment the reload step starts, not the final one.
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QString>> listedAtStart;
        std::vector<std::pair<QString, QString>> listedAfterReload;
        std::optional<QString> asked;
        std::optional<QString> last;
        bool pending;
        std::optional<QString> openedBeforeReload;
        std::optional<QString> opened;
    };
    const std::pair<QString, QString> older{QStringLiteral("th-old"), kOlderBoard};
    const std::pair<QString, QString> newer{QStringLiteral("th-new"), kNewerBoard};
    // The "o" in "board-x" is not a hex digit, so this id yields no creation time and the film
    // cannot be picked as the newest.
    const std::pair<QString, QString> undated{QStringLiteral("th-undated"), QStringLiteral("board-x")};
    const QString th_old = older.first;
    const QString th_new = newer.first;
    // The candidates pull in different directions so that one rule explains each result. In the
    // first case th-old is asked for while th-new is both the last and the newest, yet th-old
    // opens. In the third, th-old is listed from the start but opens only after the reload,
    // because it is the last film and not an asked one.
    const Case cases[] = {
        {"the asked film, already listed, opens before the reload", {older, newer}, {older, newer}, th_old, th_new,
            false, th_old, th_old},
        {"the asked film that only the reload brings", {}, {older, newer}, th_old, std::nullopt, false,
            std::nullopt, th_old},
        {"no film asked: the last one", {older, newer}, {older, newer}, std::nullopt, th_old, false, std::nullopt,
            th_old},
        {"the last one is gone: the newest created", {}, {older, newer}, QStringLiteral("th-gone"),
            QStringLiteral("th-gone"), false, std::nullopt, th_new},
        {"no film carries its creation time: none", {}, {undated}, std::nullopt, std::nullopt, false,
            std::nullopt, std::nullopt},
        {"an empty list: none", {}, {}, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
        {"a pending request keeps every film closed", {older}, {older, newer}, th_old, th_old, true, std::nullopt,
            std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        WorkspaceStepsFixture fixture;
        fixture.reply("list_agents", kNoir);
        fixture.setFilms(each.listedAtStart);
        run(fixture.lists->loadStoryChatFilms(false));
        // Replaces the reply only after the first load, so the screen starts with one list and the
        // reload step fetches the other.
        fixture.setFilms(each.listedAfterReload);
        fixture.requests->setCurrentFilmID(each.asked);
        fixture.lists->setLastStoryChatThreadID(each.last);
        fixture.makeState();
        StoryChatWorkspaceState &state = *fixture.state;
        std::optional<QString> openedAtReload;
        // Notes the selection before loading, then awaits the load, so the hand-over continues
        // with the new list in place. Loading first would blur which stage opened the film.
        state.steps().reloadThreads = [&]() -> QCoro::Task<> {
            openedAtReload = selectedThread(state);
            co_await fixture.lists->loadStoryChatFilms(false);
        };
        int resumes = 0;
        state.steps().resumePendingRequest = [&resumes]() -> QCoro::Task<> {
            ++resumes;
            co_return;
        };
        if (each.pending) {
            // A request saved for the account: the session finds it when the hand-over points it there.
            StoryChatSession saving(*fixture.environment.defaults, *fixture.environment.sleeper);
            // The scope has to match the intent's and be set before submit, so that the request is
            // stored for the account the hand-over will use. This session is gone before the
            // hand-over runs; only what it left in the shared defaults remains.
            saving.setScope(*fixture.scope());
            StoryChatIntent intent;
            intent.scope = *fixture.scope();
            intent.content = QStringLiteral("More rain");
            intent.threadID = th_old;
            saving.submit(intent);
        }
        // Taken as a baseline because the assertion is about growth: what was sent before the
        // hand-over does not count.
        const int checksBefore = fixture.sent("list_agents");

        run(fixture.handOver->handOverBrief({}));
        EXPECT_EQ(openedAtReload, each.openedBeforeReload);
        EXPECT_EQ(selectedThread(state), each.opened);
        EXPECT_EQ(resumes, each.pending ? 1 : 0);
        // The resume step above only counts, so the pending request must still be there after the
        // run.
        EXPECT_EQ(state.session()->pending().has_value(), each.pending);
        // In the "gone" case both ids start as th-gone and must end as th-new, so a stale id is
        // overwritten. Cases that open nothing make no claim about the two ids.
        if (each.opened) {
            // Without the thread reader the film is only selected, and it becomes the shell's and the last film.
            EXPECT_EQ(fixture.requests->currentFilmID(), each.opened);
            EXPECT_EQ(fixture.lists->lastStoryChatThreadID(), each.opened);
        }
        // The director is checked whatever opened.
        EXPECT_GT(fixture.sent("list_agents"), checksBefore);
    }
}

// Goes through start() and real account changes instead of calling the hand-over directly, so that
// runs can overlap and an older one can be cancelled.
TEST(StoryChatBriefHandOver, TheScreenHandsOverWhenItShowsAndAgainForAnotherAccountButNotWhenCancelled)
{
    WorkspaceStepsFixture fixture;
    fixture.reply("list_agents", kNoir);
    fixture.makeState();
    StoryChatWorkspaceState &state = *fixture.state;
    // One entry for each run that reaches the reload, holding the account at that moment. Its size
    // is what the waits below use to tell the runs apart.
    std::vector<std::optional<QString>> reloadScopes;
    // Once set, a reload waits for it and then lists the films.
    std::shared_ptr<Completion<>> reloadHeld;
    state.steps().reloadThreads = [&]() -> QCoro::Task<> {
        reloadScopes.push_back(state.accountScope());
        if (!reloadHeld)
            co_return;
        // The coroutine keeps its own reference, so the completion it waits on stays alive while
        // suspended even if reloadHeld is changed.
        const std::shared_ptr<Completion<>> held = reloadHeld;
        co_await held->wait();
        co_await fixture.lists->loadStoryChatFilms(false);
    };
    int openings = 0;
    state.steps().openThread = [&openings](StoryChatConversation) -> QCoro::Task<> {
        ++openings;
        co_return;
    };
    // Only the reply is set here. The film list is not loaded until a held reload is released, so
    // the first run has no film to open.
    fixture.setFilms({{QStringLiteral("th-a"), kOlderBoard}});

    state.start();
    ASSERT_TRUE(waitUntil([&] { return reloadScopes.size() == 1 && state.session()->scope(); }));
    const std::optional<QString> first = fixture.scope();
    EXPECT_EQ(reloadScopes[0], first);

    // Another account while the reload waits: the first run stops there (opens nothing, checks no director) and a
    // new run for the new account starts.
    reloadHeld = std::make_shared<Completion<>>();
    // The hold has to be in place before this sign-in, otherwise the second run would pass its
    // reload without stopping.
    fixture.signIn("acct-2");
    ASSERT_TRUE(waitUntil([&] { return reloadScopes.size() == 2; }));
    EXPECT_NE(reloadScopes[1], first);
    // Checked while the second run is held, so the session must be pointed at the new account
    // before the reload finishes.
    EXPECT_EQ(state.session()->scope(), reloadScopes[1]);
    // Counted while the second run is still held, so a higher count later can only come from after
    // this point.
    const int checks = fixture.sent("list_agents");
    fixture.signIn("acct-3");
    ASSERT_TRUE(waitUntil([&] { return reloadScopes.size() == 3; }));
    // Both waiting runs share this one completion, so a single call releases the cancelled run and
    // the current one together.
    reloadHeld->complete();
    ASSERT_TRUE(waitUntil([&] { return openings == 1 && !state.agentLoading() && fixture.sent("list_agents") > checks; }));
    // One more turn of the event loop gives the cancelled run a chance to act before the counts
    // are checked.
    QCoreApplication::processEvents();
    // Both held runs went on from the reload; only the newest one opened a film and checked the director.
    EXPECT_EQ(openings, 1);
    // One check from the run at start and one from the run for acct-3. A check by the cancelled
    // acct-2 run would make it three.
    EXPECT_EQ(fixture.check->checksStarted(), 2u);
}
