// The directors home feature: a director request taken up once, when the directors are there, and the outage loop
// on the test sleeper.
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/mcp/MCPClientError.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The name repeats the id, so the entries in these tests differ only by id, task and default flag.
// A null task makes a director that no task request can match.
AccountDirector agent(const char *id, std::optional<QString> task, bool isDefault = false)
{
    AccountDirector director;
    director.id = QString::fromLatin1(id);
    director.name = director.id;
    director.task = std::move(task);
    director.isDefault = isDefault;
    return director;
}

} // namespace

// Three requests go through one home and share `chosen`, so their order matters: the first take
// sets it to "task:ad", and the second request depends on that value.
TEST(DirectorsHome, ARequestWaitsForTheDirectorsIsTakenOnceAndClearsItsFields)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    DirectorsHome &home = *DirectorsHome::attach(*model);
    // "noir" is the default and comes first, so a result of "task:ad" cannot come from falling
    // back to the front or to the default. The request below names the task "ad", not the id.
    const std::vector<AccountDirector> agents{agent("noir", std::nullopt, true), agent("task:ad", QStringLiteral("ad"))};
    const std::map<QString, QString> manners{{QStringLiteral("task:ad"), QStringLiteral("Hook first")}};
    const QString scope = QStringLiteral("abc123");
    std::optional<QString> chosen;

    // The idea is padded with spaces and a line break because the selection must carry it trimmed.
    home.requestDirector(QStringLiteral("ad"), QStringLiteral("  an iced latte \n"), 45, QStringLiteral("bright"));
    EXPECT_EQ(home.takeDirectorRequest({}, manners, chosen, scope), std::nullopt);
    EXPECT_EQ(home.directorRequest(), QStringLiteral("ad")) << "the request waits for the directors";

    std::optional<DirectorSelection> selection = home.takeDirectorRequest(agents, manners, chosen, scope);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->agent.id, QStringLiteral("task:ad"));
    EXPECT_EQ(selection->idea, QStringLiteral("an iced latte"));
    EXPECT_EQ(selection->style, QStringLiteral("bright"));
    EXPECT_EQ(selection->seconds, 45);
    EXPECT_EQ(selection->manner, QStringLiteral("Hook first"));
    // The identity joins the account scope and the director id with a dot, so the same director
    // under another account gets another identity.
    EXPECT_EQ(selection->identity(), QStringLiteral("abc123.task:ad"));
    EXPECT_EQ(chosen, QStringLiteral("task:ad"));
    EXPECT_EQ(home.directorRequest(), std::nullopt);
    EXPECT_EQ(home.directorIdea(), std::nullopt);
    EXPECT_EQ(home.directorSeconds(), std::nullopt);
    EXPECT_EQ(home.directorStyle(), std::nullopt);
    EXPECT_EQ(home.takeDirectorRequest(agents, manners, chosen, scope), std::nullopt) << "taken once";

    // A task nobody has: the preferred director, which is the one picked last.
    home.requestDirector(QStringLiteral("cartoon"), std::nullopt, std::nullopt, std::nullopt);
    // `chosen` still holds "task:ad" from the first take and outranks the default "noir". An idea
    // that was never given arrives as an empty string, not as a null.
    selection = home.takeDirectorRequest(agents, manners, chosen, scope);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->agent.id, QStringLiteral("task:ad"));
    EXPECT_TRUE(selection->idea.isEmpty());

    // Without an account the director is remembered, nothing opens, and the request is gone.
    chosen.reset();
    home.requestDirector(QStringLiteral("default"), QStringLiteral("idea"), std::nullopt, std::nullopt);
    // A null scope differs from an empty director list: the empty list left the request in place
    // for a later take, while here it is used up although no selection comes back.
    EXPECT_EQ(home.takeDirectorRequest(agents, manners, chosen, std::nullopt), std::nullopt);
    EXPECT_EQ(chosen, QStringLiteral("noir"));
    EXPECT_EQ(home.directorRequest(), std::nullopt);
}

// Time moves only through the test sleeper, so the loop's wait can be checked to the second
// without real waiting.
TEST(DirectorsHome, TheOutageLoopRetriesEveryThirtySecondsAndStopsWhenTheOutageEnds)
{
    ModelFixture fixture;
    fixture.useManualTime();
    auto model = fixture.makeModel();
    DirectorsHome &home = *DirectorsHome::attach(*model);
    AccountAgentCatalogue &catalogue = home.catalogue();
    // With no delays `load` makes a single try and asks for no waits of its own, which leaves the
    // loop's wait as the one to count.
    catalogue.retryDelays = {};
    // Counts the waits of exactly 30 s that were ever asked for. One that has run out still
    // counts, so a total that stays at 1 proves no second wait began.
    const auto outageWaits = [&] {
        const auto &asked = fixture.sleeper->requested();
        return std::count(asked.begin(), asked.end(), std::chrono::milliseconds(30s));
    };

    // The connection is lost on the only try: an outage, and the loop waits 30 s.
    run(catalogue.load(QStringLiteral("en"), QStringLiteral("abc123"), {},
        [](QString, JSONValue::Object) -> QCoro::Task<JSONValue::Object> {
            // The unreachable `co_return` below makes this lambda a coroutine, so the error
            // reaches `load` through the awaited task instead of being thrown by the call itself.
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
            co_return JSONValue::Object{};
        }));
    ASSERT_TRUE(catalogue.outage());
    // Pending events must run before the counts are read, here and after the clock is moved, so
    // that the loop can reach its next step.
    QCoreApplication::processEvents();
    EXPECT_EQ(outageWaits(), 1);
    EXPECT_EQ(home.outageRetries(), 0);
    // One second short of the wait: 29 s must not start a retry, and the 1 s added below completes
    // the 30.
    fixture.sleeper->advance(29s);
    QCoreApplication::processEvents();
    EXPECT_EQ(home.outageRetries(), 0);

    // After 30 s it loads again; without an account that empties the catalogue, which ends the outage and the loop.
    fixture.sleeper->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(home.outageRetries(), 1);
    EXPECT_FALSE(catalogue.outage());
    // 60 s would be enough for two more waits of 30 s, so a loop still running would show up in
    // both counts.
    fixture.sleeper->advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(outageWaits(), 1) << "no further wait once the outage ended";
    EXPECT_EQ(home.outageRetries(), 1);
}
