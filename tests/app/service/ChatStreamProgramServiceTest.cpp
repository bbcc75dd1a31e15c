// The general chat's answer stream in the program as main() puts it together, against the stand-in's chat socket:
// a client made by the program's chat streams opens its sockets through the program's chat services. Time is a
// manual test clock and the client's pauses are short, so a reconnection happens exactly when the test moves time.
#include "Tessary/chat/core/ChatStreams.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/ChatServices.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace tessary::test;
using namespace std::chrono_literals;
using Action = ChatStreamDraft::Action;
using State = ChatStreamClient::State;

namespace {

const QString kChat = QStringLiteral("chat-1");

ChatStreamTimings shortTimings()
{
    ChatStreamTimings timings;
    timings.backoff = {100ms, 200ms, 400ms, 800ms};
    timings.silenceLimit = 2s;
    timings.watchPeriod = 250ms;
    return timings;
}

QJsonObject delta(const char *turn, int seq, const char *text)
{
    return QJsonObject{{"type", "delta"}, {"turn_id", turn}, {"seq", seq}, {"text", text}, {"source", "app"}};
}

// The program on the stand-in with a manual clock, and one stream client of its chat streams with the reads it asked
// for.
struct StreamOnStandIn {
    explicit StreamOnStandIn(ProgramOnStandIn::Setup setup = {})
        : standIn([&] {
              setup.environment = [this](AppEnvironment &environment) {
                  auto clock = std::make_shared<TestClock>();
                  auto manual = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
                  sleeper = manual.get();
                  environment.clock = clock;
                  environment.bootClock = clock;
                  environment.sleeper = std::shared_ptr<Sleeper>(manual.get(), [manual, clock](Sleeper *) {});
              };
              return setup;
          }())
    {
        AppModel &model = *standIn.program->model();
        client = ChatStreams::of(model)->makeClient(shortTimings());
        client->setOnRead([this](Action action) { reads.push_back(action); });
    }

    ~StreamOnStandIn()
    {
        client->stop();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    [[nodiscard]] bool reaches(State state) const
    {
        return waitUntil([&] { return client->state() == state; }, 10s);
    }

    // Follows the chat and waits for its subscription to be confirmed.
    void goLive()
    {
        client->follow(kChat);
        ASSERT_TRUE(reaches(State::Live));
    }

    // The pauses the client has asked for so far (the sleeper also times socket handshakes and the silence watch).
    [[nodiscard]] std::vector<std::chrono::milliseconds> pauses() const
    {
        const std::vector<std::chrono::milliseconds> backoff = shortTimings().backoff;
        std::vector<std::chrono::milliseconds> taken;
        for (const std::chrono::milliseconds pause : sleeper->requested()) {
            if (std::find(backoff.begin(), backoff.end(), pause) != backoff.end())
                taken.push_back(pause);
        }
        return taken;
    }

    // Waits out the pause the client is in.
    void endPause()
    {
        ASSERT_EQ(client->state(), State::Waiting);
        sleeper->advance(pauses().back());
        settle();
    }

    void push(const QJsonArray &frames, const char *order = "as given") const
    {
        standIn.steer("/__cable/frames", QJsonObject{{"chat_id", kChat}, {"frames", frames}, {"order", order}});
    }

    // The highest number taken from the service's own pieces so far.
    [[nodiscard]] qint64 appSeq() const
    {
        const auto &last = client->draft().lastSeq;
        const auto found = last.find(QStringLiteral("app"));
        return found == last.end() ? 0 : found->second;
    }

    [[nodiscard]] qsizetype subscribes() const { return standIn.shown("/__cable")["subscribes"].toArray().size(); }

    // Set while the program is built, so declared before it.
    TestSleeper *sleeper = nullptr;
    ProgramOnStandIn standIn;
    std::unique_ptr<ChatStreamClient> client;
    std::vector<Action> reads;
};

} // namespace

TEST(ChatStreamProgramService, ATurnStreamsInOrderAndAConfirmedSendIsHeardToItsEnd)
{
    StreamOnStandIn stream;
    stream.goLive();
    stream.push({delta("t1", 1, "He"), delta("t1", 2, "l"), delta("t1", 3, "lo")});
    ASSERT_TRUE(waitUntil([&] { return stream.client->draft().text == QStringLiteral("Hello"); }, 10s))
        << stream.client->draft().text.toStdString();
    EXPECT_TRUE(stream.reads.empty());

    // A message sent through the program's chat services: its turn arrives in pieces, then a refresh and its end.
    ChatServices *services = ChatServices::of(*stream.standIn.program->model());
    (void)run(services->callChatTool(QStringLiteral("chat_send"),
        JSONValue::Object{{QStringLiteral("chat_id"), JSONValue(kChat)}, {QStringLiteral("content"), JSONValue(QStringLiteral("Hi"))},
            {QStringLiteral("confirm"), JSONValue(true)}},
        90));
    ASSERT_TRUE(waitUntil([&] { return stream.client->draft().finished; }, 10s));
    const ChatStreamDraft &draft = stream.client->draft();
    EXPECT_NE(draft.turnID, std::optional<QString>(QStringLiteral("t1")));
    EXPECT_EQ(draft.held, QStringLiteral("About \"Hi\": here is a thought."));
    EXPECT_EQ(draft.text, QString());
    EXPECT_FALSE(draft.broken);
    EXPECT_EQ(stream.reads, (std::vector<Action>{Action::Read, Action::Finish}));
    EXPECT_EQ(stream.subscribes(), 1);
}

TEST(ChatStreamProgramService, RepeatedPiecesAreTakenOnceAndReversedOnesAskForOneRead)
{
    StreamOnStandIn stream;
    stream.goLive();
    stream.push({delta("t1", 1, "He"), delta("t1", 2, "l"), delta("t1", 3, "lo")}, "duplicate");
    ASSERT_TRUE(waitUntil([&] { return stream.appSeq() == 3; }, 10s));
    EXPECT_EQ(stream.client->draft().text, QStringLiteral("Hello"));
    EXPECT_TRUE(stream.reads.empty());

    // Reversed, the first piece of the next turn to arrive is its third: a gap.
    stream.push({delta("t2", 1, "Bye"), delta("t2", 2, " now"), delta("t2", 3, "!")}, "reverse");
    // A later piece shows that the two late ones have been read too.
    stream.push({delta("t2", 4, "?")});
    ASSERT_TRUE(waitUntil([&] { return stream.appSeq() == 4; }, 10s));
    const ChatStreamDraft &draft = stream.client->draft();
    EXPECT_EQ(draft.turnID, std::optional<QString>(QStringLiteral("t2")));
    EXPECT_TRUE(draft.broken);
    EXPECT_EQ(draft.text, QString());
    EXPECT_EQ(draft.held, QString());
    EXPECT_EQ(stream.reads, std::vector<Action>{Action::Read});
}

TEST(ChatStreamProgramService, ADroppedConnectionIsReadOnceThenSubscribedAgain)
{
    StreamOnStandIn stream;
    stream.goLive();
    stream.push({delta("t1", 1, "Hel")});
    ASSERT_TRUE(waitUntil([&] { return stream.client->draft().text == QStringLiteral("Hel"); }, 10s));

    // A close with 1011, a reset connection and a disconnect that allows a reconnect: each a loss of a live
    // connection, each followed by a subscription on a new socket after the shortest pause.
    const std::vector<QJsonObject> drops{QJsonObject{{"mode", "close"}}, QJsonObject{{"mode", "reset"}},
        QJsonObject{{"mode", "disconnect"}, {"reconnect", true}}};
    for (size_t index = 0; index < drops.size(); ++index) {
        SCOPED_TRACE(drops[index]["mode"].toString().toStdString());
        stream.standIn.steer("/__cable/drop", drops[index]);
        ASSERT_TRUE(stream.reaches(State::Waiting));
        EXPECT_EQ(stream.reads, std::vector<Action>(index + 1, Action::Read));
        EXPECT_EQ(stream.pauses().back(), 100ms);
        stream.endPause();
        ASSERT_TRUE(stream.reaches(State::Live));
        EXPECT_EQ(stream.subscribes(), qsizetype(index + 2));
    }
    // The text streamed before the first loss is held, the draft broken until the thread is read again.
    EXPECT_EQ(stream.client->draft().held, QStringLiteral("Hel"));
    EXPECT_EQ(stream.client->draft().text, QString());
    EXPECT_TRUE(stream.client->draft().broken);
    const QJsonArray subscribes = stream.standIn.shown("/__cable")["subscribes"].toArray();
    for (const QJsonValue subscribe : subscribes)
        EXPECT_EQ(subscribe["chat_id"].toString(), kChat);
}

TEST(ChatStreamProgramService, AnOversizeFrameClosesTheSocketAndTheClientReconnects)
{
    StreamOnStandIn stream;
    stream.goLive();
    stream.standIn.steer("/__cable/oversize", {});
    ASSERT_TRUE(stream.reaches(State::Waiting));
    EXPECT_EQ(stream.reads, std::vector<Action>{Action::Read});
    stream.endPause();
    ASSERT_TRUE(stream.reaches(State::Live));
    EXPECT_EQ(stream.subscribes(), 2);
    // The new socket still streams.
    stream.push({delta("t1", 1, "ok")});
    EXPECT_TRUE(waitUntil([&] { return stream.client->draft().text == QStringLiteral("ok"); }, 10s));
}

TEST(ChatStreamProgramService, ASilentSocketIsGivenUpAndOpenedAgain)
{
    StreamOnStandIn stream(ProgramOnStandIn::Setup{QJsonObject{{"cablePingMs", 0}}, {}, {}});
    stream.goLive();
    // Nothing arrives: the watch looks every 250 ms and gives the socket up once 2 s have passed without a message.
    int looks = 0;
    while (stream.client->state() == State::Live && looks < 20) {
        stream.sleeper->advance(250ms);
        stream.settle();
        ++looks;
    }
    EXPECT_EQ(looks, 9);
    ASSERT_TRUE(stream.reaches(State::Waiting));
    EXPECT_EQ(stream.reads, std::vector<Action>{Action::Read});
    stream.endPause();
    ASSERT_TRUE(stream.reaches(State::Live));
    EXPECT_EQ(stream.subscribes(), 2);
}

TEST(ChatStreamProgramService, AWrongKeyIsRefusedAndTriedAgainAfterGrowingPauses)
{
    // The stand-in's tools take any key; its socket takes only its own.
    StreamOnStandIn stream(ProgramOnStandIn::Setup{QJsonObject{{"requireAuth", false}}, {}, QStringLiteral("not-the-key")});
    stream.client->follow(kChat);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(stream.reaches(State::Waiting)) << attempt;
        ASSERT_EQ(stream.pauses().size(), size_t(attempt + 1));
        if (attempt < 2)
            stream.endPause();
    }
    EXPECT_EQ(stream.pauses(), (std::vector<std::chrono::milliseconds>{100ms, 200ms, 400ms}));
    const QJsonObject shown = stream.standIn.shown("/__cable");
    const QJsonArray openings = shown["openings"].toArray();
    ASSERT_EQ(openings.size(), 3);
    for (const QJsonValue opening : openings)
        EXPECT_EQ(opening["headers"]["authorization"].toString(), QStringLiteral("Bearer not-the-key"));
    EXPECT_TRUE(shown["subscribes"].toArray().isEmpty());
    EXPECT_TRUE(stream.reads.empty());
}
