#pragma once

#include "Tessary/chat/core/ChatSummaries.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class ToolbarGlyphButton;

class AppModel;
class TessaryButton;

namespace GeneralChat {

class GeneralChatController;

// One chat of the sidebar: its title on one line (elided), the open chat's row filled, and at its end the "More"
// button with the row menu, shown while the pointer is over the row, the row has the focus or is open. The same
// menu is the row's context menu (the Menu key opens it too).
class ChatSidebarRow final : public QAbstractButton {
    Q_OBJECT

public:
    ChatSidebarRow(Summary chat, bool open, std::function<void(QMenu &)> fillMenu, QWidget *parent = nullptr);

    [[nodiscard]] const Summary &chat() const { return m_chat; }
    [[nodiscard]] QAbstractButton *moreButton() const;
    // The menu of this chat's earlier row, open while the list was made again: from now on its "…"'s, shown with it.
    void takeOpenMenu(QMenu *menu);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QMenu *makeMenu();
    void showMenuAt(const QPoint &global);
    void updateMore();

    Summary m_chat;
    bool m_open;
    bool m_hovering = false;
    std::function<void(QMenu &)> m_fillMenu;
    TessaryButton *m_more = nullptr;
};

// The general chat's left column: "New chat" and the search field; while a deletion waits, the row that names it
// with "Undo"; the last failed change with "Retry"; then the chats in their sections (Pinned, Today, Previous 7
// days, Older) with placeholder bars before the first load, the failure row with "Retry" and "Show more" while
// the service has further pages. It binds to the controller and keeps no state of its own; a deletion is offered
// in the window's Edit menu while it waits.
class ChatSidebar final : public QWidget {
    Q_OBJECT

public:
    ChatSidebar(GeneralChatController *controller, AppModel *model, QWidget *parent = nullptr);
    ~ChatSidebar() override;

    // The way back to the home screen (the Home button shows only with one).
    void setGoHome(std::function<void()> goHome);
    [[nodiscard]] QAbstractButton *homeButton() const;

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    // The section titles shown, top to bottom (translated), and the chat rows in their order.
    [[nodiscard]] QStringList sectionTitles() const;
    [[nodiscard]] QList<ChatSidebarRow *> rows() const;
    // The items of a chat's menu: Pin or Unpin, Rename…, a divider, Delete.
    void fillMenu(QMenu &menu, const Summary &chat);

    void retranslate();

private:
    void rebuild();
    void offerUndo(const Summary &chat);
    [[nodiscard]] QString text(const char *key) const;

    QPointer<GeneralChatController> m_controller;
    QPointer<AppModel> m_model;
    TessaryButton *m_newChat = nullptr;
    ToolbarGlyphButton *m_home = nullptr;
    std::function<void()> m_goHome;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QWidget *m_pendingRow = nullptr;
    QLabel *m_pendingText = nullptr;
    QPushButton *m_undo = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};

} // namespace GeneralChat
} // namespace tessary
