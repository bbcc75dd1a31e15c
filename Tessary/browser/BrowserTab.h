#pragma once

#include "Tessary/browser/NavigationRules.h"
#include "Tessary/browser/PrivateNetworkGuard.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class QWidget;

namespace tessary {

class BrowserTab;

// What a tab asks of the browser it belongs to when one of its pages navigates.
class TabOwner {
public:
    virtual ~TabOwner() = default;
    // Whether the model may open `url` without asking anybody.
    [[nodiscard]] virtual bool isSiteAllowed(const QUrl &url) const = 0;
    // Why the model may not open `url` by its text; none when it may be tried.
    [[nodiscard]] virtual std::optional<QString> modelRefusal(const QUrl &url) const = 0;
    // Asks the person whether the model may open the site of `host` and, when allowed, loads `url` in `tab` again.
    // Started after the navigation was answered.
    virtual void approveAndReload(const QString &host, BrowserTab *tab, const QUrl &url) = 0;
    // Offers a mailto: or tel: address of a person's page to the system, after the person confirms.
    virtual void openElsewhere(const QUrl &url) = 0;
};

// One download a page of the person's asked for. Nothing reaches the downloads folder before save(): until then the
// bytes wait (paused) in a private folder of the program's. Main thread only.
class PageDownload : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The name the page and the engine propose (not yet made safe; see browserDownloadFileName).
    [[nodiscard]] virtual QString suggestedName() const = 0;
    // Where the download comes from.
    [[nodiscard]] virtual QUrl source() const = 0;
    // Writes the download to `destination` (a free path in the downloads folder), never executable; the outcome
    // comes through finished().
    virtual void save(const QString &destination) = 0;
    // Stops the download and leaves no file of it anywhere.
    virtual void discard() = 0;

signals:
    void progressed(qint64 received, qint64 total);
    // Once, after save(): the file's path when it was written, else the failure's text.
    void finished(const QString &path, const QString &failure);
};

// One tab of the built-in browser: a page of the person's or the chat model's own, and the state of that page as
// the browser shows it. The web engine's tab fills the state from its page and carries out the page operations;
// the browser's rules work on this face alone. Main thread only.
class BrowserTab : public QObject {
    Q_OBJECT

public:
    explicit BrowserTab(bool forModel, QObject *parent = nullptr);

    [[nodiscard]] const QUuid &id() const { return m_id; }
    // The chat model's own tab (no cookies of the person's, website data gone with the tab).
    [[nodiscard]] bool forModel() const { return m_forModel; }

    // --- The page's state: an empty address while it shows nothing.
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool canGoBack() const { return m_canGoBack; }
    [[nodiscard]] bool canGoForward() const { return m_canGoForward; }
    // How far the current load is, 0 to 1.
    [[nodiscard]] double progress() const { return m_progress; }
    // Why the last load failed, shown in place of the page; none after a good load.
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    void setLoadError(std::optional<QString> error);
    // Counts every change of the page's address, title, loading state or load error: a load asked for has begun once
    // it moved (the engine starts a load a while after it is asked, longer on a busy computer).
    [[nodiscard]] quint64 pageChanges() const { return m_pageChanges; }
    // How many times the page was loaded again after the person approved a site; each load the person or the
    // model asks for starts it at 0.
    [[nodiscard]] int approvalReloads() const { return m_approvalReloads; }
    void setApprovalReloads(int reloads);

    // --- The page's operations.
    // Loads `url` (the protocol's usual caching, a limit of 60 s).
    virtual void load(const QUrl &url) = 0;
    virtual void stopLoading() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    // The widget that shows the page (the panel takes it into its stack); none for a tab without one.
    [[nodiscard]] virtual QWidget *view() const { return nullptr; }
    // Runs `script` in a world of its own beside the page's scripts (the page cannot change what it sees of the
    // document's functions): its value when it is a text, an empty text for any other value; none when the page
    // could not run it (no page).
    virtual QCoro::Task<std::optional<QString>> runIsolatedScript(QString script);
    // A picture of the page's visible area as shown; a null picture when none can be made (a tab off screen).
    [[nodiscard]] virtual QImage snapshot() const { return {}; }

    // --- Navigation.
    // The browser the tab belongs to; none once it left it.
    [[nodiscard]] TabOwner *owner() const { return m_owner; }
    void setOwner(TabOwner *owner) { m_owner = owner; }
    // The model's tab: the guard of its requests, whose lookups its navigations wait for (none: names count as
    // looked up).
    [[nodiscard]] PrivateNetworkGuard *networkGuard() const;
    void setNetworkGuard(PrivateNetworkGuard *guard);
    // Decides a navigation a page of this tab asks for (every frame, redirects included) and carries out what
    // follows a cancel (the question, the lookup, the message, the other application) after it was answered. True
    // when the navigation goes on.
    bool navigationRequested(const QUrl &url, bool isMainFrame);

signals:
    void stateChanged();
    // Every navigation decided, in order.
    void navigationDecided(const QUrl &url, tessary::NavigationDecision decision);
    // A page of this tab asked for a download; the browser keeps it in its list (it owns it from here).
    void downloadRequested(tessary::PageDownload *download);

protected:
    // The engine's tab reports its page here; each changed value is announced once.
    void setPageState(const QUrl &url, const QString &title, bool isLoading, bool canGoBack, bool canGoForward);
    void setProgress(double progress);

private:
    // Loads `url` once its host's lookup found it reachable, unless another main-frame navigation came since.
    QCoro::Task<> reloadWhenReachable(QUrl url, quint64 serial);

    QUuid m_id;
    bool m_forModel;
    QUrl m_url;
    QString m_title;
    bool m_isLoading = false;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    double m_progress = 0;
    std::optional<QString> m_loadError;
    quint64 m_pageChanges = 0;
    int m_approvalReloads = 0;
    TabOwner *m_owner = nullptr;
    QPointer<PrivateNetworkGuard> m_guard;
    // Main-frame navigations asked for so far.
    quint64 m_mainFrameNavigations = 0;
};

// Which kind of tab to make.
enum class TabKind { persons, models };

// Makes the browser's tabs: the person's in their persistent website data (full screen allowed, media that plays
// without a click), the model's in data of its own that go with the tab. The program gives the web engine's; tests
// give tabs without a page.
class TabFactory {
public:
    virtual ~TabFactory() = default;
    // A tab that shows nothing yet; none when the factory cannot make one. A model's tab comes with the guard of
    // its requests, under networkPolicy().
    [[nodiscard]] virtual std::unique_ptr<BrowserTab> makeTab(TabKind kind) = 0;
    // How the model's tabs judge hosts.
    [[nodiscard]] virtual std::shared_ptr<const PrivateNetworkPolicy> networkPolicy() const;
};

} // namespace tessary
