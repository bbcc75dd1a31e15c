/*
 * Decides what the connection settings show and what a new service is saved with, mostly as
 * functions without state. A failure is first sorted by failureReason, and its result goes with
 * the status and sign-in kind into rowState. Functions that take a `text` callback pass their
 * sentences through it before filling in numbers and names, while kindLabel and fillIn return
 * English text directly. AddServiceForm holds the fields of the add form: isAddDisabled judges
 * them, and authentication and credentialToSave split them into the description of the sign-in and
 * the secret itself.
 */
#include "Tessary/tools/connections/ConnectionsRules.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/TextTrimming.h"
#include "Tessary/model/ProviderStatus.h"
#include "Tessary/tools/connections/MCPConfigImport.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessary::connections {

namespace {

using Kind = MCPProvider::Authentication::Kind;

} // namespace

// With an empty query only the entries that can be connected are listed. A search also finds the
// others, by name or by `by`, so that a person looking for one sees that it exists.
std::vector<CatalogEntry> shownConnectors(const std::vector<CatalogEntry> &catalog, const QString &query)
{
    const QString wanted = trimmedOfSpacesAndTabs(query);
    std::vector<CatalogEntry> shown;
    if (wanted.isEmpty()) {
        std::copy_if(catalog.begin(), catalog.end(), std::back_inserter(shown), [](const CatalogEntry &entry) { return entry.canConnect(); });
        return shown;
    }
    std::copy_if(catalog.begin(), catalog.end(), std::back_inserter(shown), [&](const CatalogEntry &entry) {
        return entry.name.contains(wanted, Qt::CaseInsensitive) || entry.by.contains(wanted, Qt::CaseInsensitive);
    });
    // The stable variant keeps the catalogue's order within both groups: matches A (cannot
    // connect), B and C (can) come out as B, C, A.
    std::stable_partition(shown.begin(), shown.end(), [](const CatalogEntry &entry) { return entry.canConnect(); });
    return shown;
}

// The order of the tests decides: an entry that cannot be connected has no control in any state,
// and a connected one shows as connected even while `busy` is true.
CardControl cardControl(bool connectable, CustomServices::CatalogConnectionState state, bool busy)
{
    if (!connectable)
        return CardControl::none;
    if (state == CustomServices::CatalogConnectionState::connected)
        return CardControl::connected;
    if (busy || state == CustomServices::CatalogConnectionState::signingIn)
        return CardControl::busy;
    return CardControl::connect;
}

// The tests go from the specific to the general, and the first that holds wins. What none of them
// claims, including an exception of another type, ends as refused, which rowState turns into a
// request for a key or a new sign-in.
FailureReason failureReason(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so no failure at all has to be
    // answered before the try.
    if (!failure)
        return FailureReason::refused;
    try {
        std::rethrow_exception(failure);
    } catch (const MCPClientError &error) {
        // A busy server, or a gateway that answered for it, did answer: its words say what it is.
        if (error.isAnsweredRefusal())
            return FailureReason::serverError;
        if (error.errorCase() == MCPClientError::Case::connectionLost)
            return FailureReason::notAnswering;
        if (error.isSessionEndedAgain())
            return FailureReason::sessionEnded;
        if (error.isSignInAsked())
            return FailureReason::signInAsked;
        // Only a refused credential asks for a key or a sign-in; whatever else the server answered is its own error.
        if (error.errorCase() != MCPClientError::Case::unauthorized
            && error.errorCase() != MCPClientError::Case::invalidEndpoint)
            return FailureReason::serverError;
    } catch (...) {
    }
    return FailureReason::refused;
}

// Without a status the row keeps the defaults of RowState, as it does for a disconnected one. Only
// the connected state fills in the tool count, and only the failed state the message and the use
// of `reason`.
RowState rowState(const std::optional<ConnectionStatus> &status, Kind kind, FailureReason reason)
{
    RowState row;
    if (!status)
        return row;
    switch (status->state) {
    case ConnectionStatus::State::connected:
        row.status = RowState::Status::connected;
        row.action = RowState::Action::disconnect;
        row.tools = status->toolCount;
        break;
    case ConnectionStatus::State::failed:
        row.failure = status->message;
        // The reason is asked before the kind, so an OAuth service whose server is silent or
        // reports its own error is not shown as needing a new sign-in. For example, oauth with
        // notAnswering gives notAnswering, and oauth with refused gives signInAgain.
        if (reason == FailureReason::sessionEnded) {
            row.status = RowState::Status::sessionEnded;
            row.action = RowState::Action::connectAgain;
        } else if (reason == FailureReason::notAnswering) {
            // No action is set here, nor for needsSignIn and needsKey, so the row keeps its
            // default action.
            row.status = RowState::Status::notAnswering;
        } else if (reason == FailureReason::serverError) {
            row.status = RowState::Status::serverError;
            row.action = RowState::Action::connectAgain;
        } else if (kind == Kind::oauth) {
            row.status = RowState::Status::signInAgain;
            row.action = RowState::Action::signInAgain;
        } else if (reason == FailureReason::signInAsked) {
            row.status = RowState::Status::needsSignIn;
        } else {
            row.status = RowState::Status::needsKey;
        }
        break;
    case ConnectionStatus::State::connecting:
        row.status = RowState::Status::connecting;
        row.actionEnabled = false;
        break;
    case ConnectionStatus::State::disconnected:
        break;
    }
    return row;
}

// OAuth gives false whatever is typed, since no typed field completes it, and a kind without
// sign-in needs no input. A running connection blocks all kinds.
bool connectEnabled(Kind kind, bool connecting, const QString &key, const QString &username, const QString &password)
{
    if (connecting)
        return false;
    switch (kind) {
    case Kind::oauth:
        return false;
    case Kind::basic:
        // The password is tested untrimmed because spaces can be part of it; a user name of spaces
        // alone counts as empty.
        return !username.trimmed().isEmpty() && !password.isEmpty();
    case Kind::providerBootstrap:
    case Kind::bearer:
    case Kind::apiKey:
        return !key.trimmed().isEmpty();
    case Kind::none:
        return true;
    }
    return false;
}

// The language is compared by its lower-case start, so "ru", "ru-RU" and "RU" all hide the button.
bool googleSignInShown(bool nativeOAuth, bool regionalSite, const QString &interfaceLanguage)
{
    return nativeOAuth && !regionalSite && !interfaceLanguage.toLower().startsWith(QLatin1String("ru"));
}

QString toolCountText(qint64 count, const std::function<QString(const char *)> &text)
{
    // Only exactly 1 takes the singular, so 0 gives "0 tools". The number goes in after
    // translation, which lets a translation place it where its grammar wants it.
    return (count == 1 ? text("%lld tool") : text("%lld tools")).replace(QLatin1String("%lld"), QString::number(count));
}

QString leftOutReasonText(MCPLeftOutTool::Reason reason, const std::function<QString(const char *)> &text)
{
    using Reason = MCPLeftOutTool::Reason;
    switch (reason) {
    case Reason::unreadable:
        return text("its description could not be read");
    case Reason::noName:
        return text("it has no name");
    case Reason::nameTooLong:
        return text("its name is longer than 128 characters");
    case Reason::sameName:
        return text("another tool has the same name");
    case Reason::noInputSchema:
        return text("it does not say what it takes");
    case Reason::taskOnly:
        return text("it runs only as a background task");
    case Reason::tooMany:
        return text("the service lists more than 256 tools");
    case Reason::tooDeep:
        return text("its schema is nested too deeply to use");
    }
    return {};
}

// Puts a zero-width space into long runs without white space, such as addresses or tokens, so that
// a label can break them. A run of 70 characters gets one after the 32nd and one after the 64th.
// The result is for display only, since it no longer equals the original text.
QString wrappableText(const QString &text)
{
    constexpr int kRun = 32;
    QString wrappable;
    wrappable.reserve(text.size());
    int run = 0;
    for (const QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > kRun) {
            wrappable += QChar(0x200B);
            // The run restarts at 1, not 0, because the character added next already belongs to
            // it; with 0 the later runs would grow to 33.
            run = 1;
        }
        wrappable += character;
    }
    return wrappable;
}

// Names the first three tools with their reasons, counts the rest, then adds those past the bound.
// Five tools with other reasons and two past the bound read "Left out: a (…); b (…); c (…) and 2
// more; 2 tools (…)". An empty list gives an empty text.
QString leftOutToolsText(const std::vector<MCPLeftOutTool> &leftOut, const std::function<QString(const char *)> &text)
{
    if (leftOut.empty())
        return {};
    constexpr std::size_t kNamed = 3;
    // The tools past the listing's bound share one reason: they are counted once, after the others.
    std::vector<const MCPLeftOutTool *> others;
    qint64 tooMany = 0;
    for (const MCPLeftOutTool &tool : leftOut) {
        if (tool.reason == MCPLeftOutTool::Reason::tooMany)
            ++tooMany;
        else
            others.push_back(&tool);
    }
    QStringList named;
    for (std::size_t index = 0; index < others.size() && index < kNamed; ++index) {
        const MCPLeftOutTool &tool = *others[index];
        // The listing can hold tools whose name is missing or blank, and these get a fixed phrase
        // so that the brackets do not stand alone.
        const QString name = tool.name.trimmed().isEmpty() ? text("a tool without a name") : tool.name;
        named << name + QStringLiteral(" (") + leftOutReasonText(tool.reason, text) + u')';
    }
    QString line = named.join(QStringLiteral("; "));
    if (others.size() > kNamed) {
        line += u' '
            + text("and %lld more").replace(QLatin1String("%lld"), QString::number(qint64(others.size() - kNamed)));
    }
    if (tooMany > 0) {
        // When all the tools are past the bound the line is still empty, and the separator is left
        // out.
        line += (line.isEmpty() ? QString() : QStringLiteral("; ")) + toolCountText(tooMany, text) + QStringLiteral(" (")
            + leftOutReasonText(MCPLeftOutTool::Reason::tooMany, text) + u')';
    }
    return text("Left out: %@").replace(QLatin1String("%@"), line);
}

QString toolListCutText(const MCPServerInfo &info, const std::function<QString(const char *)> &text)
{
    if (!info.toolListCut)
        return {};
    return text("The service's list of tools did not end after 20 pages: only the tools of those pages are offered.");
}

// Returns a note for the first provider of the person's own with the same address, else an empty
// text. Built-in providers are passed over.
QString sameAddressNote(const std::vector<MCPProvider> &providers, const QString &address,
    const std::function<QString(const char *)> &text)
{
    // Strict parsing and the test for a host keep the note away while the address is half typed,
    // for instance when only the scheme is there.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // Both sides go through the same normalisation; comparing the typed text directly would miss
    // spellings it treats as equal.
    const QString wanted = normalizedProviderAddress(url);
    for (const MCPProvider &provider : providers) {
        if (!provider.isBuiltIn && normalizedProviderAddress(provider.endpoint) == wanted)
            return text("“%@” already uses this address: adding it again replaces it once the new one connects.")
                .replace(QLatin1String("%@"), provider.name);
    }
    return {};
}

QString kindLabel(Kind kind)
{
    switch (kind) {
    case Kind::oauth:
        return QStringLiteral("Sign in in the browser");
    case Kind::providerBootstrap:
        return QStringLiteral("Provider sign-in");
    case Kind::bearer:
        return QStringLiteral("With a key");
    case Kind::apiKey:
        return QStringLiteral("With a key in a header");
    case Kind::basic:
        return QStringLiteral("Username and password");
    case Kind::none:
        return QStringLiteral("No sign-in");
    }
    return {};
}

// The kinds offered for a new service, in this order. providerBootstrap is left out, though the
// other functions still handle it. The list is built once, so the reference stays valid.
const std::vector<Kind> &addableKinds()
{
    static const std::vector<Kind> kinds{Kind::oauth, Kind::bearer, Kind::apiKey, Kind::basic, Kind::none};
    return kinds;
}

QString glyphLetter(const QString &name)
{
    if (name.isEmpty())
        return {};
    // A grapheme can span several QChars, such as a letter with a combining accent or an emoji;
    // taking just the first QChar would cut it apart.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

AddServiceForm AddServiceForm::starting(const std::optional<QUrl> &url, const std::optional<QString> &name)
{
    AddServiceForm form;
    // The fully encoded form keeps percent escapes, so reading the text back gives the same
    // address.
    if (url)
        form.endpoint = url->toString(QUrl::FullyEncoded);
    if (name)
        form.name = *name;
    return form;
}

QString AddServiceForm::address() const
{
    static const QLatin1String prefill("https://");
    if (!endpoint.startsWith(prefill, Qt::CaseInsensitive))
        return endpoint;
    const QStringView rest = QStringView(endpoint).mid(prefill.size());
    if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return rest.toString();
    return endpoint;
}

bool AddServiceForm::isAddDisabled(bool connecting) const
{
    // The bare prefill means that no address has been entered yet.
    if (connecting || endpoint == QLatin1String("https://"))
        return true;
    switch (kind) {
    case Kind::bearer:
    case Kind::apiKey:
        return credential.trimmed().isEmpty();
    case Kind::basic:
        return username.trimmed().isEmpty() || password.isEmpty();
    case Kind::oauth: {
        // The client metadata address is optional, so an empty field does not block adding. Once
        // filled, it has to parse strictly and use https.
        if (oauthClientMetadataURL.isEmpty())
            return false;
        const QUrl metadata(oauthClientMetadataURL, QUrl::StrictMode);
        return !metadata.isValid() || metadata.scheme().toLower() != QLatin1String("https");
    }
    case Kind::none:
    case Kind::providerBootstrap:
        return false;
    }
    return false;
}

// Describes the way of signing in without the typed secret, which credentialToSave returns
// separately. Whoever saves a service needs both results from the same state of the form.
MCPProvider::Authentication AddServiceForm::authentication() const
{
    switch (kind) {
    case Kind::oauth: {
        MCPOAuthClientConfiguration client;
        const QString id = oauthClientID.trimmed();
        // An empty client id stays unset instead of being stored as an empty string.
        if (!id.isEmpty())
            client.clientID = id;
        const QString metadata = oauthClientMetadataURL.trimmed();
        if (!metadata.isEmpty()) {
            const QUrl read(metadata, QUrl::StrictMode);
            // QUrl also accepts relative text without a scheme as valid, so the scheme is tested
            // as well; an unusable address is left unset.
            if (read.isValid() && !read.scheme().isEmpty())
                client.clientMetadataURL = read;
        }
        return MCPProvider::Authentication(Kind::oauth, {}, client);
    }
    case Kind::apiKey:
        // The header's value is the prefix followed by the literal "$SECRET", not the typed key:
        // the prefix "Token " gives "Token $SECRET".
        return MCPProvider::Authentication(Kind::apiKey, {MCPAuthenticationHeader{headerName, headerPrefix + QStringLiteral("$SECRET")}});
    default:
        return MCPProvider::Authentication(kind);
    }
}

// A key is trimmed, which removes the line break or spaces that pasting often brings along. User
// name and password are kept exactly as typed. Kinds without a typed credential give none, so
// there is nothing to store.
std::optional<MCPStoredCredential> AddServiceForm::credentialToSave() const
{
    MCPStoredCredential saved;
    switch (kind) {
    case Kind::bearer:
    case Kind::apiKey:
        saved.secret = credential.trimmed();
        return saved;
    case Kind::basic:
        saved.username = username;
        saved.password = password;
        return saved;
    default:
        return std::nullopt;
    }
}

// Fills the form from a pasted configuration block. None means success; a text is the problem to
// show, and it is returned before any field has changed, so what the person had entered remains.
std::optional<QString> AddServiceForm::fillIn(const QString &pasted)
{
    const MCPConfigImport::Result result = MCPConfigImport::parse(pasted);
    if (const auto *problem = std::get_if<MCPConfigImport::Problem>(&result)) {
        // Each case listed here returns, so the std::get below is reached only with a server; on a
        // problem it would throw.
        switch (problem->which) {
        case MCPConfigImport::Problem::Case::runsAProgram:
            return QStringLiteral("“%1” runs as a program on this computer. Vemaris connects to services on the web: ask the "
                                  "service for its https address.")
                .arg(problem->name);
        case MCPConfigImport::Problem::Case::noAddress:
            return QStringLiteral("“%1” has no web address in these settings.").arg(problem->name);
        case MCPConfigImport::Problem::Case::unreadable:
        case MCPConfigImport::Problem::Case::noServer:
            return QStringLiteral("These settings could not be read. Paste the whole block, braces included.");
        }
    }
    const auto &server = std::get<MCPConfigImport::Server>(result);
    // A block without a name leaves the name already in the form.
    if (!server.name.isEmpty())
        name = server.name;
    endpoint = server.url;
    using SignIn = MCPConfigImport::Server::SignIn::Kind;
    switch (server.signIn.kind) {
    case SignIn::bearer:
        kind = Kind::bearer;
        credential = server.signIn.token;
        break;
    case SignIn::header:
        kind = Kind::apiKey;
        headerName = server.signIn.headerName;
        // The pasted header value is whole and may already contain its prefix. A prefix left over
        // from earlier typing would be put in front of it by authentication(), so "Token " and
        // "Token abc" would give "Token Token abc".
        headerPrefix.clear();
        credential = server.signIn.headerValue;
        break;
    case SignIn::browser:
        // No credential arrives with this kind, and credentialToSave gives none for it, so the
        // credential field is left as it is.
        kind = Kind::oauth;
        break;
    case SignIn::none:
        kind = Kind::none;
        break;
    }
    return std::nullopt;
}

} // namespace tessary::connections
