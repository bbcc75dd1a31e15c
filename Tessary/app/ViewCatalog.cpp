#include "Tessary/app/ViewCatalog.h"
#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/ModelBrowserModeChip.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/tools/catalogue/CatalogVoiceField.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"

#include <QDesktopServices>
#include <QDialog>
#include <QPointer>
#include <QWidget>

// The table of places, and what the places of several areas share: the slot builders, the Access chip, the
// asset viewer's services, the director chats' state and the run sheet of a catalogue tool.
namespace tessary::viewcatalog {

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

// A place whose view is made over the program's model: `make` gives none when what it needs is missing (a feature
// not attached, nothing asked for, not what the context gives), and without a model or a view the place is what
// placeSlot makes of it.
ViewSlot modelSlot(ViewKind kind, const char *id, const char *symbol, const char *title, const char *subtitle,
    ModelViewFactory make)
{
    ViewSlot slot = placeSlot(kind, id, symbol, title, subtitle);
    slot.factory = [base = slot.factory, make = std::move(make)](ViewContext &context, QWidget *parent) -> QWidget * {
        QWidget *view = context.model ? make(context, *context.model, parent) : nullptr;
        return view ? view : base(context, parent);
    };
    return slot;
}

// A settings tab whose page works on the model: without one the tab says it cannot open.
ViewSlot settingsTabSlot(const char *id, const char *symbol, const char *title, ModelViewFactory make)
{
    return modelSlot(ViewKind::settingsTab, id, symbol, title, "", std::move(make));
}

// A sheet whose view works on the model's features: `make` gives none when one is missing (no model, a feature not
// attached), and the place then says it cannot open.
ViewSlot featureSheet(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(AppModel &model, QWidget *parent)> make)
{
    return modelSlot(ViewKind::sheet, id, symbol, title, "",
        [make = std::move(make)](ViewContext &, AppModel &model, QWidget *parent) { return make(model, parent); });
}

// A card of the film the context gives, made over the model; without either it shows nothing.
ViewSlot filmCardSlot(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(AppModel &model, const FilmCardContext &card, QWidget *parent)> make)
{
    return modelSlot(ViewKind::filmCard, id, symbol, title, "",
        [make = std::move(make)](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            return context.filmCard ? make(model, *context.filmCard, parent) : nullptr;
        });
}

// A card under the chat message the context gives, made over the model; without either it shows nothing.
ViewSlot chatCardSlot(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(ViewContext &context, AppModel &model, const ChatCardContext &card, QWidget *parent)> make)
{
    return modelSlot(ViewKind::chatCard, id, symbol, title, "",
        [make = std::move(make)](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            return context.chatCard ? make(context, model, *context.chatCard, parent) : nullptr;
        });
}

// Closes the sheet `view` lies in (the dialog of its window), as its Cancel would.
void closeSheetOf(QWidget *view)
{
    if (auto *dialog = qobject_cast<QDialog *>(view->window()))
        dialog->reject();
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

// The piece of work's detail sheet over `over`: its preview beside its prompt, facts, Download, Reuse prompt and its
// source; its close (the button, Escape, Reuse prompt) closes the sheet.
void showAssetDetails(AppModel &model, const GeneratedAsset &asset, QWidget *over)
{
    AssetDetailServices services = AssetDetailServices::of(model);
    auto shown = std::make_shared<QPointer<AssetDetailView>>();
    services.close = [shown] {
        if (*shown)
            closeSheetOf(*shown);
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

// A catalogue tool's run sheet (or its inline form) over a run model that belongs to the application model: a run
// goes on after the sheet closed, and a finished text stays readable when the sheet is opened again for the same
// tool and prefill.
ToolRunModel *toolRunModelOf(AppModel &model, CatalogueService &catalogue, const ToolRunSource &source,
    const JSONValue::Object &prefill)
{
    // The run's model belongs to the application model: a run goes on after the sheet closed, and a finished
    // text stays readable when the sheet is opened again for the same tool and prefill.
    const QString identity = QStringLiteral("toolRun:") + source.sheetID() + QLatin1Char('|')
        + QString::fromUtf8(JSONValue(prefill).serialized());
    auto *runModel = model.findChild<ToolRunModel *>(identity, Qt::FindDirectChildrenOnly);
    if (!runModel) {
        runModel = new ToolRunModel(source, catalogue.toolRunCalls(), model.environment().sleeper, &model);
        runModel->setObjectName(identity);
        runModel->keepRunsIn(GenerationRuns::of(model));
        runModel->localize = [held = QPointer<AppModel>(&model)](const QString &key) { return held ? held->localized(key) : key; };
    }
    return runModel;
}

ToolRunSheet *makeToolRunSheet(AppModel &model, CatalogueService &catalogue, const ToolRunSource &source, JSONValue::Object prefill,
    bool inlineForm, QWidget *parent)
{
    CatalogueService *catalogueService = &catalogue;
    ToolRunModel *runModel = toolRunModelOf(model, catalogue, source, prefill);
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

// The palette of the main window: find a film, a piece of work or a tool.
ViewSlot commandPalette()
{
    return viewSlot(ViewKind::palette, "palette", "magnifyingglass", "Find a film, a piece of work or a tool", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            ShellRequests *requests = context.model ? ShellRequests::of(*context.model) : nullptr;
            auto *palette = new CommandPaletteView({}, requests, context.actions, parent);
            palette->followModel(context.model);
            return palette;
        });
}

} // namespace tessary::viewcatalog

namespace tessary {

namespace {

std::vector<ViewSlot> buildCatalog()
{
    using namespace viewcatalog;
    // Each place is a function of the catalogue file of its area (ViewCatalogPlaces.h names them by file), made
    // with viewSlot(kind, id, symbol, title, subtitle, [](ViewContext &context, QWidget *parent) { ... }) or a
    // helper over placeSlot (modelSlot and those made on it), constructing the view from what it needs of the
    // context; views themselves never include the shell.
    return {
        // The destinations of the main window, by their raw values.
        homeScreen(),
        createHomeSlot("films", "film", "Film", "Scene by scene, with a director", HomeMode::film()),
        storyboardsScreen(),
        chatScreen(),
        createHomeSlot("image", "photo", "Image", "A picture from a prompt", HomeMode::making(CreationKind::image)),
        createHomeSlot("video", "play.rectangle.fill", "Video", "A clip from a prompt or a picture",
            HomeMode::making(CreationKind::video)),
        createHomeSlot("music", "music.note", "Music", "A track from a prompt", HomeMode::making(CreationKind::music)),
        createHomeSlot("speech", "person.wave.2", "Voice", "Words in a voice", HomeMode::making(CreationKind::speech)),
        libraryScreenSlot(),
        allToolsScreen(),
        activityScreen(),

        welcomeSignIn(),
        studioEntry(),
        filmWorkspaceSlot(),
        startSidePanel(),
        firstFilmIntroSlot(),
        commandPalette(),
        chatWindowSlot(),

        // The settings window's tabs, in tab order, by their tags.
        generalSettingsTab(),
        accountSettingsTab(),
        spendingSettingsTab(),
        notificationSettingsTab(),
        defaultsSettingsTab(),
        connectionsSettingsTab(),

        // The banners over the main window and the items of its top bar.
        languageRestartBanner(),
        keepingNoticeBanner(),
        readyBanner(),
        runningWorkItem(),
        balanceItem(),
        accountItem(),
        filmPickerItem(),
        // The sheets of the main window.
        webCreditsSheet(),
        connectionSheet(),
        quoteSheet(),
        providerManagerSheet(),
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
