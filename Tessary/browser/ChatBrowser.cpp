#include "Tessary/browser/ChatBrowser.h"

#include "Tessary/browser/AddressInput.h"
#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/RecentSites.h"
#include "Tessary/platform/Defaults.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace tessary {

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

ChatBrowser::~ChatBrowser()
{
    if (m_shell && m_shell->chatBrowser() == static_cast<ChatBrowserHistory *>(this))
        m_shell->setChatBrowser(nullptr);
}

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
    tab->setParent(this);
    m_tabs.push_back(tab);
    Q_EMIT tabsChanged();
    return tab;
}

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
    if (m_modelTabID == id) {
        m_modelTabID.reset();
        Q_EMIT modelStateChanged();
    }
    tab->stopLoading();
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
        m_selectedID = m_tabs.empty() ? std::nullopt : std::optional<QUuid>(m_tabs.back()->id());
        Q_EMIT selectionChanged();
    }
    if (m_tabs.empty()) {
        setExpanded(false);
        setOpen(false);
    }
}

void ChatBrowser::toggle()
{
    if (m_isOpen) {
        setExpanded(false);
        setOpen(false);
        return;
    }
    openTab(std::nullopt, false);
}

void ChatBrowser::setOpen(bool open)
{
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
    if (recent == m_recent)
        return;
    m_recent = std::move(recent);
    if (m_defaults)
        storeRecentSites(*m_defaults, m_recent);
    Q_EMIT recentChanged();
}

std::optional<QUrl> ChatBrowser::addressFor(const QString &text) const
{
    const QUrl search = m_defaults ? searchPage(*m_defaults) : QUrl(QString::fromLatin1(kDefaultSearchAddress));
    return parseAddressInput(text, search);
}

std::vector<JSONValue> ChatBrowser::toolDefinitions() const
{
    return {};
}

QCoro::Task<LocalToolResult> ChatBrowser::runToolCall(QString callID, QString name, JSONValue::Object arguments)
{
    Q_UNUSED(callID);
    Q_UNUSED(arguments);
    if (mode() == ModelBrowserMode::off)
        co_return LocalToolResult::failure(
            QStringLiteral("The person has turned off the chat model's browser in Settings."));
    if (m_modelStopped)
        co_return LocalToolResult::failure(QStringLiteral("The person stopped the model's browsing."));
    setModelBusy(true);
    const LocalToolResult result =
        LocalToolResult::failure(QStringLiteral("This app has no tool named ") + name + u'.');
    setModelBusy(false);
    co_return result;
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

void ChatBrowser::beginMessage()
{
    if (m_modelStopped) {
        m_modelStopped = false;
        Q_EMIT modelStateChanged();
    }
    m_access->forgetOnceSites();
}

void ChatBrowser::showThread(const QString &threadID)
{
    if (m_threadID == threadID)
        return;
    m_threadID = threadID;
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

bool ChatBrowser::handleCloseKey(Qt::KeyboardModifiers modifiers, int key)
{
    BrowserTab *tab = selectedTab();
    if (!closesSelectedTab(m_isOpen, m_isOnScreen, tab != nullptr, modifiers, key))
        return false;
    close(tab);
    return true;
}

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
