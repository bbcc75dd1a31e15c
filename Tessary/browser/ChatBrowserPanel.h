#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tessary {

class BrowserTab;
class ChatBrowser;
class TessaryButton;
class ToolbarGlyphButton;

// The panel's width beside a chat `total` wide: the stored width, at least 320, leaving 360 to the chat, never
// below 320.
[[nodiscard]] double browserPanelWidth(double total, double stored);
// The width a drag of the panel's edge gives: the width at the drag's start less its translation (leftwards
// widens), at least 320, at most the larger of 320 and `total` − 360.
[[nodiscard]] double draggedBrowserPanelWidth(double start, double translation, double total);
inline constexpr double kUsualBrowserPanelWidth = 520;

// The address field of the browser's bar: it shows the tab's address until the person types; taking the focus (by
// the keyboard, a click, a request) selects the whole address, and so does the first click into it.
class BrowserAddressField final : public QLineEdit {
    Q_OBJECT

public:
    explicit BrowserAddressField(QWidget *parent = nullptr);

    // The tab's address: shown unless the person is typing.
    void showAddress(const QUrl &url);
    // A fresh bar (another tab): nothing typed, nothing shown, the keyboard elsewhere.
    void startAfresh();
    [[nodiscard]] bool isTyping() const { return m_typing; }
    void focusAndSelectAll();

Q_SIGNALS:
    // Return, with the text as typed.
    void submitted(const QString &text);
    // The person began typing, or stopped (Return, or the focus went elsewhere).
    void typingChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Writes the field's own text: what the person typed, or set through the text interface, is what starts typing.
    void showText(const QString &shown);

    bool m_typing = false;
    bool m_showing = false;
    bool m_selectOnRelease = false;
};

// The handle on the panel's inner edge: dragging sets the panel's width within its limits (every step stored),
// a double-click the usual 520.
class BrowserPanelEdge final : public QWidget {
    Q_OBJECT

public:
    BrowserPanelEdge(ChatBrowser &browser, QWidget *parent = nullptr);

    // The width the chat and the panel share.
    void setTotal(double total) { m_total = total; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointer<ChatBrowser> m_browser;
    double m_total = 0;
    std::optional<double> m_pressX;
    std::optional<double> m_startWidth;
};

// The browser's toggle in the chat's title bar: the globe, on while the browser is open.
class BrowserToggle final : public QWidget {
    Q_OBJECT

public:
    BrowserToggle(ChatBrowser &browser, QWidget *parent = nullptr);

    [[nodiscard]] ToolbarGlyphButton *button() const { return m_button; }

private:
    void refresh();

    QPointer<ChatBrowser> m_browser;
    ToolbarGlyphButton *m_button;
};

// The browser beside the chat: the tab strip (a chip per tab, new tab, expand, close), the notice while the chat
// model uses the browser (with Stop), the selected tab's bar (back, forward, reload or stop, the address field,
// open in the default browser) with the line under the field (what the typed text opens, or why the tab's last load
// failed), its page or, while it shows nothing, the start page with the recent sites, and the
// newest download's row. It sits beside the chat at its width, takes the whole width while expanded, and is hidden
// while the browser is closed. Parts carry object names ("ChatBrowserPanel.newTab", ".stop", ".address", ...).
class ChatBrowserPanel final : public QWidget {
    Q_OBJECT

public:
    ChatBrowserPanel(ChatBrowser &browser, QWidget *parent = nullptr);
    ~ChatBrowserPanel() override;

    [[nodiscard]] ChatBrowser *browser() const { return m_browser; }
    [[nodiscard]] BrowserAddressField *addressField() const { return m_address; }
    [[nodiscard]] QLabel *addressLine() const { return m_addressLine; }
    [[nodiscard]] QWidget *modelNotice() const { return m_notice; }
    [[nodiscard]] TessaryButton *stopButton() const { return m_stop; }
    [[nodiscard]] QWidget *startPage() const { return m_startPage; }
    [[nodiscard]] QWidget *chipRow() const { return m_chips; }
    [[nodiscard]] BrowserPanelEdge *edge() const { return m_edge; }
    [[nodiscard]] QWidget *downloadRow() const { return m_download; }

    // What the bar's address field submits: the model's tab opens it in a person's tab, another tab loads it.
    void openAddressText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void rebuildChips();
    void refreshBar();
    void refreshPage();
    void refreshAddressLine();
    void refreshDownloads();
    void refreshPanel();
    void followSelectedTab();
    void fitWidth();
    void takeMenuCommand();

    QPointer<ChatBrowser> m_browser;
    QPointer<BrowserTab> m_shownTab;
    QUrl m_shownAddress;
    int m_servedFocusRequest = 0;
    BrowserPanelEdge *m_edge;
    QWidget *m_chips;
    QHBoxLayout *m_chipLayout;
    ToolbarGlyphButton *m_newTab;
    ToolbarGlyphButton *m_expand;
    ToolbarGlyphButton *m_close;
    QWidget *m_notice;
    QLabel *m_noticeText;
    TessaryButton *m_stop;
    QWidget *m_bar;
    ToolbarGlyphButton *m_back;
    ToolbarGlyphButton *m_forward;
    ToolbarGlyphButton *m_reload;
    BrowserAddressField *m_address;
    QProgressBar *m_progress;
    ToolbarGlyphButton *m_openElsewhere;
    QLabel *m_addressLine;
    QStackedWidget *m_pages;
    QWidget *m_startPage;
    QLabel *m_startHint;
    QLabel *m_recentHeading;
    QVBoxLayout *m_recentRows;
    QWidget *m_empty;
    QVBoxLayout *m_downloadSlot;
    QWidget *m_download = nullptr;
    // The chat's views hidden while the panel is expanded.
    std::vector<QPointer<QWidget>> m_hiddenSiblings;
};

} // namespace tessary
