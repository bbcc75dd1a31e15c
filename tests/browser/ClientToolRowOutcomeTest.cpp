// A tool call's row that the program was closed on: it reads as ended without an answer, with no busy line, for a
// service's tool and a browser's alike; a call that ended otherwise keeps its own outcome.
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/ui/ApplicationUi.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// Gives both tests the same starting point: a call whose status is still "waiting", with every
// other input left at its default, so a test sets only what it is about.
ClientToolRowInputs waitingCall(const QString &name)
{
    ClientToolRowInputs inputs;
    inputs.call.callID = QStringLiteral("call-7");
    inputs.call.name = name;
    inputs.call.status = QStringLiteral("waiting");
    return inputs;
}

} // namespace

TEST(ClientToolRow, ACallTheProgramWasClosedOnReadsAsEndedWithoutAnAnswer)
{
    installApplicationUi(false);
    ClientToolRowInputs service = waitingCall(QStringLiteral("local_workbench_slow_count"));
    service.service = ServiceToolRoute{QUuid::createUuid(), QStringLiteral("Workbench"), QStringLiteral("slow_count")};
    ClientToolRow row(service);
    EXPECT_EQ(row.phase(), ClientToolPhase::running);
    // The bar has to be found here first; otherwise the null checks further down would also pass
    // if its object name had changed.
    EXPECT_NE(row.findChild<QProgressBar *>(QStringLiteral("clientToolRow.busy")), nullptr);

    service.unanswered = true;
    // The same row gets the new inputs, so it must take down a bar it already shows. The lookup
    // follows with no turn of the event loop between, and findChild also finds hidden children, so
    // the bar must have left the row by the time setInputs returns.
    row.setInputs(service);
    EXPECT_EQ(row.phase(), ClientToolPhase::unanswered);
    EXPECT_EQ(row.findChild<QProgressBar *>(QStringLiteral("clientToolRow.busy")), nullptr);
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("clientToolRow.text"))->text(), QStringLiteral("Workbench · slow_count"));
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("clientToolRow.noAnswer"))->text(),
        QStringLiteral("No answer: the program was closed"));

    // A browser's read has no subject: the row says only that it got no answer.
    ClientToolRowInputs read = waitingCall(QStringLiteral("local_browser_read"));
    read.unanswered = true;
    // Here the flag is set before the row is built, which covers the constructor's path rather
    // than setInputs.
    ClientToolRow browser(read);
    EXPECT_EQ(browser.findChild<QLabel *>(QStringLiteral("clientToolRow.text")), nullptr);
    EXPECT_NE(browser.findChild<QLabel *>(QStringLiteral("clientToolRow.noAnswer")), nullptr);
    EXPECT_EQ(browser.findChild<QProgressBar *>(QStringLiteral("clientToolRow.busy")), nullptr);
}

TEST(ClientToolRow, AnOutcomeTheCallHasWinsOverUnanswered)
{
    struct Case {
        const char *name;
        std::optional<QString> status;
        std::optional<QString> failure;
        bool done;
        bool asking;
        ClientToolPhase phase;
    };
    // A failure or done decides even while the status still says "waiting"; "answered" and
    // "timed_out" decide by status alone. In the last case nothing has ended the call, so
    // unanswered holds even with asking set.
    const Case cases[] = {
        {"failed", QStringLiteral("waiting"), QStringLiteral("refused"), false, false, ClientToolPhase::failed},
        {"done in this run", QStringLiteral("waiting"), std::nullopt, true, false, ClientToolPhase::done},
        {"answered", QStringLiteral("answered"), std::nullopt, false, false, ClientToolPhase::done},
        {"timed out", QStringLiteral("timed_out"), std::nullopt, false, false, ClientToolPhase::timedOut},
        {"a question is open for another call", QStringLiteral("waiting"), std::nullopt, false, true,
            ClientToolPhase::unanswered},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ClientToolRowInputs inputs = waitingCall(QStringLiteral("local_files_read"));
        inputs.call.status = each.status;
        inputs.failure = each.failure;
        inputs.done = each.done;
        inputs.asking = each.asking;
        // Set in every case, so a phase such as failed or timedOut can only come out if it is
        // chosen ahead of unanswered.
        inputs.unanswered = true;
        EXPECT_EQ(clientToolPhase(inputs), each.phase);
    }
}
