#pragma once

// Test-side handle on the local stand-in service: where it listens (from the ready file it writes into its state
// folder), the test CA and key, and its control API (reset, scenario knobs, the log of recorded requests).
// Calls are synchronous: they run a local event loop until the stand-in answers, bounded by a transfer timeout.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessary::test {

// Any failure to reach or read the stand-in; tests let it fail the test with its message.
class QAServiceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One request as the stand-in recorded it.
struct QAServiceLogEntry
{
    qint64 sequence = 0;
    QString scheme; // "http" or "https"
    QString method;
    QString path; // with the query
    QString host;
    QList<std::pair<QString, QString>> headers; // names in the case they were sent, in order
    QByteArray body;
    int status = 0; // 0 while no reply head has gone out
    bool closedEarly = false; // the connection closed before the reply was complete

    // The first value of the named header (name compared without case), or none.
    [[nodiscard]] std::optional<QString> header(const QString &name) const;

    bool operator==(const QAServiceLogEntry &) const = default;
};

class QAService
{
public:
    // Reads <stateDir>/ready.json; throws QAServiceError when no stand-in has started there.
    explicit QAService(const QString &stateDir = fixtureStateDir());

    // The state folder of the stand-in this test process uses: TESSARY_QASERVICE_STATE when set (a stand-in
    // started by hand with qaservice/scripts/start.sh); otherwise one of this process's own, started on free ports
    // on first use in <TESSARY_QASERVICE_ROOT>/<executable> (<executable>-<TESSARY_QASERVICE_INSTANCE> when that is
    // set) and stopped when the process ends (also when it dies).
    // Throws QAServiceError when it cannot start.
    [[nodiscard]] static QString fixtureStateDir();
    // The state folder of the stand-in that qaservice/scripts/in-netns.sh started, or empty outside it.
    [[nodiscard]] static QString networkNamespaceStateDir();

    [[nodiscard]] QUrl httpBase() const { return m_httpBase; }
    [[nodiscard]] QUrl httpsBase() const { return m_httpsBase; }
    [[nodiscard]] QUrl httpEndpoint() const;
    [[nodiscard]] QUrl httpsEndpoint() const;
    [[nodiscard]] QString caFile() const { return m_caFile; }
    [[nodiscard]] QString keyFile() const { return m_keyFile; }
    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QString name() const { return m_name; }

    [[nodiscard]] QList<QSslCertificate> caCertificates() const;
    // The default TLS configuration with the test CA added to the trusted ones.
    [[nodiscard]] QSslConfiguration sslConfigurationTrustingTestCa() const;

    // Knobs back to defaults, the log emptied, open MCP sessions ended.
    void reset() const;
    // Puts the seeded account in place (qaservice/src/seed.mjs: a film of four scenes with its story-chat thread and
    // director, eight pieces of work in the library), its media links on the https listener. A reset empties it.
    void seed() const;
    // Sets the named knobs (all or none); throws QAServiceError with the stand-in's reasons when refused.
    void setScenario(const QJsonObject &knobs) const;
    // Recorded requests after `since` (a sequence number), optionally only those whose path is `path`.
    [[nodiscard]] QList<QAServiceLogEntry> log(qint64 since = 0, const QString &path = {}) const;
    // How many MCP tools/call requests for the tool `name` the stand-in has recorded.
    [[nodiscard]] int toolCalls(QLatin1String name) const;
    // The arguments of every MCP tools/call request for the tool `name` to the service's own endpoints (its key's
    // and its signed-in accounts'), in the order they arrived.
    [[nodiscard]] std::vector<QJsonObject> toolArguments(QLatin1String name) const;
    // Sends a JSON body to a feature's loopback control route (for example POST /__storyboard) and returns the
    // answer; throws QAServiceError unless it is 200.
    QByteArray controlRequest(const QByteArray &verb, const QString &path, const QByteArray &body = {}) const
    {
        return control(verb, path, body);
    }
    // Posts a JSON object to a control route, as controlRequest does (the stand-in's knobs: POST /__billing, ...).
    void steer(const char *path, const QJsonObject &body) const
    {
        (void)control("POST", QString::fromLatin1(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // What a control route answers to GET, as a JSON object (empty when it is not one).
    [[nodiscard]] QJsonObject shown(const char *path) const
    {
        return QJsonDocument::fromJson(control("GET", QString::fromLatin1(path))).object();
    }

private:
    QByteArray control(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {}) const;

    QUrl m_httpBase;
    QUrl m_httpsBase;
    QString m_mcpPath;
    QString m_caFile;
    QString m_keyFile;
    QString m_key;
    QString m_name;
};

} // namespace tessary::test
