#pragma once

#include "Tessary/auth/CallbackSchemeRegistrar.h"
#include "Tessary/auth/WebAuthSession.h"
#include "Tessary/platform/async/Completion.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tessary {

class BrowserOpener;
class CallbackHandoffReceiver;

// The browser sign-in of this system: the person's own browser shows the sign-in page, and the callback comes
// back through the desktop's handler of the callback scheme and the single-instance hand-off. Any program or
// page can open a custom-scheme address, so an address is taken only while a sign-in waits, only once, and only
// when it has that sign-in's scheme and passes its check (host, path, nonce); everything else is dropped and the
// sign-in keeps waiting for its own.
// Main thread only.
class SystemBrowserWebAuthSession final : public QObject, public WebAuthSession {
    Q_OBJECT

public:
    // `opener` must outlive the session; the receiver's addresses go to deliver(). The program's composition root
    // makes the one instance, with this user's desktop entries and its single-instance hand-off receiver.
    SystemBrowserWebAuthSession(BrowserOpener &opener, CallbackSchemeRegistrar registrar,
                                CallbackHandoffReceiver *receiver, QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CallbackCheck accepts,
                                                 CancellationToken token) override;

    // Offers a callback address; true when the waiting sign-in took it.
    bool deliver(const QUrl &callback);

    [[nodiscard]] bool isWaiting() const { return m_pending.has_value(); }

private:
    struct Pending {
        quint64 id = 0;
        QString scheme;
        CallbackCheck accepts;
        Completion<QUrl> callback;
    };

    BrowserOpener &m_opener;
    CallbackSchemeRegistrar m_registrar;
    QPointer<CallbackHandoffReceiver> m_receiver;
    std::optional<Pending> m_pending;
    quint64 m_nextID = 0;
};

} // namespace tessary
