/*
 * Keeps a port and token pair for a server template and uses it to turn a running loopback server
 * into a saved bearer provider. credentials() takes the pair from memory, then from the keychain,
 * or makes it. connect() builds the address from that pair, probes it, saves the provider through
 * CustomServices, finds it again in the model's list and, when the template has a check, calls its
 * tool. The probe's three-way answer decides between going on and the two problems it can raise.
 * m_unkept carries a pair from one call to the next, so isKept() says something useful only after
 * credentials() has run for the template.
 */
#include "Tessary/model/LocalServers.h"

#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ProviderStatus.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/NetworkAwait.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace tessary {

namespace {

constexpr int kProbeTimeoutMilliseconds = 4'000;
// Both bounds are inclusive: readStored accepts 1024 and 65535 and refuses 1023 and 65536.
constexpr qint64 kLowestPort = 1024;
constexpr qint64 kHighestPort = 65535;

const char kNotRunningText[] = "The server is not running yet. Run the command in a terminal, wait until it says it "
                               "started, then press Connect.";
const char kOtherTokenText[] = "Another copy of the server is running with an older command. Stop it in a terminal "
                               "(Control-C), run the command from this card, then press Connect.";
const char kNotAnsweringFormat[] = "The server is running, but %1 is not answering. Open it and press Connect again.";

// Reads back the "port token" text that credentials() saves, such as "8123 " followed by 48
// hexadecimal digits. Any other shape gives no value, which makes credentials() create a new pair.
std::optional<LocalServerCredentials> readStored(const QString &value)
{
    const QStringList pieces = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    // toLongLong alone would also take a sign, so "+8123" has to be refused here.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(pieces[0]).hasMatch())
        return std::nullopt;
    bool ok = false;
    // A run of digits too long for 64 bits passes the pattern but clears `ok`.
    const qint64 port = pieces[0].toLongLong(&ok);
    if (!ok || port < kLowestPort || port > kHighestPort || !isLocalServerToken(pieces[1]))
        return std::nullopt;
    return LocalServerCredentials{port, pieces[1]};
}

} // namespace

// The fallback text goes to what() only; message() still returns an empty text as it was given.
// The base is built before the members, so `text` is read before it is moved from.
LocalServerProblem::LocalServerProblem(Case which, QString text)
    : std::runtime_error(text.isEmpty() ? "local server problem" : text.toStdString())
    , m_case(which)
    , m_text(std::move(text))
{
}

LocalServerProblem LocalServerProblem::notRunning(const QString &language)
{
    return {Case::notRunning, applicationText(QString::fromLatin1(kNotRunningText), language)};
}

LocalServerProblem LocalServerProblem::otherToken(const QString &language)
{
    return {Case::otherToken, applicationText(QString::fromLatin1(kOtherTokenText), language)};
}

QString LocalServerProblem::message() const
{
    return m_text;
}

// The generator fills whole 32-bit words, so the byte count must stay a multiple of 4: 24 bytes
// are 6 words and give 48 hexadecimal digits. Changing the length here means changing the pattern
// in isLocalServerToken as well, or every new pair would be refused when it is read back.
QString makeLocalServerToken()
{
    QByteArray bytes(24, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
        reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

bool isLocalServerToken(const QString &token)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{48}$"));
    return form.match(token).hasMatch();
}

QUrl localServerEndpoint(qint64 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));
}

// Prose that merely mentions an error does not parse as JSON and gives false, while {"error":null}
// gives true.
bool textReportsError(const QString &text)
{
    const auto json = JSONValue::tryParse(text.toUtf8());
    return json && json->asObject() && json->find(u"error") != nullptr;
}

// The address and token are taken by value because the coroutine outlives the call expression;
// `network` is a reference and must live until the task has finished.
QCoro::Task<std::optional<bool>> probeLocalServer(QNetworkAccessManager &network, QUrl endpoint, QString token)
{
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json, text/event-stream");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(kProbeTimeoutMilliseconds);
    // The token must never follow a redirect to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The reply is released through the event loop, since the coroutine may resume inside one of
    // the reply's own signals, where deleting it at once would pull the object from under its
    // caller.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network.post(request, QByteArrayLiteral(R"({"jsonrpc":"2.0","id":0,"method":"ping"})")),
        [](QNetworkReply *finished) { finished->deleteLater(); });
    // Whatever the wait throws is folded into "no answer", so a caller has to tell apart only the
    // three results.
    try {
        co_await awaitReply(reply.get());
    } catch (...) {
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status code no HTTP response arrived, for example because nothing listens on the
    // port.
    if (!status.isValid())
        co_return std::nullopt;
    const int code = status.toInt();
    // A 404 or 500 also counts as true: something answered and did not turn the token down.
    co_return !(code == 401 || code == 403);
}

LocalServers::LocalServers(ProviderConnections &connections, CustomServices &services)
    : m_connections(connections)
    , m_services(services)
{
}

// The environment's callback is optional; English stands in when it is not set.
QString LocalServers::language() const
{
    const auto &interfaceLanguage = m_connections.model().environment().interfaceLanguage;
    return interfaceLanguage ? interfaceLanguage() : QStringLiteral("en");
}

// A catalog that is present but lists no local servers falls back to the built-in templates too,
// just like a missing one.
std::vector<LocalServerTemplate> LocalServers::templates() const
{
    const auto &catalog = m_connections.model().configuration().ui.connectorsCatalog;
    if (catalog && !catalog->localServers.empty())
        return catalog->localServers;
    return connectorsCatalogDefault().localServers;
}

// Although const, the first call for a template can write to the keychain or to m_unkept. Later
// calls are meant to find that pair again, because the command on the card and the connection must
// agree on it.
LocalServerCredentials LocalServers::credentials(const LocalServerTemplate &serverTemplate) const
{
    const AppModel &model = m_connections.model();
    // Memory comes first: the keychain may still hold an unreadable value that the new pair could
    // not replace, and reading on would make yet another token.
    if (const auto unkept = m_unkept.find(serverTemplate.id); unkept != m_unkept.end())
        return unkept->second;
    const QString account = KeychainStore::localServerAccount(serverTemplate.id);
    if (const auto stored = model.keychain().read(account)) {
        if (const auto read = readStored(*stored))
            return *read;
    }
    // Collects the ports of saved plain-HTTP providers. The provider with the template's own name
    // is left out, so a server that was connected before does not block its own port; port() is -1
    // for an address without one.
    QSet<qint64> used;
    for (const auto &provider : model.providers()) {
        if (provider.endpoint.scheme().toLower() == QLatin1String("http") && isAllowedEndpointURL(provider.endpoint)
            && provider.name != serverTemplate.name && provider.endpoint.port() > 0)
            used.insert(provider.endpoint.port());
    }
    qint64 port = serverTemplate.portDefault;
    // With a default of 8000 and providers on 8000 and 8001, the result is 8002. Counting stops at
    // 65535, so the search cannot step to a port that readStored would refuse. Only saved
    // providers are looked at; no port is opened to test it.
    while (used.contains(port) && port <= kHighestPort - 1)
        ++port;
    LocalServerCredentials made{port, makeLocalServerToken()};
    try {
        model.keychain().save(QString::number(made.port) + QLatin1Char(' ') + made.token, account);
    } catch (const KeychainError &error) {
        // Kept in memory instead: a new token on the next call would not match the command already shown.
        qCWarning(lcConnections).noquote() << "the local server's port and token could not be kept:" << error.message();
        m_unkept[serverTemplate.id] = made;
    }
    return made;
}

// Also true for a template whose pair has not been asked for yet, as only a refused save adds an
// entry.
bool LocalServers::isKept(const LocalServerTemplate &serverTemplate) const
{
    return m_unkept.count(serverTemplate.id) == 0;
}

// The template's own text wins when it is a JSON string; any other value, or none, leads to the
// general sentence. The name is put in after the translation, so the text looked up still contains
// "%1".
QString LocalServers::notReadyText(const LocalServerTemplate &serverTemplate) const
{
    if (serverTemplate.notReady) {
        if (const auto text = serverTemplate.notReady->asString())
            return localizedText(*text, &m_connections.model().configuration(), language());
    }
    return localizedText(QString::fromLatin1(kNotAnsweringFormat), &m_connections.model().configuration(), language())
        .arg(serverTemplate.name);
}

// The template is a by-value parameter so that it stays valid across the waits. The stages run in
// a fixed order: probe, save, look up, check. A failed probe therefore leaves the provider list
// untouched, while a failed check comes after the provider has been saved.
QCoro::Task<MCPProvider> LocalServers::connect(LocalServerTemplate serverTemplate)
{
    // The model and its features may go away while the probe or a call waits: what is needed after a wait is
    // copied now, and the features are reached only through guards checked after every wait (never `this`).
    QPointer<ProviderConnections> connections(&m_connections);
    QPointer<CustomServices> services(&m_services);
    const QString language = this->language();
    const QString notReady = notReadyText(serverTemplate);
    // The copy also keeps the callable alive while its task is suspended, even if the object
    // holding the member is destroyed.
    const auto probeSeam = probe;
    const auto gone = [&connections, &services] { return !connections || !services; };

    // Has to run before the first wait, because it goes through `this`.
    const LocalServerCredentials pair = credentials(serverTemplate);
    const QUrl endpoint = localServerEndpoint(pair.port);

    std::optional<bool> answer;
    if (probeSeam) {
        answer = co_await probeSeam(endpoint, pair.token);
    } else {
        // Lives in the coroutine's frame until the block ends, and so outlasts the probe that
        // refers to it.
        QNetworkAccessManager network;
        answer = co_await probeLocalServer(network, endpoint, pair.token);
    }
    // Tested before the answer is looked at, so that a vanished model ends in a cancellation and
    // not in a problem meant for its card.
    if (gone())
        throw CancellationError();
    if (!answer)
        throw LocalServerProblem::notRunning(language);
    if (!*answer)
        throw LocalServerProblem::otherToken(language);

    MCPStoredCredential credential;
    if (const QString secret = pair.token.trimmed(); !secret.isEmpty())
        credential.secret = secret;
    co_await services->saveProvider(serverTemplate.name, endpoint.toString(QUrl::FullyEncoded),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), credential);
    if (gone())
        throw CancellationError();

    // The saved provider is found by its address, normalized on both sides so that spelling
    // differences do not matter. The search runs from the end, so the last of several matches
    // wins, and built-in providers are passed over.
    std::optional<MCPProvider> added;
    const QString wanted = normalizedProviderAddress(endpoint);
    const auto &list = connections->model().providers();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->isBuiltIn && normalizedProviderAddress(it->endpoint) == wanted) {
            // A copy, because the list may change while the tool call below waits.
            added = *it;
            break;
        }
    }
    if (!added)
        throw MCPClientError::invalidResponse();
    if (!serverTemplate.check)
        co_return *added;

    // Check arguments that are not a JSON object are replaced by an empty object.
    JSONValue::Object arguments;
    if (const auto *object = serverTemplate.check->arguments.asObject())
        arguments = *object;
    std::optional<JSONValue> payload;
    bool failed = false;
    try {
        payload = co_await connections->callTool(added->id, serverTemplate.check->tool, arguments);
    } catch (...) {
        // The failure is only noted here, so that the test for a vanished model comes first and
        // can still turn it into a cancellation.
        failed = true;
    }
    if (gone())
        throw CancellationError();
    // `failed` must be tested first: after an exception `payload` is empty and must not be read. A
    // call that succeeds but whose text is a JSON object with an "error" key counts as not ready
    // as well.
    if (failed || textReportsError(MCPCallResult::fromPayload(*payload).text()))
        throw LocalServerProblem::programNotReady(notReady);
    co_return *added;
}

} // namespace tessary
