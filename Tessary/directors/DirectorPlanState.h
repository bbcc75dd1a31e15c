#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;

// Whether a scene belongs to the film: every scene but one whose "in_film" is the JSON bool false.
[[nodiscard]] bool sceneInFilm(const StoryboardScene &scene);
// The scenes that are in the film, in their order.
[[nodiscard]] std::vector<StoryboardScene> filmScenes(const std::vector<StoryboardScene> &scenes);
// The scenes whose preparation status has to be read: no video, in the film, no "prep_status" text and no
// "keyframe_as_reference" key.
[[nodiscard]] std::vector<StoryboardScene> scenesNeedingPreparation(const std::vector<StoryboardScene> &scenes);
// An estimate in minutes as the plan shows it: a finite number above 0 rounded half away from zero; none for
// anything else and beyond the 64-bit range.
[[nodiscard]] std::optional<qint64> roundedEstimate(std::optional<double> minutes);

// The state of a film's "Director's plan": its director, whether the film has one, the director's ceiling, the run's
// estimate and the preparation status of the scenes that need one, read through the workspace hub. A load writes
// only while it is current: its task not cancelled and the open storyboard still this film; `loading` always ends
// false. Main thread only.
class DirectorPlanState final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPreparationReadsAtOnce = 4;

    // What the plan reads of the program, so that tests can give their own.
    struct Inputs {
        ScopedToolCall call;
        std::function<std::optional<QString>()> accountScope;
        std::function<std::optional<QString>()> selectedStoryboardID;
        std::function<std::vector<StoryboardScene>()> storyboardScenes;
        std::function<QString()> language;
        Defaults *defaults = nullptr;
        // Announces a changed director or film assignment (the model's agent revision).
        std::function<void()> raiseAgentRevision;
    };

    DirectorPlanState(Inputs inputs, QString projectID, QObject *parent = nullptr);
    // Over the model's hub, open storyboard, account scope and defaults.
    [[nodiscard]] static Inputs modelInputs(AppModel &model);

    [[nodiscard]] const QString &projectID() const { return m_projectID; }
    [[nodiscard]] const std::optional<AccountDirector> &agent() const { return m_agent; }
    [[nodiscard]] const std::optional<bool> &assigned() const { return m_assigned; }
    [[nodiscard]] const std::optional<double> &budget() const { return m_budget; }
    [[nodiscard]] const std::optional<qint64> &eta() const { return m_eta; }
    [[nodiscard]] const std::map<QString, QString> &preparations() const { return m_preparations; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool detailsOpen() const { return m_detailsOpen; }
    [[nodiscard]] bool savingBudget() const { return m_savingBudget; }
    [[nodiscard]] bool personalCopy() const { return m_personalCopy; }
    [[nodiscard]] bool assigning() const { return m_assigning; }
    void setDetailsOpen(bool open);
    [[nodiscard]] std::vector<StoryboardScene> filmScenes() const;

    // "<scope>/<project id>/<agent revision>" and "<project id>/<id:videoStatus:hasVideo,...>": the keys of the
    // two tasks.
    [[nodiscard]] QString loadKey(qint64 agentRevision) const;
    [[nodiscard]] QString preparationsKey() const;
    // Starts the tasks whose keys changed (a new key cancels the running one); cancel() stops both.
    void runTasks(qint64 agentRevision);
    void cancelTasks();

    // Reads the film's director, assignment, estimate and ceiling (refresh button, passport closed).
    QCoro::Task<> load(CancellationToken cancellation = {});
    QCoro::Task<> loadPreparations(CancellationToken cancellation = {});
    // Saves the ceiling typed in `text` for the director as last read, through edit_agent; sends nothing unless the
    // text is an acceptable ceiling, a director is known, an account is signed in and the film is still open.
    QCoro::Task<> saveBudget(QString text);
    // Makes `director` the film's own through set_film_agent (free); nothing without an account.
    QCoro::Task<> assign(AccountDirector director);

    // scene id → status text of the scenes whose read gave one; at most four reads outstanding.
    QCoro::Task<std::map<QString, QString>> preparationStatuses(std::vector<StoryboardScene> scenes, QString storyboardID,
        QString scope);

    // The key of the details switch in the defaults.
    static const QString kDetailsOpenKey;

signals:
    void changed();

private:
    [[nodiscard]] bool isCurrent(const CancellationToken &cancellation) const;
    QCoro::Task<std::optional<QString>> preparationStatus(StoryboardScene scene, QString storyboardID, QString scope);

    Inputs m_inputs;
    QString m_projectID;
    std::optional<AccountDirector> m_agent;
    std::optional<bool> m_assigned;
    std::optional<double> m_budget;
    std::optional<qint64> m_eta;
    std::map<QString, QString> m_preparations;
    bool m_loading = false;
    std::optional<QString> m_failure;
    bool m_detailsOpen = false;
    bool m_savingBudget = false;
    bool m_personalCopy = false;
    bool m_assigning = false;
    KeyedTaskSlot<QString> m_loadTask;
    KeyedTaskSlot<QString> m_preparationsTask;
};

} // namespace tessary
