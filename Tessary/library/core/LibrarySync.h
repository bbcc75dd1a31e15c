#pragma once

#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/model/ProviderLibraryParser.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class MCPClient;

// One tool call of a refresh: the page call (the client's default time-out, no second attempt) or the profile call
// (20 s, one more attempt after a lost connection). Neither is shared with other callers.
struct LibraryToolCall {
    QString tool;
    JSONValue::Object arguments;
    std::optional<double> timeout;
    bool retryOnLostConnection = false;
    bool operator==(const LibraryToolCall &) const = default;
};

// The refresh of the account library: the first page of every provider that publishes a library, with the
// signed-in account of each, gathered into the model's library state (`model.library()`), which keeps the paging,
// publishes the state and saves the cache at the end. Sources are read one after another; within one the page
// and the profile call run at once. A refresh asked for while a refresh or a load of further pages runs is
// dropped. Nothing throws: failures become the lines of the sync error, in order. Beside the refresh, every
// connection made through the connections' `connect` has its account read once, when its provider is or becomes
// the storyboard workspace's (by the selection or the configuration): the provider's `account_profile` (20 s, one
// more attempt after a lost connection, its answer shared with the balance read it brings about), stored as that
// provider's connected account as the refresh stores it, and its balance handed to the credits. So the account,
// its scope and its balance are known whether or not the provider publishes a library. A feature object attached
// after the credits; it installs itself as the connections' library refresh. Main thread only.
class LibrarySync final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and installs `ProviderConnections::refreshRemoteLibrary` (std::logic_error when
    // ProviderConnections is not attached). The storyboard projects, generation runs and credits are used when
    // attached: without them there is no workspace provider, profiles are stored without an account switch, and
    // no balance is read from a profile.
    static LibrarySync *attach(AppModel &model);
    [[nodiscard]] static LibrarySync *of(const AppModel &model);

    // The providers to read, in order: every enabled managed provider with an enabled library configuration, then
    // the storyboard workspace's provider in effect when it is none of those and is in the provider list, with a
    // borrowed configuration (that of the configured workspace's managed provider, else the first enabled one).
    [[nodiscard]] std::vector<LibrarySource> librarySources() const;

    // One refresh of the whole account library. A provider without a library configuration, client or server
    // information is passed over without a word; one whose server does not list the list tool adds
    // "<name> has not published <tool> yet. Reconnect after it is updated."; a failed or unreadable page adds
    // "<name>: <message>" and leaves that provider's assets, total and account as they were; a failed or
    // unreadable profile call adds "<name> account: <message>". A readable first page replaces that provider's
    // assets (the others keep their places). When the account shown changes during the refresh (the selected
    // provider answered for another account), what this refresh fetched so far is put over the other account's
    // cached library again.
    QCoro::Task<> refreshRemoteLibrary();

    // --- Pieces of one kind, for the short galleries (Create, trends, the work feed, music)
    // For each kind asked for ("image", "video", "audio", "all"), the pieces gathered by its last load.
    [[nodiscard]] const std::map<QString, std::vector<GeneratedAsset>> &libraryByKind() const { return m_libraryByKind; }
    // The kinds whose load runs.
    [[nodiscard]] const QSet<QString> &libraryKindLoading() const { return m_libraryKindLoading; }
    // Loads pieces of one kind from the first usable source (a library configuration, a client, server information
    // listing its list tool), page after page (20 s each, one more attempt after a lost connection) until they
    // make 12 work-feed items or six pages were read; the entry is replaced by the gathered list after every page.
    // A source whose first page fails hands over to the next usable one; a later page that fails ends the load
    // with what it gathered. The kind argument, when configured, carries the kind. A load of a kind already loading
    // returns at once. Touches nothing of the main library; never throws, reports nothing.
    QCoro::Task<> loadLibrary(QString kind);

    // Seam: one library tool call on a provider's client.
    std::function<QCoro::Task<MCPCallResult>(std::shared_ptr<MCPClient> client, LibraryToolCall call)> callTool;

signals:
    void libraryByKindChanged();

private:
    explicit LibrarySync(AppModel &model);

    // What this refresh has taken from one provider so far.
    struct Fetched {
        QUuid providerID;
        std::optional<ProviderLibraryPage> page;
        std::optional<ConnectedAccountProfile> profile;
    };

    QCoro::Task<> readSource(LibrarySource source, QStringList &problems, bool &anyPage);
    // Starts the account read of the workspace provider's connection when that connection has had none.
    void followWorkspaceAccount();
    void providerConnected(const QUuid &providerID);
    QCoro::Task<> readConnectedAccount(QUuid providerID, std::shared_ptr<MCPClient> client);
    // The names under which a provider's profile lies: its library configuration's, else the usual ones.
    [[nodiscard]] ProviderLibraryConfiguration profileNames(const QUuid &providerID) const;
    void applyPage(const QUuid &providerID, const ProviderLibraryPage &page);
    void storeProfile(const QUuid &providerID, const ConnectedAccountProfile &profile);
    [[nodiscard]] Fetched &fetched(const QUuid &providerID);

    // Reads pages of one kind from a source; false when its first page failed (nothing was stored).
    QCoro::Task<bool> loadKindFrom(LibrarySource source, QString kind);
    void setKindLoading(const QString &kind, bool loading);

    QPointer<AppModel> m_model;
    std::vector<Fetched> m_fetched;
    // Per provider, the connection made since whose account has not been read yet (a new connection is a new
    // client).
    std::map<QUuid, std::weak_ptr<MCPClient>> m_accountsToRead;
    std::map<QString, std::vector<GeneratedAsset>> m_libraryByKind;
    QSet<QString> m_libraryKindLoading;
};

} // namespace tessary
