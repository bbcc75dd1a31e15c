#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Clock;
class Defaults;
class SceneFreeAction;
class Sleeper;

// What the scene action sheets and the board references switch read and call, filled from the model by `of` and
// by tests with fakes. The defaults keep the free actions' receipts (the program's standard defaults); the sleeper
// paces their status polls; the clock bounds the reads of the film's production documents.
struct SceneActionServices {
    std::function<std::optional<QString>()> accountScope;
    std::function<std::optional<QString>()> selectedStoryboardID;
    std::function<std::vector<StoryboardScene>()> storyboardScenes;
    // A workspace tool for the account `scope` names.
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
    // Reloads the open storyboard.
    std::function<QCoro::Task<>()> refreshStoryboards;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<Sleeper> sleeper;
    std::shared_ptr<const Clock> bootClock;

    [[nodiscard]] static SceneActionServices of(AppModel &model);
};

// The state of the take sheet: one free action on one scene of the open storyboard, "select_scene_take" with the
// address of a take or "stop_scene_shoot" without one, run by a SceneFreeAction of its own whose receipt lies under
// "scene.free.<scope>.<thread>.<scene uid>.<action>". The account and storyboard are read when it is made; a
// confirmation sends nothing (and says nothing) once either changed or the scene left its position. Main thread.
class SceneTakeAction final : public QObject {
    Q_OBJECT

public:
    SceneTakeAction(SceneActionServices services, StoryboardScene scene, std::optional<QString> takeURL,
        QObject *parent = nullptr);
    ~SceneTakeAction() override;

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] const std::optional<QString> &takeURL() const { return m_takeURL; }
    [[nodiscard]] QString action() const { return takeSheetAction(m_takeURL); }
    [[nodiscard]] SceneFreeAction &operation() const { return *m_operation; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    // The sheet's own message, else the action's.
    [[nodiscard]] std::optional<QString> shownError() const;
    // While true the sheet is not closed.
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool canConfirm() const;
    [[nodiscard]] bool canClose() const { return !busy(); }

    QCoro::Task<> confirm();
    // Before the sheet goes: after a completed run the receipt is taken, so that a later sheet asks afresh.
    void close();

Q_SIGNALS:
    void changed();

private:
    void setSubmitting(bool submitting);
    void setFailure(QString failure);
    [[nodiscard]] WorkspaceToolCaller toolCaller(QString scope, bool guardStoryboard);

    SceneActionServices m_services;
    StoryboardScene m_scene;
    std::optional<QString> m_takeURL;
    SceneFreeAction *m_operation = nullptr;
    std::optional<QString> m_failure;
    std::optional<QString> m_thread;
    std::optional<QString> m_scope;
    std::optional<QString> m_project;
    bool m_submitting = false;
};

// The state of the switch that sends scene storyboards to the video engine, for one storyboard: the film setting
// "scene_board_references" read from the "project_settings" document of the film's thread, and changed through the
// free action "update_project_settings" (receipt part "film"), the value shown only as read back afterwards. Reads
// are keyed by the account and the storyboard: a new key cancels the read under way, whose answer then sets nothing.
// Main thread.
class SceneBoardReferences final : public QObject {
    Q_OBJECT

public:
    SceneBoardReferences(SceneActionServices services, QString storyboardID, QObject *parent = nullptr);
    ~SceneBoardReferences() override;

    [[nodiscard]] const QString &storyboardID() const { return m_storyboardID; }
    [[nodiscard]] SceneFreeAction &operation() const { return *m_operation; }
    [[nodiscard]] const std::optional<bool> &enabled() const { return m_enabled; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] std::optional<QString> shownError() const;
    // A read failed and none runs: "Retry" reads again.
    [[nodiscard]] bool canRetry() const { return m_failure && !m_loading; }
    // The key the read in force was started for: "<account scope or empty>/<storyboard id>".
    [[nodiscard]] QString readKey() const;

    // The account or the storyboard may have changed: a read starts when the key is new.
    void inputsChanged();
    // Reads again whatever the key (the first showing and "Retry").
    void reload();
    QCoro::Task<> load(CancellationToken cancellation = {});
    QCoro::Task<> set(bool value);
    // The switch turned: the change runs on its own.
    void request(bool value);

Q_SIGNALS:
    void changed();

private:
    void startRead(bool always);
    void setLoading(bool loading);

    SceneActionServices m_services;
    QString m_storyboardID;
    SceneFreeAction *m_operation = nullptr;
    std::optional<bool> m_enabled;
    std::optional<QString> m_thread;
    std::optional<QString> m_failure;
    bool m_loading = false;
    KeyedTaskSlot<QString> m_readTask;
};

// The state of the reference sheet for one scene and one action: a reference made from the scene's frame (the
// workspace tool "create_reference", one op_id for the sheet's every try), a moment of its clip as a reference
// ("grab_video_reference"), its frame pinned into the film's linked world ("film_board_entity_save") or a video
// address added to its references ("set_scene_reference_videos", the existing ones sent back as read). The free
// actions run through a SceneFreeAction of its own, receipts under "scene.free.<scope>.<thread>.<scene uid>.<action>".
// What Save needs is read once by load(); Save sends nothing (and says nothing) once the account, the storyboard,
// the scene's position or its media changed. Main thread.
class SceneReferenceAction final : public QObject {
    Q_OBJECT

public:
    SceneReferenceAction(SceneActionServices services, StoryboardScene scene, QString action, QObject *parent = nullptr);
    ~SceneReferenceAction() override;

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] const QString &action() const { return m_action; }
    [[nodiscard]] std::optional<SceneReferenceMode> mode() const { return sceneReferenceMode(m_action); }
    [[nodiscard]] SceneFreeAction &operation() const { return *m_operation; }
    [[nodiscard]] bool supported() const { return m_supported; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] std::optional<QString> shownError() const;
    [[nodiscard]] const QStringList &entityKinds() const { return m_entityKinds; }
    [[nodiscard]] const std::optional<QString> &worldID() const { return m_worldID; }
    [[nodiscard]] const std::optional<JSONValue::Array> &existingVideos() const { return m_existingVideos; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] const QString &requestID() const { return m_requestID; }
    [[nodiscard]] bool frameSaved() const { return m_frameSaved; }
    [[nodiscard]] bool savingFrame() const { return m_savingFrame; }
    // Saving (the direct call or the action) is under way: the sheet is not closed.
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool saved() const;
    [[nodiscard]] bool pending() const;

    // What the person fills in.
    QString name;
    QString entityKind;
    double timestamp = 0;
    QString source;

    [[nodiscard]] bool canSave() const;

    QCoro::Task<> load(CancellationToken cancellation = {});
    QCoro::Task<> save();
    // Before the sheet goes: after a completed free action its receipt is taken.
    void close();

Q_SIGNALS:
    void changed();

private:
    void setError(QString error);
    [[nodiscard]] WorkspaceToolCaller toolCaller(QString scope);
    QCoro::Task<> saveFrame(QString projectID, QString frameURL);

    SceneActionServices m_services;
    StoryboardScene m_scene;
    QString m_action;
    SceneFreeAction *m_operation = nullptr;
    std::optional<QString> m_thread;
    std::optional<QString> m_scope;
    std::optional<QString> m_projectID;
    std::optional<JSONValue::Array> m_existingVideos;
    std::optional<QString> m_error;
    bool m_supported = false;
    std::optional<QString> m_worldID;
    bool m_frameSaved = false;
    bool m_savingFrame = false;
    QString m_requestID;
    QStringList m_entityKinds;
};

} // namespace tessary
