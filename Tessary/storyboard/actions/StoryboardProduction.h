#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/WorkGate.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace tessary {

class AppModel;
class StoryboardProjects;
class WorkspaceToolHub;

// The service's pricing page for an MCP endpoint: "https://<host>/pricing" when the endpoint is https (any case) with
// a host; "http://<host>:<port>/pricing" when it is plain http to this computer's loopback (a service running here,
// by the rule of endpoints and media links); none for anything else.
[[nodiscard]] std::optional<QUrl> pricingPageOf(const QUrl &endpoint);

// The open storyboard's production side that goes through the workspace tool hub: scene details behind a gate of
// two, the free scene actions (stopping frames and portraits, choosing takes and frames), the open project's video
// and picture engines with their labels, and the service's pricing page. A feature object attached after the
// workspace tool hub. Main thread only.
class StoryboardProduction final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when WorkspaceToolHub is not attached).
    static StoryboardProduction *attach(AppModel &model);
    [[nodiscard]] static StoryboardProduction *of(const AppModel &model);

    // --- Scene details
    // The full detail object of a scene of the open project, from the cache while its media fingerprint is
    // unchanged, else read through the gate. Nothing on any failure, which leaves the cache as it was.
    QCoro::Task<std::optional<JSONValue::Object>> sceneDetails(StoryboardScene scene, bool force = false);
    // Cached details are kept per account, project and scene, so nothing is served across accounts or projects.
    struct SceneDetailKey {
        QString scope;
        QString storyboardID;
        QString sceneUID;
        bool operator==(const SceneDetailKey &) const = default;
        bool operator<(const SceneDetailKey &other) const
        {
            return std::tie(scope, storyboardID, sceneUID) < std::tie(other.scope, other.storyboardID, other.sceneUID);
        }
    };
    struct SceneDetailEntry {
        QString fingerprint;
        JSONValue::Object value;
    };
    [[nodiscard]] const std::map<SceneDetailKey, SceneDetailEntry> &cachedSceneDetails() const { return m_sceneDetails; }
    [[nodiscard]] WorkGate &sceneDetailGate() { return m_sceneDetailGate; }

    // --- Free scene actions: the text of what went wrong, or nothing (done, still pending, or not started for want
    // of an account or an open project). They write no status line.
    QCoro::Task<std::optional<QString>> runFreeSceneAction(QString action, JSONValue::Object parameters, QString key);
    QCoro::Task<std::optional<QString>> stopSceneFrame(StoryboardScene scene);
    QCoro::Task<std::optional<QString>> stopCharacterPortrait(StoryboardCharacter character);
    // Chooses an existing clip (frame false) or picture (frame true) by its address text.
    QCoro::Task<std::optional<QString>> selectSceneTake(StoryboardScene scene, QString take, bool frame);

    // --- The open project's engines
    [[nodiscard]] const std::vector<SceneImageEngine> &sceneImageEngines() const { return m_sceneImageEngines; }
    [[nodiscard]] const std::optional<QString> &projectImageProvider() const { return m_projectImageProvider; }
    [[nodiscard]] const std::optional<QString> &projectImageProviderLabel() const { return m_projectImageProviderLabel; }
    [[nodiscard]] const std::vector<SceneImageEngine> &projectImageEngines() const { return m_projectImageEngines; }
    [[nodiscard]] const std::map<QString, QString> &imageEngineLabels() const { return m_imageEngineLabels; }
    [[nodiscard]] const ProjectVideoSettings &projectVideo() const { return m_projectVideo; }
    [[nodiscard]] const std::map<QString, QStringList> &sceneCinematography() const { return m_sceneCinematography; }
    // The label table, then the scene list, then the project list, else a label made from the id.
    [[nodiscard]] QString imageEngineLabel(const QString &id) const;
    // The project's video engine list's name for `id`, else a label made from the id.
    [[nodiscard]] QString videoEngineLabel(const QString &id) const;
    // Reads the settings part of a project's status and publishes it while that project is still open; a failed
    // read publishes empty values. Never throws, shows nothing.
    QCoro::Task<> loadProjectSettings(QString storyboardID);
    // Why the last read of the open project's settings failed (its engine lists are empty then); none after a read
    // that went through.
    [[nodiscard]] const std::optional<QString> &projectSettingsError() const { return m_projectSettingsError; }

    // --- Pricing page
    // The pricing page of the workspace provider's endpoint (pricingPageOf).
    [[nodiscard]] std::optional<QUrl> pricingPageURL() const;
    [[nodiscard]] bool hasPricingPage() const { return pricingPageURL().has_value(); }

signals:
    // Each of the seven engine properties is written once per reply: one signal per write.
    void sceneImageEnginesChanged();
    void projectImageProviderChanged();
    void projectImageProviderLabelChanged();
    void projectImageEnginesChanged();
    void imageEngineLabelsChanged();
    void projectVideoChanged();
    void sceneCinematographyChanged();
    void projectSettingsErrorChanged();

private:
    StoryboardProduction(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);

    [[nodiscard]] std::optional<QString> currentScope() const;
    [[nodiscard]] std::optional<QString> openStoryboardID() const;
    [[nodiscard]] const SceneDetailEntry *cachedEntry(const StoryboardScene &scene, const QString &fingerprint) const;
    // The steps of a free action up to the receipt clean-up; the error text, or none with `ran` set when it ran.
    QCoro::Task<std::optional<QString>> performFreeAction(QString action, JSONValue::Object parameters, QString key,
        bool &ran);
    QCoro::Task<> refreshOpenStoryboard();
    void dropSceneDetails(const QString &sceneUID);
    void publishSettings(const JSONValue::Object &reply);
    void clearEngineSettings();

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;

    std::map<SceneDetailKey, SceneDetailEntry> m_sceneDetails;
    WorkGate m_sceneDetailGate{2};

    std::vector<SceneImageEngine> m_sceneImageEngines;
    std::optional<QString> m_projectImageProvider;
    std::optional<QString> m_projectImageProviderLabel;
    std::vector<SceneImageEngine> m_projectImageEngines;
    std::map<QString, QString> m_imageEngineLabels;
    ProjectVideoSettings m_projectVideo;
    std::optional<QString> m_projectSettingsError;
    std::map<QString, QStringList> m_sceneCinematography;
};

} // namespace tessary
