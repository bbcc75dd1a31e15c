#pragma once

#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;

namespace tessary {

class AppModel;
class RootNavigator;
class TessaryButton;
class ToolbarGlyphButton;

// The film switcher's subtitle: "12 scenes · 16:9 · 1:15". The scene count is the loaded list's when the film's
// storyboard is the selected one and its scenes are loaded, else the stored count; the duration shows only for the
// selected storyboard with a total above 0. The format is the selected film's status's (`statusRatio`), else the
// film list's; none when neither names it. None without a film. In the interface language (keys without a model).
[[nodiscard]] std::optional<QString> filmSubtitle(const std::optional<StoryboardProject> &film,
    const std::optional<QString> &selectedStoryboardID, qsizetype loadedSceneCount,
    std::optional<qint64> totalDuration, const AppModel *model, const QString &statusRatio = {});

// The balance's face: "1,987.6 credits", "12.3K credits" from 10,000 up (formatCompactCredits of a balance: never
// above it), "—" while unknown.
[[nodiscard]] QString balanceLabel(std::optional<double> balance, const QString &language, const AppModel *model);
// Its help: the balance in full with what the credits buy, and the length of film they make when the rate is known.
[[nodiscard]] QString balanceHelp(std::optional<double> balance, std::optional<double> creditsPerSecond,
    const QString &language, const AppModel *model);
// The balance becomes "Get credits" when it is known to be used up and there is a page to buy more.
[[nodiscard]] bool offersGetCredits(std::optional<double> balance, bool hasPricingPage);
// The account menu's "Go" destinations: all of them in destination order, the creation ones only when enabled.
[[nodiscard]] std::vector<AppTool> accountMenuDestinations(const std::vector<CreationKind> &enabledKinds);

// What a double click on the window's drag area does, from the desktop's title-bar setting
// ("toggle-maximize", "minimize", "none"; anything else or absent: maximise).
enum class TitleBarDoubleClick { toggleMaximize, minimize, none };
[[nodiscard]] TitleBarDoubleClick titleBarDoubleClick(const std::optional<QString> &setting);

// What the drag area asks of its window. The program's form moves and resizes the real window; tests record.
class WindowActions {
public:
    virtual ~WindowActions() = default;
    virtual void startMove() = 0;
    virtual void toggleMaximize() = 0;
    virtual void minimize() = 0;
};

// The empty space of the top strip: dragging it moves the window as the desktop does (startSystemMove, X11 and
// Wayland alike); a double click does what the desktop does on title bars; a third click in a row starts a move.
// The window keeps its native frame, so nothing is drawn into the title bar itself.
class WindowDragArea final : public QWidget {
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);
    // The seam: none acts on this widget's own window.
    void setWindowActions(std::shared_ptr<WindowActions> actions) { m_actions = std::move(actions); }
    // The desktop's setting, read once when the area is made (none: the default).
    void setDoubleClickSetting(std::optional<QString> setting) { m_setting = std::move(setting); }
    // Reads the setting through the desktop portal; none when there is no portal.
    [[nodiscard]] static std::optional<QString> readDoubleClickSetting();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] WindowActions &actions();

    std::shared_ptr<WindowActions> m_actions;
    std::optional<QString> m_setting;
    bool m_afterDoubleClick = false;
};

// The round account picture: the orange-to-accent gradient with the initials ("V" without an account).
class AccountAvatar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 22;
    explicit AccountAvatar(QWidget *parent = nullptr);
    void setProfile(const std::optional<ConnectedAccountProfile> &profile);
    [[nodiscard]] const QString &text() const { return m_text; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text = QStringLiteral("V");
};

// The top bar's account item: the avatar of the selected service's account, its name as the tooltip, and the menu
// under it (the account's name, the destinations, generation settings, sign out). It follows the configuration, the
// services and the library's accounts.
class TopBarAccountItem final : public QToolButton {
    Q_OBJECT

public:
    TopBarAccountItem(AppModel *model, std::function<void(AppTool)> openTool, QWidget *parent = nullptr);

    [[nodiscard]] AccountAvatar *avatar() const { return m_avatar; }
    [[nodiscard]] QMenu *accountMenu() const { return m_menu; }

private:
    void updateAccount();
    void rebuildMenu();
    [[nodiscard]] std::optional<ConnectedAccountProfile> accountProfile() const;

    QPointer<AppModel> m_model;
    std::function<void(AppTool)> m_openTool;
    AccountAvatar *m_avatar;
    QMenu *m_menu;
};

// The 52 px strip over the main layout: sidebar toggle, back, forward, the brand or the film switcher, the film
// actions, the running work, search, the balance and the account menu; its empty space drags the window. While the
// navigator shows the film picker it lies in a popover under the switcher or the brand; the popover's own close
// (Escape, a click outside) lowers the navigator's flag.
class RootTopBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFilmSwitcherMaximumWidth = 420;

    struct Actions {
        std::function<void()> renameFilm;
        // The content of the balance popover.
        std::function<QWidget *()> balancePopoverContent;
        // The content of the film picker's popover.
        std::function<QWidget *()> filmPickerContent;
        // The running work's item and the account item (a TopBarAccountItem), made once with the bar.
        std::function<QWidget *()> runningWorkItem;
        std::function<QWidget *()> accountItem;
    };

    RootTopBar(AppModel *model, RootNavigator *navigator, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] ToolbarGlyphButton *sidebarToggle() const { return m_sidebarToggle; }
    [[nodiscard]] ToolbarGlyphButton *backButton() const { return m_back; }
    [[nodiscard]] ToolbarGlyphButton *forwardButton() const { return m_forward; }
    [[nodiscard]] QToolButton *brandButton() const { return m_brand; }
    [[nodiscard]] QWidget *filmSwitcher() const { return m_switcher; }
    [[nodiscard]] QToolButton *filmTitleButton() const { return m_filmTitle; }
    [[nodiscard]] ToolbarGlyphButton *renameButton() const { return m_rename; }
    [[nodiscard]] QLabel *filmSubtitleLabel() const { return m_subtitle; }
    [[nodiscard]] QWidget *filmActions() const { return m_filmActions; }
    [[nodiscard]] QWidget *runningWorkSlot() const { return m_runningWork; }
    [[nodiscard]] ToolbarGlyphButton *searchButton() const { return m_search; }
    [[nodiscard]] QPushButton *balanceButton() const { return m_balance; }
    [[nodiscard]] TessaryButton *getCreditsButton() const { return m_getCredits; }
    // The balance popover while it is open.
    [[nodiscard]] Popover *balancePopover() const { return m_balancePopover; }
    // The film picker's popover while the navigator shows the picker: under the film switcher on the film screen,
    // under the brand elsewhere.
    [[nodiscard]] Popover *filmPickerPopover() const { return m_filmPickerPopover; }
    [[nodiscard]] TopBarAccountItem *accountButton() const { return m_account; }
    [[nodiscard]] AccountAvatar *avatar() const { return m_account ? m_account->avatar() : nullptr; }
    [[nodiscard]] QMenu *accountMenu() const { return m_account ? m_account->accountMenu() : nullptr; }
    [[nodiscard]] WindowDragArea *dragArea() const { return m_drag; }

    // The film the switcher shows: the current film's project, if it is among the loaded films.
    [[nodiscard]] std::optional<StoryboardProject> currentFilmProject() const;

private:
    void updateNavigation();
    void updateFilm();
    void updateBalance();
    void toggleBalancePopover();
    void updateFilmPicker(bool shown);

    QPointer<AppModel> m_model;
    RootNavigator *m_navigator;
    Actions m_actions;
    ToolbarGlyphButton *m_sidebarToggle;
    ToolbarGlyphButton *m_back;
    ToolbarGlyphButton *m_forward;
    QToolButton *m_brand;
    QWidget *m_switcher;
    QToolButton *m_filmTitle;
    ToolbarGlyphButton *m_rename;
    QLabel *m_subtitle;
    WindowDragArea *m_drag;
    QWidget *m_filmActions;
    ToolbarGlyphButton *m_inspector;
    QWidget *m_runningWork;
    ToolbarGlyphButton *m_search;
    QPushButton *m_balance;
    TessaryButton *m_getCredits;
    QPointer<Popover> m_balancePopover;
    QPointer<Popover> m_filmPickerPopover;
    QPointer<TopBarAccountItem> m_account;
};

} // namespace tessary
