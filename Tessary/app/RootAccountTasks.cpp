// The root's work for the signed-in account: following a change of account, and loading the account's films and
// balance whenever the account key changes or the main layout comes back.
#include "Tessary/app/RootView.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/async/Quietly.h"
#include "Tessary/platform/async/WhenAll.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

namespace tessary {

namespace {

// The film list's first page; a failure leaves the list as the read left it.
QCoro::Task<> loadFilmsQuietly(QPointer<StoryChatLists> lists)
{
    if (lists)
        co_await awaitQuietly(lists->loadStoryChatFilms(false));
}

QCoro::Task<> refreshBalanceQuietly(QPointer<Credits> credits)
{
    if (credits)
        co_await awaitQuietly(credits->refreshStoryChatBalance());
}

} // namespace

QString accountTaskKey(const std::optional<QString> &scope, bool credentialSaved)
{
    if (scope)
        return *scope;
    return credentialSaved ? QStringLiteral("pending") : QStringLiteral("none");
}

QString RootView::currentAccountTaskKey() const
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    return accountTaskKey(m_model ? AccountScopeWatch::currentScope(*m_model) : std::nullopt,
        projects && projects->storyboardCredentialSaved());
}

void RootView::startAccountWork()
{
    if (!m_model || !StoryChatLists::of(*m_model) || m_accountWorkWaits)
        return;
    if (!m_scopeWatch) {
        m_scopeWatch = new AccountScopeWatch(*m_model, this);
        connect(m_scopeWatch, &AccountScopeWatch::scopeChanged, this, &RootView::accountScopeChanged);
        connect(m_model, &AppModel::providersChanged, this, &RootView::followAccountKey);
        connect(m_model, &AppModel::connectionStatusChanged, this, &RootView::followAccountKey);
        // The key also moves with the stored credential, which the scope watch may not see change.
        connect(&m_model->library(), &LibraryState::changed, this, &RootView::followAccountKey);
    }
    // Coming (back) on screen reloads for the same account too.
    m_accountTask.cancel();
    followAccountKey();
}

void RootView::stopAccountWork()
{
    m_accountTask.cancel();
}

void RootView::followAccountKey()
{
    if (face() == Face::studio || !m_scopeWatch)
        return;
    const QString key = currentAccountTaskKey();
    m_accountTask.start(key, [this](CancellationToken token) { return loadAccount(token); });
}

void RootView::accountScopeChanged()
{
    const std::optional<QString> scope = m_scopeWatch->scope();
    // The spend rules follow the account, to none as well.
    followSpendScope();
    if (scope) {
        if (m_actions.recordUsage)
            m_actions.recordUsage(QStringLiteral("sign_in"), {});
        // Queued events leave as soon as there is an account to send them for.
        if (m_actions.flushUsage)
            m_actions.flushUsage();
    }
    followAccountKey();
}

QCoro::Task<> RootView::loadAccount(CancellationToken token)
{
    QPointer<RootView> self(this);
    QPointer<AppModel> model(m_model);
    const std::optional<QString> scope = AccountScopeWatch::currentScope(*m_model);
    QPointer<StoryChatLists> lists = StoryChatLists::of(*m_model);
    QPointer<Credits> credits = Credits::of(*m_model);
    StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    // The films read for a stored credential stay while the same account's scope becomes known.
    if (!(m_filmsLoadedFor == QLatin1String("pending") && scope)) {
        if (lists)
            lists->clearStoryChatFilms();
        if (ShellRequests *requests = ShellRequests::of(*m_model))
            requests->setCurrentFilmID(std::nullopt);
    }
    if (!scope && !(projects && projects->storyboardCredentialSaved())) {
        m_filmsLoadedFor.reset();
        co_return;
    }
    m_filmsLoadedFor = scope ? *scope : QStringLiteral("pending");
    QCoro::Task<> films = loadFilmsQuietly(lists);
    QCoro::Task<> balance = refreshBalanceQuietly(credits);
    auto both = whenAll(std::move(films), std::move(balance));
    co_await std::move(both);
    if (!self || token.isCancelled())
        co_return;
}

} // namespace tessary
