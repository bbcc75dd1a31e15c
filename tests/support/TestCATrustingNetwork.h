#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <utility>

namespace tessary::test {

// A network access that trusts the stand-in's test CA on every request it makes (its https listener, where upload
// slots point), for an environment's network factory.
class TestCATrustingNetwork final : public QNetworkAccessManager {
public:
    TestCATrustingNetwork(QSslConfiguration tls, QObject *parent) : QNetworkAccessManager(parent), m_tls(std::move(tls)) {}

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body) override
    {
        QNetworkRequest trusted(request);
        trusted.setSslConfiguration(m_tls);
        return QNetworkAccessManager::createRequest(operation, trusted, body);
    }

private:
    QSslConfiguration m_tls;
};

} // namespace tessary::test
