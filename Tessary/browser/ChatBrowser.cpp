/*
 * Runs the browser panel of a chat: its tabs, its downloads, its saved width and recent sites, and
 * the chat model's access to the web. Tabs are made by the factory, owned as children and found
 * again by id, so a selection or model tab that has gone simply finds nothing. Navigations come
 * back through the TabOwner calls, where the network policy is asked before the access gate. Each
 * message starts with beginMessage() and finishes with endAnswer() or stop(), which refuse the
 * questions still open. Views follow the signals, sent after the state they describe has changed.
 */
#include "Tessary/browser/ChatBrowser.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/browser/AddressInput.h"
#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/RecentSites.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/platform/Defaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace tessary {

// Makes a name from a web page fit for one file in a folder. For example "../a.txt" becomes
// "..-a.txt" and then, with the leading dots skipped, "-a.txt". A name of dots and spaces alone
// ends up empty and becomes "Download".
QString browserDownloadFileName(const QString &suggested, const QUrl &source)
{
    QString name = suggested;
    if (name.trimmed().isEmpty())
        name = source.fileName();
    // Separators of either kind and control characters never reach the name; what is left may not start hidden.
    for (QChar &character : name) {
        if (character == u'/' || character == u'\\' || character.category() == QChar::Other_Control)
            character = u'-';
    }
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace()))
        ++start;
    // Trimmed again because cutting the start does not touch spaces at the end.
    name = name.mid(start).trimmed();
    // The file system's limit is 255 bytes; the extension is kept when the name is shortened.
    constexpr qsizetype longest = 200;
    if (name.toUtf8().size() > longest) {
        // An extension counts only if it is at most 16 characters with its dot and does not start
        // the name. A late dot in a long sentence is therefore cut like any other text.
        const qsizetype point = name.lastIndexOf(u'.');
        const QString extension = point > 0 && name.size() - point <= 16 ? name.mid(point) : QString();
        QString base = name.left(name.size() - extension.size());
        // Measured in UTF-8 bytes but cut by UTF-16 units, since one character may take several
        // bytes. With 300 letters "a" and ".pdf", 196 letters stay: 196 + 4 = 200.
        while (!base.isEmpty() && (base + extension).toUtf8().size() > longest)
            base.chop(1);
        // The cut may have split a surrogate pair; its remaining half is not a character and goes
        // too.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        name = base.trimmed() + extension;
    }
    if (name.isEmpty() || name == u"-")
        return QStringLiteral("Download");
    return name;
}

// The modifiers must equal Ctrl exactly, so Ctrl+Shift+W is left to others. The test is separate
// because the filter needs it once to claim the key and once to act on it.
bool closesSelectedTab(bool panelOpen, bool panelOnScreen, bool hasTab, Qt::KeyboardModifiers modifiers, int key)
{
    return panelOpen && panelOnScreen && hasTab && modifiers == Qt::ControlModifier && key == Qt::Key_W;
}

ChatBrowser::ChatBrowser(std::shared_ptr<Defaults> defaults, std::shared_ptr<TabFactory> tabFactory,
    QPointer<ShellRequests> shell, QObject *parent)
    : ModelBrowsing(parent)
    , m_defaults(std::move(defaults))
    , m_tabFactory(std::move(tabFactory))
    , m_shell(std::move(shell))
    , m_access(new ModelAccessGate(m_defaults, this))
{
    if (m_defaults) {
        const double stored = m_defaults->value(QString::fromLatin1(kChatBrowserWidthKey)).toDouble();
        // A missing entry reads as 0 and keeps the default width, as do negative, infinite and
        // not-a-number values.
        if (std::isfinite(stored) && stored > 0)
            m_panelWidth = stored;
        m_recent = loadRecentSites(*m_defaults);
    }
    // A question of the model's shows in the panel, which opens for it.
    connect(m_access, &ModelAccessGate::questionAsked, this, [this] { setOpen(true); });
    // Ctrl+W reaches the browser before any window handles it.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

// The children are deleted by the QObject base, after this class's own part is gone. Clearing the
// owners first keeps a tab from calling into a half-destroyed browser.
ChatBrowser::~ChatBrowser()
{
    // The tabs go with this browser's children: none of them asks it anything on the way.
    for (BrowserTab *tab : m_tabs)
        tab->setOwner(nullptr);
    // Another browser may have taken the shell's place since; only our own entry is cleared. The
    // cast makes both sides pointers to the same base.
    if (m_shell && m_shell->chatBrowser() == static_cast<ChatBrowserHistory *>(this))
        m_shell->setChatBrowser(nullptr);
}

// The id is not checked against the tabs; selectedTab() falls back to the last tab when it matches
// none.
void ChatBrowser::select(const QUuid &id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    Q_EMIT selectionChanged();
}

BrowserTab *ChatBrowser::selectedTab() const
{
    if (m_tabs.empty())
        return nullptr;
    if (m_selectedID) {
        const auto found = std::find_if(m_tabs.begin(), m_tabs.end(),
            [this](const BrowserTab *tab) { return tab->id() == *m_selectedID; });
        if (found != m_tabs.end())
            return *found;
    }
    return m_tabs.back();
}

BrowserTab *ChatBrowser::idleBlankTab() const
{
    // Only a person's tab qualifies: the model's blank tab must not be taken over for the person's
    // page.
    const auto found = std::find_if(m_tabs.begin(), m_tabs.end(), [](const BrowserTab *tab) {
        return !tab->forModel() && tab->url().isEmpty() && !tab->isLoading();
    });
    return found == m_tabs.end() ? nullptr : *found;
}

BrowserTab *ChatBrowser::modelTab() const
{
    if (!m_modelTabID)
        return nullptr;
    const auto found = std::find_if(m_tabs.begin(), m_tabs.end(),
        [this](const BrowserTab *tab) { return tab->id() == *m_modelTabID; });
    return found == m_tabs.end() ? nullptr : *found;
}

// Safe to call repeatedly: the model has one tab at a time. The new tab is not selected, and
// tabsChanged goes out before its id is stored, so listeners learn which tab is the model's from
// modelStateChanged.
BrowserTab *ChatBrowser::ensureModelTab()
{
    if (BrowserTab *existing = modelTab())
        return existing;
    BrowserTab *tab = addTab(TabKind::models);
    if (!tab)
        return nullptr;
    m_modelTabID = tab->id();
    Q_EMIT modelStateChanged();
    return tab;
}

BrowserTab *ChatBrowser::addTab(TabKind kind)
{
    std::unique_ptr<BrowserTab> made = m_tabFactory ? m_tabFactory->makeTab(kind) : nullptr;
    if (!made)
        return nullptr;
    BrowserTab *tab = made.release();
    // Ownership passes from the unique_ptr to the QObject tree here. The owner must be set before
    // the first load, because navigationRequested() asks it about sites.
    tab->setParent(this);
    tab->setOwner(this);
    connect(tab, &BrowserTab::downloadRequested, this, &ChatBrowser::addDownload);
    m_tabs.push_back(tab);
    Q_EMIT tabsChanged();
    return tab;
}

// Without an address, a new tab reuses a blank one and asks for the address field, so repeated
// requests do not pile up empty tabs. Without newTab, a tab is made only when there is none, and
// an address goes to the selected tab.
void ChatBrowser::openTab(const std::optional<QUrl> &url, bool newTab)
{
    setOpen(true);
    if (newTab) {
        if (!url) {
            if (BrowserTab *blank = idleBlankTab()) {
                select(blank->id());
                requestAddressFocus();
            } else if (BrowserTab *made = addTab(TabKind::persons)) {
                select(made->id());
            }
            return;
        }
        if (BrowserTab *made = addTab(TabKind::persons))
            select(made->id());
    } else if (m_tabs.empty()) {
        if (BrowserTab *made = addTab(TabKind::persons))
            select(made->id());
    }
    if (!url)
        return;
    if (BrowserTab *tab = selectedTab()) {
        // A requested load starts clean: the old error goes and the count of approval reloads
        // returns to 0. Both must come before load(), whose navigation reads the count.
        tab->setLoadError(std::nullopt);
        tab->setApprovalReloads(0);
        tab->load(*url);
    }
}

void ChatBrowser::close(BrowserTab *tab)
{
    if (!tab)
        return;
    const QUuid id = tab->id();
    // The model's id is cleared first, so listeners of modelStateChanged no longer find the
    // closing tab through modelTab().
    if (m_modelTabID == id) {
        m_modelTabID.reset();
        Q_EMIT modelStateChanged();
    }
    tab->stopLoading();
    // From here the tab's delayed questions and hand-overs find no owner and do nothing.
    tab->setOwner(nullptr);
    // A partition rather than remove_if, because the removed pointers must stay intact behind the
    // kept ones to be deleted below. Being stable, it also keeps the tabs' order.
    const auto removed = std::stable_partition(m_tabs.begin(), m_tabs.end(), [&id](const BrowserTab *each) {
        return each->id() != id;
    });
    // Deleted on the next turn: the close may come from the tab's own signal.
    for (auto gone = removed; gone != m_tabs.end(); ++gone)
        (*gone)->deleteLater();
    const bool changed = removed != m_tabs.end();
    m_tabs.erase(removed, m_tabs.end());
    if (changed)
        Q_EMIT tabsChanged();
    if (m_selectedID == id) {
        // The last tab takes over: with A, B and C open, closing a selected B selects C, and
        // closing C then selects B.
        m_selectedID = m_tabs.empty() ? std::nullopt : std::optional<QUuid>(m_tabs.back()->id());
        Q_EMIT selectionChanged();
    }
    if (m_tabs.empty()) {
        setExpanded(false);
        setOpen(false);
    }
}

void ChatBrowser::addDownload(PageDownload *download)
{
    if (!download)
        return;
    download->setParent(this);
    // Only downloads awaiting an answer count towards the limit; running and finished ones do not
    // block a new request.
    const auto held = std::count_if(m_downloads.begin(), m_downloads.end(),
        [](const BrowserDownload &each) { return each.state == BrowserDownload::State::held; });
    if (held >= kMostHeldDownloads) {
        // A page asking for download after download: stopped at once, nothing written.
        download->discard();
        download->deleteLater();
        const QString notice = AppLanguage::localized(QStringLiteral("This page tried to start more downloads; they were stopped."));
        // The notice is announced once, however many further downloads are stopped, until
        // clearDownloadNotice() empties it.
        if (m_downloadNotice != notice) {
            m_downloadNotice = notice;
            Q_EMIT downloadsChanged();
        }
        return;
    }
    BrowserDownload row;
    row.id = QUuid::createUuid();
    row.download = download;
    row.name = browserDownloadFileName(download->suggestedName(), download->source());
    const QUuid id = row.id;
    // The handlers capture the id, not the row: the list may move its entries or drop this one
    // before a signal arrives.
    connect(download, &PageDownload::progressed, this, [this, id](qint64 received, qint64 total) {
        if (BrowserDownload *each = findDownload(id)) {
            each->received = received;
            each->total = total;
            Q_EMIT downloadsChanged();
        }
    });
    connect(download, &PageDownload::finished, this, [this, id](const QString &path, const QString &failure) {
        BrowserDownload *each = findDownload(id);
        // An outcome counts only for a download being saved, so a repeated signal cannot overwrite
        // a finished row.
        if (!each || each->state != BrowserDownload::State::running)
            return;
        if (failure.isEmpty()) {
            each->state = BrowserDownload::State::done;
            each->destination = path;
            each->name = QFileInfo(path).fileName();
        } else {
            each->state = BrowserDownload::State::failed;
            each->failure = failure;
        }
        Q_EMIT downloadsChanged();
    });
    m_downloads.push_back(std::move(row));
    Q_EMIT downloadsChanged();
}

BrowserDownload *ChatBrowser::findDownload(const QUuid &id)
{
    const auto found = std::find_if(m_downloads.begin(), m_downloads.end(),
        [&id](const BrowserDownload &each) { return each.id == id; });
    return found == m_downloads.end() ? nullptr : &*found;
}

const BrowserDownload *ChatBrowser::download(const QUuid &id) const
{
    // The cast only shares the search; the entry is handed out as const.
    return const_cast<ChatBrowser *>(this)->findDownload(id);
}

void ChatBrowser::saveDownload(const QUuid &id)
{
    BrowserDownload *row = findDownload(id);
    if (!row || row->state != BrowserDownload::State::held)
        return;
    // The engine may have destroyed the download while its row waited. The row turns to failed, so
    // the person sees a reason instead of a button that does nothing.
    if (!row->download || !m_defaults) {
        row->state = BrowserDownload::State::failed;
        row->failure = AppLanguage::localized(QStringLiteral("The download is no longer available."));
        Q_EMIT downloadsChanged();
        return;
    }
    const QString folder = AssetFileActions::downloadsFolder(*m_defaults);
    // Two saves of one name while the first is still written: the second takes the next free name.
    const QString destination = AssetFileActions::availableDownloadPath(folder, row->name, [this](const QString &path) {
        // A file still being written may not be in the folder yet, so paths promised to running
        // downloads count as taken as well.
        return std::any_of(m_downloads.begin(), m_downloads.end(), [&path](const BrowserDownload &each) {
            return each.state == BrowserDownload::State::running && each.destination == path;
        });
    });
    // The state must be running before save() is called, because the finished handler ignores
    // outcomes in any other state.
    row->state = BrowserDownload::State::running;
    row->destination = destination;
    row->name = QFileInfo(destination).fileName();
    // Copied before the signal: a listener may discard this download, which erases the row and
    // leaves its pointer dangling.
    QPointer<PageDownload> download = row->download;
    Q_EMIT downloadsChanged();
    if (download)
        download->save(destination);
}

void ChatBrowser::discardDownload(const QUuid &id)
{
    const auto found = std::find_if(m_downloads.begin(), m_downloads.end(),
        [&id](const BrowserDownload &each) { return each.id == id; });
    if (found == m_downloads.end())
        return;
    QPointer<PageDownload> download = found->download;
    // The row goes before the download is stopped, so signals sent from discard() find no entry to
    // change.
    m_downloads.erase(found);
    if (download) {
        download->discard();
        download->deleteLater();
    }
    Q_EMIT downloadsChanged();
}

void ChatBrowser::clearDownloadNotice()
{
    if (m_downloadNotice.isEmpty())
        return;
    m_downloadNotice.clear();
    Q_EMIT downloadsChanged();
}

void ChatBrowser::showDownloadInFolder(const QUuid &id) const
{
    const BrowserDownload *row = download(id);
    if (!row || row->state != BrowserDownload::State::done)
        return;
    showInFolder(row->destination, QDBusConnection::sessionBus(),
        [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
}

// Closing also leaves the expanded form, so the panel next opens at its normal size. Opening goes
// through openTab(), which makes a first tab if there is none.
void ChatBrowser::toggle()
{
    if (m_isOpen) {
        setExpanded(false);
        setOpen(false);
        return;
    }
    openTab(std::nullopt, false);
}

void ChatBrowser::openInPersonsTab(const QUrl &url)
{
    setOpen(true);
    // A blank tab is used up first; otherwise a new one is made, so the page the person is reading
    // stays.
    if (BrowserTab *blank = idleBlankTab()) {
        select(blank->id());
        blank->setLoadError(std::nullopt);
        blank->setApprovalReloads(0);
        blank->load(url);
        return;
    }
    openTab(url, true);
}

void ChatBrowser::setOpen(bool open)
{
    // Taken before the early return: a browser that is already open still claims the shell's place
    // when asked to open again.
    if (open)
        takeShellPlace();
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    Q_EMIT panelChanged();
}

void ChatBrowser::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT panelChanged();
}

void ChatBrowser::setOnScreen(bool onScreen)
{
    if (onScreen)
        takeShellPlace();
    if (m_isOnScreen == onScreen)
        return;
    m_isOnScreen = onScreen;
    Q_EMIT panelChanged();
}

void ChatBrowser::takeShellPlace()
{
    if (m_shell)
        m_shell->setChatBrowser(this);
}

void ChatBrowser::requestAddressFocus()
{
    // A counter instead of a flag, so two requests in a row are distinct and nobody has to reset
    // it.
    ++m_addressFocusRequest;
    Q_EMIT panelChanged();
}

void ChatBrowser::setPanelWidth(double width)
{
    if (m_defaults)
        m_defaults->setValue(QString::fromLatin1(kChatBrowserWidthKey), width);
    if (m_panelWidth == width)
        return;
    m_panelWidth = width;
    Q_EMIT panelWidthChanged();
}

void ChatBrowser::remember(const QUrl &url)
{
    QList<QUrl> recent = rememberedSites(m_recent, url);
    // Visiting a site that leaves the list as it was neither writes the settings nor signals.
    if (recent == m_recent)
        return;
    m_recent = std::move(recent);
    if (m_defaults)
        storeRecentSites(*m_defaults, m_recent);
    Q_EMIT recentChanged();
}

std::optional<QUrl> ChatBrowser::addressFor(const QString &text) const
{
    // The search page is read for each input, so a changed setting applies to the next search.
    // addressLine() reads it the same way, which keeps the preview in step with what is opened.
    const QUrl search = m_defaults ? searchPage(*m_defaults) : QUrl(QString::fromLatin1(kDefaultSearchAddress));
    return parseAddressInput(text, search);
}

std::optional<QString> ChatBrowser::addressLine(const QString &text) const
{
    const QUrl search = m_defaults ? searchPage(*m_defaults) : QUrl(QString::fromLatin1(kDefaultSearchAddress));
    return addressFieldLine(text, search);
}

void ChatBrowser::setOpenElsewhere(std::shared_ptr<BrowserOpener> opener,
    std::function<QCoro::Task<bool>(QUrl)> confirm)
{
    m_opener = std::move(opener);
    m_confirmElsewhere = std::move(confirm);
}

std::shared_ptr<const PrivateNetworkPolicy> ChatBrowser::networkPolicy() const
{
    return m_tabFactory ? m_tabFactory->networkPolicy() : PrivateNetworkPolicy::standard();
}

bool ChatBrowser::isSiteAllowed(const QUrl &url) const
{
    // The refusal comes before the gate, so a site the person allowed is still closed when the
    // policy refuses its address.
    if (modelRefusal(url) || url.host().isEmpty())
        return false;
    return m_access->allowsOpening(url.host().toLower());
}

std::optional<QString> ChatBrowser::modelRefusal(const QUrl &url) const
{
    return networkPolicy()->refusal(url);
}

// Returns the refusal's text, or nothing when the address may be tried. The text is judged first
// and needs no lookup. After that the tab's guard decides if there is one; without it, only a host
// that is not a literal address is resolved.
QCoro::Task<std::optional<QString>> ChatBrowser::modelAddressCheck(QUrl url)
{
    if (auto refusal = modelRefusal(url))
        co_return refusal;
    const QPointer<ChatBrowser> self(this);
    bool reachable = true;
    if (BrowserTab *tab = modelTab(); tab && tab->networkGuard())
        reachable = co_await tab->networkGuard()->clear(url);
    else if (QHostAddress literal; !literal.setAddress(url.host()))
        // As the tab's own guard judges it: a name whose lookup fails proves nothing and stays closed.
        reachable = co_await resolveHost(networkPolicy()->resolver(), url.host()) == ResolvedHost::publicAddresses;
    // An address is judged by its text alone, above.
    if (!reachable)
        co_return QString::fromLatin1(kModelPrivateNetworkRefusal);
    co_return std::nullopt;
}

namespace {

// A free function with its own copies, since the question may stay open longer than the browser or
// tab lives. Each is checked again after the answer.
QCoro::Task<> askAndReload(QPointer<ModelAccessGate> access, QString host, QPointer<BrowserTab> tab, QUrl url)
{
    if (!access)
        co_return;
    const bool allowed = co_await access->mayOpen(host);
    if (!allowed || !tab || !tab->owner())
        co_return;
    // Raised rather than reset, so approvals that lead to further redirects add up and
    // decideNavigation() can see the count.
    tab->setApprovalReloads(tab->approvalReloads() + 1);
    tab->load(url);
}

// The function is taken by value because a coroutine lambda keeps its captures in the function
// object, which must live until the person has answered.
QCoro::Task<> confirmAndOpen(std::function<QCoro::Task<bool>(QUrl)> confirm, std::shared_ptr<BrowserOpener> opener,
    QUrl url)
{
    if (!co_await confirm(url))
        co_return;
    if (!opener->open(url))
        qWarning("The address could not be handed to another application.");
}

} // namespace

void ChatBrowser::approveAndReload(const QString &host, BrowserTab *tab, const QUrl &url)
{
    askAndReload(m_access, host, tab, url);
}

void ChatBrowser::openElsewhere(const QUrl &url)
{
    // Only what a person's page may offer: never a file, never another scheme.
    if (!opensInAnotherApplication(url) || !m_opener || !m_confirmElsewhere)
        return;
    confirmAndOpen(m_confirmElsewhere, m_opener, url);
}

void ChatBrowser::setModelBusy(bool busy)
{
    if (m_modelBusy == busy)
        return;
    m_modelBusy = busy;
    Q_EMIT modelStateChanged();
}

ModelBrowserMode ChatBrowser::mode() const
{
    return m_access->mode();
}

// The stopped mark stays until beginMessage(). Loading is halted and questions are refused even on
// a second call, as either may have started since the first.
void ChatBrowser::stop()
{
    if (!m_modelStopped) {
        m_modelStopped = true;
        Q_EMIT modelStateChanged();
    }
    if (BrowserTab *tab = modelTab())
        tab->stopLoading();
    m_access->denyAll();
}

void ChatBrowser::endAnswer()
{
    ++m_answersEnded;
    // Only a busy model's load is cut off; a page it had already finished with is left alone.
    if (BrowserTab *tab = modelBusy() ? modelTab() : nullptr)
        tab->stopLoading();
    m_access->denyAll();
}

void ChatBrowser::beginMessage()
{
    if (m_modelStopped) {
        m_modelStopped = false;
        Q_EMIT modelStateChanged();
    }
    // Sites allowed once are forgotten with each new message, so such an answer does not carry
    // over to the next.
    m_access->forgetOnceSites();
}

void ChatBrowser::showThread(const QString &threadID)
{
    if (m_threadID == threadID)
        return;
    m_threadID = threadID;
    // The questions of the last thread's calls are refused: those calls end with their refusal.
    m_access->denyAll();
    // The model's tab keeps its own website data for its life: a new tab for another thread starts without them.
    if (BrowserTab *tab = modelTab())
        close(tab);
}

void ChatBrowser::goBack()
{
    if (BrowserTab *tab = selectedTab())
        tab->goBack();
}

void ChatBrowser::goForward()
{
    if (BrowserTab *tab = selectedTab())
        tab->goForward();
}

// Closing the last tab also closes the panel, so the next Ctrl+W is not taken here and reaches the
// window.
bool ChatBrowser::handleCloseKey(Qt::KeyboardModifiers modifiers, int key)
{
    BrowserTab *tab = selectedTab();
    if (!closesSelectedTab(m_isOpen, m_isOnScreen, tab != nullptr, modifiers, key))
        return false;
    close(tab);
    return true;
}

// Sees the events of the whole application, so everything but the close key must pass through. Qt
// sends ShortcutOverride first and, once it is accepted, delivers the same press as a KeyPress.
// The tab is closed only on the second, or one press would close two tabs.
bool ChatBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *press = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = press->modifiers();
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed before a shortcut of the window (closing it) sees the key; the press then comes here.
            if (closesSelectedTab(m_isOpen, m_isOnScreen, selectedTab() != nullptr, modifiers, press->key())) {
                event->accept();
                return true;
            }
        } else if (handleCloseKey(modifiers, press->key())) {
            return true;
        }
    }
    return ModelBrowsing::eventFilter(watched, event);
}

} // namespace tessary
