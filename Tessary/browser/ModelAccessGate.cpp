/*
 * Settles a request from the stored mode and site lists where it can, and suspends the calling
 * coroutine only when they give no answer. Host questions go from mayOpen through enqueue into two
 * structures that change together: m_sitesToAsk keeps the order of the sites, m_waitingForSite the
 * callers of each. answerApproval takes a site out of both and completes its callers, which then
 * go on in mayOpen and store the site if the answer calls for it. Page questions skip this queue
 * and use a single slot.
 */
#include "Tessary/browser/ModelAccessGate.h"

#include "Tessary/browser/SiteKey.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ModelAccessRows.h"

#include <QPointer>

#include <algorithm>

namespace tessary {

// Reads the whole list, adds the site and writes the list back. A site already there is not added
// twice: a.com and c.com given b.com become a.com, b.com, c.com.
void rememberSite(Defaults &defaults, const char *key, const QString &site)
{
    QStringList sites = storedBrowserSites(defaults, key);
    if (!sites.contains(site)) {
        sites.append(site);
        std::sort(sites.begin(), sites.end());
    }
    defaults.setValue(QString::fromLatin1(key), QVariant(sites));
}

ModelAccessGate::ModelAccessGate(std::shared_ptr<Defaults> defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
}

ModelAccessGate::~ModelAccessGate()
{
    // Every suspended caller resumes exactly once; callers check that the gate still exists before using it.
    for (auto &[site, callers] : m_waitingForSite) {
        for (Completion<HostDecision> &caller : callers)
            caller.complete(HostDecision::deny);
    }
    if (m_pageConsentCaller)
        m_pageConsentCaller->complete(HostDecision::deny);
}

ModelBrowserMode ModelAccessGate::mode() const
{
    return m_defaults ? currentModelBrowserMode(*m_defaults) : ModelBrowserMode::ask;
}

bool ModelAccessGate::allowsOpening(const QString &host) const
{
    if (mode() == ModelBrowserMode::allowEverything)
        return true;
    const QString site = siteKey(host.toLower());
    return m_onceSites.contains(site)
        || (m_defaults && storedBrowserSites(*m_defaults, kModelBrowserSitesKey).contains(site));
}

QCoro::Task<bool> ModelAccessGate::mayOpen(QString host)
{
    const QString site = siteKey(host);
    if (allowsOpening(host))
        co_return true;

    // Emitted for each caller that has to wait, even when the question for its site is already on
    // screen.
    Q_EMIT questionAsked();
    Completion<HostDecision> caller;
    enqueue(site, caller);
    // The gate may be destroyed during the wait. Its destructor then completes this caller with
    // deny, and no member may be touched afterwards.
    const QPointer<ModelAccessGate> self(this);
    const HostDecision decision = co_await caller.take();
    if (!self)
        co_return decision != HostDecision::deny;
    switch (decision) {
    case HostDecision::once:
        // The mode is read again after the wait, so a change made in the meantime counts.
        if (mode() == ModelBrowserMode::rememberSites && m_defaults)
            rememberSite(*m_defaults, kModelBrowserSitesKey, site);
        else
            m_onceSites.insert(site);
        co_return true;
    case HostDecision::always:
        if (m_defaults)
            rememberSite(*m_defaults, kModelBrowserSitesKey, site);
        co_return true;
    // Nothing is left to store: answerApproval saved the new mode before it completed the callers.
    case HostDecision::everything:
        co_return true;
    case HostDecision::deny:
        break;
    }
    co_return false;
}

QCoro::Task<PageAccess> ModelAccessGate::mayReadPersonsPage(QString host, bool picture)
{
    const QString site = siteKey(host);
    switch (mode()) {
    case ModelBrowserMode::ownTabOnly:
    case ModelBrowserMode::off:
        co_return PageAccess{false, true};
    case ModelBrowserMode::allowEverything:
        co_return PageAccess{true, true};
    case ModelBrowserMode::ask:
    case ModelBrowserMode::rememberSites:
        break;
    }
    // Only the page question's own answers count here: a site the model may open is not one it may read.
    if (m_defaults && storedBrowserSites(*m_defaults, kModelBrowserReadSitesKey).contains(site))
        co_return PageAccess{true, true};

    Q_EMIT questionAsked();
    // A newer page question replaces the older one, whose caller is refused.
    if (m_pageConsentCaller)
        m_pageConsentCaller->complete(HostDecision::deny);
    Completion<HostDecision> caller;
    m_pageConsentCaller = caller;
    m_pageConsent = PageConsent{QUuid::createUuid(), host, picture};
    Q_EMIT pageConsentChanged();

    const QPointer<ModelAccessGate> self(this);
    const HostDecision decision = co_await caller.take();
    // `silent` is false from here on, because a question was put whatever became of it.
    if (!self)
        co_return PageAccess{decision != HostDecision::deny, false};
    switch (decision) {
    // In mode ask nothing is kept, so the next read of the same site asks again.
    case HostDecision::once:
        if (mode() == ModelBrowserMode::rememberSites && m_defaults)
            rememberSite(*m_defaults, kModelBrowserReadSitesKey, site);
        co_return PageAccess{true, false};
    case HostDecision::always:
        if (m_defaults)
            rememberSite(*m_defaults, kModelBrowserReadSitesKey, site);
        co_return PageAccess{true, false};
    case HostDecision::everything:
        co_return PageAccess{true, false};
    case HostDecision::deny:
        break;
    }
    co_return PageAccess{false, false};
}

// Keeps one entry per site in both structures. Requests for a.com, b.com and a.com again leave the
// order a.com, b.com with two callers under a.com, so the person sees two questions and not three.
void ModelAccessGate::enqueue(const QString &site, Completion<HostDecision> caller)
{
    auto [entry, added] = m_waitingForSite.try_emplace(site);
    entry->second.push_back(std::move(caller));
    if (added)
        m_sitesToAsk.append(site);
    if (!m_approval)
        showNextQuestion();
}

void ModelAccessGate::showNextQuestion()
{
    if (m_approval || m_sitesToAsk.isEmpty())
        return;
    // The site stays first in m_sitesToAsk while its question is shown. The new id makes two
    // questions about the same site unequal, so setApproval does not mistake the second for the
    // first.
    setApproval(HostApproval{QUuid::createUuid(), m_sitesToAsk.first()});
}

void ModelAccessGate::setApproval(std::optional<HostApproval> approval)
{
    if (m_approval == approval)
        return;
    m_approval = std::move(approval);
    Q_EMIT approvalChanged();
}

void ModelAccessGate::answerApproval(HostDecision decision)
{
    if (decision == HostDecision::everything) {
        if (m_defaults)
            storeModelBrowserMode(*m_defaults, ModelBrowserMode::allowEverything);
        // Both structures are emptied before the signal and the completions, so a request that
        // arrives while these run cannot change what is being looped over.
        auto waiting = std::exchange(m_waitingForSite, {});
        const QStringList order = std::exchange(m_sitesToAsk, {});
        setApproval(std::nullopt);
        // Site by site in the order they were asked for, each site's callers in the order they came.
        for (const QString &site : order) {
            for (Completion<HostDecision> &caller : waiting[site])
                caller.complete(HostDecision::everything);
        }
        return;
    }

    QString site;
    if (m_approval)
        site = m_approval->host;
    else if (!m_sitesToAsk.isEmpty())
        site = m_sitesToAsk.first();
    else
        return;
    m_sitesToAsk.removeAll(site);
    std::vector<Completion<HostDecision>> callers;
    if (const auto entry = m_waitingForSite.find(site); entry != m_waitingForSite.end()) {
        callers = std::move(entry->second);
        m_waitingForSite.erase(entry);
    }
    setApproval(std::nullopt);
    // Done before the callers are completed, so one that asks for the site again on resuming finds
    // it allowed.
    if (decision == HostDecision::once)
        m_onceSites.insert(site);
    for (Completion<HostDecision> &caller : callers)
        caller.complete(decision);
    showNextQuestion();
}

void ModelAccessGate::answerPageConsent(HostDecision decision)
{
    if (decision == HostDecision::everything && m_defaults)
        storeModelBrowserMode(*m_defaults, ModelBrowserMode::allowEverything);
    if (auto caller = std::exchange(m_pageConsentCaller, std::nullopt))
        caller->complete(decision);
    if (m_pageConsent) {
        m_pageConsent.reset();
        Q_EMIT pageConsentChanged();
    }
}

void ModelAccessGate::denyAll()
{
    // Each round removes one site and puts the next on screen, so three waiting sites take three
    // rounds.
    while (m_approval || !m_sitesToAsk.isEmpty())
        answerApproval(HostDecision::deny);
    answerPageConsent(HostDecision::deny);
}

void ModelAccessGate::forgetOnceSites()
{
    m_onceSites.clear();
}

} // namespace tessary
