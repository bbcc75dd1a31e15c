/*
 * Turns provider endpoints and connection states into short words and lines of text, and reads the
 * test server's settings from named variables and a key file. The summary for a list of providers
 * is put together from the kind and status words, while the status line maps the same states by
 * itself and keeps connecting apart from not connected. Nothing is kept between calls, so the same
 * input gives the same text.
 */
#include "Tessary/model/ProviderStatus.h"

#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QFile>

namespace tessary {

namespace {

// The largest key file accepted: 65536 bytes pass, 65537 do not.
constexpr qint64 kMaximumKeyFileBytes = 64 * 1024;

} // namespace

QString normalizedProviderAddress(const QUrl &url)
{
    QString text = url.toString(QUrl::FullyEncoded).toLower();
    // Every trailing slash goes, not just one: an address ending in "/MCP//" ends in "/mcp".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString providerKindWord(const QUrl &endpoint)
{
    // Both tests are needed: an https endpoint counts as remote even when it is allowed, and so
    // does a plain http one that is refused.
    if (endpoint.scheme().toLower() == QLatin1String("http") && isAllowedEndpointURL(endpoint))
        return QStringLiteral("local");
    return QStringLiteral("remote");
}

QString providerStatusWord(const std::optional<ConnectionStatus> &status)
{
    if (!status)
        return QStringLiteral("needs_sign_in");
    switch (status->state) {
    case ConnectionStatus::State::connected:
        return QStringLiteral("connected");
    case ConnectionStatus::State::failed:
        return QStringLiteral("error");
    case ConnectionStatus::State::disconnected:
    case ConnectionStatus::State::connecting:
        break;
    }
    return QStringLiteral("needs_sign_in");
}

JSONValue providerStatusSummary(const std::vector<MCPProvider> &providers,
    const std::map<QUuid, MCPServerInfo> &serverInfo, const std::map<QUuid, ConnectionStatus> &status)
{
    JSONValue::Array summary;
    for (const auto &provider : providers) {
        if (provider.isBuiltIn)
            continue;
        // Tools and status are looked up apart: a provider in neither map reports 0 tools and
        // "needs_sign_in", and one whose connection failed still reports the tools its server info
        // holds.
        const auto info = serverInfo.find(provider.id);
        const auto state = status.find(provider.id);
        summary.push_back(JSONValue::object({
            {QStringLiteral("id"), JSONValue(uuidText(provider.id))},
            {QStringLiteral("name"), JSONValue(provider.name)},
            {QStringLiteral("kind"), JSONValue(providerKindWord(provider.endpoint))},
            {QStringLiteral("tools"), JSONValue(double(info == serverInfo.end() ? 0 : info->second.tools.size()))},
            {QStringLiteral("status"),
                JSONValue(providerStatusWord(state == status.end() ? std::nullopt : std::optional(state->second)))},
        }));
    }
    return JSONValue(std::move(summary));
}

QString connectionStatusLine(const QString &providerName, const std::optional<ConnectionStatus> &status)
{
    if (!status)
        return providerName + QStringLiteral(": not connected");
    switch (status->state) {
    case ConnectionStatus::State::connecting:
        return QStringLiteral("Connecting to ") + providerName + QStringLiteral("…");
    case ConnectionStatus::State::connected:
        // Only a count of exactly 1 takes the singular, so 0 reads "0 tools".
        return providerName + QStringLiteral(": connected, ") + QString::number(status->toolCount)
            + (status->toolCount == 1 ? QStringLiteral(" tool") : QStringLiteral(" tools"));
    case ConnectionStatus::State::failed:
        return providerName + QStringLiteral(": ") + status->message;
    case ConnectionStatus::State::disconnected:
        break;
    }
    return providerName + QStringLiteral(": not connected");
}

std::optional<TestServiceOverride> readTestServiceOverride(
    const std::function<std::optional<QString>(const char *name)> &environmentVariable)
{
    // Calling an empty std::function would throw, so it counts as no override.
    if (!environmentVariable)
        return std::nullopt;
    const auto endpointText = environmentVariable("VEMARIS_QA_ENDPOINT");
    const auto keyFile = environmentVariable("VEMARIS_QA_KEY_FILE");
    if (!endpointText || !keyFile)
        return std::nullopt;
    // Strict mode turns malformed text into an invalid URL, where the tolerant default would try
    // to repair it.
    const QUrl endpoint(*endpointText, QUrl::StrictMode);
    if (!endpoint.isValid() || !isAllowedEndpointURL(endpoint))
        return std::nullopt;

    QString path = *keyFile;
    if (path.startsWith(QLatin1Char('~')))
        path = QDir::homePath() + path.mid(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than the limit tells a file of just that size from a longer one,
    // without reading a huge file whole.
    const QByteArray bytes = file.read(kMaximumKeyFileBytes + 1);
    if (bytes.size() > kMaximumKeyFileBytes)
        return std::nullopt;
    // Trimming drops a line break at the end of the file; one holding only white space becomes
    // empty and gives no override.
    const QString key = QString::fromUtf8(bytes).trimmed();
    if (key.isEmpty())
        return std::nullopt;

    const auto name = environmentVariable("VEMARIS_QA_NAME");
    return TestServiceOverride{endpoint, key, name && !name->isEmpty() ? *name : QStringLiteral("Vemaris (local)")};
}

} // namespace tessary
