// The browser sign-in of this system: the desktop entry of the callback scheme, the single-instance hand-off of
// callback addresses, and the session that takes an address only while a sign-in waits.
#include "Tessary/auth/BrowserAuthenticationCoordinator.h"
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/auth/CallbackSchemeRegistrar.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/SystemBrowserWebAuthSession.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <unistd.h>

namespace tessary {
namespace {

using Case = ProviderAuthenticationError::Case;

// Takes the place of the registrar's command runner: no process is started, each command line is
// kept, and `answer` decides what every command reports. The function it hands out captures
// `this`, so the runner has to stay at its address for as long as a registrar built with it is in
// use.
struct RecordingRunner {
    QList<QStringList> commands;
    bool answer = true;

    CallbackSchemeRegistrar::CommandRunner function()
    {
        // The body never awaits anything, so the command is already recorded when the caller gets
        // the task. `answer` is read at each call, which lets a test change it for a registrar
        // that already exists.
        return [this](QString program, QStringList arguments) -> QCoro::Task<bool> {
            // Program and arguments go into one flat list, so a test can compare a whole command
            // line with a single expected list.
            commands.append(QStringList{program} + arguments);
            co_return answer;
        };
    }
};

// Plays the browser for the session: it keeps the addresses it was asked to open and reports
// success or failure through `answer`, without showing a page.
class RecordingOpener final : public BrowserOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        // An empty std::function would throw when called, hence the check. The handler runs inside
        // open(), before the session has its answer; the coordinator test therefore posts its
        // callbacks from a zero timer, which fires after open() has returned.
        if (onOpen)
            onOpen(url);
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
    std::function<void(const QUrl &)> onOpen;
};

TEST(CallbackSchemeRegistrar, RegistersOnlySchemesOfItsOwn)
{
    // Letters of either case are accepted, and after the first letter also '-', '.' and '+'.
    for (const char *scheme : {"tessary-signin", "com.vemaris.app", "Vemaris+Auth"})
        EXPECT_TRUE(CallbackSchemeRegistrar::isRegistrableScheme(QString::fromLatin1(scheme))) << scheme;
    // Refused are the empty string, well-known schemes in any case ("HTTPS"), and a leading digit.
    // The remaining ones matter because the scheme becomes part of a file name and of a line in
    // the desktop entry: "../evil" and "app/x" would lead to another path, "app\nx" would start a
    // new line.
    for (const char *scheme : {"", "http", "HTTPS", "file", "javascript", "1app", "a b", "../evil", "app/x", "app\nx"})
        EXPECT_FALSE(CallbackSchemeRegistrar::isRegistrableScheme(QString::fromLatin1(scheme))) << scheme;
}

TEST(CallbackSchemeRegistrar, QuotesTheProgramPathForTheExecLine)
{
    // A path without special characters stays unquoted.
    EXPECT_EQ(CallbackSchemeRegistrar::execArgument(QStringLiteral("/usr/bin/tessary")), QStringLiteral("/usr/bin/tessary"));
    // The space forces the quotes. '$' and '"' get two backslashes, because a desktop entry value
    // is unescaped once as a string and once more as a quoted Exec argument. '%' is doubled, since
    // a single one would start a field code such as %u.
    EXPECT_EQ(CallbackSchemeRegistrar::execArgument(QStringLiteral("/opt/My Apps/te$s\"ary%")),
              QStringLiteral(R"("/opt/My Apps/te\\$s\\"ary%%")"));
}

TEST(CallbackSchemeRegistrar, WritesTheDesktopEntryOnceAndChoosesIt)
{
    QTemporaryDir root;
    RecordingRunner runner;
    // Neither `share` nor `applications` exists yet, so the registrar has to create the whole path
    // before it can write the entry.
    const QString folder = root.filePath(QStringLiteral("share/applications"));
    CallbackSchemeRegistrar registrar(folder, QStringLiteral("com.example.tessary"), QStringLiteral("/usr/bin/tessary"),
                                      runner.function());
    // The scheme is passed in mixed case on purpose: the file name, the MimeType line and the
    // xdg-mime arguments checked below all carry it in lower case.
    ASSERT_TRUE(test::run(registrar.ensureRegistered(QStringLiteral("Tessary-Signin"))));

    // The name is the application id, "-signin-" and the scheme, so entries for different schemes
    // do not overwrite one another.
    QFile entry(QDir(folder).filePath(QStringLiteral("com.example.tessary-signin-tessary-signin.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // %u is where the desktop puts the opened address, which is how a callback reaches the program
    // as a launch argument. The line breaks on both sides of the searched text make sure that the
    // whole line matches, not just a part of it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=/usr/bin/tessary %u\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/tessary-signin;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nNoDisplay=true\n")));
    ASSERT_EQ(runner.commands.size(), 2);
    // The order is part of the check: the database of the folder is refreshed first, and only then
    // is the entry made the default for the scheme.
    EXPECT_EQ(runner.commands.at(0), (QStringList{QStringLiteral("update-desktop-database"), folder}));
    EXPECT_EQ(runner.commands.at(1),
              (QStringList{QStringLiteral("xdg-mime"), QStringLiteral("default"),
                           QStringLiteral("com.example.tessary-signin-tessary-signin.desktop"),
                           QStringLiteral("x-scheme-handler/tessary-signin")}));

    // Once per scheme in a run; a failing xdg-mime does not stop the sign-in.
    ASSERT_TRUE(test::run(registrar.ensureRegistered(QStringLiteral("tessary-signin"))));
    // The first call said "Tessary-Signin", this one "tessary-signin". Both count as the same
    // scheme, so the two commands of the first call remain the only ones.
    EXPECT_EQ(runner.commands.size(), 2);
    // From here on both tools report failure. A scheme not used before is needed to see the
    // effect, because a known one would run no command at all.
    runner.answer = false;
    EXPECT_TRUE(test::run(registrar.ensureRegistered(QStringLiteral("other"))));

    // A scheme that may not be registered gives false, unlike a failing tool, which still gives
    // true.
    EXPECT_FALSE(test::run(registrar.ensureRegistered(QStringLiteral("https"))));
    // The scheme used with this registrar is a valid one, so the false below can only come from
    // the folder: a plain file of that name is created before ensureRegistered() runs, and no
    // entry can be written beneath a file.
    CallbackSchemeRegistrar blocked(root.filePath(QStringLiteral("file-not-folder")), QStringLiteral("b"),
                                    QStringLiteral("/usr/bin/tessary"), runner.function());
    QFile blocker(root.filePath(QStringLiteral("file-not-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(test::run(blocked.ensureRegistered(QStringLiteral("tessary-signin"))));
}

// An installed program (<prefix>/libexec/tessary/tessary) whose own desktop entry handles the scheme writes no entry of
// its own and runs no desktop tool; the same program without that entry, or with an entry for another scheme, does.
TEST(CallbackSchemeRegistrar, AnInstalledProgramUsesItsPackagesDesktopEntry)
{
    QTemporaryDir prefix;
    // The entry of the package is looked for relative to this path:
    // <prefix>/libexec/tessary/tessary leads to <prefix>/share/applications. Only the folders are
    // made; the program file itself does not exist and is not needed.
    const QString program = prefix.filePath(QStringLiteral("libexec/tessary/tessary"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
    const QString installed = prefix.filePath(QStringLiteral("share/applications/com.example.tessary.desktop"));
    // A failing ASSERT in here leaves only the lambda, not the test. The QFile closes when the
    // lambda ends, so the text is on disk before the registrar reads it.
    const auto writeEntry = [&](const char *mimeTypes) {
        QFile entry(installed);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=Tessary\nExec=tessary %u\nMimeType=") + mimeTypes + "\n");
    };
    // The MIME types have to be compared as whole list items. The second row has the scheme at the
    // end without a closing semicolon and still counts; the third only begins with the wanted
    // name, so a plain substring search would accept it by mistake.
    const struct {
        const char *mimeTypes; // none: no installed entry
        bool usesIt;
    } cases[] = {
        {"x-scheme-handler/vemaris-tessary;", true},
        {"text/plain;x-scheme-handler/vemaris-tessary", true},
        {"x-scheme-handler/vemaris-tessary-old;", false},
        {nullptr, false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.mimeTypes ? each.mimeTypes : "no entry");
        // Each round starts without an installed entry. On the first round there is nothing to
        // remove, and the result is ignored for that reason.
        QFile::remove(installed);
        if (each.mimeTypes)
            writeEntry(each.mimeTypes);
        // A new data folder and runner per round, so that a file or command from an earlier row
        // cannot influence the checks of this one.
        QTemporaryDir data;
        RecordingRunner runner;
        CallbackSchemeRegistrar registrar(data.filePath(QStringLiteral("applications")), QStringLiteral("com.example.tessary"),
            program, runner.function());
        // The lookup ignores the case of the scheme and gives an empty string when no installed
        // entry handles it.
        EXPECT_EQ(registrar.installedEntryFor(QStringLiteral("Vemaris-Tessary")), each.usesIt ? installed : QString());
        ASSERT_TRUE(test::run(registrar.ensureRegistered(QStringLiteral("vemaris-tessary"))));
        EXPECT_EQ(QFileInfo::exists(data.filePath(QStringLiteral("applications/com.example.tessary-signin-vemaris-tessary.desktop"))),
            !each.usesIt);
        // Both effects go together: the first two rows leave no file and no command, the last two
        // produce both.
        EXPECT_EQ(runner.commands.isEmpty(), each.usesIt);
    }
}

TEST(CallbackHandoff, PicksTheCallbackAddressesOfALaunch)
{
    // Only the address with a scheme of the program's own is picked. "C:x" is the sly one, as QUrl
    // reads it as an address with the scheme "c"; `file` and `https` are real schemes but not ones
    // the program may claim.
    const QList<QUrl> urls = callbackURLArguments({QStringLiteral("--verbose"), QStringLiteral("/home/me/film.mp4"),
                                                   QStringLiteral("tessary-signin://auth/done?state=a&token=b"),
                                                   QStringLiteral("file:///etc/passwd"), QStringLiteral("notes.txt"),
                                                   QStringLiteral("C:x"), QStringLiteral("https://vemaris.com/")});
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first(), QUrl(QStringLiteral("tessary-signin://auth/done?state=a&token=b")));
}

// The members depend on their order: `name` is built from `folder`, and `receiver` from `name`.
// QTemporaryDir makes a folder that only its owner can enter, which listen() requires. The
// receiver is not listening yet; each test starts it when it needs it.
class HandoffTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString name = folder.filePath(QStringLiteral("tessary.signin"));
    CallbackHandoffReceiver receiver{name};
};

TEST_F(HandoffTest, ALaterLaunchHandsItsAddressesToTheRunningInstance)
{
    // Nobody listens at the name yet, so the caller learns from the false that no running instance
    // took the address.
    EXPECT_FALSE(forwardCallbackURLs({QUrl(QStringLiteral("s://h/p"))}, name));
    ASSERT_TRUE(receiver.listen());
    // The spy is connected before anything is sent, since it records only signals emitted after
    // its creation.
    QSignalSpy received(&receiver, &CallbackHandoffReceiver::urlReceived);
    // The token holds an encoded '+' and '='. They have to arrive still encoded, because a literal
    // '+' in a query is read as a space by many parsers.
    const QUrl first(QStringLiteral("tessary-signin://auth/done?state=n&token=a%2Bb%3D"));
    const QUrl second(QStringLiteral("other://x"));
    // One call with two addresses gives two signals, in the order of the list.
    ASSERT_TRUE(forwardCallbackURLs({first, second}, name));
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(0).at(0).toUrl(), first);
    EXPECT_EQ(received.at(1).at(0).toUrl(), second);

    // Only one instance listens; one left behind by an ended program is replaced.
    CallbackHandoffReceiver another(name);
    // `receiver` is still alive and holds the name, so a second one is refused instead of taking
    // the socket over.
    EXPECT_FALSE(another.listen());
}

TEST_F(HandoffTest, ASocketLeftBehindIsReplaced)
{
    {
        CallbackHandoffReceiver ended(name);
        ASSERT_TRUE(ended.listen());
    }
    // QLocalServer removes its socket when it closes; make a stale one as a crashed program leaves it.
    QFile stale(name);
    // Whether or not the socket file is already gone, the path is free after this line.
    ASSERT_TRUE(!stale.exists() || stale.remove());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The path is occupied again, but nobody answers there, so listen() clears it and succeeds.
    // That is the difference to a name held by a living receiver.
    EXPECT_TRUE(receiver.listen());
}

TEST_F(HandoffTest, OnlyThisUsersLaunchesInAPrivateFolderAreHeard)
{
    // A receiver that takes only another user's connections: this process is then that other user's peer.
    QTemporaryDir otherFolder;
    // The second argument is the user id whose connections are accepted. With getuid() + 1 the
    // connection made by this very process comes from the wrong user, so no second account is
    // needed.
    CallbackHandoffReceiver otherUsers(otherFolder.filePath(QStringLiteral("tessary.signin")), getuid() + 1);
    ASSERT_TRUE(otherUsers.listen());
    // What the hand-off below returns is left open; what counts is that this spy stays empty.
    QSignalSpy dropped(&otherUsers, &CallbackHandoffReceiver::urlReceived);
    (void)forwardCallbackURLs({QUrl(QStringLiteral("s://from-another-user"))}, otherUsers.serverName());

    // The own user's launch, sent after, is heard by the own receiver; the other one heard nothing.
    ASSERT_TRUE(receiver.listen());
    QSignalSpy received(&receiver, &CallbackHandoffReceiver::urlReceived);
    ASSERT_TRUE(forwardCallbackURLs({QUrl(QStringLiteral("s://own"))}, name));
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    // A signal that must not come cannot be waited for. The condition never holds, so the full 100
    // ms pass and a late signal would still be caught.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(dropped.isEmpty());

    // A folder others may enter, or no name at all: no socket is made.
    QTemporaryDir shared;
    // The mode is 0710: one execute bit for the group is enough to make the folder unfit.
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ExeGroup));
    CallbackHandoffReceiver inShared(shared.filePath(QStringLiteral("tessary.signin")));
    EXPECT_FALSE(inShared.listen());
    // The refusal comes before the socket is created, so no file is left in the shared folder.
    EXPECT_FALSE(QFileInfo::exists(inShared.serverName()));
    // The braces are needed: with parentheses, the line would declare a function instead of an
    // object.
    CallbackHandoffReceiver nameless{QString()};
    EXPECT_FALSE(nameless.listen());

    // Where the socket lives: only in a private runtime folder of this user.
    EXPECT_EQ(callbackHandoffServerName(QStringLiteral("b"), folder.path()), QDir(folder.path()).filePath(QStringLiteral("b.signin")));
    // Each refusal has its own reason: a folder the group may enter, an empty path, a relative
    // one, a missing one, and a symbolic link.
    EXPECT_EQ(callbackHandoffServerName(QStringLiteral("b"), shared.path()), std::nullopt);
    EXPECT_EQ(callbackHandoffServerName(QStringLiteral("b"), QString()), std::nullopt);
    EXPECT_EQ(callbackHandoffServerName(QStringLiteral("b"), QStringLiteral("relative/run")), std::nullopt);
    EXPECT_EQ(callbackHandoffServerName(QStringLiteral("b"), folder.filePath(QStringLiteral("missing"))), std::nullopt);
    const QString link = otherFolder.filePath(QStringLiteral("link"));
    // The link points to the private folder that was accepted above under its real path. It is
    // still refused, so the check has to look at the link itself and not at its target.
    ASSERT_TRUE(QFile::link(folder.path(), link));
    EXPECT_EQ(callbackHandoffServerName(QStringLiteral("b"), link), std::nullopt);
}

TEST_F(HandoffTest, AnOversizedHandOffIsDroppedWhole)
{
    ASSERT_TRUE(receiver.listen());
    QSignalSpy received(&receiver, &CallbackHandoffReceiver::urlReceived);
    // A bare socket is used to write bytes of the test's own choice, past what
    // forwardCallbackURLs() would send.
    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("s://ok\n" + QByteArray(CallbackHandoffReceiver::kMaximumBytes + 10, 'x'));
    socket.flush();
    // Either end of the transfer will do: the receiver may cut the connection early, or all bytes
    // may have been written.
    ASSERT_TRUE(test::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState || socket.bytesToWrite() == 0; }));
    socket.disconnectFromServer();
    // A well-formed hand-off afterwards is the only one that arrives.
    const QUrl good(QStringLiteral("s://good"));
    ASSERT_TRUE(forwardCallbackURLs({good}, name));
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().at(0).toUrl(), good);
    EXPECT_EQ(received.size(), 1);
}

// The session is given the opener, the receiver's address and a function that points into
// `runner`. These are declared before it, so they are built first and destroyed last; moving
// `session` up would break that.
class SystemBrowserSessionTest : public ::testing::Test {
protected:
    SystemBrowserSessionTest()
    {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(receiver.listen());
    }

    // Runs the task and gives the case of its ProviderAuthenticationError. Other exceptions, such
    // as CancellationError, are not caught here and fail the test.
    static Case failureOf(QCoro::Task<QUrl> &&task)
    {
        try {
            (void)test::run(std::move(task));
            ADD_FAILURE() << "the session returned an address";
        } catch (const ProviderAuthenticationError &error) {
            return error.errorCase();
        }
        // Reached only after ADD_FAILURE has marked the test as failed; the value merely satisfies
        // the return type.
        return Case::transport;
    }

    QTemporaryDir folder;
    RecordingRunner runner;
    RecordingOpener opener;
    CallbackHandoffReceiver receiver{folder.filePath(QStringLiteral("tessary.signin"))};
    SystemBrowserWebAuthSession session{
        opener,
        CallbackSchemeRegistrar(folder.filePath(QStringLiteral("applications")), QStringLiteral("com.example.tessary"),
                                QStringLiteral("/usr/bin/tessary"), runner.function()),
        &receiver};
    const QUrl page{QStringLiteral("https://vemaris.com/native/authorize?state=x")};
};

TEST_F(SystemBrowserSessionTest, TakesOneAddressOfItsSchemeWhileWaiting)
{
    // Without a waiting sign-in an address is refused and also not kept: the sign-in started next
    // ends with "t", not with "early".
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("tessary-signin://auth/done?token=early"))));
    // The empty third argument means that there is no check beyond the scheme. The scheme is given
    // in mixed case and still matches the lower-case address below.
    auto task = session.authenticate(page, QStringLiteral("Tessary-Signin"), {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return session.isWaiting(); }));
    EXPECT_EQ(opener.opened, QList<QUrl>{page});
    // An address of another scheme is refused without ending the wait.
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("https://auth/done?token=web"))));
    EXPECT_TRUE(session.isWaiting());
    // This one goes through the socket instead of deliver(), which shows that the session listens
    // to the receiver it was given.
    ASSERT_TRUE(forwardCallbackURLs({QUrl(QStringLiteral("tessary-signin://auth/done?token=t"))}, receiver.serverName()));
    EXPECT_EQ(test::run(std::move(task)), QUrl(QStringLiteral("tessary-signin://auth/done?token=t")));
    EXPECT_FALSE(session.isWaiting());
    // The first accepted address ends the wait, so a later one finds nobody to take it.
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("tessary-signin://auth/done?token=late"))));
}

TEST_F(SystemBrowserSessionTest, AnAddressTheSignInRefusesLeavesItWaiting)
{
    // A missing `state` reads as an empty string, which is not "nonce", so addresses without one
    // fail the same check as those with a wrong one.
    const WebAuthSession::CallbackCheck accepts = [](const QUrl &callback) {
        return QUrlQuery(callback).queryItemValue(QStringLiteral("state")) == QStringLiteral("nonce");
    };
    auto task = session.authenticate(page, QStringLiteral("tessary-signin"), accepts, {});
    ASSERT_TRUE(test::waitUntil([&] { return session.isWaiting(); }));
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("tessary-signin://auth/done?state=forged&token=attacker"))));
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("tessary-signin://auth/done?token=attacker"))));
    EXPECT_TRUE(session.isWaiting());
    // The true here belongs to the same wait that turned down two addresses before; a refusal does
    // not use it up.
    EXPECT_TRUE(session.deliver(QUrl(QStringLiteral("tessary-signin://auth/done?state=nonce&token=t"))));
    EXPECT_EQ(test::run(std::move(task)), QUrl(QStringLiteral("tessary-signin://auth/done?state=nonce&token=t")));
}

TEST_F(SystemBrowserSessionTest, CouldNotStartWithoutBrowserEntryOrReceiver)
{
    // The session gets as far as the opener, which fails. The wait has to be over afterwards, or a
    // stray callback would still be taken.
    opener.answer = false;
    EXPECT_EQ(failureOf(session.authenticate(page, QStringLiteral("tessary-signin"), {}, {})), Case::couldNotStart);
    EXPECT_FALSE(session.isWaiting());
    opener.answer = true;
    EXPECT_EQ(failureOf(session.authenticate(page, QStringLiteral("http"), {}, {})), Case::couldNotStart);
    // The count is still the 1 from the first attempt: with a scheme that cannot be registered,
    // the browser is not opened at all.
    EXPECT_EQ(opener.opened.size(), 1);

    // A separate opener, so its empty list shows that a session without a receiver stops before
    // the browser opens.
    RecordingOpener other;
    SystemBrowserWebAuthSession withoutReceiver(
        other, CallbackSchemeRegistrar(folder.filePath(QStringLiteral("applications")), QStringLiteral("x"),
                                       QStringLiteral("/usr/bin/tessary"), runner.function()),
        nullptr);
    EXPECT_EQ(failureOf(withoutReceiver.authenticate(page, QStringLiteral("tessary-signin"), {}, {})), Case::couldNotStart);
    EXPECT_TRUE(other.opened.isEmpty());
}

TEST_F(SystemBrowserSessionTest, CancellationAndANewerSignInEndTheWait)
{
    CancellationSource cancel;
    auto cancelled = session.authenticate(page, QStringLiteral("tessary-signin"), {}, cancel.token());
    ASSERT_TRUE(test::waitUntil([&] { return session.isWaiting(); }));
    cancel.cancel();
    // Cancelling through the token ends in CancellationError, not in a
    // ProviderAuthenticationError, so failureOf() would not catch it.
    EXPECT_THROW(test::run(std::move(cancelled)), CancellationError);
    EXPECT_FALSE(session.isWaiting());

    auto replaced = session.authenticate(page, QStringLiteral("tessary-signin"), {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return session.isWaiting(); }));
    // Starting a second sign-in on the same session ends the first. Its caller gets
    // Case::cancelled, although nobody used a cancellation token.
    auto newer = session.authenticate(page, QStringLiteral("tessary-signin"), {}, {});
    EXPECT_EQ(failureOf(std::move(replaced)), Case::cancelled);
    // The three pages are those of the cancelled, the replaced and the newer sign-in. isWaiting()
    // does not tell whose wait it is, so the count is used to know that the newer one has reached
    // its browser.
    ASSERT_TRUE(test::waitUntil([&] { return opener.opened.size() == 3; }));
    EXPECT_TRUE(session.deliver(QUrl(QStringLiteral("tessary-signin://auth/done?token=t"))));
    EXPECT_EQ(test::run(std::move(newer)).scheme(), QStringLiteral("tessary-signin"));
}

TEST_F(SystemBrowserSessionTest, TheCoordinatorSignsInThroughTheHandOff)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, SiteDomain::builtInDomains());
    TestClock clock;
    // The test never advances this clock, so each sign-in has to end through its callback and not
    // through passing time.
    TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
    BrowserAuthenticationCoordinator coordinator(session, sleeper, site);

    NativeOAuthConfiguration c;
    c.authorizationURL = *ConfigurationURL::parse(QStringLiteral("https://vemaris.com/native/authorize"));
    c.callbackURL = *ConfigurationURL::parse(QStringLiteral("tessary-signin://auth/done"));
    c.callbackScheme = QStringLiteral("tessary-signin");
    c.stateParameter = QStringLiteral("state");
    // The coordinator puts a fresh nonce in the place of "$STATE_NONCE". The handlers below read
    // it back from the opened address, as a sign-in page would.
    c.statePayload = JSONValue::object({{"nonce", "$STATE_NONCE"}});
    c.credentialKeys = {QStringLiteral("token")};
    c.errorKeys = {QStringLiteral("error")};

    // The browser: another program first opens a made-up callback, then the provider's own arrives through a
    // second launch of the program.
    opener.onOpen = [&](const QUrl &opened) {
        // The state is JSON that was percent-encoded for the query, so it has to be fully decoded
        // before it can be parsed.
        const JSONValue state = JSONValue::parse(
            QUrlQuery(opened).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8());
        const QString nonce = state[u"nonce"].asString().value_or(QString());
        // The nonce is captured by value because the handler's local variables are gone when the
        // timer fires.
        QTimer::singleShot(0, &receiver, [this, nonce] {
            EXPECT_TRUE(forwardCallbackURLs(
                {QUrl(QStringLiteral("tessary-signin://auth/done?state=%1&token=account").arg(nonce))}, receiver.serverName()));
        });
    };
    EXPECT_EQ(test::run(coordinator.authenticate(c)), QStringLiteral("account"));

    // Made-up callbacks (without the nonce, with another one, on another path) arrive first: the session drops
    // them and the sign-in ends with the provider's own.
    opener.onOpen = [&](const QUrl &opened) {
        const JSONValue state = JSONValue::parse(
            QUrlQuery(opened).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8());
        const QString nonce = state[u"nonce"].asString().value_or(QString());
        QTimer::singleShot(0, &receiver, [this, nonce] {
            EXPECT_TRUE(forwardCallbackURLs({QUrl(QStringLiteral("tessary-signin://auth/done?token=attacker")),
                                             QUrl(QStringLiteral("tessary-signin://auth/done?state=x%1&token=attacker").arg(nonce)),
                                             QUrl(QStringLiteral("tessary-signin://auth/other?state=%1&token=attacker").arg(nonce))},
                                            receiver.serverName()));
            // A second hand-off, sent after the three made-up addresses. Had one of those been
            // taken, the sign-in would end with their token instead of "genuine".
            EXPECT_TRUE(forwardCallbackURLs(
                {QUrl(QStringLiteral("tessary-signin://auth/done?state=%1&token=genuine").arg(nonce))}, receiver.serverName()));
        });
    };
    // The same coordinator and session are used again, so the first sign-in must not leave a wait
    // or an old nonce behind.
    EXPECT_EQ(test::run(coordinator.authenticate(c)), QStringLiteral("genuine"));
}

} // namespace
} // namespace tessary
