#include "Tessary/browser/web/WebTabs.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/async/Completion.h"

#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/Fonts.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineCertificateError>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcBrowser, "tessary.browser")

namespace tessary {

namespace {

// Chromium's code for a load it gave up itself (as when the response became a download).
constexpr int kAbortedLoad = -3;

// Read and write for the owner, read for the others: whatever the page sent, never executable.
constexpr QFileDevice::Permissions kSavedFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
    | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
}

// One download of a person's page: accepted at once into the held folder (the engine drops a request that is not
// accepted while it asks) and paused there; save() lets it run and moves the finished file into the downloads
// folder, discard() cancels it and removes what was written.
class WebPageDownload final : public PageDownload {
public:
    WebPageDownload(QWebEngineDownloadRequest *request, QString suggestedName)
        : m_request(request)
        , m_suggestedName(std::move(suggestedName))
        , m_source(request->url())
        , m_heldPath(QDir(request->downloadDirectory()).filePath(request->downloadFileName()))
    {
        connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &WebPageDownload::report);
        connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &WebPageDownload::report);
        connect(request, &QWebEngineDownloadRequest::stateChanged, this, &WebPageDownload::follow);
    }

    ~WebPageDownload() override
    {
        if (!m_saved)
            drop();
    }

    QString suggestedName() const override { return m_suggestedName; }
    QUrl source() const override { return m_source; }

    void save(const QString &destination) override
    {
        if (m_saving || m_saved)
            return;
        m_saving = true;
        m_destination = destination;
        if (!m_request) {
            end(QString(), AppLanguage::localized(QStringLiteral("The download is no longer available.")));
            return;
        }
        if (m_request->isPaused())
            m_request->resume();
        follow(m_request->state());
    }

    void discard() override
    {
        m_saving = false;
        drop();
    }

private:
    void report()
    {
        if (m_request)
            Q_EMIT progressed(m_request->receivedBytes(), m_request->totalBytes());
    }

    void follow(QWebEngineDownloadRequest::DownloadState state)
    {
        if (!m_saving || !m_request)
            return;
        switch (state) {
        case QWebEngineDownloadRequest::DownloadCompleted:
            place();
            break;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            end(QString(), m_request->interruptReasonString());
            break;
        case QWebEngineDownloadRequest::DownloadCancelled:
            end(QString(), AppLanguage::localized(QStringLiteral("The download was cancelled.")));
            break;
        default:
            break;
        }
    }

    // Moves the finished file to its free name in the downloads folder (the next free one when the name was taken
    // in the meantime), never executable.
    void place()
    {
        QString destination = m_destination;
        const QFileInfo target(destination);
        if (target.exists())
            destination = AssetFileActions::availableDownloadPath(target.absolutePath(), target.fileName());
        QFile held(m_heldPath);
        if (!held.rename(destination)) {
            const QString failure = held.errorString();
            drop();
            end(QString(), failure);
            return;
        }
        QFile::setPermissions(destination, kSavedFilePermissions);
        m_saved = true;
        end(destination, QString());
    }

    void end(const QString &path, const QString &failure)
    {
        m_saving = false;
        Q_EMIT finished(path, failure.isEmpty() && path.isEmpty() ? AppLanguage::localized(QStringLiteral("The download failed.")) : failure);
    }

    // Stops the engine's download and removes whatever it wrote into the held folder.
    void drop()
    {
        if (m_request && !m_request->isFinished())
            m_request->cancel();
        QFile::remove(m_heldPath);
        QFile::remove(m_heldPath + QStringLiteral(".crdownload"));
    }

    QPointer<QWebEngineDownloadRequest> m_request;
    QString m_suggestedName;
    QUrl m_source;
    QString m_heldPath;
    QString m_destination;
    bool m_saving = false;
    bool m_saved = false;
};

// Lets a request of the model's profile go out only when the tab's guard admits it. The engine asks on the main
// thread; the guard answers at once.
class ModelRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    explicit ModelRequestInterceptor(PrivateNetworkGuard *guard)
        : QWebEngineUrlRequestInterceptor(guard)
        , m_guard(guard)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!m_guard || !m_guard->admits(info.requestUrl()))
            info.block(true);
    }

private:
    QPointer<PrivateNetworkGuard> m_guard;
};

// Asks the chooser for the files of a page and ends `loop` when the person answered.
QCoro::Task<> askForFiles(std::shared_ptr<FileChooser> chooser, QWebEnginePage::FileSelectionMode mode,
    FileChooserRequest request, std::shared_ptr<QStringList> chosen, std::shared_ptr<bool> answered,
    QPointer<QEventLoop> loop)
{
    try {
        switch (mode) {
        case QWebEnginePage::FileSelectOpenMultiple:
            if (auto files = co_await chooser->openFiles(std::move(request)))
                *chosen = *files;
            break;
        case QWebEnginePage::FileSelectUploadFolder:
            if (auto folder = co_await chooser->chooseFolder(std::move(request)))
                *chosen = QStringList{*folder};
            break;
        default:
            if (auto file = co_await chooser->openFile(std::move(request)))
                *chosen = QStringList{*file};
            break;
        }
    } catch (const std::exception &failure) {
        qCWarning(lcBrowser) << "The file chooser failed:" << failure.what();
    }
    *answered = true;
    if (loop)
        loop->quit();
}

} // namespace

QString browserUserAgent(const QString &engineUserAgent, const QString &version)
{
    const QString own = version.isEmpty() ? QStringLiteral("Vemaris") : QStringLiteral("Vemaris/") + version;
    return engineUserAgent.isEmpty() ? own : engineUserAgent + u' ' + own;
}

QString pageDialogTitle(const QUrl &origin)
{
    const QString host = origin.host();
    return host.isEmpty() ? AppLanguage::localized(QStringLiteral("This page says")) : AppLanguage::localized(QStringLiteral("%1 says")).arg(host);
}

QString pageDialogMessage(const QString &message)
{
    QString cut = message.left(kLongestPageMessage);
    // A character of two halves is not cut in the middle.
    if (cut.size() == kLongestPageMessage && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

std::unique_ptr<QMessageBox> makePageMessageBox(bool confirm, const QUrl &origin, const QString &message,
    QWidget *parent)
{
    const QString title = pageDialogTitle(origin);
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, title,
        confirm ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box->setObjectName(confirm ? QStringLiteral("browserPageConfirm") : QStringLiteral("browserPageAlert"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(pageDialogMessage(message));
    box->setDefaultButton(QMessageBox::Ok);
    // The host stands out over the page's own words.
    if (auto *heading = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        heading->setFont(uiFont(13, QFont::DemiBold));
    return box;
}

// --- BrowserPage

BrowserPage::BrowserPage(QWebEngineProfile *profile, bool forModel, std::shared_ptr<FileChooser> chooser,
    QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_forModel(forModel)
    , m_chooser(std::move(chooser))
{
    // Pop-ups load in place; no window is made for them.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        const QUrl wanted = request.requestedUrl();
        if (isWebAddress(wanted))
            load(wanted);
    });
#ifdef TESSARY_TEST_HOOKS
    connect(this, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
        if (!m_trustedForTesting.isNull() && error.certificateChain().value(0) == m_trustedForTesting)
            error.acceptCertificate();
    });
#endif
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    return !m_decider || m_decider(url, isMainFrame);
}

QWidget *BrowserPage::dialogParent() const
{
    QWidget *shown = QWebEngineView::forPage(this);
    return shown ? shown->window() : nullptr;
}

QStringList BrowserPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
    const QStringList &acceptedMimeTypes)
{
    Q_UNUSED(oldFiles);
    Q_UNUSED(acceptedMimeTypes);
    if (m_forModel || !m_chooser || mode == FileSelectSave)
        return {};
    FileChooserRequest request;
    request.message = AppLanguage::localized(QStringLiteral("Choose a file for %1")).arg(url().host());
    // The engine waits for the answer here; the chooser's own dialog runs while this loop turns.
    QEventLoop loop;
    auto chosen = std::make_shared<QStringList>();
    auto answered = std::make_shared<bool>(false);
    askForFiles(m_chooser, mode, std::move(request), chosen, answered, &loop);
    if (!*answered)
        loop.exec();
    return *chosen;
}

// The page's own alert, confirm and prompt are the one place a dialog runs its own event loop: the web engine calls
// these and takes what they return as the page's answer, at once, so nothing can be shown and answered later.
void BrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (m_forModel)
        return;
    makePageMessageBox(false, securityOrigin, msg, dialogParent())->exec();
}

bool BrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (m_forModel)
        return false;
    return makePageMessageBox(true, securityOrigin, msg, dialogParent())->exec() == QMessageBox::Ok;
}

bool BrowserPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
    QString *result)
{
    if (m_forModel)
        return false;
    QInputDialog dialog(dialogParent());
    dialog.setObjectName(QStringLiteral("browserPagePrompt"));
    dialog.setWindowTitle(pageDialogTitle(securityOrigin));
    dialog.setLabelText(pageDialogTitle(securityOrigin) + QStringLiteral("\n\n") + pageDialogMessage(msg));
    dialog.setTextValue(defaultValue);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (result)
        *result = dialog.textValue();
    return true;
}

// --- WebBrowserTab

WebBrowserTab::WebBrowserTab(bool forModel, std::shared_ptr<QWebEngineProfile> profile,
    std::shared_ptr<FileChooser> chooser, QString heldFolder)
    : BrowserTab(forModel)
    , m_profile(std::move(profile))
    , m_heldFolder(std::move(heldFolder))
    , m_page(new BrowserPage(m_profile.get(), forModel, std::move(chooser)))
    , m_view(new QWebEngineView())
{
    m_view->setPage(m_page);
    m_page->setNavigationDecider([this](const QUrl &url, bool isMainFrame) {
        return navigationRequested(url, isMainFrame);
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, &WebBrowserTab::mirror);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebBrowserTab::mirror);
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int percent) { setProgress(percent / 100.0); });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loading = true;
            m_becameDownload = false;
            setLoadError(std::nullopt);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            setApprovalReloads(0);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loading = false;
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            // A load the person stopped, one that became a download and a page the server answered with an error
            // status (its own page shows) are no failure of the tab.
            if (!m_becameDownload && info.errorCode() != kAbortedLoad
                && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
                setLoadError(info.errorString());
            break;
        }
        mirror();
    });
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this, &WebBrowserTab::handleDownload);
}

WebBrowserTab::~WebBrowserTab()
{
    // The view and the page go before the profile they use.
    m_page->setNavigationDecider({});
    delete m_view.data();
    delete m_page;
    m_profile.reset();
}

void WebBrowserTab::handleDownload(QWebEngineDownloadRequest *request)
{
    if (!request || request->page() != m_page)
        return;
    m_becameDownload = true;
    if (forModel() || m_heldFolder.isEmpty() || !QDir().mkpath(m_heldFolder)) {
        request->cancel();
        return;
    }
    QFile::setPermissions(m_heldFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString suggested = request->suggestedFileName();
    request->setDownloadDirectory(m_heldFolder);
    request->setDownloadFileName(QUuid::createUuid().toString(QUuid::WithoutBraces));
    request->accept();
    request->pause();
    Q_EMIT downloadRequested(new WebPageDownload(request, suggested));
}

void WebBrowserTab::mirror()
{
    QWebEngineHistory *history = m_page->history();
    setPageState(m_page->url(), m_page->title(), m_loading, history->canGoBack(), history->canGoForward());
}

void WebBrowserTab::load(const QUrl &url)
{
    m_page->load(url);
}

void WebBrowserTab::stopLoading()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void WebBrowserTab::goBack()
{
    m_page->triggerAction(QWebEnginePage::Back);
}

void WebBrowserTab::goForward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}

void WebBrowserTab::reload()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

QWidget *WebBrowserTab::view() const
{
    return m_view.data();
}

QCoro::Task<std::optional<QString>> WebBrowserTab::runIsolatedScript(QString script)
{
    if (!m_page)
        co_return std::nullopt;
    Completion<QVariant> value;
    // The application's world: the page's own scripts cannot redefine what this one calls.
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
        [value](const QVariant &result) mutable { value.complete(result); });
    const QVariant result = co_await value.wait();
    co_return result.typeId() == QMetaType::QString ? result.toString() : QString();
}

QImage WebBrowserTab::snapshot() const
{
    // An engine view draws nothing while it is not on screen.
    if (!m_view || !m_view->isVisible() || m_view->size().isEmpty())
        return {};
    return m_view->grab().toImage();
}

// --- WebEngineTabFactory

WebEngineTabFactory::WebEngineTabFactory(WebTabFactory::Settings settings)
    : m_settings(std::move(settings))
{
}

WebEngineTabFactory::~WebEngineTabFactory() = default;

void WebEngineTabFactory::startEngine()
{
    if (m_startedEngine)
        return;
    m_startedEngine = true;
    // Chromium refuses its sandbox to the root user; only then does the program run without it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qCInfo(lcBrowser) << "Running as root: the web engine's sandbox is turned off.";
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Downloads left held by an earlier run were never saved.
    const QString held = WebTabFactory::heldFolder(m_settings);
    if (!held.isEmpty())
        QDir(held).removeRecursively();
}

std::shared_ptr<QWebEngineProfile> WebEngineTabFactory::personsProfile()
{
    if (m_personsProfile)
        return m_personsProfile;
    startEngine();
    auto profile = std::make_shared<QWebEngineProfile>(QString::fromLatin1(kPersonsWebProfileName));
    if (!m_settings.storageFolder.isEmpty()) {
        const QDir storage(m_settings.storageFolder);
        profile->setPersistentStoragePath(storage.filePath(QStringLiteral("Website data")));
        profile->setCachePath(storage.filePath(QStringLiteral("Website cache")));
    }
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpUserAgent(browserUserAgent(profile->httpUserAgent(), m_settings.version));
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // A failed load shows its text in the panel, not the engine's own error page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The engine hands an unknown scheme to the desktop only when the tab lets the navigation go on, which it never
    // does: a person's click on mailto: or tel: reaches the tab's own question, a script's reaches nothing.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    m_personsProfile = profile;
    return profile;
}

std::shared_ptr<QWebEngineProfile> WebEngineTabFactory::modelsProfile()
{
    startEngine();
    // Off the record: the tab's cookies and storage go with it.
    auto profile = std::make_shared<QWebEngineProfile>();
    profile->setHttpUserAgent(browserUserAgent(profile->httpUserAgent(), m_settings.version));
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // A page could name STUN or TURN servers on this computer or its network, and those packets pass no request
    // interceptor: the peer connection interfaces are gone before any page script runs, in every frame.
    QWebEngineScript noPeerConnections;
    noPeerConnections.setName(QStringLiteral("tessary-no-peer-connections"));
    noPeerConnections.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noPeerConnections.setWorldId(QWebEngineScript::MainWorld);
    noPeerConnections.setRunsOnSubFrames(true);
    noPeerConnections.setSourceCode(QStringLiteral(
        "(function () {"
        "  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',"
        "                      'RTCSessionDescription', 'RTCIceCandidate']) {"
        "    try { delete window[name]; } catch (e) {}"
        "    try { Object.defineProperty(window, name, {value: undefined, writable: false, configurable: false}); }"
        "    catch (e) {}"
        "  }"
        "})();"));
    profile->scripts()->insert(noPeerConnections);
    // The model's tab never downloads.
    QObject::connect(profile.get(), &QWebEngineProfile::downloadRequested, profile.get(),
        [](QWebEngineDownloadRequest *request) { request->cancel(); });
    return profile;
}

std::shared_ptr<const PrivateNetworkPolicy> WebEngineTabFactory::networkPolicy() const
{
    return m_settings.networkPolicy ? m_settings.networkPolicy : PrivateNetworkPolicy::standard();
}

std::unique_ptr<BrowserTab> WebEngineTabFactory::makeTab(TabKind kind)
{
    std::unique_ptr<WebBrowserTab> tab;
    if (kind == TabKind::models) {
        std::shared_ptr<QWebEngineProfile> profile = modelsProfile();
        tab = std::make_unique<WebBrowserTab>(true, profile, nullptr, QString());
        // The guard and its interceptor are the tab's children: they outlive the profile, which goes in the tab's
        // destructor.
        auto *guard = new PrivateNetworkGuard(networkPolicy(), tab.get());
        profile->setUrlRequestInterceptor(new ModelRequestInterceptor(guard));
        tab->setNetworkGuard(guard);
    } else {
        tab = std::make_unique<WebBrowserTab>(false, personsProfile(), m_settings.chooser,
            WebTabFactory::heldFolder(m_settings));
    }
#ifdef TESSARY_TEST_HOOKS
    tab->page()->setTrustedCertificateForTesting(m_settings.trustedCertificateForTesting);
#endif
    return tab;
}

} // namespace tessary

// The module's entry point: the program's WebTabFactory resolves it by this name when it makes its first tab.
extern "C" Q_DECL_EXPORT tessary::TabFactory *tessaryMakeWebEngineTabFactory(
    const tessary::WebTabFactory::Settings &settings)
{
    return new tessary::WebEngineTabFactory(settings);
}
