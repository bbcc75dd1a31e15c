#include "tests/qaservice/QAService.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace tessary::test {

namespace {

// The control API answers at once; this bound only keeps a wedged stand-in from hanging a test forever.
constexpr int ControlTimeoutMs = 15000;

QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QAServiceError("the stand-in is not running: cannot read " + path.toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw QAServiceError("unreadable ready file " + path.toStdString());
    return document.object();
}

} // namespace

std::optional<QString> QAServiceLogEntry::header(const QString &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QAService::QAService(const QString &stateDir)
{
    if (stateDir.isEmpty())
        throw QAServiceError("no state folder for the stand-in (is the test run under CTest's qaservice fixture?)");
    const QJsonObject ready = readJsonObject(QDir(stateDir).filePath(QStringLiteral("ready.json")));
    m_httpBase = QUrl(ready.value(QStringLiteral("httpBase")).toString());
    m_httpsBase = QUrl(ready.value(QStringLiteral("httpsBase")).toString());
    m_mcpPath = ready.value(QStringLiteral("mcpPath")).toString();
    m_caFile = ready.value(QStringLiteral("caFile")).toString();
    m_keyFile = ready.value(QStringLiteral("keyFile")).toString();
    m_name = ready.value(QStringLiteral("name")).toString();
    if (!m_httpBase.isValid() || !m_httpsBase.isValid() || m_mcpPath.isEmpty())
        throw QAServiceError("incomplete ready file in " + stateDir.toStdString());

    QFile keyFile(m_keyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        throw QAServiceError("cannot read the key file " + m_keyFile.toStdString());
    m_key = QString::fromUtf8(keyFile.readAll()).trimmed();
}

QString QAService::fixtureStateDir()
{
    return qEnvironmentVariable("TESSARY_QASERVICE_STATE");
}

QString QAService::networkNamespaceStateDir()
{
    if (qEnvironmentVariable("QASERVICE_IN_NETNS") != QStringLiteral("1"))
        return {};
    return qEnvironmentVariable("QASERVICE_STATE");
}

QUrl QAService::httpEndpoint() const
{
    QUrl url = m_httpBase;
    url.setPath(m_mcpPath);
    return url;
}

QUrl QAService::httpsEndpoint() const
{
    QUrl url = m_httpsBase;
    url.setPath(m_mcpPath);
    return url;
}

QList<QSslCertificate> QAService::caCertificates() const
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_caFile, QSsl::Pem);
    if (certificates.isEmpty())
        throw QAServiceError("no certificate in " + m_caFile.toStdString());
    return certificates;
}

QSslConfiguration QAService::sslConfigurationTrustingTestCa() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(caCertificates());
    return configuration;
}

void QAService::reset() const
{
    control("POST", QStringLiteral("/__reset"), "{}");
}

void QAService::setScenario(const QJsonObject &knobs) const
{
    control("POST", QStringLiteral("/__scenario"), QJsonDocument(knobs).toJson(QJsonDocument::Compact));
}

QList<QAServiceLogEntry> QAService::log(qint64 since, const QString &path) const
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("since"), QString::number(since));
    if (!path.isEmpty())
        query.addQueryItem(QStringLiteral("path"), path);
    const QByteArray reply = control("GET", QStringLiteral("/__log?") + query.toString(QUrl::FullyEncoded));

    const QJsonArray entries = QJsonDocument::fromJson(reply).object().value(QStringLiteral("entries")).toArray();
    QList<QAServiceLogEntry> result;
    result.reserve(entries.size());
    for (const QJsonValue &value : entries) {
        const QJsonObject object = value.toObject();
        QAServiceLogEntry entry;
        entry.sequence = object.value(QStringLiteral("sequence")).toInteger();
        entry.scheme = object.value(QStringLiteral("scheme")).toString();
        entry.method = object.value(QStringLiteral("method")).toString();
        entry.path = object.value(QStringLiteral("path")).toString();
        entry.host = object.value(QStringLiteral("host")).toString();
        for (const QJsonValue &pair : object.value(QStringLiteral("headers")).toArray()) {
            const QJsonArray nameAndValue = pair.toArray();
            entry.headers.append({nameAndValue.at(0).toString(), nameAndValue.at(1).toString()});
        }
        entry.body = object.value(QStringLiteral("body")).toString().toUtf8();
        entry.status = object.value(QStringLiteral("status")).toInt();
        entry.closedEarly = object.value(QStringLiteral("closedEarly")).toBool();
        result.append(entry);
    }
    return result;
}

QByteArray QAService::control(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body) const
{
    // Plain http on loopback: the control API must work whatever a test does to TLS.
    const QUrl url = m_httpBase.resolved(QUrl(pathAndQuery));
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(ControlTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QBuffer upload;
    upload.setData(body);
    upload.open(QIODevice::ReadOnly);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, &upload);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString errorText = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError;
    delete reply;
    if (failed || status != 200) {
        throw QAServiceError(QStringLiteral("stand-in control %1 %2 failed (%3): %4")
                                 .arg(QString::fromLatin1(verb), pathAndQuery, errorText, QString::fromUtf8(answer))
                                 .toStdString());
    }
    return answer;
}

} // namespace tessary::test
