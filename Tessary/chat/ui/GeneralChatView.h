#pragma once

#include "Tessary/chat/ui/ChatThreadView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace tessary {

class AppModel;

namespace GeneralChat {

class ChatSidebar;
class GeneralChatComposer;
class ChatThreadView;
class GeneralChatController;

// The general chat's body: the sidebar (ChatSidebar: search, the chats and their menus) beside the right-hand pane, which shows the
// thread of the open chat (or of a new one), the placeholder while the first chat is being chosen, or the "New
// chat" view. It binds to the controller, which it tells when it comes on screen and goes.
class GeneralChatView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSidebarWidth = 260;

    GeneralChatView(GeneralChatController *controller, AppModel *model, QWidget *parent = nullptr,
        ChatThreadServices services = {});
    ~GeneralChatView() override;

    [[nodiscard]] QWidget *sidebarSlot() const;
    [[nodiscard]] QWidget *threadSlot() const { return m_thread; }
    [[nodiscard]] QLineEdit *searchField() const;
    [[nodiscard]] ChatSidebar *sidebar() const { return m_sidebar; }
    // The index of the pane shown: 0 the thread, 1 the placeholder, 2 the "New chat" view.
    [[nodiscard]] int paneIndex() const;
    [[nodiscard]] QToolButton *threadTitle() const { return m_threadTitle; }
    [[nodiscard]] ChatThreadView *threadView() const { return m_threadView; }
    [[nodiscard]] GeneralChatComposer *composer() const { return m_composer; }
    // The error banner over the thread: its text and its Retry (shown while the failed action can be repeated).
    [[nodiscard]] QWidget *errorBanner() const { return m_banner; }
    [[nodiscard]] QLabel *errorText() const { return m_bannerText; }
    [[nodiscard]] QAbstractButton *errorRetry() const { return m_bannerRetry; }
    // The items of the open chat's menu; none for a new chat not sent yet.
    void fillThreadMenu(QMenu &menu);

    // Pictures dropped on the chat go into the draft on screen (only local files are taken).
    void dropFiles(const QList<QUrl> &urls);

    // Opens a piece in the viewer over the screen, on the pieces of the open chat's loaded messages (through the
    // thread's openAsset without a viewer). It follows the thread as it is read again and closes when another chat
    // is chosen.
    void openPiece(const GeneratedAsset &asset);
    // The viewer while it is open.
    [[nodiscard]] QWidget *viewer() const { return m_viewer.view; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateThread();
    void closeViewer();
    void followThreadInViewer();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<GeneralChatController> m_controller;
    QPointer<AppModel> m_model;
    QSplitter *m_splitter = nullptr;
    ChatSidebar *m_sidebar = nullptr;
    // The rename sheet over the window, bound once the view is in its window.
    QObject *m_renameSheet = nullptr;
    QStackedWidget *m_pane = nullptr;
    QWidget *m_thread = nullptr;
    // The open chat's title with its menu (Rename…, Pin or Unpin, Export…, Delete).
    QToolButton *m_threadTitle = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QAbstractButton *m_bannerRetry = nullptr;
    ChatThreadView *m_threadView = nullptr;
    GeneralChatComposer *m_composer = nullptr;
    std::function<ChatPieceViewer(QWidget *parent, std::function<void()> closed)> m_makeViewer;
    std::function<void(const GeneratedAsset &asset)> m_openAsset;
    ChatPieceViewer m_viewer;
    // The chat whose pieces the viewer shows (empty for a new chat).
    QString m_viewerChat;
    // The ids of the pieces last handed to it.
    std::vector<QUuid> m_viewerIDs;
};

// The view of the chat destination: the general chat when the service offers the chat list; otherwise the director
// chats once the person asked for them, or a notice that offers them. Decided again whenever the service's tools
// change; the choice of the director chats lasts as long as this view.
class ChatHome final : public QWidget {
    Q_OBJECT

public:
    enum class Showing { general, directors, notice };
    using Factory = std::function<QWidget *(QWidget *parent)>;

    using ThreadServices = std::function<ChatThreadServices()>;

    ChatHome(AppModel *model, Factory makeDirectorChats, QWidget *parent = nullptr, ThreadServices threadServices = {});

    [[nodiscard]] Showing showing() const { return m_showing; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    // Shows the director chats instead of the notice.
    void chooseDirectorChats();
    // Decides again what to show.
    void decide();

private:
    [[nodiscard]] bool offersChatList() const;

    QPointer<AppModel> m_model;
    Factory m_makeDirectorChats;
    ThreadServices m_threadServices;
    bool m_directorChats = false;
    Showing m_showing = Showing::notice;
    QWidget *m_content = nullptr;
    bool m_decided = false;
};

} // namespace GeneralChat
} // namespace tessary
