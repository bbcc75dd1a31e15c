// The project setting writer against scripted replies through the workspace tool hub: one operation at a time,
// nothing without an account, the thread id in its plain form, the refresh of the open film after every outcome,
// and the receipt of a finished write taken away.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/ProjectSettingWriter.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

// The storyboard fixture with the hub and the production feature, a signed-in account with a stored key and the
// film "film-1" open; a writer over it. Calls of tools listed in `held` wait until released. Each refresh notes
// what busyKey read at that moment.
struct WriterFixture : StoryboardFixture {
    // The handlers set up here capture `this` and read its members when a call arrives, so a test
    // can change threadID or turnStatus after construction and the next call sees it. For the same
    // reason a fixture has to stay where it was built.
    WriterFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , production(StoryboardProduction::attach(*model))
    {
        signInWithWorkspaceHub();
        // Refreshes depend on this selection: a write for "film-1" reads the open film again, a
        // write for "film-2" does not.
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));
        writer = std::make_unique<ProjectSettingWriter>(*model);

        // `held` is empty at this point, so no call waits unless a test lists its tool before
        // starting the write.
        holdListedCalls();
        // One refresh leaves two entries in busyAtRefresh: one from the film's load here, one from
        // the film_status call below.
        onLoad = [this](const QString &) { busyAtRefresh.push_back(writer->busyKey()); };
        // The reply is "p2" whatever was written, so the provider that production shows after a
        // refresh comes from this answer and not from the value sent.
        server.handlers[QStringLiteral("film_status")] = [this](const StoryboardToolCall &) {
            busyAtRefresh.push_back(writer->busyKey());
            return jsonResult(R"({"settings": {"image_provider": "p2"}})");
        };
        // threadID goes into the reply as raw JSON, so its own quotes decide the type: "th-9" with
        // quotes is a string, 42 a number, null a JSON null.
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"thread_id": %1})").arg(threadID));
        };
        // The schema names the keys the tests pass to write(). Keys such as video_resolution go
        // through setProjectSettings and are not listed here.
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                "image_provider": {"type": "string"}, "video_ref_mode": {"type": "string"}}}})");
        };
        // The receipts are noted while the request is being answered. That shows the receipt is
        // stored before the action goes out; after a successful write it is gone and could no
        // longer be seen.
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &) {
            saved = receiptKeys();
            return jsonResult(R"({"turn_id": "t-1"})");
        };
        // The default status is already completed, so a turn ends at its first status answer. A
        // test that needs a failed turn replaces turnStatus before it writes.
        server.handlers[QStringLiteral("storychat_turn_status")] = [this](const StoryboardToolCall &) {
            return textResult(turnStatus);
        };
        // The content is JSON text inside a JSON string, hence the escaped quotes.
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"ok\": true}"})");
        };
        server.handlers[QStringLiteral("set_project_settings")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"ok": true})");
        };
    }

    // Returns copies in the order the calls were made, so index 0 is the first call of that tool.
    // An expression that indexes the returned vector directly must finish with the element in the
    // same statement.
    std::vector<StoryboardToolCall> callsOf(const char *name) const
    {
        std::vector<StoryboardToolCall> found;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String(name))
                found.push_back(call);
        }
        return found;
    }

    [[nodiscard]] QStringList receiptKeys() const { return freeActionReceiptKeys(*environment.defaults); }
    [[nodiscard]] QString scope() const { return hub->accountScope().value_or(QString()); }
    // "scene.free.<scope>.<thread>.film.<key>.update_project_settings"
    [[nodiscard]] QString receiptKey(const QString &thread, const char *key) const
    {
        // Spelled out here instead of asking SceneFreeAction::receiptKey, so a change in the
        // stored key format makes the comparison fail.
        return QStringLiteral("scene.free.") + scope() + u'.' + thread + QStringLiteral(".film.")
            + QString::fromLatin1(key) + QStringLiteral(".update_project_settings");
    }

    WorkspaceToolHub *hub;
    StoryboardProduction *production;
    // As a member of the derived fixture the writer is destroyed before the base part, which holds
    // the model it was built on.
    std::unique_ptr<ProjectSettingWriter> writer;
    // The JSON text of the ensured thread's id, and the turn's last status answer.
    QString threadID = QStringLiteral(R"("th-9")");
    QString turnStatus = QStringLiteral(R"({"status": "completed"})");
    // The receipts stored when the action reached the service.
    QStringList saved;
    std::vector<std::optional<QString>> busyAtRefresh;
};

} // namespace

TEST(ProjectSettingWriter, OneOperationAtATimeWhateverItsKey)
{
    WriterFixture f;
    // Holding the thread request stops the first write at a known point, with its key busy and no
    // action sent yet.
    f.held = {QStringLiteral("storychat_ensure_thread")};
    QSignalSpy busy(f.writer.get(), &ProjectSettingWriter::busyKeyChanged);
    auto writing = f.writer->write(QStringLiteral("image_provider"), JSONValue("p2"), QStringLiteral("film-1"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_EQ(f.writer->busyKey(), QStringLiteral("image_provider"));
    // Taken while the first write is waiting, so any call made by the two refused operations would
    // raise the count.
    const std::size_t sent = f.server.calls.size();

    // Both operations return at once and send nothing, for another key as for a whole settings object.
    run(f.writer->write(QStringLiteral("video_ref_mode"), JSONValue("first_frame"), QStringLiteral("film-1")));
    run(f.writer->setProjectSettings({{QStringLiteral("video_resolution"), JSONValue("720p")}},
        QStringLiteral("video_resolution"), QStringLiteral("film-1")));
    EXPECT_EQ(f.server.calls.size(), sent);
    EXPECT_EQ(f.writer->busyKey(), QStringLiteral("image_provider"));
    // The single signal is the first write taking the key. The refused operations do not touch
    // busyKey, not even to set it and put it back.
    EXPECT_EQ(busy.size(), 1);
    // A refused write leaves no runner behind for its key.
    EXPECT_EQ(f.writer->operation(QStringLiteral("video_ref_mode")), nullptr);

    // Only one call is held, so the last release belongs to the first write, which can now run to
    // its end.
    f.releases.back().complete();
    run(std::move(writing));
    EXPECT_EQ(f.writer->busyKey(), std::nullopt);
    // One action in total, the first write's: the refused operations were dropped, not queued to
    // run once the key was free.
    EXPECT_EQ(f.callsOf("storychat_production_action").size(), 1u);
    EXPECT_EQ(f.callsOf("set_project_settings").size(), 0u);
}

TEST(ProjectSettingWriter, WithoutAnAccountNothingIsSentAndNothingChanges)
{
    WriterFixture f;
    // Removing the stored key is what leaves the hub without an account scope; the assertion below
    // confirms it before the writer is tried.
    f.model->keychain().remove(KeychainStore::providerAccount(f.workspaceProvider()));
    ASSERT_EQ(f.hub->accountScope(), std::nullopt);
    QSignalSpy busy(f.writer.get(), &ProjectSettingWriter::busyKeyChanged);
    QSignalSpy error(f.writer.get(), &ProjectSettingWriter::errorChanged);
    run(f.writer->write(QStringLiteral("image_provider"), JSONValue("p2"), QStringLiteral("film-1")));
    run(f.writer->setProjectSettings({}, QStringLiteral("engine"), QStringLiteral("film-1")));
    // "film-1" is still open here, so the empty lists show that a write refused for want of an
    // account skips the refresh as well.
    EXPECT_TRUE(f.server.calls.empty());
    EXPECT_TRUE(f.loads.empty());
    EXPECT_EQ(f.writer->busyKey(), std::nullopt);
    // Counting signals catches more than reading the final values: a key set and then cleared, or
    // an error shown briefly, would also fail.
    EXPECT_EQ(busy.size(), 0);
    EXPECT_EQ(error.size(), 0);
}

TEST(ProjectSettingWriter, TheThreadIDGoesOutInItsPlainFormInAnyLocale)
{
    struct Case {
        const char *answered;
        const char *thread;
    };
    // 1234567 is the telling case: formatted the German way it would read "1.234.567". 42 has no
    // digit grouping, and true covers an id that is neither a number nor a string.
    const Case cases[] = {{"42", "42"}, {"1234567", "1234567"}, {"true", "true"}, {R"("th-9")", "th-9"}};
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answered);
        // A fresh fixture for each case, so the calls and receipts of the one before cannot be
        // counted again.
        WriterFixture f;
        f.threadID = QString::fromLatin1(c.answered);
        const QString thread = QString::fromLatin1(c.thread);
        run(f.writer->write(QStringLiteral("image_provider"), JSONValue("p2"), QStringLiteral("film-1")));
        EXPECT_EQ(f.writer->error(), std::nullopt);
        // The receipt key and the request below must carry the same text for the thread, or a
        // later write could not find its receipt again.
        EXPECT_EQ(f.saved, QStringList{f.receiptKey(thread, "image_provider")});
        const auto production = f.callsOf("storychat_production_action");
        ASSERT_EQ(production.size(), 1u);
        const JSONValue arguments(production[0].arguments);
        // The id is compared as a string value: a thread answered as the number 42 goes out as
        // "42".
        EXPECT_EQ(arguments["thread_id"], JSONValue(thread));
        EXPECT_EQ(arguments["action"], JSONValue("update_project_settings"));
        EXPECT_EQ(arguments["parameters"], JSONValue::parse(R"({"image_provider": "p2"})"));
    }
    QLocale::setDefault(before);
}

TEST(ProjectSettingWriter, ASuccessTakesTheReceiptAwayAndRefreshesTheOpenFilm)
{
    WriterFixture f;
    QSignalSpy error(f.writer.get(), &ProjectSettingWriter::errorChanged);
    run(f.writer->write(QStringLiteral("image_provider"), JSONValue("p2"), QStringLiteral("film-1")));
    EXPECT_EQ(f.writer->error(), std::nullopt);
    EXPECT_EQ(error.size(), 0);
    SceneFreeAction *runner = f.writer->operation(QStringLiteral("image_provider"));
    ASSERT_NE(runner, nullptr);
    // After a success the runner is neither complete nor pending, which leaves it free to take the
    // next value for the same key.
    EXPECT_FALSE(runner->complete());
    EXPECT_FALSE(runner->pending());
    EXPECT_EQ(f.saved.size(), 1);
    EXPECT_TRUE(f.receiptKeys().isEmpty());
    // The film and the project list, then the film's settings, while the key is still busy.
    EXPECT_EQ(f.loads.size(), 1u);
    EXPECT_EQ(f.sent("list_films"), 1);
    EXPECT_EQ(f.sent("film_status"), 1);
    // Parentheses pick the vector's fill constructor: two entries, both "image_provider", one for
    // the load and one for film_status.
    EXPECT_EQ(f.busyAtRefresh, (std::vector<std::optional<QString>>(2, QStringLiteral("image_provider"))));
    EXPECT_EQ(f.production->projectImageProvider(), QStringLiteral("p2"));
    EXPECT_EQ(f.writer->busyKey(), std::nullopt);

    // The same key again uses the same runner.
    run(f.writer->write(QStringLiteral("image_provider"), JSONValue("p3"), QStringLiteral("film-1")));
    EXPECT_EQ(f.writer->operation(QStringLiteral("image_provider")), runner);
    EXPECT_EQ(f.callsOf("storychat_production_action").size(), 2u);
}

TEST(ProjectSettingWriter, EveryFailureIsShownAndTheOpenFilmStillRefreshesBeforeTheKeyIsFree)
{
    // `arrange` runs on a finished fixture and replaces one answer. `productionRequests` tells how
    // far the write got: 0 when it stopped at the thread, 1 when the action was sent and its turn
    // failed.
    struct Case {
        const char *name;
        std::function<void(WriterFixture &)> arrange;
        QString error;
        int productionRequests;
    };
    const Case cases[] = {
        {"ensure-thread fails",
            [](WriterFixture &f) {
                // The `true` marks the result as a tool error, and its text is what the writer is
                // expected to show.
                f.server.handlers[QStringLiteral("storychat_ensure_thread")] = [](const StoryboardToolCall &) {
                    return textResult(QStringLiteral("The thread service is down."), true);
                };
            },
            QStringLiteral("The thread service is down."), 0},
        {"no usable thread id", [](WriterFixture &f) { f.threadID = QStringLiteral("null"); },
            MCPClientError::invalidResponse().message(), 0},
        {"the action fails",
            [](WriterFixture &f) { f.turnStatus = QStringLiteral(R"({"status": "failed", "error": "No such engine."})"); },
            QStringLiteral("No such engine."), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriterFixture f;
        c.arrange(f);
        run(f.writer->write(QStringLiteral("image_provider"), JSONValue("p2"), QStringLiteral("film-1")));
        EXPECT_EQ(f.writer->error(), c.error);
        EXPECT_EQ(int(f.callsOf("storychat_production_action").size()), c.productionRequests);
        EXPECT_EQ(f.loads.size(), 1u);
        EXPECT_EQ(f.sent("film_status"), 1);
        // The refresh happens with the key still taken, after a failure just as after a success.
        EXPECT_EQ(f.busyAtRefresh, (std::vector<std::optional<QString>>(2, QStringLiteral("image_provider"))));
        EXPECT_EQ(f.writer->busyKey(), std::nullopt);
    }
}

TEST(ProjectSettingWriter, WritingAnotherFilmThanTheOpenOneRefreshesNothing)
{
    WriterFixture f;
    run(f.writer->write(QStringLiteral("image_provider"), JSONValue("p2"), QStringLiteral("film-2")));
    run(f.writer->setProjectSettings({{QStringLiteral("engine"), JSONValue("swift")}}, QStringLiteral("engine"),
        QStringLiteral("film-2")));
    EXPECT_EQ(f.callsOf("storychat_production_action").size(), 1u);
    // The thread is requested for the film being written, not for the one that is open.
    EXPECT_EQ(JSONValue(f.callsOf("storychat_ensure_thread")[0].arguments), JSONValue::parse(R"({"storyboard_id": "film-2"})"));
    EXPECT_EQ(f.callsOf("set_project_settings").size(), 1u);
    EXPECT_TRUE(f.loads.empty());
    EXPECT_EQ(f.sent("list_films"), 0);
    EXPECT_EQ(f.sent("film_status"), 0);
}

TEST(ProjectSettingWriter, SetProjectSettingsAddsTheFilmSendsOnceAndRefreshesAfterAFailureToo)
{
    WriterFixture f;
    run(f.writer->setProjectSettings({{QStringLiteral("video_resolution"), JSONValue("720p")}},
        QStringLiteral("video_resolution"), QStringLiteral("film-1")));
    ASSERT_EQ(f.callsOf("set_project_settings").size(), 1u);
    // The film id is merged into the settings, so both sit side by side in one flat object.
    EXPECT_EQ(JSONValue(f.callsOf("set_project_settings")[0].arguments),
        JSONValue::parse(R"({"storyboard_id": "film-1", "video_resolution": "720p"})"));
    EXPECT_EQ(f.writer->error(), std::nullopt);
    EXPECT_EQ(f.loads.size(), 1u);
    EXPECT_EQ(f.sent("film_status"), 1);
    // No story-chat thread is involved.
    EXPECT_EQ(f.sent("storychat_ensure_thread"), 0);

    f.server.handlers[QStringLiteral("set_project_settings")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("That resolution is not offered."), true);
    };
    // Drops the two entries of the first write. `loads` is not cleared, so its count below covers
    // both writes and is 2.
    f.busyAtRefresh.clear();
    run(f.writer->setProjectSettings({{QStringLiteral("video_resolution"), JSONValue("8k")}},
        QStringLiteral("video_resolution"), QStringLiteral("film-1")));
    EXPECT_EQ(f.writer->error(), QStringLiteral("That resolution is not offered."));
    EXPECT_EQ(f.loads.size(), 2u);
    EXPECT_EQ(f.busyAtRefresh, (std::vector<std::optional<QString>>(2, QStringLiteral("video_resolution"))));
    EXPECT_EQ(f.writer->busyKey(), std::nullopt);
}

TEST(ProjectSettingWriter, AStoryboardIDTheCallerGivesIsKept)
{
    // The caller's own form of the same film (a number) goes out as given.
    EXPECT_EQ(JSONValue(projectSettingsArguments({{QStringLiteral("storyboard_id"), JSONValue(42)},
                  {QStringLiteral("engine"), JSONValue("swift")}}, QStringLiteral("42"))),
        JSONValue::parse(R"({"storyboard_id": 42, "engine": "swift"})"));
    // With no settings given, the film id alone still makes up the arguments.
    EXPECT_EQ(JSONValue(projectSettingsArguments({}, QStringLiteral("film-1"))),
        JSONValue::parse(R"({"storyboard_id": "film-1"})"));

    WriterFixture f;
    // The same rule through the writer: the caller's number 1 reaches the service and is not
    // replaced by the text "1" from the film argument.
    run(f.writer->setProjectSettings({{QStringLiteral("storyboard_id"), JSONValue(1)}}, QStringLiteral("engine"),
        QStringLiteral("1")));
    ASSERT_EQ(f.callsOf("set_project_settings").size(), 1u);
    EXPECT_EQ(JSONValue(f.callsOf("set_project_settings")[0].arguments), JSONValue::parse(R"({"storyboard_id": 1})"));
}
