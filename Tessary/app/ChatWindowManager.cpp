/*
 * Keeps at most one live window per thread id and finds it again through a map of QPointers. A
 * window deletes itself on close, which nulls its pointer while the map entry stays, so lookups
 * treat a null pointer like an unknown thread. Windows still open when the manager goes are
 * deleted by it.
 */
#include "Tessary/app/ChatWindowManager.h"

#include "Tessary/config/LocalizedText.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace tessary {

ChatWindow::ChatWindow(AppModel *model, const RootActions &actions, QString threadID, QWidget *parent)
    : QMainWindow(parent)
    , m_threadID(std::move(threadID))
{
    setObjectName(QStringLiteral("chat"));
    setWindowTitle(applicationText(QStringLiteral("Chat")));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    // A hidden window gets its resize event only when shown, so the size is set by hand before the
    // view is built.
    m_metrics.setSize(size());
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(content);
    ViewContext context{model, actions, m_metrics, m_threadID};
    if (QWidget *view = makeView(ViewKind::chatWindow, QStringLiteral("chat"), context, content))
        layout->addWidget(view);
}

void ChatWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_metrics.setSize(event->size());
}

ChatWindowManager::ChatWindowManager(AppModel *model, const RootActions &actions, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_actions(actions)
{
}

ChatWindowManager::~ChatWindowManager()
{
    for (auto &[thread, window] : m_windows)
        delete window.data();
}

ChatWindow *ChatWindowManager::open(const QString &threadID)
{
    ChatWindow *window = this->window(threadID);
    if (!window) {
        window = new ChatWindow(m_model, m_actions, threadID);
        m_windows[threadID] = window;
        // Emitted before show(), so a listener can install its event filter before the window is
        // visible.
        Q_EMIT windowOpened(window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

ChatWindow *ChatWindowManager::window(const QString &threadID) const
{
    // find() rather than operator[], so asking adds no entry.
    const auto found = m_windows.find(threadID);
    return found == m_windows.end() ? nullptr : found->second.data();
}

QList<ChatWindow *> ChatWindowManager::windows() const
{
    QList<ChatWindow *> open;
    for (const auto &[thread, window] : m_windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}

} // namespace tessary
