/*
 * Runs one browser sign-in at a time as a coroutine: authenticate() has the scheme registered,
 * stores a Pending record, opens the page and suspends until deliver() completes it or the token
 * cancels it. The receiver's signal leads to deliver(), which hands an address over only once the
 * waiting, scheme and check tests have passed. m_pending holds the sign-in that waits now, while
 * m_nextID tells which call is the newest, counting those still registering their scheme.
 */
#include "Tessary/auth/SystemBrowserWebAuthSession.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/platform/Logging.h"

namespace tessary {

namespace {

using Case = ProviderAuthenticationError::Case;

} // namespace

SystemBrowserWebAuthSession::SystemBrowserWebAuthSession(BrowserOpener &opener, CallbackSchemeRegistrar registrar,
                                                         CallbackHandoffReceiver *receiver, QObject *parent)
    : QObject(parent)
    , m_opener(opener)
    , m_registrar(std::move(registrar))
    , m_receiver(receiver)
{
    if (receiver)
        connect(receiver, &CallbackHandoffReceiver::urlReceived, this, &SystemBrowserWebAuthSession::deliver);
}

QCoro::Task<QUrl> SystemBrowserWebAuthSession::authenticate(QUrl url, QString callbackScheme, CallbackCheck accepts,
                                                            CancellationToken token)
{
    if (m_pending) {
        m_pending->callback.fail(std::make_exception_ptr(ProviderAuthenticationError(Case::cancelled)));
        m_pending.reset();
    }
    // Taken before the first suspension, so a call can tell afterwards that it was overtaken: if
    // call 1 is still registering when call 2 starts, m_nextID is 2 and call 1 ends as cancelled
    // instead of replacing call 2's record.
    const quint64 id = ++m_nextID;
    const bool registered = co_await m_registrar.ensureRegistered(callbackScheme);
    token.throwIfCancelled();
    // The QPointer is null once the receiver is destroyed, even during the wait above; listen() is
    // tried only when it is not listening yet.
    if (!registered || !m_receiver || !(m_receiver->isListening() || m_receiver->listen()))
        throw ProviderAuthenticationError(Case::couldNotStart);
    // A newer sign-in began while this one registered its scheme.
    if (id != m_nextID)
        throw ProviderAuthenticationError(Case::cancelled);

    Completion<QUrl> callback;
    // Stored before the browser opens, so that even an immediate callback finds a sign-in waiting.
    m_pending = Pending{id, callbackScheme, std::move(accepts), callback};
    if (!m_opener.open(url)) {
        m_pending.reset();
        throw ProviderAuthenticationError(Case::couldNotStart);
    }
    try {
        QUrl received = co_await callback.take(token);
        co_return received;
    } catch (...) {
        // A newer sign-in may have stored its own record by now; the id keeps this one from
        // clearing it.
        if (m_pending && m_pending->id == id)
            m_pending.reset();
        throw;
    }
}

bool SystemBrowserWebAuthSession::deliver(const QUrl &callback)
{
    if (!m_pending) {
        qCInfo(lcAuth) << "A sign-in callback arrived while no sign-in was waiting; it was dropped.";
        return false;
    }
    if (callback.scheme().compare(m_pending->scheme, Qt::CaseInsensitive) != 0) {
        qCInfo(lcAuth) << "A callback of another scheme was dropped during a sign-in.";
        return false;
    }
    if (m_pending->accepts && !m_pending->accepts(callback)) {
        qCInfo(lcAuth) << "A callback that is not this sign-in's own was dropped; the sign-in keeps waiting.";
        return false;
    }
    // Copied out because the reset destroys the stored one. Clearing before completing means that
    // code resumed by complete() sees no sign-in waiting, and a repeated address is dropped.
    Completion<QUrl> waiting = m_pending->callback;
    m_pending.reset();
    return waiting.complete(callback);
}

} // namespace tessary
