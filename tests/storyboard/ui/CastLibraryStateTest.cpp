// The cast library's read over scripted services: the film's thread first, then its "cast_library" document, of
// which only the characters of other films are offered; no call at all when signed out or another project is open;
// a reply that comes after the account or the open project changed is dropped unsaid; unreadable replies say so.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/ui/cast/CastLibraryState.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Loads the cast library state from a scripted service whose lambdas read their answers from the
// fields of one struct, so a test can change the account, the open project or a reply even while a
// load is suspended. The load is a coroutine that gets a thread id and then reads the document
// with it; a test runs it to its end, or holds the read to change something in between. The log
// tells which calls were made and in what order, the state's accessors what came of them. The
// struct is declared before the state, because the services handed over point back into it.
const QString kUnreadable = QStringLiteral("The server's answer could not be read.");

// The service as the library sees it: each call noted in `log` ("ensure <film>", "read <thread> <resource>"); the
// thread's answer `threadAnswer`, the document `library` (JSON text); the read waits while `holdRead` is set.
struct ScriptedLibrary {
    // The lambdas capture this, so the object must stay where it was made: the services of a copy
    // would still read the fields of the first one.
    ScriptedLibrary()
    {
        services.accountScope = [this] { return scope; };
        services.selectedStoryboardID = [this] { return selected; };
        // The arguments are taken by value so that the coroutine's own frame holds them while it
        // is suspended.
        services.callTool = [this](QString name, JSONValue::Object arguments, QString) -> QCoro::Task<JSONValue::Object> {
            if (name == u"storychat_ensure_thread") {
                log << QStringLiteral("ensure ") + arguments.at(QStringLiteral("storyboard_id")).plainText().value_or(QString());
                const JSONValue answer = JSONValue::parse(threadAnswer.toUtf8());
                // An answer that is not an object becomes an empty one, which to the caller is a
                // reply without a thread id.
                co_return answer.asObject() ? *answer.asObject() : JSONValue::Object{};
            }
            // Logged before the hold, so a read that is still waiting already shows in the log.
            log << QStringLiteral("read ") + arguments.at(QStringLiteral("thread_id")).plainText().value_or(QString()) + u' '
                    + arguments.at(QStringLiteral("resource")).plainText().value_or(QString());
            if (holdRead) {
                Completion<> release;
                // The stored copy and the local one share their state: completing the stored one
                // wakes the wait below.
                releases.push_back(release);
                co_await release.wait();
            }
            // The library goes out as a text value, not as parsed JSON, and is taken from the
            // field only after the hold has ended.
            co_return JSONValue::Object{{QStringLiteral("content"), JSONValue(library)}, {QStringLiteral("version"), JSONValue("1")}};
        };
        services.clock = std::make_shared<SystemClock>();
        // Defaults kept in memory, so a test leaves no settings behind for the next.
        services.defaults = std::make_shared<MemoryDefaults>();
        services.sleeper = std::make_shared<SystemSleeper>();
    }

    void releaseAll()
    {
        // Completing lets the held reads go on; clearing afterwards makes a non-empty list mean a
        // newly held read.
        for (Completion<> &release : releases)
            release.complete();
        releases.clear();
    }

    CastLibraryServices services;
    // No value stands for signed out.
    std::optional<QString> scope = QStringLiteral("scope-1");
    std::optional<QString> selected = QStringLiteral("film-a");
    QString threadAnswer = QStringLiteral(R"({"thread_id": "th-9"})");
    // Four entries, two of them usable: "Mine" belongs to the open film and "Broken" has an index
    // that is no number, so both drop out. "Theo" stays, as "2" is a number even though it is
    // written as text. That leaves Ada and Theo, in the order of the document.
    QString library = QStringLiteral(R"([{"storyboard_id": "film-b", "index": 0, "name": "Ada", "film": "The Lighthouse"},
        {"storyboard_id": "film-a", "index": 1, "name": "Mine"}, {"storyboard_id": "film-c", "index": "x", "name": "Broken"},
        {"storyboard_id": "film-c", "index": "2", "name": "Theo", "film": "Rainy Street"}])");
    bool holdRead = false;
    QStringList log;
    std::vector<Completion<>> releases;
};

QStringList names(const CastLibraryState &state)
{
    QStringList shown;
    for (const JSONValue &character : state.characters())
        shown << cast::libraryText(character, "name");
    return shown;
}

} // namespace

TEST(CastLibraryState, ReadsTheLibraryThroughTheFilmsThreadAndOffersOtherFilmsCharacters)
{
    ScriptedLibrary service;
    CastLibraryState state(QStringLiteral("film-a"), service.services);
    // Loading is already true before load() is called, so an empty list at this point is not taken
    // for an answer.
    EXPECT_TRUE(state.loading());
    run(state.load());
    EXPECT_FALSE(state.loading());
    EXPECT_EQ(service.log, QStringList({QStringLiteral("ensure film-a"), QStringLiteral("read th-9 cast_library")}));
    EXPECT_EQ(names(state), QStringList({QStringLiteral("Ada"), QStringLiteral("Theo")}));
    // The state keeps the thread and the account scope of its load, because an import needs both.
    EXPECT_EQ(state.thread(), QStringLiteral("th-9"));
    EXPECT_EQ(state.scope(), QStringLiteral("scope-1"));
    EXPECT_FALSE(state.message().has_value());
    // Nothing imports yet: every row takes a press, none resumes.
    for (const JSONValue &character : state.characters()) {
        EXPECT_TRUE(state.canImport(character));
        EXPECT_FALSE(state.resumes(character));
    }
}

TEST(CastLibraryState, SignedOutOrAnotherProjectOpenEndsEmptyWithoutACall)
{
    for (const bool signedOut : {true, false}) {
        SCOPED_TRACE(signedOut ? "signed out" : "another project open");
        ScriptedLibrary service;
        if (signedOut)
            service.scope.reset();
        else
            service.selected = QStringLiteral("film-z");
        // Made after the fields are changed, so the load meets the wrong account or project from
        // its start.
        CastLibraryState state(QStringLiteral("film-a"), service.services);
        run(state.load());
        // Ending without a call still has to end the loading state.
        EXPECT_FALSE(state.loading());
        EXPECT_TRUE(service.log.isEmpty());
        EXPECT_TRUE(state.characters().empty());
        EXPECT_FALSE(state.message().has_value());
        // Without the thread and scope of a load an import does nothing.
        run(state.importCharacter(JSONValue::parse(R"({"storyboard_id": "film-b", "index": 0})")));
        EXPECT_TRUE(service.log.isEmpty());
        EXPECT_FALSE(state.importing().has_value());
    }
}

// The load compares account and open project again after the read, since either can change while
// it waits. Film-b's user must not get the characters read for film-a, nor one account those of
// another.
TEST(CastLibraryState, AReplyAfterTheAccountOrTheOpenProjectChangedIsDropped)
{
    for (const bool accountChanged : {false, true}) {
        SCOPED_TRACE(accountChanged ? "another account" : "another project");
        ScriptedLibrary service;
        service.holdRead = true;
        CastLibraryState state(QStringLiteral("film-a"), service.services);
        // A QCoro task starts at once and runs to its first suspension, so it is kept here while
        // the test changes the fields.
        QCoro::Task<> loading = state.load();
        // A stored release proves that the read is under way. A change made sooner could end the
        // load before any call, which is the case of the test above.
        ASSERT_TRUE(waitUntil([&] { return !service.releases.empty(); }));
        if (accountChanged)
            service.scope = QStringLiteral("scope-2");
        else
            service.selected = QStringLiteral("film-b");
        service.releaseAll();
        // The task cannot be copied, so it is moved into run(), which drives the rest of the load
        // to its end.
        run(std::move(loading));
        EXPECT_FALSE(state.loading());
        EXPECT_TRUE(state.characters().empty());
        // Dropped, not failed: nothing is said.
        EXPECT_FALSE(state.message().has_value());
    }
}

TEST(CastLibraryState, UnreadableRepliesSaySoAndOfferNothing)
{
    struct Case {
        const char *name;
        QString threadAnswer;
        QString library;
    };
    // The first two spoil the thread's answer while the library is a valid empty list, so the
    // message can only come from the thread id. The last spoils the library itself, an object
    // where a list is needed.
    const Case cases[] = {
        {"no thread id", QStringLiteral(R"({"thread": "th-9"})"), QStringLiteral("[]")},
        {"a thread id that is an object", QStringLiteral(R"({"thread_id": {"id": 9}})"), QStringLiteral("[]")},
        {"a library that is no list", QStringLiteral(R"({"thread_id": 9})"), QStringLiteral(R"({"characters": []})")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ScriptedLibrary service;
        service.threadAnswer = each.threadAnswer;
        service.library = each.library;
        CastLibraryState state(QStringLiteral("film-a"), service.services);
        run(state.load());
        EXPECT_FALSE(state.loading());
        EXPECT_TRUE(state.characters().empty());
        // The message is optional; this comparison fails when it is missing as well as when the
        // text differs.
        EXPECT_EQ(state.message(), kUnreadable);
    }
}
