#pragma once

#include "Tessary/app/ViewCatalog.h"

#include <QMainWindow>
#include <QPointer>

#include <map>

namespace tessary {

// A chat window ("Chat"): one thread's conversation, 980 × 760 by default, at least 720 × 520. A main window of its
// own, so that a screen reader finds a window with its title (a plain widget would be a nameless filler).
class ChatWindow final : public QMainWindow {
    Q_OBJECT

public:
    ChatWindow(AppModel *model, const RootActions &actions, QString threadID, QWidget *parent = nullptr);

    static constexpr QSize kDefaultSize{980, 760};
    static constexpr QSize kMinimumSize{720, 520};

    [[nodiscard]] const QString &threadID() const { return m_threadID; }
    [[nodiscard]] WindowMetrics &metrics() { return m_metrics; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_threadID;
    WindowMetrics m_metrics;
};

// The chat windows: one per thread id. Opening a thread that has a window brings that window forward; a closed
// window is gone, and the thread opens in a new one.
class ChatWindowManager final : public QObject {
    Q_OBJECT

public:
    ChatWindowManager(AppModel *model, const RootActions &actions, QObject *parent = nullptr);
    ~ChatWindowManager() override;

    ChatWindow *open(const QString &threadID);
    [[nodiscard]] ChatWindow *window(const QString &threadID) const;
    [[nodiscard]] QList<ChatWindow *> windows() const;

Q_SIGNALS:
    // A new window was made (the shell watches it for the close of its last window).
    void windowOpened(QWidget *window);

private:
    AppModel *m_model;
    const RootActions &m_actions;
    std::map<QString, QPointer<ChatWindow>> m_windows;
};

} // namespace tessary
