#pragma once

#include "Tessary/config/ProviderAccountConfiguration.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

class SiteDomain;
class Sleeper;
class WebAuthSession;
struct NativeOAuthSecrets;

// Signs a person in to a managed provider's account in the browser, following the provider's native OAuth
// settings, and returns the account token. While the browser is out, the coordinator is "waiting": the screen
// shows it with a Cancel button (cancel()), and the wait ends on its own after kBrowserWait. Main thread only.
//
// Failures: ProviderAuthenticationError (its `cancelled` case for Cancel, the time limit and a sign-in replaced
// by a newer one), a URLError of the code exchange, the JSONDecodeError of an exchange reply that is not JSON,
// and the JSONEncodeError of a state template holding a number that is not finite.
class BrowserAuthenticationCoordinator final : public QObject {
    Q_OBJECT

public:
    // How long the person has to finish in the browser.
    static constexpr std::chrono::seconds kBrowserWait{300};

    using SessionFactory = std::function<QNetworkAccessManager *(QObject *parent)>;

    // `session`, `sleeper` and `siteDomain` must outlive the coordinator. `makeExchangeSession` makes the private
    // session of each code exchange (the account client's kind when none is given).
    BrowserAuthenticationCoordinator(WebAuthSession &session, Sleeper &sleeper, SiteDomain &siteDomain,
                                     SessionFactory makeExchangeSession = {}, QObject *parent = nullptr);
    ~BrowserAuthenticationCoordinator() override;

    // The whole browser sign-in. A sign-in still running is cancelled first.
    [[nodiscard]] QCoro::Task<QString> authenticate(NativeOAuthConfiguration configuration);

    // True while the browser is out (the waiting state with its Cancel button).
    [[nodiscard]] bool isWaiting() const { return m_waiting; }
    // The person's Cancel: the waiting sign-in ends with `cancelled`. Nothing happens when none waits.
    void cancel();

    // Trades a one-time code for the credential at the exchange endpoint.
    [[nodiscard]] QCoro::Task<QString> exchangeCode(OAuthExchangeConfiguration exchange, QString code,
                                                    NativeOAuthSecrets secrets);

Q_SIGNALS:
    void waitingChanged(bool waiting);

private:
    void setWaiting(bool waiting);
    [[nodiscard]] QCoro::Task<QUrl> waitForCallback(QUrl url, NativeOAuthConfiguration configuration, QString stateNonce,
                                                    CancellationToken token);

    WebAuthSession &m_session;
    Sleeper &m_sleeper;
    SiteDomain &m_siteDomain;
    SessionFactory m_makeExchangeSession;
    // The running sign-in's cancellation and its number (only the latest clears the waiting state).
    std::optional<CancellationSource> m_running;
    quint64 m_generation = 0;
    bool m_waiting = false;
};

} // namespace tessary
