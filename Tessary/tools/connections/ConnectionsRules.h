#pragma once

#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/model/CustomServices.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// The rules of the Connections screens, apart from the widgets so that they are checked without them.
namespace tessary::connections {

using CatalogEntry = ConnectorsCatalogConfiguration::Entry;

// The connectors Discover shows: with no search (blanks and tabs trimmed), the connectable ones in catalogue order;
// with one, every entry whose name or maker contains it (case ignored), the connectable ones first.
[[nodiscard]] std::vector<CatalogEntry> shownConnectors(const std::vector<CatalogEntry> &catalog, const QString &query);

// What a connector's card ends with.
enum class CardControl { none, connected, busy, connect };
[[nodiscard]] CardControl cardControl(bool connectable, CustomServices::CatalogConnectionState state, bool busy);

// What a provider's row shows and offers for its connection status (none: never tried).
struct RowState {
    enum class Status { connected, signInAgain, needsKey, needsSignIn, notAnswering, sessionEnded, serverError, connecting,
        notConnected };
    enum class Action { disconnect, signInAgain, connect, connectAgain };
    Status status = Status::notConnected;
    Action action = Action::connect;
    bool actionEnabled = true;
    qint64 tools = 0;
    QString failure;
    bool operator==(const RowState &) const = default;
};
// Why a connection failed, as far as a row tells it apart: refused (a key or a sign-in is wanted: the server refused
// the credential, or a sign-in failed), a sign-in asked for (the server refused a request that carried no credential),
// the server did not answer (down, or not reached), the server did not keep its session, or the server answered with
// an error of its own (a failing status, a busy server or its gateway, the protocol's error, an answer that cannot be
// read or is in a protocol version the program does not speak).
enum class FailureReason { refused, signInAsked, notAnswering, sessionEnded, serverError };
[[nodiscard]] FailureReason failureReason(const std::exception_ptr &failure);
// A failed connection's row: a lost session or a server's own error asks to connect again, a server that did not
// answer says so (whatever the sign-in), a refusal asks for a new sign-in (browser sign-in) or for a key, and a sign-in
// asked for where none was sent says that a sign-in is needed.
[[nodiscard]] RowState rowState(const std::optional<ConnectionStatus> &status, MCPProvider::Authentication::Kind kind,
    FailureReason reason = FailureReason::refused);

// A connected service's tool count: "1 tool", "12 tools" (each form through `text`, the screens' wording).
[[nodiscard]] QString toolCountText(qint64 count, const std::function<QString(const char *)> &text);
// Why a tool of a service's listing was left out, as a phrase after its name ("it has no input schema").
[[nodiscard]] QString leftOutReasonText(MCPLeftOutTool::Reason reason, const std::function<QString(const char *)> &text);
// `text` as a label that wraps its words shows it whole in any width: after every 32 characters of a run without a
// space (a tool's name may be 128 of them) a zero-width space, where a line may break.
[[nodiscard]] QString wrappableText(const QString &text);
// The line under a connected service that names the tools it lists but the program cannot offer: "Left out: tool_a
// (it has no input schema); a tool without a name (it has no name)", the first three named, then "and 4 more"; the
// tools past the listing's bound counted once, last ("4744 tools (the service lists more than 256 tools)"); empty for
// none.
[[nodiscard]] QString leftOutToolsText(const std::vector<MCPLeftOutTool> &leftOut,
    const std::function<QString(const char *)> &text);

// The line under a connected service whose tool listing went on past the pages read; empty for one that ended.
[[nodiscard]] QString toolListCutText(const MCPServerInfo &info, const std::function<QString(const char *)> &text);
// The note under the add form's address when one of the person's services already uses it (the same service: the
// address without regard to case or a trailing "/"): adding it again replaces that one, once connected. Empty
// otherwise.
[[nodiscard]] QString sameAddressNote(const std::vector<MCPProvider> &providers, const QString &address,
    const std::function<QString(const char *)> &text);

// Whether the connection sheet's Connect button may be pressed: never while connecting or for a browser sign-in;
// a user name (trimmed) and a password (as typed) for basic; a key (trimmed) for the key kinds; always for none.
[[nodiscard]] bool connectEnabled(MCPProvider::Authentication::Kind kind, bool connecting, const QString &key,
    const QString &username, const QString &password);
// The managed account's Google sign-in shows where the account offers it, outside the regional site and a Russian
// interface.
[[nodiscard]] bool googleSignInShown(bool nativeOAuth, bool regionalSite, const QString &interfaceLanguage);

// The label of a sign-in kind (English; the screens translate it), and the kinds the add form offers.
[[nodiscard]] QString kindLabel(MCPProvider::Authentication::Kind kind);
[[nodiscard]] const std::vector<MCPProvider::Authentication::Kind> &addableKinds();
// The first character of a name as written (a whole character: a surrogate pair or a letter with its marks).
[[nodiscard]] QString glyphLetter(const QString &name);

// The values of the add-service form.
struct AddServiceForm {
    QString name;
    QString endpoint = QStringLiteral("https://");
    MCPProvider::Authentication::Kind kind = MCPProvider::Authentication::Kind::oauth;
    QString credential;
    QString username;
    QString password;
    QString headerName = QStringLiteral("X-Api-Key");
    QString headerPrefix;
    QString oauthClientID;
    QString oauthClientMetadataURL;

    // A new form, with the address and name given (the address's text unchanged).
    [[nodiscard]] static AddServiceForm starting(const std::optional<QUrl> &url, const std::optional<QString> &name);
    [[nodiscard]] bool isAddDisabled(bool connecting) const;
    // The address as entered; an address pasted after the field's own "https://" keeps only its own scheme
    // ("https://http://host/mcp" is "http://host/mcp").
    [[nodiscard]] QString address() const;
    // What is saved: the kind's authentication (a key header holds "<prefix>$SECRET", never the key) and its
    // credential (the key trimmed; user name and password as typed; none for the other kinds).
    [[nodiscard]] MCPProvider::Authentication authentication() const;
    [[nodiscard]] std::optional<MCPStoredCredential> credentialToSave() const;
    // "Fill in" from a pasted block: the problem's message (English; nothing changed), or none once applied.
    [[nodiscard]] std::optional<QString> fillIn(const QString &pasted);
};

} // namespace tessary::connections
