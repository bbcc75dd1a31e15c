#pragma once

#include "Tessary/browser/BrowserTab.h"
#include "Tessary/browser/ModelAccessGate.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/ShellRequests.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class BrowserOpener;
class Defaults;
class Sleeper;

// One download of the browser, as its row shows it. A download waits (held) until the person saves or discards it;
// a saved one runs and ends done or failed.
struct BrowserDownload {
    enum class State { held, running, done, failed };

    QUuid id;
    QPointer<PageDownload> download;
    // The file's name: the safe form of the proposed one while held, the saved file's name from the save on.
    QString name;
    // The file being written, in the downloads folder; empty while held.
    QString destination;
    State state = State::held;
    // Why a failed download failed.
    QString failure;
    qint64 received = 0;
    // Negative while unknown.
    qint64 total = -1;
};

// The name a download is saved under: the proposed name, else the last part of its address's path, else
// "Download"; made safe for the downloads folder (no path separators or control characters, no leading dot or
// space, at most 200 bytes with its extension kept).
[[nodiscard]] QString browserDownloadFileName(const QString &suggested, const QUrl &source);

// The panel's width when none is stored.
inline constexpr double kDefaultBrowserPanelWidth = 520;

// How many downloads may wait for the person's answer at once; a page that asks for more has them stopped.
inline constexpr int kMostHeldDownloads = 10;

// Whether a key press closes the browser's selected tab instead of the window: Ctrl+W and no other modifier, while
// the panel is open and on screen with a tab to close.
[[nodiscard]] bool closesSelectedTab(bool panelOpen, bool panelOnScreen, bool hasTab, Qt::KeyboardModifiers modifiers,
    int key);

// The built-in browser beside one chat screen: its tabs (the person's and, at most one at a time, the chat model's
// own), the selection, the panel's state and width, the recent sites, and the chat model's access to it. While it
// is open or on screen it is the shell's chat browser, whose selected tab the menu's back and forward move; it
// gives that place up before it goes. Tabs come from its tab factory; without one no tab is made. Main thread only.
class ChatBrowser final : public ModelBrowsing, public ChatBrowserHistory, public TabOwner {
    Q_OBJECT

public:
    ChatBrowser(std::shared_ptr<Defaults> defaults, std::shared_ptr<TabFactory> tabFactory,
        QPointer<ShellRequests> shell, QObject *parent = nullptr);
    ~ChatBrowser() override;

    void setTabFactory(std::shared_ptr<TabFactory> tabFactory) { m_tabFactory = std::move(tabFactory); }
    // How a mailto: or tel: address of a person's page reaches the system: the person confirms, then the opener
    // hands it over. Without both such addresses go nowhere.
    void setOpenElsewhere(std::shared_ptr<BrowserOpener> opener, std::function<QCoro::Task<bool>(QUrl)> confirm);

    // --- Tabs, in the order they were added.
    [[nodiscard]] const std::vector<BrowserTab *> &tabs() const { return m_tabs; }
    // May name no tab (none at start, or a closed one): selectedTab() then falls back.
    [[nodiscard]] const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    void select(const QUuid &id);
    // The tab with the selected id, else the last tab (which may be the model's); none without tabs.
    [[nodiscard]] BrowserTab *selectedTab() const;
    // The first person's tab that shows nothing and loads nothing.
    [[nodiscard]] BrowserTab *idleBlankTab() const;
    [[nodiscard]] const std::optional<QUuid> &modelTabID() const { return m_modelTabID; }
    [[nodiscard]] BrowserTab *modelTab() const;
    // The model's own tab, made and appended when there is none (the selection stays); none without a factory.
    BrowserTab *ensureModelTab();

    // Opens the panel. With `newTab`: an address loads in a new person's tab; without an address an idle blank tab
    // is selected again (and the address field asked to take focus) or a new one made. Without `newTab` the
    // address loads in the selected tab, a first tab made when there is none.
    void openTab(const std::optional<QUrl> &url, bool newTab);
    // Stops the tab and takes it out; the last remaining tab is selected in place of a selected one; without tabs
    // the panel closes. Closing the model's tab ends it: its next action makes a new one.
    void close(BrowserTab *tab);
    // Closes an open panel (the tabs stay), or opens it with a first blank tab when there is none.
    void toggle();
    // An address typed into the model's tab: it opens in the person's idle blank tab, else in a new one of theirs.
    void openInPersonsTab(const QUrl &url);

    // --- The panel.
    [[nodiscard]] bool isOpen() const override { return m_isOpen; }
    [[nodiscard]] bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    // Set by the panel while it is on screen.
    [[nodiscard]] bool isOnScreen() const { return m_isOnScreen; }
    void setOnScreen(bool onScreen);
    // Each increase asks the address field to take the keyboard focus.
    [[nodiscard]] int addressFocusRequest() const { return m_addressFocusRequest; }
    void requestAddressFocus();
    // Stored at every change; the panel's edge keeps it within its limits.
    [[nodiscard]] double panelWidth() const { return m_panelWidth; }
    void setPanelWidth(double width);

    // --- Recent sites, newest first.
    [[nodiscard]] const QList<QUrl> &recent() const { return m_recent; }
    // Puts the site of an http or https address in front (one entry per host, at most 8) and stores the list.
    void remember(const QUrl &url);
    // What the address field loads for `text` (none for blank text), searching on the stored search page.
    [[nodiscard]] std::optional<QUrl> addressFor(const QString &text) const;
    // The line under the address field for what `text` opens (addressFieldLine on this browser's search page).
    [[nodiscard]] std::optional<QString> addressLine(const QString &text) const;

    // --- Downloads, oldest first.
    [[nodiscard]] const std::vector<BrowserDownload> &downloads() const { return m_downloads; }
    [[nodiscard]] const BrowserDownload *download(const QUuid &id) const;
    // Writes a held download into the downloads folder under its first free name ("name 2.ext" and on).
    void saveDownload(const QUuid &id);
    // Stops a held or running download, leaves no file of it and takes its row away.
    void discardDownload(const QUuid &id);
    // Shows a saved download selected in the file manager.
    void showDownloadInFolder(const QUuid &id) const;
    // Said once downloads were stopped because too many were held; empty otherwise, until cleared.
    [[nodiscard]] const QString &downloadNotice() const { return m_downloadNotice; }
    void clearDownloadNotice();

    // The shell's requests (the menu's commands), when there are any.
    [[nodiscard]] ShellRequests *shell() const { return m_shell; }

    // --- The chat model.
    [[nodiscard]] ModelAccessGate &access() const { return *m_access; }
    [[nodiscard]] bool modelBusy() const { return m_modelBusy; }
    // How the model's tabs judge hosts (the tab factory's).
    [[nodiscard]] std::shared_ptr<const PrivateNetworkPolicy> networkPolicy() const;
    // Why the model may not open `url`: its text first, then the addresses its host resolves to (through the
    // model's tab's guard when there is one); none when it may be opened.
    QCoro::Task<std::optional<QString>> modelAddressCheck(QUrl url);

    // TabOwner. A site is allowed without asking when the model may open its address at all and the mode allows
    // everything, or the site is allowed for good or for this message.
    [[nodiscard]] bool isSiteAllowed(const QUrl &url) const override;
    [[nodiscard]] std::optional<QString> modelRefusal(const QUrl &url) const override;
    void approveAndReload(const QString &host, BrowserTab *tab, const QUrl &url) override;
    void openElsewhere(const QUrl &url) override;
    [[nodiscard]] bool modelStopped() const { return m_modelStopped; }

    // ModelBrowsing: the six browser tools (none while the mode is off). A call id runs once: a repeated one gets
    // the first call's result (waiting for it while it runs).
    [[nodiscard]] std::vector<JSONValue> toolDefinitions() const override;
    QCoro::Task<LocalToolResult> runToolCall(QString callID, QString name, JSONValue::Object arguments) override;

    // --- The chat model's calls, as their rows show them.
    // The ids of the calls run (or running), the ids of those that ended, the failures' texts by call id, and the
    // site keys of the person's pages read without a question (mode allowEverything, a site allowed for reading).
    [[nodiscard]] const QSet<QString> &answeredCallIDs() const { return m_answeredCallIDs; }
    [[nodiscard]] const QSet<QString> &doneCalls() const { return m_doneCalls; }
    [[nodiscard]] const std::map<QString, QString> &failedCalls() const { return m_failedCalls; }
    [[nodiscard]] const std::map<QString, QString> &silentReads() const { return m_silentReads; }
    // The open tabs as the model's tab list names them.
    [[nodiscard]] QString tabList() const;
    // The tab an id text names (its short id or its whole id, either case); the selected tab without one.
    [[nodiscard]] BrowserTab *tab(const std::optional<QString> &idText) const;
    // Waits until the tab stopped loading: 0.3 s, then up to 100 looks 0.2 s apart; ends early when the tab goes,
    // the model is stopped or the answer ends. With `changesBefore` (the tab's pageChanges() before a load was
    // asked), a tab whose page has not moved since is still waited for: its load has not begun.
    QCoro::Task<> waitForLoad(QPointer<BrowserTab> tab, std::optional<quint64> changesBefore = std::nullopt);
    // The page's title, address and visible text (at most 40,000 characters), read in a world of its own.
    QCoro::Task<LocalToolResult> readPageText(QPointer<BrowserTab> tab);
    // A JPEG picture of the page's visible area within 1,000,000 bytes.
    QCoro::Task<LocalToolResult> pictureOfTab(QPointer<BrowserTab> tab);
    // What the waits sleep on (the environment's; the system's without one).
    void setSleeper(std::shared_ptr<Sleeper> sleeper) { m_sleeper = std::move(sleeper); }
    // How a picture is taken of a tab that is not on screen; without it the tab is painted in an off-screen host of
    // the panel's width.
    void setHiddenTabSnapshot(std::function<QImage(BrowserTab &)> snapshot) { m_hiddenSnapshot = std::move(snapshot); }
    [[nodiscard]] ModelBrowserMode mode() const override;
    void stop() override;
    void endAnswer() override;
    void beginMessage() override;
    void showThread(const QString &threadID) override;

    // ChatBrowserHistory
    [[nodiscard]] bool hasSelectedTab() const override { return selectedTab() != nullptr; }
    void goBack() override;
    void goForward() override;

    // Closes the selected tab on Ctrl+W while the panel is open and on screen; true when it did (the key is
    // used up).
    bool handleCloseKey(Qt::KeyboardModifiers modifiers, int key);

signals:
    void tabsChanged();
    void selectionChanged();
    void panelChanged();
    void panelWidthChanged();
    void recentChanged();
    void modelStateChanged();
    void downloadsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BrowserTab *addTab(TabKind kind);
    void addDownload(PageDownload *download);
    BrowserDownload *findDownload(const QUuid &id);
    void setOpen(bool open);
    void setModelBusy(bool busy);
    void takeShellPlace();
    QCoro::Task<LocalToolResult> runTool(QString callID, QString name, JSONValue::Object arguments);
    QCoro::Task<LocalToolResult> openForModel(JSONValue::Object arguments, quint64 answersEnded);
    QCoro::Task<LocalToolResult> useCurrentTab(QString callID, JSONValue::Object arguments, bool picture,
        quint64 answersEnded);
    QCoro::Task<LocalToolResult> useTab(QPointer<BrowserTab> tab, bool picture);
    // Why a call that began when `answersEnded` answers had ended may not go on: the person's stop, or its answer
    // ended since; none when it may.
    [[nodiscard]] std::optional<QString> callHalt(quint64 answersEnded) const;
    [[nodiscard]] Sleeper &sleeper() const;

    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<TabFactory> m_tabFactory;
    QPointer<ShellRequests> m_shell;
    std::shared_ptr<BrowserOpener> m_opener;
    std::function<QCoro::Task<bool>(QUrl)> m_confirmElsewhere;
    ModelAccessGate *m_access;
    std::vector<BrowserTab *> m_tabs;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_modelTabID;
    bool m_isOpen = false;
    bool m_isExpanded = false;
    bool m_isOnScreen = false;
    int m_addressFocusRequest = 0;
    double m_panelWidth = kDefaultBrowserPanelWidth;
    QList<QUrl> m_recent;
    bool m_modelBusy = false;
    bool m_modelStopped = false;
    // Counts the answers ended: a call that began under an earlier count belongs to an ended answer.
    quint64 m_answersEnded = 0;
    std::optional<QString> m_threadID;
    std::vector<BrowserDownload> m_downloads;
    QString m_downloadNotice;
    std::shared_ptr<Sleeper> m_sleeper;
    std::function<QImage(BrowserTab &)> m_hiddenSnapshot;
    QSet<QString> m_answeredCallIDs;
    QSet<QString> m_doneCalls;
    std::map<QString, QString> m_failedCalls;
    std::map<QString, QString> m_silentReads;
    std::map<QString, Completion<LocalToolResult>> m_calls;
};

} // namespace tessary
