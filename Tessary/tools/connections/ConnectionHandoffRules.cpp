/*
 * Decides what a hand-off refers to and what its card offers, and builds the local-server command
 * and the terminal choice. The functions keep no state and work from their arguments;
 * ConnectionHandoffCardState collects the facts and passes them in. Lookups return the first
 * match, or none when nothing fits. The order of the tests is itself the rule in several of them,
 * so moving a branch changes what the card shows.
 */
#include "Tessary/tools/connections/ConnectionHandoffRules.h"

#include "Tessary/model/ProviderStatus.h"
#include "Tessary/platform/TextForms.h"

#include <QUuid>

namespace tessary {

namespace {

// Ports below 1024 are reserved for privileged programs on Unix systems, and 65535 is the highest
// port number there is. Both limits are themselves accepted.
constexpr qint64 kLowestPort = 1024;
constexpr qint64 kHighestPort = 65535;

} // namespace

std::optional<QString> localServerTemplateText(const std::optional<JSONValue> &value)
{
    // A missing value and one that is not a string both give none, so callers have a single case
    // to test.
    if (!value)
        return std::nullopt;
    const auto text = value->asString();
    return text ? trimmedOrNone(*text) : std::nullopt;
}

std::optional<QString> localServerCommand(const LocalServerTemplate &serverTemplate, const LocalServerCredentials &credentials)
{
    // Checked before anything is filled in, because the token goes unquoted into a line meant for
    // a shell. Port 1023 gives no command at all; 1024 does.
    if (credentials.port < kLowestPort || credentials.port > kHighestPort || !isLocalServerToken(credentials.token))
        return std::nullopt;
    QString run = serverTemplate.run;
    run.replace(QLatin1String("{port}"), QString::number(credentials.port));
    run.replace(QLatin1String("{token}"), credentials.token);
    // Shells set to ignore lines that start with a space keep this one, and the token in it, out
    // of their history.
    QString command = QStringLiteral(" ");
    // The server starts only if the install step succeeds. Install "get x" and run "x --port
    // {port}" with port 5000 give " get x && x --port 5000". Placeholders are filled in the run
    // part only.
    if (const auto install = localServerTemplateText(serverTemplate.install))
        command += *install + QStringLiteral(" && ");
    return command + run;
}

QStringList terminalCandidates(const std::optional<QString> &terminalVariable)
{
    // The system's default terminal comes first, then the person's variable, then common
    // terminals. A variable already in the list appears twice, which does not matter as the search
    // stops at the first one found.
    QStringList candidates{QStringLiteral("x-terminal-emulator")};
    if (terminalVariable && !terminalVariable->trimmed().isEmpty())
        candidates << terminalVariable->trimmed();
    candidates << QStringLiteral("gnome-terminal") << QStringLiteral("konsole") << QStringLiteral("xfce4-terminal")
               << QStringLiteral("xterm");
    return candidates;
}

std::optional<QString> chooseTerminal(const std::optional<QString> &terminalVariable,
    const std::function<QString(const QString &name)> &findExecutable)
{
    for (const QString &candidate : terminalCandidates(terminalVariable)) {
        const QString found = findExecutable(candidate);
        // An empty path means not found, and the next candidate is tried.
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

std::optional<ConnectorsCatalogConfiguration::Entry> catalogEntryForHandoff(
    const GeneralChat::ConnectionHandoff &handoff, const std::vector<ConnectorsCatalogConfiguration::Entry> &entries)
{
    if (!handoff.catalogID)
        return std::nullopt;
    for (const auto &entry : entries) {
        if (entry.id == *handoff.catalogID)
            return entry;
    }
    return std::nullopt;
}

std::optional<MCPProvider> providerForHandoff(const GeneralChat::ConnectionHandoff &handoff,
    const std::vector<MCPProvider> &providers, const std::vector<ConnectorsCatalogConfiguration::Entry> &entries)
{
    // The id is the most exact match, so it goes first. Malformed text parses to a null id, and
    // that case, like an id that matches nothing, falls through to the address and then the name.
    // Built-in providers are skipped in all three passes.
    if (handoff.connectionID) {
        const QUuid id = QUuid::fromString(*handoff.connectionID);
        if (!id.isNull()) {
            for (const auto &provider : providers) {
                if (!provider.isBuiltIn && provider.id == id)
                    return provider;
            }
        }
    }
    // Here the hand-off's own address comes before the catalogue's, the reverse of endpointURL().
    std::optional<QUrl> address = handoff.url;
    if (!address) {
        if (const auto entry = catalogEntryForHandoff(handoff, entries); entry && entry->url)
            address = entry->url->url;
    }
    if (address) {
        // Both sides are normalised, so two spellings that normalise alike count as one address.
        const QString wanted = normalizedProviderAddress(*address);
        for (const auto &provider : providers) {
            if (!provider.isBuiltIn && normalizedProviderAddress(provider.endpoint) == wanted)
                return provider;
        }
    }
    // The last resort compares whole names without regard to case: "notes" finds "Notes" but not
    // "Notes 2".
    for (const auto &provider : providers) {
        if (!provider.isBuiltIn && provider.name.compare(handoff.name, Qt::CaseInsensitive) == 0)
            return provider;
    }
    return std::nullopt;
}

std::optional<LocalServerTemplate> localServerTemplateForHandoff(const GeneralChat::ConnectionHandoff &handoff,
    const std::vector<LocalServerTemplate> &templates)
{
    // For a local hand-off the catalogue id field holds a template id, so the source must be
    // checked before it is looked up here.
    if (handoff.source != GeneralChat::ConnectionHandoff::Source::local || !handoff.catalogID)
        return std::nullopt;
    for (const auto &serverTemplate : templates) {
        if (serverTemplate.id == *handoff.catalogID)
            return serverTemplate;
    }
    return std::nullopt;
}

QString handoffStatus(const GeneralChat::ConnectionHandoff &handoff, const std::optional<QString> &localStatus)
{
    // The card's own status wins even over a newer hand-off: local "cancelled" with "pending" from
    // the chat gives "cancelled".
    return localStatus.value_or(handoff.status);
}

HandoffActionArea handoffActionArea(const GeneralChat::ConnectionHandoff &handoff, const HandoffFacts &facts)
{
    using Action = GeneralChat::ConnectionHandoff::Action;
    // Tested first, so a provider that is already connected shows as connected even when the
    // status says "failed" or "cancelled".
    if (facts.alreadyConnected || facts.status == QLatin1String("connected"))
        return HandoffActionArea::connected;
    // Comes before the provider test below, so a provider that has just been signed out shows
    // "disconnected" and not "no longer connected".
    if (facts.status == QLatin1String("disconnected"))
        return HandoffActionArea::disconnected;
    if (facts.status == QLatin1String("cancelled"))
        return HandoffActionArea::cancelled;
    if (handoff.action == Action::disconnect)
        return facts.providerFound ? HandoffActionArea::disconnectChoice : HandoffActionArea::noLongerConnected;
    // An entry that cannot be connected hides the local steps, even if a template exists.
    if (facts.unavailableEntry)
        return HandoffActionArea::unavailable;
    if (facts.localTemplate)
        return HandoffActionArea::localSteps;
    // Statuses without a case above, such as "pending" and "failed", end here for a plain connect
    // hand-off.
    return HandoffActionArea::connectChoice;
}

QString handoffMainButtonTitle(const GeneralChat::ConnectionHandoff &handoff, const std::optional<QUrl> &endpointURL,
    const QString &status)
{
    // The same condition makes connect() open the settings; the two must change together or the
    // title will promise something else.
    if (handoff.source == GeneralChat::ConnectionHandoff::Source::local || !endpointURL)
        return QStringLiteral("Open Connections");
    if (status == QLatin1String("failed"))
        return QStringLiteral("Try again");
    return QStringLiteral("Connect");
}

std::optional<QString> handoffOriginLine(const GeneralChat::ConnectionHandoff &handoff,
    const std::optional<ConnectorsCatalogConfiguration::Entry> &entry, const std::optional<QUrl> &endpointURL,
    const std::function<QString(const QString &)> &localized)
{
    using Source = GeneralChat::ConnectionHandoff::Source;
    switch (handoff.source) {
    case Source::catalog: {
        std::optional<QString> maker;
        // A found entry decides the maker alone. If it names none, the hand-off's claim is not
        // used and the line is just "From Discover".
        if (entry)
            maker = entry->by.isEmpty() ? std::nullopt : std::optional(entry->by);
        else
            maker = handoff.by;
        if (!maker)
            return localized(QStringLiteral("From Discover"));
        return localized(QStringLiteral("From Discover · by %@")).replace(QLatin1String("%@"), *maker);
    }
    case Source::url: {
        if (!endpointURL)
            return std::nullopt;
        // The whole host, so that a look-alike name cannot hide behind a shortened one.
        const QString host = endpointURL->host(QUrl::FullyEncoded);
        // The encoded form shows a host with non-ASCII letters as "xn--…". An address without a
        // host is shown whole.
        const QString shown = host.isEmpty() ? endpointURL->toString(QUrl::FullyEncoded) : host;
        return localized(QStringLiteral("MCP server: %@")).replace(QLatin1String("%@"), shown);
    }
    case Source::local:
        return localized(QStringLiteral("A local server on this computer"));
    case Source::remote:
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return std::nullopt;
}

} // namespace tessary
