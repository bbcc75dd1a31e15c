// The create director flow: when it may create, what confirms a creation, and the pending mark per account.
#include "Tessary/directors/CreateDirectorFlow.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Supplies what a creation flow needs: defaults that outlast the single flow, an account scope
// that can be switched, and one reply. A null reply plays a lost connection. sent keeps the
// arguments of the requests, so its size tells whether a blocked flow really stayed silent.
struct CreationFixture {
    // appear() is called here, so a flow takes up the account that is current when it is made. A
    // test that wants another account has to set scope first.
    std::unique_ptr<CreateDirectorFlow> makeFlow()
    {
        auto flow = std::make_unique<CreateDirectorFlow>(
            defaults, [this] { return scope; },
            [this](QString name, JSONValue::Object arguments, QString callScope) {
                return answer(this, std::move(name), std::move(arguments), std::move(callScope));
            });
        flow->appear();
        return flow;
    }

    static QCoro::Task<JSONValue::Object> answer(CreationFixture *fixture, QString name, JSONValue::Object arguments,
        QString scope)
    {
        // Read at the moment the request arrives. Looking at the defaults after create() returns
        // could not tell whether the pending mark was set before or after sending.
        fixture->markedWhenSent = fixture->defaults.boolean(CreateDirectorFlow::pendingKey(scope));
        fixture->sent.push_back(arguments);
        EXPECT_EQ(name, QStringLiteral("create_agent"));
        if (!fixture->reply)
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        co_return *JSONValue::parse(QByteArray(fixture->reply)).asObject();
    }

    MemoryDefaults defaults;
    std::optional<QString> scope = QStringLiteral("scope-a");
    const char *reply = R"({"created": true, "agent": {"id": 42}})";
    std::vector<JSONValue::Object> sent;
    bool markedWhenSent = false;
};

} // namespace

TEST(CreateDirectorFlow, EnablingRules)
{
    // The limits are inclusive: a name of 200 characters and a manner of 32000 pass, one more of
    // either does not. A name of spaces alone counts as missing.
    CreationFixture fixture;
    auto flow = fixture.makeFlow();
    EXPECT_FALSE(flow->canCreate()); // no name
    const struct {
        QString name;
        QString manner;
        bool enabled;
    } cases[] = {
        {QString(200, QLatin1Char('n')), QString(), true},
        {QString(201, QLatin1Char('n')), QString(), false},
        {QStringLiteral("   "), QString(), false},
        {QStringLiteral("Noir"), QString(32000, QLatin1Char('m')), true},
        {QStringLiteral("Noir"), QString(32001, QLatin1Char('m')), false},
    };
    for (const auto &entry : cases) {
        flow->setName(entry.name);
        flow->setManner(entry.manner);
        EXPECT_EQ(flow->canCreate(), entry.enabled) << entry.name.size() << " " << entry.manner.size();
    }

    // The scope is cleared before the new flow appears, so a valid name is not enough: creating
    // also needs an account.
    fixture.scope.reset();
    auto signedOut = fixture.makeFlow();
    signedOut->setName(QStringLiteral("Noir"));
    EXPECT_FALSE(signedOut->canCreate());
}

TEST(CreateDirectorFlow, OnlyACreatedAgentWithAnIDConfirms)
{
    // created must be the JSON value true, not the text "true", and the agent must be an object
    // whose id is a plain value. Even false passes as an id, while null and an object do not.
    const struct {
        const char *reply;
        bool confirms;
    } cases[] = {
        {R"({"created": true, "agent": {"id": 42}})", true},
        {R"({"created": true, "agent": {"id": "a"}})", true},
        {R"({"created": true, "agent": {"id": false}})", true},
        {R"({"created": true})", false},
        {R"({"created": "true", "agent": {"id": "a"}})", false},
        {R"({"created": false, "agent": {"id": "a"}})", false},
        {R"({"created": true, "agent": {"id": null}})", false},
        {R"({"created": true, "agent": {"id": {}}})", false},
        {R"({"created": true, "agent": "a"})", false},
        {R"({})", false},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(CreateDirectorFlow::confirmsCreation(*JSONValue::parse(QByteArray(entry.reply)).asObject()), entry.confirms)
            << entry.reply;
    }
}

TEST(CreateDirectorFlow, AnUnconfirmedCreationBlocksTheAccountUntilChecked)
{
    CreationFixture fixture;
    fixture.reply = nullptr; // the reply is lost
    auto flow = fixture.makeFlow();
    flow->setName(QStringLiteral("  Noir  "));
    flow->setManner(QStringLiteral(" Slow and dark. "));
    EXPECT_FALSE(run(flow->create()));
    // The mark is stored before the request goes out, so the account would stay blocked even if
    // the program ended before the reply.
    EXPECT_TRUE(fixture.markedWhenSent);
    ASSERT_EQ(fixture.sent.size(), 1u);
    // The name is trimmed, but the manner goes out exactly as typed, spaces included.
    const JSONValue::Object expected{{QStringLiteral("name"), JSONValue("Noir")}, {QStringLiteral("from"), JSONValue("blank")},
        {QStringLiteral("manner"), JSONValue(" Slow and dark. ")}, {QStringLiteral("make_default"), JSONValue(false)}};
    EXPECT_EQ(fixture.sent[0], expected);
    EXPECT_TRUE(flow->uncertain());
    EXPECT_EQ(flow->error(), MCPClientError::connectionLost(QString()).message());
    // The name is still valid, so it is the unconfirmed creation that blocks. The second create()
    // returns false without sending, and the request count stays at 1.
    EXPECT_FALSE(flow->canCreate());
    EXPECT_FALSE(run(flow->create()));
    EXPECT_EQ(fixture.sent.size(), 1u);

    // A new sheet (or a new launch) of the same account is blocked at once; another account is not.
    auto reopened = fixture.makeFlow();
    // This flow has sent nothing itself; it finds the mark in the shared defaults under the key
    // for scope-a.
    EXPECT_TRUE(reopened->uncertain());
    fixture.scope = QStringLiteral("scope-b");
    EXPECT_FALSE(fixture.makeFlow()->uncertain());
    // Switched back because reopened belongs to scope-a and the scope callback returns the current
    // value. Left on scope-b, its next creation would be refused as one for a changed account.
    fixture.scope = QStringLiteral("scope-a");

    // An unreadable reply blocks the same way, with the unreadable-answer text.
    reopened->confirmNotCreated();
    EXPECT_FALSE(reopened->uncertain());
    // Confirming that nothing was created removes the key itself instead of storing false.
    EXPECT_FALSE(fixture.defaults.contains(CreateDirectorFlow::pendingKey(QStringLiteral("scope-a"))));
    fixture.reply = R"({"created": true})";
    reopened->setName(QStringLiteral("Noir"));
    EXPECT_FALSE(run(reopened->create()));
    EXPECT_EQ(reopened->error(), MCPClientError::invalidResponse().message());
    // The reply says created but names no agent, so the creation may have happened and the mark
    // has to stay.
    EXPECT_TRUE(fixture.defaults.boolean(CreateDirectorFlow::pendingKey(QStringLiteral("scope-a"))));

    reopened->confirmNotCreated();
    fixture.reply = R"({"created": true, "agent": {"id": 42}})";
    EXPECT_TRUE(run(reopened->create()));
    // A confirmed creation clears the mark without any further step, so the next one is not
    // blocked.
    EXPECT_FALSE(fixture.defaults.contains(CreateDirectorFlow::pendingKey(QStringLiteral("scope-a"))));

    // The account changed since the sheet appeared: nothing is sent.
    auto stale = fixture.makeFlow();
    stale->setName(QStringLiteral("Noir"));
    // Changed after appear(), so the flow still holds scope-a while the callback now reports
    // scope-b.
    fixture.scope = QStringLiteral("scope-b");
    const size_t before = fixture.sent.size();
    EXPECT_FALSE(run(stale->create()));
    EXPECT_EQ(fixture.sent.size(), before);
}
