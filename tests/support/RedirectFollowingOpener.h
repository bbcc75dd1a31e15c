#pragma once

// A browser stand-in for sign-in tests: it follows the authorization page's redirect to the loopback receiver, as
// the person's browser would, without showing any page.
#include "Tessary/auth/BrowserOpener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tessary::test {

class RedirectFollowingOpener final : public BrowserOpener {
public:
    bool open(const QUrl &url) override
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *page = m_network.get(request);
        QObject::connect(page, &QNetworkReply::finished, page, [this, page] {
            page->deleteLater();
            QNetworkReply *callback = m_network.get(QNetworkRequest(QUrl::fromEncoded(page->rawHeader("Location"))));
            QObject::connect(callback, &QNetworkReply::finished, callback, &QObject::deleteLater);
        });
        return true;
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace tessary::test
