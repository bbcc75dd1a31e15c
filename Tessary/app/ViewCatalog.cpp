#include "Tessary/app/RootBanners.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/ViewCatalog.h"

#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/PlaceUnavailableView.h"

#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/WebCreditsSheet.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/chat/screen/ChatClientTools.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/ui/DictationRecorder.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/chat/ui/FileConsentSheet.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/films/FinalFilmRules.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/directors/FirstFilmIntro.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editstudio/projects/StudioStartRules.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editstudio/studio/EditStudioKeys.h"
#include "Tessary/films/FilmPicker.h"
#include "Tessary/films/FilmRenaming.h"
#include "Tessary/films/RenameFilmSheet.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/library/ui/GenerationFrameServices.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/storychat/workspace/StoryChatBriefHandOver.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"
#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/generation/runs/GenerationSettingsView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ModelAccessGate.h"
#include "Tessary/browser/ModelBrowserModeChip.h"
#include "Tessary/browser/BrowserConsentSheets.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowserPanel.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/narration/NarrationSetupSheet.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/settings/AccountSheetViews.h"
#include "Tessary/settings/SettingsPages.h"
#include "Tessary/settings/SpendingViews.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/CatalogVoiceField.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/tools/connections/ConnectionHandoffCard.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/tools/connections/Connections.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDBusConnection>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <QPointer>
#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWidget>

namespace tessary {

namespace {

ViewSlot viewSlot(ViewKind kind, const char *id, const char *symbol, const char *title, const char *subtitle,
    ViewFactory factory)
{
    return ViewSlot{kind, QString::fromUtf8(id), QString::fromUtf8(symbol), QString::fromUtf8(title),
        QString::fromUtf8(subtitle), std::move(factory)};
}

// A place whose view needs the program's model, or what its caller gives it (a card's message, a sheet's piece).
// Without them a place of the window itself (a screen, sheet, tab, the film, the chat window) says it cannot open
// and why; a card, banner, panel or item of the top bar shows nothing.
ViewSlot placeSlot(ViewKind kind, const char *id, const char *symbol, const char *title, const char *subtitle)
{
    ViewSlot slot = viewSlot(kind, id, symbol, title, subtitle, {});
    slot.factory = [kind, symbol = slot.symbol, title = slot.title](ViewContext &context, QWidget *parent) -> QWidget * {
        switch (kind) {
        case ViewKind::chatCard:
        case ViewKind::filmCard:
        case ViewKind::panel:
        case ViewKind::banner:
        case ViewKind::topBarItem:
        case ViewKind::firstFilmIntro:
        case ViewKind::palette:
            return nullptr;
        default:
            break;
        }
        return new PlaceUnavailableView(symbol, title,
            context.model ? PlaceUnavailableView::Reason::nothingToShow : PlaceUnavailableView::Reason::settingsUnreadable,
            parent);
    };
    return slot;
}

// The Access chip over the stores its settings live in: the browser's and the files' modes in the standard store,
// the services' mode in the model's own.
ModelBrowserModeChip *modelAccessChip(AppModel &model, QWidget *parent)
{
    const AppEnvironment &environment = model.environment();
    auto *chip = new ModelBrowserModeChip(environment.standardDefaults ? environment.standardDefaults : environment.defaults,
        environment.defaults, GeneralChat::ChatFileAccess::of(model), parent);
    // An answer in a consent sheet may change the browser's mode.
    if (ChatBrowsers *browsers = ChatBrowsers::of(model))
        QObject::connect(browsers, &ChatBrowsers::questionsChanged, chip, &ModelBrowserModeChip::refresh);
    return chip;
}

AssetViewerServices programViewerServices(AppModel &model);

// What the general chat's thread reaches in the program: the answers' prompt blocks, the generation frames, the
// asset viewer over the chat screen (the window's piece sheet without it), the local copy and preview of a picture, the file actions and drags of the
// library, the cards under messages from this catalogue, and the report sheet.
GeneralChat::ChatThreadServices chatThreadServices(ViewContext &context)
{
    GeneralChat::ChatThreadServices services;
    AppModel *model = context.model;
    if (!model)
        return services;
    const QPointer<AppModel> owner(model);
    services.markdown = promptBlockServices(*model);
    services.frameServices = [owner](std::function<void(const GeneratedAsset &)> open, std::function<void()> retry) {
        return owner ? generationFrameServices(*owner, std::move(open), std::move(retry))
                     : GeneralChat::ChatGenerationFrameServices{};
    };
    services.openAsset = context.actions.openAsset;
    // The chat's pieces open in the viewer over the chat screen, as pieces of a chat.
    services.makeViewer = [owner](QWidget *parent, std::function<void()> closed) -> GeneralChat::ChatPieceViewer {
        if (!owner)
            return {};
        auto *viewer = new AssetViewer(programViewerServices(*owner), AssetViewer::Options{QStringLiteral("Chat"), true}, parent);
        QObject::connect(viewer, &AssetViewer::closed, viewer, std::move(closed));
        const QPointer<AssetViewer> held(viewer);
        return {viewer,
            [held](std::vector<GeneratedAsset> assets) {
                if (held)
                    held->setAssets(std::move(assets));
            },
            [held](const GeneratedAsset &asset) {
                if (held)
                    held->setCurrent(asset);
            }};
    };
    services.goHome = [openTool = context.actions.openTool] {
        if (openTool)
            openTool(AppTool::home);
    };
    services.localFile = [](GeneratedAsset asset) -> QCoro::Task<QString> {
        const QUrl file = co_await localMediaFile(std::move(asset));
        co_return file.toLocalFile();
    };
    services.preview = [](const QString &path, QWidget *over) { MediaPreviewDialog::show(path, over); };
    services.fileActions = [owner](QMenu *menu, const GeneratedAsset &asset) {
        if (owner)
            addAssetFileActions(menu, asset, AssetActionServices::of(*owner));
    };
    services.beginDrag = [](QWidget *source, const GeneratedAsset &asset) { return beginAssetDrag(source, asset); };
    // The cards are made by their places, with the window's actions and metrics the chat's view lives under.
    const RootActions *actions = &context.actions;
    WindowMetrics *metrics = &context.metrics;
    services.makeCard = [owner, actions, metrics](const QString &kind, const QString &chatID,
                            const GeneralChat::Message &message, std::function<QCoro::Task<>()> refresh,
                            QWidget *parent) -> QWidget * {
        if (!owner)
            return nullptr;
        const ChatCardContext card{message, std::move(refresh)};
        ViewContext cardContext{owner.data(), *actions, *metrics, chatID, &card};
        return makeView(ViewKind::chatCard, kind, cardContext, parent);
    };
    services.makePanel = [owner, actions, metrics](const QString &id, QObject *screen, QWidget *parent) -> QWidget * {
        if (!owner)
            return nullptr;
        ViewContext panelContext{owner.data(), *actions, *metrics};
        panelContext.screen = screen;
        return makeView(ViewKind::panel, id, panelContext, parent);
    };
    services.canReport = [owner] {
        const Credits *credits = owner ? Credits::of(*owner) : nullptr;
        return credits && credits->canReportContent();
    };
    services.report = [owner](const QString &messageID) {
        if (AccountSheets *sheets = owner ? AccountSheets::of(*owner) : nullptr)
            sheets->setReportTarget(ReportTarget{ReportTarget::Kind::message, messageID});
    };
    services.buyCredits = [owner] {
        if (Credits *credits = owner ? Credits::of(*owner) : nullptr)
            credits->showBuyCredits();
    };
    services.openSpendingLimit = [owner] {
        if (owner)
            owner->openSettingsWindow(QStringLiteral("spending"));
    };
    services.localized = [owner](const QString &key) { return owner ? owner->localized(key) : key; };
    services.language = [language = model->environment().interfaceLanguage] {
        return language ? language() : QStringLiteral("en");
    };
    // The composer: pictures from the program's file panels, the chat model's file access and its settings.
    services.composer.fileChooser = model->environment().fileChooser;
    services.composer.makeAccessChip = [owner](QWidget *parent) -> QWidget * {
        return owner ? modelAccessChip(*owner, parent) : nullptr;
    };
    // Dictation through the program's transcriber, one recorder for this chat view.
    auto recorder = std::make_shared<GeneralChat::DictationRecorder>(model->environment().transcriber);
    services.composer.dictationUnavailable = [recorder] { return recorder->unavailable(); };
    services.composer.dictate = [recorder]() -> QCoro::Task<QString> { co_return co_await recorder->dictate(); };
    services.composer.stopDictation = [recorder] { recorder->stop(); };
    // The proposal card weighs its price against the balance and the spend rules; the script card makes and opens
    // films through the films list.
    services.cards.balance = [owner]() -> std::optional<double> {
        const Credits *credits = owner ? Credits::of(*owner) : nullptr;
        return credits ? credits->storyChatBalance() : std::nullopt;
    };
    services.cards.spendRuleAllows = [owner](bool video, double price) {
        Credits *credits = owner ? Credits::of(*owner) : nullptr;
        return credits && credits->goesOnWithoutAsking(video ? SpendKind::video : SpendKind::image, price);
    };
    services.cards.refreshFilms = [owner]() -> QCoro::Task<> {
        if (StoryChatLists *lists = owner ? StoryChatLists::of(*owner) : nullptr)
            co_await lists->loadStoryChatFilms(false);
    };
    services.cards.openFilm = [owner, openFilm = context.actions.openFilm](const QString &storyboardID) {
        StoryChatLists *lists = owner ? StoryChatLists::of(*owner) : nullptr;
        if (!lists || !openFilm)
            return;
        for (const StoryChatConversation &film : lists->storyChatFilms()) {
            if (film.project.id == storyboardID || film.id == storyboardID) {
                openFilm(film);
                return;
            }
        }
        // A film the list does not hold yet: the root makes sure of its thread, reads the list again and opens it.
        if (ShellRequests *requests = ShellRequests::of(*owner)) {
            StoryboardProject project;
            project.id = storyboardID;
            requests->setProjectViewRequest(ProjectViewRequest{ProjectView::director, std::move(project)});
        }
    };
    return services;
}

// Marks the home screen's first frame each time the view it watches comes on screen (the marks act once).
class HomeFirstFrameMark final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            PerfSignposts::marks().homeFirstFrame();
        return QObject::eventFilter(watched, event);
    }
};

// The home screen; shown, it marks the launch's end.
ViewSlot homeScreen()
{
    ViewSlot slot = placeSlot(ViewKind::screen, "home", "house", "Home", "Everything you can make, and a chat");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        QWidget *view = context.model ? new HomeView(*context.model, context.actions.openTool, parent, context.actions.openFilm)
                                      : base(context, parent);
        view->installEventFilter(new HomeFirstFrameMark(view));
        return view;
    };
    return slot;
}

// My work: the library screen; a piece opens in the asset viewer over it. Without a model (no configuration could be
// read) the place says it cannot open.
ViewSlot libraryScreenSlot()
{
    ViewSlot slot = placeSlot(ViewKind::screen, "library", "rectangle.stack.fill", "My work", "Everything you have made");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return base(context, parent);
        LibraryScreen::Services services{context.actions.openAsset, {}, {}, {}, {}};
        // Its pieces open in the viewer over the screen; Escape there first clears the screen's selection.
        const QPointer<AppModel> owner(context.model);
        services.makeViewer = [owner](QWidget *parent) -> AssetViewer * {
            if (!owner)
                return nullptr;
            AssetViewerServices viewing = programViewerServices(*owner);
            auto *screen = qobject_cast<LibraryScreen *>(parent);
            viewing.takeEscape = [screen = QPointer<LibraryScreen>(screen)] {
                if (!screen || screen->state().selection().isEmpty())
                    return false;
                screen->state().clearSelection();
                return true;
            };
            return new AssetViewer(std::move(viewing), AssetViewer::Options{QStringLiteral("My work"), false}, parent);
        };
        return new LibraryScreen(*context.model, std::move(services), parent);
    };
    return slot;
}

// The piece of work's detail sheet over `over`: its preview beside its prompt, facts, Download, Reuse prompt and its
// source; its close (the button, Escape, Reuse prompt) closes the sheet.
void showAssetDetails(AppModel &model, const GeneratedAsset &asset, QWidget *over)
{
    AssetDetailServices services = AssetDetailServices::of(model);
    auto shown = std::make_shared<QPointer<AssetDetailView>>();
    services.close = [shown] {
        if (*shown) {
            if (auto *dialog = qobject_cast<QDialog *>((*shown)->window()))
                dialog->reject();
        }
    };
    auto *view = new AssetDetailView(asset, std::move(services));
    *shown = view;
    auto *sheet = new SheetDialog(over ? over->window() : nullptr, view);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->resize(view->sizeHint());
    sheet->open();
}

AssetViewerServices programViewerServices(AppModel &model)
{
    AssetViewerServices services = AssetViewerServices::of(model);
    const QPointer<AppModel> owner(&model);
    const auto catalogue = [owner]() -> CatalogueService * { return owner ? CatalogueService::of(*owner) : nullptr; };
    services.upscaleRequest = [catalogue](const GeneratedAsset &asset) -> std::optional<UpscaleRequest> {
        const CatalogueService *held = catalogue();
        if (!held)
            return std::nullopt;
        QStringList ids;
        for (const CatalogTool &tool : held->catalogTools())
            ids.append(tool.id);
        return upscaleRequest(asset, ids);
    };
    services.quoteUpscale = [catalogue](UpscaleRequest request) -> QCoro::Task<std::optional<double>> {
        CatalogueService *held = catalogue();
        if (!held)
            co_return std::nullopt;
        const ToolQuote quote = co_await held->quoteTool(request.toolID, request.arguments);
        co_return quote.credits;
    };
    services.openUpscale = [catalogue](const UpscaleRequest &request) {
        if (CatalogueService *held = catalogue())
            held->setShowingToolRun(CatalogueToolRun{request.toolID, request.arguments, false});
    };
    services.quickLook = [](const GeneratedAsset &asset, QWidget *over) {
        if (const std::optional<QUrl> file = existingLocalMediaFile(asset)) {
            MediaPreviewDialog::show(file->toLocalFile(), over);
            return;
        }
        // Fetched into the media cache first; a failed fetch opens nothing.
        [](GeneratedAsset piece, QPointer<QWidget> where) -> QCoro::Task<> {
            try {
                const QUrl file = co_await localMediaFile(std::move(piece));
                if (where)
                    MediaPreviewDialog::show(file.toLocalFile(), where);
            } catch (...) {
            }
        }(asset, over);
    };
    services.showDetails = [owner](const GeneratedAsset &asset, QWidget *over) {
        if (owner)
            showAssetDetails(*owner, asset, over);
    };
    return services;
}

// The pieces of My work as its grid lists them by default, newest first, without hidden ones.
std::vector<GeneratedAsset> viewerLibraryList(AppModel &model)
{
    GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return {};
    std::vector<GeneratedAsset> assets = runs->libraryAssets();
    const QSet<QString> &hidden = model.library().hiddenAssetKeys();
    std::erase_if(assets, [&hidden](const GeneratedAsset &asset) { return hidden.contains(assetKey(asset)); });
    std::stable_sort(assets.begin(), assets.end(),
        [](const GeneratedAsset &a, const GeneratedAsset &b) { return a.createdAt > b.createdAt; });
    return assets;
}

// One piece of work in the asset viewer over the pieces of My work: Back, Escape and the last removal close it and
// lower the root's shown piece. Without a model or a piece the place says it cannot open.
ViewSlot assetDetailSheet()
{
    ViewSlot slot = placeSlot(ViewKind::sheet, "assetDetail", "photo", "Piece of work", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model || !context.asset)
            return base(context, parent);
        AppModel &model = *context.model;
        auto *viewer = new AssetViewer(programViewerServices(model), AssetViewer::Options{}, parent);
        viewer->setAssets(viewerLibraryList(model));
        viewer->setCurrent(*context.asset);
        QObject::connect(&model.library(), &LibraryState::changed, viewer, [viewer, held = QPointer<AppModel>(&model)] {
            if (held)
                viewer->setAssets(viewerLibraryList(*held));
        });
        // Its close is the sheet's: the dialog it sits in goes, and the binding lowers the piece shown.
        QObject::connect(viewer, &AssetViewer::closed, viewer, [viewer] {
            if (auto *dialog = qobject_cast<QDialog *>(viewer->window()))
                dialog->reject();
        });
        return viewer;
    };
    return slot;
}

// The first-film introduction over the main window: "Make your first film" goes to the films destination; the end
// or "Not now" lowers the model's flag, which removes it.
ViewSlot firstFilmIntroSlot()
{
    return viewSlot(ViewKind::firstFilmIntro, "firstFilmIntro", "film", "Your first film", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            if (!context.model)
                return nullptr;
            QPointer<AppModel> model(context.model);
            return new FirstFilmIntro(
                context.model->configuration().ui.welcomeReel,
                [model] {
                    if (ShellRequests *shell = model ? ShellRequests::of(*model) : nullptr)
                        shell->requestTool(AppTool::films);
                },
                [model] {
                    if (model)
                        model->setShowsFirstFilmIntro(false);
                },
                FirstFilmIntro::Phase::typing, context.model->environment().sleeper, parent);
        });
}

// A settings tab whose page works on the model: without one the tab says it cannot open.
ViewSlot settingsTabSlot(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(ViewContext &context, AppModel &model, QWidget *parent)> make)
{
    ViewSlot slot = placeSlot(ViewKind::settingsTab, id, symbol, title, "");
    slot.factory = [base = slot.factory, make = std::move(make)](ViewContext &context, QWidget *parent) -> QWidget * {
        QWidget *view = context.model ? make(context, *context.model, parent) : nullptr;
        return view ? view : base(context, parent);
    };
    return slot;
}

// General: the language and browser rows, the generation settings, usage statistics and the configuration refresh.
ViewSlot generalSettingsTab()
{
    return settingsTabSlot("general", "gearshape", "General",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            GeneralSettingsView::Consent consent{context.actions.usageSharing, context.actions.setUsageConsent};
            auto *view = new GeneralSettingsView(model, std::move(consent), parent);
            // The chat model's access chip beside its browser's explanation.
            if (ModelBrowserRow *row = view->modelBrowserRow())
                row->setModeChip(modelAccessChip(model, row));
            return view;
        });
}

// Account: who is signed in, the balance, buying credits, the spending controls and the deletion entry, which
// asks for the deletion sheet over the main window.
ViewSlot accountSettingsTab()
{
    return settingsTabSlot("account", "person.crop.circle", "Account",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            auto *view = new AccountSettingsView(model, parent);
            QObject::connect(view, &AccountSettingsView::deleteAccountRequested, view, [owner = QPointer<AppModel>(&model)] {
                if (AccountSheets *sheets = owner ? AccountSheets::of(*owner) : nullptr)
                    sheets->setShowingDeleteAccount(true);
            });
            return view;
        });
}

// Spending: the account's credit movements, page by page.
ViewSlot spendingSettingsTab()
{
    return settingsTabSlot("spending", "creditcard", "Spending",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return new SpendingHistoryView(model, parent);
        });
}

// Notifications: the four switches the notices read, and whether the desktop has a notification service.
ViewSlot notificationSettingsTab()
{
    return settingsTabSlot("notifications", "bell.badge", "Notifications",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return new NotificationSettingsView(model.environment().defaults, QDBusConnection::sessionBus(), parent);
        });
}

// Defaults: the engine Create starts on per kind, and the downloads folder.
ViewSlot defaultsSettingsTab()
{
    return settingsTabSlot("defaults", "slider.horizontal.3", "Defaults",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            const AppEnvironment &environment = model.environment();
            const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
            const QPointer<AppModel> owner(&model);
            DefaultsSettingsView::Services services;
            services.choices = [runs](CreationKind kind) {
                return runs ? runs->modelChoices(kind) : std::vector<ModelChoice>{};
            };
            services.title = [owner](CreationKind kind) {
                const AppTool tool = kind == CreationKind::image ? AppTool::image
                    : kind == CreationKind::video                ? AppTool::video
                                                                 : AppTool::music;
                return appToolTitle(tool, owner.data());
            };
            services.text = [owner](const char *key) {
                return owner ? owner->localized(QString::fromUtf8(key)) : QString::fromUtf8(key);
            };
            services.engines = environment.defaults;
            services.folders = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
            services.fileChooser = environment.fileChooser;
            const QString folder = services.folders ? AssetFileActions::downloadsFolder(*services.folders) : QString();
            return new DefaultsSettingsView(std::move(services), folder, parent);
        });
}

// The Activity destination: what runs, what waits and the latest update.
ViewSlot activityScreen()
{
    ViewSlot slot = placeSlot(ViewKind::screen, "activity", "clock.arrow.circlepath", "Activity",
        "What is running and what finished");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        return context.model ? new ActivityView(*context.model, parent) : base(context, parent);
    };
    return slot;
}

// The rail of the main window: the create tools section (the root keeps its highlight) over the films block. A
// chosen film opens through the shell; "All films…" shows the picker.
ViewSlot startSidePanel()
{
    return viewSlot(ViewKind::sidebar, "sidebar", "sidebar.left", "Sidebar", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            auto *tools = new CreateToolsSection(context.model, context.actions.openTool, &context.metrics);
            FilmListSection::Actions actions{context.actions.openFilm, context.actions.showFilmPicker};
            return new StartSidePanel(context.model, &context.metrics, tools, StartSidePanel::Options{},
                std::move(actions), parent);
        });
}

// The film screen: the workspace frame with its state, given the root's brief and its ways back.
ViewSlot filmWorkspaceSlot()
{
    ViewSlot slot = placeSlot(ViewKind::filmWorkspace, "film", "film", "Film", "");
    slot.factory = [fallback = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return fallback(context, parent);
        const RootActions &actions = context.actions;
        StoryChatWorkspaceInputs inputs;
        inputs.brief = actions.storyChatBrief ? actions.storyChatBrief() : std::nullopt;
        inputs.onBriefConsumed = actions.briefConsumed;
        inputs.onNewFilm = actions.startNewFilm;
        inputs.onBrowseFilms = actions.browseFilms;
        inputs.openAsset = actions.openAsset;
        // The board stage draws the film's world board.
        inputs.makeFilmBoard = [model = QPointer<AppModel>(context.model)](const QString &storyboardID,
                                   QWidget *parent) -> QWidget * {
            return model ? new FilmBoardView(*model, storyboardID, parent) : nullptr;
        };
        auto *state = new StoryChatWorkspaceState(*context.model, std::move(inputs));
        // The model's reconnect of the workspace provider (the library's), for the outage banner's Retry.
        state->steps().reconnectWorkspace = [model = QPointer<AppModel>(context.model)]() -> QCoro::Task<> {
            if (LibraryActions *library = model ? LibraryActions::of(*model) : nullptr)
                co_await library->reconnectWorkspace();
        };
        // The film list's reload, and the handlers of the open film request, the outage, the window and the account.
        StoryChatFilmList::install(*state);
        StoryChatChangeHandlers::install(*state);
        // The opening of a film's thread, before the director check, which wraps the selected film's messages.
        StoryChatThreadOpening::install(*state);
        // The priced road of a text to the director and the resume of a request left pending.
        StoryChatSendRoad::install(*state);
        // Shoot all: the price of a run of the film's director, asked about unless a rule allows it.
        StoryChatShootAll::install(*state);
        // The director picked for the film or the brief, and the director's open decision cards.
        StoryChatDirectorAssignment::install(*state);
        // The answers to the director's decision cards, whose commands go the send road's way.
        StoryChatDecisionAnswers::install(*state);
        // "Start the film" of a brief, priced and asked about on the send road's question.
        StoryChatNewFilm::install(*state);
        // The brief hand-over and the director check, on the screen's steps.
        StoryChatDirectorCheck::install(*state);
        StoryChatBriefHandOver::install(*state);
        return new StoryChatWorkspaceView(state, parent, &context.metrics);
    };
    return slot;
}

// The state of the director chats over `model`: opened on `threadID` when given, its threads' films opened through
// the shell's film opener when `opensFilms` (the chat window of its own has none), a thread's own window through the
// shell.
ChatScreenState *directorChatState(AppModel &model, std::optional<QString> threadID, const RootActions &actions,
    bool opensFilms)
{
    ChatScreenState::Actions chatActions;
    chatActions.openWindow = actions.openChatWindow;
    if (opensFilms && actions.openFilm) {
        chatActions.openFilm = [model = QPointer<AppModel>(&model), open = actions.openFilm](const ChatThread &thread) {
            StoryChatLists *lists = model ? StoryChatLists::of(*model) : nullptr;
            if (!lists)
                return;
            for (const StoryChatConversation &film : lists->storyChatFilms()) {
                if (film.id == thread.id || (thread.filmID && film.project.id == *thread.filmID)) {
                    const StoryChatConversation chosen = film;
                    open(chosen);
                    return;
                }
            }
        };
    }
    return new ChatScreenState(model, std::move(threadID), std::move(chatActions));
}

// The chat window of its own, on the thread it was opened for (none: the default thread).
ViewSlot chatWindowSlot()
{
    ViewSlot slot = placeSlot(ViewKind::chatWindow, "chat", "bubble.left.and.bubble.right.fill", "Chat", "");
    slot.factory = [fallback = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return fallback(context, parent);
        // Its own Ctrl+N and Ctrl+F: the window has no menu bar.
        return new ChatScreen(directorChatState(*context.model, context.threadID, context.actions, false), true,
            parent);
    };
    return slot;
}

// The picker of every film, shown by the top bar under the brand or the film switcher.
ViewSlot filmPickerItem()
{
    return viewSlot(ViewKind::topBarItem, "filmPicker", "film", "Films", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            return new FilmPicker(context.model, std::nullopt, context.actions.openFilm, parent);
        });
}

// The card under a chat message that carries a film hand-off: the idea made a film with a director or as a
// storyboard, and the made film opened, through the shell. Without a model or such a message the place shows what
// it is.
ViewSlot filmHandoffCard()
{
    ViewSlot slot = placeSlot(ViewKind::chatCard, "filmHandoff", "film.stack", "Make it a film", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const ChatCardContext *card = context.chatCard;
        if (!context.model || !card || !card->message.filmHandoff)
            return base(context, parent);
        FilmHandoffCardState::Host host{context.actions.openFilm, context.actions.openTool, card->refresh, {}};
        return new FilmHandoffCard(*context.model, *card->message.filmHandoff,
            ChatHandoffLink{context.threadID, card->message.id}, std::move(host), parent);
    };
    return slot;
}

// The row of one tool call the chat model made on this computer, under the chat's own message: it follows the
// chat's browser, the folder tools and the connected services' questions while the call runs.
ClientToolRowInputs clientToolRowInputs(AppModel &model, ChatBrowser *browser, const GeneralChat::ClientToolCall &call)
{
    ClientToolRowInputs inputs;
    inputs.call = call;
    const GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(model);
    const GeneralChat::ChatClientTools *tools = chat ? chat->clientTools() : nullptr;
    const QString &id = call.callID;
    inputs.done = (browser && browser->doneCalls().contains(id)) || (tools && tools->doneCalls().contains(id));
    if (browser && browser->failedCalls().count(id))
        inputs.failure = browser->failedCalls().at(id);
    else if (tools && tools->failedCalls().count(id))
        inputs.failure = tools->failedCalls().at(id);
    else
        inputs.failure = call.failure;
    if (browser && browser->silentReads().count(id))
        inputs.silentSite = browser->silentReads().at(id);
    if (browser) {
        inputs.open = [held = QPointer<ChatBrowser>(browser)](const QUrl &url) {
            if (held)
                held->openTab(url, held->isOpen());
        };
    }
    GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(model);
    const GeneralChat::LocalFileTools *fileTools = GeneralChat::LocalFileTools::of(model);
    if (files && fileTools && fileTools->missingFolderCalls().contains(id)) {
        inputs.addFolder = [held = QPointer<GeneralChat::ChatFileAccess>(files)] {
            if (held)
                held->addFolder();
        };
    }
    const ServiceTools *services = ServiceTools::of(model);
    const bool questionOpen = (files && files->consent()) || (browser && browser->access().approval())
        || (browser && browser->access().pageConsent()) || (services && services->serviceToolConsent());
    inputs.asking = call.status == QStringLiteral("waiting") && !(browser && browser->doneCalls().contains(id))
        && questionOpen;
    if (services) {
        const auto route = services->serviceToolRoutes().find(call.name);
        if (route != services->serviceToolRoutes().end())
            inputs.service = route->second;
    }
    return inputs;
}

ViewSlot clientToolCard()
{
    ViewSlot slot = placeSlot(ViewKind::chatCard, "clientTool", "wrench.and.screwdriver", "Tool call", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const ChatCardContext *card = context.chatCard;
        if (!context.model || !card || !card->message.clientTool)
            return base(context, parent);
        AppModel &model = *context.model;
        ChatBrowsers *browsers = ChatBrowsers::of(model);
        GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(model);
        ChatBrowser *browser = browsers && chat ? browsers->browserFor(chat) : nullptr;
        const GeneralChat::ClientToolCall call = *card->message.clientTool;
        auto *row = new ClientToolRow(clientToolRowInputs(model, browser, call), parent);
        const auto redraw = [row, held = QPointer<AppModel>(&model), browser = QPointer<ChatBrowser>(browser), call] {
            if (held)
                row->setInputs(clientToolRowInputs(*held, browser, call));
        };
        if (browser) {
            QObject::connect(browser, &ChatBrowser::modelStateChanged, row, redraw);
            QObject::connect(&browser->access(), &ModelAccessGate::approvalChanged, row, redraw);
            QObject::connect(&browser->access(), &ModelAccessGate::pageConsentChanged, row, redraw);
        }
        if (chat && chat->clientTools())
            QObject::connect(chat->clientTools(), &GeneralChat::ChatClientTools::callsChanged, row, redraw);
        if (auto *files = GeneralChat::ChatFileAccess::of(model))
            QObject::connect(files, &GeneralChat::ChatFileAccess::consentChanged, row, redraw);
        if (auto *fileTools = GeneralChat::LocalFileTools::of(model))
            QObject::connect(fileTools, &GeneralChat::LocalFileTools::missingFolderCallsChanged, row, redraw);
        if (auto *services = ServiceTools::of(model)) {
            QObject::connect(services, &ServiceTools::consentChanged, row, redraw);
            QObject::connect(services, &ServiceTools::routesChanged, row, redraw);
        }
        return row;
    };
    return slot;
}

// The world board of the film the context gives: its worlds, the linked world's entries, linking and making a world.
// Without a model or a film the place shows nothing.
ViewSlot filmWorldBoard()
{
    ViewSlot slot = placeSlot(ViewKind::filmCard, "worldBoard", "globe", "Film board", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const FilmCardContext *card = context.filmCard;
        if (!context.model || !card)
            return base(context, parent);
        return new FilmBoardView(*context.model, card->film.project.id, parent);
    };
    return slot;
}

// The narration card of the film the context gives: the switch, facts, levels, counts, the paid write, voicing,
// clean-up and the narration track. Without a model, the feature or a film the place shows nothing.
ViewSlot narrationCard()
{
    ViewSlot slot = placeSlot(ViewKind::filmCard, "narration", "mic.and.signal.meter", "Narration", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const FilmCardContext *card = context.filmCard;
        FilmNarrations *narrations = context.model ? FilmNarrations::of(*context.model) : nullptr;
        if (!narrations || !card)
            return base(context, parent);
        const QString film = card->film.project.id;
        return new NarrationPanel(*context.model, narrations->state(film), film,
            NarrationPanel::Services::program(*context.model), parent);
    };
    return slot;
}

// The narration row of the scene the context gives, in the film it gives: the take's status, its offset dragged on
// the track, the paid (re)voicing, the voice sample, the reading direction and the preview of the clip with its
// voice. Without a model, the feature, a film or a scene the place shows nothing.
ViewSlot narrationLane()
{
    ViewSlot slot = placeSlot(ViewKind::filmCard, "narrationLane", "mic", "Narrator", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const FilmCardContext *card = context.filmCard;
        FilmNarrations *narrations = context.model ? FilmNarrations::of(*context.model) : nullptr;
        if (!narrations || !card || !card->scene)
            return base(context, parent);
        const QString film = card->film.project.id;
        return new NarrationLane(*context.model, narrations->state(film), *card->scene, film, parent);
    };
    return slot;
}

// The actions under the finished film the context gives (its MP4's address, title and shape): saving a copy,
// showing it in its folder, copying or dragging the file, and the vertical copy for Reels. Without a model or a
// finished film the place shows nothing.
ViewSlot finalFilmShare()
{
    ViewSlot slot = placeSlot(ViewKind::filmCard, "finalFilmShare", "square.and.arrow.up", "Share the film", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const FilmCardContext *card = context.filmCard;
        if (!context.model || !card || !card->finalFilmURL)
            return base(context, parent);
        const StoryboardProject &project = card->film.project;
        return new FinalFilmShare(context.model, *card->finalFilmURL, project.title,
            finalFilmAspect(project.aspectRatio), FinalFilmSharing::Services::program(*context.model), parent);
    };
    return slot;
}

// The card of a film's final-film section that cuts the film in the Studio: its shot clips downloaded, its Studio
// project built or reopened and handed over, the Studio shown; with the Studio cache's size and its clearing. The
// opening runs under the Studio's hand-over, so the card may go while it runs. Without a model, the Studio's
// hand-over and film bridge, or the film's scenes, the place shows nothing.
ViewSlot editTheCutCard()
{
    ViewSlot slot = placeSlot(ViewKind::filmCard, "editTheCut", "scissors", "Edit the cut", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const FilmCardContext *card = context.filmCard;
        if (!context.model || !card || !card->scenes)
            return base(context, parent);
        editstudio::EditTheCutRun *run = editstudio::EditTheCutRun::forFilm(*context.model, card->film.project.id);
        if (!run)
            return base(context, parent);
        return new editstudio::EditTheCutCard(*run, card->film.project, *card->scenes, parent);
    };
    return slot;
}

// The card under a chat message that carries a connection hand-off: connect (by address, catalogue entry or a
// local server the person starts) or disconnect, reported back to the chat. Its state is kept by Connections, so
// the card made again for the same message shows the same state. Without a model, the feature or such a message
// the place shows nothing.
ViewSlot connectionHandoffCard()
{
    ViewSlot slot = placeSlot(ViewKind::chatCard, "connection", "link", "Connect a service", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        const ChatCardContext *card = context.chatCard;
        Connections *connections = context.model ? Connections::of(*context.model) : nullptr;
        if (!connections || !card || !card->message.connectionHandoff)
            return base(context, parent);
        ConnectionHandoffCardState &state = connections->cardState(*card->message.connectionHandoff,
            ChatHandoffLink{context.threadID, card->message.id});
        return new ConnectionHandoffCard(state, card->refresh, parent);
    };
    return slot;
}

// The browser beside the chat screen the context gives: its tabs, the model's notice with Stop, the bar with the
// address field, the page or the start page, the newest download; and the browser's button of the chat's title bar.
// Without a model, the feature or a screen nothing is shown.
ViewSlot chatBrowserPanel()
{
    ViewSlot slot = placeSlot(ViewKind::panel, "chatBrowser", "globe", "Browser", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return base(context, parent);
        ChatBrowsers *browsers = ChatBrowsers::of(*context.model);
        if (!browsers || !context.screen)
            return nullptr;
        return new ChatBrowserPanel(*browsers->browserFor(context.screen), parent);
    };
    return slot;
}

ViewSlot chatBrowserToggle()
{
    ViewSlot slot = placeSlot(ViewKind::panel, "chatBrowserToggle", "globe", "Browser", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return base(context, parent);
        ChatBrowsers *browsers = ChatBrowsers::of(*context.model);
        if (!browsers || !context.screen)
            return nullptr;
        return new BrowserToggle(*browsers->browserFor(context.screen), parent);
    };
    return slot;
}

// A sheet whose view works on the model's features: `make` gives none when one is missing (no model, a feature not
// attached), and the place then says it cannot open.
ViewSlot featureSheet(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(AppModel &model, QWidget *parent)> make)
{
    ViewSlot slot = placeSlot(ViewKind::sheet, id, symbol, title, "");
    slot.factory = [base = slot.factory, make = std::move(make)](ViewContext &context, QWidget *parent) -> QWidget * {
        QWidget *view = context.model ? make(*context.model, parent) : nullptr;
        return view ? view : base(context, parent);
    };
    return slot;
}

// The narration setup of the film the narration feature names. Closing it lowers the request.
ViewSlot narrationSetupSheet()
{
    return featureSheet("narrationSetup", "mic.and.signal.meter", "Narration", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<FilmNarrations> narrations = FilmNarrations::of(model);
        if (!narrations || !narrations->setupFilm())
            return nullptr;
        const QString film = *narrations->setupFilm();
        return new NarrationSetupSheet(model, narrations->state(film), film, [narrations] {
            if (narrations)
                narrations->setSetupFilm(std::nullopt);
        }, parent);
    });
}

// The preview of the scene the narration feature names: its clip with its voice laid over it. Closing it lowers
// the request and stops both players.
ViewSlot narrationPreviewSheet()
{
    return featureSheet("narrationPreview", "play.rectangle", "Clip with its voice", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<FilmNarrations> narrations = FilmNarrations::of(model);
        if (!narrations || !narrations->preview())
            return nullptr;
        return new NarrationPreviewSheet(*narrations->preview(), NarrationPreviewSheet::Services::program(), [narrations] {
            if (narrations)
                narrations->setPreview(std::nullopt);
        }, parent);
    });
}

// The chat model's question whether it may open a site in its own tab, for the browser that waits for the answer.
// Closing it any other way than its buttons refuses.
ViewSlot browserHostSheet()
{
    return featureSheet("browserHost", "globe", "Open a site", [](AppModel &model, QWidget *parent) -> QWidget * {
        ChatBrowsers *browsers = ChatBrowsers::of(model);
        if (!browsers || !browsers->hostQuestionBrowser())
            return nullptr;
        return new HostApprovalSheet(*browsers, parent);
    });
}

// The chat model's question whether it may read or look at the person's page.
ViewSlot browserPageSheet()
{
    return featureSheet("browserPage", "eye", "Read your page", [](AppModel &model, QWidget *parent) -> QWidget * {
        ChatBrowsers *browsers = ChatBrowsers::of(model);
        if (!browsers || !browsers->pageQuestionBrowser())
            return nullptr;
        return new PageConsentSheet(*browsers, parent);
    });
}

// The account's deletion: its terms, the typed e-mail address and the deletion itself. Closing it lowers the request.
ViewSlot deleteAccountSheet()
{
    return featureSheet("deleteAccount", "trash", "Delete account", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<AccountSheets> sheets = AccountSheets::of(model);
        if (!sheets || !Credits::of(model))
            return nullptr;
        return new DeleteAccountSheet(model, [sheets] {
            if (sheets)
                sheets->setShowingDeleteAccount(false);
        }, parent);
    });
}

// The report of the media item or chat answer the request names. Closing it lowers the request; a report under
// way still reaches the service.
ViewSlot reportContentSheet()
{
    return featureSheet("reportContent", "exclamationmark.circle", "Report", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<AccountSheets> sheets = AccountSheets::of(model);
        if (!sheets || !sheets->reportTarget() || !Credits::of(model))
            return nullptr;
        return new ReportContentSheet(model, *sheets->reportTarget(), [sheets] {
            if (sheets)
                sheets->setReportTarget(std::nullopt);
        }, parent);
    });
}

// The banner that asks for a restart after the interface language was switched.
ViewSlot languageRestartBanner()
{
    ViewSlot slot = placeSlot(ViewKind::banner, "languageRestart", "globe", "Language",
        "Restart Vemaris to finish switching the language.");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model || !ProviderConnections::of(*context.model))
            return base(context, parent);
        return new LanguageRestartBanner(*context.model, parent);
    };
    return slot;
}

// The banner of the piece of work that just finished: Open shows it as a clicked notice would, and either button
// takes the notice down.
ViewSlot readyBanner()
{
    ViewSlot slot = placeSlot(ViewKind::banner, "ready", "checkmark", "Ready", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        GenerationRuns *runs = context.model ? GenerationRuns::of(*context.model) : nullptr;
        const std::optional<GeneratedAsset> notice = runs ? runs->readyNotice() : std::nullopt;
        if (!notice)
            return base(context, parent);
        const auto &language = context.model->environment().interfaceLanguage;
        auto *banner = new ReadyBanner(*notice, language ? language() : QStringLiteral("en"), parent);
        QPointer<GenerationRuns> owner(runs);
        QObject::connect(banner, &ReadyBanner::openRequested, banner,
            [owner, open = context.actions.openAsset, asset = *notice] {
                if (open)
                    open(asset);
                if (owner)
                    owner->setReadyNotice(std::nullopt);
            });
        QObject::connect(banner, &ReadyBanner::closeRequested, banner, [owner] {
            if (owner)
                owner->setReadyNotice(std::nullopt);
        });
        return banner;
    };
    return slot;
}

// The top bar's running work: what is being made and what just finished; a finished piece opens as a clicked
// notice would open it.
ViewSlot runningWorkItem()
{
    ViewSlot slot = placeSlot(ViewKind::topBarItem, "runningWork", "clock.arrow.circlepath", "Running work", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return base(context, parent);
        AppModel &model = *context.model;
        auto *running = new RunningWorkButton(model, parent);
        QObject::connect(running, &RunningWorkButton::openAsset, running,
            [held = QPointer<AppModel>(&model)](const GeneratedAsset &asset) {
                if (GenerationRuns *runs = held ? GenerationRuns::of(*held) : nullptr)
                    emit runs->openAsset(asset.id.toString(QUuid::WithoutBraces));
            });
        return running;
    };
    return slot;
}

// The top bar's account item with its menu; without a model it still offers the destinations.
ViewSlot accountItem()
{
    ViewSlot slot = placeSlot(ViewKind::topBarItem, "account", "person.crop.circle", "Account", "");
    slot.factory = [](ViewContext &context, QWidget *parent) -> QWidget * {
        return new TopBarAccountItem(context.model, context.actions.openTool, parent);
    };
    return slot;
}

// The panel of the top bar's balance; "All spending…" opens the settings window on the Spending tab.
ViewSlot balanceItem()
{
    ViewSlot slot = placeSlot(ViewKind::topBarItem, "balance", "creditcard", "Balance", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model || !Credits::of(*context.model))
            return base(context, parent);
        return new BalancePopover(*context.model, [open = context.actions.openSettingsWindow] {
            if (open)
                open(QStringLiteral("spending"));
        }, parent);
    };
    return slot;
}

// The rename sheet of the film whose thread the context names (a loaded film). Its Cancel and its finished rename
// close the sheet it lies in.
ViewSlot renameFilmSheet()
{
    ViewSlot slot = placeSlot(ViewKind::sheet, "renameFilm", "pencil", "Rename the film", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        StoryChatLists *lists = context.model ? StoryChatLists::of(*context.model) : nullptr;
        const std::vector<StoryChatConversation> none;
        const auto &films = lists ? lists->storyChatFilms() : none;
        const auto film = std::find_if(films.begin(), films.end(),
            [&](const StoryChatConversation &each) { return each.id == context.threadID; });
        if (film == films.end())
            return base(context, parent);
        // The renaming lives with the model: a rename under way finishes after the sheet has closed.
        auto *sheet = new RenameFilmSheet(new FilmRenaming(*context.model, *film, context.model), parent);
        QObject::connect(sheet, &RenameFilmSheet::closeRequested, sheet, [sheet] {
            if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
                dialog->reject();
        });
        return sheet;
    };
    return slot;
}

// "Plans and credits" while the service sells plans: the plans sheet, whose "Credit packs" tab is the web credits
// sheet embedded. With only buy_credits: the web credits sheet alone.
ViewSlot webCreditsSheet()
{
    return featureSheet("webCredits", "creditcard", "Plans and credits", [](AppModel &model, QWidget *parent) -> QWidget * {
        const Credits *credits = Credits::of(model);
        if (!credits)
            return nullptr;
        if (credits->supportsBuySubscription()) {
            const QPointer<AppModel> owner(&model);
            return new PlansSheet(model, [owner](QWidget *tabParent) -> QWidget * {
                return owner ? new WebCreditsSheet(*owner, true, tabParent) : nullptr;
            }, parent);
        }
        if (credits->supportsBuyCredits())
            return new WebCreditsSheet(model, false, parent);
        return nullptr;
    });
}

// The price of a priced single generation to confirm: confirming and cancelling go to the generation runs.
ViewSlot quoteSheet()
{
    return featureSheet("quote", "creditcard", "Confirm the price", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
        if (!runs)
            return nullptr;
        QuoteRunControl control;
        control.confirmQuote = [runs] {
            if (runs)
                runs->confirmQuote();
        };
        control.stopWaiting = [runs] {
            if (runs)
                runs->stopWaiting();
        };
        return new QuoteConfirmationView(model, std::move(control), parent);
    });
}

// "Shape the result" over the draft. Its Done and close buttons lower the shell's request that opened it.
ViewSlot generationSettingsSheet()
{
    return featureSheet("generationSettings", "slider.horizontal.3", "Generation settings",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            GenerationRuns *runs = GenerationRuns::of(model);
            if (!runs)
                return nullptr;
            auto *view = new GenerationSettingsView(*runs, parent);
            const QPointer<ShellRequests> requests = ShellRequests::of(model);
            QObject::connect(view, &GenerationSettingsView::closeRequested, view, [requests] {
                if (requests)
                    requests->setShowingGenerationSettings(false);
            });
            return view;
        });
}

// The film export sheet over the film open as a storyboard (none open: the place says it cannot open). The sheet's
// controller stays while an export started from it runs on after the sheet closed.
ViewSlot filmExportSheet()
{
    return featureSheet("filmExport", "square.and.arrow.up", "Export Settings",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            const StoryboardProjects *projects = StoryboardProjects::of(model);
            const StoryboardProject *film = projects ? projects->storyboardWorkspaceProject() : nullptr;
            if (!film && projects)
                film = projects->selectedStoryboardProject();
            return film ? StoryboardExportSheet::make(model, *film, parent) : nullptr;
        });
}

// A paid action on one of the person's tracks, while a track's menu asks for one: its form, price, confirmation and
// run. Its Cancel and Done lower the request, which closes the sheet; the run goes on with the music operations.
ViewSlot musicActionSheet()
{
    return featureSheet("musicAction", "music.note", "Music action", [](AppModel &model, QWidget *parent) -> QWidget * {
        MusicOperations *music = MusicOperations::of(model);
        if (!music || !music->showingAction())
            return nullptr;
        const MusicOperations::ShowingAction showing = *music->showingAction();
        auto *sheet = new MusicActionSheet(model, *music, showing.track, showing.action, showing.tracks, parent);
        QObject::connect(sheet, &MusicActionSheet::closeRequested, sheet, [music = QPointer<MusicOperations>(music)] {
            if (music)
                music->setShowingAction(std::nullopt);
        });
        return sheet;
    });
}

// The making of an own singing voice, while the voice menu asks for it. Its Cancel and Done lower the request; a
// voice being made goes on being watched by the music operations.
ViewSlot musicVoiceSheet()
{
    return featureSheet("musicVoice", "person.wave.2.fill", "Create a voice", [](AppModel &model, QWidget *parent) -> QWidget * {
        MusicOperations *music = MusicOperations::of(model);
        if (!music || !music->showingVoiceCreation())
            return nullptr;
        auto *sheet = new MusicVoiceCreateView(model, *music, music->showingVoiceCreation()->track, parent);
        QObject::connect(sheet, &MusicVoiceCreateView::closeRequested, sheet, [music = QPointer<MusicOperations>(music)] {
            if (music)
                music->setShowingVoiceCreation(std::nullopt);
        });
        return sheet;
    });
}

// The lyrics writer, while the music form asks for it. Cancel and "Use these lyrics" lower the request.
ViewSlot musicLyricsSheet()
{
    return featureSheet("musicLyrics", "text.quote", "Write lyrics", [](AppModel &model, QWidget *parent) -> QWidget * {
        MusicOperations *music = MusicOperations::of(model);
        if (!music || !music->showingLyrics())
            return nullptr;
        return new MusicLyricsSheet(model, *music->lyricsRun(), [music = QPointer<MusicOperations>(music)] {
            if (music)
                music->setShowingLyrics(false);
        }, parent);
    });
}

// The question whether the chat model may use a folder, while one waits (none: the place says it cannot open). It
// answers the model's file access, and closes the sheet it lies in once the question is answered.
ViewSlot fileConsentSheet()
{
    return featureSheet("fileConsent", "folder", "Files for the chat model",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(model);
            if (!files || !files->consent())
                return nullptr;
            auto *sheet = new GeneralChat::FileConsentSheet(files, parent);
            QObject::connect(files, &GeneralChat::ChatFileAccess::consentChanged, sheet, [sheet, files] {
                auto *dialog = qobject_cast<QDialog *>(sheet->window());
                if (dialog && !files->consent())
                    dialog->reject();
            });
            return sheet;
        });
}

// Puts the Studio's Edit actions into its window's Edit menu while the Studio shows, and takes them out when it hides.
class StudioEditMenu final : public QObject {
public:
    StudioEditMenu(QWidget *face, const QList<QAction *> &actions)
        : QObject(face)
        , m_face(face)
    {
        for (QAction *action : actions)
            m_actions.append(action);
        face->installEventFilter(this);
    }
    ~StudioEditMenu() override { leave(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_face && event->type() == QEvent::Show)
            join();
        else if (watched == m_face && event->type() == QEvent::Hide)
            leave();
        return QObject::eventFilter(watched, event);
    }

private:
    void join()
    {
        leave();
        QWidget *window = m_face->window();
        const QList<QMenuBar *> bars = window ? window->findChildren<QMenuBar *>() : QList<QMenuBar *>();
        for (QMenuBar *bar : bars) {
            if (auto *menu = bar->findChild<QMenu *>(QStringLiteral("menu.edit"))) {
                m_separator = menu->insertSeparator(menu->actions().value(0));
                for (QAction *action : std::as_const(m_actions)) {
                    if (action)
                        menu->insertAction(m_separator, action);
                }
                m_menu = menu;
                return;
            }
        }
    }
    void leave()
    {
        if (!m_menu)
            return;
        for (QAction *action : std::as_const(m_actions)) {
            if (action)
                m_menu->removeAction(action);
        }
        delete m_separator;
        m_menu.clear();
        m_separator = nullptr;
    }

    QWidget *m_face;
    // The actions belong to the face's keys, which may go first when the face is taken down.
    QList<QPointer<QAction>> m_actions;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_separator;
};

// The Studio: the start screen, or the open document (a handed-over one first); the shell's leave action closes it.
ViewSlot studioEntry()
{
    return viewSlot(ViewKind::studio, "studio", "film", "Studio", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            editstudio::EditLabViewServices services;
            if (AppModel *model = context.model) {
                services.handOff = editlab::EditStudioHandOff::of(*model);
                if (editlab::EditLabFolders *folders = editlab::EditLabFolders::of(*model))
                    services.folders = &folders->context();
                services.defaults = model->environment().standardDefaults;
                services.model = model;
                // Every way in from the start screen makes a document of the program's environment (its file panels,
                // transcriber and folders).
                services.makeDocument = [model = QPointer<AppModel>(model)](const QString &path)
                    -> std::unique_ptr<editlab::EditLabDocument> {
                    editlab::EditLabEnvironment environment =
                        model ? editlab::EditLabEnvironment::forModel(*model) : editlab::EditLabEnvironment::standard();
                    if (path.isEmpty())
                        return std::make_unique<editlab::EditLabDocument>(editstudio::blankStudioRecipe(), QString(),
                                                                          std::move(environment));
                    return editlab::EditLabDocument::open(path, std::move(environment));
                };
            }
            auto *view = new editstudio::EditLabView(std::move(services), context.actions.leaveStudio, parent);
            new StudioEditMenu(view, view->keys().editActions());
            return view;
        });
}

// A catalogue tool's run sheet (or its inline form) over a run model that belongs to the application model: a run
// goes on after the sheet closed, and a finished text stays readable when the sheet is opened again for the same
// tool and prefill.
ToolRunSheet *makeToolRunSheet(AppModel &model, CatalogueService &catalogue, const ToolRunSource &source, JSONValue::Object prefill,
    bool inlineForm, QWidget *parent)
{
    CatalogueService *catalogueService = &catalogue;
    // The run's model belongs to the application model: a run goes on after the sheet closed, and a finished
    // text stays readable when the sheet is opened again for the same tool and prefill.
    const QString identity = QStringLiteral("toolRun:") + source.sheetID() + QLatin1Char('|')
        + QString::fromUtf8(JSONValue(prefill).serialized());
    auto *runModel = model.findChild<ToolRunModel *>(identity, Qt::FindDirectChildrenOnly);
    if (!runModel) {
        runModel = new ToolRunModel(source, catalogueService->toolRunCalls(), model.environment().sleeper, &model);
        runModel->setObjectName(identity);
        runModel->keepRunsIn(GenerationRuns::of(model));
        runModel->localize = [held = QPointer<AppModel>(&model)](const QString &key) { return held ? held->localized(key) : key; };
    }
    ToolRunSheet::Services services;
    services.upload = [held = QPointer<CatalogueService>(catalogueService)](QString path, QString kind) -> QCoro::Task<QUrl> {
        if (!held)
            throw std::runtime_error("The catalogue is gone.");
        co_return co_await held->uploadFile(std::move(path), std::move(kind));
    };
    services.fileChooser = model.environment().fileChooser;
    services.downloadsFolder = model.environment().downloadsFolder;
    services.openLink = [](const QUrl &url) {
        if (url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    };
    // A voice field picks from the catalogue's voice library.
    services.voicePicker = [held = QPointer<AppModel>(&model)](QString provider, std::optional<QString> search,
                               std::function<void(QString)> chosen, QWidget *host) -> ToolRunSheet::Services::VoicePicker {
        if (!held)
            return {};
        auto *field = new CatalogVoiceField(CatalogVoiceField::callsOf(*held), std::move(provider), std::move(search), host);
        QObject::connect(field, &CatalogVoiceField::selectionChanged, field, [chosen](const QString &voice) { chosen(voice); });
        QPointer<CatalogVoiceField> shown(field);
        return {field, [shown](const QString &provider, const QString &selection) {
                    if (!shown)
                        return;
                    const QSignalBlocker blocker(shown.data());
                    if (shown->provider() != provider)
                        shown->setProvider(provider);
                    if (shown->selection() != selection)
                        shown->setSelection(selection);
                }};
    };
    auto *sheet = new ToolRunSheet(model, *runModel, std::move(services), ToolRunSheet::Options{inlineForm, prefill, std::nullopt}, parent);
    // A model with nothing to keep goes with its sheet; one still running (or holding a result) stays.
    QObject::connect(sheet, &QObject::destroyed, runModel, [runModel] {
        if (!runModel->running() && !runModel->hasLostRun() && !runModel->result() && !runModel->resultText()
            && !runModel->resultVoice())
            runModel->deleteLater();
    });
    return sheet;
}

// The voice panel's first-run spotlight, made the first time the panel shows so that its ring and bubble join the
// window the page ends up in. The panel is a whole form: typing in it leaves the bubble standing.
class VoicePanelSpotlight final : public QObject {
public:
    VoicePanelSpotlight(AppModel &model, QWidget *panel)
        : QObject(panel)
        , m_model(&model)
        , m_panel(panel)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && event->type() == QEvent::Show) {
            m_panel->removeEventFilter(this);
            const std::shared_ptr<Defaults> defaults = m_model ? m_model->environment().defaults : nullptr;
            if (defaults) {
                const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
                auto *spotlight = new PromptSpotlight(m_panel, QStringLiteral("speech"),
                    m_model->localized(QStringLiteral("Type the words to be read aloud, then pick a voice")), *defaults,
                    sleeper ? *sleeper : systemSleeper());
                spotlight->setObjectName(QStringLiteral("voiceOver.spotlight"));
                spotlight->setCornerRadius(20);
                spotlight->setBubbleBelow(false);
            }
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<AppModel> m_model;
    QWidget *m_panel;
};

// The voice page's tool: the catalogue's text-to-speech tool as an inline form, once the catalogue lists it (the
// kind's remembered prompt as its text), with its first-run spotlight; a line says so when the service does not
// offer it.
QWidget *voiceOverTool(AppModel &model, QWidget *parent)
{
    CatalogueService *catalogue = CatalogueService::of(model);
    if (!catalogue)
        return nullptr;
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *waiting = new QLabel(model.localized(QStringLiteral("Loading the voice tool…")), holder);
    layout->addWidget(waiting);
    const auto fill = [holder, layout, waiting, held = QPointer<AppModel>(&model), service = QPointer<CatalogueService>(catalogue)] {
        if (!held || !service || holder->findChild<ToolRunSheet *>())
            return;
        const auto &tools = service->catalogTools();
        const auto tool = std::find_if(tools.begin(), tools.end(), [](const CatalogTool &each) { return each.id == u"text_to_speech"; });
        if (tool == tools.end()) {
            if (service->catalogLoaded())
                waiting->setText(held->localized(QStringLiteral("The voice tool is not offered by this service yet.")));
            return;
        }
        JSONValue::Object prefill;
        if (GenerationRuns *runs = GenerationRuns::of(*held)) {
            const auto spoken = runs->createPrompts.find(CreationKind::speech);
            if (spoken != runs->createPrompts.end() && !spoken->second.isEmpty())
                prefill = JSONValue::Object{{QStringLiteral("text"), JSONValue(spoken->second)}};
        }
        waiting->hide();
        ToolRunSheet *sheet = makeToolRunSheet(*held, *service, ToolRunSource::tool(*tool), prefill, true, holder);
        new VoicePanelSpotlight(*held, sheet);
        layout->addWidget(sheet);
    };
    QObject::connect(catalogue, &CatalogueService::catalogChanged, holder, fill);
    fill();
    if (!catalogue->catalogLoaded()) {
        [](QPointer<CatalogueService> service) -> QCoro::Task<> {
            if (service)
                co_await service->loadCatalogTools();
        }(QPointer<CatalogueService>(catalogue));
    }
    return holder;
}

// A page of the Create destination for its mode; without a model (or the runs), the place says it cannot open.
ViewSlot createHomeSlot(const char *id, const char *symbol, const char *title, const char *subtitle, HomeMode mode)
{
    ViewSlot slot = placeSlot(ViewKind::screen, id, symbol, title, subtitle);
    slot.factory = [base = slot.factory, mode](ViewContext &context, QWidget *parent) -> QWidget * {
        // The making pages work on the runs; the films page needs only the model.
        if (!context.model || (!mode.isFilm() && !GenerationRuns::of(*context.model)))
            return base(context, parent);
        AppModel &model = *context.model;
        // The compact studio, when the person chose it in the View menu, for the four kinds of creation.
        if (!mode.isFilm()) {
            const auto &defaults = model.environment().defaults;
            if (defaults && defaults->boolean(QString::fromLatin1(kCompactCreateScreenKey), false))
                return new StudioView(model, context.actions.openAsset, parent);
        }
        QPointer<AppModel> held(&model);
        CreateHomeView::Services services;
        services.openFilm = context.actions.openFilm;
        services.openAsset = context.actions.openAsset;
        // The gallery's pieces open in the viewer over the Create screen.
        services.makeViewer = [held](QWidget *parent) -> AssetViewer * {
            return held ? new AssetViewer(programViewerServices(*held), AssetViewer::Options{QStringLiteral("Back"), false}, parent)
                        : nullptr;
        };
        // An opened brief goes to the root, which opens the film with it.
        services.onProjectCreated = [held](const StoryChatBrief &brief) {
            if (DirectorChanges *changes = held ? DirectorChanges::of(*held) : nullptr)
                changes->setBriefRequest(brief);
        };
        services.musicPage = [held](QWidget *host) -> QWidget * {
            if (!held)
                return nullptr;
            MusicPage::Services services = MusicPage::Services::program(*held);
            // The result's preview dialog and detail sheet are the viewer's.
            const AssetViewerServices viewing = programViewerServices(*held);
            services.run.quickLook = viewing.quickLook;
            services.run.showDetails = viewing.showDetails;
            return new MusicPage(*held, std::move(services), host);
        };
        services.voiceOver = [held](QWidget *host) -> QWidget * { return held ? voiceOverTool(*held, host) : nullptr; };
        services.videoInputs = [held](QWidget *host) -> QWidget * {
            if (!held)
                return nullptr;
            auto *panel = new VideoInputsPanel(*held, host);
            panel->setContentsMargins(14, 0, 14, 0);
            return panel;
        };
        services.soundChip = [held](QWidget *host) -> QWidget * { return held ? new VideoSoundChip(*held, host) : nullptr; };
        return new CreateHomeView(model, mode, std::move(services), parent);
    };
    return slot;
}

// The run sheet of the catalogue tool or effect asked for (none, or a tool no longer listed: the place says
// it cannot open).
ViewSlot toolRunSheet()
{
    return featureSheet("toolRun", "square.grid.2x2", "Run a tool", [](AppModel &model, QWidget *parent) -> QWidget * {
        CatalogueService *catalogue = CatalogueService::of(model);
        if (!catalogue || !catalogue->showingToolRun())
            return nullptr;
        const CatalogueToolRun request = *catalogue->showingToolRun();
        std::optional<ToolRunSource> source;
        if (request.effect) {
            const auto &effects = catalogue->effects();
            const auto effect = std::find_if(effects.begin(), effects.end(), [&](const CatalogEffect &each) { return each.slug == request.id; });
            if (effect != effects.end())
                source = ToolRunSource::effect(*effect);
        } else {
            const auto &tools = catalogue->catalogTools();
            const auto tool = std::find_if(tools.begin(), tools.end(), [&](const CatalogTool &each) { return each.id == request.id; });
            if (tool != tools.end())
                source = ToolRunSource::tool(*tool);
        }
        if (!source)
            return nullptr;
        ToolRunSheet *sheet = makeToolRunSheet(model, *catalogue, *source, request.prefill, false, parent);
        QObject::connect(sheet, &ToolRunSheet::closeRequested, sheet, [held = QPointer<CatalogueService>(catalogue)] {
            if (held)
                held->setShowingToolRun(std::nullopt);
        });
        return sheet;
    });
}

// The sheet of another connected service's tool that the catalogue asks for (none, or a tool no longer listed: the
// place says it cannot open). Each call goes to that service's own connection.
ViewSlot serviceToolSheet()
{
    return featureSheet("serviceTool", "point.3.filled.connected.trianglepath.dotted", "Run a tool",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            CatalogueService *catalogue = CatalogueService::of(model);
            if (!catalogue || !catalogue->showingServiceTool())
                return nullptr;
            const CatalogueServiceTool request = *catalogue->showingServiceTool();
            for (const auto &[provider, tools] : catalogue->catalogProviderTools()) {
                if (provider.id != request.providerID)
                    continue;
                const auto tool = std::find_if(tools.begin(), tools.end(), [&](const MCPTool &each) { return each.name == request.tool; });
                if (tool == tools.end())
                    return nullptr;
                ThirdPartyToolSheet::Services services;
                services.callTool = [held = QPointer<AppModel>(&model)](QUuid providerID, QString name,
                                        JSONValue::Object arguments, MCPClient::ProgressHandler progress,
                                        CancellationToken cancellation) -> QCoro::Task<MCPCallResult> {
                    ProviderConnections *connections = held ? ProviderConnections::of(*held) : nullptr;
                    if (!connections)
                        throw MCPClientError::invalidResponse();
                    auto calling = connections->callToolReportingProgress(providerID, std::move(name),
                        std::move(arguments), std::move(progress), std::move(cancellation));
                    auto payload = co_await calling;
                    co_return MCPCallResult::fromPayload(std::move(payload));
                };
                services.fileChooser = model.environment().fileChooser;
                services.downloadsFolder = model.environment().downloadsFolder;
                services.localize = [held = QPointer<AppModel>(&model)](const QString &key) { return held ? held->localized(key) : key; };
                auto *sheet = new ThirdPartyToolSheet(provider, *tool, std::move(services), parent);
                QObject::connect(sheet, &ThirdPartyToolSheet::closeRequested, sheet, [held = QPointer<CatalogueService>(catalogue)] {
                    if (held)
                        held->setShowingServiceTool(std::nullopt);
                });
                return sheet;
            }
            return nullptr;
        });
}

// The sheet of the trend the catalogue asks for, by its slug (none, or a slug no longer listed: the place says
// it cannot open). The sheet's model belongs to the application model, not to the sheet: a run or an upload started in
// the sheet goes on after it closed, and the model goes once the sheet is gone and nothing of it runs.
ViewSlot trendSheet()
{
    return featureSheet("trend", "sparkles", "Trend", [](AppModel &model, QWidget *parent) -> QWidget * {
        CatalogueService *catalogue = CatalogueService::of(model);
        if (!catalogue || !catalogue->showingTrend())
            return nullptr;
        const auto &trends = catalogue->trends();
        const auto trend = std::find_if(trends.begin(), trends.end(),
            [&](const AppTrend &each) { return each.slug == *catalogue->showingTrend(); });
        if (trend == trends.end())
            return nullptr;
        auto *sheetModel = new TrendSheetModel(model, *trend, &model);
        auto *sheet = new TrendSheet(model, *sheetModel, parent);
        QObject::connect(sheet, &TrendSheet::closeRequested, sheet, [catalogue = QPointer<CatalogueService>(catalogue)] {
            if (catalogue)
                catalogue->setShowingTrend(std::nullopt);
        });
        QObject::connect(sheet, &QObject::destroyed, sheetModel, [sheetModel] {
            const auto idle = [sheetModel] { return !sheetModel->running() && sheetModel->uploading().empty(); };
            if (idle()) {
                sheetModel->deleteLater();
                return;
            }
            QObject::connect(sheetModel, &TrendSheetModel::changed, sheetModel, [sheetModel, idle] {
                if (idle())
                    sheetModel->deleteLater();
            });
        });
        return sheet;
    });
}

// The question whether the chat model may run a tool of a connected service, while one waits (none: the place says
// it cannot open). It answers the service tools, and closes the sheet it lies in once the question is answered.
ViewSlot serviceToolConsentSheet()
{
    return featureSheet("serviceToolConsent", "point.3.filled.connected.trianglepath.dotted", "Connected services",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            ServiceTools *tools = ServiceTools::of(model);
            if (!tools || !tools->serviceToolConsent())
                return nullptr;
            return new ServiceToolConsentSheet(tools, model.environment().defaults, parent);
        });
}

// The root's face while a welcome is required: the sign-in to the selected provider (else the first), with the
// language picker.
ViewSlot welcomeSignIn()
{
    ViewSlot slot = placeSlot(ViewKind::welcome, "welcome", "person.crop.circle", "Welcome", "");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        if (!context.model)
            return base(context, parent);
        AppModel &model = *context.model;
        return new WelcomeSignInView(model, WelcomeSignInView::welcomeProvider(model), true, {}, parent);
    };
    return slot;
}

// The connection sheet: the same sign-in without the language picker when the selected provider signs in to a
// managed account; other providers' sign-in has a sheet of its own.
ViewSlot connectionSheet()
{
    return featureSheet("connection", "person.crop.circle", "Sign in", [](AppModel &model, QWidget *parent) -> QWidget * {
        const ManagedAccountSignIn *signIn = ManagedAccountSignIn::of(model);
        const QUuid selected = model.selectedProviderID();
        if (signIn && signIn->accountConfiguration(selected))
            return new WelcomeSignInView(model, selected, false, {}, parent);
        const auto &providers = model.providers();
        if (std::none_of(providers.begin(), providers.end(), [&](const MCPProvider &each) { return each.id == selected; }))
            return nullptr;
        // Any other service signs in the way its kind allows; the sheet closes once it is connected.
        auto *connection = new ProviderConnectionView(model, selected, parent);
        QObject::connect(connection, &ProviderConnectionView::closeRequested, connection, [held = QPointer<AppModel>(&model)] {
            if (held)
                held->setShowingConnection(false);
        });
        return connection;
    });
}

std::vector<ViewSlot> buildCatalog()
{
    using enum ViewKind;
    // Each place is
    //     viewSlot(kind, id, symbol, title, subtitle, [](ViewContext &context, QWidget *parent) { ... })
    // or a helper over placeSlot, constructing the view from what it needs of the context; views themselves never
    // include the shell.
    return {
        // The destinations of the main window, by their raw values.
        homeScreen(),
        createHomeSlot("films", "film", "Film", "Scene by scene, with a director", HomeMode::film()),
        viewSlot(screen, "storyboards", "rectangle.stack.badge.play", "Storyboard", "Scene by scene, by hand",
            [](ViewContext &context, QWidget *parent) -> QWidget * {
                // A finished film opens in the shell's asset viewer.
                return new StoryboardWorkspaceView(context.model, context.actions.openAsset, parent);
            }),
        viewSlot(screen, "chat", "bubble.left.and.bubble.right.fill", "Chat", "Ask anything · free chat included",
            [](ViewContext &context, QWidget *parent) -> QWidget * {
                // The director chats, when the general chat is not offered: films open in this main window.
                AppModel *model = context.model;
                const RootActions &actions = context.actions;
                return new GeneralChat::ChatHome(model, [model, &actions](QWidget *host) -> QWidget * {
                    if (!model)
                        return new QWidget(host);
                    return new ChatScreen(directorChatState(*model, std::nullopt, actions, true), false, host);
                }, parent, [context]() mutable { return chatThreadServices(context); });
            }),
        createHomeSlot("image", "photo", "Image", "A picture from a prompt", HomeMode::making(CreationKind::image)),
        createHomeSlot("video", "play.rectangle.fill", "Video", "A clip from a prompt or a picture",
            HomeMode::making(CreationKind::video)),
        createHomeSlot("music", "music.note", "Music", "A track from a prompt", HomeMode::making(CreationKind::music)),
        createHomeSlot("speech", "person.wave.2", "Voice", "Words in a voice", HomeMode::making(CreationKind::speech)),
        libraryScreenSlot(),
        viewSlot(screen, "tools", "square.grid.2x2", "All tools", "Everything this service can make",
            [](ViewContext &context, QWidget *parent) -> QWidget * {
                // Another service's tool opens its own sheet over the window.
                QPointer<AppModel> model(context.model);
                return new AllToolsView(context.model, context.actions.openTool,
                    [model](const MCPProvider &provider, const MCPTool &tool) {
                        if (CatalogueService *catalogue = model ? CatalogueService::of(*model) : nullptr)
                            catalogue->setShowingServiceTool(CatalogueServiceTool{provider.id, tool.name});
                    },
                    parent);
            }),
        activityScreen(),

        welcomeSignIn(),
        studioEntry(),
        filmWorkspaceSlot(),
        startSidePanel(),
        firstFilmIntroSlot(),
        viewSlot(palette, "palette", "magnifyingglass", "Find a film, a piece of work or a tool", "",
            [](ViewContext &context, QWidget *parent) -> QWidget * {
                ShellRequests *requests = context.model ? ShellRequests::of(*context.model) : nullptr;
                auto *palette = new CommandPaletteView({}, requests, context.actions, parent);
                palette->followModel(context.model);
                return palette;
            }),
        chatWindowSlot(),

        // The settings window's tabs, in tab order, by their tags.
        generalSettingsTab(),
        accountSettingsTab(),
        spendingSettingsTab(),
        notificationSettingsTab(),
        defaultsSettingsTab(),
        settingsTabSlot("connections", "point.3.filled.connected.trianglepath.dotted", "Connections",
            [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * { return new ConnectionsView(model, parent); }),

        // The banners over the main window and the items of its top bar.
        languageRestartBanner(),
        readyBanner(),
        runningWorkItem(),
        balanceItem(),
        accountItem(),
        filmPickerItem(),
        // The sheets of the main window.
        webCreditsSheet(),
        connectionSheet(),
        quoteSheet(),
        featureSheet("providerManager", "gearshape", "Services", [](AppModel &model, QWidget *parent) -> QWidget * {
            auto *manager = new ProviderManagerView(model, parent);
            QObject::connect(manager, &ProviderManagerView::closeRequested, manager, [held = QPointer<AppModel>(&model)] {
                if (ShellRequests *requests = held ? ShellRequests::of(*held) : nullptr)
                    requests->setShowingProviderManager(false);
            });
            return manager;
        }),
        generationSettingsSheet(),
        renameFilmSheet(),
        assetDetailSheet(),
        filmExportSheet(),
        fileConsentSheet(),
        toolRunSheet(),
        serviceToolSheet(),
        trendSheet(),
        serviceToolConsentSheet(),
        musicActionSheet(),
        musicVoiceSheet(),
        musicLyricsSheet(),
        narrationSetupSheet(),
        narrationPreviewSheet(),
        browserHostSheet(),
        browserPageSheet(),
        deleteAccountSheet(),
        reportContentSheet(),

        // The cards under chat messages.
        filmHandoffCard(),
        clientToolCard(),
        connectionHandoffCard(),
        // The cards of one film.
        filmWorldBoard(),
        finalFilmShare(),
        narrationCard(),
        narrationLane(),
        chatBrowserPanel(),
        chatBrowserToggle(),
        editTheCutCard(),
    };
}

} // namespace

const std::vector<ViewSlot> &viewCatalog()
{
    static const std::vector<ViewSlot> catalog = buildCatalog();
    return catalog;
}

std::vector<const ViewSlot *> viewSlots(ViewKind kind)
{
    std::vector<const ViewSlot *> found;
    for (const ViewSlot &slot : viewCatalog()) {
        if (slot.kind == kind)
            found.push_back(&slot);
    }
    return found;
}

const ViewSlot *findViewSlot(ViewKind kind, const QString &id)
{
    for (const ViewSlot &slot : viewCatalog()) {
        if (slot.kind == kind && slot.id == id)
            return &slot;
    }
    return nullptr;
}

QWidget *makeView(ViewKind kind, const QString &id, ViewContext &context, QWidget *parent)
{
    const ViewSlot *slot = findViewSlot(kind, id);
    return slot ? slot->factory(context, parent) : nullptr;
}

} // namespace tessary
