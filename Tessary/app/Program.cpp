#include "Tessary/app/Program.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/ui/WindowMetrics.h"
#include "Tessary/app/LaunchPreferences.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/ProgramRelaunch.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/editlab/cli/SymbolSetImages.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/platform/StopSignals.h"
#include "Tessary/films/FilmShell.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/OpenElsewhereQuestion.h"
#include "Tessary/browser/WebTabFactory.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/ChatStreams.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/FileConsentSheet.h"
#include "Tessary/storychat/ProviderSignOut.h"
#include "Tessary/auth/CallbackSchemeRegistrar.h"
#include "Tessary/auth/DesktopBrowserOpener.h"
#include "Tessary/platform/StoreBackend.h"
#include "Tessary/auth/KeychainBackend.h"
#include "Tessary/auth/SystemBrowserWebAuthSession.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/mcp/SiteDomainNetworkWatch.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/platform/AnalyticsQueue.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/SignedFeedUpdater.h"
#include "Tessary/settings/SoftwareUpdateWindow.h"
#include "Tessary/settings/UsageQueue.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Resumptions.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/AfterFirstPaint.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/DialogFileChooser.h"
#include "Tessary/ui/LauncherBadge.h"
#include "Tessary/platform/Notifier.h"
#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/ProcessEnd.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/app/AppTexts.h"
#include "Tessary/app/PaidRoadFollowers.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/rendering/StoryboardBatches.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/connections/Connections.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/directors/AgentProductionReadiness.h"
#include "Tessary/storyboard/ui/production/ProductionFilmCards.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/StudioNarrationAccess.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace tessary {

// The network watch and the periodic check of the site domains, with what they use. The running checks share
// it, so a program that is torn down while a probe is under way leaves them nothing dangling.
struct Program::SiteDomainChecks {
    std::shared_ptr<SiteDomain> siteDomain;
    std::shared_ptr<Sleeper> sleeper;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<SystemNetworkPathSource> pathSource;
    std::unique_ptr<SiteDomainNetworkWatch> watch;
    SiteDomain::Probe probe;
    CancellationSource cancellation;
};

const std::vector<Program::AttachFeature> &Program::featureOrder()
{
    static const std::vector<AttachFeature> order{
        // First: the stores the later features read may be found unreadable and set aside.
        [](AppModel &model) -> QObject * { return KeepingNotices::attach(model); },
        [](AppModel &model) -> QObject * { return ProviderConnections::attach(model); },
        [](AppModel &model) -> QObject * { return CustomServices::attach(model); },
        [](AppModel &model) -> QObject * { return ManagedAccountSignIn::attach(model); },
        [](AppModel &model) -> QObject * { return QAOverride::attach(model); },
        [](AppModel &model) -> QObject * { return DockBadge::attach(model); },
        // The new-storyboard wizard's answers, kept in the defaults.
        [](AppModel &model) -> QObject * { return StoryboardDraft::attach(model); },
        [](AppModel &model) -> QObject * { return StoryboardProjects::attach(model); },
        [](AppModel &model) -> QObject * { return WorkspaceToolHub::attach(model); },
        [](AppModel &model) -> QObject * { return StoryboardEditing::attach(model); },
        [](AppModel &model) -> QObject * { return StoryboardCastEditing::attach(model); },
        [](AppModel &model) -> QObject * { return SceneReferences::attach(model); },
        [](AppModel &model) -> QObject * { return StoryboardRendering::attach(model); },
        [](AppModel &model) -> QObject * { return StoryboardBatches::attach(model); },
        [](AppModel &model) -> QObject * { return StoryboardProduction::attach(model); },
        [](AppModel &model) -> QObject * { return FilmNarrations::attach(model); },
        [](AppModel &model) -> QObject * { return GenerationRuns::attach(model); },
        [](AppModel &model) -> QObject * { return Credits::attach(model); },
        [](AppModel &model) -> QObject * { return AccountSheets::attach(model); },
        [](AppModel &model) -> QObject * { return MusicOperations::attach(model); },
        [](AppModel &model) -> QObject * { return StoryChatLists::attach(model); },
        [](AppModel &model) -> QObject * { return DirectorChanges::attach(model); },
        [](AppModel &model) -> QObject * { return DirectorsHome::attach(model); },
        [](AppModel &model) -> QObject * { return ChatServices::attach(model); },
        [](AppModel &model) -> QObject * { return ServiceTools::attach(model); },
        [](AppModel &model) -> QObject * { return CatalogueService::attach(model); },
        [](AppModel &model) -> QObject * { return Connections::attach(model); },
        [](AppModel &model) -> QObject * { return GeneralChat::ChatStreams::attach(model); },
        [](AppModel &model) -> QObject * { return GeneralChat::ChatFileAccess::attach(model); },
        [](AppModel &model) -> QObject * { return GeneralChat::LocalFileTools::attach(model); },
        [](AppModel &model) -> QObject * { return ChatBrowsers::attach(model); },
        [](AppModel &model) -> QObject * { return LibrarySync::attach(model); },
        [](AppModel &model) -> QObject * { return LibraryActions::attach(model); },
        [](AppModel &model) -> QObject * { return editlab::EditLabFolders::attach(model); },
        [](AppModel &model) -> QObject * { return editlab::EditStudioHandOff::attach(model); },
        [](AppModel &model) -> QObject * { return editlab::EditStudioFilmBridge::attach(model); },
        // The Studio's projects on disk, found through the folders and the film bridge attached just before.
        [](AppModel &model) -> QObject * { return editstudio::StudioProjects::attach(model); },
        [](AppModel &model) -> QObject * { return FilmShell::attach(model); },
        [](AppModel &model) -> QObject * { return ShellRequests::attach(model); },
        // The general chat's state hears the shell's menu commands.
        [](AppModel &model) -> QObject * { return GeneralChat::GeneralChatController::attach(model); },
    };
    return order;
}


namespace {

// A film card of the catalogue made for the production view's film: the film as the card's context takes it, the
// shell's actions of the primary window and the metrics of the window the card goes into.
QWidget *productionFilmCard(AppModel &model, const RootActions *actions, const QString &place,
    const StoryboardProject &project, std::optional<QUrl> finalFilm, const std::vector<StoryboardScene> *scenes,
    QWidget *parent, const StoryboardScene *scene = nullptr)
{
    if (!actions)
        return nullptr;
    StoryChatConversation film;
    film.id = project.id;
    film.project = project;
    FilmCardContext card{film, std::move(finalFilm), scenes, scene};
    WindowMetrics own;
    WindowMetrics *metrics = WindowMetrics::of(parent);
    ViewContext context{&model, *actions, metrics ? *metrics : own, film.id, nullptr, &card};
    return makeView(ViewKind::filmCard, place, context, parent);
}

ProductionFilmCards productionFilmCardsOf(std::function<const RootActions *()> actions)
{
    ProductionFilmCards cards;
    cards.share = [actions](AppModel &model, const StoryboardProject &project, const QUrl &finalFilm, QWidget *parent) {
        return productionFilmCard(model, actions(), QStringLiteral("finalFilmShare"), project, finalFilm, nullptr, parent);
    };
    cards.editTheCut = [actions](AppModel &model, const StoryboardProject &project,
                           const std::vector<StoryboardScene> &scenes, QWidget *parent) {
        return productionFilmCard(model, actions(), QStringLiteral("editTheCut"), project, std::nullopt, &scenes, parent);
    };
    cards.narration = [actions](AppModel &model, const StoryboardProject &project, QWidget *parent) {
        return productionFilmCard(model, actions(), QStringLiteral("narration"), project, std::nullopt, nullptr, parent);
    };
    cards.narrationLane = [actions](AppModel &model, const StoryboardProject &project, const StoryboardScene &scene,
                              QWidget *parent) {
        return productionFilmCard(model, actions(), QStringLiteral("narrationLane"), project, std::nullopt, nullptr,
            parent, &scene);
    };
    cards.showsNarrationLane = [](AppModel &model, const StoryboardProject &project, const StoryboardScene &scene) {
        FilmNarrations *narrations = FilmNarrations::of(model);
        if (!narrations)
            return false;
        return showsSceneNarrationLane(narrations->state(project.id).isEnabled(), scene);
    };
    cards.followNarration = [](AppModel &model, const StoryboardProject &project, QObject *receiver,
                                std::function<void()> changed) {
        if (FilmNarrations *narrations = FilmNarrations::of(model))
            QObject::connect(&narrations->state(project.id), &NarrationState::changed, receiver, std::move(changed));
    };
    return cards;
}

} // namespace

namespace {

// The open storyboard loaded again in place, with its selected scene.
QCoro::Task<> reloadOpenStoryboard(QPointer<StoryboardProjects> projects)
{
    if (!projects || !projects->selectedStoryboardID())
        co_return;
    auto loading = projects->loadStoryboard(*projects->selectedStoryboardID(), projects->selectedStoryboardSceneID(), true);
    co_await loading;
}

// Usage-event properties as the queue takes them: texts, numbers and flags; anything else is left for the queue's
// filter to drop.
QVariantMap usageProperties(const JSONValue::Object &properties)
{
    QVariantMap result;
    for (const auto &[key, value] : properties) {
        if (const std::optional<QString> text = value.asString())
            result.insert(key, *text);
        else if (const std::optional<double> number = value.asNumber())
            result.insert(key, *number);
        else if (const std::optional<bool> flag = value.asBool())
            result.insert(key, *flag);
        else
            result.insert(key, QVariant());
    }
    return result;
}

// Returns on a later turn than the first paint of `window`, on the next turn when it is not shown by then, and when
// it goes.
QCoro::Task<> untilFirstPaintOf(QPointer<QWidget> window)
{
    if (!window)
        co_return;
    Completion<> painted;
    afterFirstPaintOfShownWindow(window, window, [painted]() mutable { painted.complete(); });
    QObject::connect(window, &QObject::destroyed, [painted]() mutable { painted.complete(); });
    co_await painted;
}

} // namespace

Program::Program(AppEnvironment environment)
    : m_environment(std::move(environment))
{
    // In this order: the launch interval (the home screen's first frame ends it), the look with the bundled fonts,
    // the hand-over preferences (with an imported language), and only then the model, so that it reads what was
    // imported.
    PerfSignposts::marks().beginLaunch();
    fillEnvironment();
    installClientTexts();
    // Stickers of the Studio's preview and export are drawn from the interface's own symbol set, as the command
    // line's films are.
    editlab::TitleRenderer::installSymbolImages(std::make_shared<editlab::SymbolSetImages>());
    // A test run keeps the dark appearance instead of following the desktop's.
    installApplicationUi(!m_environment.doNotStartLaunchTasks);
    AppLanguage::setPersistentStore(m_environment.standardDefaults ? m_environment.standardDefaults : m_environment.defaults);
    m_importedPreferences = importLaunchPreferences(m_environment);
    // Nothing the first frame does not need waits on the disk: what the start sets from here on (a first launch's
    // install id, say) is written once that frame is painted. The hand-over's preferences above are written at once,
    // as their file goes.
    holdSettingsWrites();
    buildModel();
    attachFeatures();
    buildShell();
    buildSiteDomainChecks();
}

Program::~Program()
{
    releaseSettingsWrites();
    if (m_siteDomainChecks)
        m_siteDomainChecks->cancellation.cancel();
    AppLanguage::setRelaunchHandler({});
    AppLanguage::setPersistentStore(nullptr);
    // The windows first (they show the model's state), then the model with its features, in reverse order. The
    // signals that tell the program to stop are still heard meanwhile (and change nothing more): a second one, as a
    // logout sends after its first, must not end the process before the Studio's view has kept its project and the
    // stores are written.
    m_controller.reset();
    ScenePaidAction::setAcceptsExpectedCost({});
    AgentProductionReadiness::setBoardReferencesControl({});
    SceneClipTools::setCatalogue({});
    setProductionFilmCards({});
    m_model.reset();
    // The tasks the model and its features cancelled as they went unwind now: a quit runs no event loop again.
    finishPendingResumptions();
    mcp::setClientTextLookup({});
    editlab::TitleRenderer::installSymbolImages(nullptr);
    // Everything that had to be kept is kept: the signals' earlier handling comes back.
    m_stopSignals.reset();
}

void Program::fillEnvironment()
{
    // The model's own constructors (AppEnvironment::standard() and forTests()) fill everything but the services
    // that need the desktop or that only the program decides; those are filled here, and only where empty.
    AppEnvironment &environment = m_environment;
    if (!environment.keychainBackend) {
        // In memory under a test run; the person's keychain (Secret Service) otherwise.
        environment.keychainBackend = environment.effectiveKeychainBackend();
        if (!environment.keychainBackend)
            environment.keychainBackend = systemKeychainBackend();
    }
    // The browser: the desktop's URL handler. The web sign-in: that browser, this user's desktop entry of the
    // callback scheme, and the hand-off receiver that takes the callback from the launch the browser starts.
    if (!environment.browserOpener)
        environment.browserOpener = std::make_shared<DesktopBrowserOpener>();
    // Without a private runtime folder the receiver has no name and never listens: the web sign-in then cannot
    // start, rather than take callbacks over a socket that others could reach.
    m_handoffReceiver = std::make_unique<CallbackHandoffReceiver>(
        callbackHandoffServerName(environment.appInfo.bundleId).value_or(QString()));
    if (!environment.webAuthSession) {
        // The session refers to the opener; sharing ownership keeps the opener alive as long as the session.
        auto opener = environment.browserOpener;
        auto session = std::make_shared<SystemBrowserWebAuthSession>(*opener,
            CallbackSchemeRegistrar::forThisProgram(environment.dataRoot, environment.appInfo.bundleId),
            m_handoffReceiver.get());
        environment.webAuthSession = std::shared_ptr<WebAuthSession>(session.get(), [session, opener](WebAuthSession *) {});
    }
    // The desktop's file dialogs, window-modal over the window in front.
    if (!environment.fileChooser)
        environment.fileChooser = std::make_shared<DialogFileChooser>();
    // Deadlines that must not stretch while the machine sleeps.
    if (!environment.bootClock)
        environment.bootClock = std::shared_ptr<Clock>(&tessary::bootClock(), [](Clock *) {});
    // Linux has no platform store: credits are bought on the service's web checkout.
    if (!environment.storeBackend)
        environment.storeBackend = std::make_shared<NullStore>();
    // Desktop notices through the session bus's notification service; without one they are silently off.
    if (!environment.notifier)
        environment.notifier = std::make_shared<FreedesktopNotifier>(QDBusConnection::sessionBus(),
            QString::fromLatin1(kApplicationName), environment.appInfo.bundleId);
    // Dictation and captions: pocketsphinx with Debian's US English model (a missing model is reported on use).
    if (!environment.transcriber)
        environment.transcriber = std::make_shared<PocketsphinxTranscriber>();
    // Programs started to run on their own: the fresh instance of a language switch, the hand-off card's terminal.
    if (!environment.startDetached)
        environment.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
}

void Program::installClientTexts()
{
    // The MCP client's fixed texts come from the application's own tables in the interface language in use.
    mcp::setClientTextLookup([language = m_environment.interfaceLanguage](const QString &key) -> std::optional<QString> {
        const QString text = applicationText(key, language ? language() : QStringLiteral("en"));
        if (text == key)
            return std::nullopt;
        return text;
    });
    // The Studio engine's texts likewise; its lookup may be asked from worker threads, so it reads the tables
    // and the language through thread-safe functions.
    editlab::EditLabTexts::install([](const QString &key, const QString &language) { return applicationText(key, language); },
        [language = m_environment.interfaceLanguage] { return language ? language() : QStringLiteral("en"); });
}

void Program::buildModel()
{
    try {
        m_model = std::make_unique<AppModel>(m_environment);
    } catch (const AppModelError &error) {
        m_configurationFailure = error.message();
    }
}

void Program::attachFeatures()
{
    if (!m_model)
        return;
    // Attached before the event loop runs, so the launch restore finds the connection hooks in place.
    for (const AttachFeature attach : featureOrder())
        m_features.append(QPointer<QObject>(attach(*m_model)));
    // The hand-off card's terminal starts through the environment's process start, without arguments (the person
    // pastes the command); its Copy goes to the desktop's clipboard.
    if (auto *connections = Connections::of(*m_model)) {
        connections->startDetached = m_environment.startDetached;
        connections->findExecutable = [](const QString &name) { return QStandardPaths::findExecutable(name); };
        connections->clipboardText = [] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            return clipboard ? clipboard->text() : QString();
        };
        connections->setClipboardText = [](const QString &text) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
    }
    // The buy-credits follow-up opens the pricing page of the workspace provider; a deleted account ends in the
    // full sign-out (the deletion has recorded "sign_out" itself).
    if (auto *credits = Credits::of(*m_model)) {
        credits->signOutProvider = [model = QPointer<AppModel>(m_model.get())](const QUuid &providerID) {
            if (model)
                signOutProvider(*model, providerID, false);
        };
        QPointer<StoryboardProduction> production = StoryboardProduction::of(*m_model);
        credits->pricingPageURL = [production]() -> std::optional<QUrl> {
            return production ? production->pricingPageURL() : std::nullopt;
        };
        // Work the video rate probe started anyway is taken in as a run's start answer is: paid for, never lost.
        credits->handleStartedOutput = [runs = QPointer<GenerationRuns>(GenerationRuns::of(*m_model))](
                                           const MCPCallResult &result, const GenerationDraft &asked, const QUuid &providerID) {
            if (runs)
                runs->takeInStartedPriceCheck(result, asked, providerID);
        };
    }
    // A project without an origin of its own comes from the story chat when it is one of its films.
    if (auto *projects = StoryboardProjects::of(*m_model)) {
        projects->isStoryChatFilm = [lists = QPointer<StoryChatLists>(StoryChatLists::of(*m_model))](const QString &id) {
            if (!lists)
                return false;
            const auto &films = lists->storyChatFilms();
            return std::any_of(films.begin(), films.end(),
                [&](const StoryChatConversation &film) { return film.project.id == id; });
        };
    }
    // Scene renders run through the generation runs (quotes, sources, external renders, imports, notices); the
    // balance a price carries goes to the credits, the engine labels come from the open project's engines.
    if (auto *rendering = StoryboardRendering::of(*m_model)) {
        QPointer<Credits> credits = Credits::of(*m_model);
        QPointer<StoryboardProduction> production = StoryboardProduction::of(*m_model);
        if (auto *runs = GenerationRuns::of(*m_model))
            runs->serveStoryboardRendering(*rendering);
        rendering->publishStoryChatBalance = [credits](std::optional<double> balance) {
            if (credits)
                credits->setStoryChatBalance(balance);
        };
        rendering->imageEngineLabel = [production](const QString &id) {
            return production ? production->imageEngineLabel(id) : id;
        };
        rendering->videoEngineLabel = [production](const QString &id) {
            return production ? production->videoEngineLabel(id) : id;
        };
        rendering->projectImageProviderLabel = [production]() -> std::optional<QString> {
            return production ? production->projectImageProviderLabel() : std::nullopt;
        };
    }
    // Uploaded scene media reaches its scene through the generation runs' attach step; a changed scene setting
    // prices the storyboard again through the scene rendering.
    if (auto *editing = StoryboardEditing::of(*m_model)) {
        editing->attachToStoryboard = [runs = QPointer<GenerationRuns>(GenerationRuns::of(*m_model))](GeneratedAsset asset,
                                          StoryboardAttachmentTarget target, QString providerName, QString modelName,
                                          std::optional<QString> externalGenerationID) -> QCoro::Task<bool> {
            if (!runs)
                co_return false;
            auto attaching = runs->attachResult(std::move(asset), std::move(target), std::move(providerName),
                std::move(modelName), std::move(externalGenerationID));
            co_return co_await attaching;
        };
        editing->refreshStoryboardPricing = [rendering = QPointer<StoryboardRendering>(StoryboardRendering::of(*m_model))](
                                                StoryboardMediaType kind) -> QCoro::Task<> {
            if (!rendering)
                co_return;
            auto pricing = rendering->refreshStoryboardPricing(kind);
            co_await pricing;
        };
    }
    // Ready notices of the storyboard polling name the film open in story chat.
    if (auto *projects = StoryboardProjects::of(*m_model)) {
        projects->currentFilmTitle = [lists = QPointer<StoryChatLists>(StoryChatLists::of(*m_model)),
                                         requests = QPointer<ShellRequests>(ShellRequests::of(*m_model))]() -> QString {
            if (!lists || !requests || !requests->currentFilmID())
                return QString();
            for (const StoryChatConversation &film : lists->storyChatFilms()) {
                if (film.id == *requests->currentFilmID())
                    return film.project.title;
            }
            return QString();
        };
    }
    // "Reload Film" and the window's return reload the open storyboard quietly, once it is loaded with scenes.
    if (auto *shell = ShellRequests::of(*m_model)) {
        QPointer<StoryboardProjects> projects = StoryboardProjects::of(*m_model);
        shell->openFilmReloadable = [projects] {
            return projects && projects->selectedStoryboardID()
                && projects->storyboardState().which == StoryboardWorkspaceState::Case::ready
                && !projects->storyboardScenes().empty();
        };
        shell->reloadOpenFilm = [projects]() { return reloadOpenStoryboard(projects); };
    }
    // The final film's soundtrack button asks the music section for its tool and hands it a long film's frames.
    if (auto *runs = GenerationRuns::of(*m_model)) {
        QPointer<MusicOperations> music = MusicOperations::of(*m_model);
        runs->musicRoute = [music]() -> std::optional<MCPTool> { return music ? music->musicRoute() : std::nullopt; };
        runs->makeSoundtrackFromFrames = [music](std::vector<QUrl> frames, QString title,
                                             std::optional<QString> logline) {
            if (music)
                music->makeSoundtrack(frames, title, logline);
        };
    }
    // The general chat's answer streams open their sockets through the chat services (credential renewed first).
    if (auto *streams = GeneralChat::ChatStreams::of(*m_model))
        streams->connect = GeneralChat::chatServicesConnect(ChatServices::of(*m_model));
    // The chat screens' browsers show pages on the web engine; it starts with the first tab, not with the program.
    if (auto *browsers = ChatBrowsers::of(*m_model)) {
        WebTabFactory::Settings web;
        web.storageFolder = QDir(m_environment.dataRoot)
                                .filePath(m_environment.appInfo.bundleId + QStringLiteral("/Browser"));
        web.chooser = m_environment.fileChooser;
        web.version = m_environment.appInfo.version;
        browsers->setTabFactory(std::make_shared<WebTabFactory>(std::move(web)));
        // A mailto: or tel: link of a person's page goes to its application only after the person agreed.
        browsers->confirmOpenElsewhere = &askToOpenElsewhere;
    }
    // The film bridge reads a film's narration settings and sends narration offsets through the film narrations.
    if (auto *bridge = editlab::EditStudioFilmBridge::of(*m_model))
        bridge->setNarrationAccess(std::make_shared<StudioNarrationAccess>(FilmNarrations::of(*m_model)));
    // Giving the chat model the home folder or "/" takes a second question.
    if (auto *files = GeneralChat::ChatFileAccess::of(*m_model))
        files->confirmWideFolder = &GeneralChat::askToGiveWideFolder;
    // The chat model's PDF reading runs the helper program installed beside this one.
    if (auto *tools = GeneralChat::LocalFileTools::of(*m_model)) {
        tools->pdfText = [program = QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QString::fromLatin1(GeneralChat::kPdfTextProgram))](int descriptor) {
            return GeneralChat::pdfTextByHelper(program, descriptor, GeneralChat::kPdfTextTimeout);
        };
    }
    // The director's plan card shows the film's board references switch of the scene review.
    AgentProductionReadiness::setBoardReferencesControl(&makeSceneBoardReferencesToggle);
    // A scene's clip tools offer the catalogue's upscale in its run sheet; an empty catalogue (none read yet, or
    // its read failed before the workspace was there) is read first.
    SceneClipTools::Catalogue clipCatalogue;
    clipCatalogue.toolIDs = [](AppModel &model) -> QCoro::Task<QStringList> {
        QPointer<CatalogueService> catalogue = CatalogueService::of(model);
        if (catalogue && catalogue->catalogTools().empty())
            co_await catalogue->loadCatalogTools();
        QStringList ids;
        if (catalogue) {
            for (const CatalogTool &tool : catalogue->catalogTools())
                ids.append(tool.id);
        }
        co_return ids;
    };
    clipCatalogue.open = [](AppModel &model, const UpscaleRequest &request) {
        if (CatalogueService *catalogue = CatalogueService::of(model))
            catalogue->setShowingToolRun(CatalogueToolRun{request.toolID, request.arguments});
    };
    SceneClipTools::setCatalogue(std::move(clipCatalogue));
    // The production view shows the finished film's share row and the Studio's "Edit the cut" card on its assembly
    // step and the narration card over its Video step, each from its place of the catalogue.
    setProductionFilmCards(productionFilmCardsOf([this]() -> const RootActions * {
        return m_controller ? &m_controller->actions() : nullptr;
    }));
    // A paid action sends the amount the person confirmed only to a workspace whose production tool takes it.
    ScenePaidAction::setAcceptsExpectedCost([hub = QPointer<WorkspaceToolHub>(WorkspaceToolHub::of(*m_model))] {
        return hub && ScenePaidAction::toolsAcceptExpectedCost(hub->workspaceTools());
    });
    // Every paid road's follower, which the road's button, Activity and a launch hand an answer naming work to.
    followPaidRoads(*m_model);
}

std::shared_ptr<AnalyticsQueue> Program::makeUsageQueue() const
{
    if (!m_model)
        return noAnalyticsQueue();
    UsageQueue::Services queue;
    queue.defaults = (m_environment.standardDefaults ? m_environment.standardDefaults : m_environment.defaults).get();
    if (!queue.defaults)
        return noAnalyticsQueue();
    queue.filePath = m_environment.cacheFolder() + QStringLiteral("/analytics/queue.json");
    queue.appVersion = m_environment.appInfo.version.isEmpty() ? QStringLiteral("0") : m_environment.appInfo.version;
    queue.appBuild = m_environment.appInfo.build.isEmpty() ? QStringLiteral("0") : m_environment.appInfo.build;
    queue.sender = [services = QPointer<ChatServices>(ChatServices::of(*m_model))](
                       JSONValue::Object batch) -> QCoro::Task<> {
        if (!services)
            throw MCPClientError::invalidResponse();
        co_await services->sendAppEvent(std::move(batch));
    };
    queue.accountScope = [hub = QPointer<WorkspaceToolHub>(WorkspaceToolHub::of(*m_model))]() -> std::optional<QString> {
        return hub ? hub->accountScope() : std::nullopt;
    };
    return std::make_shared<UsageQueue>(std::move(queue));
}

std::unique_ptr<SignedFeedUpdater> Program::makeUpdater()
{
    SignedFeedUpdater::Services updates;
    updates.values = updaterBuildValues();
    updates.currentBuild = m_environment.appInfo.build.isEmpty() ? QStringLiteral("0") : m_environment.appInfo.build;
    updates.currentVersion = m_environment.appInfo.version;
    updates.makeNetworkAccess = m_environment.makeNetworkAccess;
    updates.rewriteFeed = [site = m_environment.siteDomain](const QUrl &url) { return site ? site->rewrite(url) : url; };
    updates.workFolder = m_environment.cacheFolder() + QStringLiteral("/updates");
    updates.downloadsFolder = m_environment.downloadsFolder;
    updates.showInFolder = [](const QString &path) {
        showInFolder(path, QDBusConnection::sessionBus(), [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    // The update window: one at a time, over the main window, made when a check starts.
    updates.present = [this] {
        SoftwareUpdateWindow *window = updateWindow();
        if (!window) {
            QWidget *parent = m_controller ? &m_controller->primaryWindow() : nullptr;
            window = new SoftwareUpdateWindow(m_updater.get(), m_model.get(), parent);
            window->setAttribute(Qt::WA_DeleteOnClose);
            m_updateWindow = window;
        }
        window->show();
        window->raise();
        window->activateWindow();
    };
    return SignedFeedUpdater::create(std::move(updates));
}

SoftwareUpdateWindow *Program::updateWindow() const
{
    return qobject_cast<SoftwareUpdateWindow *>(m_updateWindow.data());
}

void Program::buildShell()
{
    ShellServices services;
    services.sleeper = m_environment.sleeper;
    services.analytics = makeUsageQueue();
    if (m_model) {
        // Generation runs and credits record their usage events to the same queue.
        const std::weak_ptr<AnalyticsQueue> queue = services.analytics;
        GenerationRuns::of(*m_model)->recordEvent = [queue](const QString &event, const JSONValue::Object &properties) {
            if (const std::shared_ptr<AnalyticsQueue> analytics = queue.lock())
                analytics->record(event, usageProperties(properties));
        };
        Credits::of(*m_model)->recordEvent = [queue](const QString &event) {
            if (const std::shared_ptr<AnalyticsQueue> analytics = queue.lock())
                analytics->record(event, {});
        };
        if (auto *chat = GeneralChat::GeneralChatController::of(*m_model)) {
            chat->recordEvent = [queue](const QString &event, const QVariantMap &properties) {
                if (const std::shared_ptr<AnalyticsQueue> analytics = queue.lock())
                    analytics->record(event, properties);
            };
        }
    }
    services.checkBalanceWatch = [](AppModel &model) {
        if (auto *credits = Credits::of(model))
            credits->checkBalanceWatch();
    };
    // "Check for Updates…" only in a build that names the update key and feed.
    m_updater = makeUpdater();
    services.commands.updater = m_updater.get();
    m_controller = std::make_unique<AppController>(m_model.get(), std::move(services));
    MainWindow &window = m_controller->primaryWindow();
    // A later launch without callback addresses brings a main window forward instead of starting a second program;
    // once a quit is under way none is taken, and a later launch waits for this program to end.
    QObject::connect(m_handoffReceiver.get(), &CallbackHandoffReceiver::activationRequested, m_controller.get(),
        [controller = m_controller.get()] { controller->openMainWindow(); });
    QObject::connect(m_controller.get(), &AppController::quitUnderWayChanged, m_handoffReceiver.get(),
        &CallbackHandoffReceiver::setClosing);
    // A language switch restarts the program; the new instance takes over the single-instance socket.
    AppLanguage::setRelaunchHandler([receiver = m_handoffReceiver.get(), controller = m_controller.get(),
                                        start = m_environment.startDetached](std::function<void()> onFailure) {
        relaunchProgram(RelaunchServices{receiver, start, [controller] { controller->requestQuit(); }}, onFailure);
    });
    if (!m_model) {
        window.setStatusText(m_configurationFailure);
        return;
    }

    AppModel &model = *m_model;
    // The launch restore asks the service for nothing before the first window has painted.
    model.hooks().untilFirstPaint = [window = QPointer<QWidget>(&window)] { return untilFirstPaintOf(window); };
    // Unseen work shows on the launcher icon; each main window's root clears it when the window comes forward.
    DockBadge &badge = *DockBadge::of(model);
    new LauncherBadge(badge, m_environment.appInfo.bundleId + QStringLiteral(".desktop"), QDBusConnection::sessionBus(),
        &badge);

    // A clicked notice brings a main window forward.
    QObject::connect(GenerationRuns::of(model), &GenerationRuns::noticeActivated, m_controller.get(),
        [controller = m_controller.get()] { controller->openMainWindow(); });
    // A finished-media notice opens its asset in the main window it brought forward.
    QObject::connect(GenerationRuns::of(model), &GenerationRuns::openAsset, m_controller.get(),
        [controller = m_controller.get()](const QString &assetID) {
            controller->openMainWindow();
            for (MainWindow *window : controller->mainWindows()) {
                if (window->isVisible()) {
                    window->root().openNotifiedAsset(assetID);
                    return;
                }
            }
        });

    // The welcome's language check restarts through the same road.
    ProviderConnections &welcome = *ProviderConnections::of(model);
    welcome.languageOverride = [] { return AppLanguage::chosen(); };
    welcome.launchLanguage = [] { return AppLanguage::launchLanguage(); };
    welcome.relaunch = [](std::function<void()> onFailure) { AppLanguage::relaunch(std::move(onFailure)); };

    // Until the root view exists, the status line shows the selected provider's connection.
    ProviderConnections &connections = *ProviderConnections::of(model);
    const auto update = [&window, &connections] { window.setStatusText(connections.statusLine()); };
    QObject::connect(&model, &AppModel::connectionStatusChanged, &window, update);
    QObject::connect(&model, &AppModel::providersChanged, &window, update);
    update();
}

void Program::buildSiteDomainChecks()
{
    if (!m_environment.siteDomain || !m_environment.sleeper || !m_environment.makeNetworkAccess)
        return;
    auto checks = std::make_shared<SiteDomainChecks>();
    checks->siteDomain = m_environment.siteDomain;
    checks->sleeper = m_environment.sleeper;
    checks->network.reset(m_environment.makeNetworkAccess(nullptr));
    QPointer<QNetworkAccessManager> network(checks->network.get());
    checks->probe = [network](QString domain) { return SiteDomain::probe(std::move(domain), network.data()); };
    checks->pathSource = std::make_unique<SystemNetworkPathSource>();
    checks->watch = std::make_unique<SiteDomainNetworkWatch>(*checks->siteDomain, *checks->pathSource, checks->probe);
    m_siteDomainChecks = std::move(checks);
}

SiteDomainNetworkWatch *Program::siteDomainWatch() const
{
    return m_siteDomainChecks ? m_siteDomainChecks->watch.get() : nullptr;
}

void Program::startSiteDomainChecks()
{
    if (m_siteDomainChecksRunning || !m_siteDomainChecks)
        return;
    m_siteDomainChecksRunning = true;
    // After the first paint (the network watch loads the system's network-state plugin); a program that goes
    // before it, and its controller with it, starts none. Each task holds the checks until it ends; named locals
    // keep temporaries out of the awaits.
    afterFirstPaint(&window(), m_controller.get(), [checks = m_siteDomainChecks] {
        [](std::shared_ptr<SiteDomainChecks> checks) -> QCoro::Task<> {
            const CancellationToken token = checks->cancellation.token();
            auto watching = checks->watch->run(token);
            co_await watching;
        }(checks);
        [](std::shared_ptr<SiteDomainChecks> checks) -> QCoro::Task<> {
            const CancellationToken token = checks->cancellation.token();
            auto checking = runSiteDomainPeriodicCheck(*checks->siteDomain, checks->probe, *checks->sleeper, token);
            co_await checking;
        }(checks);
    });
}

void Program::holdSettingsWrites()
{
    m_settingsWritesHeld = true;
    if (m_environment.defaults)
        m_environment.defaults->holdWrites();
    if (m_environment.standardDefaults && m_environment.standardDefaults != m_environment.defaults)
        m_environment.standardDefaults->holdWrites();
}

void Program::releaseSettingsWrites()
{
    if (!std::exchange(m_settingsWritesHeld, false))
        return;
    if (m_environment.defaults)
        m_environment.defaults->releaseWrites();
    if (m_environment.standardDefaults && m_environment.standardDefaults != m_environment.defaults)
        m_environment.standardDefaults->releaseWrites();
}

void Program::start()
{
    // Told to stop from the first moment another program can see this one (its hand-off socket): the stop is heard.
    if (!m_stopSignals)
        m_stopSignals = std::make_unique<StopSignalWatch>([controller = QPointer<AppController>(m_controller.get())] {
            if (controller)
                controller->stopNow();
        });
    (void)m_handoffReceiver->listen();
    // The launch is the first usage event (held while the consent question is open).
    if (auto *usage = dynamic_cast<UsageQueue *>(m_controller->analytics().get()))
        usage->recordLaunch();
    m_controller->start();
    // The held settings are written on a turn after the first paint (on the next turn when no window is shown).
    afterFirstPaintOfShownWindow(&window(), m_controller.get(), [this] { releaseSettingsWrites(); });
    // Scratch files of Studio renders that were killed with the program go, off the main thread, and with each the
    // partial film its note names, wherever the film was going.
    QThreadPool::globalInstance()->start([] { editlab::removeStaleRenderScratch(editlab::renderScratchRoot()); });
    // The checks probe the real site: a test run (which starts no launch tasks) leaves them built but idle.
    if (!m_environment.doNotStartLaunchTasks)
        startSiteDomainChecks();
    if (!m_model)
        return;
    if (KeepingNotices *keeping = KeepingNotices::of(*m_model))
        keeping->checkFoldersWritable();
    // The test-server override, once at start (it does nothing without the QA variables).
    if (QPointer<QAOverride> qaOverride = QAOverride::of(*m_model)) {
        [](QPointer<QAOverride> target) -> QCoro::Task<> {
            if (target)
                co_await target->applyTestServiceOverride();
        }(qaOverride);
    }
}

MainWindow &Program::window() const
{
    return m_controller->primaryWindow();
}

int Program::run()
{
    start();
    return QApplication::exec();
}

int Program::stoppedBy() const
{
    return m_stopSignals ? m_stopSignals->firstSignal() : 0;
}

int runProgramToItsEnd(AppEnvironment environment)
{
    // The program first (its windows and features), then the shared caches it used, while the application still
    // runs what their going leaves.
    const int status = [&] {
        Program program(std::move(environment));
        const int exited = program.run();
        const int ran = exitStatusAfter(program.stoppedBy(), exited);
        endProcessWithin(kProgramEndBound, ran);
        return ran;
    }();
    releaseApplicationObjects();
    return status;
}

} // namespace tessary
