// The places of the program's own service, reached as a person reaches them in the program on the seeded stand-in in
// real time, with the program's own configuration moved onto the stand-in (its one service the stand-in's account
// endpoint and sign-in pages): the sign-in sheet of a launch that finds no key for that service, the account's
// deletion and the reports of a piece or a chat answer (offered only for that service), and the banner of a welcome
// whose language could not be put in force by a restart.
#include "Tessary/app/AppController.h"
#include "Tessary/app/RootBanners.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/welcome/WelcomeLanguageButton.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/SheetWalk.h"
#include "tests/app/journeys/SignInFromWelcome.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace sheet_walk;
using namespace std::chrono_literals;

namespace account_sheet_walk {

// The program launched again on a computer that keeps no key for the program's own service (its keyring was
// emptied, say), but keeps Notes, a service the person added, with its key: the launch's own tasks run, as they do
// for a person.
void launchWithoutTheServicesKey(RealTimeProgram &started, QUuid &serviceID, QUuid &notesID,
    std::shared_ptr<FollowingWebAuthSession> &browser)
{
    QAService &qa = started.qa;
    trustStandIn(qa);
    qa.reset();
    qa.seed();
    AppEnvironment environment = AppEnvironment::forTests(started.folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(ownConfigurationOnStandIn(qa, serviceID));
    ASSERT_FALSE(serviceID.isNull());
    browser = std::make_shared<FollowingWebAuthSession>();
    environment.webAuthSession = browser;
    useRealTime(environment);
    environment.doNotStartLaunchTasks = false;

    QUrl notes = qa.httpEndpoint();
    notes.setPath(QStringLiteral("/notes-mcp"));
    const MCPProvider added{QUuid::createUuid(), QStringLiteral("Notes"), notes,
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    notesID = added.id;
    environment.defaults->setValue(QStringLiteral("tessary.providers"), JSONValue(JSONValue::Array{added.toJSON()}).serialized());
    auto *keychain = dynamic_cast<InMemoryKeychainBackend *>(environment.keychainBackend.get());
    ASSERT_NE(keychain, nullptr);
    MCPStoredCredential key;
    key.secret = qa.key();
    keychain->setItem(environment.credentialsService(), KeychainStore::providerAccount(added.id), key.keychainValue().toUtf8());

    started.program = std::make_unique<Program>(environment);
    ASSERT_NE(started.program->model(), nullptr);
    AppModel &model = started.model();
    // A person's machine has no test server named in its environment.
    QAOverride::of(model)->environmentVariable = [](const char *) -> std::optional<QString> { return std::nullopt; };
    ASSERT_EQ(model.selectedProviderID(), serviceID) << "the program's own service comes first";
    ASSERT_FALSE(model.requiresWelcome()) << "a key of another service is kept, so no welcome";
    started.program->start();
    MainWindow &window = started.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_NO_FATAL_FAILURE(declineUsageQuestion(window, 10s));
}

// The settings window's tab titled `title`, chosen by a click on it.
QWidget *settingsTab(Walk &walk, const QString &title)
{
    press(walk.window(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *settings = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        settings = walk.started.program->controller().settingsWindow();
        return settings && settings->isVisible();
    }, 5s));
    if (!settings)
        return nullptr;
    QTabWidget &tabs = settings->tabs();
    for (int index = 0; index < tabs.count(); ++index) {
        if (tabs.tabText(index) == title) {
            QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
            EXPECT_EQ(tabs.currentIndex(), index);
            return tabs.widget(index);
        }
    }
    ADD_FAILURE() << "no settings tab " << title.toStdString();
    return nullptr;
}

// The sheet over the window is its own view with `seeded` and no failure; its Cancel refuses it.
void expectRefusedByCancel(Walk &walk, const char *className, const QString &seeded, const char *cancel)
{
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, 10s)) << className;
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), className, seeded));
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, cancel));
}

// Puts the process's language back as the walk found it.
struct LanguageGuard {
    QLocale locale;
    ~LanguageGuard()
    {
        AppLanguage::setLanguagesForTesting(std::nullopt);
        AppLanguage::setChosen(std::nullopt);
        QLocale::setDefault(locale);
    }
};

} // namespace account_sheet_walk

using namespace account_sheet_walk;

TEST(SheetWalk, ALaunchWithoutTheServicesKeySignsInOnItsSheetAndTheAccountsQuestionsAreRefusedWithNothingSent)
{
    SchemeGuard guard;
    QUuid serviceID;
    QUuid notesID;
    std::shared_ptr<FollowingWebAuthSession> browser;
    Walk walk(Walk::Launch{[&](RealTimeProgram &started) { launchWithoutTheServicesKey(started, serviceID, notesID, browser); }});
    ASSERT_FALSE(HasFatalFailure());
    RootView &root = walk.root();
    AppModel &model = walk.started.model();
    QAService &qa = walk.started.qa;

    // The sign-in sheet over the window: the service's own sign-in, without the welcome's language picker. The
    // launch connects Notes meanwhile; the sheet stays for the person.
    ASSERT_TRUE(waitUntil([&] { return model.hasClient(notesID); }, 30s)) << "Notes is restored at launch";
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "sign-in sheet, dark" : "sign-in sheet, light");
        SheetDialog *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(root)) != nullptr; }, 30s)) << "no sign-in sheet";
        ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), "tessary::WelcomeSignInView", QStringLiteral("Continue with Google")));
        EXPECT_EQ(sheet->view()->findChild<WelcomeLanguageButton *>(), nullptr);
    }
    auto *signIn = qobject_cast<WelcomeSignInView *>(shownSheet(root)->view());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->providerID(), serviceID);
    EXPECT_FALSE(model.hasClient(serviceID));

    // The person signs in through it: the browser's sign-in, and the program goes on connected.
    TessaryButton *google = signIn->googleButton();
    ASSERT_TRUE(waitUntil([&] { return google->isVisible() && google->isEnabled(); }, 5s));
    QTest::mouseClick(google, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model.hasClient(serviceID) && shownSheet(root) == nullptr; }, 60s))
        << (shownSheet(root) ? shownTexts(*shownSheet(root)->view()).join(QStringLiteral(" | ")).toStdString() : "closed");
    EXPECT_EQ(browser->opened.size(), 1);
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
    EXPECT_TRUE(waitUntil([&] { return root.topBar()->balanceButton()->text() == QLatin1String("120 credits"); }, 30s))
        << root.topBar()->balanceButton()->text().toStdString();
    EXPECT_EQ(model.selectedProviderID(), serviceID);

    // The account's own questions, each refused once.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");

        // Settings' Account tab deletes the account; its sheet reads what a deletion takes away first.
        QWidget *account = settingsTab(walk, QStringLiteral("Account"));
        ASSERT_NE(account, nullptr);
        QAbstractButton *remove = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            remove = account->findChild<QAbstractButton *>(QStringLiteral("settings.account.delete"));
            return remove && remove->isVisible();
        }, 20s)) << "Delete account is offered for the program's own service";
        QTest::mouseClick(remove, Qt::LeftButton);
        walk.started.program->controller().settingsWindow()->close();
        ASSERT_NO_FATAL_FAILURE(expectRefusedByCancel(walk, "tessary::DeleteAccountSheet", QStringLiteral("Your media library"),
            "deleteAccount.cancel"));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());

        // A piece of My work: the viewer's Report….
        AssetViewer *viewer = walk.openPictureInViewer();
        ASSERT_NE(viewer, nullptr);
        QAbstractButton *report = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (report = viewer->railButton(QStringLiteral("report"))) && report->isVisible(); }, 10s));
        QTest::mouseClick(report, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(expectRefusedByCancel(walk, "tessary::ReportContentSheet", QStringLiteral("Send report"),
            "reportContent.cancel"));
        QTest::keyClick(viewer, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !viewer->isVisible(); }, 5s));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());

        // A chat's answer: its flag.
        ASSERT_NO_FATAL_FAILURE(walk.go("chat"));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.chat-1")));
        const auto answersFlag = [&]() -> QAbstractButton * {
            for (QAbstractButton *each : walk.window().findChildren<QAbstractButton *>(QStringLiteral("chat.answer.report"))) {
                if (each->isVisible())
                    return each;
            }
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return answersFlag() != nullptr; }, 20s))
            << "an answer's report is offered for the program's own service";
        // The thread settles (its rows drawn again as its reading lands) before the person clicks.
        QTest::qWait(300);
        ASSERT_NE(answersFlag(), nullptr);
        QTest::mouseClick(answersFlag(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(expectRefusedByCancel(walk, "tessary::ReportContentSheet", QStringLiteral("Send report"),
            "reportContent.cancel"));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());
        // The chats' own list stands in the sidebar; Go → Home brings the destinations back.
        menuAction(walk.window(), QStringLiteral("go.home"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return root.detailID() == u"home"; }, 5s));
    }

    // Refused, nothing was sent: no deletion asked (the terms read takes no confirmation), no report.
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("delete_account")))
        EXPECT_FALSE(arguments.contains(QStringLiteral("confirm"))) << QJsonDocument(arguments).toJson().toStdString();
    EXPECT_GE(qa.toolCalls(QLatin1String("delete_account")), 2) << "each sheet read the terms";
    EXPECT_EQ(qa.toolCalls(QLatin1String("report_content")), 0);
    EXPECT_TRUE(model.hasClient(serviceID));
}

// The welcome's language switched to another than the program started in, the sign-in asks for a restart; when the
// program cannot start its fresh instance (the test environment never starts one), the main window comes with the
// banner that asks the person to restart, in both appearances, until its close button sends it away.
TEST(SheetWalk, AWelcomeLanguageThatCouldNotRestartTheProgramShowsItsBanner)
{
    SchemeGuard guard;
    LanguageGuard language{QLocale()};
    // A second language to choose (the program ships English alone; its texts stay English without a table).
    AppLanguage::setLanguagesForTesting(QStringList{QStringLiteral("en"), QStringLiteral("de")});
    ASSERT_TRUE(AppLanguage::launchLanguage().startsWith(QLatin1String("en")));
    Walk walk(Walk::Launch{[](RealTimeProgram &started) {
        // As a person runs it: the welcome's language check and relaunch are not held back for the test suite. The
        // first film's introduction was shown on this computer before.
        started.prepare = [](AppEnvironment &environment) {
            environment.testRun = false;
            environment.standardDefaults->setValue(QStringLiteral("welcome.firstFilmIntroShown"), true);
        };
        WelcomeSignIn signIn;
        ASSERT_NO_FATAL_FAILURE(signInFromWelcome(started, signIn, {}, WelcomeRoad::browser, [](WelcomeSignInView &welcome) {
            WelcomeLanguageButton *languages = welcome.languageButton();
            ASSERT_NE(languages, nullptr);
            QTest::mouseClick(languages->capsule(), Qt::LeftButton);
            QAbstractButton *german = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                german = languages->panel() ? languages->panel()->findChild<QAbstractButton *>(QStringLiteral("welcome.language.de")) : nullptr;
                return languages->isOpen() && german && german->isVisible();
            }, 5s));
            QTest::mouseClick(german, Qt::LeftButton);
            ASSERT_EQ(AppLanguage::chosen(), std::optional<QString>(QStringLiteral("de")));
        }));
    }});
    ASSERT_FALSE(HasFatalFailure());
    RootView &root = walk.root();
    const ProviderConnections &connections = *ProviderConnections::of(walk.started.model());
    EXPECT_FALSE(connections.switchingLanguage());
    EXPECT_TRUE(connections.languageRestartNeeded());

    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QWidget *banner = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (banner = root.languageBanner()) && banner->isVisible(); }, 10s));
        ASSERT_NO_FATAL_FAILURE(
            expectOwnView(banner, "tessary::LanguageRestartBanner", QStringLiteral("Restart Vemaris to finish switching the language.")));
    }
    auto *close = root.languageBanner()->findChild<QAbstractButton *>(QStringLiteral("languageBanner.close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !root.languageBanner() || !root.languageBanner()->isVisible(); }, 5s));
    EXPECT_FALSE(connections.languageRestartNeeded());
}
