#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <map>
#include <optional>

namespace tessary {

class AppModel;
class StoryboardProjects;
class WorkspaceToolHub;

// The key a library piece goes by on this computer (hidden, favourite, deletion): its remote id, else its id as
// upper-case UUID text.
[[nodiscard]] QString assetKey(const GeneratedAsset &asset);

// The words of the delete action in the "My work" grid and the asset viewer: "Delete" for a piece the service holds
// while it offers delete_media; "Hide from My work" otherwise, since such a piece is only hidden here.
[[nodiscard]] QString deleteActionTitle(const GeneratedAsset &asset, bool supportsDeleteMedia);

// Whether an input schema lists `property` in its "properties" object; false for a schema that is not an object,
// one without such an object, and an empty name.
[[nodiscard]] bool schemaListsProperty(const JSONValue &inputSchema, const QString &property);

// What the person does to the pieces of "My work": hiding (this computer only), the favourite mark (also sent to the
// service with favorite_media when the piece lives there and the workspace offers the tool; an answer or failure
// changes nothing here and is only logged) and deleting, which hides the piece at once and asks the workspace to
// delete it with delete_media 6 s later unless undone meanwhile. A deletion the service refuses, or one that does
// not reach it, brings the piece back with a line in the status bar. Deletions still waiting when the program quits
// are sent at once (3 s); those that do not get through are kept for the account and sent once the workspace of a
// later launch is connected.
// Beside them, three questions the screens ask of the workspace and the tools: whether the workspace is connecting,
// its reconnection after its credential changed, and whether a tool takes the confirmation argument of priced calls.
// A feature object attached after the library refresh. Main thread only.
class LibraryActions final : public QObject {
    Q_OBJECT

public:
    // The wait during which a deletion can be undone, and the time a quit gives each one still waiting.
    static constexpr std::chrono::milliseconds kDeleteDelay{6000};
    static constexpr double kQuitDeletionTimeout = 3;
    static constexpr char kFailedDeletionText[] = "The piece could not be deleted on the server; it is back in My work.";

    // Attaches the feature once and adds its quit work (std::logic_error without StoryboardProjects and
    // WorkspaceToolHub).
    static LibraryActions *attach(AppModel &model);
    [[nodiscard]] static LibraryActions *of(const AppModel &model);
    // Waiting deletions end with the feature, unsent (the quit sends them first).
    ~LibraryActions() override;

    // The settings key of the deletions kept for an account.
    [[nodiscard]] static QString keptDeletionsKey(const QString &scope);

    // --- Hide, favourite
    void setHidden(const GeneratedAsset &asset, bool hidden);
    // The favourite state set in this run, else the piece's own flag, else whether its key is marked here.
    [[nodiscard]] bool isFavorite(const GeneratedAsset &asset) const;
    void toggleFavorite(const GeneratedAsset &asset);
    // The favourite states set in this run, by key; they win over everything else and are never stored.
    [[nodiscard]] const std::map<QString, bool> &favoriteOverrides() const { return m_favoriteOverrides; }

    // --- Delete
    // Whether the workspace lists delete_media.
    [[nodiscard]] bool supportsDeleteMedia() const;
    // Hides the piece; a piece of the service is deleted there after kDeleteDelay unless undone (a second deletion
    // of the same piece starts the wait again). Without a remote id, delete_media or a workspace it stays hidden.
    void deleteFromLibrary(const GeneratedAsset &asset);
    // Cancels the piece's waiting deletion and shows it again.
    void undoDelete(const GeneratedAsset &asset);
    // The keys whose deletion waits.
    [[nodiscard]] QStringList pendingDeletes() const;
    // Sends every waiting deletion now (each within kQuitDeletionTimeout), after keeping them for the account; one
    // the service confirms is forgotten, one it refuses brings the piece back, one that does not reach it stays kept
    // for the next launch. Never throws.
    QCoro::Task<> finishPendingDeletesBeforeQuit();
    // The remote ids of the deletions kept for the signed-in account.
    [[nodiscard]] QStringList keptDeletions() const;
    // Sends the deletions kept for the signed-in account (when the workspace lists delete_media): a confirmed one is
    // forgotten, a refused one is forgotten and its piece shown again, one that does not reach the service stays.
    QCoro::Task<> resendKeptDeletions();

    // --- Workspace and tools
    // Whether the workspace provider's connection status is connecting.
    [[nodiscard]] bool isWorkspaceConnecting() const;
    // When the workspace provider's stored credential differs from its client's: drops the client and connects
    // again with the stored credential, replacing an attempt under way. Returns when that attempt ended.
    QCoro::Task<> reconnectWorkspace();
    // Whether the tool (by name, else the one the provider's router picks for the create draft) of the provider
    // (else the selected one) lists the configured confirmation argument among its schema's properties.
    [[nodiscard]] bool toolAsksForConfirmation(std::optional<QUuid> providerID, std::optional<QString> toolName) const;

signals:
    void favoritesChanged();
    void pendingDeletesChanged();

private:
    LibraryActions(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);

    enum class DeletionOutcome { deleted, refused, unreached };
    struct PendingDelete {
        QString mediaID;
        WorkspaceConfiguration workspace;
        CancellationSource cancellation;
    };

    static QCoro::Task<> runDelayedDeletion(QPointer<LibraryActions> self, QString key, CancellationToken token);
    QCoro::Task<DeletionOutcome> sendDeletion(WorkspaceConfiguration workspace, QString mediaID,
        std::optional<double> timeout);
    QCoro::Task<> sendFavorite(WorkspaceConfiguration workspace, QString mediaID, bool favorite);
    void restoreAfterFailedDeletion(const QString &key);
    [[nodiscard]] bool workspaceListsTool(const QString &name) const;
    [[nodiscard]] QStringList keptDeletionsOf(const QString &scope) const;
    void saveKeptDeletions(const QString &scope, const QStringList &mediaIDs);
    void forgetKeptDeletion(const QString &scope, const QString &mediaID);
    void followWorkspace();

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;
    std::map<QString, bool> m_favoriteOverrides;
    std::map<QString, PendingDelete> m_pendingDeletes;
    std::optional<QString> m_resentScope;
    TaskSlot m_resendSlot;
};

} // namespace tessary
