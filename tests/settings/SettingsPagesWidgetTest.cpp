// The settings window's pages and the activity page offscreen: the notification switches and the notification
// service on a private session bus, the engine defaults and the downloads folder, the configuration refresh, the
// account's balance and deletion entry, and the activity cards following the model's queues.
#include "tests/billing/CreditsTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/model/AppModelHooks.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/settings/SettingsPages.h"
#include "Tessary/ui/KeptCallLinks.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// A session bus of the test's own, ended with the test.
struct PrivateSessionBus {
    // A GoogleTest ASSERT cannot be used in a constructor, so a failed start just returns with
    // address left empty. A test has to check the address before it calls connect().
    PrivateSessionBus()
    {
        // With --nofork the bus stays the very process that QProcess holds, so kill() in the
        // destructor reaches it. --print-address=1 writes the address to standard output, where
        // readLine() below picks it up.
        daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // canReadLine() turns true once a whole line with its newline has arrived, so the address
        // cannot be read half written.
        if (!daemon.waitForStarted() || !waitUntil([&] { return daemon.canReadLine(); }))
            return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        // Qt keeps a connection under its name for the whole process until disconnectFromBus().
        // Dropping the names here, while the daemon still runs, lets a later bus use the same
        // names for fresh connections.
        for (const QString &name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        // Waits for the killed daemon to end, so that no child process is still running when the
        // QProcess member is destroyed.
        daemon.waitForFinished();
    }
    QDBusConnection connect(const QString &name)
    {
        // Noted for the destructor. Names have to differ within the process: each new name gives a
        // separate client on the bus, which lets one test be both the page that watches and the
        // service it watches for.
        names.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    QProcess daemon;
    // Empty until the daemon has printed its address, and still empty after a failed start.
    QString address;
    QStringList names;
};

} // namespace

TEST(NotificationSettings, SwitchesStartOnAndStoreFalseWhenSwitchedOff)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    // The one switch with a stored value before the page exists. It shows that a stored false is
    // read, while the three keys without a value show the default, which is on.
    defaults->setValue(QStringLiteral("notify.sound"), false);
    // No connection was opened under this name, so Qt returns one that is not connected, and the
    // test needs no bus.
    NotificationSettingsView view(defaults, QDBusConnection(QStringLiteral("none")));
    for (const char *key : {"notify.ready", "notify.scenes", "notify.lowCredits"}) {
        ASSERT_NE(view.toggle(QString::fromLatin1(key)), nullptr) << key;
        EXPECT_TRUE(view.toggle(QString::fromLatin1(key))->isChecked()) << key;
        // Showing the default must not write it: the key stays absent until the person clicks the
        // switch.
        EXPECT_FALSE(defaults->contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_FALSE(view.toggle(QStringLiteral("notify.sound"))->isChecked());

    // A click flips the switch from on to off and stores an explicit false, since an absent key
    // would read as on again.
    view.toggle(QStringLiteral("notify.scenes"))->click();
    EXPECT_EQ(defaults->value(QStringLiteral("notify.scenes")), QVariant(false));
    // The way back from a stored false writes true; the key is not removed, although an absent key
    // would also mean on.
    view.toggle(QStringLiteral("notify.sound"))->click();
    EXPECT_EQ(defaults->value(QStringLiteral("notify.sound")), QVariant(true));
    EXPECT_FALSE(defaults->contains(QStringLiteral("notify.ready")));
}

TEST(NotificationSettings, TheMissingServiceRowFollowsTheNameOwner)
{
    PrivateSessionBus bus;
    // Stops here when the bus is missing; without an address the connections below could not work,
    // and their failures would hide the cause.
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection viewer = bus.connect(QStringLiteral("settings-viewer"));
    ASSERT_TRUE(viewer.isConnected());
    auto defaults = std::make_shared<MemoryDefaults>();

    {
        // This view lives in a block of its own and is gone before the service registers, so the
        // second view below has to find the name owner by itself.
        NotificationSettingsView view(defaults, viewer);
        view.show();
        // serviceRunning() is empty until the page knows the answer. Waiting for a value comes
        // first, because the next line dereferences it.
        ASSERT_TRUE(waitUntil([&] { return view.serviceRunning().has_value(); }));
        EXPECT_FALSE(*view.serviceRunning());
        EXPECT_TRUE(view.missingServiceRow()->isVisible());
    }

    // The service is a second client of the same bus, so the name is owned by somebody other than
    // the page's own connection.
    QDBusConnection service = bus.connect(QStringLiteral("settings-service"));
    // On the private bus no desktop notification service competes for this name, so the
    // registration succeeds on any machine and the first half of the test can rely on the name
    // being free.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    NotificationSettingsView view(defaults, viewer);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.serviceRunning().has_value(); }));
    EXPECT_TRUE(*view.serviceRunning());
    EXPECT_FALSE(view.missingServiceRow()->isVisible());

    // Without a connected bus the page says that no service runs.
    NotificationSettingsView offline(defaults, QDBusConnection(QStringLiteral("none")));
    // This page is not shown, and still the answer arrives. It has to be a definite false; an
    // empty value would leave the page waiting for an answer that no bus can give.
    ASSERT_TRUE(waitUntil([&] { return offline.serviceRunning().has_value(); }));
    EXPECT_FALSE(*offline.serviceRunning());
}

namespace {

// Holds what the downloads and engine page reads and writes. The services keep callbacks that
// capture this fixture, so it must stay where it is and outlive the view built from it; each test
// declares it before its view.
struct DefaultsFixture {
    DefaultsFixture()
    {
        choices[CreationKind::image] = {{QStringLiteral("img-a"), QStringLiteral("Image A")},
            {QStringLiteral("img-b"), QStringLiteral("Image B")}};
        choices[CreationKind::music] = {{QStringLiteral("tune-1"), QStringLiteral("Tune One")}};
        // Asking for a kind that was not filled in, such as video, inserts an empty list and
        // returns it, which means "no choices" to the page. The lambda returns a copy, so the page
        // cannot change the fixture's map.
        services.choices = [this](CreationKind kind) { return choices[kind]; };
        // Takes the part of the key after its last dot as the row's title: a key written
        // "defaults.model.Image" gives "Image".
        services.title = [](CreationKind kind) { return defaultModelKey(kind).section(u'.', -1); };
        // The page shares these two stores and the chooser with the fixture, so a test can read
        // from them what the page wrote or asked for. They are already created here, since member
        // initialisers run before the constructor's body.
        services.engines = engines;
        services.folders = folders;
        services.fileChooser = chooser;
    }

    std::map<CreationKind, std::vector<ModelChoice>> choices;
    std::shared_ptr<MemoryDefaults> engines = std::make_shared<MemoryDefaults>();
    std::shared_ptr<MemoryDefaults> folders = std::make_shared<MemoryDefaults>();
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    DefaultsSettingsView::Services services;
};

} // namespace

TEST(DefaultsSettings, EnginePickersPerKind)
{
    DefaultsFixture fixture;
    // Three situations are stored before the page is built: video has an engine but no choices,
    // music has an engine missing from its choices, and image has one that is offered.
    fixture.engines->setValue(QStringLiteral("defaults.model.Video"), QStringLiteral("vid-x"));
    fixture.engines->setValue(QStringLiteral("defaults.model.Music"), QStringLiteral("retired-engine"));
    fixture.engines->setValue(QStringLiteral("defaults.model.Image"), QStringLiteral("img-b"));
    DefaultsSettingsView view(fixture.services, QStringLiteral("/tmp"));

    // No video choices: no row, and the stored video engine stays.
    EXPECT_EQ(view.picker(CreationKind::video), nullptr);
    // Speech has neither choices nor a stored engine. Together with video it shows that the
    // choices decide whether there is a row, not the stored value.
    EXPECT_EQ(view.picker(CreationKind::speech), nullptr);
    EXPECT_EQ(fixture.engines->string(QStringLiteral("defaults.model.Video")), QStringLiteral("vid-x"));

    struct Case {
        CreationKind kind;
        QStringList entries;
        QString shown;
    };
    // The music list gains a third entry for its stored engine, shown by its raw id because no
    // choice supplies a title. The image list stays at "Recommended" plus its two choices, and the
    // stored img-b is shown as "Image B".
    const Case cases[] = {
        {CreationKind::image, {"Recommended", "Image A", "Image B"}, "Image B"},
        // An engine no tool offers is kept and shown as it is stored.
        {CreationKind::music, {"Recommended", "Tune One", "retired-engine"}, "retired-engine"},
    };
    for (const Case &each : cases) {
        QComboBox *picker = view.picker(each.kind);
        ASSERT_NE(picker, nullptr);
        QStringList entries;
        for (int index = 0; index < picker->count(); ++index)
            entries.append(picker->itemText(index));
        EXPECT_EQ(entries, each.entries);
        EXPECT_EQ(picker->currentText(), each.shown);
    }
    // Building the page must not rewrite a stored engine that is not on offer, or the person's
    // setting would be lost just by opening the page.
    EXPECT_EQ(fixture.engines->string(QStringLiteral("defaults.model.Music")), QStringLiteral("retired-engine"));

    // Choosing an engine stores it; "Recommended" removes the key instead of storing an empty text.
    QComboBox *image = view.picker(CreationKind::image);
    // activated() is the signal Qt sends for a choice made by the person, not for an index set by
    // code. Emitting it leaves the current index alone, so the handler has to go by the row it is
    // handed: row 0 is "Recommended", so row 1 is "Image A", stored as img-a.
    emit image->activated(1);
    EXPECT_EQ(fixture.engines->string(QStringLiteral("defaults.model.Image")), QStringLiteral("img-a"));
    emit image->activated(0);
    EXPECT_FALSE(fixture.engines->contains(QStringLiteral("defaults.model.Image")));
}

TEST(DefaultsSettings, TheChosenFolderIsStoredAndAnUnusableOneRefused)
{
    DefaultsFixture fixture;
    QTemporaryDir chosen;
    // One answer for each chooseFolder() call below, in this order: a folder that exists, a path
    // that does not, and no answer, which stands for a cancelled dialog.
    fixture.chooser->answers = {chosen.path(), chosen.path() + QStringLiteral("/missing"), std::nullopt};
    DefaultsSettingsView view(fixture.services, QStringLiteral("/start"));

    run(view.chooseFolder());
    ASSERT_EQ(fixture.chooser->requests.size(), 1);
    // No folder is stored yet, so the dialog starts at the folder handed to the page's
    // constructor.
    EXPECT_EQ(fixture.chooser->requests[0].startFolder, QStringLiteral("/start"));
    EXPECT_TRUE(fixture.chooser->requests[0].canCreateFolders);
    // The choice has to land under the key that AssetFileActions declares for the downloads
    // folder, and in the folders store, which is separate from the engines store.
    EXPECT_EQ(fixture.folders->string(QString::fromLatin1(AssetFileActions::kDownloadsFolderKey)), chosen.path());
    EXPECT_EQ(view.folder(), chosen.path());
    // The page is never shown in this test, so isVisible() would be false in any case.
    // isVisibleTo(&view) asks whether the label would appear if the page were shown.
    EXPECT_FALSE(view.folderProblemLabel()->isVisibleTo(&view));

    // A folder that does not exist is refused with its reason and changes nothing.
    run(view.chooseFolder());
    EXPECT_TRUE(view.folderProblemLabel()->isVisibleTo(&view));
    EXPECT_TRUE(view.folderProblemLabel()->text().contains(QStringLiteral("does not exist")));
    EXPECT_EQ(fixture.folders->string(QString::fromLatin1(AssetFileActions::kDownloadsFolderKey)), chosen.path());
    EXPECT_EQ(view.folder(), chosen.path());

    // Cancelling changes nothing either.
    run(view.chooseFolder());
    // The count of three proves that the dialog was opened again, so the unchanged folder comes
    // from the cancelled answer and not from a call that did nothing.
    EXPECT_EQ(fixture.chooser->requests.size(), 3);
    EXPECT_EQ(view.folder(), chosen.path());
}

TEST(DefaultsSettings, FolderProblems)
{
    QTemporaryDir folder;
    // No value means that the folder can be used; otherwise the function returns the reason as
    // text for the person. The cases below dereference that text directly.
    EXPECT_EQ(downloadsFolderProblem(folder.path()), std::nullopt);
    EXPECT_TRUE(downloadsFolderProblem(folder.path() + QStringLiteral("/none"))->contains(QStringLiteral("does not exist")));
    // Opening for writing and closing at once leaves an empty regular file on disk. Its path
    // exists, so it has to get a different reason from the missing path above.
    QFile file(folder.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(downloadsFolderProblem(file.fileName())->contains(QStringLiteral("is not a folder")));
    // An empty path has to be refused as well. The wording is left open here, only that there is a
    // reason.
    EXPECT_TRUE(downloadsFolderProblem(QString()).has_value());
}

TEST(GeneralSettings, RefreshNowAwaitsTheModelsRefresh)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    bool sharing = false;
    std::vector<bool> answers;
    // The first callback tells the page the current choice, the second receives a new one. Both
    // capture locals by reference, so those are declared before the view. A click adds to answers
    // and leaves sharing as it is, which keeps the two directions apart.
    GeneralSettingsView view(*model, {[&] { return sharing; }, [&](bool share) { answers.push_back(share); }});

    // While the fetch runs, the page shows the refresh under way; a failed fetch shows the model's reason.
    int runningDuringFetch = -1;
    QString statusDuringFetch;
    // The hook runs inside the fetch and only records what the page shows at that moment; the
    // expectations follow once the refresh has ended. The count starts at -1, a value no refresh
    // could give, so a hook that did not run would be noticed.
    fixture.source->onFetch = [&] {
        runningDuringFetch = view.refreshesRunning();
        statusDuringFetch = view.refreshStatusLabel()->text();
    };
    // An empty entry makes the next fetch fail. The model then reports its fallback case with a
    // message, and the page has to show that same message.
    fixture.source->queue(std::nullopt);
    run(view.refreshConfiguration());
    EXPECT_EQ(fixture.source->fetchCount, 1);
    EXPECT_EQ(runningDuringFetch, 1);
    EXPECT_EQ(statusDuringFetch, QStringLiteral("Refreshing…"));
    // The count is back at 0 after a failed fetch too; otherwise the page would go on showing a
    // refresh under way.
    EXPECT_EQ(view.refreshesRunning(), 0);
    EXPECT_EQ(model->configurationStatus().which, ConfigurationStatus::Case::fallback);
    EXPECT_EQ(view.refreshStatusLabel()->text(), model->configurationStatus().message);

    // The second fetch succeeds with revision "7". Its text replaces the failure message left by
    // the first one.
    fixture.source->queue(configuration("7"));
    run(view.refreshConfiguration());
    EXPECT_EQ(fixture.source->fetchCount, 2);
    EXPECT_EQ(view.refreshStatusLabel()->text(), QStringLiteral("Revision 7"));

    // The usage-statistics switch starts from the queue and hands the person's choice on.
    EXPECT_FALSE(view.consentToggle()->isChecked());
    view.consentToggle()->click();
    // Exactly one entry: the click is reported once, and setting the switch up from the stored
    // choice reported nothing.
    EXPECT_EQ(answers, std::vector<bool>{true});
}

namespace {

// Credits fixture with a server that knows the account's profile. The tools passed in decide what
// the page may offer: with none there is no deletion entry, with delete_account there is one.
struct AccountFixture : CreditsFixture {
    explicit AccountFixture(std::vector<MCPTool> tools = {})
    {
        offer(std::move(tools));
        // Answers with a fixed balance of 120 and counts the requests, so a test can tell how
        // often the page really asked.
        server.handlers[QStringLiteral("account_profile")] = [this](const auto &) {
            ++profileCalls;
            return jsonResult(R"({"credits":{"balance":120}})");
        };
    }
    int profileCalls = 0;
};

} // namespace

TEST(AccountSettings, EachShowReadsTheBalanceOnce)
{
    AccountFixture fixture;
    fixture.credits->pricingPageURL = [] { return std::optional<QUrl>(); };
    AccountSettingsView view(*fixture.model);
    // Building the page must not ask the server; the read belongs to showing it.
    EXPECT_EQ(fixture.profileCalls, 0);

    view.show();
    // The answer arrives after show() has returned, so the test waits until the credits hold a
    // balance before it looks at the label.
    ASSERT_TRUE(waitUntil([&] { return fixture.credits->storyChatBalance().has_value(); }));
    EXPECT_EQ(fixture.profileCalls, 1);
    // Only the beginning is compared, because an estimate of video time may follow the credits.
    EXPECT_TRUE(view.balanceLabel()->text().startsWith(QStringLiteral("120 credits")));
    view.hide();
    view.show();
    ASSERT_TRUE(waitUntil([&] { return fixture.profileCalls == 2; }));
    // The wait above ends as soon as the count reaches 2. Handling the events still pending gives
    // a surplus third request the chance to show up before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.profileCalls, 2);

    // Without delete_account there is no deletion entry; without a pricing page no buy button.
    EXPECT_FALSE(view.deletionSection()->isVisible());
    // The page is on show here, so isVisible() being false really says that the button itself is
    // hidden.
    EXPECT_FALSE(view.buyButton()->isVisible());
}

TEST(AccountSettings, TheDeletionEntryNeedsTheTool)
{
    AccountFixture fixture({tool("delete_account")});
    fixture.credits->pricingPageURL = [] { return std::optional<QUrl>(QUrl(QStringLiteral("https://example.test/pricing"))); };
    AccountSettingsView view(*fixture.model);
    view.show();
    EXPECT_TRUE(view.deletionSection()->isVisible());
    EXPECT_TRUE(view.buyButton()->isVisible());
    // The page only announces the request through its signal; one click has to give exactly one,
    // for whoever listens to act on.
    QSignalSpy asked(&view, &AccountSettingsView::deleteAccountRequested);
    view.deleteButton()->click();
    EXPECT_EQ(asked.count(), 1);
}

TEST(AccountSettings, BalanceTexts)
{
    struct Case {
        std::optional<double> balance;
        std::optional<double> rate;
        QString text;
    };
    // Without a balance the text is "…", whatever the rate. Without a rate, or with a rate of 0,
    // no estimate can be made and the credits stand alone. At a rate of 1.0 the credits equal the
    // seconds: 120 is still given in seconds, 121 is already past that limit and becomes 2
    // minutes, and 180 gives 3.
    const Case cases[] = {
        {std::nullopt, 1.0, QStringLiteral("…")},
        {120.0, std::nullopt, QStringLiteral("120 credits")},
        {120.0, 0.0, QStringLiteral("120 credits")},
        {120.0, 1.0, QStringLiteral("120 credits · ≈ 120 s of video")},
        {121.0, 1.0, QStringLiteral("121 credits · ≈ 2 min of video")},
        {180.0, 1.0, QStringLiteral("180 credits · ≈ 3 min of video")},
    };
    // In the failure message -1 stands for an absent balance or rate.
    for (const Case &each : cases)
        EXPECT_EQ(balanceRowText(each.balance, each.rate, QStringLiteral("en")), each.text)
            << each.balance.value_or(-1) << " " << each.rate.value_or(-1);
}

namespace {

// Gives each call a fresh id, so two entries can be told apart even with the same prompt. No film
// is set; a test adds the target itself when it needs one.
PendingGeneration pendingGeneration(const char *prompt)
{
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = QDateTime::currentDateTimeUtc();
    pending.prompt = QString::fromUtf8(prompt);
    pending.providerName = QStringLiteral("Studio");
    return pending;
}

} // namespace

TEST(ActivityPage, CardsFollowTheModelsQueues)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    // The page is built while the queues are empty. Everything expected further down must
    // therefore come from the page following the model's changes, not from what it read at the
    // start.
    ActivityView view(*model);
    EXPECT_EQ(view.detailLabel()->text(), QStringLiteral("Nothing waiting"));
    EXPECT_TRUE(view.cards(QStringLiteral("activity.pending")).isEmpty());
    EXPECT_EQ(view.latestUpdateLabel()->text(), QStringLiteral("Connections and generation updates will appear here."));

    // A generation both running and saved shows two cards; needsConfirmation shows none for the run.
    model->setGenerationState(GenerationState::running(QStringLiteral("Drawing"), 0.4));
    const PendingGeneration first = pendingGeneration("a red kite");
    // Work for a film names its film.
    PendingGeneration forFilm = pendingGeneration("a blue boat");
    StoryboardAttachmentTarget sceneOfFilm;
    sceneOfFilm.storyboardID = QStringLiteral("sb-1");
    sceneOfFilm.storyboardTitle = QStringLiteral("Harbour Lights");
    forFilm.storyboardTarget = sceneOfFilm;
    // The cards keep the order of this list: index 0 is the kite without a film, index 1 the boat
    // with one.
    model->savedWork().setPendingGenerations({first, forFilm});
    ASSERT_EQ(view.cards(QStringLiteral("activity.current")).size(), 1);
    EXPECT_EQ(view.cards(QStringLiteral("activity.pending")).size(), 2);
    // The card carries the id of its entry as text without braces, so the comparison has to use
    // the same form.
    EXPECT_EQ(view.cards(QStringLiteral("activity.pending"))[0]->property("pendingID").toString(),
        first.id.toString(QUuid::WithoutBraces));
    // Looks the cards up again on every call, so the test holds no pointer to a card that a later
    // change could replace.
    const auto pendingDetail = [&](int index) {
        return view.cards(QStringLiteral("activity.pending"))[index]->findChild<QLabel *>(QStringLiteral("activity.pendingDetail"))->text();
    };
    EXPECT_FALSE(pendingDetail(0).contains(QStringLiteral("Harbour Lights")));
    EXPECT_TRUE(pendingDetail(1).endsWith(QStringLiteral(" · Harbour Lights"))) << pendingDetail(1).toStdString();
    EXPECT_EQ(view.detailLabel()->text(), QStringLiteral("Work is saved and will resume automatically"));
    // A failed run loses its card at once. The two saved entries do not depend on the generation
    // state and are cleared separately below.
    model->setGenerationState(GenerationState::failed(QStringLiteral("No")));
    EXPECT_TRUE(view.cards(QStringLiteral("activity.current")).isEmpty());

    // Only an import waiting: still "saved"; its scene is numbered from 1.
    model->savedWork().setPendingGenerations({});
    PendingStoryboardImport import;
    import.id = QUuid::createUuid();
    import.sourceProviderName = QStringLiteral("Studio");
    import.target.storyboardTitle = QStringLiteral("Harbour");
    import.target.scenePosition = 0;
    // The position counts from 0, so scenePosition 0 has to appear as "Saving scene 1". An import
    // has its own kind of card and must not be counted among the pending generations.
    model->savedWork().setPendingStoryboardImports({import});
    EXPECT_TRUE(view.cards(QStringLiteral("activity.pending")).isEmpty());
    const QList<QWidget *> imports = view.cards(QStringLiteral("activity.import"));
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports[0]->findChild<QLabel *>(QStringLiteral("activity.cardTitle"))->text(), QStringLiteral("Saving scene 1"));
    EXPECT_EQ(view.detailLabel()->text(), QStringLiteral("Work is saved and will resume automatically"));

    model->savedWork().setPendingStoryboardImports({});
    EXPECT_TRUE(view.cards(QStringLiteral("activity.import")).isEmpty());
    EXPECT_EQ(view.detailLabel()->text(), QStringLiteral("Nothing waiting"));

    // Text of only spaces is not empty: it stands instead of the fallback.
    model->setActivityText(QStringLiteral("   "));
    EXPECT_EQ(view.latestUpdateLabel()->text(), QStringLiteral("   "));
}

TEST(ActivityPage, AKeptCallIsNamedByItsWorkAndOfferedForCheckAgainOnlyToItsAccount)
{
    // Signed in as another account, the picture's card says so; while no account is signed in (the program not
    // connected yet) it says only that it waits for the connection, never that it is another account's.
    const struct {
        const char *name;
        std::optional<QString> signedIn;
        const char *said;
        const char *notSaid;
    } cases[] = {
        {"another account signed in", QStringLiteral("account-a"), "sign in to that account again", "once Vemaris is connected"},
        {"no account signed in", std::nullopt, "once Vemaris is connected and signed in again", "another account"},
    };
    // Two receipts are used each time: a translation of account-a and a picture of account-b. With
    // account-a signed in, the first is the person's own and the second is not; with nobody signed
    // in, neither may be claimed.
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ModelFixture fixture;
        std::unique_ptr<AppModel> model = fixture.makeModel();
        const std::optional<QString> signedIn = testCase.signedIn;
        // The hook tells the page whose account is signed in. It owns a copy of the value and is
        // set before the view is built, so the cards are made for the right account from the
        // start.
        model->hooks().paidCallAccount = [signedIn] { return signedIn; };
        ConfirmedCallReceipt translation;
        translation.id = QUuid::createUuid();
        translation.createdAt = QDateTime::currentDateTimeUtc();
        translation.providerName = QStringLiteral("Vemaris");
        translation.toolName = QStringLiteral("storychat_production_action");
        translation.arguments = {{QStringLiteral("action"), JSONValue(QStringLiteral("translate_project"))},
            {QStringLiteral("op_id"), JSONValue(QStringLiteral("op-translation"))}};
        translation.operationID = QStringLiteral("op-translation");
        translation.road = QStringLiteral("scene.paid");
        translation.roadKey = QStringLiteral("a|thread|project.translate_project");
        translation.account = QStringLiteral("account-a");
        ConfirmedCallReceipt picture;
        picture.id = QUuid::createUuid();
        picture.createdAt = translation.createdAt;
        picture.providerName = QStringLiteral("Vemaris");
        picture.toolName = QStringLiteral("generate_image");
        picture.prompt = QStringLiteral("A lighthouse");
        picture.account = QStringLiteral("account-b");
        // Under its op id, so that its own account may check it again (one never sent again promises no check).
        picture.operationID = QStringLiteral("op-picture");
        picture.arguments = {{QStringLiteral("op_id"), JSONValue(QStringLiteral("op-picture"))}};
        // The order matters below: cards[0] is the translation and cards[1] the picture.
        model->savedWork().setConfirmedCallReceipts({translation, picture});

        ActivityView view(*model);
        const QList<QWidget *> cards = view.cards(QStringLiteral("activity.keptCall"));
        ASSERT_EQ(cards.size(), 2);
        EXPECT_EQ(cards[0]->findChild<QLabel *>(QStringLiteral("activity.cardTitle"))->text(), QStringLiteral("Translation"));
        // One comparison serves both runs: the button has to exist when account-a is signed in and
        // be absent when nobody is.
        EXPECT_EQ(cards[0]->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")) != nullptr, signedIn.has_value())
            << "a paid road's call is checked from here too, under its own account";
        EXPECT_EQ(cards[1]->findChild<QLabel *>(QStringLiteral("activity.cardTitle"))->text(), QStringLiteral("Vemaris · Image"));
        EXPECT_EQ(cards[1]->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr)
            << "another account's call is never sent under this one";
        // Gathers the text of the card's labels, one per line, so the sentences can be looked for
        // without knowing which label holds them.
        QString detail;
        for (const QLabel *label : cards[1]->findChildren<QLabel *>())
            detail += label->text() + u'\n';
        EXPECT_TRUE(detail.contains(QString::fromLatin1(testCase.said))) << detail.toStdString();
        EXPECT_FALSE(detail.contains(QString::fromLatin1(testCase.notSaid))) << detail.toStdString();
        // In the person's words: no word of the code on either card.
        for (const QWidget *card : cards) {
            for (const QLabel *label : card->findChildren<QLabel *>()) {
                // Compared without regard to case, so a capitalised form of these words would be
                // found too.
                for (const char *word : {"op id", "op_id", "operation id", "MCP"})
                    EXPECT_FALSE(label->text().contains(QLatin1String(word), Qt::CaseInsensitive))
                        << word << " in: " << label->text().toStdString();
            }
        }
        // The Create screen's picture is asked for by the program once its account is connected: with no button here,
        // its card never promises one.
        EXPECT_FALSE(detail.contains(QStringLiteral("Check again"))) << detail.toStdString();
    }

    // This account's picture whose tool takes no operation id: never sent again, so nothing here is named Check
    // again; its card says where to look, and puts it away once looked.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    ConfirmedCallReceipt kept;
    kept.id = QUuid::createUuid();
    kept.createdAt = QDateTime::currentDateTimeUtc();
    kept.providerName = QStringLiteral("Vemaris");
    kept.toolName = QStringLiteral("generate_image");
    kept.prompt = QStringLiteral("A lighthouse");
    kept.account = QStringLiteral("account-a");
    // A copy that differs from the first receipt only by its id. The put-away step below therefore
    // has to go by the id, as prompt, tool and account are the same.
    ConfirmedCallReceipt unsent = kept;
    unsent.id = QUuid::createUuid();
    model->savedWork().setConfirmedCallReceipts({kept, unsent});
    ActivityView view(*model);
    const QList<QWidget *> cards = view.cards(QStringLiteral("activity.keptCall"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[1]->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr);
    EXPECT_EQ(cards[1]->findChild<QToolButton *>(QStringLiteral("activity.lookInMyWork"))->text(), QStringLiteral("Look in My work"));
    QToolButton *putAway = cards[1]->findChild<QToolButton *>(QStringLiteral("activity.putAway"));
    ASSERT_NE(putAway, nullptr);
    // Put away while the disk refuses (the receipts file's place taken by a folder): it stays listed, as it would be
    // at the next start, and the page says so in the person's words.
    const QString receiptsFile = model->savedWork().confirmedCallReceiptStore().fileURL();
    ASSERT_TRUE(QDir().mkpath(receiptsFile));
    putAway->click();
    // The receipt must remain in memory when the save failed. If it vanished here, it would come
    // back at the next start, since the file still lists it.
    EXPECT_EQ(model->savedWork().confirmedCallReceipts().size(), 2u);
    EXPECT_EQ(view.cards(QStringLiteral("activity.keptCall")).size(), 2);
    EXPECT_EQ(view.latestUpdateLabel()->text(),
        QStringLiteral("It could not be put away: the disk refused the save. It stays listed."));
    // With the folder gone the path is free again and the next save can succeed.
    ASSERT_TRUE(QDir(receiptsFile).removeRecursively());
    // The button is fetched from the current cards, because the page may have built them anew
    // after the refused attempt and the old pointer could be stale.
    putAway = view.cards(QStringLiteral("activity.keptCall"))[1]->findChild<QToolButton *>(QStringLiteral("activity.putAway"));
    ASSERT_NE(putAway, nullptr);
    // Put away: its receipt goes; the other stays.
    putAway->click();
    ASSERT_EQ(model->savedWork().confirmedCallReceipts().size(), 1u);
    // The right one is gone: the second card belonged to this id, and the receipt with equal
    // contents is still there.
    EXPECT_EQ(model->savedWork().receiptWithID(unsent.id), nullptr);
    EXPECT_EQ(view.cards(QStringLiteral("activity.keptCall")).size(), 1);
}

// A scene's held preparation is named as the person knows the scene ("Scene 1"), never by its id, also where a receipt
// of an earlier version kept the id in place of a prompt.
TEST(ActivityPage, AScenesHeldPreparationIsNamedByItsPlaceNeverByItsID)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    ConfirmedCallReceipt preparation;
    preparation.id = QUuid::createUuid();
    preparation.createdAt = QDateTime::currentDateTimeUtc();
    preparation.providerName = QStringLiteral("Vemaris");
    preparation.toolName = QStringLiteral("prepare_scene");
    preparation.arguments = {{QStringLiteral("op_id"), JSONValue(QStringLiteral("op-prepare"))}};
    preparation.operationID = QStringLiteral("op-prepare");
    preparation.road = QStringLiteral("scene.prepare");
    preparation.account = QStringLiteral("account-a");
    // The scene's id stands both in its own field and in the prompt, where a title is normally
    // taken from. The card may use neither; it has to count from the context below, where
    // scene_index 0 becomes "Scene 1".
    preparation.scene = QStringLiteral("scene-seed-1");
    preparation.prompt = QStringLiteral("scene-seed-1");
    preparation.context = JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(qint64(0))}};
    model->savedWork().setConfirmedCallReceipts({preparation});

    ActivityView view(*model);
    const QList<QWidget *> cards = view.cards(QStringLiteral("activity.keptCall"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->findChild<QLabel *>(QStringLiteral("activity.cardTitle"))->text(),
        QStringLiteral("Scene preparation · Scene 1"));
    QString shown;
    for (const QLabel *label : cards[0]->findChildren<QLabel *>())
        shown += label->text() + u'\n';
    // Looks for the beginning of the id in the card's labels, so a shortened id would be caught as
    // well as the whole one.
    EXPECT_FALSE(shown.contains(QStringLiteral("scene-seed"))) << shown.toStdString();

    // Kept with its film's title (the films not read in this launch): the card names the film by it.
    preparation.film = QStringLiteral("sb-2");
    preparation.filmTitle = QStringLiteral("Night Ferry");
    // The same receipt, with the same id, replaces the earlier list. The open page has to rebuild
    // the title from the new contents and add the film after the scene.
    model->savedWork().setConfirmedCallReceipts({preparation});
    const QList<QWidget *> named = view.cards(QStringLiteral("activity.keptCall"));
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named[0]->findChild<QLabel *>(QStringLiteral("activity.cardTitle"))->text(),
        QStringLiteral("Scene preparation · Scene 1 · Night Ferry"));
}

TEST(ActivityPage, ACallThatIsNeverSentAgainNeverPromisesCheckAgainWhoeverIsSignedIn)
{
    // Set aside (by Make another, or a message discarded), answered with nothing to follow, or without an operation
    // id: under its own account, another account or none, its card says it is not sent again and where to look.
    enum class Held { setAside, nothingToFollow, withoutOperationID };
    const std::pair<const char *, Held> held[] = {{"set aside", Held::setAside},
        {"answered with nothing to follow", Held::nothingToFollow}, {"without an operation id", Held::withoutOperationID}};
    const std::pair<const char *, std::optional<QString>> accounts[] = {{"its own account", QStringLiteral("account-a")},
        {"another account", QStringLiteral("account-b")}, {"no account signed in", std::nullopt}};
    // Runs the three kinds of receipt against the three sign-in states, nine combinations in all,
    // each with a fresh model, so nothing carries over from one to the next.
    for (const auto &[heldName, how] : held) {
        for (const auto &[accountName, signedIn] : accounts) {
            SCOPED_TRACE(std::string(heldName) + ", " + accountName);
            ModelFixture fixture;
            std::unique_ptr<AppModel> model = fixture.makeModel();
            // A plain copy, because a lambda could not capture a structured binding before C++20.
            const std::optional<QString> account = signedIn;
            model->hooks().paidCallAccount = [account] { return account; };
            ConfirmedCallReceipt receipt;
            receipt.id = QUuid::createUuid();
            receipt.createdAt = QDateTime::currentDateTimeUtc();
            receipt.providerName = QStringLiteral("Vemaris");
            receipt.toolName = QStringLiteral("generate_image");
            receipt.prompt = QStringLiteral("A lighthouse");
            receipt.account = QStringLiteral("account-a");
            receipt.roadKey = QStringLiteral("create|provider|Image");
            // Without an operation id both places stay empty, the field and the op_id argument;
            // filling just one would not be the case meant here. The other two kinds have both, so
            // something else has to rule out sending them again.
            if (how != Held::withoutOperationID) {
                receipt.operationID = QStringLiteral("op-lighthouse");
                receipt.arguments = {{QStringLiteral("op_id"), JSONValue(QStringLiteral("op-lighthouse"))}};
            }
            if (how == Held::setAside)
                receipt.roadKey = *receipt.roadKey + QStringLiteral("#") + receipt.id.toString(QUuid::WithoutBraces);
            if (how == Held::nothingToFollow)
                receipt.context = JSONValue::Object{{QStringLiteral("nothingToFollow"), JSONValue(true)}};
            // Checks the test's own setup: the set-aside mark is the "#" and id added to the road
            // key, the other is the flag in the context. Each must be recognised for its own kind
            // and no other, and a receipt without an operation id must match neither.
            ASSERT_EQ(isSetAsidePaidReceipt(receipt), how == Held::setAside);
            ASSERT_EQ(paidReceiptHasNothingToFollow(receipt), how == Held::nothingToFollow);
            model->savedWork().setConfirmedCallReceipts({receipt});

            ActivityView view(*model);
            const QList<QWidget *> cards = view.cards(QStringLiteral("activity.keptCall"));
            ASSERT_EQ(cards.size(), 1);
            QString detail;
            for (const QLabel *label : cards[0]->findChildren<QLabel *>())
                detail += label->text() + u'\n';
            EXPECT_FALSE(detail.contains(QStringLiteral("Check again"))) << detail.toStdString();
            EXPECT_FALSE(detail.contains(QStringLiteral("Make another"))) << detail.toStdString();
            // These two sentences have to appear whoever is signed in; the account only decides
            // whether the button to put the card away is there.
            EXPECT_TRUE(detail.contains(QStringLiteral("not sent again"))) << detail.toStdString();
            EXPECT_TRUE(detail.contains(QStringLiteral("My work"))) << detail.toStdString();
            EXPECT_EQ(cards[0]->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr);
            // Only its own account looks and puts it away here.
            EXPECT_EQ(cards[0]->findChild<QToolButton *>(QStringLiteral("activity.putAway")) != nullptr,
                signedIn == QStringLiteral("account-a"));
        }
    }
}

// The links beside a kept call that is never sent again (the Create pages' run line, the compact composer and
// Activity's card place the same links): a Put away the disk refuses says so where it was pressed, not only in
// Activity's latest update; the next kept call shown starts without that sentence.
TEST(KeptCallLinksPage, APutAwayTheDiskRefusesIsSaidWhereItWasPressed)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    ConfirmedCallReceipt kept;
    kept.id = QUuid::createUuid();
    kept.createdAt = QDateTime::currentDateTimeUtc();
    kept.providerName = QStringLiteral("Vemaris");
    kept.toolName = QStringLiteral("generate_image");
    kept.prompt = QStringLiteral("A lighthouse");
    kept.account = QStringLiteral("account-a");
    ConfirmedCallReceipt other = kept;
    other.id = QUuid::createUuid();
    model->savedWork().setConfirmedCallReceipts({kept, other});
    // Built after both receipts are in the model, so showFor() can find either of them by its id.
    KeptCallLinks links(*model, 12, {}, QStringLiteral("create."));
    links.showFor(kept.id);
    ASSERT_NE(links.refusalLabel(), nullptr);
    // The links are never shown on screen in this test, so isVisible() would tell nothing.
    // isHidden() looks at the label's own state.
    EXPECT_TRUE(links.refusalLabel()->isHidden());

    const QString receiptsFile = model->savedWork().confirmedCallReceiptStore().fileURL();
    ASSERT_TRUE(QDir().mkpath(receiptsFile));
    links.putAwayButton()->click();
    const QString refused = QStringLiteral("It could not be put away: the disk refused the save. It stays listed.");
    EXPECT_EQ(model->savedWork().confirmedCallReceipts().size(), 2u) << "still kept";
    EXPECT_FALSE(links.refusalLabel()->isHidden());
    EXPECT_EQ(links.refusalLabel()->text(), refused);
    // The same sentence goes to the model's activity text too, so the activity page and the place
    // of the click agree.
    EXPECT_EQ(model->activityText(), refused);
    links.showFor(kept.id);
    EXPECT_EQ(links.refusalLabel()->text(), refused) << "the same call shown again keeps what was said of it";

    // Another kept call: nothing refused of it yet. Put away with the disk writing again: it goes, nothing said.
    links.showFor(other.id);
    // The refusal belongs to the call it was said of. Moving on to another receipt hides the label
    // even though the disk is still refusing at this moment.
    EXPECT_TRUE(links.refusalLabel()->isHidden());
    ASSERT_TRUE(QDir(receiptsFile).removeRecursively());
    // The button acts on the receipt shown last, so this click puts away the second one. The save
    // works again, and the label has to stay hidden after a success.
    links.putAwayButton()->click();
    EXPECT_EQ(model->savedWork().receiptWithID(other.id), nullptr);
    EXPECT_TRUE(links.refusalLabel()->isHidden());
}
