#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace tessary {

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
    // Why the last load failed, shown in place of the page; none after a good load.
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    void setLoadError(std::optional<QString> error);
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

signals:
    void stateChanged();

protected:
    // The engine's tab reports its page here; each changed value is announced once.
    void setPageState(const QUrl &url, const QString &title, bool isLoading, bool canGoBack, bool canGoForward);

private:
    QUuid m_id;
    bool m_forModel;
    QUrl m_url;
    QString m_title;
    bool m_isLoading = false;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    std::optional<QString> m_loadError;
    int m_approvalReloads = 0;
};

// Which kind of tab to make.
enum class TabKind { persons, models };

// Makes the browser's tabs: the person's in their persistent website data (full screen allowed, media that plays
// without a click), the model's in data of its own that go with the tab. The program gives the web engine's; tests
// give tabs without a page.
class TabFactory {
public:
    virtual ~TabFactory() = default;
    // A tab that shows nothing yet; none when the factory cannot make one.
    [[nodiscard]] virtual std::unique_ptr<BrowserTab> makeTab(TabKind kind) = 0;
};

} // namespace tessary
