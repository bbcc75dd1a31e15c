#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/model/LocalServers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The decisions of the connection hand-off card, kept out of the view: which provider and template a hand-off
// names, the local-server command, the status in effect, which action area the card shows and its texts.
namespace tessary {

// --- Local-server templates
// A template's optional text ("requires", "install", "in_app", "not_ready"): a string trimmed at both ends; none
// when absent, not a string or empty after trimming.
[[nodiscard]] std::optional<QString> localServerTemplateText(const std::optional<JSONValue> &value);
// The command the person runs for the template: the install text, " && " and the run text when the template has an
// install text, else the run text, with every "{port}" replaced by the port and every "{token}" by the token. It
// starts with a space, which keeps it out of a shell history that ignores such lines. None when the port or the
// token does not have its form (a port of 1024...65535, a token of 48 lower-case hexadecimal digits), so that
// nothing but digits and hexadecimal letters ever enter the text.
[[nodiscard]] std::optional<QString> localServerCommand(const LocalServerTemplate &serverTemplate,
    const LocalServerCredentials &credentials);

// --- Terminal
// The terminal programs tried in order: the desktop's chosen one (x-terminal-emulator), the TERMINAL variable when
// set, then the usual ones.
[[nodiscard]] QStringList terminalCandidates(const std::optional<QString> &terminalVariable);
// The first candidate that `findExecutable` finds (it gives the full path, or empty); none when none is installed.
[[nodiscard]] std::optional<QString> chooseTerminal(const std::optional<QString> &terminalVariable,
    const std::function<QString(const QString &name)> &findExecutable);

// --- What a hand-off names
// The catalogue entry whose id is the hand-off's catalogue id.
[[nodiscard]] std::optional<ConnectorsCatalogConfiguration::Entry> catalogEntryForHandoff(
    const GeneralChat::ConnectionHandoff &handoff, const std::vector<ConnectorsCatalogConfiguration::Entry> &entries);
// The person's own provider the hand-off refers to (built-in ones never): by connection id, else by address (the
// hand-off's, else its catalogue entry's), else by name ignoring case.
[[nodiscard]] std::optional<MCPProvider> providerForHandoff(const GeneralChat::ConnectionHandoff &handoff,
    const std::vector<MCPProvider> &providers, const std::vector<ConnectorsCatalogConfiguration::Entry> &entries);
// The template of a local hand-off: only the one whose id is its catalogue id. A name never picks a template, so the
// chat cannot bring up another program's command by a vague name.
[[nodiscard]] std::optional<LocalServerTemplate> localServerTemplateForHandoff(
    const GeneralChat::ConnectionHandoff &handoff, const std::vector<LocalServerTemplate> &templates);

// --- The card
// The status in effect: the card's own when it set one, else the hand-off's.
[[nodiscard]] QString handoffStatus(const GeneralChat::ConnectionHandoff &handoff, const std::optional<QString> &localStatus);

// What the card shows under its texts, the first that applies.
enum class HandoffActionArea {
    connected,         // "Connected: <name>"
    disconnected,      // "Disconnected"
    cancelled,         // "Not connected" and "Connect after all"
    noLongerConnected, // a disconnect whose provider is gone
    disconnectChoice,  // "Disconnect…" and "Keep it"
    unavailable,       // "Not available yet"
    localSteps,        // the command, Copy, Open a terminal, "I've started it — Connect"
    connectChoice,     // the main button and "Not now"
};
struct HandoffFacts {
    QString status;
    bool providerFound = false;
    bool alreadyConnected = false;
    bool unavailableEntry = false;
    bool localTemplate = false;
};
[[nodiscard]] HandoffActionArea handoffActionArea(const GeneralChat::ConnectionHandoff &handoff, const HandoffFacts &facts);

// The main button of the connect row (an English text, translated by the caller).
[[nodiscard]] QString handoffMainButtonTitle(const GeneralChat::ConnectionHandoff &handoff,
    const std::optional<QUrl> &endpointURL, const QString &status);
// The origin line under the description, translated through `localized`; none for a service already added or
// an address-less hand-off of an address.
[[nodiscard]] std::optional<QString> handoffOriginLine(const GeneralChat::ConnectionHandoff &handoff,
    const std::optional<ConnectorsCatalogConfiguration::Entry> &entry, const std::optional<QUrl> &endpointURL,
    const std::function<QString(const QString &)> &localized);

} // namespace tessary
