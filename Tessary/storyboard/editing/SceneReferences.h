#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class AppModel;
class StoryboardProjects;

// The board references and cast of single scenes: reading which references a scene uses, changing them, and a
// cache of every scene's reference cards for one project, which a storyboard load fills in chunks of 50 scenes,
// at most 4 chunks at a time. A feature object attached after StoryboardProjects; it installs itself as the
// projects' prefetch. Main thread only.
class SceneReferences final : public QObject {
    Q_OBJECT

public:
    // Chunks of scenes asked for at once, and calls per chunk at most.
    static constexpr int kChunkSize = 50;
    static constexpr int kChunksInFlight = 4;
    static constexpr int kCallsPerChunk = 20;

    // Attaches the feature once (std::logic_error when StoryboardProjects is not attached).
    static SceneReferences *attach(AppModel &model);
    [[nodiscard]] static SceneReferences *of(const AppModel &model);

    using Cache = std::map<QString, std::vector<StoryboardReferenceCard>>;
    [[nodiscard]] const Cache &sceneReferences() const { return m_cache; }
    [[nodiscard]] const std::optional<QString> &sceneReferencesProject() const { return m_cacheProject; }
    [[nodiscard]] bool sceneReferencesLoading() const { return m_loading; }

    // The ids of the references a scene uses ("id", else "reference_id", in plain text). Never throws: empty
    // without a workspace, open project or tool, and on failure (with a message).
    QCoro::Task<QSet<QString>> readSceneReferences(StoryboardScene scene);
    // The scene's reference cards from the service. Throws MCPClientError::invalidResponse without a workspace or
    // open project and for a reply without a "references" list; the call's errors as they are.
    QCoro::Task<std::vector<StoryboardReferenceCard>> fetchSceneReferenceCards(StoryboardScene scene);
    // The same through the cache, which keeps what it fetched.
    QCoro::Task<std::vector<StoryboardReferenceCard>> loadSceneReferences(StoryboardScene scene);
    // Fills the cache for the scenes of a loaded storyboard. Never throws; results for a project no longer open
    // are dropped.
    QCoro::Task<> prefetchSceneReferences(QString storyboardID, QStringList sceneUIDs);
    // Adds or removes one reference (by id) or one character (by name) of a scene, then refreshes the scene's
    // cards and the scene while the same project is open. Throws.
    QCoro::Task<> assignSceneReferences(StoryboardScene scene, QString value, bool character, bool add);
    // Replaces a scene's references. Never throws: false, with a message on failure.
    QCoro::Task<bool> setSceneReferences(StoryboardScene scene, QSet<QString> referenceIDs);

Q_SIGNALS:
    void sceneReferencesChanged();
    void loadingChanged();

private:
    SceneReferences(AppModel &model, StoryboardProjects &projects);

    void storeCards(const QString &sceneUID, std::vector<StoryboardReferenceCard> cards);
    // The workspace and the id of the open project a call goes to; MCPClientError::invalidResponse without them.
    [[nodiscard]] std::pair<WorkspaceConfiguration, QString> openProject() const;
    void merge(const QString &storyboardID, Cache partial);
    void setLoading(bool loading);
    // The cards after a write, kept when they can be read; a failure changes nothing.
    QCoro::Task<> refreshCards(StoryboardScene scene);

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    Cache m_cache;
    std::optional<QString> m_cacheProject;
    bool m_loading = false;
};

// The cards of a "references" list, positioned by their index in it (elements that are not objects give none).
[[nodiscard]] std::vector<StoryboardReferenceCard> sceneReferenceCards(const JSONValue &references);

} // namespace tessary
