/*
 * Carries story-chat tool calls to the service of the current workspace on behalf of one signed-in
 * account. A caller takes accountScope(), a hash of provider, account and credential identity, and
 * passes it to callWorkspaceTool, which compares it again after each wait so that an answer never
 * crosses accounts. That call then checks the tool against the server's list, answers from two
 * in-memory caches where it can, and otherwise goes through StoryboardProjects' callTool with
 * settings chosen by the kind of call. StoryboardProjects has to be attached first, since
 * workspace, client and tool lists come from it.
 */
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace tessary {

namespace {

// Ten minutes for an ensured thread, and thirty minutes for an action schema below, both in
// milliseconds as isFresh compares them.
constexpr qint64 kEnsuredThreadLifetimeMs = 600 * 1000;
constexpr qint64 kActionSchemaLifetimeMs = 1800 * 1000;
constexpr double kSharedReadTimeout = 20;

// Appended directly to a tool name, so the leading space is part of the text: "read_agent is
// unavailable. ..."
constexpr char kUnavailableSuffix[] = " is unavailable. Refresh the connection to the service.";
constexpr char kNoDirectorAssignment[] =
    "The server does not support assigning a director. The project has not started; refresh the connection to the service.";

// Tools whose calls are sent as shared, with the short timeout and a retry on a lost connection.
// Their calls also leave the story-chat balance time alone, so a tool that may charge credits does
// not belong here.
const QSet<QString> &sharedReads()
{
    static const QSet<QString> names{QStringLiteral("storychat_read_production"), QStringLiteral("list_agents"),
        QStringLiteral("read_agent"), QStringLiteral("read_agent_complexity"), QStringLiteral("read_scenes"),
        QStringLiteral("storychat_ensure_thread"), QStringLiteral("film_status")};
    return names;
}

// The text of an argument for keys: plain number text, so that a key never changes with the locale.
QString argumentKeyText(const JSONValue::Object &arguments, const char *key)
{
    const auto found = arguments.find(QString::fromLatin1(key));
    // A missing argument, an object, an array or a null all give the same empty text, so keys
    // built from them are equal.
    if (found == arguments.end() || !(found->second.isString() || found->second.isNumber() || found->second.isBool()))
        return {};
    return found->second.plainText().value_or(QString());
}

// An absent argument equals nothing, not even false: a call without "confirm" does not count as
// one with "confirm" false.
bool argumentIs(const JSONValue::Object &arguments, const char *key, const JSONValue &value)
{
    const auto found = arguments.find(QString::fromLatin1(key));
    return found != arguments.end() && found->second == value;
}

// What stays of a credential across a token refresh; none for one that cannot authenticate.
std::optional<QString> credentialIdentity(const MCPStoredCredential &credential)
{
    // The tokens are left out on purpose of the key: endpoint and client id survive a refresh, so
    // the scope does too. A plain key below is its own identity, so replacing it gives a new
    // scope. The prefixes keep equal texts of different kinds apart.
    if (credential.oauth)
        return QStringLiteral("oauth:") + credential.oauth->tokenEndpoint.toString(QUrl::FullyEncoded) + u'|'
            + credential.oauth->clientID;
    if (credential.secret && !credential.secret->isEmpty())
        return QStringLiteral("key:") + *credential.secret;
    if (credential.username && !credential.username->isEmpty())
        return QStringLiteral("user:") + *credential.username;
    return std::nullopt;
}

// The limit itself is stale: with a lifetime of 600000 ms an entry 599999 ms old is still used,
// one 600000 ms old is not.
bool isFresh(const QDateTime &at, const QDateTime &now, qint64 lifetimeMs)
{
    // An entry dated in the future counts as fresh.
    return at.msecsTo(now) < lifetimeMs;
}

MCPClientError unavailable(const QString &name)
{
    return MCPClientError::transport(0, name + mcp::clientText(kUnavailableSuffix));
}

} // namespace

// Accepts either a full link, which is left to httpsURL, or a short name that is looked up on the
// host of `base`. The name "mia_2" becomes the path /images/agents/mia_2.png there; "a/b" or "a.b"
// gives none, because slash and dot are not allowed characters.
std::optional<QUrl> accountDirectorAvatarURL(const std::optional<QString> &avatar, const std::optional<QUrl> &base)
{
    if (!avatar || avatar->isEmpty())
        return std::nullopt;
    if (avatar->contains(QLatin1String("://")))
        return httpsURL(*avatar);
    // Only ASCII letters and digits: the name becomes a path on the service's host.
    const bool shortName = avatar->size() <= 64
        && std::all_of(avatar->begin(), avatar->end(), [](QChar character) {
               const char16_t unit = character.unicode();
               return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
                   || unit == u'_' || unit == u'-';
           });
    if (!shortName || !base || base->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || base->host().isEmpty())
        return std::nullopt;
    // Only the host of `base` is taken over; its path, query and port are dropped.
    return QUrl(QStringLiteral("https://") + base->host(QUrl::FullyEncoded) + QStringLiteral("/images/agents/")
        + *avatar + QStringLiteral(".png"));
}

WorkspaceToolHub::WorkspaceToolHub(AppModel &model, StoryboardProjects &projects)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
{
}

WorkspaceToolHub *WorkspaceToolHub::attach(AppModel &model)
{
    // A repeated attach ends here, so the hook and the connections below are set up once per
    // model.
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    if (!projects)
        throw std::logic_error("WorkspaceToolHub needs StoryboardProjects attached first");
    auto *hub = new WorkspaceToolHub(model, *projects);
    model.addFeature(hub);
    // The paid roads' receipts name the account that keys every per-account state.
    model.hooks().paidCallAccount = [held = QPointer<WorkspaceToolHub>(hub)]() -> std::optional<QString> {
        // The hook can outlive the hub, hence the guarded pointer: afterwards it names no account.
        return held ? held->accountScope() : std::nullopt;
    };
    // The account is known once its profile is read (after a launch, a while after the saved work was restored) and
    // changes with a sign-in or a switch: the kept receipts of the account signed in now are offered from then on.
    SavedWork *savedWork = &model.savedWork();
    const auto follow = [savedWork] { savedWork->followPaidCallAccount(); };
    // The hub is the context object of these connections, so they end with it.
    QObject::connect(&model.library(), &LibraryState::changed, hub, follow);
    QObject::connect(&model, &AppModel::providersChanged, hub, follow);
    QObject::connect(&model, &AppModel::connectionStatusChanged, hub, follow);
    return hub;
}

WorkspaceToolHub *WorkspaceToolHub::of(const AppModel &model)
{
    return model.feature<WorkspaceToolHub>();
}

// The names callWorkspaceTool accepts. Any other is refused with invalidResponse before a client
// is asked for, so a new tool needs its entry here, and one in sharedReads() as well if it is to
// be sent as a shared read.
const QStringList &WorkspaceToolHub::toolNames()
{
    static const QStringList names{QStringLiteral("storychat_create_thread"), QStringLiteral("storychat_ensure_thread"),
        QStringLiteral("storychat_action_schema"), QStringLiteral("add_board_reference"),
        QStringLiteral("storychat_production_action"), QStringLiteral("storychat_action_result"),
        QStringLiteral("storychat_send_message"), QStringLiteral("storychat_turn_status"),
        QStringLiteral("storychat_cancel_turn"), QStringLiteral("storychat_list_turns"), QStringLiteral("list_agents"),
        QStringLiteral("read_agent"), QStringLiteral("create_agent"), QStringLiteral("edit_agent"),
        QStringLiteral("storychat_agent_training_thread"), QStringLiteral("storychat_read_thread"),
        QStringLiteral("storychat_read_message"), QStringLiteral("set_film_agent"),
        QStringLiteral("read_agent_complexity"), QStringLiteral("storychat_read_production"),
        QStringLiteral("create_reference"), QStringLiteral("agent_log"), QStringLiteral("read_scenes"),
        QStringLiteral("quote_generation"), QStringLiteral("agent_run"), QStringLiteral("film_status"),
        QStringLiteral("prepare_scene"), QStringLiteral("set_project_settings"),
        QStringLiteral("storychat_rename_thread"), QStringLiteral("storychat_archive_thread"),
        QStringLiteral("storychat_list_threads")};
    return names;
}

// None while there is no workspace, the provider's account id is not known, the keychain holds
// nothing for it, or the credential has no identity. Callers treat none as nobody being signed in.
std::optional<QString> WorkspaceToolHub::accountScope() const
{
    if (!m_model || !m_projects)
        return std::nullopt;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return std::nullopt;
    const QUuid providerID = workspace->providerId;
    const auto &accounts = m_model->library().connectedAccounts();
    const auto account = accounts.find(providerID);
    if (account == accounts.end() || !account->second.accountID)
        return std::nullopt;
    const QString &accountID = *account->second.accountID;
    // Read on each call, before the memo is consulted: the stored value is part of the memo's key,
    // which is how a replaced credential is noticed.
    const auto stored = m_model->keychain().read(KeychainStore::providerAccount(providerID));
    if (!stored)
        return std::nullopt;

    // Saves the parsing and hashing only. After a token refresh the stored value differs and the
    // scope is computed again, with the same result for an OAuth credential.
    if (m_scopeMemo && m_scopeMemo->providerID == providerID && m_scopeMemo->accountID == accountID
        && m_scopeMemo->storedCredential == *stored)
        return m_scopeMemo->scope;

    std::optional<QString> scope;
    const auto credential = MCPStoredCredential::fromKeychainValue(*stored);
    if (const auto identity = credential ? credentialIdentity(*credential) : std::nullopt) {
        // Hashed so that the scope can serve as a key and in receipts without containing the
        // credential. The provider id is put in one fixed form, upper case without braces, since
        // any change of spelling would change the hash.
        const QString text = providerID.toString(QUuid::WithoutBraces).toUpper() + u'|' + accountID + u'|' + *identity;
        scope = QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    // A credential without an identity is remembered too, as a scope of none.
    m_scopeMemo = ScopeMemo{providerID, accountID, *stored, scope};
    return scope;
}

// Without a known account this is false for whatever scope is passed, so work begun before a
// sign-out does not continue after it.
bool WorkspaceToolHub::isCurrentScope(const QString &scope) const
{
    const auto current = accountScope();
    return current && *current == scope;
}

// Returns a copy, empty without a workspace or before the provider's server has listed its tools.
std::vector<MCPTool> WorkspaceToolHub::workspaceTools() const
{
    if (!m_projects)
        return {};
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return {};
    const auto &info = ProviderConnections::of(*m_model)->serverInfo();
    const auto found = info.find(workspace->providerId);
    return found == info.end() ? std::vector<MCPTool>{} : found->second.tools;
}

// Needs a workspace even for an avatar that is a full link; a short name is resolved on the host
// of that workspace's provider endpoint.
std::optional<QUrl> WorkspaceToolHub::directorAvatarURL(const std::optional<QString> &avatar) const
{
    if (!avatar || !m_projects)
        return std::nullopt;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return std::nullopt;
    const MCPProvider *provider = m_model->provider(workspace->providerId);
    return accountDirectorAvatarURL(avatar, provider ? std::optional(provider->endpoint) : std::nullopt);
}

QCoro::Task<JSONValue::Object> WorkspaceToolHub::callWorkspaceTool(QString name, JSONValue::Object arguments,
    QString scope)
{
    // The hub may be destroyed during a wait. This local copy lives in the coroutine, so it is
    // tested before any member is read after a co_await.
    QPointer<WorkspaceToolHub> self(this);
    if (!toolNames().contains(name) || !isCurrentScope(scope))
        throw MCPClientError::invalidResponse();
    auto connecting = m_projects->currentWorkspaceClient();
    auto [providerID, client] = co_await connecting;
    if (!self || !m_model || !m_projects)
        throw CancellationError();
    // Getting the client may have waited for a reconnect, during which the account or its key can
    // change.
    if (!isCurrentScope(scope))
        throw unavailable(name);

    const std::vector<MCPTool> *listed = m_projects->serverTools(providerID);
    if (!listed)
        throw unavailable(name);
    // A reference into a list kept elsewhere. `tools` and `offered` must not be used past the next
    // co_await, since the list may be replaced during the wait.
    const std::vector<MCPTool> &tools = *listed;
    const auto findTool = [&tools](const QString &toolName) {
        return std::find_if(tools.begin(), tools.end(), [&](const MCPTool &tool) { return tool.name == toolName; });
    };
    const auto offered = findTool(name);
    if (offered == tools.end())
        throw unavailable(name);

    // Checked before anything is sent, so that no project is created that could not then be given
    // its director.
    if (name == QLatin1String("storychat_production_action")
        && argumentIs(arguments, "action", JSONValue(QStringLiteral("create_storychat_project")))
        && findTool(QStringLiteral("set_film_agent")) == tools.end())
        throw MCPClientError::transport(0, mcp::clientText(kNoDirectorAssignment));

    const QDateTime now = m_model->now();
    std::optional<QString> threadKey;
    if (name == QLatin1String("storychat_ensure_thread")) {
        const JSONValue *properties = offered->inputSchema.find("properties");
        const bool takesPurpose = properties && properties->isObject() && properties->find("purpose");
        // Done before the key is built, so the key describes the arguments really sent. Whether
        // "purpose" may be included depends on the input schema the server listed for this tool.
        arguments = withProductionPurpose(std::move(arguments), takesPurpose);
        threadKey = ensuredThreadKey(scope, arguments);
        // Without a key the call is neither answered from the cache nor stored in it.
        if (threadKey) {
            const auto cached = m_ensuredThreads.find(*threadKey);
            if (cached != m_ensuredThreads.end() && isFresh(cached->second.at, now, kEnsuredThreadLifetimeMs)) {
                // A named copy: GCC 12 moves from a member named in co_return, which would empty the cache.
                JSONValue::Object answer = cached->second.result;
                co_return answer;
            }
        }
    }
    // Drops the entries of all threads before the call goes out, so they are gone even if
    // archiving fails; the next ensure then asks the service.
    if (name == QLatin1String("storychat_archive_thread"))
        m_ensuredThreads.clear();

    std::optional<QString> schemaKey;
    if (name == QLatin1String("storychat_action_schema")) {
        QStringList names;
        names.reserve(qsizetype(tools.size()));
        for (const MCPTool &tool : tools)
            names << tool.name;
        // Sorted so that the same tools listed in another order give the same key. A tool added or
        // removed changes the hash, and the schema is read afresh.
        names.sort();
        schemaKey = scope + u'|' + argumentKeyText(arguments, "action") + u'|'
            + QString::number(qHash(names.join(u',')));
        const auto cached = m_actionSchemas.find(*schemaKey);
        if (cached != m_actionSchemas.end() && isFresh(cached->second.at, now, kActionSchemaLifetimeMs)) {
            JSONValue::Object answer = cached->second.result;
            co_return answer;
        }
    }

    // Copies the name, which is needed again when the call is refused. Of agent_run only the
    // action "status" counts as a shared read below; its other actions take the ordinary way.
    StoryboardToolCall call{name, arguments};
    const bool shared = sharedReads().contains(name)
        || (name == QLatin1String("agent_run") && argumentIs(arguments, "action", JSONValue(QStringLiteral("status"))));
    if (shared) {
        call.timeout = kSharedReadTimeout;
        call.retryOnLostConnection = true;
        call.shared = true;
    } else if (!argumentIs(arguments, "estimate_only", JSONValue(true)) && !argumentIs(arguments, "confirm", JSONValue(false))) {
        // The call may have charged credits: the next balance refresh asks the service again.
        m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
    }

    // Kept for a refusal that makes the client's remembered reads stale.
    const std::weak_ptr<MCPClient> caller = client;
    // The client is moved away here, so the weak pointer has to be taken before this line.
    auto calling = m_projects->callTool(std::move(client), std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (!self || !m_model || !m_projects)
        throw CancellationError();
    // The answer belongs to an account that is no longer signed in: nothing of it is kept or shown.
    if (!isCurrentScope(scope))
        throw CancellationError();

    if (result.isError) {
        std::optional<JSONValue::Object> payload;
        // A refusal whose content is not a readable object must not hide the service's message:
        // the parse error is dropped and the plain text is thrown further down.
        try {
            payload = storyboardObject(result);
        } catch (const MCPClientError &) {
        }
        if (payload) {
            StoryChatRemoteError error(*payload);
            // The film's data changed since it was last read: a read started over must reach the service, not an
            // answer the client remembers from a few seconds before.
            if (error.code() == QLatin1String("STATE_CHANGED")) {
                // If the client is already gone, its remembered reads went with it.
                if (const std::shared_ptr<MCPClient> sharing = caller.lock())
                    sharing->forgetSharedReads(name);
            }
            throw error;
        }
        throw MCPClientError::transport(0, result.text());
    }
    // Throws when the answer is no readable object, before either cache is written.
    JSONValue::Object object = storyboardObject(result);

    if (threadKey) {
        const auto thread = object.find(QStringLiteral("thread_id"));
        // Kept only when the answer names a thread, so one without an id is asked for again next
        // time. The time is read anew: the ten minutes run from the answer, not from the start of
        // the call.
        if (thread != object.end() && !thread->second.plainText().value_or(QString()).isEmpty())
            m_ensuredThreads[*threadKey] = CachedAnswer{m_model->now(), object};
    }
    if (schemaKey)
        m_actionSchemas[*schemaKey] = CachedAnswer{m_model->now(), object};
    co_return object;
}

} // namespace tessary
