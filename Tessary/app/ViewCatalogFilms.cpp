#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/directors/FirstFilmIntro.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/films/FilmPicker.h"
#include "Tessary/films/FilmRenaming.h"
#include "Tessary/films/FinalFilmRules.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/films/RenameFilmSheet.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/storychat/workspace/StoryChatBriefHandOver.h"
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"
#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/ShellRequests.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <algorithm>

// The places of films and their story chat: the film screen, the rail with its films, the film picker, the director
// chat window, the first-film introduction, the rename sheet and the cards of a film.
namespace tessary::viewcatalog {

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

// The rail of the main window: the create tools section (the root keeps its highlight) over the films block. A
// chosen film opens through the shell; "All films…" shows the picker.
ViewSlot startSidePanel()
{
    return viewSlot(ViewKind::sidebar, "sidebar", "sidebar.left", "Sidebar", "",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            const auto tools = [&context](QWidget *parent) -> QWidget * {
                return new CreateToolsSection(context.model, context.actions.openTool, &context.metrics, parent);
            };
            FilmListSection::Actions actions{context.actions.openFilm, context.actions.showFilmPicker};
            return new StartSidePanel(context.model, &context.metrics, tools, StartSidePanel::Options{},
                std::move(actions), parent);
        });
}

// The film screen: the workspace frame with its state, given the root's brief and its ways back.
ViewSlot filmWorkspaceSlot()
{
    return modelSlot(ViewKind::filmWorkspace, "film", "film", "Film", "",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            const RootActions &actions = context.actions;
            StoryChatWorkspaceInputs inputs;
            inputs.brief = actions.storyChatBrief ? actions.storyChatBrief() : std::nullopt;
            inputs.onBriefConsumed = actions.briefConsumed;
            inputs.onNewFilm = actions.startNewFilm;
            inputs.onBrowseFilms = actions.browseFilms;
            inputs.openAsset = actions.openAsset;
            // The board stage draws the film's world board.
            inputs.makeFilmBoard = [held = QPointer<AppModel>(&model)](const QString &storyboardID,
                                       QWidget *parent) -> QWidget * {
                return held ? new FilmBoardView(*held, storyboardID, parent) : nullptr;
            };
            auto *state = new StoryChatWorkspaceState(model, std::move(inputs));
            // The model's reconnect of the workspace provider (the library's), for the outage banner's Retry.
            state->steps().reconnectWorkspace = [held = QPointer<AppModel>(&model)]() -> QCoro::Task<> {
                if (LibraryActions *library = held ? LibraryActions::of(*held) : nullptr)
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
        });
}

// The chat window of its own, on the thread it was opened for (none: the default thread).
ViewSlot chatWindowSlot()
{
    return modelSlot(ViewKind::chatWindow, "chat", "bubble.left.and.bubble.right.fill", "Chat", "",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            // Its own Ctrl+N and Ctrl+F: the window has no menu bar.
            return new ChatScreen(directorChatState(model, context.threadID, context.actions, false), true, parent);
        });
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
    return chatCardSlot("filmHandoff", "film.stack", "Make it a film",
        [](ViewContext &context, AppModel &model, const ChatCardContext &card, QWidget *parent) -> QWidget * {
            if (!card.message.filmHandoff)
                return nullptr;
            FilmHandoffCardState::Host host{context.actions.openFilm, context.actions.openTool, card.refresh, {}};
            return new FilmHandoffCard(model, *card.message.filmHandoff, ChatHandoffLink{context.threadID, card.message.id},
                std::move(host), parent);
        });
}

// The world board of the film the context gives: its worlds, the linked world's entries, linking and making a world.
// Without a model or a film the place shows nothing.
ViewSlot filmWorldBoard()
{
    return filmCardSlot("worldBoard", "globe", "Film board",
        [](AppModel &model, const FilmCardContext &card, QWidget *parent) -> QWidget * {
            return new FilmBoardView(model, card.film.project.id, parent);
        });
}

// The actions under the finished film the context gives (its MP4's address, title and shape): saving a copy,
// showing it in its folder, copying or dragging the file, and the vertical copy for Reels. Without a model or a
// finished film the place shows nothing.
ViewSlot finalFilmShare()
{
    return filmCardSlot("finalFilmShare", "square.and.arrow.up", "Share the film",
        [](AppModel &model, const FilmCardContext &card, QWidget *parent) -> QWidget * {
            if (!card.finalFilmURL)
                return nullptr;
            const StoryboardProject &project = card.film.project;
            return new FinalFilmShare(&model, *card.finalFilmURL, project.title, finalFilmAspect(project.aspectRatio),
                FinalFilmSharing::Services::program(model), parent);
        });
}

// The rename sheet of the film whose thread the context names (a loaded film). Its Cancel and its finished rename
// close the sheet it lies in.
ViewSlot renameFilmSheet()
{
    return modelSlot(ViewKind::sheet, "renameFilm", "pencil", "Rename the film", "",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            StoryChatLists *lists = StoryChatLists::of(model);
            const std::vector<StoryChatConversation> none;
            const auto &films = lists ? lists->storyChatFilms() : none;
            const auto film = std::find_if(films.begin(), films.end(),
                [&](const StoryChatConversation &each) { return each.id == context.threadID; });
            if (film == films.end())
                return nullptr;
            // The renaming lives with the model: a rename under way finishes after the sheet has closed.
            auto *sheet = new RenameFilmSheet(new FilmRenaming(model, *film, &model), parent);
            QObject::connect(sheet, &RenameFilmSheet::closeRequested, sheet, [sheet] { closeSheetOf(sheet); });
            return sheet;
        });
}

} // namespace tessary::viewcatalog
