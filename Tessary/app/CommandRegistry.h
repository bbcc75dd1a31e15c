#pragma once

#include "Tessary/app/ViewCatalog.h"
#include "Tessary/ui/AppUpdater.h"
#include "Tessary/ui/ShellRequests.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace tessary {

class MainWindow;
class ShellRequests;

// What the menus reach outside the program.
struct CommandServices {
    // None until the program has an updater: "Check for Updates…" then stays disabled.
    QPointer<AppUpdater> updater;
    // Hands an address to the desktop's browser (the desktop's own opener when empty).
    std::function<bool(const QUrl &url)> openUrl;
};

// The program's menu commands: owns their actions (shared by every main window) and builds each main window's
// menu bar (File, Edit, View, Go, Film, Clip, Help). Menu items never reach into a screen: they act on the model's
// shell requests (destinations, the film's reload), open a window or a page of the service's site, or post a
// command that the screen in front picks up. Enabled states follow the open film, the trim sheet and the updater
// as they change. Without a model only what needs none is enabled. Main thread only.
class CommandRegistry final : public QObject {
    Q_OBJECT

public:
    CommandRegistry(AppModel *model, const RootActions &actions, CommandServices services, QObject *parent = nullptr);
    ~CommandRegistry() override;

    // A fresh menu bar over the shared actions, with the window's own Quit in File; the window takes it.
    void installMenuBar(MainWindow &window);

    // An action by its object name ("file.new", "go.home", "clip.split", ...); none for an unknown name.
    [[nodiscard]] QAction *action(const QString &name) const;
    [[nodiscard]] const std::vector<QAction *> &actions() const { return m_actions; }

    // Opens a page of the service's site on the site domain in use.
    bool openSitePage(const QString &path);
    // Hands an address to the browser only when it is http or https; false otherwise.
    static bool openExternalPage(const QUrl &url, const std::function<bool(const QUrl &url)> &openUrl);
    // The site path for this platform: the release notes of the desktop build live under "/linux".
    [[nodiscard]] static QString platformSitePath(const QString &path);

private:
    QAction *makeAction(const QString &name, const char *title, const QKeySequence &shortcut, std::function<void()> run);
    QAction *postAction(const QString &name, const char *title, const QKeySequence &shortcut, AppCommand command);
    QAction *toolAction(const QString &name, const char *title, const QKeySequence &shortcut, AppTool tool);
    void buildActions();
    void updateEnabled();
    // The chat browser's commands follow its state: Show or Hide, New Tab only while it is open, Close Tab only
    // while it is on screen with a tab, Reload Page only for a tab with an address.
    void updateBrowserCommands();
    [[nodiscard]] QString text(const char *key) const;
    void addActions(QMenu *menu, const QStringList &names) const;

    AppModel *m_model;
    ShellRequests *m_requests;
    RootActions m_rootActions;
    CommandServices m_services;
    std::vector<QAction *> m_actions;
    QPointer<QObject> m_watchedBrowser;
    QPointer<QObject> m_watchedTab;
};

} // namespace tessary
