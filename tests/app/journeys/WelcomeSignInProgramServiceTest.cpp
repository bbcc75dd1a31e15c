// The first launch as a person meets it: the program opens on the welcome with a fresh profile, the person signs in
// with the seeded account through the welcome's own widgets (the browser road anywhere, the typed e-mail and password
// inside the stand-in's network namespace) and lands on Home with the account in the top bar. Exactly one sign-in
// reaches the stand-in, the key it hands out is kept in the program's secret store and is what the program's service
// calls carry, and neither the key, the account's token nor the password is written to any file of the profile.
#include "Tessary/create/home/HomeView.h"
#include "tests/app/journeys/SignInFromWelcome.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QUrl>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;

namespace welcome_sign_in {

// The requests of the stand-in's log after `since` whose path (without its query) is `path`.
QList<QAServiceLogEntry> requestsTo(const QList<QAServiceLogEntry> &log, qint64 since, const QString &method,
    const QString &path)
{
    QList<QAServiceLogEntry> found;
    for (const QAServiceLogEntry &entry : log) {
        if (entry.sequence > since && entry.method == method && entry.path.section(QLatin1Char('?'), 0, 0) == path)
            found.append(entry);
    }
    return found;
}

// The bearer secret of a request, or an empty text.
QString bearerOf(const QAServiceLogEntry &entry)
{
    const QString value = entry.header(QStringLiteral("Authorization")).value_or(QString());
    return value.startsWith(QLatin1String("Bearer ")) ? value.mid(7) : QString();
}

// The files under `root` that hold `secret` as written or percent-encoded.
QStringList filesHolding(const QString &root, const QString &secret)
{
    const QByteArray plain = secret.toUtf8();
    const QByteArray encoded = QUrl::toPercentEncoding(secret);
    QStringList holding;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!files.fileInfo().isFile() || files.fileInfo().isSymLink())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(plain) || bytes.contains(encoded))
            holding.append(path);
    }
    return holding;
}

// The requests one sign-in sends by its road: none of the other road's.
struct SignInRequests {
    int signInPages;
    int codeExchanges;
    int emailChecks;
    int passwordLogins;
};

// After the sign-in: Home with the account, one sign-in of the road's requests, the key in the secret store and on
// every service call, and no secret (nor the typed password) in any file of the profile once the program has quit.
void expectSignedInOnceWithTheKeyKeptSecret(RealTimeProgram &started, const WelcomeSignIn &signIn,
    const SignInRequests &expected)
{
    EXPECT_TRUE(signIn.welcomeShownFirst);
    RootView &root = started.window().root();

    // Home, with the account's work and the account in the top bar.
    EXPECT_EQ(root.detailID(), QStringLiteral("home"));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(root.detail(), "tessary::HomeView", QStringLiteral("Continue: The Lighthouse Keeper")));
    RootTopBar &bar = *root.topBar();
    EXPECT_EQ(bar.avatar()->text(), QStringLiteral("P"));
    EXPECT_EQ(bar.accountButton()->toolTip(), QString::fromLatin1(kSeededAccountEmail));
    EXPECT_EQ(bar.balanceButton()->text(), QStringLiteral("120 credits"));
    EXPECT_EQ(root.findChild<WelcomeSignInView *>(), nullptr) << "the welcome went with its face";

    // One sign-in: its road's requests once each, one key asked for with the account's token.
    const QList<QAServiceLogEntry> log = started.qa.log();
    const auto count = [&](const char *method, const char *path) {
        return requestsTo(log, signIn.logBefore, QString::fromLatin1(method), QString::fromLatin1(path)).size();
    };
    EXPECT_EQ(signIn.browser->opened.size(), expected.signInPages);
    EXPECT_EQ(count("GET", "/native/authorize"), expected.signInPages);
    EXPECT_EQ(count("POST", "/native/exchange"), expected.codeExchanges);
    EXPECT_EQ(count("POST", "/api/check-email"), expected.emailChecks);
    EXPECT_EQ(count("POST", "/api/login"), expected.passwordLogins);
    const QList<QAServiceLogEntry> keyRequests = requestsTo(log, signIn.logBefore, QStringLiteral("POST"), QStringLiteral("/graphql"));
    ASSERT_EQ(keyRequests.size(), 1);
    EXPECT_EQ(keyRequests.first().status, 200);
    const QString accountToken = bearerOf(keyRequests.first());
    ASSERT_FALSE(accountToken.isEmpty()) << "the key is asked for with the account's token";

    // The key is in the secret store, and the service's calls carry it and nothing else.
    const std::optional<QString> key = storedKey(*started.program, signIn.providerID);
    ASSERT_TRUE(key.has_value()) << "the program's secret store holds no key for the service";
    EXPECT_NE(*key, accountToken);
    const QList<QAServiceLogEntry> calls = requestsTo(log, signIn.logBefore, QStringLiteral("POST"), QStringLiteral("/account/mcp"));
    ASSERT_FALSE(calls.isEmpty());
    for (const QAServiceLogEntry &call : calls) {
        EXPECT_EQ(bearerOf(call), *key) << call.body.left(200).toStdString();
        EXPECT_NE(call.status, 401) << call.body.left(200).toStdString();
    }
    EXPECT_EQ(count("POST", "/mcp"), 0) << "only the account endpoint is used";

    // Neither secret is in a file of the profile, after the program has quit and written out what it keeps.
    const QString profile = started.folder.path();
    started.program.reset();
    QTest::qWait(200);
    for (const QString &secret : {*key, accountToken, QString::fromLatin1(kSeededAccountPassword)}) {
        const QStringList holding = filesHolding(profile, secret);
        EXPECT_TRUE(holding.isEmpty()) << "a secret in plain files: " << holding.join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_FALSE(QDir(profile).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "the program kept nothing at all in its profile";
}

} // namespace welcome_sign_in

using namespace welcome_sign_in;

TEST(WelcomeSignIn, AFirstLaunchSignsInOnceThroughTheBrowserKeepsTheKeySecretAndLandsOnHomeWithTheAccount)
{
    RealTimeProgram started;
    WelcomeSignIn signIn;
    ASSERT_NO_FATAL_FAILURE(signInFromWelcome(started, signIn));
    expectSignedInOnceWithTheKeyKeptSecret(started, signIn, SignInRequests{1, 1, 0, 0});
}

// The e-mail and password road checks the address on the site's root at port 443: inside the stand-in's network
// namespace only (app_journeys_welcome_netns), whose stand-in the test's own must be.
TEST(WelcomeSignInNetns, AFirstLaunchSignsInOnceWithTheTypedEmailAndPasswordAndLandsOnHomeWithTheAccount)
{
    const QString site = QAService::networkNamespaceStateDir();
    if (site.isEmpty())
        GTEST_SKIP() << "runs inside the stand-in's network namespace only";
    const QByteArray own = qgetenv("TESSARY_QASERVICE_STATE");
    qputenv("TESSARY_QASERVICE_STATE", site.toLocal8Bit());
    const auto restore = qScopeGuard([&own] {
        if (own.isEmpty())
            qunsetenv("TESSARY_QASERVICE_STATE");
        else
            qputenv("TESSARY_QASERVICE_STATE", own);
    });
    RealTimeProgram started;
    WelcomeSignIn signIn;
    ASSERT_NO_FATAL_FAILURE(signInFromWelcome(started, signIn, {}, WelcomeRoad::password));
    // The typed address and password went to the password sign-in as typed.
    const QList<QAServiceLogEntry> logins = requestsTo(started.qa.log(), signIn.logBefore, QStringLiteral("POST"), QStringLiteral("/api/login"));
    ASSERT_EQ(logins.size(), 1);
    const QJsonObject login = QJsonDocument::fromJson(logins.first().body).object();
    EXPECT_EQ(login.value(QStringLiteral("email")).toString(), QString::fromLatin1(kSeededAccountEmail));
    EXPECT_EQ(login.value(QStringLiteral("password")).toString(), QString::fromLatin1(kSeededAccountPassword));
    expectSignedInOnceWithTheKeyKeptSecret(started, signIn, SignInRequests{0, 0, 1, 1});
}
