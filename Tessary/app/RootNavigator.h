#pragma once

#include "Tessary/ui/ShellRequests.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;

// A screen of the main window: one destination, the home screen, the start screen (its content follows the home
// mode) or the open film. Two screens are equal when they are the same case and, for a destination, the same one.
struct RootScreen {
    enum class Case { tool, home, start, film };
    Case which = Case::home;
    AppTool tool = AppTool::home;

    [[nodiscard]] static RootScreen destination(AppTool tool) { return RootScreen{Case::tool, tool}; }
    [[nodiscard]] static RootScreen home() { return RootScreen{Case::home}; }
    [[nodiscard]] static RootScreen start() { return RootScreen{Case::start}; }
    [[nodiscard]] static RootScreen film() { return RootScreen{Case::film}; }
    [[nodiscard]] bool is(AppTool other) const { return which == Case::tool && tool == other; }
    bool operator==(const RootScreen &other) const
    {
        return which == other.which && (which != Case::tool || tool == other.tool);
    }
};

// The name under which a move to `screen` is reported in the usage statistics: a destination's raw value, else
// "home", "start" or "film".
[[nodiscard]] QString analyticsName(const RootScreen &screen);

// A point of the window's history: the screen and the start screen's mode.
struct NavPoint {
    RootScreen screen;
    HomeMode homeMode;
    bool operator==(const NavPoint &) const = default;
};

// What the navigator reaches outside the shell's requests. Empty members do nothing; RootNavigator::servicesFor
// fills them from the model's features.
struct RootNavigatorServices {
    // Switches the Create draft to a kind (generation runs).
    std::function<void(CreationKind kind)> selectCreationKind;
    // Forgets the unseen work on the launcher icon.
    std::function<void()> clearDockBadge;
    // Queues a usage event.
    std::function<void(const QString &event, const QVariantMap &properties)> recordUsage;
    // Whether this window takes the shared menu commands and destination requests (empty: always). With several
    // main windows only the one in front acts on a menu item.
    std::function<bool()> inFront;
    // Asks the Studio in front about a project that would be lost and runs the way out once the answer lets it go,
    // or at once (empty: at once).
    std::function<void(std::function<void()> proceed)> leaveStudioThen;
};

// The navigation state of one main window, without widgets: the screen and the start screen's mode, a back and
// forward history of at most kHistoryLimit points, the destination switch, the menu commands, the destination
// requests, the end of the welcome, the window's activation, the sidebar's visibility and whether the palette, the
// film picker or the Studio is open. Every change handler reacts only to changes after the navigator was made.
// A second main window has a navigator of its own. Main thread only.
class RootNavigator final : public QObject {
    Q_OBJECT

public:
    static constexpr int kHistoryLimit = 50;
    // An open film is reloaded when the window comes forward and its last reload is older than this.
    static constexpr double kActivationRefreshSeconds = 20;

    // The model may be none (the configuration could not be read): the navigator then only moves between screens.
    explicit RootNavigator(AppModel *model, RootNavigatorServices services, QObject *parent = nullptr);
    // The services of the program: the generation runs' kind switch, the dock badge and `recordUsage`.
    [[nodiscard]] static RootNavigatorServices servicesFor(AppModel *model,
        std::function<void(const QString &, const QVariantMap &)> recordUsage);

    [[nodiscard]] const RootScreen &screen() const { return m_point.screen; }
    [[nodiscard]] const HomeMode &homeMode() const { return m_point.homeMode; }
    [[nodiscard]] const NavPoint &point() const { return m_point; }
    [[nodiscard]] const std::vector<NavPoint> &backStack() const { return m_backStack; }
    [[nodiscard]] const std::vector<NavPoint> &forwardStack() const { return m_forwardStack; }
    [[nodiscard]] bool travelling() const { return m_travelling; }
    [[nodiscard]] bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);
    [[nodiscard]] bool paletteShown() const { return m_palette; }
    void setPaletteShown(bool shown);
    [[nodiscard]] bool filmPickerShown() const { return m_filmPicker; }
    void setFilmPickerShown(bool shown);
    [[nodiscard]] bool studioOpen() const { return m_studioOpen; }
    void setStudioOpen(bool open);
    // Leaves the Studio by a way out that can wait (Back, Escape, the start screen's own way back, a destination):
    // once the Studio's question let its project go, or at once; `then` runs after the Studio closed.
    void leaveStudio(std::function<void()> then = {});

    // Shows a screen (and a mode) as one change of the current point, which the history records.
    void show(const RootScreen &screen, std::optional<HomeMode> homeMode = std::nullopt);

    void goBack();
    void goForward();
    // The destination switch; with the Studio open, it leaves the Studio first (leaveStudio).
    void open(AppTool tool);
    // The start screen in film mode.
    void startNewFilm();
    // Acts on the posted menu command (taking it, unless it belongs to the screen in front). By value: taking it
    // clears the model's field.
    void handleMenuCommand(std::optional<AppCommand> command);
    // The window became active: the dock badge is cleared, then an open film older than 20 s reloads.
    void windowActivated();

signals:
    // After every change of the current point (the history already updated).
    void pointChanged();
    void historyChanged();
    void sidebarVisibleChanged(bool visible);
    void paletteShownChanged(bool shown);
    void filmPickerShownChanged(bool shown);
    void studioOpenChanged(bool open);

private:
    void setPoint(NavPoint point);
    void recordNavigation(const NavPoint &from);
    void screenChanged(const RootScreen &from);
    void toolRequested();
    void welcomeChanged();
    [[nodiscard]] bool requiresWelcome() const;
    [[nodiscard]] ShellRequests *requests() const;

    QPointer<AppModel> m_model;
    RootNavigatorServices m_services;
    NavPoint m_point{RootScreen::home(), HomeMode::making(CreationKind::image)};
    std::vector<NavPoint> m_backStack;
    std::vector<NavPoint> m_forwardStack;
    bool m_travelling = false;
    bool m_sidebarVisible = true;
    bool m_palette = false;
    bool m_filmPicker = false;
    bool m_studioOpen = false;
    // The last values seen, so that only later changes count.
    int m_toolRequestSerial = 0;
    bool m_requiresWelcome = false;
};

} // namespace tessary
