// Which of the thread's tool calls were left without an answer by a run of the program that was closed: neither
// answered nor timed out, not taken up by this run, and not the call the turn waits for now (which this run takes up).
#include "Tessary/chat/screen/ChatClientTools.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

ClientToolCall callOf(const char *id, std::optional<QString> status, std::optional<QString> failure = std::nullopt)
{
    ClientToolCall call;
    call.callID = QString::fromLatin1(id);
    call.name = QStringLiteral("local_workbench_slow_count");
    call.status = std::move(status);
    call.failure = std::move(failure);
    return call;
}

Turn waitingFor(const char *id)
{
    Turn turn;
    turn.id = QStringLiteral("t1");
    turn.status = QStringLiteral("waiting_client");
    turn.pendingClientTool = callOf(id, QStringLiteral("waiting"));
    return turn;
}

} // namespace

TEST(ClientToolOutcome, ACallNoRunHoldsIsLeftWithoutAnAnswer)
{
    Turn complete;
    complete.id = QStringLiteral("t1");
    complete.status = QStringLiteral("complete");
    struct Case {
        const char *name;
        ClientToolCall call;
        std::optional<Turn> turn;
        bool takenUp;
        bool unanswered;
    };
    const Case cases[] = {
        {"waiting, the turn ended", callOf("c1", QStringLiteral("waiting")), complete, false, true},
        {"no status, no turn read", callOf("c1", std::nullopt), std::nullopt, false, true},
        {"the turn waits for another call", callOf("c1", QStringLiteral("waiting")), waitingFor("c2"), false, true},
        {"the turn waits for it: taken up now", callOf("c1", QStringLiteral("waiting")), waitingFor("c1"), false, false},
        {"taken up by this run", callOf("c1", QStringLiteral("waiting")), complete, true, false},
        {"answered", callOf("c1", QStringLiteral("answered")), complete, false, false},
        {"timed out", callOf("c1", QStringLiteral("timed_out")), complete, false, false},
        {"failed", callOf("c1", QStringLiteral("waiting"), QStringLiteral("Could not read it.")), complete, false, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(clientToolCallUnanswered(each.call, each.turn, each.takenUp), each.unanswered);
    }
}
