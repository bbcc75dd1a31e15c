#include "Tessary/app/MainWindow.h"

#include "Tessary/app/AppTexts.h"
#include "Tessary/app/RootView.h"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QStatusBar>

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
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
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
        m_root->askStudioThen([window = QPointer<MainWindow>(this)] {
            if (window)
                window->close();
        });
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
