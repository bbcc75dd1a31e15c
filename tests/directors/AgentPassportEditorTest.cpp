// The passport editor's state: reading, the save lock, the shared director's copy, and edits by entry id.
#include "Tessary/directors/AgentPassportEditor.h"
#include "Tessary/mcp/MCPClientError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the passport editor against scripted tool answers to check when it reads, saves, locks and
// switches to another director. Each tool has its own queue, filled by then() and served in order,
// so a test must queue every answer before the step that uses it. A save that succeeds also reads
// the passport again and therefore takes two answers. The fixture records the calls and counts
// revision notices, and it must outlive the editor, whose callbacks point into it.
struct EditorFixture {
    static QCoro::Task<JSONValue::Object> reply(EditorFixture *fixture, QString name, JSONValue::Object arguments)
    {
        // Recorded before the answer is looked up, so failed calls keep their place in the list
        // and the indexes used by the tests hold.
        fixture->calls.emplace_back(name, arguments);
        // Indexing creates an empty queue for a tool that has none, so a call nobody prepared for
        // fails as a lost connection.
        auto &queue = fixture->answers[name];
        if (queue.empty())
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        const QByteArray json = queue.front();
        queue.pop_front();
        // A marker that lets a test place a lost connection at a chosen point in the queue.
        if (json == "lost")
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        co_return *JSONValue::parse(json).asObject();
    }

    std::unique_ptr<AgentPassportEditor> make(const char *id = "a-1", bool locked = false)
    {
        AccountDirector agent;
        agent.id = QString::fromLatin1(id);
        agent.name = QStringLiteral("Noir");
        agent.locked = locked;
        return std::make_unique<AgentPassportEditor>(
            agent, [this] { return scope; },
            [this](QString name, JSONValue::Object arguments, QString) { return reply(this, name, arguments); },
            QStringLiteral("en"), [this] { ++revisions; });
    }

    void then(const char *tool, const char *json) { answers[QString::fromLatin1(tool)].push_back(QByteArray(json)); }

    std::optional<QString> scope = QStringLiteral("scope-a");
    std::map<QString, std::deque<QByteArray>> answers;
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    int revisions = 0;
};

constexpr char kRead[] = R"({"id": "a-1", "name": "Noir", "rules": [{"id": "r1", "text": "Hook"}, {"id": "r2", "text": "Logo"}],
    "lessons": [{"id": "l1", "text": "Darker"}], "budget_credits": 250, "watch_model": "watch-2"})";

} // namespace

TEST(AgentPassportEditor, ReadsOnlyTheRequestedDirector)
{
    EditorFixture fixture;
    fixture.then("read_agent", R"({"id": "a-2", "rules": []})");
    fixture.then("read_agent", kRead);
    auto editor = fixture.make();
    run(editor->load());
    // The first answer carries the id a-2 while a-1 was asked for, so it is refused as invalid and
    // no draft is made.
    EXPECT_FALSE(editor->draft());
    EXPECT_EQ(editor->failure(), MCPClientError::invalidResponse().message());
    EXPECT_EQ(fixture.calls[0].second,
        (JSONValue::Object{{QStringLiteral("agent_id"), JSONValue("a-1")}, {QStringLiteral("lang"), JSONValue("en")}}));
    run(editor->load());
    ASSERT_TRUE(editor->draft());
    EXPECT_FALSE(editor->failure());
    EXPECT_EQ(editor->detailText("watch_model"), QStringLiteral("watch-2"));
    // A detail missing from the answer is shown as a dash.
    EXPECT_EQ(editor->detailText("image_engine_characters"), QStringLiteral("—"));
    // Teaching is open while the draft has no unsaved changes; saving is closed for the same
    // reason.
    EXPECT_TRUE(editor->canTeach());
    EXPECT_FALSE(editor->canSave());
}

TEST(AgentPassportEditor, AFailedSaveLocksEditingUntilAReadSucceeds)
{
    EditorFixture fixture;
    fixture.then("read_agent", kRead);
    auto editor = fixture.make();
    run(editor->load());
    editor->addRule();
    // The id is generated by addRule(), so the test has to take it from the draft to address the
    // rule.
    const QString newRule = editor->draft()->rules.back().id;
    editor->setEntryText(false, newRule, QStringLiteral("Close-ups"));
    EXPECT_TRUE(editor->closeNeedsConfirmation());
    EXPECT_FALSE(editor->canTeach());
    ASSERT_TRUE(editor->canSave());

    fixture.then("edit_agent", "lost");
    run(editor->save());
    // With the connection lost the edit may or may not have been applied, so the editor asks for a
    // fresh read before anything else is sent.
    EXPECT_TRUE(editor->mustReload());
    EXPECT_EQ(editor->failure(), MCPClientError::connectionLost(QString()).message());
    EXPECT_FALSE(editor->canSave());
    EXPECT_FALSE(editor->canTeach());
    // Edits are inert while the outcome is unknown; the person's draft stays as it was.
    editor->setEntryText(false, newRule, QStringLiteral("Other"));
    editor->addRule();
    EXPECT_EQ(editor->draft()->rules.back().text, QStringLiteral("Close-ups"));
    run(editor->save());
    // The second save() sent nothing: the lock stopped it, and the count stays at the one edit
    // that was lost.
    EXPECT_EQ(std::count_if(fixture.calls.begin(), fixture.calls.end(), [](const auto &call) { return call.first == QLatin1String("edit_agent"); }), 1);
    EXPECT_EQ(fixture.revisions, 0);

    // A failed read keeps the lock; a successful one ends it and replaces the draft with the passport as read.
    run(editor->load());
    // No read_agent answer was left in the queue, so this load failed as a lost connection.
    EXPECT_TRUE(editor->mustReload());
    fixture.then("read_agent", kRead);
    run(editor->load());
    EXPECT_FALSE(editor->mustReload());
    // The passport as read has two rules, so the unsaved "Close-ups" rule is gone.
    EXPECT_EQ(editor->draft()->rules.size(), 2u);

    // An answer without a readable director is unconfirmed too.
    editor->setEntryText(false, QStringLiteral("r1"), QStringLiteral("Hook harder"));
    // The call itself succeeds, but the answer has no agent object to confirm which director was
    // saved.
    fixture.then("edit_agent", R"({"ok": true})");
    run(editor->save());
    EXPECT_TRUE(editor->mustReload());
    EXPECT_EQ(editor->failure(), MCPClientError::invalidResponse().message());
}

TEST(AgentPassportEditor, ASharedDirectorsSaveMovesTheEditorToTheCopy)
{
    EditorFixture fixture;
    fixture.then("read_agent", R"({"id": "shared", "name": "Mirel", "locked": true, "rules": [{"id": "m1", "text": "One place"}]})");
    auto editor = fixture.make("shared", true);
    run(editor->load());
    EXPECT_TRUE(editor->locked());
    EXPECT_TRUE(editor->saveConfirmationText().contains(QStringLiteral("personal copy")));
    editor->toggleEntryRemoved(false, QStringLiteral("m1"));
    // Both answers are queued up front because save() first sends the edit and then reads the
    // director named in the reply, here copy-1.
    fixture.then("edit_agent", R"({"agent": {"id": "copy-1", "name": "Mirel mine", "locked": false}, "forked_from": "shared"})");
    fixture.then("read_agent", R"({"id": "copy-1", "name": "Mirel mine", "rules": []})");
    run(editor->save());
    // Call 0 was the first load, call 1 is the edit, still addressed to the shared director, and
    // call 2 is the read of the copy.
    EXPECT_EQ(fixture.calls[1].second.at(QStringLiteral("agent_id")), JSONValue("shared"));
    EXPECT_EQ(fixture.calls[1].second.at(QStringLiteral("patch")),
        JSONValue::parse(R"({"rules": [{"id": "m1", "remove": true}]})"));
    EXPECT_EQ(editor->currentID(), QStringLiteral("copy-1"));
    EXPECT_EQ(fixture.calls[2].second.at(QStringLiteral("agent_id")), JSONValue("copy-1"));
    EXPECT_TRUE(editor->savedCopy());
    // The lock state follows the saved director, so the copy is no longer treated as shared.
    EXPECT_FALSE(editor->locked());
    EXPECT_FALSE(editor->mustReload());
    EXPECT_EQ(editor->displayName(), QStringLiteral("Mirel mine"));
    // One save gives one notice, although it made two calls.
    EXPECT_EQ(fixture.revisions, 1);

    // Without forked_from the id still follows the answer, and no copy notice is raised.
    EditorFixture plain;
    plain.then("read_agent", kRead);
    auto own = plain.make();
    run(own->load());
    // The passport was read with 250, so this is a real change and gives save() something to send.
    own->setBudget(QStringLiteral("300"));
    plain.then("edit_agent", R"({"agent": {"id": "a-1", "name": "Noir"}, "forked_from": null})");
    plain.then("read_agent", kRead);
    run(own->save());
    EXPECT_FALSE(own->savedCopy());
    EXPECT_EQ(plain.revisions, 1);
}

TEST(AgentPassportEditor, ACardWhoseEntryAReloadRemovedIsInert)
{
    EditorFixture fixture;
    fixture.then("read_agent", kRead);
    fixture.then("read_agent", R"({"id": "a-1", "rules": [{"id": "r2", "text": "Logo"}], "budget_credits": 250})");
    auto editor = fixture.make();
    run(editor->load());
    run(editor->load()); // r1 is gone now
    // The edits look their entry up by id and do nothing when it is missing. Working by position
    // instead would have written this text into r2, which now holds the place r1 had.
    editor->setEntryText(false, QStringLiteral("r1"), QStringLiteral("written into nothing"));
    editor->setEntryEnabled(QStringLiteral("r1"), false);
    editor->toggleEntryRemoved(false, QStringLiteral("r1"));
    ASSERT_EQ(editor->draft()->rules.size(), 1u);
    EXPECT_EQ(editor->draft()->rules[0].text, QStringLiteral("Logo"));
    EXPECT_FALSE(editor->hasChanges());

    // Without a scope nothing is read.
    fixture.scope.reset();
    // Counting the calls shows that load() stops before it contacts the tool when there is no
    // scope.
    const size_t before = fixture.calls.size();
    run(editor->load());
    EXPECT_EQ(fixture.calls.size(), before);
}
