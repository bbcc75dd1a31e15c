// The director picker's state, the counts line and the rules routing.
#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/mcp/MCPClientError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives the director picker's state against a scripted backend, so the tests decide what each
// tool call and each selection does. The state built by make() reaches the fixture through three
// callbacks: one reads the current scope, one answers tool calls and one binds the chosen
// director. All of them work on the fixture's fields, so a test can change the scope or the
// outcome between steps, and the fixture must outlive the state. Calls and selections are recorded
// for checking afterwards.
struct PickerFixture {
    static QCoro::Task<JSONValue::Object> reply(PickerFixture *fixture, QString name, JSONValue::Object arguments, QString /*scope*/)
    {
        // Recorded before the outcome is decided, so a call that goes on to fail is still counted.
        fixture->calls.push_back({name, arguments});
        // Moves the account while the answer is on its way: the state's scope callback reads this
        // same field and sees scope-b once the reply arrives.
        if (fixture->switchDuringCall)
            fixture->scope = QStringLiteral("scope-b");
        if (!fixture->answer)
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        co_return *JSONValue::parse(QByteArray(fixture->answer)).asObject();
    }

    static QCoro::Task<> selectDirector(PickerFixture *fixture, AccountDirector director)
    {
        // A refused selection is recorded too, which is why a failure followed by a success leaves
        // two entries.
        fixture->selected.push_back(director.id);
        if (fixture->selectFails)
            throw MCPClientError::transport(0, QStringLiteral("Could not bind."));
        co_return;
    }

    std::unique_ptr<AccountDirectorPickerState> make(std::optional<QString> currentID = std::nullopt)
    {
        return std::make_unique<AccountDirectorPickerState>(
            [this] { return scope; },
            [this](QString name, JSONValue::Object arguments, QString callScope) {
                return reply(this, std::move(name), std::move(arguments), std::move(callScope));
            },
            [this](AccountDirector director) { return selectDirector(this, std::move(director)); }, std::move(currentID));
    }

    std::optional<QString> scope = QStringLiteral("scope-a");
    const char *answer = R"({"agents": [{"id": "a", "name": "A", "rules": 2}, {"name": "no id"}, {"id": "b", "name": "B", "default": true}],
        "available": [{"task": "ad", "name": "Ads"}]})";
    bool switchDuringCall = false;
    bool selectFails = false;
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    std::vector<QString> selected;
};

} // namespace

TEST(AccountDirectorPicker, CountsLineAndRulesRouting)
{
    AccountDirector own;
    // Lessons and films stay unset, and an unset count shows as a dash, not as zero.
    own.rules = 3;
    EXPECT_EQ(agentCountsText(own), QStringLiteral("Rules: 3   Lessons: —   Films: —"));
    AccountDirector available;
    available.isAvailable = true;
    EXPECT_EQ(agentCountsText(available), QStringLiteral("Rules: —"));
    EXPECT_EQ(agentRulesSheet(available), AgentRulesSheet::availableCard);
    EXPECT_EQ(agentRulesSheet(own), AgentRulesSheet::passportEditor);
}

TEST(AccountDirectorPicker, LoadsTheAccountsOwnDirectorsForTheSameAccountOnly)
{
    PickerFixture fixture;
    auto state = fixture.make();
    run(state->load());
    // The answer lists three agents, but the one without an id is skipped, so index 1 is "b".
    ASSERT_EQ(state->agents().size(), 2u);
    EXPECT_EQ(state->agents()[1].id, QStringLiteral("b"));
    EXPECT_EQ(fixture.calls[0].second, JSONValue::Object());
    EXPECT_FALSE(state->loading());

    PickerFixture switched;
    switched.switchDuringCall = true;
    auto dropped = switched.make();
    run(dropped->load());
    // The answer was requested for scope-a and arrived under scope-b, so its directors are
    // dropped, yet loading still ends.
    EXPECT_TRUE(dropped->agents().empty());
    EXPECT_FALSE(dropped->loading());

    PickerFixture signedOut;
    signedOut.scope.reset();
    auto none = signedOut.make();
    run(none->load());
    EXPECT_TRUE(signedOut.calls.empty());
    EXPECT_EQ(none->failure(), QStringLiteral("Connect your Vemaris account to choose a director."));
    EXPECT_FALSE(none->showsEmptyNotice());

    PickerFixture onlyAvailable;
    onlyAvailable.answer = R"({"agents": [], "available": [{"task": "ad", "name": "Ads"}]})";
    auto empty = onlyAvailable.make();
    run(empty->load());
    // Available entries don't count as the account's own directors, so the empty notice shows even
    // though one is on offer.
    EXPECT_TRUE(empty->showsEmptyNotice());

    PickerFixture failing;
    failing.answer = nullptr;
    auto failed = failing.make();
    run(failed->load());
    // The fixture throws with the detail "gone" while the expected error has none; they match
    // because the message leaves the detail out.
    EXPECT_EQ(failed->failure(), MCPClientError::connectionLost(QString()).message());
}

TEST(AccountDirectorPicker, AFailedSelectKeepsTheSheetOpen)
{
    PickerFixture fixture;
    fixture.selectFails = true;
    auto state = fixture.make(QStringLiteral("a"));
    run(state->load());
    EXPECT_FALSE(run(state->choose(state->agents()[0])));
    EXPECT_EQ(state->failure(), QStringLiteral("Could not bind."));
    EXPECT_FALSE(state->saving());
    fixture.selectFails = false;
    EXPECT_TRUE(run(state->choose(state->agents()[0]))); // the current director again
    EXPECT_EQ(fixture.selected, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("a")}));
    EXPECT_FALSE(state->failure());
}
