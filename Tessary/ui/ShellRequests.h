#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QCoroTask>
#include <QDateTime>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tessary {

class AppModel;

// What a menu item asks of whichever screen is in front. The screen that handles one clears it.
enum class AppCommand {
    newFilm,
    openFilm,
    splitClip,
    markIn,
    markOut,
    removePiece,
    commandPalette,
    find,
    newChat,
    back,
    forward,
    toggleInspector,
    // The chat screen's browser: show or hide it, a new tab, the address field, the page again.
    toggleBrowser,
    newBrowserTab,
    openLocation,
    reloadPage,
    closeBrowserTab,
};

inline constexpr std::array kAllAppCommands{AppCommand::newFilm, AppCommand::openFilm, AppCommand::splitClip,
    AppCommand::markIn, AppCommand::markOut, AppCommand::removePiece, AppCommand::commandPalette, AppCommand::find,
    AppCommand::newChat, AppCommand::back, AppCommand::forward, AppCommand::toggleInspector, AppCommand::toggleBrowser,
    AppCommand::newBrowserTab, AppCommand::openLocation, AppCommand::reloadPage,
    AppCommand::closeBrowserTab};

[[nodiscard]] QString rawValue(AppCommand command);
// None for a string that names no command (case matters).
[[nodiscard]] std::optional<AppCommand> appCommandFromRawValue(const QString &raw);

// The top-level destinations of the main window, in their declared order.
enum class AppTool { home, image, video, music, speech, library, films, chat, tools, storyboards, activity };

inline constexpr std::array kAllAppTools{AppTool::home, AppTool::image, AppTool::video, AppTool::music,
    AppTool::speech, AppTool::library, AppTool::films, AppTool::chat, AppTool::tools, AppTool::storyboards,
    AppTool::activity};

// A destination's fixed data. The title and subtitle are keys of the application's text tables.
struct AppToolInfo {
    const char *rawValue;
    const char *titleKey;
    const char *subtitleKey;
    const char *symbol;
    // The digit of its Ctrl shortcut, or 0 for none.
    char digit;
};

[[nodiscard]] const AppToolInfo &appToolInfo(AppTool tool);
[[nodiscard]] QString rawValue(AppTool tool);
[[nodiscard]] std::optional<AppTool> appToolFromRawValue(const QString &raw);
// The title and subtitle in the interface language (the key itself without a model).
[[nodiscard]] QString appToolTitle(AppTool tool, const AppModel *model);
[[nodiscard]] QString appToolSubtitle(AppTool tool, const AppModel *model);
[[nodiscard]] QString appToolSymbol(AppTool tool);
// Ctrl and the destination's digit; none for the destinations without one.
[[nodiscard]] std::optional<QKeySequence> appToolShortcut(AppTool tool);
// The shortcut as the desktop writes it ("Ctrl+1"); none without a shortcut.
[[nodiscard]] std::optional<QString> appToolShortcutHint(AppTool tool);
// The creation destinations and their kinds (image, video, music, speech).
[[nodiscard]] std::optional<CreationKind> creationKind(AppTool tool);
// The destinations with a shortcut, ordered by their digit: the Go menu's destinations.
[[nodiscard]] std::vector<AppTool> appToolsByShortcut();

// What the start screen shows: a composer for one kind of creation, or the new-film start.
struct HomeMode {
    std::optional<CreationKind> make;
    [[nodiscard]] static HomeMode making(CreationKind kind) { return HomeMode{kind}; }
    [[nodiscard]] static HomeMode film() { return HomeMode{}; }
    [[nodiscard]] bool isFilm() const { return !make.has_value(); }
    bool operator==(const HomeMode &) const = default;
};

// In which view a storyboard project opens: the director's story chat or the storyboard editor.
enum class ProjectView { director, storyboard };

// Asks the root to open a project in a view.
struct ProjectViewRequest {
    ProjectView view = ProjectView::director;
    StoryboardProject project;
};

// The chat screen's built-in browser as the root's back and forward see it: while it is open with a tab selected,
// back and forward move that tab's page history instead of the window's.
class ChatBrowserHistory {
public:
    virtual ~ChatBrowserHistory() = default;
    [[nodiscard]] virtual bool isOpen() const = 0;
    [[nodiscard]] virtual bool hasSelectedTab() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
};

// The requests the shell and the screens pass to each other through the model: the posted menu command, the
// destination asked for, the trim sheet's state, the inspector, the open film and its reloads. A feature object;
// every setter notifies only when the value changes. Main thread only.
class ShellRequests final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static ShellRequests *attach(AppModel &model);
    [[nodiscard]] static ShellRequests *of(const AppModel &model);

    // --- Menu commands: posting sets the field, the consumer that acts clears it.
    [[nodiscard]] const std::optional<AppCommand> &menuCommand() const { return m_menuCommand; }
    void setMenuCommand(std::optional<AppCommand> command);
    void post(AppCommand command) { setMenuCommand(command); }
    // Clears the field when it holds `command`; true when it did (the caller then acts on it).
    bool take(AppCommand command);

    // --- Destinations: requestTool sets the request and, for a destination, counts it, so that asking for the
    // same destination twice still switches to it twice.
    [[nodiscard]] const std::optional<AppTool> &toolRequest() const { return m_toolRequest; }
    [[nodiscard]] int toolRequestSerial() const { return m_toolRequestSerial; }
    void requestTool(std::optional<AppTool> tool);

    [[nodiscard]] const std::optional<ProjectViewRequest> &projectViewRequest() const { return m_projectViewRequest; }
    void setProjectViewRequest(std::optional<ProjectViewRequest> request);

    // --- Screen state the menus follow.
    // True while the clip trim sheet is open.
    [[nodiscard]] bool clipEditing() const { return m_clipEditing; }
    void setClipEditing(bool editing);
    [[nodiscard]] bool inspectorVisible() const { return m_inspectorVisible; }
    void setInspectorVisible(bool visible);
    // The sheets of the main window that have no owner's flag: the provider manager and the generation settings.
    [[nodiscard]] bool showingProviderManager() const { return m_showingProviderManager; }
    void setShowingProviderManager(bool showing);
    [[nodiscard]] bool showingGenerationSettings() const { return m_showingGenerationSettings; }
    void setShowingGenerationSettings(bool showing);
    // Read once by the creation composer when it next appears (no signal).
    bool composerFocusRequested = false;

    // --- The film open in the film workspace (its id; none when no film is open) and its reloads.
    [[nodiscard]] const std::optional<QString> &currentFilmID() const { return m_currentFilmID; }
    void setCurrentFilmID(std::optional<QString> filmID);
    [[nodiscard]] int filmReloadSerial() const { return m_filmReloadSerial; }
    // When a film can be reloaded and its last reload is at least `seconds` old, stamps the reload, counts it and
    // starts the quiet reload; with 0 it always reloads. Returns whether it did.
    bool refreshOpenFilm(double seconds);
    // Whether the open film can be reloaded now: its storyboard open, loaded and holding scenes. Empty: any film
    // open in the film workspace can.
    std::function<bool()> openFilmReloadable;
    // Reloads the open film without a loading state (started, not awaited). Empty: only the serial and the signal
    // tell the screens.
    std::function<QCoro::Task<>()> reloadOpenFilm;
    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }

    // The chat screen's browser, when it has one; it sets none before it goes.
    [[nodiscard]] ChatBrowserHistory *chatBrowser() const { return m_chatBrowser; }
    void setChatBrowser(ChatBrowserHistory *browser) { m_chatBrowser = browser; }

    // Asks the root to open the Edit Studio (the Go menu and the Studio's own entry points).
    void requestEditStudio() { Q_EMIT editStudioOpenRequested(); }

    // --- The film's director: a counted request, so that asking twice opens the picker twice. The screen in
    // front that can choose the open film's director answers it.
    [[nodiscard]] int directorPickerRequest() const { return m_directorPickerRequest; }
    void requestDirectorPicker();

signals:
    void menuCommandChanged();
    void toolRequested();
    void projectViewRequestChanged();
    void clipEditingChanged();
    void inspectorVisibleChanged();
    void sheetsChanged();
    void currentFilmChanged();
    void filmReloadRequested();
    void editStudioOpenRequested();
    void directorPickerRequested();

private:
    explicit ShellRequests(QObject *parent = nullptr);

    std::optional<AppCommand> m_menuCommand;
    std::optional<AppTool> m_toolRequest;
    int m_toolRequestSerial = 0;
    std::optional<ProjectViewRequest> m_projectViewRequest;
    bool m_clipEditing = false;
    bool m_inspectorVisible = true;
    bool m_showingProviderManager = false;
    bool m_showingGenerationSettings = false;
    std::optional<QString> m_currentFilmID;
    int m_filmReloadSerial = 0;
    int m_directorPickerRequest = 0;
    std::optional<QDateTime> m_lastFilmReload;
    Clock m_clock;
    ChatBrowserHistory *m_chatBrowser = nullptr;
};

} // namespace tessary
