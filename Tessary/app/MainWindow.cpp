#include "Tessary/app/MainWindow.h"

#include "Tessary/app/AppTexts.h"
#include "Tessary/app/RootView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>

#include <algorithm>

namespace tessary {

MainWindow::MainWindow(AppModel *model, const RootActions *actions, QWidget *parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_actions(actions ? *actions : RootActions{})
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromLatin1(kApplicationName));
    m_root = new RootView(model, m_actions, this);
    setCentralWidget(m_root);
    setMinimumSize(openingSize().boundedTo(kMinimumSize));
    resize(openingSize());
    m_root->metrics().setSize(size());

    // Quit is a window shortcut here: the desktop gives a program no application menu to hold it.
    auto *quit = new QAction(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, [this] {
        if (m_actions.requestQuit)
            m_actions.requestQuit();
    });
    addAction(quit);
    m_quitAction = quit;

    statusBar()->setSizeGripEnabled(false);
}

QSize MainWindow::openingSize() const
{
    const QScreen *shown = QWidget::screen();
    if (!shown)
        return kDefaultSize;
    // Never larger than the screen's free area, the smallest size included (a screen smaller than it has the window
    // as large as it can hold).
    const QSize free = shown->availableGeometry().size();
    return kDefaultSize.boundedTo(free).expandedTo(kMinimumSize.boundedTo(free));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed || event->spontaneous())
        return;
    m_placed = true;
    // Shown for the first time at the size it opens at: its frame (known only now) within the screen's free area as
    // well. A size given to it before (a window the program or a person sized) stays.
    if (size() != openingSize())
        return;
    const QScreen *shown = QWidget::screen();
    if (!shown)
        return;
    const QRect space = shown->availableGeometry();
    const QRect frame = frameGeometry();
    if (space.contains(frame))
        return;
    const QSize border = frame.size() - size();
    const QSize room = space.size() - border;
    // A screen smaller than the window's smallest size holds it all the same.
    if (minimumWidth() > room.width() || minimumHeight() > room.height())
        setMinimumSize(minimumSize().boundedTo(room));
    resize(size().boundedTo(room).expandedTo(minimumSize()));
    const QSize outer = size() + border;
    move(std::clamp(frame.left(), space.left(), std::max(space.left(), space.right() + 1 - outer.width())),
        std::clamp(frame.top(), space.top(), std::max(space.top(), space.bottom() + 1 - outer.height())));
}

WindowMetrics &MainWindow::metrics()
{
    return m_root->metrics();
}

const QString &MainWindow::screen() const
{
    return m_root->detailID();
}

void MainWindow::showScreen(const QString &screen)
{
    if (const std::optional<AppTool> tool = appToolFromRawValue(screen))
        m_root->navigator().open(*tool);
}

void MainWindow::setStatusText(const QString &text)
{
    statusBar()->showMessage(text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_root->studioAsksBeforeLeaving()) {
        event->ignore();
        auto closeAgain = [window = QPointer<MainWindow>(this)] {
            if (window)
                window->close();
        };
        // The program's last window: its close ends the program, and the Studio asks in those words.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        const bool last = std::none_of(windows.cbegin(), windows.cend(), [this](const QWidget *window) {
            return window != this && window->windowType() == Qt::Window && window->isVisible();
        });
        if (last)
            m_root->askStudioBeforeQuitThen(std::move(closeAgain));
        else
            m_root->askStudioThen(std::move(closeAgain));
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_root->metrics().setSize(event->size());
}

} // namespace tessary
