#include "Tessary/app/AppController.h"

#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/AnalyticsQueue.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/QuitAsked.h"
#include "Tessary/platform/async/Race.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tessary {

namespace {

// Ctrl+Q in any window of the program: the main windows' Quit takes it as their shortcut, and a press no shortcut
// took (a chat window, the settings, a sheet over a main window has the keyboard) asks the same quit.
class QuitKeys final : public QObject {
public:
    QuitKeys(std::function<void()> quit, QObject *parent) : QObject(parent), m_quit(std::move(quit)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto *press = static_cast<const QKeyEvent *>(event);
            if (press->key() == Qt::Key_Q && press->modifiers() == Qt::ControlModifier && !press->isAutoRepeat()) {
                m_quit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_quit;
};

} // namespace

AppController::AppController(AppModel *model, ShellServices services, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_launchCheck(new QTimer(this))
{
    m_launchCheck->setSingleShot(true);
    m_launchCheck->setInterval(kLaunchCheckDelay);
    connect(m_launchCheck, &QTimer::timeout, this, &AppController::runLaunchCheck);
    if (!m_services.analytics)
        m_services.analytics = noAnalyticsQueue();
    if (!m_services.stopApplication) {
        // Qt's quit asks the windows first, and the Studio's window refuses while it asks about its project.
        m_services.stopApplication = m_services.quitApplication ? m_services.quitApplication
                                                                : [] { QCoreApplication::exit(0); };
    }
    if (!m_services.quitApplication)
        m_services.quitApplication = [] { QCoreApplication::quit(); };
    m_actions.openMainWindow = [this] { openMainWindow(); };
    m_actions.newMainWindow = [this] { newMainWindow(); };
    m_actions.openChatWindow = [this](const QString &threadID) { openChatWindow(threadID); };
    m_actions.openSettingsWindow = [this](const std::optional<QString> &tab) { openSettingsWindow(tab); };
    m_actions.requestQuit = [this] { requestQuit(); };
    m_actions.recordUsage = [analytics = m_services.analytics](const QString &event, const QVariantMap &properties) {
        analytics->record(event, properties);
    };
    m_actions.flushUsage = [analytics = m_services.analytics] {
        [](std::shared_ptr<AnalyticsQueue> queue) -> QCoro::Task<> {
            auto flushing = queue->flush();
            co_await flushing;
        }(analytics);
    };
    m_actions.usageConsentPending = [analytics = m_services.analytics] { return analytics->consentPending(); };
    m_actions.usageSharing = [analytics = m_services.analytics] { return analytics->enabled(); };
    m_actions.setUsageConsent = [analytics = m_services.analytics](bool share) { analytics->setConsent(share); };

    m_commands = std::make_unique<CommandRegistry>(m_model, m_actions, m_services.commands);
    m_primaryWindow = std::make_unique<MainWindow>(m_model, &m_actions);
    m_commands->installMenuBar(*m_primaryWindow);
    watchWindow(m_primaryWindow.get());
    m_chatWindows = std::make_unique<ChatWindowManager>(m_model, m_actions);
    connect(m_chatWindows.get(), &ChatWindowManager::windowOpened, this, &AppController::watchWindow);

    if (m_model) {
        // Any part of the program may ask for the settings (the spending limit, the notifier's settings link).
        connect(m_model, &AppModel::settingsWindowRequested, this, [this] { openSettingsWindow(); });
        // The Create screen asks for a destination by its raw value ("music" for a soundtrack); the windows follow
        // the shell's requests.
        GenerationRuns *runs = GenerationRuns::of(*m_model);
        if (runs && ShellRequests::of(*m_model)) {
            connect(runs, &GenerationRuns::toolRequested, this, [this, runs] {
                const std::optional<QString> &raw = runs->toolRequest();
                const std::optional<AppTool> tool = raw ? appToolFromRawValue(*raw) : std::nullopt;
                if (tool)
                    ShellRequests::of(*m_model)->requestTool(tool);
            });
        }
    }
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Closing the last window goes through requestQuit(), so pending work can finish first.
        application->setQuitOnLastWindowClosed(false);
        application->installEventFilter(new QuitKeys([this] { requestQuit(); }, this));
        connect(application, &QGuiApplication::applicationStateChanged, this, &AppController::applicationStateChanged);
    }
}

AppController::~AppController()
{
    delete m_settingsWindow.data();
    for (const QPointer<MainWindow> &window : m_extraWindows)
        delete window.data();
    m_chatWindows.reset();
    m_primaryWindow.reset();
}

void AppController::start()
{
    m_primaryWindow->show();
    if (!m_launchCheckStarted) {
        m_launchCheckStarted = true;
        m_launchCheck->start();
    }
}

QList<MainWindow *> AppController::mainWindows() const
{
    QList<MainWindow *> windows{m_primaryWindow.get()};
    for (const QPointer<MainWindow> &window : m_extraWindows) {
        if (window)
            windows.append(window.data());
    }
    return windows;
}

SettingsWindow *AppController::settingsWindow() const
{
    return m_settingsWindow.data();
}

void AppController::openMainWindow()
{
    for (MainWindow *window : mainWindows()) {
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
    m_primaryWindow->show();
    m_primaryWindow->raise();
    m_primaryWindow->activateWindow();
}

MainWindow *AppController::newMainWindow()
{
    auto *window = new MainWindow(m_model, &m_actions);
    m_commands->installMenuBar(*window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_extraWindows.emplace_back(window);
    watchWindow(window);
    window->show();
    return window;
}

void AppController::openChatWindow(const QString &threadID)
{
    m_chatWindows->open(threadID);
}

void AppController::openSettingsWindow(const std::optional<QString> &tab)
{
    if (tab && m_model)
        m_model->setSettingsTab(*tab);
    if (!m_settingsWindow) {
        m_settingsWindow = new SettingsWindow(m_model, m_actions);
        watchWindow(m_settingsWindow);
    } else if (!m_settingsWindow->isVisible()) {
        m_settingsWindow->rebuildTabs();
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void AppController::requestQuit()
{
    if (isQuitting() || m_unkeptWorkQuestion)
        return;
    askAboutUnkeptWorkThen([this] { askStudiosThen([this] { quitAfterPendingWork(); }); });
}

std::optional<QString> AppController::unkeptWorkReason() const
{
    const GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    return runs ? runs->libraryWriteFailure() : std::nullopt;
}

void AppController::askAboutUnkeptWorkThen(std::function<void()> proceed)
{
    const std::optional<QString> reason = unkeptWorkReason();
    if (!reason) {
        proceed();
        return;
    }
    // Asked as the Studio asks about a project that would be lost: over the window in front, the person may wait.
    MainWindow &window = primaryWindow();
    window.show();
    window.raise();
    window.activateWindow();
    const auto localized = [this](const char *text) {
        return m_model->localized(QString::fromUtf8(text));
    };
    auto *question = new QMessageBox(&window);
    m_unkeptWorkQuestion = question;
    question->setObjectName(QStringLiteral("quit.unkeptWork"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    question->setIcon(QMessageBox::Warning);
    question->setText(localized("Some of your work is not in the library on this computer yet."));
    question->setInformativeText(localized("The library could not be written (%1). Vemaris has noted what is missing and "
                                           "takes it in at the next start; if you wait, it writes the library as soon "
                                           "as there is room.")
                                     .arg(*reason));
    QPushButton *wait = question->addButton(localized("Wait"), QMessageBox::RejectRole);
    wait->setObjectName(QStringLiteral("quit.unkeptWork.wait"));
    QPushButton *quit = question->addButton(localized("Quit Anyway"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("quit.unkeptWork.quit"));
    question->setDefaultButton(wait);
    question->setEscapeButton(wait);
    connect(question, &QMessageBox::buttonClicked, this,
        [this, quit, proceed = std::move(proceed)](QAbstractButton *button) {
            m_unkeptWorkQuestion = nullptr;
            if (button == quit)
                proceed();
        });
    // Written meanwhile: nothing is left to ask about, and the quit goes on.
    if (GenerationRuns *runs = GenerationRuns::of(*m_model)) {
        connect(runs, &GenerationRuns::libraryWriteChanged, question, [this, question, quit] {
            if (!unkeptWorkReason() && question->isVisible())
                quit->click();
        });
    }
    question->open();
    wait->setFocus(Qt::OtherFocusReason);
}

void AppController::askStudiosThen(std::function<void()> proceed)
{
    for (MainWindow *window : mainWindows()) {
        if (!window->root().studioAsksBeforeLeaving())
            continue;
        window->show();
        window->raise();
        window->activateWindow();
        // Asked again once this window's project is let go: the next window's, then `proceed`.
        window->root().askStudioBeforeQuitThen([self = QPointer<AppController>(this), proceed = std::move(proceed)] {
            if (self)
                self->askStudiosThen(proceed);
        });
        return;
    }
    proceed();
}

void AppController::stopNow()
{
    if (std::exchange(m_toldToStop, true))
        return;
    qCInfo(lcApp) << "Told to stop: quitting without questions.";
    // A quit that waits ends the same way once its bounded wait is over; any other state of a quit (asking, or
    // refused) holds nothing up.
    quitAfterPendingWork();
}

void AppController::endApplication()
{
    // The wait is over: from here on a window that refuses leaves the program as it was before the quit, and the
    // next quit starts afresh.
    m_quitting = false;
    if (m_toldToStop) {
        emit applicationEnding();
        m_services.stopApplication();
        return;
    }
    // The person may have changed a Studio project while the quit waited: asked again, and Cancel ends the quit. While
    // the question is open the program is there for the person as before.
    const QList<MainWindow *> open = mainWindows();
    if (std::any_of(open.begin(), open.end(), [](MainWindow *window) { return window->root().studioAsksBeforeLeaving(); }))
        setQuitUnderWay(false);
    askStudiosThen([this] {
        setQuitUnderWay(true);
        emit applicationEnding();
        if (m_toldToStop) {
            m_services.stopApplication();
            return;
        }
        // Asked once: a request in the same turn (a second Ctrl+Q) changes nothing. The application ends before the
        // next turn, unless a window refused; then the quit is over, and the next request asks again.
        m_quitAsked = true;
        setQuitAskedOfWindows(true);
        QTimer::singleShot(0, this, [this] {
            m_quitAsked = false;
            setQuitAskedOfWindows(false);
            // A window that refused is still shown: the quit is over. A program that ends has closed them all.
            const QList<QWidget *> all = windows();
            if (std::any_of(all.begin(), all.end(), [](QWidget *window) { return window->isVisible(); }))
                setQuitUnderWay(false);
        });
        m_services.quitApplication();
    });
}

void AppController::setQuitUnderWay(bool underWay)
{
    if (m_quitUnderWay == underWay || (m_toldToStop && !underWay))
        return;
    m_quitUnderWay = underWay;
    emit quitUnderWayChanged(underWay);
}

void AppController::quitAfterPendingWork()
{
    if (m_quitting)
        return;
    setQuitUnderWay(true);
    if (!m_model || !m_model->hasPendingQuitWork() || !m_services.sleeper) {
        endApplication();
        return;
    }
    m_quitting = true;
    qCInfo(lcApp) << "Quit waits for pending work.";
    [](QPointer<AppModel> model, std::shared_ptr<Sleeper> sleeper, QPointer<AppController> self) -> QCoro::Task<> {
        // The work is meant to end by itself within the limit; the limit holds also when the service never answers.
        auto pending = [model](CancellationToken) -> QCoro::Task<> {
            if (model)
                co_await model->finishPendingWork();
        };
        try {
            auto bounded = withTimeout(pending, kQuitWaitLimit, *sleeper);
            const auto finished = co_await bounded;
            if (!finished)
                qCWarning(lcApp) << "Pending work did not finish in time; quitting anyway.";
        } catch (...) {
            // A failure of the pending work never holds the quit.
        }
        if (self)
            self->endApplication();
    }(m_model, m_services.sleeper, QPointer<AppController>(this));
}

void AppController::applicationStateChanged(Qt::ApplicationState state)
{
    if (m_applicationState == state)
        return;
    m_applicationState = state;
    if (state == Qt::ApplicationActive) {
        if (m_model && m_services.checkBalanceWatch)
            m_services.checkBalanceWatch(*m_model);
        return;
    }
    [](std::shared_ptr<AnalyticsQueue> analytics) -> QCoro::Task<> {
        auto flushing = analytics->flush();
        co_await flushing;
    }(m_services.analytics);
}

void AppController::runLaunchCheck()
{
    for (MainWindow *window : mainWindows()) {
        if (window->isVisible())
            return;
    }
    openMainWindow();
}

void AppController::watchWindow(QWidget *window)
{
    window->installEventFilter(this);
}

bool AppController::eventFilter(QObject *watched, QEvent *event)
{
    // The window is still visible while its close is handled: look once it is done.
    if (event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &AppController::checkLastWindowClosed);
    return QObject::eventFilter(watched, event);
}

QList<QWidget *> AppController::windows() const
{
    QList<QWidget *> all;
    for (MainWindow *window : mainWindows())
        all.append(window);
    for (ChatWindow *window : m_chatWindows->windows())
        all.append(window);
    if (m_settingsWindow)
        all.append(m_settingsWindow.data());
    return all;
}

void AppController::checkLastWindowClosed()
{
    for (QWidget *window : windows()) {
        if (window->isVisible())
            return;
    }
    requestQuit();
}

} // namespace tessary
