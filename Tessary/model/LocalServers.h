#pragma once

#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/mcp/MCPProvider.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

class QNetworkAccessManager;

namespace tessary {

class CustomServices;
class ProviderConnections;

// Why a local server could not be connected; `message()` is the text shown on the server's card, in the interface
// language the problem was made for.
class LocalServerProblem : public std::runtime_error {
public:
    enum class Case { programNotReady, notRunning, otherToken };
    static LocalServerProblem programNotReady(QString text) { return {Case::programNotReady, std::move(text)}; }
    [[nodiscard]] static LocalServerProblem notRunning(const QString &language);
    [[nodiscard]] static LocalServerProblem otherToken(const QString &language);

    [[nodiscard]] Case which() const { return m_case; }
    [[nodiscard]] QString message() const;
    bool operator==(const LocalServerProblem &other) const { return m_case == other.m_case && m_text == other.m_text; }

private:
    LocalServerProblem(Case which, QString text);
    Case m_case;
    QString m_text;
};

// The port and access token a local server is started with.
struct LocalServerCredentials {
    qint64 port = 0;
    QString token;
    bool operator==(const LocalServerCredentials &) const = default;
};

// A new access token: 48 lower-case hexadecimal characters from 24 secure random bytes.
[[nodiscard]] QString makeLocalServerToken();
// Whether a text has the form of such a token (exactly 48 characters 0-9 and a-f).
[[nodiscard]] bool isLocalServerToken(const QString &token);
// "http://127.0.0.1:<port>/mcp".
[[nodiscard]] QUrl localServerEndpoint(qint64 port);
// True only for a JSON object (the whole text) that has the key "error", whatever its value.
[[nodiscard]] bool textReportsError(const QString &text);
// Asks a local server with a `ping` and the token whether it runs and takes the token: true for any HTTP answer
// but 401/403 (a redirect included; it is never followed), false for 401/403, none without an HTTP answer
// within 4 s. Never throws.
[[nodiscard]] QCoro::Task<std::optional<bool>> probeLocalServer(QNetworkAccessManager &network, QUrl endpoint, QString token);

// The program's side of MCP servers that run on this computer from a template: the person runs the template's
// command (filled with the port and token made here) in a terminal; the program never runs it itself.
class LocalServers {
public:
    LocalServers(ProviderConnections &connections, CustomServices &services);

    // The configuration's templates, or the built-in ones when it has none.
    [[nodiscard]] std::vector<LocalServerTemplate> templates() const;
    // The port and token kept for the template, made (port search from its default, new token) and saved when
    // none is kept or the kept value does not read (a token other than 48 lower-case hexadecimal digits included).
    // A pair the keychain cannot keep stays in memory for the model's life, so the command the person copied
    // and the connection after it use the same token.
    [[nodiscard]] LocalServerCredentials credentials(const LocalServerTemplate &serverTemplate) const;
    // False when the template's pair lives only in memory because the keychain could not keep it.
    [[nodiscard]] bool isKept(const LocalServerTemplate &serverTemplate) const;
    // Probes the server, adds or updates it as a bearer provider and runs the template's readiness check.
    // Throws LocalServerProblem, or what adding the provider throws.
    QCoro::Task<MCPProvider> connect(LocalServerTemplate serverTemplate);
    // The text shown when the server runs but its program does not answer.
    [[nodiscard]] QString notReadyText(const LocalServerTemplate &serverTemplate) const;

    // Seam: the probe (the real one on a private network access when empty).
    std::function<QCoro::Task<std::optional<bool>>(QUrl endpoint, QString token)> probe;

private:
    // The interface language of the model's environment.
    [[nodiscard]] QString language() const;

    ProviderConnections &m_connections;
    CustomServices &m_services;
    // By template id: the pairs the keychain refused.
    mutable std::map<QString, LocalServerCredentials> m_unkept;
};

} // namespace tessary
