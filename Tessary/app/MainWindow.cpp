#include "Tessary/app/MainWindow.h"

#include "Tessary/app/AppTexts.h"

#include <QAction>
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
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    m_metrics.setSize(size());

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

    showScreen(QStringLiteral("home"));
    statusBar()->setSizeGripEnabled(false);
}

void MainWindow::showScreen(const QString &screen)
{
    ViewContext context{m_model, m_actions, m_metrics, {}};
    QWidget *view = makeView(ViewKind::screen, screen, context, this);
    if (!view)
        return;
    m_screen = screen;
    setCentralWidget(view);
}

void MainWindow::setStatusText(const QString &text)
{
    statusBar()->showMessage(text);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_metrics.setSize(event->size());
}

} // namespace tessary
