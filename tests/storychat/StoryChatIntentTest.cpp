// The saved form of a story-chat request: its JSON, its equality and where it is kept.
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/StoryChatIntent.h"
#include "Tessary/storychat/StoryChatSession.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Sets just the id, scope and content, the three values whose keys the smallest JSON below holds.
// The fixed id replaces the random one a new intent starts with, so that two calls give equal
// intents.
StoryChatIntent minimalIntent(const char *scope = "scope-a")
{
    StoryChatIntent intent;
    intent.id = QStringLiteral("REQ-1");
    intent.scope = QString::fromLatin1(scope);
    intent.content = QStringLiteral("Make it rain.");
    return intent;
}

StoryChatIntent fullIntent()
{
    StoryChatIntent intent = minimalIntent();
    // From here on the sixteen optional fields are filled, none left out, because the key count in
    // the round-trip test relies on it. A new field of the intent has to be set here too, or its
    // saving goes untested.
    intent.parameters = JSONValue::Object{{QStringLiteral("idea"), JSONValue("Rain")}, {QStringLiteral("seconds"), 30}};
    intent.threadID = QStringLiteral("th-1");
    intent.creationTurnID = QStringLiteral("41");
    intent.projectID = QStringLiteral("sb-1");
    intent.messageTurnID = QStringLiteral("42");
    intent.agentID = QStringLiteral("agent-1");
    intent.agentTask = QStringLiteral("ad");
    // False and, below, an empty model are present values. A writer that skipped falsy or empty
    // ones would lose these keys and fail the count of 19.
    intent.agentBound = false;
    intent.model = QString();
    intent.creativity = QStringLiteral("high");
    intent.imageIDs = QStringList{QStringLiteral("img-1"), QStringLiteral("img-2")};
    intent.boardPictures = std::vector<StoryChatIntent::BoardPicture>{
        {QStringLiteral("https://example.com/a.png"), QStringLiteral("Product 1")},
        {QStringLiteral("https://example.com/b.png"), QStringLiteral("Product 2")}};
    intent.boardPinned = true;
    intent.chatHandoff = ChatHandoffLink{QStringLiteral("chat-1"), QStringLiteral("msg-9")};
    intent.title = QStringLiteral("Rain");
    intent.titled = false;
    return intent;
}

} // namespace

TEST(StoryChatIntent, RoundTripsAndWritesOnlyPresentFields)
{
    const StoryChatIntent minimal = minimalIntent();
    const JSONValue encoded = minimal.toJSON();
    ASSERT_TRUE(encoded.asObject());
    // Absent optionals must leave no key behind, not even a null one: id, scope and content make
    // 3.
    EXPECT_EQ(encoded.asObject()->size(), 3u);
    // An empty result compares unequal to an intent, so this line also catches a failed reading.
    EXPECT_EQ(StoryChatIntent::decoded(minimal.encoded()), minimal);

    const StoryChatIntent full = fullIntent();
    // 3 required keys plus 16 optional ones.
    EXPECT_EQ(full.toJSON().asObject()->size(), 19u);
    EXPECT_EQ(StoryChatIntent::decoded(full.encoded()), full);

    // Unknown keys are ignored, null reads as absent, the decoded id replaces the fresh one.
    const auto lenient = StoryChatIntent::decoded(
        R"({"id":"X","scope":"s","content":"c","threadID":null,"future":1,"agentBound":null})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->id, QStringLiteral("X"));
    EXPECT_FALSE(lenient->threadID);
    EXPECT_FALSE(lenient->agentBound);
}

TEST(StoryChatIntent, AFieldOfTheWrongTypeFailsTheWholeReading)
{
    // Except for the last two, the rows are objects with a single fault, so a row that reads
    // successfully points at the one check that let it through.
    const char *unreadable[] = {
        R"({"id":"X","scope":"s"})",                                        // no content
        R"({"id":"X","scope":"s","content":"c","imageIDs":"img-1"})",       // a string for a list
        R"({"id":"X","scope":"s","content":"c","agentBound":"true"})",      // a string for a flag
        R"({"id":"X","scope":"s","content":"c","threadID":12})",            // a number for a text
        R"({"id":"X","scope":"s","content":"c","parameters":[1]})",         // an array for an object
        R"({"id":"X","scope":"s","content":"c","boardPictures":[{"url":"u"}]})",
        R"({"id":"X","scope":"s","content":"c","chatHandoff":{"chatID":"c"}})",
        R"([1])",
        "not json",
    };
    for (const char *data : unreadable) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(StoryChatIntent::decoded(QByteArray(data)));
    }
}

TEST(StoryChatIntent, EqualityTellsAbsentFromFalseAndMindsOrder)
{
    StoryChatIntent unbound = minimalIntent();
    StoryChatIntent notBound = minimalIntent();
    // The flag has three states: absent, false and true. The readings below check that JSON keeps
    // the first two apart, so false must be written out.
    notBound.agentBound = false;
    EXPECT_NE(unbound, notBound);
    EXPECT_EQ(StoryChatIntent::decoded(notBound.encoded()), notBound);
    EXPECT_EQ(StoryChatIntent::decoded(unbound.encoded()), unbound);

    StoryChatIntent reordered = fullIntent();
    // The same two images in another order make a different request, so the lists can't be
    // compared as sets.
    reordered.imageIDs = QStringList{QStringLiteral("img-2"), QStringLiteral("img-1")};
    EXPECT_NE(reordered, fullIntent());
    StoryChatIntent picturesReordered = fullIntent();
    std::swap((*picturesReordered.boardPictures)[0], (*picturesReordered.boardPictures)[1]);
    EXPECT_NE(picturesReordered, fullIntent());

    // Every default construction draws a new id, which is why the helpers above overwrite it
    // before comparing.
    EXPECT_NE(StoryChatIntent().id, StoryChatIntent().id);
    const QString fresh = StoryChatIntent().id;
    // 32 hex digits and 4 hyphens make 36 characters, a UUID without braces, here in upper case.
    EXPECT_EQ(fresh.size(), 36);
    EXPECT_EQ(fresh, fresh.toUpper());
}

TEST(StoryChatIntentStorage, EachScopeHasItsOwnKeyAndAnUpdateForAnotherScopeIsRefused)
{
    // The session is declared last and so destroyed first, before the defaults and the sleeper it
    // was given.
    TestClock clock;
    TestSleeper sleeper(clock);
    MemoryDefaults defaults;
    StoryChatSession session(defaults, sleeper);

    // Saving without a pending request leaves a record alone.
    defaults.setValue(StoryChatSession::storageKey(QStringLiteral("scope-a")), QByteArray("kept"));
    // The stored bytes are no valid intent, so finding them unchanged shows that nothing was
    // rewritten or cleaned up.
    session.savePending();
    EXPECT_EQ(session.savedIntentData(QStringLiteral("scope-a")), QByteArray("kept"));
    EXPECT_FALSE(session.savedIntentData(QStringLiteral("scope-b")));

    session.setScope(QStringLiteral("scope-b"));
    StoryChatIntent b = minimalIntent("scope-b");
    // The record is read back right after this call with no savePending between them, so submit
    // has to write it itself.
    session.submit(b);
    EXPECT_EQ(StoryChatSession::storageKey(QStringLiteral("scope-b")), QStringLiteral("storychat.intent.scope-b"));
    EXPECT_EQ(StoryChatIntent::decoded(*session.savedIntentData(QStringLiteral("scope-b"))), b);

    StoryChatIntent a = minimalIntent("scope-a");
    a.threadID = QStringLiteral("th-9");
    // The pending request belongs to scope-b, so an update carrying scope-a is refused by
    // exception. The two checks after it show that neither the record of scope-a nor the pending
    // request changed on the way.
    EXPECT_THROW(session.updatePending(a), CancellationError);
    EXPECT_EQ(session.savedIntentData(QStringLiteral("scope-a")), QByteArray("kept"));
    EXPECT_EQ(session.pending(), b);

    // A derived scope with server text enters the key through the key helper.
    const QString training = QStringLiteral("scope-b.training.agents/7");
    EXPECT_EQ(StoryChatSession::storageKey(training).count(QLatin1Char('/')), 0);
    // Replacing both the slash and the backslash with one common character would give these two
    // scopes the same key, and one would overwrite the other's record.
    EXPECT_NE(StoryChatSession::storageKey(training), StoryChatSession::storageKey(QStringLiteral("scope-b.training.agents\\7")));
    // A scope without such characters enters the key unchanged, underscore included.
    EXPECT_EQ(StoryChatSession::storageKey(QStringLiteral("scope-b.training.agent_7")),
        QStringLiteral("storychat.intent.scope-b.training.agent_7"));
}
