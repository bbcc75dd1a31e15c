/*
 * Keeps the state of one tab and decides what happens when its page wants to navigate.
 * navigationRequested() gathers the facts, lets decideNavigation() choose, answers the engine at
 * once and leaves a lookup, a question or another application to the next turn of the event loop.
 * Those later steps end in load(), which the engine's tab implements and whose navigation is
 * judged here anew. Setters announce a value only when it differs, so listeners can write state
 * back without looping.
 */
#include "Tessary/browser/BrowserTab.h"

#include "Tessary/config/AppLanguage.h"

#include <QCoroTask>
#include <QTimer>

namespace tessary {

std::shared_ptr<const PrivateNetworkPolicy> TabFactory::networkPolicy() const
{
    return PrivateNetworkPolicy::standard();
}

BrowserTab::BrowserTab(bool forModel, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_forModel(forModel)
{
}

void BrowserTab::setLoadError(std::optional<QString> error)
{
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    ++m_pageChanges;
    Q_EMIT stateChanged();
}

void BrowserTab::setApprovalReloads(int reloads)
{
    // This and setProgress() leave the page-change count alone, so neither can be mistaken for a
    // load that has begun.
    if (m_approvalReloads == reloads)
        return;
    m_approvalReloads = reloads;
    Q_EMIT stateChanged();
}

PrivateNetworkGuard *BrowserTab::networkGuard() const
{
    return m_guard.data();
}

void BrowserTab::setNetworkGuard(PrivateNetworkGuard *guard)
{
    m_guard = guard;
}

bool BrowserTab::navigationRequested(const QUrl &url, bool isMainFrame)
{
    NavigationRequest request;
    request.forModel = m_forModel;
    request.mainFrame = isMainFrame;
    request.url = url;
    request.hasOwner = m_owner != nullptr;
    request.approvalReloads = m_approvalReloads;
    // A person's tab skips the network facts and leaves the request's defaults. A model's tab
    // without a guard is judged by the standard policy, and its names count as looked up.
    if (m_forModel) {
        const PrivateNetworkPolicy &policy = m_guard ? m_guard->policy() : *PrivateNetworkPolicy::standard();
        const auto standing = m_guard ? m_guard->standing(url) : PrivateNetworkGuard::Standing::reachable;
        // Private either by the address's text or because the guard has refused the host; a host
        // still waiting for its lookup is neither private nor cleared.
        request.hostPrivate = policy.isPrivate(url) || standing == PrivateNetworkGuard::Standing::refused;
        request.hostCleared = standing == PrivateNetworkGuard::Standing::reachable;
        request.refusal = m_owner ? m_owner->modelRefusal(url) : policy.refusal(url);
        request.siteAllowed = m_owner && m_owner->isSiteAllowed(url);
    }
    // Counted before the decision, so the serial captured below belongs to this very navigation. A
    // later one, even if cancelled, makes it stale.
    if (isMainFrame)
        ++m_mainFrameNavigations;
    const NavigationDecision decision = decideNavigation(request);
    Q_EMIT navigationDecided(url, decision);
    // What follows a cancel starts after the engine has its answer.
    const QPointer<BrowserTab> self(this);
    switch (decision) {
    case NavigationDecision::allow:
        return true;
    case NavigationDecision::cancel:
        break;
    case NavigationDecision::cancelKeptRedirecting:
        setLoadError(AppLanguage::localized(QStringLiteral("The page kept redirecting and was stopped.")));
        break;
    case NavigationDecision::cancelAndResolve:
        // The QPointer covers a tab deleted before the timer fires. The coroutine goes on by
        // itself after its task object is dropped.
        QTimer::singleShot(0, this, [self, url, serial = m_mainFrameNavigations] {
            if (self)
                self->reloadWhenReachable(url, serial);
        });
        break;
    case NavigationDecision::cancelAndAsk:
        QTimer::singleShot(0, this, [self, url] {
            // The owner is looked up when the timer fires, because closing the tab in between
            // clears it.
            if (self && self->m_owner)
                self->m_owner->approveAndReload(url.host(), self, url);
        });
        break;
    case NavigationDecision::external:
        QTimer::singleShot(0, this, [self, url] {
            if (self && self->m_owner)
                self->m_owner->openElsewhere(url);
        });
        break;
    }
    return false;
}

QCoro::Task<> BrowserTab::reloadWhenReachable(QUrl url, quint64 serial)
{
    // Members may be gone after the co_await, so the tab is held weakly and the address and serial
    // are taken by value.
    const QPointer<BrowserTab> self(this);
    const QPointer<PrivateNetworkGuard> guard = m_guard;
    if (!guard)
        co_return;
    const bool reachable = co_await guard->clear(url);
    // Not when the page went elsewhere while the name was looked up.
    if (!self || m_mainFrameNavigations != serial)
        co_return;
    // The load passes through navigationRequested() again, this time with the guard's finished
    // lookup.
    if (reachable)
        load(url);
    else
        setLoadError(AppLanguage::localized(QStringLiteral("This site could not be reached.")));
}

void BrowserTab::setPageState(const QUrl &url, const QString &title, bool isLoading, bool canGoBack, bool canGoForward)
{
    // All five values are compared together, so one report from the engine gives at most one
    // signal and one step of the count.
    if (m_url == url && m_title == title && m_isLoading == isLoading && m_canGoBack == canGoBack
        && m_canGoForward == canGoForward)
        return;
    m_url = url;
    m_title = title;
    m_isLoading = isLoading;
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
    ++m_pageChanges;
    Q_EMIT stateChanged();
}

void BrowserTab::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT stateChanged();
}

QCoro::Task<std::optional<QString>> BrowserTab::runIsolatedScript(QString script)
{
    Q_UNUSED(script);
    // A tab without an engine has no page to run the script in, which the empty optional reports.
    co_return std::nullopt;
}

} // namespace tessary
