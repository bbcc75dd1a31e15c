// The story-chat request road, turn following and stop against a scripted tool caller.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kScope[] = "scope-a";

using Answer = std::function<JSONValue::Object(const JSONValue::Object &arguments)>;

// The text must hold a JSON object, since the parsed value is dereferenced as one. Scripts are
// literals in the tests, so a typing error shows up when the answer is scripted, before a session
// runs.
JSONValue::Object parsedObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// Answers tool calls by name (a queue per tool is used first, then the standing answer) and logs every call.
struct ScriptedTools {
    struct Call {
        QString name;
        JSONValue::Object arguments;
    };

    // The text is parsed once, when scripted, and each call gets a copy. A second call with the
    // same name replaces the first answer, which is how the schema cases override the one set by
    // scriptNewFilm.
    void always(const char *name, const char *json)
    {
        const JSONValue::Object answer = parsedObject(json);
        standing[QString::fromLatin1(name)] = [answer](const JSONValue::Object &) { return answer; };
    }
    // Queued answers are used up one by one, in the order they were added, before the standing
    // answer is looked at. An answer given as a function can check the arguments or throw, which
    // is how failures are scripted.
    void then(const char *name, Answer answer) { queued[QString::fromLatin1(name)].push_back(std::move(answer)); }
    void then(const char *name, const char *json)
    {
        const JSONValue::Object answer = parsedObject(json);
        then(name, [answer](const JSONValue::Object &) { return answer; });
    }

    // The call is logged before it is answered, so a call that ends in an exception still counts
    // in calls, names() and count(). Tests rely on this to show that a failed write was really
    // tried.
    JSONValue::Object answer(const QString &name, const JSONValue::Object &arguments)
    {
        calls.push_back({name, arguments});
        // The hook runs after the log entry and before the answer is picked. A test can use it to
        // change the scope or the defaults while the session is still waiting for this very reply.
        if (onCall)
            onCall(name);
        auto &queue = queued[name];
        if (!queue.empty()) {
            // The answer leaves the queue before it is run. One that throws is therefore used up
            // as well, and the next call to the tool gets the next entry or the standing answer:
            // one queued failure fails one call.
            Answer next = std::move(queue.front());
            queue.pop_front();
            return next(arguments);
        }
        const auto found = standing.find(name);
        // A tool nobody scripted fails like a transport error instead of returning an empty
        // object, so an unexpected step in the road appears as a session error that carries the
        // tool's name.
        if (found == standing.end())
            throw MCPClientError::transport(0, QStringLiteral("unscripted ") + name);
        return found->second(arguments);
    }

    // The caller keeps a plain pointer to this object, so the object must outlive each run that
    // uses it. Calls made through several callers land in the same log and use the same queues.
    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) { return answerLater(this, name, arguments); };
    }

    // A static coroutine that takes its data as parameters: these are copied into the coroutine's
    // own frame, while a capturing lambda written as a coroutine would depend on its closure still
    // being alive. An exception from answer() reaches whoever awaits the task.
    static QCoro::Task<JSONValue::Object> answerLater(ScriptedTools *tools, QString name, JSONValue::Object arguments)
    {
        co_return tools->answer(name, arguments);
    }

    [[nodiscard]] QStringList names() const
    {
        QStringList list;
        for (const Call &call : calls)
            list << call.name;
        return list;
    }
    // Leaves out the three tools that only read. Every other name counts as a write, so a new
    // reading tool must be added to this condition or it will turn up in the expected writes.
    [[nodiscard]] QStringList writes() const
    {
        QStringList list;
        for (const Call &call : calls) {
            if (call.name != QLatin1String("storychat_turn_status") && call.name != QLatin1String("storychat_action_result")
                && call.name != QLatin1String("storychat_action_schema"))
                list << call.name;
        }
        return list;
    }
    // The index counts from 0 over all logged calls, reads included: in the full new-film road 0
    // is the schema check, 1 the thread and 2 the creation. An op_id that isn't text gives an
    // empty string.
    [[nodiscard]] QString opID(qsizetype index) const
    {
        return calls[size_t(index)].arguments.at(QStringLiteral("op_id")).asString().value_or(QString());
    }
    [[nodiscard]] int count(const char *name) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call &call) { return call.name == QLatin1String(name); }));
    }

    std::map<QString, Answer> standing;
    std::map<QString, std::deque<Answer>> queued;
    std::vector<Call> calls;
    std::function<void(const QString &)> onCall;
};

// Members are built in the order they are declared, and the session is built from defaults and
// sleeper, the sleeper from clock. Moving session above them would hand it objects that don't
// exist yet.
struct SessionFixture {
    SessionFixture()
        : sleeper(clock)
        , session(defaults, sleeper)
    {
        // The session must be on the request's scope before submit, which refuses a request made
        // for another one. intent() uses the same constant for that reason.
        session.setScope(QString::fromLatin1(kScope));
        // With this standing answer a followed turn ends at its first poll. Tests that need a
        // longer turn queue "running" answers, which are used before this one.
        tools.always("storychat_turn_status", R"({"status":"completed","kind":"message","partial_text":"Done."})");
    }

    // The fixed id makes the op ids predictable: the message goes out as "REQ.message", the
    // creation as "REQ.project". Neither a thread nor a project is set, so each test adds the ids
    // that decide where its road begins.
    StoryChatIntent intent() const
    {
        StoryChatIntent made;
        made.id = QStringLiteral("REQ");
        made.scope = QString::fromLatin1(kScope);
        made.content = QStringLiteral("Make it rain.");
        return made;
    }

    // perform doesn't throw when a step of the road fails. The failure is left in session.error(),
    // so tests look there after start() returns, whereas submit throws directly when it refuses a
    // request.
    void start(const StoryChatIntent &request)
    {
        session.submit(request);
        run(session.perform(tools.caller()));
    }

    // Reads the record in the defaults rather than the session's pending request, so a test can
    // tell what would survive a restart. The result is empty both when nothing is saved and when
    // the record can't be decoded.
    [[nodiscard]] std::optional<StoryChatIntent> saved() const
    {
        const auto data = session.savedIntentData(QString::fromLatin1(kScope));
        return data ? StoryChatIntent::decoded(*data) : std::nullopt;
    }

    TestClock clock;
    TestSleeper sleeper;
    MemoryDefaults defaults;
    StoryChatSession session;
    ScriptedTools tools;
};

// A new film with a director task, a title and two pictures, answered in full.
void scriptNewFilm(ScriptedTools &tools)
{
    // The schema requires "idea", the one parameter newFilmIntent supplies. The two must be
    // changed together, or the road ends at the schema check and no later step is reached.
    tools.always("storychat_action_schema",
        R"({"available":true,"input_schema":{"type":"object","properties":{"idea":{"type":"string"}},"required":["idea"]}})");
    tools.always("storychat_create_thread", R"({"thread_id":"th-new"})");
    // Both the creation and the rename go through this tool, so the queue order matters: the first
    // answer belongs to the creation, the second to the rename. One turn id is a number and the
    // other text, which covers both forms.
    tools.then("storychat_production_action", R"({"turn_id":41})");
    tools.then("storychat_production_action", R"({"turn_id":"rename-1"})");
    // The content is JSON text inside a JSON string, so the project id is found by parsing twice:
    // the outer answer first, then its content, which yields "sb-7".
    tools.always("storychat_action_result", R"({"available":true,"content":"{\"storyboard_id\":\"sb-7\"}"})");
    tools.always("storychat_ensure_thread", R"({"thread_id":"th-conv"})");
    tools.always("set_film_agent", R"({"agent":{"id":"agent-ad","task":"ad"}})");
    tools.always("add_board_reference", R"({"ok":true})");
    tools.always("storychat_send_message", R"({"turn_id":42})");
}

// Carries parameters but no thread or project id, so the road starts at the schema check. The
// title has blanks around it on purpose: the rename is expected to send "Rain". The two pictures
// give the op ids ".product.0" and ".product.1".
StoryChatIntent newFilmIntent(const SessionFixture &fixture)
{
    StoryChatIntent request = fixture.intent();
    request.parameters = JSONValue::Object{{QStringLiteral("idea"), JSONValue("Rain")}};
    request.agentTask = QStringLiteral("ad");
    request.title = QStringLiteral("  Rain  ");
    request.boardPictures = std::vector<StoryChatIntent::BoardPicture>{
        {QStringLiteral("https://example.com/a.png"), QStringLiteral("Product 1")},
        {QStringLiteral("https://example.com/b.png"), QStringLiteral("Product 2")}};
    return request;
}

} // namespace

TEST(StoryChatSession, ANewSessionIsIdleAndScopeSwitchesRestoreTheSavedRequest)
{
    TestClock clock;
    TestSleeper sleeper(clock);
    MemoryDefaults defaults;
    StoryChatSession session(defaults, sleeper);
    ScriptedTools tools;
    // With neither a scope nor a pending request, perform returns without a single tool call and
    // without an error.
    run(session.perform(tools.caller()));
    EXPECT_TRUE(tools.calls.empty());
    EXPECT_FALSE(session.pending());
    EXPECT_FALSE(session.scope());

    StoryChatIntent saved;
    saved.scope = QStringLiteral("scope-b");
    saved.content = QStringLiteral("Hello");
    defaults.setValue(StoryChatSession::storageKey(QStringLiteral("scope-b")), saved.encoded());
    // This record lacks the other fields of a request and can't be decoded. Switching to its scope
    // leaves the session idle, and the bytes must still be there afterwards: a record that can't
    // be read is not erased.
    defaults.setValue(StoryChatSession::storageKey(QStringLiteral("scope-c")), QByteArray(R"({"id":"x"})"));

    session.setScope(QStringLiteral("scope-b"));
    EXPECT_EQ(session.pending(), saved);
    EXPECT_EQ(session.status(), QStringLiteral("Request saved. Resume checking its status."));

    int statusChanges = 0;
    QObject::connect(&session, &StoryChatSession::statusChanged, [&] { ++statusChanges; });
    // Setting the scope that is already current must not restore the request again, so no status
    // signal is sent. The count starts after the first switch for that reason.
    session.setScope(QStringLiteral("scope-b"));
    EXPECT_EQ(statusChanges, 0);

    session.setScope(QStringLiteral("scope-c"));
    EXPECT_FALSE(session.pending());
    EXPECT_TRUE(session.status().isEmpty());
    EXPECT_EQ(defaults.data(StoryChatSession::storageKey(QStringLiteral("scope-c"))), QByteArray(R"({"id":"x"})"));
}

TEST(StoryChatSession, SubmitIsRefusedForAnotherScopeOrWhileARequestIsPending)
{
    SessionFixture fixture;
    StoryChatIntent other = fixture.intent();
    other.scope = QStringLiteral("scope-z");
    EXPECT_THROW(fixture.session.submit(other), MCPClientError);
    // The refusal comes before anything is saved, so the other scope has no record that a later
    // session could pick up.
    EXPECT_FALSE(fixture.session.savedIntentData(QStringLiteral("scope-z")));

    fixture.session.submit(fixture.intent());
    StoryChatIntent second = fixture.intent();
    second.content = QStringLiteral("Another");
    // The second request has the same id as the first and differs in its content. It is refused
    // because one is pending, and the saved record must still be the first one, word for word.
    EXPECT_THROW(fixture.session.submit(second), MCPClientError);
    EXPECT_EQ(fixture.saved(), fixture.intent());
}

TEST(StoryChatSession, AMessageIntoAnExistingFilmIsOneCallAndCompletes)
{
    SessionFixture fixture;
    fixture.tools.always("storychat_send_message", R"({"turn_id":1234567})");
    // Two queued answers make two polls: "running" first, then "completed". The partial text of
    // the last poll is what the answer line is taken from, so "Dra" leaves no trace in the result.
    fixture.tools.then("storychat_turn_status", R"({"status":"running","kind":"message","partial_text":"Dra"})");
    fixture.tools.then("storychat_turn_status",
        "{\"status\":\"completed\",\"kind\":\"message\",\"partial_text\":\"\\n\\n  Draft one \\nmore\"}");
    StoryChatIntent request = fixture.intent();
    request.threadID = QStringLiteral("th-1");
    // The three empty values are treated differently. An empty model and an empty picture list are
    // left out of the call, while an empty creativity is sent as "". To leave creativity out, the
    // optional itself must be unset, as the second half of this test does.
    request.model = QString();
    request.creativity = QString();
    request.imageIDs = QStringList();
    fixture.start(request);

    ASSERT_EQ(fixture.tools.writes(), QStringList{QStringLiteral("storychat_send_message")});
    const JSONValue::Object expected{{QStringLiteral("thread_id"), JSONValue("th-1")},
        {QStringLiteral("content"), JSONValue("Make it rain.")}, {QStringLiteral("confirm"), JSONValue(true)},
        {QStringLiteral("op_id"), JSONValue("REQ.message")}, {QStringLiteral("creativity"), JSONValue("")}};
    EXPECT_EQ(fixture.tools.calls[0].arguments, expected);
    // The turn id went back as plain text.
    EXPECT_EQ(fixture.tools.calls[1].arguments.at(QStringLiteral("turn_id")), JSONValue("1234567"));
    EXPECT_EQ(fixture.tools.count("storychat_turn_status"), 2);
    // The first poll goes out at once and the wait follows a poll that finds the turn still
    // running, so two polls need one wait of 800 ms.
    EXPECT_EQ(fixture.sleeper.requested(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(800)});

    EXPECT_FALSE(fixture.session.pending());
    EXPECT_FALSE(fixture.saved());
    EXPECT_FALSE(fixture.session.running());
    EXPECT_EQ(fixture.session.completedThreadID(), QStringLiteral("th-1"));
    EXPECT_EQ(fixture.session.answered(), (StoryChatSession::Answered{QStringLiteral("th-1"), QStringLiteral("Draft one")}));
    EXPECT_TRUE(fixture.session.status().isEmpty());
    EXPECT_TRUE(fixture.session.partialText().isEmpty());

    // With a model and pictures they are sent too.
    SessionFixture second;
    second.tools.always("storychat_send_message", R"({"turn_id":"t"})");
    request.model = QStringLiteral("director-deep");
    // An unset creativity, unlike the empty one above, puts no key into the call at all.
    request.creativity.reset();
    request.imageIDs = QStringList{QStringLiteral("img-1")};
    second.start(request);
    const auto &arguments = second.tools.calls[0].arguments;
    EXPECT_EQ(arguments.at(QStringLiteral("model")), JSONValue("director-deep"));
    EXPECT_EQ(arguments.count(QStringLiteral("creativity")), 0u);
    EXPECT_EQ(arguments.at(QStringLiteral("uploaded_image_ids")), JSONValue(JSONValue::Array{JSONValue("img-1")}));
}

TEST(StoryChatSession, ANewFilmRunsTheRoadInOrderWithItsOpIDs)
{
    SessionFixture fixture;
    scriptNewFilm(fixture.tools);
    const StoryChatIntent request = newFilmIntent(fixture);
    std::vector<StoryChatIntent> steps;
    // Connected before start(), so the list begins with the request as submitted. The signal also
    // comes when the request is cleared at completion; that one has no value and is skipped, which
    // keeps steps.back() on the last recorded state.
    QObject::connect(&fixture.session, &StoryChatSession::pendingChanged, [&] {
        if (const auto &pending = fixture.session.pending())
            steps.push_back(*pending);
    });
    fixture.start(request);

    // The order is part of what is tested. The creation, the rename and the message are turns and
    // are followed by a status poll each; the director and the pictures are settled by their own
    // answers and have none.
    const QStringList expected{QStringLiteral("storychat_action_schema"), QStringLiteral("storychat_create_thread"),
        QStringLiteral("storychat_production_action"), QStringLiteral("storychat_turn_status"),
        QStringLiteral("storychat_action_result"), QStringLiteral("storychat_ensure_thread"),
        QStringLiteral("storychat_production_action"), QStringLiteral("storychat_turn_status"),
        QStringLiteral("set_film_agent"), QStringLiteral("add_board_reference"), QStringLiteral("add_board_reference"),
        QStringLiteral("storychat_send_message"), QStringLiteral("storychat_turn_status")};
    ASSERT_EQ(fixture.tools.names(), expected);
    EXPECT_EQ(fixture.tools.opID(1), QStringLiteral("REQ.thread"));
    EXPECT_EQ(fixture.tools.opID(2), QStringLiteral("REQ.project"));
    // Two threads take part. The creation runs in "th-new", made by the first write; once the
    // project is known, the conversation thread "th-conv" takes its place, and the rename and the
    // message go there.
    EXPECT_EQ(fixture.tools.calls[2].arguments.at(QStringLiteral("thread_id")), JSONValue("th-new"));
    EXPECT_EQ(fixture.tools.calls[5].arguments.at(QStringLiteral("storyboard_id")), JSONValue("sb-7"));
    EXPECT_EQ(fixture.tools.calls[5].arguments.at(QStringLiteral("purpose")), JSONValue("conversation"));
    EXPECT_EQ(fixture.tools.opID(6), QStringLiteral("REQ.title"));
    EXPECT_EQ(fixture.tools.calls[6].arguments.at(QStringLiteral("thread_id")), JSONValue("th-conv"));
    // The intent's title is "  Rain  "; the blanks are gone in what is sent.
    EXPECT_EQ(fixture.tools.calls[6].arguments.at(QStringLiteral("parameters")), JSONValue::object({{"title", "Rain"}}));
    EXPECT_EQ(fixture.tools.calls[7].arguments.at(QStringLiteral("turn_id")), JSONValue("rename-1"));
    EXPECT_EQ(fixture.tools.calls[8].arguments.at(QStringLiteral("task")), JSONValue("ad"));
    EXPECT_EQ(fixture.tools.opID(9), QStringLiteral("REQ.product.0"));
    EXPECT_EQ(fixture.tools.opID(10), QStringLiteral("REQ.product.1"));
    EXPECT_EQ(fixture.tools.calls[9].arguments.at(QStringLiteral("asset_type")), JSONValue("prop"));
    EXPECT_EQ(fixture.tools.opID(11), QStringLiteral("REQ.message"));
    EXPECT_EQ(fixture.tools.calls[11].arguments.at(QStringLiteral("thread_id")), JSONValue("th-conv"));
    EXPECT_EQ(fixture.session.answered()->threadID, QStringLiteral("th-conv"));
    EXPECT_FALSE(fixture.saved());

    // Every id was recorded as it came: the last step before completion holds them all.
    ASSERT_EQ(steps.size(), 9u); // submitted, then thread, creation turn, project, conversation, title, director,
                                 // pictures, message turn
    const StoryChatIntent &last = steps.back();
    EXPECT_EQ(last.threadID, QStringLiteral("th-conv"));
    EXPECT_EQ(last.creationTurnID, QStringLiteral("41"));
    EXPECT_EQ(last.projectID, QStringLiteral("sb-7"));
    EXPECT_EQ(last.messageTurnID, QStringLiteral("42"));
    // The parameters are dropped from the request once the project exists. A resume from here
    // therefore has nothing left to create and skips the schema check as well.
    EXPECT_FALSE(last.parameters);
    EXPECT_EQ(last.titled, true);
    EXPECT_EQ(last.agentBound, true);
    EXPECT_EQ(last.agentID, QStringLiteral("agent-ad"));
    EXPECT_EQ(last.boardPinned, true);
}

TEST(StoryChatSession, AResumeSkipsWhatTheSavedRequestRecords)
{
    // Saved after the message was sent: only the message turn is followed.
    {
        SessionFixture fixture;
        StoryChatIntent request = newFilmIntent(fixture);
        // Matches what the session itself saves at this point, where the parameters are already
        // gone. Each id or flag set below stands for one finished step that the resume must pass
        // over.
        request.parameters.reset();
        request.threadID = QStringLiteral("th-conv");
        request.projectID = QStringLiteral("sb-7");
        request.creationTurnID = QStringLiteral("41");
        request.messageTurnID = QStringLiteral("42");
        request.agentBound = true;
        request.boardPinned = true;
        request.titled = true;
        fixture.start(request);
        EXPECT_EQ(fixture.tools.names(), QStringList{QStringLiteral("storychat_turn_status")});
        EXPECT_TRUE(fixture.session.answered());
    }
    // Saved after the thread was made: the schema is checked again, the creation goes out under ".project".
    {
        SessionFixture fixture;
        scriptNewFilm(fixture.tools);
        StoryChatIntent request = newFilmIntent(fixture);
        request.threadID = QStringLiteral("th-new");
        fixture.start(request);
        ASSERT_GE(fixture.tools.calls.size(), 3u);
        EXPECT_EQ(fixture.tools.names().mid(0, 3), (QStringList{QStringLiteral("storychat_action_schema"),
            QStringLiteral("storychat_production_action"), QStringLiteral("storychat_turn_status")}));
        // The op id is derived from the request's id and the step, not made anew for each run. A
        // creation repeated after a lost reply thus carries the id of the first try, and the
        // service can tell that it is the same one.
        EXPECT_EQ(fixture.tools.opID(1), QStringLiteral("REQ.project"));
        EXPECT_EQ(fixture.tools.count("storychat_create_thread"), 0);
    }
}

TEST(StoryChatSession, ADuplicateCreationWithATurnContinuesAndWithoutOneFails)
{
    for (const bool withTurn : {true, false}) {
        SCOPED_TRACE(withTurn);
        SessionFixture fixture;
        scriptNewFilm(fixture.tools);
        // Drops the two queued production answers from scriptNewFilm so that the throwing one is
        // the first in line. The standing answers for the other tools stay in place.
        fixture.tools.queued.clear();
        // The third argument of the error is the turn the service already has for this op id. With
        // "41" the session goes on as if the creation had just been accepted and follows that
        // turn; without it there is nothing to follow and the run fails.
        fixture.tools.then("storychat_production_action", [withTurn](const JSONValue::Object &) -> JSONValue::Object {
            throw StoryChatRemoteError(QStringLiteral("DUPLICATE"), QString(),
                withTurn ? std::optional<QString>(QStringLiteral("41")) : std::nullopt);
        });
        StoryChatIntent request = newFilmIntent(fixture);
        // Without a title there is no rename, which would be a second call to this tool with no
        // answer scripted for it.
        request.title.reset();
        fixture.start(request);
        if (withTurn) {
            EXPECT_TRUE(fixture.session.answered());
            // The calls so far are the schema check (0), the thread (1), the refused creation (2)
            // and this poll (3), which asks for the turn named in the error.
            EXPECT_EQ(fixture.tools.calls[3].arguments.at(QStringLiteral("turn_id")), JSONValue("41"));
        } else {
            EXPECT_EQ(fixture.session.error(), StoryChatRemoteError(QStringLiteral("DUPLICATE"), QString(), std::nullopt).message());
            EXPECT_EQ(fixture.session.lastErrorCode(), QStringLiteral("DUPLICATE"));
            // The thread made before the failure stays recorded while the creation turn does not,
            // so a resume would skip the thread and try the creation again.
            EXPECT_EQ(fixture.saved()->threadID, QStringLiteral("th-new"));
            EXPECT_FALSE(fixture.saved()->creationTurnID);
            EXPECT_FALSE(fixture.session.running());
        }
    }
}

TEST(StoryChatSession, TheSchemaCheckStopsBeforeAnythingIsSent)
{
    struct Case {
        const char *schemaAnswer;
        bool passes;
    };
    // Only a JSON false in "available" stops the road: the text "false" and a missing key both
    // pass. An answer without input_schema fails, and so does a schema that doesn't know "idea",
    // since the request's parameter would have no place in it.
    const Case cases[] = {
        {R"({"available":"false","input_schema":{"type":"object","properties":{"idea":{"type":"string"}}}})", true},
        {R"({"input_schema":{"type":"object","properties":{"idea":{"type":"string"}}}})", true},
        {R"({"available":false,"input_schema":{"type":"object","properties":{"idea":{"type":"string"}}}})", false},
        {R"({"available":true})", false},
        {R"({"available":true,"input_schema":{"type":"object","properties":{"plot":{"type":"string"}}}})", false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.schemaAnswer);
        SessionFixture fixture;
        scriptNewFilm(fixture.tools);
        fixture.tools.always("storychat_action_schema", entry.schemaAnswer);
        fixture.start(newFilmIntent(fixture));
        if (entry.passes) {
            EXPECT_TRUE(fixture.session.answered());
            continue;
        }
        // The check comes before the first write, so a mismatch leaves no thread or project behind
        // on the service, and the request stays saved for another try.
        EXPECT_EQ(fixture.tools.names(), QStringList{QStringLiteral("storychat_action_schema")});
        EXPECT_EQ(fixture.session.error(),
            QStringLiteral("Project parameters do not match the current server schema. Refresh the connection."));
        EXPECT_TRUE(fixture.saved());
    }
}

TEST(StoryChatSession, TitlesAreTrimmedCutAndNeverBlockTheMessage)
{
    struct Case {
        QString title;
        std::optional<QString> sent;
        bool renameFails;
    };
    // 252 characters in all. Trimming takes the blank and the line break and leaves 250, and the
    // cut leaves 200. A title of nothing but white space trims to nothing and sends no rename.
    const QString longTitle = QStringLiteral(" ") + QString(250, QLatin1Char('t')) + QStringLiteral("\n");
    const Case cases[] = {
        {QStringLiteral(" \n \t "), std::nullopt, false},
        {longTitle, QString(200, QLatin1Char('t')), false},
        {QStringLiteral("Rain"), QStringLiteral("Rain"), true},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.title.toStdString());
        SessionFixture fixture;
        fixture.tools.always("storychat_send_message", R"({"turn_id":"m"})");
        // The lost rename must not show up as an error: the title is a minor step, and the message
        // still goes out and is answered. The success answer, {"ok":true}, has no turn id, and the
        // road goes on from that too.
        if (entry.renameFails) {
            fixture.tools.then("storychat_production_action", [](const JSONValue::Object &) -> JSONValue::Object {
                throw MCPClientError::connectionLost(QStringLiteral("gone"));
            });
        } else {
            fixture.tools.always("storychat_production_action", R"({"ok":true})");
        }
        // With a thread and a project set and no parameters, the rename is the first step of the
        // road, which is why its arguments are looked up at index 0 below.
        StoryChatIntent request = fixture.intent();
        request.threadID = QStringLiteral("th-1");
        request.projectID = QStringLiteral("sb-1");
        request.title = entry.title;
        fixture.start(request);
        EXPECT_EQ(fixture.tools.count("storychat_production_action"), entry.sent ? 1 : 0);
        if (entry.sent && !entry.renameFails) {
            EXPECT_EQ(fixture.tools.calls[0].arguments.at(QStringLiteral("parameters")),
                JSONValue::object({{QStringLiteral("title"), *entry.sent}}));
        }
        EXPECT_TRUE(fixture.session.answered());
        EXPECT_FALSE(fixture.session.error());
    }
}

TEST(StoryChatSession, ADirectorOfAnotherTaskFailsTheRunAndStaysUnbound)
{
    SessionFixture fixture;
    // The request asks for the task "ad" and the answer names "music_video". The session takes
    // this as an invalid answer, records no binding and sends no message, so the film's director
    // never gets a message meant for another kind.
    fixture.tools.always("set_film_agent", R"({"agent":{"id":"agent-x","task":"music_video"}})");
    StoryChatIntent request = fixture.intent();
    request.threadID = QStringLiteral("th-1");
    request.projectID = QStringLiteral("sb-1");
    request.agentTask = QStringLiteral("ad");
    fixture.start(request);
    EXPECT_EQ(fixture.session.error(), MCPClientError::invalidResponse().message());
    EXPECT_FALSE(fixture.saved()->agentBound);
    EXPECT_EQ(fixture.tools.count("storychat_send_message"), 0);

    // Without a task the answer must name the same agent; without a project nothing is asked.
    SessionFixture byID;
    byID.tools.always("set_film_agent", R"({"agent":{"id":"agent-1"}})");
    byID.tools.always("storychat_send_message", R"({"turn_id":"m"})");
    // The same request is reused with the agent's id in place of the task. The answer names no
    // task here, so the id "agent-1" is what has to match.
    request.agentTask.reset();
    request.agentID = QStringLiteral("agent-1");
    byID.start(request);
    EXPECT_TRUE(byID.session.answered());
    EXPECT_EQ(byID.tools.calls[0].arguments.at(QStringLiteral("agent_id")), JSONValue("agent-1"));

    SessionFixture noProject;
    // An agent with no project to bind it to ends the run with an error before the first call, so
    // the message isn't sent either, although the thread is known.
    request.projectID.reset();
    noProject.start(request);
    EXPECT_TRUE(noProject.tools.calls.empty());
    EXPECT_EQ(noProject.session.error(), MCPClientError::invalidResponse().message());
}

TEST(StoryChatSession, AFailedPictureLeavesAWarningAndTheRoadGoesOn)
{
    SessionFixture fixture;
    // The queued failure meets the first picture and the standing answer the second, so two calls
    // show that the failure didn't end the loop over the pictures.
    fixture.tools.then("add_board_reference", [](const JSONValue::Object &) -> JSONValue::Object {
        throw MCPClientError::transport(0, QStringLiteral("bad picture"));
    });
    fixture.tools.always("add_board_reference", R"({})");
    fixture.tools.always("storychat_send_message", R"({"turn_id":"m"})");
    StoryChatIntent request = newFilmIntent(fixture);
    request.parameters.reset();
    request.agentTask.reset();
    request.title.reset();
    request.threadID = QStringLiteral("th-1");
    request.projectID = QStringLiteral("sb-1");
    int savedWithPinned = 0;
    QObject::connect(&fixture.session, &StoryChatSession::pendingChanged, [&] {
        // The pictures are marked as done although one of them failed. A resume therefore doesn't
        // try the failed picture again, and the warning is the one sign of it that the user gets.
        if (fixture.session.pending() && fixture.session.pending()->boardPinned == true)
            ++savedWithPinned;
    });
    fixture.start(request);
    EXPECT_EQ(fixture.session.warning(), QStringLiteral("Couldn't add the product picture to the film board"));
    EXPECT_EQ(fixture.tools.count("add_board_reference"), 2);
    EXPECT_EQ(savedWithPinned, 2); // pinned, then the message turn recorded
    EXPECT_TRUE(fixture.session.answered());
}

TEST(StoryChatSession, TheAnswerLineIsTheFirstTextLine)
{
    struct Case {
        QString text;
        QString line;
    };
    // The Unicode line and paragraph separators (U+2028, U+2029) end a line just as \n does, and
    // the no-break and ideographic spaces (U+00A0, U+3000) are trimmed like ordinary blanks. A
    // line of 300 characters is cut to 160 with no mark added, and a text of white space gives an
    // empty line.
    const Case cases[] = {
        {QStringLiteral("\n\n  First line \t\nSecond"), QStringLiteral("First line")},
        {QStringLiteral(" \n\t \r\n"), QString()},
        {QString(), QString()},
        {QStringLiteral("\u2028\u00a0Hello\u3000\u2029next"), QStringLiteral("Hello")},
        {QString(300, QLatin1Char('a')), QString(160, QLatin1Char('a'))},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(StoryChatSession::answerLine(entry.text), entry.line);
    }
}

TEST(StoryChatSessionTurns, FollowsTheStatusTable)
{
    const QString busy = QStringLiteral(
        "The director is busy with another request in this chat. Wait for it to finish; this request has not started.");
    const QString interrupted = QStringLiteral("The connection to the worker was interrupted. Some work may have "
                                               "completed and been charged. Review the chat and project before a new request.");
    // thrown has three meanings: unset for a turn that completes, an empty string for an error
    // whose wording isn't checked, and a text for the exact message. terminal says that the turn
    // is over for good, review that the user should look at the chat before dismissing it.
    struct Case {
        const char *answer;
        std::optional<QString> thrown; // none: completed
        bool terminal;
        bool review;
        std::optional<QString> code;
        QString partial;
    };
    // Some rows are close pairs. needs_attention is ignored on a completed turn but ends a queued
    // one without making it terminal. "cancelled" with INTERNAL asks for a review, "failed" with
    // THREAD_BUSY does not. The numeric code 7 is read as "7". An unknown or missing status is an
    // invalid answer and not terminal, so the request can still be resumed; partial text that came
    // with it is kept.
    const Case cases[] = {
        {R"({"status":"completed"})", std::nullopt, false, false, std::nullopt, QString()},
        {R"({"status":"completed","needs_attention":true,"kind":"message","partial_text":"ok"})", std::nullopt, false,
            false, std::nullopt, QStringLiteral("ok")},
        {R"({"status":"queued","needs_attention":true})", QString(), false, true, std::nullopt, QString()},
        {R"({"status":"failed","error_code":"THREAD_BUSY"})", busy, true, false, QStringLiteral("THREAD_BUSY"), QString()},
        {R"({"status":"cancelled","error_code":"INTERNAL"})", interrupted, true, true, QStringLiteral("INTERNAL"), QString()},
        {R"({"status":"interrupted","error_code":7})", QString(), true, true, QStringLiteral("7"), QString()},
        {R"({"status":"failed","error":"Out of film."})", QStringLiteral("Out of film."), true, false, std::nullopt, QString()},
        {R"({"status":"failed"})", QStringLiteral("Request stopped. Review history before starting again."), true, false,
            std::nullopt, QString()},
        {R"({"status":"failed","error_code":"NEVER_STARTED"})",
            QStringLiteral("The server did not start this request. You can close it and send a new one with confirmation."),
            true, false, QStringLiteral("NEVER_STARTED"), QString()},
        {R"({"status":"failed","error_code":"MCP_SPEND_DENIED"})",
            QStringLiteral("Work stopped because of the key budget or permissions. Check history and connection settings."),
            true, false, QStringLiteral("MCP_SPEND_DENIED"), QString()},
        {R"({"status":"done"})", MCPClientError::invalidResponse().message(), false, false, std::nullopt, QString()},
        {R"({"kind":"message","partial_text":"so far"})", MCPClientError::invalidResponse().message(), false, false,
            std::nullopt, QStringLiteral("so far")},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.answer);
        SessionFixture fixture;
        fixture.tools.always("storychat_turn_status", entry.answer);
        std::optional<QString> thrown;
        // followTurn is called directly, with no request submitted, and throws its failures to the
        // caller. In a full run, perform is what turns them into session.error().
        try {
            run(fixture.session.followTurn(QStringLiteral("t-1"), QString::fromLatin1(kScope), fixture.tools.caller()));
        } catch (const MCPClientError &error) {
            thrown = error.message();
        }
        // Every row is settled by its first poll; a second call would mean that the session took
        // the answer for a turn still at work.
        EXPECT_EQ(fixture.tools.calls.size(), 1u);
        // An empty expected text asks only that something was thrown. Comparing it directly would
        // demand an empty message.
        if (entry.thrown && entry.thrown->isEmpty())
            EXPECT_TRUE(thrown);
        else
            EXPECT_EQ(thrown, entry.thrown);
        EXPECT_EQ(fixture.session.terminalFailure(), entry.terminal);
        EXPECT_EQ(fixture.session.requiresReview(), entry.review);
        EXPECT_EQ(fixture.session.lastErrorCode(), entry.code);
        EXPECT_EQ(fixture.session.partialText(), entry.partial);
    }
}

TEST(StoryChatSessionTurns, StatusLinesWhileWorkingAndTheGiveUpAfter300Polls)
{
    SessionFixture fixture;
    // Four polls, one change at a time: partial text of a message is shown; the same text of kind
    // "idea" is not, so the shown text is cleared; cancel_requested as the text "true" has no
    // effect; as a JSON true it turns the status to "Stopping…".
    fixture.tools.then("storychat_turn_status", R"({"status":"running","kind":"message","partial_text":"Dr"})");
    fixture.tools.then("storychat_turn_status", R"({"status":"running","kind":"idea","partial_text":"Dr"})");
    fixture.tools.then("storychat_turn_status", R"({"status":"running","cancel_requested":"true"})");
    fixture.tools.then("storychat_turn_status", R"({"status":"running","cancel_requested":true})");
    QStringList lines;
    QStringList partials;
    QObject::connect(&fixture.session, &StoryChatSession::statusChanged, [&] { lines << fixture.session.status(); });
    QObject::connect(&fixture.session, &StoryChatSession::partialTextChanged,
        [&] { partials << fixture.session.partialText(); });
    // Scripted last but used from the fifth poll on, since the queue goes first. It carries no
    // cancel_requested, so the status goes back to "Director is working…".
    fixture.tools.always("storychat_turn_status", R"({"status":"running"})");
    try {
        run(fixture.session.followTurn(QStringLiteral("t-1"), QString::fromLatin1(kScope), fixture.tools.caller()));
        ADD_FAILURE() << "a turn that never ends must give up";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No response yet. Resume checking; generation will not run again."));
    }
    EXPECT_EQ(fixture.tools.count("storychat_turn_status"), 300);
    // There is a wait after each poll, the last one included: 300 waits of 800 ms are the 240,000
    // ms on the test clock, or four minutes. The test clock moves on without real waiting.
    EXPECT_EQ(fixture.sleeper.sleepCount(), 300);
    EXPECT_EQ(fixture.clock.elapsed(), std::chrono::milliseconds(240000));
    // 300 polls give three status lines because the signal comes only when the text changes. The
    // partial text likewise changes twice: to "Dr" and back to empty.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Director is working…"), QStringLiteral("Stopping…"),
                         QStringLiteral("Director is working…")}));
    EXPECT_EQ(partials, (QStringList{QStringLiteral("Dr"), QString()}));
    EXPECT_FALSE(fixture.session.terminalFailure());
}

TEST(StoryChatSessionTurns, AGiveUpOrAFailedStatusCallLeavesTheRequestResumable)
{
    SessionFixture fixture;
    fixture.tools.always("storychat_send_message", R"({"turn_id":"m-1"})");
    // The message itself was accepted and its turn id saved; it is the first status call that is
    // lost. What the second run does depends on that saved id.
    fixture.tools.then("storychat_turn_status", [](const JSONValue::Object &) -> JSONValue::Object {
        throw MCPClientError::connectionLost(QStringLiteral("gone"));
    });
    StoryChatIntent request = fixture.intent();
    request.threadID = QStringLiteral("th-1");
    fixture.start(request);
    EXPECT_EQ(fixture.session.error(), MCPClientError::connectionLost(QString()).message());
    EXPECT_EQ(fixture.saved()->messageTurnID, QStringLiteral("m-1"));
    EXPECT_FALSE(fixture.session.terminalFailure());
    // Even a forced dismissal is refused, because the turn isn't known to have ended. Dropping the
    // request here would lose the id of work that may still be going on.
    fixture.session.dismissPending(true);
    EXPECT_TRUE(fixture.session.pending());

    // The queued failure is used up, so this run meets the standing "completed" answer. It begins
    // at the recorded turn "m-1", and the count of sent messages stays at 1.
    run(fixture.session.perform(fixture.tools.caller()));
    EXPECT_EQ(fixture.tools.count("storychat_send_message"), 1);
    EXPECT_TRUE(fixture.session.answered());
    EXPECT_FALSE(fixture.saved());
}

TEST(StoryChatSessionTurns, StopPicksTheMessageTurnElseTheCreationTurn)
{
    struct Case {
        std::optional<QString> creation;
        std::optional<QString> message;
        std::optional<QString> sent;
    };
    // The message is the later step, so once it has a turn the creation is over and the stop
    // belongs to the message. With neither turn recorded there is nothing to name in a stop, and
    // no call goes out.
    const Case cases[] = {
        {QStringLiteral("c-1"), QStringLiteral("m-1"), QStringLiteral("m-1")},
        {QStringLiteral("c-1"), std::nullopt, QStringLiteral("c-1")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &entry : cases) {
        SessionFixture fixture;
        fixture.tools.always("storychat_cancel_turn", R"({})");
        StoryChatIntent request = fixture.intent();
        request.creationTurnID = entry.creation;
        request.messageTurnID = entry.message;
        // Submitted but not performed: the turn ids are set by hand, so the stop is the one call
        // in the log.
        fixture.session.submit(request);
        run(fixture.session.cancel(fixture.tools.caller()));
        if (!entry.sent) {
            EXPECT_TRUE(fixture.tools.calls.empty());
            continue;
        }
        ASSERT_EQ(fixture.tools.calls.size(), 1u);
        EXPECT_EQ(fixture.tools.calls[0].arguments.at(QStringLiteral("turn_id")), JSONValue(*entry.sent));
        EXPECT_EQ(fixture.session.status(), QStringLiteral("Stop requested. Work already completed is charged."));
    }

    SessionFixture failing;
    StoryChatIntent request = failing.intent();
    request.messageTurnID = QStringLiteral("m-1");
    failing.session.submit(request);
    // A refused stop doesn't throw out of cancel. Its error code is turned into a text for the
    // user and left in error(), as with a failed run.
    failing.tools.then("storychat_cancel_turn", [](const JSONValue::Object &) -> JSONValue::Object {
        throw StoryChatRemoteError(QStringLiteral("TOO_MANY_ACTIVE_TURNS"), QString(), std::nullopt);
    });
    run(failing.session.cancel(failing.tools.caller()));
    EXPECT_EQ(failing.session.error(),
        QStringLiteral("This connection already has active requests. Wait for them to finish, then resume checking."));
    // This session has no scope set and so no pending request, though it shares the defaults with
    // the one above. The call count stays at 1, from the failed stop.
    run(StoryChatSession(failing.defaults, failing.sleeper).cancel(failing.tools.caller()));
    EXPECT_EQ(failing.tools.calls.size(), 1u);
}

TEST(StoryChatSession, OnlyATerminalFailureIsDismissedAndReviewNeedsForce)
{
    struct Case {
        const char *status;
        bool dismissedPlain;
        bool dismissedForced;
    };
    // The second row carries no error code, yet "interrupted" by itself asks for a review, so a
    // plain dismissal is refused and a forced one works. The third row has an error but no ended
    // turn, and force makes no difference there.
    const Case cases[] = {
        {R"({"status":"failed","error_code":"THREAD_BUSY"})", true, true},
        {R"({"status":"interrupted"})", false, true},
        {R"({"status":"running","needs_attention":true})", false, false}, // not terminal
    };
    for (const Case &entry : cases) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::string(entry.status) + (force ? " forced" : ""));
            SessionFixture fixture;
            fixture.tools.always("storychat_send_message", R"({"turn_id":"m-1"})");
            fixture.tools.always("storychat_turn_status", entry.status);
            StoryChatIntent request = fixture.intent();
            request.threadID = QStringLiteral("th-1");
            fixture.start(request);
            // Each row must first end the run with an error. Without this check a request that
            // simply completed would also leave nothing pending and pass for a dismissed one.
            ASSERT_TRUE(fixture.session.error());
            fixture.session.dismissPending(force);
            const bool dismissed = force ? entry.dismissedForced : entry.dismissedPlain;
            // The pending request and its saved record must go or stay together. A record left
            // behind would bring the dismissed request back at the next start.
            EXPECT_EQ(!fixture.session.pending(), dismissed);
            EXPECT_EQ(!fixture.saved(), dismissed);
            if (dismissed) {
                EXPECT_FALSE(fixture.session.error());
                EXPECT_FALSE(fixture.session.terminalFailure());
                EXPECT_FALSE(fixture.session.lastErrorCode());
            }
        }
    }
}

TEST(StoryChatSession, AScopeSwitchDuringTheSendPublishesNothing)
{
    SessionFixture fixture;
    fixture.tools.always("storychat_send_message", R"({"turn_id":"m-1"})");
    // The switch happens after the message has gone out and before its reply is handed back, so
    // the reply "m-1" reaches a session that is already on another scope.
    fixture.tools.onCall = [&](const QString &name) {
        if (name == QLatin1String("storychat_send_message"))
            fixture.session.setScope(QStringLiteral("scope-b"));
    };
    StoryChatIntent request = fixture.intent();
    request.threadID = QStringLiteral("th-1");
    fixture.start(request);
    // The run ends with the reply: no status poll follows, since the turn belongs to the scope
    // that was left. Nothing about it, not even an error, may appear under scope-b.
    EXPECT_EQ(fixture.tools.names(), QStringList{QStringLiteral("storychat_send_message")});
    EXPECT_FALSE(fixture.session.pending());
    EXPECT_FALSE(fixture.session.error());
    EXPECT_FALSE(fixture.session.answered());
    EXPECT_FALSE(fixture.session.running());
    EXPECT_FALSE(fixture.session.savedIntentData(QStringLiteral("scope-b")));
    // The old scope's request stays as it was saved before the send.
    EXPECT_EQ(fixture.saved(), request);
}

TEST(StoryChatSession, RunnersOfEachKindOfWindowKeepOnlyTheirOwnSavedRequests)
{
    TestClock clock;
    TestSleeper sleeper(clock);
    MemoryDefaults defaults;
    const QString scope = QString::fromLatin1(kScope);
    // Both requests share the scope and the content and differ in id and thread, so the id read
    // back from a record tells which request it holds.
    const auto request = [&scope](const char *id, const char *thread) {
        StoryChatIntent made;
        made.id = QString::fromLatin1(id);
        made.scope = scope;
        made.threadID = QString::fromLatin1(thread);
        made.content = QStringLiteral("Make it rain.");
        return made;
    };
    ScriptedTools tools;
    tools.always("storychat_send_message", R"({"turn_id":42})");
    tools.always("storychat_turn_status", R"({"status":"completed","kind":"message","partial_text":"Done."})");

    // The film screen's request A and a director chat's request B are both saved.
    StoryChatSession film(defaults, sleeper);
    film.setScope(scope);
    // A session of this kind saves under a key made of the scope and the shown thread, while the
    // default kind has one key for the whole scope. This lets two requests of one scope be pending
    // at the same time.
    StoryChatSession chat(defaults, sleeper, StoryChatSession::Records::perThread);
    chat.setScope(scope);
    chat.showThread(QStringLiteral("th-plain"));
    film.submit(request("A", "th-film"));
    chat.submit(request("B", "th-plain"));
    const QString filmKey = StoryChatSession::storageKey(scope);
    const QString chatKey = StoryChatSession::threadStorageKey(scope, QStringLiteral("th-plain"));
    ASSERT_TRUE(defaults.contains(filmKey));
    ASSERT_TRUE(defaults.contains(chatKey));
    EXPECT_EQ(StoryChatIntent::decoded(defaults.data(filmKey))->id, u"A");
    EXPECT_EQ(StoryChatIntent::decoded(defaults.data(chatKey))->id, u"B");

    // After a restart each kind restores its own only; a director chat only on B's thread.
    {
        StoryChatSession filmAgain(defaults, sleeper);
        filmAgain.setScope(scope);
        ASSERT_TRUE(filmAgain.pending());
        EXPECT_EQ(filmAgain.pending()->id, u"A");
        StoryChatSession chatAgain(defaults, sleeper, StoryChatSession::Records::perThread);
        // The scope alone is not enough for this kind: until a thread is shown there is no key to
        // read. Showing "th-film" finds nothing either, because A is saved under the scope's key
        // although its thread is that one.
        chatAgain.setScope(scope);
        EXPECT_FALSE(chatAgain.pending());
        chatAgain.showThread(QStringLiteral("th-film"));
        EXPECT_FALSE(chatAgain.pending());
        chatAgain.showThread(QStringLiteral("th-plain"));
        ASSERT_TRUE(chatAgain.pending());
        EXPECT_EQ(chatAgain.pending()->id, u"B");
        EXPECT_EQ(chatAgain.status(), u"Request saved. Resume checking its status.");
        // Another thread shown: B stays saved and is no longer this window's pending request.
        chatAgain.showThread(QStringLiteral("th-other"));
        // Unlike a dismissal, leaving the thread clears the request from this window and keeps its
        // record, so showing the thread again can bring it back.
        EXPECT_FALSE(chatAgain.pending());
        EXPECT_TRUE(defaults.contains(chatKey));
    }

    // A finishes: B's record stays.
    run(film.perform(tools.caller()));
    EXPECT_FALSE(film.pending());
    EXPECT_FALSE(defaults.contains(filmKey));
    EXPECT_TRUE(defaults.contains(chatKey));

    // A record that holds another request by the time B finishes is not B's to remove.
    const StoryChatIntent replaced = request("C", "th-plain");
    // The record is overwritten while B's turn is being polled, as another window could do. At
    // completion the session must compare the saved request with its own before it removes the
    // record, or C would be lost.
    tools.onCall = [&](const QString &name) {
        if (name == QLatin1String("storychat_turn_status"))
            defaults.setValue(chatKey, replaced.encoded());
    };
    run(chat.perform(tools.caller()));
    // B has completed in spite of the foreign record; the record's content decides about the
    // removal, not about the result.
    EXPECT_TRUE(chat.completedThreadID());
    ASSERT_TRUE(defaults.contains(chatKey));
    EXPECT_EQ(StoryChatIntent::decoded(defaults.data(chatKey))->id, u"C");

    // Keys of a scope and a thread never meet another pair's.
    EXPECT_NE(StoryChatSession::threadStorageKey(QStringLiteral("a.b"), QStringLiteral("c")),
        StoryChatSession::threadStorageKey(QStringLiteral("a"), QStringLiteral("b.c")));
    EXPECT_NE(StoryChatSession::threadStorageKey(scope, QStringLiteral("th-plain")), filmKey);
}

// --- The message on the paid road

namespace {

// A session over a program's saved work, so that the message's receipt is kept as it is across a quit.
struct PaidMessageFixture : ModelFixture {
    PaidMessageFixture()
        : sleeper(clock)
    {
        tools.always("storychat_turn_status", R"({"status":"completed","kind":"message","partial_text":"Done."})");
    }

    // Each call makes a new session over the same defaults and saved work, so a second call stands
    // for a restart of the program. The saved work is handed over before setScope, because
    // setScope restores the saved request and a lost message has to come back with it.
    std::unique_ptr<StoryChatSession> session()
    {
        auto made = std::make_unique<StoryChatSession>(defaults, sleeper);
        made->setSavedWork(&model->savedWork());
        made->setScope(QString::fromLatin1(kScope));
        return made;
    }

    // With the thread known and no film steps set, the message is the first call of the run.
    // messageCost is the price the user confirmed, and it goes into the call as expected_cost.
    static StoryChatIntent request()
    {
        StoryChatIntent made;
        made.id = QStringLiteral("REQ");
        made.scope = QString::fromLatin1(kScope);
        made.content = QStringLiteral("Make it rain.");
        made.threadID = QStringLiteral("th-1");
        made.messageCost = 4;
        return made;
    }

    // Gives the live list, not a snapshot: it shrinks when an answer settles a call. A receipt
    // needed after a further run must be copied first, as the tests below do.
    [[nodiscard]] const std::vector<ConfirmedCallReceipt> &receipts() const { return model->savedWork().confirmedCallReceipts(); }
    // Picks the arguments of the message calls out of the log, in the order sent, so that status
    // polls in between don't shift the index when a first delivery is compared with its repeat.
    [[nodiscard]] std::vector<JSONValue::Object> deliveries() const
    {
        std::vector<JSONValue::Object> sent;
        for (const ScriptedTools::Call &call : tools.calls) {
            if (call.name == QLatin1String("storychat_send_message"))
                sent.push_back(call.arguments);
        }
        return sent;
    }

    std::unique_ptr<AppModel> model = makeModel();
    TestClock clock;
    TestSleeper sleeper;
    MemoryDefaults defaults;
    ScriptedTools tools;
};

// A lost connection leaves open whether the service got the message and charged for it. That sets
// it apart from a StoryChatRemoteError, where the service itself said no.
Answer lostOnTheWay()
{
    return [](const JSONValue::Object &) -> JSONValue::Object { throw MCPClientError::connectionLost(QStringLiteral("reset")); };
}

} // namespace

TEST(StoryChatPaidMessage, TheReceiptIsWrittenFirstAndGoesWithAnAnswerOrASureRefusal)
{
    // refused marks the rows in which the service answered with an error. They have one thing in
    // common with the answered rows, that the receipt is gone afterwards, and differ in what
    // becomes of the request.
    struct Case {
        const char *name;
        std::optional<double> cost;
        Answer answer;
        bool refused;
    };
    // The first answer names the op id that was sent and the second names none; both are accepted.
    // What isn't accepted is an answer naming a different one, which the next test covers.
    const std::vector<Case> cases{
        {"answered at the price shown", 4, [](const JSONValue::Object &) { return parsedObject(R"({"turn_id":42,"op_id":"REQ.message"})"); }, false},
        // A request without a price (none given, or the service takes no expected cost; so are the records written
        // before the price was kept): its receipt and its call carry none.
        {"answered without a price", std::nullopt, [](const JSONValue::Object &) { return parsedObject(R"({"turn_id":42})"); }, false},
        {"refused by an error result", 4, [](const JSONValue::Object &) -> JSONValue::Object {
             throw StoryChatRemoteError(QStringLiteral("PRICE_CHANGED"), QStringLiteral("The price changed."), std::nullopt);
         }, true},
        {"refused for credits", 4, [](const JSONValue::Object &) -> JSONValue::Object {
             throw StoryChatRemoteError(QStringLiteral("INSUFFICIENT_CREDITS"), QStringLiteral("Not enough credits: 60 credits are required."), std::nullopt);
         }, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        PaidMessageFixture fixture;
        const std::unique_ptr<StoryChatSession> session = fixture.session();
        std::optional<ConfirmedCallReceipt> keptWhenSent;
        // The answer runs in the middle of the call, so the receipt seen here was written before
        // the reply existed. It is copied because it is removed as soon as the reply has been
        // handled.
        fixture.tools.then("storychat_send_message", [&](const JSONValue::Object &arguments) {
            if (!fixture.receipts().empty())
                keptWhenSent = fixture.receipts().front();
            return each.answer(arguments);
        });
        StoryChatIntent request = PaidMessageFixture::request();
        request.messageCost = each.cost;
        session->submit(request);
        run(session->perform(fixture.tools.caller()));

        // On disk before the call went, exactly as it went.
        ASSERT_TRUE(keptWhenSent);
        ASSERT_EQ(fixture.deliveries().size(), 1u);
        const JSONValue::Object sent = fixture.deliveries().front();
        // The stored arguments equal the sent ones in full, not just in the op id. A repeat is
        // built from the receipt, so a difference here would make the repeat another request.
        EXPECT_EQ(keptWhenSent->arguments, sent);
        EXPECT_EQ(keptWhenSent->road, QString::fromLatin1(StoryChatSession::kMessageRoad));
        EXPECT_EQ(keptWhenSent->roadKey, QStringLiteral("REQ"));
        EXPECT_EQ(keptWhenSent->operationID, QStringLiteral("REQ.message"));
        // The receipt keeps the quote it was confirmed at (none is 0); the call carries it only as a price named.
        EXPECT_EQ(keptWhenSent->expectedCost, each.cost);
        EXPECT_EQ(sent.at(QStringLiteral("op_id")), JSONValue("REQ.message"));
        if (each.cost)
            EXPECT_EQ(sent.at(QStringLiteral("expected_cost")), JSONValue(*each.cost));
        else
            EXPECT_EQ(sent.count(QStringLiteral("expected_cost")), 0u);

        // Gone with the answer or the refusal: nothing is held.
        EXPECT_TRUE(fixture.receipts().empty());
        // A refusal is a definite outcome: nothing was lost, so the session doesn't offer to check
        // again, and the request can be taken back with withdrawRefused.
        EXPECT_FALSE(session->lostMessage());
        if (!each.refused) {
            EXPECT_EQ(session->completedThreadID(), QStringLiteral("th-1"));
            EXPECT_FALSE(session->pending());
            continue;
        }
        // A refusal gives the request back to be priced anew; it is never carried on as it was.
        const std::optional<StoryChatSession::Refused> refused = session->withdrawRefused();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->intent.content, request.content);
        EXPECT_NE(refused->intent.id, request.id) << "the refused message's operation id is never sent again";
        EXPECT_FALSE(refused->intent.messageCost) << "priced anew";
        // withdrawRefused hands the request over and forgets it, both in memory and in the
        // defaults. A new session would therefore not find it; the caller holds the one copy.
        EXPECT_FALSE(session->pending());
        EXPECT_FALSE(fixture.defaults.contains(StoryChatSession::storageKey(QString::fromLatin1(kScope))));
    }
}

TEST(StoryChatPaidMessage, ALostAnswerKeepsTheReceiptForCheckAgainAlsoAfterAQuitAndMakeAnotherSetsItAside)
{
    // checkAgain repeats in the same session and quitAndCheckAgain in a new one.
    // anotherRequestNamed gets a reply that belongs to a different op id, and makeAnother gives up
    // on the lost message for a new request.
    enum class Then { checkAgain, quitAndCheckAgain, anotherRequestNamed, makeAnother };
    for (const Then then : {Then::checkAgain, Then::quitAndCheckAgain, Then::anotherRequestNamed, Then::makeAnother}) {
        SCOPED_TRACE(int(then));
        PaidMessageFixture fixture;
        std::unique_ptr<StoryChatSession> session = fixture.session();
        // A reply did arrive, but it names "OTHER.message". Its turn 7 must not be followed or
        // recorded; the message counts as lost, with an error text of its own.
        if (then == Then::anotherRequestNamed)
            fixture.tools.then("storychat_send_message", R"({"turn_id":7,"op_id":"OTHER.message"})");
        else
            fixture.tools.then("storychat_send_message", lostOnTheWay());
        session->submit(PaidMessageFixture::request());
        run(session->perform(fixture.tools.caller()));

        // Held: the receipt stays, the request with it, and the session says what happened.
        ASSERT_EQ(fixture.receipts().size(), 1u);
        // A copy, since the repeat below removes the receipt from the list and the comparison with
        // the second delivery still needs its arguments.
        const ConfirmedCallReceipt kept = fixture.receipts().front();
        ASSERT_TRUE(session->lostMessage());
        EXPECT_EQ(session->lostMessage()->id, kept.id);
        ASSERT_TRUE(session->pending());
        EXPECT_FALSE(session->pending()->messageTurnID);
        EXPECT_EQ(session->error(), then == Then::anotherRequestNamed
                ? std::optional<QString>(QStringLiteral(
                      "The answer names another request than the one sent. Check again asks for the one sent."))
                : std::optional<QString>(paidCallLostText()));
        EXPECT_EQ(session->status(), QString()) << "nothing is on its way: no \"Sending to director…\" over it";
        EXPECT_FALSE(session->withdrawRefused()) << "a lost message is never priced anew by itself";

        // The new request has its own id, so its op id differs from the lost one and the service
        // would treat it as separate work. That is why it comes back without a price and isn't
        // sent here: the number of deliveries stays at 1.
        if (then == Then::makeAnother) {
            const std::optional<StoryChatIntent> another = session->makeAnother();
            ASSERT_TRUE(another);
            EXPECT_NE(another->id, QStringLiteral("REQ"));
            EXPECT_EQ(another->content, QStringLiteral("Make it rain."));
            EXPECT_FALSE(another->messageCost) << "priced and confirmed anew";
            EXPECT_FALSE(session->pending());
            EXPECT_FALSE(session->lostMessage());
            // The lost call stays kept in Activity, set aside: it may have been charged.
            ASSERT_EQ(fixture.receipts().size(), 1u);
            EXPECT_EQ(fixture.receipts().front().id, kept.id);
            EXPECT_TRUE(isSetAsidePaidReceipt(fixture.receipts().front()));
            EXPECT_EQ(fixture.deliveries().size(), 1u);
            continue;
        }
        if (then == Then::quitAndCheckAgain) {
            // A new session over the same records: the request and its lost message are back as they were.
            session.reset();
            // The old session is destroyed first, so the request comes from the defaults and the
            // lost message from the receipt in the saved work. Even the error text is rebuilt,
            // though the new session has made no call.
            session = fixture.session();
            ASSERT_TRUE(session->pending());
            ASSERT_TRUE(session->lostMessage());
            EXPECT_EQ(session->lostMessage()->id, kept.id);
            EXPECT_EQ(session->error(), paidCallLostText());
        }
        // Check again: the receipt as it went, answered now.
        fixture.tools.then("storychat_send_message", R"({"turn_id":42,"op_id":"REQ.message"})");
        run(session->perform(fixture.tools.caller()));
        ASSERT_EQ(fixture.deliveries().size(), 2u);
        // The repeat is the same call once more, with the op id "REQ.message" and the price of 4,
        // so the service can recognise it instead of taking it for a new message. Pricing it again
        // or giving it a new id would break that.
        EXPECT_EQ(fixture.deliveries()[1], fixture.deliveries()[0]);
        EXPECT_EQ(fixture.deliveries()[1], kept.arguments);
        // The answer settles the call at last, and the receipt goes just as it does when the first
        // try succeeds.
        EXPECT_TRUE(fixture.receipts().empty());
        EXPECT_EQ(session->completedThreadID(), QStringLiteral("th-1"));
        EXPECT_FALSE(session->pending());
    }
}
