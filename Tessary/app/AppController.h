#pragma once

#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/ViewCatalog.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tessary {

class AnalyticsQueue;
class ChatWindowManager;
class MainWindow;
class SettingsWindow;
class Sleeper;

// What the shell reaches outside itself.
struct ShellServices {
    // The bound of the quit's wait.
    std::shared_ptr<Sleeper> sleeper;
    // Flushed whenever the program leaves the active state.
    std::shared_ptr<AnalyticsQueue> analytics;
    // Called when the program becomes active: re-reads the balance while a balance watch runs. Empty until the
    // credits' balance watch exists.
    std::function<void(AppModel &model)> checkBalanceWatch;
    // Ends the program (the event loop's quit in the program; a recorder in tests). Qt's quit first asks every window
    // to close, and a window may refuse.
    std::function<void()> quitApplication;
    // What the menus reach: the updater and the browser.
    CommandServices commands;
    // Ends the program where nothing may wait (it was told to stop): the event loop ends without asking any window.
    // Empty: the event loop's exit in the program, `quitApplication` when a test gives only that.
    std::function<void()> stopApplication;
};

// The window part of the program, owned by the composition root: the main windows, the chat windows (one per
// thread) and the settings window, the program's reactions to activation and to leaving the active state, the
// check shortly after launch, and the quit. The program never quits by itself when its last window closes: that,
// like Ctrl+Q, asks requestQuit(), which first lets pending work finish (at most kQuitWaitLimit). Main thread only.
class AppController final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kLaunchCheckDelay{1500};
    static constexpr std::chrono::milliseconds kQuitWaitLimit{3000};

    // `model` may be none (the configuration could not be read): the windows then show what they can.
    AppController(AppModel *model, ShellServices services, QObject *parent = nullptr);
    ~AppController() override;

    // Shows the main window and starts the launch check's timer (kLaunchCheckDelay, once).
    void start();

    [[nodiscard]] const RootActions &actions() const { return m_actions; }
    // The usage-statistics queue the shell records to and flushes.
    [[nodiscard]] const std::shared_ptr<AnalyticsQueue> &analytics() const { return m_services.analytics; }
    // The menu commands every main window's menu bar is built from.
    [[nodiscard]] CommandRegistry &commands() const { return *m_commands; }
    // The first main window (it is kept, hidden, when closed) and all open ones.
    [[nodiscard]] MainWindow &primaryWindow() const { return *m_primaryWindow; }
    [[nodiscard]] QList<MainWindow *> mainWindows() const;
    [[nodiscard]] ChatWindowManager &chatWindows() const { return *m_chatWindows; }
    // None until the settings were first opened.
    [[nodiscard]] SettingsWindow *settingsWindow() const;

    // Brings a visible main window forward, or shows the main window again when none is visible.
    void openMainWindow();
    // Opens one more main window, with a state of its own.
    MainWindow *newMainWindow();
    void openChatWindow(const QString &threadID);
    // Brings the settings window forward (on `tab` when given); its tabs are made fresh when it was closed.
    void openSettingsWindow(const std::optional<QString> &tab = std::nullopt);

    // Ends the program. First, while pieces made are not in the library on this computer (it could not be written),
    // the program says so and offers to wait (it goes on once the library is written meanwhile); then each main
    // window whose Studio holds a project that would be lost asks about it (the window brought forward); the person
    // staying at either question ends the request. Then at once when no feature has quit
    // work pending (AppModel::hasPendingQuitWork), otherwise after all of it finished or kQuitWaitLimit passed,
    // whichever comes first; a project changed during that wait is asked about again before the end. A second
    // request while one waits changes nothing. A quit refused (Cancel, or a window that refuses to close) leaves the
    // program as it was before it: the next request asks again.
    void requestQuit();
    // Ends the program where nothing can wait (it was told to stop), whatever state a person's quit is in: nothing is
    // asked and no window may refuse (a question already open is left unanswered), the Studio keeps what would be
    // lost as its view goes; pending work gets the same bounded wait as requestQuit's. Told while a quit waits, that
    // quit ends the same way.
    void stopNow();
    // Whether a quit is under way: it waits for pending work, or the application was asked to quit on this turn of
    // the event loop (a quit the application refused is over by the next).
    [[nodiscard]] bool isQuitting() const { return m_quitting || m_quitAsked; }

    // The application's state changed: becoming active checks the balance watch; every change to a state that
    // is not active flushes the usage statistics.
    void applicationStateChanged(Qt::ApplicationState state);

    // The launch check: when no main window is visible, the main window opens.
    void runLaunchCheck();
    [[nodiscard]] const QTimer &launchCheckTimer() const { return *m_launchCheck; }

    // Whether the quit is past every question and only waits for pending work or the end itself: the program then
    // takes no hand-over of a later launch. A question asked on the way (a Studio's project) and a quit refused end
    // it.
    [[nodiscard]] bool isQuitUnderWay() const { return m_quitUnderWay; }

signals:
    // The application is told to end now: its quit (which a window may still refuse) or, told to stop, its exit.
    void applicationEnding();
    void quitUnderWayChanged(bool underWay);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each main window whose Studio would lose a project asks in turn; `proceed` once all let theirs go, never when
    // the person stays.
    void askStudiosThen(std::function<void()> proceed);
    // Why pieces made are not in the library on this computer (its write was refused); none when they are.
    [[nodiscard]] std::optional<QString> unkeptWorkReason() const;
    // Asks about pieces not in the library yet when there are some; `proceed` once the person quits anyway, never when
    // they wait.
    void askAboutUnkeptWorkThen(std::function<void()> proceed);
    void quitAfterPendingWork();
    // The end itself, once pending work is done: uninterruptible when the program was told to stop, else after the
    // Studio's questions.
    void endApplication();
    void watchWindow(QWidget *window);
    void checkLastWindowClosed();
    void setQuitUnderWay(bool underWay);
    [[nodiscard]] QList<QWidget *> windows() const;

    AppModel *m_model;
    ShellServices m_services;
    RootActions m_actions;
    std::unique_ptr<CommandRegistry> m_commands;
    std::unique_ptr<MainWindow> m_primaryWindow;
    std::vector<QPointer<MainWindow>> m_extraWindows;
    std::unique_ptr<ChatWindowManager> m_chatWindows;
    QPointer<SettingsWindow> m_settingsWindow;
    std::optional<Qt::ApplicationState> m_applicationState;
    // The quit waits for pending work.
    bool m_quitting = false;
    // The application was asked to quit on this turn.
    bool m_quitAsked = false;
    bool m_toldToStop = false;
    bool m_quitUnderWay = false;
    QPointer<QWidget> m_unkeptWorkQuestion;
    // A timer of the shell's own, so the check goes with the shell.
    QTimer *m_launchCheck;
    bool m_launchCheckStarted = false;
};

} // namespace tessary
