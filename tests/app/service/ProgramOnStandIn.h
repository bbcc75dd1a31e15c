#pragma once

// The program put together as main() puts it together on a test environment, signed in to the stand-in: the
// workspace tool hub, tool callers over it and the stand-in's control routes, for the tests of what screens do
// through the hub; or started with its window shown, for the tests that go through the screens.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace tessary::test {

// The QA variables naming the stand-in, as the process environment would give them to the program's QA override.
[[nodiscard]] inline std::function<std::optional<QString>(const char *name)> standInQAVariables(const QAService &qa)
{
    return [&qa](const char *name) -> std::optional<QString> {
        const QByteArray variable(name);
        if (variable == "VEMARIS_QA_ENDPOINT")
            return qa.httpEndpoint().toString();
        if (variable == "VEMARIS_QA_KEY_FILE")
            return qa.keyFile();
        if (variable == "VEMARIS_QA_NAME")
            return qa.name();
        return std::nullopt;
    };
}

// Puts the routing of the stand-in's generation tools (as its configuration serves it) in the model's configuration.
inline void useServedGenerationRouting(AppModel &model, QAService &qa)
{
    const JSONValue served =
        JSONValue::parse(qa.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    TessaryRemoteConfiguration document = model.configuration();
    document.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    model.setConfiguration(document);
}

// The seeded lighthouse film's board proposes two references: the lamp room (scene 1) and the oilskin coat (scene 2).
inline void proposeTwoLighthouseReferences(QAService &qa)
{
    const QJsonArray proposals{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Lamp room")},
            {QStringLiteral("prompt"), QStringLiteral("The brass lamp room at the top of the tower")},
            {QStringLiteral("asset_type"), QStringLiteral("location")}, {QStringLiteral("scene_indices"), QJsonArray{1}}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Oilskin coat")},
            {QStringLiteral("prompt"), QStringLiteral("A yellow oilskin coat on a hook by the door")},
            {QStringLiteral("asset_type"), QStringLiteral("prop")}, {QStringLiteral("scene_indices"), QJsonArray{2}}}};
    qa.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("filmSlots"), QJsonObject{{QStringLiteral("6789a1c0f1e2d3c4b5a69788"), proposals}}}})
            .toJson(QJsonDocument::Compact));
}

// The program on a test environment, with the stand-in as the person's selected provider, connected and signed in.
struct ProgramOnStandIn {
    // What a test changes before the program starts: knobs set after the stand-in's reset, the test environment, and
    // the key the person gives (the stand-in's own when none).
    struct Setup {
        QJsonObject scenario;
        std::function<void(AppEnvironment &)> environment;
        std::optional<QString> key;
        // The host name the signed-in stand-in is reached by (its own address when none), so that a second service
        // on the stand-in can be told apart from it by host.
        std::optional<QString> host;
        // The folder the program keeps its data in (this object's own when none), as a program in a child process
        // takes the folder of the test's own.
        std::optional<QString> folder;
        // The id the stand-in is listed under (a new one when none): a relaunch of the program on the same folder
        // finds the service it kept under the id it had.
        std::optional<QUuid> standInID;
    };

    // Real time (the program's waits and polls take as long as they say), and a network that trusts the stand-in's
    // test CA when `trustingTestCa` (what the program fetches from the stand-in's https listener).
    [[nodiscard]] static Setup inRealTime(bool trustingTestCa = true)
    {
        std::optional<QSslConfiguration> tls;
        if (trustingTestCa)
            tls = QAService().sslConfigurationTrustingTestCa();
        return Setup{{}, [tls](AppEnvironment &environment) {
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
            if (tls)
                environment.makeNetworkAccess = [tls = *tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
        }, {}, {}};
    }

    // Real time, with the program's file chooser giving `chooser`'s answers.
    [[nodiscard]] static Setup inRealTimeChoosingFrom(std::shared_ptr<ScriptedFileChooser> chooser)
    {
        Setup setup = inRealTime();
        setup.environment = [inRealTime = setup.environment, chooser = std::move(chooser)](AppEnvironment &environment) {
            inRealTime(environment);
            environment.fileChooser = chooser;
        };
        return setup;
    }

    ProgramOnStandIn() : ProgramOnStandIn(Setup{}) {}

    explicit ProgramOnStandIn(const Setup &setup)
    {
        service.reset();
        if (!setup.scenario.isEmpty())
            service.setScenario(setup.scenario);
        launch(setup);
    }

    // Quits the program and starts it again on the same folder (its settings and stores kept), signed in to the
    // stand-in again; the stand-in keeps its state. The test build keeps keys in memory only: a service the test
    // connected is connected again by the test.
    void relaunch(const Setup &setup)
    {
        program.reset();
        hub = nullptr;
        launch(setup);
    }

    // The program made on the folder, signed in to the stand-in, not started.
    void launch(const Setup &setup)
    {
        AppEnvironment environment = AppEnvironment::forTests(setup.folder.value_or(folder.path()));
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
        if (setup.environment)
            setup.environment(environment);
        program = std::make_unique<Program>(environment);
        AppModel &model = *program->model();
        QUrl endpoint = service.httpEndpoint();
        if (setup.host)
            endpoint.setHost(*setup.host);
        const MCPProvider standIn{setup.standInID.value_or(QUuid::createUuid()), QStringLiteral("Stand-in"), endpoint,
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        auto providers = model.providers();
        // A relaunch may find the stand-in kept in the list: it is signed in to afresh.
        std::erase_if(providers, [&](const MCPProvider &each) { return each.name == standIn.name && each.endpoint == endpoint; });
        providers.push_back(standIn);
        model.setProviders(providers);
        ProviderConnections &connections = *ProviderConnections::of(model);
        connections.selectProvider(standIn.id);
        MCPStoredCredential key;
        key.secret = setup.key.value_or(service.key());
        run(connections.connect(standIn.id, key, true));
        // The program reads the account after the connection; the tools run for its scope once it is known (a key
        // the stand-in refuses connects nothing, and then there is no account to wait for).
        hub = WorkspaceToolHub::of(model);
        if (model.hasClient(standIn.id))
            (void)waitUntil([this] { return hub->accountScope().has_value(); }, std::chrono::seconds(20));
    }

    // A tool caller over the program's hub for the account signed in now, as a screen makes one.
    [[nodiscard]] WorkspaceToolCaller toolCaller() const
    {
        WorkspaceToolHub *workspace = hub;
        const QString scope = workspace->accountScope().value_or(QString());
        return [workspace, scope](QString name, JSONValue::Object arguments) {
            return workspace->callWorkspaceTool(std::move(name), std::move(arguments), scope);
        };
    }

    // The program started with its window shown, as a person past the welcome and the first film's introduction
    // sees it; false when the window is not shown.
    [[nodiscard]] bool showSignedIn()
    {
        program->start();
        if (!QTest::qWaitForWindowExposed(&program->window()))
            return false;
        program->model()->setRequiresWelcome(false);
        program->model()->setShowsFirstFilmIntro(false);
        return true;
    }

    // A second service of the stand-in's, at `path` ("/notes-mcp"), connected by the person with the stand-in's key.
    MCPProvider connectService(const QString &name, const char *path)
    {
        AppModel &model = *program->model();
        QUrl endpoint = service.httpEndpoint();
        endpoint.setPath(QString::fromLatin1(path));
        const MCPProvider provider{QUuid::createUuid(), name, endpoint,
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        auto providers = model.providers();
        providers.push_back(provider);
        model.setProviders(providers);
        MCPStoredCredential key;
        key.secret = service.key();
        run(ProviderConnections::of(model)->connect(provider.id, key, true));
        return provider;
    }

    [[nodiscard]] ProductionReader reader() const { return ProductionReader(toolCaller(), program->environment().bootClock); }

    void steer(const char *path, const QJsonObject &body) const { service.steer(path, body); }
    [[nodiscard]] QJsonObject shown(const char *path) const { return service.shown(path); }

    // The film's story-chat thread, made on first use.
    [[nodiscard]] QString threadOf(const char *film) const
    {
        const JSONValue::Object answer = run(toolCaller()(QStringLiteral("storychat_ensure_thread"),
            JSONValue::Object{{QStringLiteral("storyboard_id"), JSONValue(QString::fromLatin1(film))},
                {QStringLiteral("purpose"), JSONValue(QStringLiteral("conversation"))}}));
        return JSONValue(answer)["thread_id"].plainText().value_or(QString());
    }

    QAService service;
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    std::unique_ptr<Program> program;
    WorkspaceToolHub *hub = nullptr;
};

// The program as main() starts it, on a test environment with the stored configuration: its window shown past the
// welcome and the first-film intro, signed in to the seeded stand-in through the QA variables.
struct StartedProgramOnStandIn {
    // Resets and seeds the stand-in, lets `steer` set the stand-in's knobs, starts the program and returns once the
    // account's four seeded films are listed (a fatal failure otherwise: call it in ASSERT_NO_FATAL_FAILURE).
    // `freshStandIn` false keeps the stand-in as it is (a program started again after the first one ended).
    void start(const std::function<void(QAService &)> &steer = {}, bool freshStandIn = true)
    {
        if (freshStandIn) {
            qa.reset();
            qa.seed();
        }
        if (steer)
            steer(qa);
        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        environment.configurationSource = std::make_shared<StoreConfigurationSource>();
        if (prepare)
            prepare(environment);
        program = std::make_unique<Program>(environment);
        ASSERT_NE(program->model(), nullptr);
        AppModel &model = *program->model();
        QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
        program->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
        model.setRequiresWelcome(false);
        model.setShowsFirstFilmIntro(false);
        StoryChatLists *lists = StoryChatLists::of(model);
        ASSERT_NE(lists, nullptr);
        ASSERT_TRUE(waitUntil([lists] { return lists->storyChatFilms().size() == 4; }, std::chrono::seconds(30)));
    }

    [[nodiscard]] AppModel &model() const { return *program->model(); }
    [[nodiscard]] MainWindow &window() const { return program->window(); }

    // Home again with the open storyboard closed, once the stand-in has heard the last of the program's calls (at
    // most 10 s).
    void closeStoryboardAndSettle()
    {
        ShellRequests::of(model())->requestTool(AppTool::home);
        StoryboardProjects::of(model())->closeStoryboard();
        qsizetype heard = -1;
        for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
            heard = qa.log().size();
            QTest::qWait(250);
        }
    }

    // Changes the test environment before the program is made (a scripted file chooser, ...).
    // The program's file chooser gives `chooser`'s answers and its network trusts the stand-in's test CA (what a
    // person picks is uploaded to the stand-in's https listener): set before `start`, in place of `prepare`.
    void chooseFilesFrom(std::shared_ptr<ScriptedFileChooser> chooser)
    {
        prepare = [this, chooser = std::move(chooser)](AppEnvironment &environment) {
            environment.fileChooser = chooser;
            const QSslConfiguration tls = qa.sslConfigurationTrustingTestCa();
            environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
        };
    }

    std::function<void(AppEnvironment &)> prepare;
    QAService qa;
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    std::unique_ptr<Program> program;
};

// Opens a chip's menu and chooses the enabled row whose title starts with `title`; false (the menu closed again)
// when there is none.
inline bool chooseChipRow(ChipButton *chip, const QString &title)
{
    chip->click();
    for (PopoverMenuRow *row : chip->menuRows()) {
        if (row->text().startsWith(title) && row->isEnabled()) {
            row->click();
            QCoreApplication::processEvents();
            return true;
        }
    }
    chip->setMenuOpen(false);
    return false;
}

} // namespace tessary::test
