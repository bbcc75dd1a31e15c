#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/browser/ModelBrowserModeChip.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/ui/DictationRecorder.h"
#include "Tessary/chat/ui/FileConsentSheet.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/chat/ui/ServiceToolsNote.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/GenerationFrameServices.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/ui/ShellRequests.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QWidget>

// The places of the general chat: its screen with what its thread reaches in the program, and the question about
// folders.
namespace tessary::viewcatalog {

namespace {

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
    services.composer.makeServiceToolsNote = [owner](QWidget *parent) -> QWidget * {
        if (!owner || !ServiceTools::of(*owner))
            return nullptr;
        return new GeneralChat::ServiceToolsNote(ServiceTools::of(*owner), [owner] {
            if (owner)
                owner->openSettingsWindow(QStringLiteral("connections"));
        }, [owner](const QString &key) { return owner ? owner->localized(key) : key; }, parent);
    };
    // Dictation through the program's transcriber, one recorder for this chat view.
    GeneralChat::offerDictation(services.composer,
        std::make_shared<GeneralChat::DictationRecorder>(model->environment().transcriber));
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

} // namespace

// The Chat destination: the general chat, or the director chats when the general chat is not offered.
ViewSlot chatScreen()
{
    return viewSlot(ViewKind::screen, "chat", "bubble.left.and.bubble.right.fill", "Chat", "Ask anything · free chat included",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            // The director chats, when the general chat is not offered: films open in this main window.
            AppModel *model = context.model;
            const RootActions &actions = context.actions;
            return new GeneralChat::ChatHome(model, [model, &actions](QWidget *host) -> QWidget * {
                if (!model)
                    return new QWidget(host);
                return new ChatScreen(directorChatState(*model, std::nullopt, actions, true), false, host);
            }, parent, [context]() mutable { return chatThreadServices(context); });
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
                if (!files->consent())
                    closeSheetOf(sheet);
            });
            return sheet;
        });
}

} // namespace tessary::viewcatalog
