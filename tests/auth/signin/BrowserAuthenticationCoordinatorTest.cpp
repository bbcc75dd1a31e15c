// The browser sign-in's flow around the web session: what ends it before anything is shown, Cancel, the time
// limit, a newer sign-in replacing an older one, and the waiting state the screen shows.
#include "Tessary/auth/BrowserAuthenticationCoordinator.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/WebAuthSession.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrlQuery>

namespace tessary {
namespace {

using Case = ProviderAuthenticationError::Case;
using namespace std::chrono_literals;

// A web session with a scripted outcome per sign-in: answer at once (the provider's callback made from the
// state the page received), refuse to start, or wait until cancelled.
class ScriptedWebAuthSession final : public WebAuthSession {
public:
    enum class Outcome { answer, refuseStart, wait };

    // The call is recorded before the outcome is chosen, so a sign-in that is refused at the start
    // also shows up in the lists. An empty "opened" therefore proves that the coordinator never
    // got as far as the session.
    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CallbackCheck accepts, CancellationToken token) override
    {
        opened.append(url);
        checks.append(accepts);
        schemes.append(callbackScheme);
        // Each call uses up one entry. With none left the session answers, so tests of the
        // ordinary flow need no script.
        const Outcome outcome = outcomes.isEmpty() ? Outcome::answer : outcomes.takeFirst();
        if (outcome == Outcome::refuseStart)
            throw ProviderAuthenticationError(Case::couldNotStart);
        if (outcome == Outcome::answer) {
            const JSONValue state = JSONValue::parse(
                QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8());
            co_return QUrl(callbackTemplate.arg(state[u"nonce"].asString().value_or(QString())));
        }
        // Nothing completes this object, so the wait can end only through the cancellation token.
        Completion<QUrl> never;
        co_return co_await never.wait(token);
    }

    QList<Outcome> outcomes;
    // %1 stands for the nonce. A test can replace the template to send back a callback that does
    // not belong to the sign-in.
    QString callbackTemplate = QStringLiteral("tessary-signin://auth/done?state=%1&token=account-token");
    QList<QUrl> opened;
    QStringList schemes;
    QList<CallbackCheck> checks;
};

class BrowserAuthenticationCoordinatorTest : public ::testing::Test {
protected:
    NativeOAuthConfiguration configuration() const
    {
        NativeOAuthConfiguration c;
        c.authorizationURL = *ConfigurationURL::parse(QStringLiteral("https://vemaris.com/native/authorize"));
        c.callbackURL = *ConfigurationURL::parse(QStringLiteral("tessary-signin://auth/done"));
        // Spelled with capitals, unlike the callback address, to show that the scheme reaches the
        // session unchanged.
        c.callbackScheme = QStringLiteral("Tessary-Signin");
        c.stateParameter = QStringLiteral("state");
        c.statePayload = JSONValue::object({{"nonce", "$STATE_NONCE"}});
        c.credentialKeys = {QStringLiteral("token")};
        c.errorKeys = {QStringLiteral("error")};
        return c;
    }

    // Runs the task to its end and returns the case it failed with. Exceptions of other types pass
    // through, which is why the JSON fault below is checked with EXPECT_THROW instead.
    static Case failureOf(QCoro::Task<QString> &&task)
    {
        try {
            const QString credential = test::run(std::move(task));
            ADD_FAILURE() << "signed in with " << credential.toStdString();
        } catch (const ProviderAuthenticationError &error) {
            return error.errorCase();
        }
        // Reached only after an unexpected success, which is already recorded as a failure. The
        // value merely satisfies the return type.
        return Case::transport;
    }

    MemoryDefaults defaults;
    SiteDomain site{defaults, SiteDomain::builtInDomains()};
    TestClock clock;
    // In manual mode time stands still until a test advances it, so the time limit cannot fire
    // during the other tests.
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    ScriptedWebAuthSession session;
    // Built from the three members before it, so it has to stay below them: members are
    // constructed in this order and destroyed in reverse.
    BrowserAuthenticationCoordinator coordinator{session, sleeper, site};
};

TEST_F(BrowserAuthenticationCoordinatorTest, ReturnsTheCredentialAndShowsTheWaitMeanwhile)
{
    // The spy has to be connected before the sign-in starts, or it would miss the first change.
    QSignalSpy waiting(&coordinator, &BrowserAuthenticationCoordinator::waitingChanged);
    EXPECT_EQ(test::run(coordinator.authenticate(configuration())), QStringLiteral("account-token"));
    // One change when the wait begins and one when it ends. The assertion also guards the two
    // index accesses that follow.
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_TRUE(waiting.at(0).at(0).toBool());
    EXPECT_FALSE(waiting.at(1).at(0).toBool());
    EXPECT_FALSE(coordinator.isWaiting());
    ASSERT_EQ(session.opened.size(), 1);
    EXPECT_EQ(session.schemes.first(), QStringLiteral("Tessary-Signin"));
}

TEST_F(BrowserAuthenticationCoordinatorTest, ConfigurationFaultsEndTheSignInBeforeTheBrowserOpens)
{
    auto tooLarge = configuration();
    // Even the smallest state here is larger: {"nonce":""} takes 12 bytes before the nonce is
    // filled in.
    tooLarge.maxStateBytes = 10;
    EXPECT_EQ(failureOf(coordinator.authenticate(tooLarge)), Case::authorizationStateTooLarge);

    auto plainExchange = configuration();
    OAuthExchangeConfiguration exchange;
    // The address parses, but it is http. The sign-in must stop for it now, not after the user has
    // been through the browser.
    exchange.endpoint = *ConfigurationURL::parse(QStringLiteral("http://vemaris.com/native/exchange"));
    plainExchange.exchange = exchange;
    EXPECT_EQ(failureOf(coordinator.authenticate(plainExchange)), Case::invalidConfiguration);

    auto notFinite = configuration();
    // JSON has no way to write infinity, so encoding the state fails. That error reaches the
    // caller as it is, without being turned into an authentication error.
    notFinite.statePayload = JSONValue::object({{"n", std::numeric_limits<double>::infinity()}});
    EXPECT_THROW(test::run(coordinator.authenticate(notFinite)), JSONEncodeError);

    // Covers all three attempts above, since none of them may have reached the session.
    EXPECT_TRUE(session.opened.isEmpty());
    EXPECT_FALSE(coordinator.isWaiting());
}

TEST_F(BrowserAuthenticationCoordinatorTest, ABrowserThatCannotStartSaysSo)
{
    session.outcomes = {ScriptedWebAuthSession::Outcome::refuseStart};
    EXPECT_EQ(failureOf(coordinator.authenticate(configuration())), Case::couldNotStart);
    // The waiting state must also be taken back when the session throws, or the screen would go on
    // showing a wait that has ended.
    EXPECT_FALSE(coordinator.isWaiting());
}

TEST_F(BrowserAuthenticationCoordinatorTest, CancelAndTheTimeLimitEndTheWaitAsCancelled)
{
    session.outcomes = {ScriptedWebAuthSession::Outcome::wait, ScriptedWebAuthSession::Outcome::wait};
    // The task is kept and not run to its end yet, because cancel() has to arrive while the
    // sign-in is still waiting.
    auto cancelled = coordinator.authenticate(configuration());
    ASSERT_TRUE(test::waitUntil([&] { return coordinator.isWaiting(); }));
    coordinator.cancel();
    EXPECT_EQ(failureOf(std::move(cancelled)), Case::cancelled);
    EXPECT_FALSE(coordinator.isWaiting());

    auto expired = coordinator.authenticate(configuration());
    // Advancing the clock before the limit is pending would wake nothing. A count of exactly one
    // also shows that the cancelled sign-in left no sleep behind.
    ASSERT_TRUE(test::waitUntil([&] { return sleeper.pendingCount() == 1; }));
    EXPECT_EQ(sleeper.requested().back(), std::chrono::milliseconds(BrowserAuthenticationCoordinator::kBrowserWait));
    sleeper.advance(BrowserAuthenticationCoordinator::kBrowserWait);
    // Running out of time is reported just like Cancel, so callers have one case to handle for
    // both.
    EXPECT_EQ(failureOf(std::move(expired)), Case::cancelled);
    EXPECT_FALSE(coordinator.isWaiting());
}

TEST_F(BrowserAuthenticationCoordinatorTest, ANewSignInCancelsTheOneWaiting)
{
    session.outcomes = {ScriptedWebAuthSession::Outcome::wait, ScriptedWebAuthSession::Outcome::answer};
    auto first = coordinator.authenticate(configuration());
    ASSERT_TRUE(test::waitUntil([&] { return coordinator.isWaiting(); }));
    // Started while the first is still waiting and without a call to cancel(). The first must end
    // as cancelled, and the second must complete untouched by that.
    auto second = coordinator.authenticate(configuration());
    EXPECT_EQ(failureOf(std::move(first)), Case::cancelled);
    EXPECT_EQ(test::run(std::move(second)), QStringLiteral("account-token"));
    // The end of the replaced sign-in and the end of the new one both touch the waiting state; it
    // must finish as false.
    EXPECT_FALSE(coordinator.isWaiting());
    ASSERT_EQ(session.opened.size(), 2);
    // Each sign-in has its own nonce.
    EXPECT_NE(session.opened.at(0), session.opened.at(1));
}

TEST_F(BrowserAuthenticationCoordinatorTest, ADiscardedCoordinatorEndsItsSignIn)
{
    session.outcomes = {ScriptedWebAuthSession::Outcome::wait};
    // A coordinator of its own, so that it can be destroyed in the middle of the test while the
    // session, sleeper and site live on in the fixture.
    auto discarded = std::make_unique<BrowserAuthenticationCoordinator>(session, sleeper, site);
    auto task = discarded->authenticate(configuration());
    ASSERT_TRUE(test::waitUntil([&] { return discarded->isWaiting(); }));
    // The task outlives its coordinator here. It still has to finish, as cancelled, instead of
    // waiting for ever.
    discarded.reset();
    EXPECT_EQ(failureOf(std::move(task)), Case::cancelled);
}

TEST_F(BrowserAuthenticationCoordinatorTest, ACallbackOfAnotherSignInIsRefused)
{
    // The callback of an older sign-in (or one made up by another program) carries another nonce.
    session.callbackTemplate = QStringLiteral("tessary-signin://auth/done?state=%1-old&token=attacker");
    // The scripted session hands over the callback without asking the check it was given, so this
    // refusal comes from the coordinator itself.
    EXPECT_EQ(failureOf(coordinator.authenticate(configuration())), Case::invalidCallback);

    // The session is told which addresses are the sign-in's own, so that it can drop the others and wait on.
    ASSERT_EQ(session.checks.size(), 1);
    const WebAuthSession::CallbackCheck accepts = session.checks.first();
    ASSERT_TRUE(accepts);
    // The nonce is taken from the address that was opened, because the rows below must be built
    // with the real one.
    const JSONValue state = JSONValue::parse(
        QUrlQuery(session.opened.first()).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8());
    const QString nonce = state[u"nonce"].asString().value_or(QString());
    ASSERT_FALSE(nonce.isEmpty());
    // The nonce may stand in the query or the fragment, but it has to match whole: "-old" behind
    // it is enough for a refusal. Scheme case is ignored, while a different host or an extra slash
    // after the path is not.
    struct {
        QString callback;
        bool accepted;
    } const rows[] = {
        {QStringLiteral("tessary-signin://auth/done?state=%1&token=t"), true},
        {QStringLiteral("TESSARY-SIGNIN://auth/done?token=t#state=%1"), true},
        {QStringLiteral("tessary-signin://auth/done?state=%1-old&token=t"), false},
        {QStringLiteral("tessary-signin://auth/done?token=t"), false},
        {QStringLiteral("tessary-signin://evil/done?state=%1&token=t"), false},
        {QStringLiteral("tessary-signin://auth/done/?state=%1&token=t"), false},
        {QStringLiteral("other://auth/done?state=%1&token=t"), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(accepts(QUrl(row.callback.arg(nonce))), row.accepted) << row.callback.toStdString();
}

} // namespace
} // namespace tessary
