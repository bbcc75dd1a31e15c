/*
 * Reads account libraries from providers over MCP tool calls and puts the results into the model's
 * library state, the per-kind galleries and the credits. Three flows share the `callTool` seam:
 * the full refresh, the gallery load of one kind, and the account read that follows a new
 * connection. The refresh and the account read both store profiles through `storeProfile`, which
 * uses `m_fetched` to put pages and profiles back when a profile switches the account. The flows
 * are coroutines on one thread, so the model, its clients and this object can change or go at
 * every wait. Each therefore holds a weak pointer to itself and tests it before touching members
 * again.
 */
#include "Tessary/library/core/LibrarySync.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/generation/data/WorkFeed.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <algorithm>
#include <stdexcept>

namespace tessary {

namespace {

constexpr double kProfileTimeout = 20;
// Used for the read after a new connection, where there may be no library configuration to name a
// tool; a refresh takes the name from the configuration's `profileTool` instead.
const QString kProfileTool = QStringLiteral("account_profile");
// A gallery of one kind: enough pieces for this many feed items (counted within the first 24), from at most this
// many pages of 20 s each.
constexpr qsizetype kEnoughKindItems = 12;
constexpr qsizetype kKindFeedLimit = 24;
constexpr int kMostKindPages = 6;
constexpr double kKindPageTimeout = 20;

// The hook keeps only a weak reference: a refresh asked for after the feature is gone does nothing.
QCoro::Task<> refreshThrough(QPointer<LibrarySync> sync)
{
    // The pointer is a by-value parameter and so lives in the coroutine's own frame, independent
    // of the closure that made the call.
    if (sync)
        co_await sync->refreshRemoteLibrary();
}

// The match is exact, case included; a server with an empty tool list yields false.
bool listsTool(const MCPServerInfo &info, const QString &name)
{
    return std::any_of(info.tools.begin(), info.tools.end(), [&](const MCPTool &tool) { return tool.name == name; });
}

} // namespace

LibrarySync *LibrarySync::attach(AppModel &model)
{
    // A second call returns here, so the hook is not installed twice and no signal is connected
    // twice.
    if (auto *existing = of(model))
        return existing;
    ProviderConnections *connections = ProviderConnections::of(model);
    // Tested before anything is created, so a throw leaves the model without a half-attached
    // feature.
    if (!connections)
        throw std::logic_error("LibrarySync needs ProviderConnections attached first");
    auto *sync = new LibrarySync(model);
    model.addFeature(sync);
    connections->refreshRemoteLibrary = [sync = QPointer<LibrarySync>(sync)] { return refreshThrough(sync); };
    // A provider connected now, or one connected before that becomes the workspace's by the selection or the
    // configuration.
    QObject::connect(connections, &ProviderConnections::providerConnected, sync, &LibrarySync::providerConnected);
    QObject::connect(&model, &AppModel::providersChanged, sync, &LibrarySync::followWorkspaceAccount);
    QObject::connect(&model, &AppModel::configurationChanged, sync, &LibrarySync::followWorkspaceAccount);
    return sync;
}

LibrarySync *LibrarySync::of(const AppModel &model)
{
    return model.feature<LibrarySync>();
}

LibrarySync::LibrarySync(AppModel &model)
    : m_model(&model)
{
    // The lambda captures nothing and takes client and call by value, so the running coroutine
    // owns all it needs until the answer arrives.
    callTool = [](std::shared_ptr<MCPClient> client, LibraryToolCall call) -> QCoro::Task<MCPCallResult> {
        co_return co_await client->callTool(std::move(call.tool), std::move(call.arguments), call.timeout,
            call.retryOnLostConnection, false);
    };
}

// Builds a fresh list on each call. Callers walk it across waits, and because it is a copy a
// configuration change meanwhile cannot invalidate their loop. Example: with managed A (library
// enabled), managed B (library disabled) and a workspace on an unmanaged provider D, the result is
// A, then D with a borrowed configuration.
std::vector<LibrarySource> LibrarySync::librarySources() const
{
    std::vector<LibrarySource> sources;
    if (!m_model)
        return sources;
    const TessaryRemoteConfiguration &configuration = m_model->configuration();
    for (const ManagedProviderConfiguration &managed : configuration.providers) {
        if (managed.enabled && managed.library && managed.library->enabled)
            sources.push_back({managed.id, managed.name, managed.library});
    }

    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        return sources;
    const QUuid providerID = workspace->providerId;
    // Without this test a workspace provider that is also a managed source would be listed, and
    // read, twice.
    if (std::any_of(sources.begin(), sources.end(), [&](const LibrarySource &source) { return source.id == providerID; }))
        return sources;

    // The workspace follows the selected provider when that one serves its tools; such a provider reads its
    // library the way the configured workspace's provider does.
    std::optional<ProviderLibraryConfiguration> borrowed;
    if (const auto configured = storyboardWorkspace(configuration)) {
        for (const ManagedProviderConfiguration &managed : configuration.providers) {
            // The configured workspace's own library settings are taken whether or not they are
            // enabled; the fallback below does require the library's enabled flag.
            if (managed.id == configured->providerId && managed.library) {
                borrowed = managed.library;
                break;
            }
        }
    }
    if (!borrowed) {
        for (const ManagedProviderConfiguration &managed : configuration.providers) {
            if (managed.library && managed.library->enabled) {
                borrowed = managed.library;
                break;
            }
        }
    }
    if (!borrowed)
        return sources;
    // A managed configuration carries its own name, but the workspace gives just an id, so the
    // name used in messages and profiles comes from the provider list.
    const MCPProvider *provider = m_model->provider(providerID);
    if (!provider)
        return sources;
    sources.push_back({providerID, provider->name, borrowed});
    return sources;
}

QCoro::Task<> LibrarySync::refreshRemoteLibrary()
{
    if (!m_model)
        co_return;
    LibraryState &library = m_model->library();
    // Tested and set before the first wait, so two library loads never overlap.
    if (library.libraryIsLoading())
        co_return;
    QPointer<LibrarySync> self(this);
    library.beginLibraryRefresh();
    // Entries of an earlier run must not stay: an account switch during this refresh would put
    // their old pages back into the library.
    m_fetched.clear();

    const std::vector<LibrarySource> sources = librarySources();
    QStringList problems;
    bool anyPage = false;
    for (const LibrarySource &source : sources) {
        // `problems` and `anyPage` are passed by reference into another coroutine; that holds
        // because they live in this frame, which stays suspended until the source has been read.
        co_await readSource(source, problems, anyPage);
        // `self` has to be tested first: `m_model` is a member, and reading it after this object
        // has gone would touch freed memory.
        if (!self || !m_model)
            co_return;
    }
    m_fetched.clear();
    // The result is handed over while the loading flag is still set, and the flag falls last, so
    // no other refresh can begin before this one's outcome is in. With no sources the call gets
    // false and an empty list.
    library.finishLibrarySync(anyPage, problems);
    library.setLibraryIsLoading(false);
}

// Reads one source in two halves: the first page, then the profile call that was started beside
// it. A failed page does not stop the second half, so the account and balance can still arrive.
// `m_model` is used without a test up to the first wait because the caller has just checked it.
QCoro::Task<> LibrarySync::readSource(LibrarySource source, QStringList &problems, bool &anyPage)
{
    QPointer<LibrarySync> self(this);
    AppModel &model = *m_model;
    if (!source.library)
        co_return;
    const auto client = model.clients().find(source.id);
    const ProviderConnections *connections = ProviderConnections::of(model);
    if (client == model.clients().end() || !client->second || !connections)
        co_return;
    const auto info = connections->serverInfo().find(source.id);
    if (info == connections->serverInfo().end())
        co_return;
    const ProviderLibraryConfiguration &configuration = *source.library;
    // Leaving here also skips the profile call, so a server without the list tool gets neither its
    // page nor its account read by the refresh.
    if (!listsTool(info->second, configuration.listTool)) {
        problems.append(source.name + QStringLiteral(" has not published ") + configuration.listTool
            + QStringLiteral(" yet. Reconnect after it is updated."));
        co_return;
    }

    const ProviderLibraryParser parser{source.id, source.name, configuration,
        ProviderLibraryParser::linkSchemes(model.configuration().routing.media.allowedSchemes)};
    // The calls keep their own share of the client, so a provider dropped meanwhile cannot free it mid-call, and
    // their own copy of the seam, whose callable must outlive them.
    const std::shared_ptr<MCPClient> heldClient = client->second;
    const auto call = callTool;
    // Asked once before the waits and once after them, since the selected workspace may change in
    // between. It reads members through `this`, so after a wait it may be called only once `self`
    // has been tested.
    const auto isWorkspaceProvider = [this, id = source.id] {
        const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
        const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
        return workspace && workspace->providerId == id;
    };
    QPointer<Credits> credits = Credits::of(model);

    // The profile call runs beside the page call; the workspace's balance reader waits for it instead of asking.
    std::optional<SharedTask<MCPCallResult>> profileCall;
    if (configuration.profileTool && listsTool(info->second, *configuration.profileTool)) {
        // Started before the page call is awaited, which is what makes the two overlap. The task
        // is shared so that the credits can wait on the same answer as this coroutine.
        profileCall = SharedTask<MCPCallResult>::start([call, heldClient, tool = *configuration.profileTool] {
            return call(heldClient, LibraryToolCall{tool, {}, kProfileTimeout, true});
        });
        if (credits && isWorkspaceProvider())
            credits->setStoryChatProfileTask(*profileCall);
    }

    std::optional<ProviderLibraryPage> page;
    std::exception_ptr pageFailure;
    try {
        // The first page: no cursor.
        const JSONValue arguments = configuration.listArguments(std::nullopt);
        // Configured arguments that are not a JSON object are replaced by an empty object, so the
        // call still goes out, without arguments.
        LibraryToolCall pageCall{configuration.listTool, arguments.asObject() ? *arguments.asObject() : JSONValue::Object(),
            std::nullopt, false};
        const MCPCallResult result = co_await call(heldClient, std::move(pageCall));
        page = parser.parse(result);
    } catch (...) {
        // The failure is only kept here and judged further down, after the test that this object
        // and the model still exist.
        pageFailure = std::current_exception();
    }
    if (!self || !m_model)
        co_return;
    bool profileFromPage = false;
    if (pageFailure) {
        // A cancelled call adds no line to the sync error, but its page still counts as not read.
        if (!isCancellation(pageFailure))
            problems.append(source.name + QStringLiteral(": ") + connectionErrorText(pageFailure));
    } else {
        // The page must be recorded before any profile is stored: `storeProfile` may find that the
        // account has switched, and then it puts back what is in `m_fetched`. Recorded later, this
        // page would be lost with the emptied library.
        fetched(source.id).page = *page;
        applyPage(source.id, *page);
        // Set for every page that could be parsed, even one without pieces, so an empty library
        // still counts as an answer.
        anyPage = true;
        // A profile in the page counts only when it names an account id. It then takes precedence:
        // the profile call's answer is not stored over it and serves for the balance alone.
        if (page->profile && page->profile->accountID) {
            profileFromPage = true;
            storeProfile(source.id, *page->profile);
        }
    }

    if (!profileCall)
        co_return;
    std::optional<JSONValue> payload;
    std::exception_ptr profileFailure;
    try {
        const MCPCallResult result = co_await *profileCall;
        payload = ProviderLibraryParser::payload(result);
    } catch (...) {
        profileFailure = std::current_exception();
    }
    if (!self || !m_model)
        co_return;
    const bool forWorkspace = isWorkspaceProvider();
    // Refreshes never overlap, so the task held is this one.
    if (credits && forWorkspace)
        credits->setStoryChatProfileTask({});
    if (profileFailure) {
        if (!isCancellation(profileFailure))
            problems.append(source.name + QStringLiteral(" account: ") + connectionErrorText(profileFailure));
        co_return;
    }
    ConnectedAccountProfile profile;
    if (auto read = parser.profile(*payload)) {
        profile = std::move(*read);
    } else {
        // The call succeeded but its answer held no profile the parser could read, so an account
        // with just the provider's id and name is stored and no problem is reported.
        profile.providerID = source.id;
        profile.providerName = source.name;
    }
    if (!profileFromPage)
        storeProfile(source.id, profile);
    // The whole payload is passed on, not the parsed profile, so the balance is applied even when
    // the account came from the page.
    if (credits && forWorkspace)
        credits->applyBalance(payload);
}

QCoro::Task<> LibrarySync::loadLibrary(QString kind)
{
    if (!m_model || m_libraryKindLoading.contains(kind))
        co_return;
    QPointer<LibrarySync> self(this);
    setKindLoading(kind, true);
    for (const LibrarySource &source : librarySources()) {
        auto loading = loadKindFrom(source, kind);
        const bool answered = co_await loading;
        if (!self)
            co_return;
        // When the model has gone but this object has not, the loop is left rather than the
        // coroutine, so the kind is still taken out of the loading set below. Left in, it would
        // block every later load of that kind.
        if (answered || !m_model)
            break;
    }
    setKindLoading(kind, false);
}

// The result tells `loadLibrary` whether to try the next source: false means nothing came from
// this one. A missing client or list tool gives false, as does a failure with `pages` at 0; a
// failure on the third page, with `pages` at 2, gives true and keeps the two pages stored.
QCoro::Task<bool> LibrarySync::loadKindFrom(LibrarySource source, QString kind)
{
    QPointer<LibrarySync> self(this);
    AppModel &model = *m_model;
    const ProviderConnections *connections = ProviderConnections::of(model);
    const auto client = model.clients().find(source.id);
    if (!source.library || !connections || client == model.clients().end() || !client->second)
        co_return false;
    const auto info = connections->serverInfo().find(source.id);
    if (info == connections->serverInfo().end() || !listsTool(info->second, source.library->listTool))
        co_return false;

    const ProviderLibraryConfiguration configuration = *source.library;
    const ProviderLibraryParser parser{source.id, source.name, configuration,
        ProviderLibraryParser::linkSchemes(model.configuration().routing.media.allowedSchemes)};
    const std::shared_ptr<MCPClient> heldClient = client->second;
    const auto call = callTool;
    std::vector<GeneratedAsset> gathered;
    std::optional<QString> cursor;
    for (int pages = 0;; ++pages) {
        JSONValue arguments = configuration.listArguments(cursor);
        JSONValue::Object object = arguments.asObject() ? *arguments.asObject() : JSONValue::Object();
        // Set after the configured arguments are built, so the requested kind replaces a value
        // already there under the same name.
        if (configuration.arguments.kind)
            object.insert_or_assign(*configuration.arguments.kind, JSONValue(kind));
        std::optional<ProviderLibraryPage> page;
        try {
            LibraryToolCall request{configuration.listTool, std::move(object), kKindPageTimeout, true};
            auto calling = call(heldClient, std::move(request));
            const MCPCallResult result = co_await calling;
            // Any exception from the call or the parser leaves `page` empty, which is the sole
            // sign of failure used below.
            page = parser.parse(result);
        } catch (...) {
        }
        // True here means stop, not success: with the owner or model gone no further source should
        // be tried.
        if (!self || !m_model)
            co_return true;
        if (!page)
            co_return pages > 0;

        // Pieces already gathered from earlier pages are left out; twins within one page both stay.
        QSet<QUuid> held;
        for (const GeneratedAsset &asset : gathered)
            held.insert(asset.id);
        for (const GeneratedAsset &asset : page->assets) {
            if (!held.contains(asset.id))
                gathered.push_back(asset);
        }
        // The previous load's list stays in place until the first page of this one has been read,
        // so a load in which every source fails leaves the old gallery showing.
        m_libraryByKind[kind] = gathered;
        emit libraryByKindChanged();

        const bool enough = qsizetype(WorkFeed::items(gathered, kKindFeedLimit).size()) >= kEnoughKindItems;
        // A page that claims more but gives no cursor ends the load, since a call without a cursor
        // would fetch the first page again. `pages` counts from 0, so the sixth page is read with
        // `pages` at 5, and 5 + 1 reaches the limit.
        if (!page->hasMore || !page->nextCursor || pages + 1 >= kMostKindPages || enough)
            co_return true;
        cursor = page->nextCursor;
    }
}

void LibrarySync::setKindLoading(const QString &kind, bool loading)
{
    // Nothing is emitted when the state is already right. The signal is the one used for new
    // pieces, so listeners have to look at both the lists and the loading set.
    if (loading == m_libraryKindLoading.contains(kind))
        return;
    if (loading)
        m_libraryKindLoading.insert(kind);
    else
        m_libraryKindLoading.remove(kind);
    emit libraryByKindChanged();
}

void LibrarySync::applyPage(const QUuid &providerID, const ProviderLibraryPage &page)
{
    LibraryState &library = m_model->library();
    // The provider's part of the library becomes its first page; the other providers keep their places.
    std::vector<GeneratedAsset> assets = library.remoteLibraryAssets();
    // The provider's old pieces go and the new ones are appended, so they move to the end.
    // Example: A1, B1, A2 with a new page A3 for A becomes B1, A3. An empty page removes the
    // provider's pieces altogether.
    std::erase_if(assets, [&](const GeneratedAsset &asset) { return asset.sourceProviderID == providerID; });
    assets.insert(assets.end(), page.assets.begin(), page.assets.end());
    library.setRemoteLibraryAssets(std::move(assets));
    library.applyLibraryPage(page, providerID);
}

// Runs on every provider or configuration change and after each connection, so it must be cheap to
// repeat. Each early return leaves the entry in `m_accountsToRead`, and a later signal tries again
// once the workspace, client or tool list fits.
void LibrarySync::followWorkspaceAccount()
{
    if (!m_model)
        return;
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const ProviderConnections *connections = ProviderConnections::of(*m_model);
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace || !connections)
        return;
    const QUuid providerID = workspace->providerId;
    const auto client = m_model->clients().find(providerID);
    const auto info = connections->serverInfo().find(providerID);
    if (client == m_model->clients().end() || !client->second || info == connections->serverInfo().end()
        || !listsTool(info->second, kProfileTool))
        return;
    const auto toRead = m_accountsToRead.find(providerID);
    // The noted connection must be the one in use now. An expired entry locks to null, which
    // cannot equal the client found above, so an entry for a replaced connection starts no read.
    if (toRead == m_accountsToRead.end() || toRead->second.lock() != client->second)
        return;
    // Removed before the read starts, so signals arriving during it do not start a second one. A
    // failed read is therefore not repeated until the provider connects again.
    m_accountsToRead.erase(toRead);
    // Nobody waits for the read here. The small wrapper takes the task as its parameter and so
    // owns it until it has finished; it captures nothing that could go out of scope.
    [](QCoro::Task<> reading) -> QCoro::Task<> { co_await std::move(reading); }(
        readConnectedAccount(providerID, client->second));
}

void LibrarySync::providerConnected(const QUuid &providerID)
{
    if (!m_model)
        return;
    const auto client = m_model->clients().find(providerID);
    if (client == m_model->clients().end() || !client->second)
        return;
    // A new connection overwrites the note of an older one. The pointer is weak so that this map
    // does not keep a dropped client alive while its provider waits to become the workspace's.
    m_accountsToRead[providerID] = client->second;
    followWorkspaceAccount();
}

QCoro::Task<> LibrarySync::readConnectedAccount(QUuid providerID, std::shared_ptr<MCPClient> client)
{
    QPointer<LibrarySync> self(this);
    // The call keeps its own copy of the seam, whose callable must outlive it.
    const auto call = callTool;
    const SharedTask<MCPCallResult> profileCall = SharedTask<MCPCallResult>::start(
        [call, client] { return call(client, LibraryToolCall{kProfileTool, {}, kProfileTimeout, true}); });
    // The balance read that the account's arrival starts takes this answer instead of asking again.
    QPointer<Credits> credits = Credits::of(*m_model);
    // Handed over before the first wait, so a balance reader that wakes during the call already
    // finds the task.
    if (credits)
        credits->setStoryChatProfileTask(profileCall);
    std::optional<JSONValue> payload;
    try {
        const MCPCallResult result = co_await profileCall;
        payload = ProviderLibraryParser::payload(result);
    } catch (const std::exception &error) {
        // A failure of this background read goes to the log and not to the library's sync error,
        // which belongs to the refresh.
        qCWarning(lcConnections) << "the account of the connection could not be read:" << error.what();
    } catch (...) {
    }
    if (!self || !m_model) {
        // The credits can outlive this object, so the finished task is taken back from them even
        // on this path; `credits` is a local weak pointer and needs no member.
        if (credits)
            credits->setStoryChatProfileTask({});
        co_return;
    }
    // Run at once as a function so that each reason not to store can return early and still reach
    // the clean-up of the credits below.
    const auto stored = [&]() -> bool {
        // Only for the connection it was read on: a newer one reads its own.
        const auto current = m_model->clients().find(providerID);
        if (!payload || current == m_model->clients().end() || current->second != client)
            return false;
        const MCPProvider *provider = m_model->provider(providerID);
        const ProviderLibraryParser parser{providerID, provider ? provider->name : QString(), profileNames(providerID),
            ProviderLibraryParser::linkSchemes(m_model->configuration().routing.media.allowedSchemes)};
        const std::optional<ConnectedAccountProfile> profile = parser.profile(*payload);
        if (!profile)
            return false;
        // A refresh under way keeps what it fetched (an account switch puts it back); none keeps this one.
        const bool refreshing = m_model->library().libraryIsLoading();
        storeProfile(providerID, *profile);
        if (!refreshing)
            m_fetched.clear();
        return true;
    }();
    if (credits)
        credits->setStoryChatProfileTask({});
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    // The workspace is looked up again because the selection may have moved during the call; the
    // balance of a provider that is no longer the workspace's is not applied, though its account
    // stays stored.
    if (stored && credits && workspace && workspace->providerId == providerID)
        credits->applyBalance(payload);
}

ProviderLibraryConfiguration LibrarySync::profileNames(const QUuid &providerID) const
{
    for (const LibrarySource &source : librarySources()) {
        if (source.id == providerID && source.library)
            return *source.library;
    }
    // Reached when the provider is not among the library sources. Just the account field names are
    // filled in, as this configuration serves to parse a profile and not to list pieces.
    ProviderLibraryConfiguration names;
    names.result.account = {QStringLiteral("account"), QStringLiteral("user"), QStringLiteral("profile")};
    names.result.accountID = {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("account_id")};
    names.result.email = {QStringLiteral("email")};
    names.result.accountName = {QStringLiteral("name"), QStringLiteral("display_name"), QStringLiteral("username")};
    names.result.avatarURL = {QStringLiteral("avatar_url"), QStringLiteral("avatar")};
    return names;
}

void LibrarySync::storeProfile(const QUuid &providerID, const ConnectedAccountProfile &profile)
{
    // Recorded before the account can switch, so the loop below includes this profile as well.
    fetched(providerID).profile = profile;
    LibraryState &library = m_model->library();
    const std::optional<QString> accountBefore = library.libraryAccountID();
    if (GenerationRuns *runs = GenerationRuns::of(*m_model))
        runs->updateConnectedProfile(profile, providerID);
    else
        library.setConnectedAccount(providerID, profile);
    if (library.libraryAccountID() == accountBefore)
        return;
    // The switch emptied the remote library for the other account: what this refresh has fetched belongs to that
    // account and goes in again (the account's cache, read meanwhile, fills in only the providers not fetched).
    for (const Fetched &entry : m_fetched) {
        if (entry.page)
            applyPage(entry.providerID, *entry.page);
        if (entry.profile)
            library.setConnectedAccount(entry.providerID, *entry.profile);
    }
}

// Finds the provider's entry or adds an empty one at the end. The reference is good only until the
// next entry is added, since the vector may then move its elements; callers assign through it at
// once and do not keep it.
LibrarySync::Fetched &LibrarySync::fetched(const QUuid &providerID)
{
    const auto found = std::find_if(m_fetched.begin(), m_fetched.end(),
        [&](const Fetched &entry) { return entry.providerID == providerID; });
    if (found != m_fetched.end())
        return *found;
    m_fetched.push_back({providerID, std::nullopt, std::nullopt});
    return m_fetched.back();
}

} // namespace tessary
