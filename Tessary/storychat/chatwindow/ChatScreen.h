#pragma once

#include "Tessary/storychat/ChatListValues.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tessary {

class ChatComposer;
class ChatConversationView;
class ChatScreenState;
class SheetDialog;
struct ChatPictureServices;
class TessaryButton;

// One thread of the director chat list: the film mark for a film's thread, the title over the last message's
// preview, the pin mark for a pinned thread, the open thread filled. Its menu (right click or the Menu key) is the
// row's actions.
class ChatThreadRow final : public QAbstractButton {
    Q_OBJECT

public:
    ChatThreadRow(ChatThread thread, bool open, bool pinned, std::function<void(QMenu &)> fillMenu,
        QWidget *parent = nullptr);

    [[nodiscard]] const ChatThread &thread() const { return m_thread; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool isPinned() const { return m_pinned; }
    [[nodiscard]] QSize sizeHint() const override;
    // Opens the row's menu at `global` (the context menu's place).
    void showMenuAt(const QPoint &global);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ChatThread m_thread;
    bool m_open;
    bool m_pinned;
    std::function<void(QMenu &)> m_fillMenu;
};

// The director chat: a 260 px sidebar (search, New chat, the threads in their sections, the archived block) beside
// the open thread's conversation, or the empty state while none is open. It binds to its state (which it takes) and
// keeps none of its own. With `ownShortcuts` (a chat window of its own, which has no menu bar) Ctrl+N and Ctrl+F post
// the menus' New chat and Find; the screen in the active window takes them.
class ChatScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSidebarWidth = 260;

    ChatScreen(ChatScreenState *state, bool ownShortcuts, QWidget *parent = nullptr);
    // The same with the conversation's pictures served by `pictures` (the program's unless given).
    ChatScreen(ChatScreenState *state, bool ownShortcuts, const ChatPictureServices &pictures, QWidget *parent = nullptr);

    [[nodiscard]] ChatScreenState *state() const { return m_state; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] TessaryButton *newChatButton() const { return m_newChat; }
    [[nodiscard]] QPlainTextEdit *composer() const { return m_composer; }
    [[nodiscard]] ChatComposer *composerPanel() const { return m_composerPanel; }
    // The section titles shown, top to bottom, and the rows in their order.
    [[nodiscard]] QStringList sectionTitles() const;
    [[nodiscard]] QList<ChatThreadRow *> rows() const;
    [[nodiscard]] QAbstractButton *archivedToggle() const { return m_archivedToggle; }
    // The archived block's rows' titles (empty while collapsed) and their Unarchive buttons.
    [[nodiscard]] QStringList archivedTitles() const;
    [[nodiscard]] QList<QAbstractButton *> unarchiveButtons() const;
    [[nodiscard]] QLabel *errorLine() const;
    [[nodiscard]] QWidget *emptyState() const { return m_empty; }
    [[nodiscard]] ChatConversationView *conversation() const { return m_conversation; }
    // The message bodies shown, oldest first.
    [[nodiscard]] QStringList shownMessages() const;
    // The items of a thread's menu: Open in New Window, Pin or Unpin, Rename…, Open the film (a film's thread in a
    // window that can open films), a divider, Archive.
    void fillMenu(QMenu &menu, const ChatThread &thread);
    // The rename sheet (the thread's stored title in its field); none when no window hosts the screen.
    SheetDialog *beginRename(const ChatThread &thread);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildList();
    void refreshConversation();
    void applyColors();
    void maybeLoadMoreThreads();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<ChatScreenState> m_state;
    QWidget *m_sidebar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    TessaryButton *m_newChat = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_moreRow = nullptr;
    QAbstractButton *m_archivedToggle = nullptr;
    QWidget *m_divider = nullptr;
    QStackedLayout *m_area = nullptr;
    QWidget *m_empty = nullptr;
    ChatConversationView *m_conversation = nullptr;
    QPlainTextEdit *m_composer = nullptr;
    ChatComposer *m_composerPanel = nullptr;
    bool m_started = false;
};

} // namespace tessary
