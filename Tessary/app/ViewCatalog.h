#pragma once

#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/ui/WindowMetrics.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

class AppModel;
enum class AppTool;
struct GeneratedAsset;
struct StoryboardScene;
struct StoryChatConversation;
namespace GeneralChat {
struct Message;
}

// What the shell lets a view ask of it. Every member is set by the shell.
struct RootActions {
    std::function<void()> openMainWindow;
    std::function<void()> newMainWindow;
    std::function<void(const QString &threadID)> openChatWindow;
    std::function<void(const std::optional<QString> &tab)> openSettingsWindow;
    std::function<void()> requestQuit;
    // The program's usage-statistics queue: queues an event; whether the consent question is pending; the answer.
    std::function<void(const QString &event, const QVariantMap &properties)> recordUsage;
    // Sends the queued usage events now.
    std::function<void()> flushUsage;
    std::function<bool()> usageConsentPending;
    // Whether usage events are shared now.
    std::function<bool()> usageSharing;
    std::function<void(bool share)> setUsageConsent;
    // Set per main window by its root view: a destination, a film, a scene of the open storyboard, a piece of work,
    // closing the palette, leaving the Studio.
    std::function<void(AppTool tool)> openTool;
    std::function<void(const StoryChatConversation &film)> openFilm;
    // Shows the picker of every film.
    std::function<void()> showFilmPicker;
    // The film screen's ways back to the root: the brief another screen left for it (none without one), clearing
    // it once taken over, a new film (the start screen in film mode, the picker closed, the brief cleared), and the
    // film picker.
    std::function<std::optional<StoryChatBrief>()> storyChatBrief;
    std::function<void()> briefConsumed;
    std::function<void()> startNewFilm;
    std::function<void()> browseFilms;
    std::function<void(const StoryboardScene &scene)> openScene;
    std::function<void(const GeneratedAsset &asset)> openAsset;
    std::function<void()> closePalette;
    std::function<void()> leaveStudio;
};

// What a card under a chat message is given by the chat that shows it: the message, and the chat's re-read of
// itself (so that the card shows what the service holds now). The chat's id is the context's thread.
struct ChatCardContext {
    const GeneralChat::Message &message;
    std::function<QCoro::Task<>()> refresh;
};

// What a card of a film is given by the screen that shows it: the film, for the finished film's share row the
// address of the film's MP4 (a web address or a local file) once it is finished, for the card that opens the
// film's cut in the Studio the film's scenes as the screen holds them, and for a scene's row (its narration) the
// scene.
struct FilmCardContext {
    const StoryChatConversation &film;
    std::optional<QUrl> finalFilmURL;
    const std::vector<StoryboardScene> *scenes = nullptr;
    const StoryboardScene *scene = nullptr;
};

// What a factory of the catalogue gets: the model (none when the configuration could not be read), the shell's
// actions, the metrics of the window the view goes into, and, for a chat window, the thread it shows (for the rename
// sheet, the film's thread; for a chat card, its chat), for a chat card its message, and for a film's card its film.
struct ViewContext {
    AppModel *model = nullptr;
    const RootActions &actions;
    WindowMetrics &metrics;
    QString threadID;
    const ChatCardContext *chatCard = nullptr;
    const FilmCardContext *filmCard = nullptr;
    // For a panel of a screen: the screen it belongs to.
    QObject *screen = nullptr;
    // For the piece-of-work sheet: the piece it shows.
    const GeneratedAsset *asset = nullptr;
};

// The places where the program's views plug into the shell.
enum class ViewKind {
    screen,
    welcome,
    studio,
    filmWorkspace,
    sidebar,
    settingsTab,
    chatWindow,
    sheet,
    banner,
    topBarItem,
    firstFilmIntro,
    palette,
    // A card under a chat message, made for the message it is given.
    chatCard,
    // A card of one film (its world board, the finished film's share row), made for the film it is given.
    filmCard,
    // A panel of one screen (the browser beside the chat), made for the screen it is given.
    panel,
};

using ViewFactory = std::function<QWidget *(ViewContext &context, QWidget *parent)>;

// One place: its id (a destination's raw value, a settings tab's tag), the symbol, title and subtitle it is
// known by, and the factory of its view.
struct ViewSlot {
    ViewKind kind;
    QString id;
    QString symbol;
    QString title;
    QString subtitle;
    ViewFactory factory;
};

// Every place, grouped by kind and in the order the shell shows them (the settings tabs in tab order).
[[nodiscard]] const std::vector<ViewSlot> &viewCatalog();
[[nodiscard]] std::vector<const ViewSlot *> viewSlots(ViewKind kind);
[[nodiscard]] const ViewSlot *findViewSlot(ViewKind kind, const QString &id);
// The view of a place, made fresh; none for an unknown place.
[[nodiscard]] QWidget *makeView(ViewKind kind, const QString &id, ViewContext &context, QWidget *parent);

} // namespace tessary
