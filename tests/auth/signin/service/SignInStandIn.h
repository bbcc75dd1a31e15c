#pragma once

// What the managed-account service tests share: the stand-in's account settings and a browser that follows
// the sign-in page's redirects to the callback address.
#include "Tessary/auth/WebAuthSession.h"
#include "Tessary/config/ProviderAccountConfiguration.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

namespace tessary::test {

// Loads the sign-in page and follows its http(s) redirects (as a browser would) until one goes to the
// callback scheme; that address is the callback.
class FollowingWebAuthSession final : public WebAuthSession {
public:
    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CallbackCheck accepts, CancellationToken token) override;

    QList<QUrl> opened;

private:
    QNetworkAccessManager m_network;
};

// The stand-in's account settings on `base` (its https address, or the site's in the network namespace).
// `authorizeQuery` picks the sign-in page's behaviour (see qaservice/src/routes/account.mjs).
[[nodiscard]] NativeOAuthConfiguration nativeOAuthSettings(const QUrl &base, const QString &authorizeQuery,
                                                           bool withExchange);
[[nodiscard]] PasswordLoginConfiguration passwordLoginSettings(const QUrl &base);
[[nodiscard]] APIKeyProvisioningConfiguration provisioningSettings(const QUrl &base, const QString &shape = {},
                                                                   bool withCookie = true);

} // namespace tessary::test
