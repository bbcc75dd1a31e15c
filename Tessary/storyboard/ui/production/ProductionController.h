#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/production/ProductionRules.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;

// What the refresh rules read of the model, cheaply and often: whether work is in progress and which storyboard and
// scene are selected.
struct ProductionRefreshReading {
    bool activeWork = false;
    std::optional<QString> storyboardID;
    std::optional<QString> sceneID;
};

// What the production view asks of the model. The program's are made from the model (`of`); tests fill their own.
struct ProductionServices {
    // What the model holds now.
    std::function<ProductionInputs()> inputs;
    // The refresh rules' part of it. Empty: read from `inputs`.
    std::function<ProductionRefreshReading()> refreshReading;
    // The film's engine settings.
    std::function<QCoro::Task<>(QString storyboardID)> loadProjectSettings;
    // Prices the open storyboard's scenes for one medium.
    std::function<QCoro::Task<>(StoryboardMediaType kind, CancellationToken token)> refreshPricing;
    // Loads a storyboard (not quietly from here), the project list, and both (the refresh of the open storyboard).
    std::function<QCoro::Task<>(QString id, std::optional<QString> selectingSceneID, bool quietly)> loadStoryboard;
    std::function<QCoro::Task<>()> loadStoryboardProjects;
    std::function<QCoro::Task<>()> refreshStoryboards;
    // One named performance event. Empty: none.
    std::function<void(const char *name)> performanceEvent;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Sleeper> sleeper;

    // The model's own operations and readings for the project `projectID`; the clock and sleeper of its
    // environment.
    [[nodiscard]] static ProductionServices of(AppModel &model, QString projectID);
};

// The production view's frame: the work it starts when shown (project settings, stage pricing, the first stage and
// the sources), its reactions to the model and its inputs, and, in the stand-alone form, the two rules that keep the
// open storyboard current (a 20 s loop while work runs and the window is not inactive; a refresh when the window
// comes back after long enough). The state it works on belongs to the view. Main thread only.
class ProductionController final : public QObject {
    Q_OBJECT

public:
    // `embeddedStage` set: the embedded form (no refresh rules, the stage given from outside).
    ProductionController(ProductionState &state, ProductionServices services, std::optional<QString> embeddedStage,
        QObject *parent = nullptr);
    ~ProductionController() override;

    [[nodiscard]] bool isEmbedded() const { return m_embeddedStage.has_value(); }
    // What the model holds now, as the view's rules read it.
    [[nodiscard]] ProductionInputs currentInputs() const { return m_services.inputs ? m_services.inputs() : ProductionInputs{}; }
    [[nodiscard]] const std::optional<QString> &embeddedStage() const { return m_embeddedStage; }
    [[nodiscard]] bool isShown() const { return m_shown; }

    // The view came on screen: notes the first showing's time, starts the tasks and, the first time, chooses the
    // stage and the sources; reactions follow from then on. Again while shown: nothing.
    void shown();
    // The view left the screen: every task is cancelled; the state stays.
    void hidden();

    // --- Reactions (each does nothing before the first showing)
    // Something the inputs are made of changed: restarts the tasks whose keys changed and takes the first snapshot
    // (once the storyboard is no longer loading).
    void inputsChanged();
    // The connected servers' information changed: the sources are repaired.
    void serverInfoChanged();
    // The embedding workspace shows another stage: the view follows; none keeps the stage.
    void setEmbeddedStage(std::optional<QString> stage);
    // The window's activity changed (the activation refresh of the stand-alone form).
    void setWindowActivity(WindowActivity activity);
    void setProductionWidth(qreal width);

    // The keys in force of the two keyed tasks (none before the first showing or while hidden).
    [[nodiscard]] const std::optional<QString> &settingsKey() const { return m_settingsTask.key(); }
    [[nodiscard]] const std::optional<QString> &pricingKey() const { return m_pricingTask.key(); }
    [[nodiscard]] bool isRefreshLoopRunning() const { return m_refreshLoop.isRunning(); }

private:
    void evaluateTasks();
    void evaluateTasks(const ProductionInputs &inputs);
    void takeFirstSnapshot(const ProductionInputs &inputs);
    [[nodiscard]] ProductionRefreshReading refreshReading() const;
    [[nodiscard]] QDateTime now() const;
    QCoro::Task<> refreshLoop(CancellationToken token);

    ProductionState &m_state;
    ProductionServices m_services;
    std::optional<QString> m_embeddedStage;
    QString m_projectID;
    bool m_shown = false;
    // Reactions run only after the first evaluation.
    bool m_reacting = false;
    // The stage the pricing key was last made for: other changes of the frame's group leave the key alone.
    QString m_pricedStage;
    KeyedTaskSlot<QString> m_settingsTask;
    KeyedTaskSlot<QString> m_pricingTask;
    KeyedTaskSlot<QString> m_refreshLoop;
    TaskSlot m_activationRefresh;
};

} // namespace tessary
