#pragma once

#include "Tessary/browser/BrowserTab.h"
#include "Tessary/browser/WebTabFactory.h"

#include <QPointer>
#include <QWebEnginePage>

#ifdef TESSARY_TEST_HOOKS
#include <QSslCertificate>
#endif

#include <functional>
#include <memory>

class QMessageBox;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace tessary {

class FileChooser;

// The persistent website data of the person's tabs: cookies and storage kept under this name in the program's
// data folder.
inline constexpr char kPersonsWebProfileName[] = "6F1C2A4E-8D3B-4B8E-9C51-2E7D4A0B9F13";
// The longest page message a dialog shows.
inline constexpr qsizetype kLongestPageMessage = 2000;

// The engine's user agent with " Vemaris/<version>" added (the bare name without a version); no other engine's name
// is claimed.
[[nodiscard]] QString browserUserAgent(const QString &engineUserAgent, const QString &version);
// The title of a page's dialog: "<host> says", or "This page says" without a host.
[[nodiscard]] QString pageDialogTitle(const QUrl &origin);
// A page's message as a dialog shows it: its first kLongestPageMessage characters.
[[nodiscard]] QString pageDialogMessage(const QString &message);

// The box a person's page shows for an alert (OK) or a confirm (OK and Cancel): "<host> says" over the page's cut
// message, named "browserPageAlert" or "browserPageConfirm".
[[nodiscard]] std::unique_ptr<QMessageBox> makePageMessageBox(bool confirm, const QUrl &origin, const QString &message,
    QWidget *parent);

// The page of one tab. The person's tabs show the page's dialogs ("<host> says") and the file chooser; the chat
// model's tab answers them itself (an alert is dismissed, a confirm is false, a prompt has no answer) and never
// gives a file. Pop-ups open no window: an http or https one loads in this page, any other loads nothing. Every
// navigation is decided by the tab (the engine opens nothing of its own accord in another application).
class BrowserPage final : public QWebEnginePage {
    Q_OBJECT

public:
    BrowserPage(QWebEngineProfile *profile, bool forModel, std::shared_ptr<FileChooser> chooser,
        QObject *parent = nullptr);

    [[nodiscard]] bool forModel() const { return m_forModel; }

    // The engine's questions, public so that their answers can be checked directly.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
        const QStringList &acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
        QString *result) override;

    // Who decides the page's navigations (url, main frame → go on); without one every navigation goes on.
    void setNavigationDecider(std::function<bool(const QUrl &, bool)> decider) { m_decider = std::move(decider); }

#ifdef TESSARY_TEST_HOOKS
    // A test's page server presents this certificate: its pages load as if it were trusted.
    void setTrustedCertificateForTesting(const QSslCertificate &certificate) { m_trustedForTesting = certificate; }
#endif

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    [[nodiscard]] QWidget *dialogParent() const;

    bool m_forModel;
    std::shared_ptr<FileChooser> m_chooser;
    std::function<bool(const QUrl &, bool)> m_decider;
#ifdef TESSARY_TEST_HOOKS
    QSslCertificate m_trustedForTesting;
#endif
};

// A tab on Qt WebEngine: its page, the view that shows it (taken into the panel's stack), and the page's state
// mirrored into the tab. Downloads of a person's tab are held in a private folder until the person saves them; the
// model's tab cancels every download, and its profile's every request passes its network guard.
class WebBrowserTab final : public BrowserTab {
    Q_OBJECT

public:
    // `heldFolder`: where downloads wait before they are saved (owner-only; none for the model's tab).
    WebBrowserTab(bool forModel, std::shared_ptr<QWebEngineProfile> profile, std::shared_ptr<FileChooser> chooser,
        QString heldFolder);
    ~WebBrowserTab() override;

    void load(const QUrl &url) override;
    void stopLoading() override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    [[nodiscard]] QWidget *view() const override;
    QCoro::Task<std::optional<QString>> runIsolatedScript(QString script) override;
    [[nodiscard]] QImage snapshot() const override;

    [[nodiscard]] BrowserPage *page() const { return m_page; }
    [[nodiscard]] QWebEngineProfile *profile() const { return m_profile.get(); }

private:
    void mirror();
    void handleDownload(QWebEngineDownloadRequest *request);

    std::shared_ptr<QWebEngineProfile> m_profile;
    QString m_heldFolder;
    BrowserPage *m_page;
    QPointer<QWebEngineView> m_view;
    bool m_loading = false;
    // A load of this page turned into a download: its end is no error.
    bool m_becameDownload = false;
};

// The program's tabs on the web engine, made by the module's entry point for the program's WebTabFactory: the
// person's share one persistent profile, made on the first tab (the web engine starts then, never with the program);
// each model's tab gets an off-the-record profile of its own, gone with the tab.
class WebEngineTabFactory final : public TabFactory {
public:
    explicit WebEngineTabFactory(WebTabFactory::Settings settings);
    ~WebEngineTabFactory() override;

    std::unique_ptr<BrowserTab> makeTab(TabKind kind) override;
    [[nodiscard]] std::shared_ptr<const PrivateNetworkPolicy> networkPolicy() const override;

private:
    std::shared_ptr<QWebEngineProfile> personsProfile();
    std::shared_ptr<QWebEngineProfile> modelsProfile();
    void startEngine();

    WebTabFactory::Settings m_settings;
    // Kept while the factory lives, so that a saved download goes on after its tab closed.
    std::shared_ptr<QWebEngineProfile> m_personsProfile;
    bool m_startedEngine = false;
};

} // namespace tessary
