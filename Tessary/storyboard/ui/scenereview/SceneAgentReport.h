#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenereview/SceneReviewRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class SavedWork;

// What the scene agent report reads and calls, filled from the model by `of` and by tests with fakes.
struct SceneReportServices {
    std::function<std::optional<QString>()> accountScope;
    std::function<std::optional<QString>()> selectedStoryboardID;
    std::function<std::vector<MCPTool>()> workspaceTools;
    // A workspace tool for the account `scope` names.
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
    // The price of shooting the scene's clip again; throws when there is none.
    std::function<QCoro::Task<double>(StoryboardScene scene)> quoteRedo;
    // The video sources of the open film.
    std::function<std::vector<GenerationSourceOption>()> videoSources;
    std::function<void(StoryboardScene scene, GenerationSourceOption source)> redo;
    // Asks whichever screen is in front to let the person choose the film's director.
    std::function<void()> requestDirectorPicker;
    // The interface language, for numbers.
    std::function<QString()> language;
    // The account's balance now, when known.
    std::function<std::optional<double>()> balance;
    // Keeps the receipts of confirmed preparations across a quit; none: they live in the report only.
    QPointer<SavedWork> savedWork;

    [[nodiscard]] static SceneReportServices of(AppModel &model);
};

// The redo's source: the project engine's entry among the video sources; none without it, since the price the
// report shows is the project engine's.
[[nodiscard]] std::optional<GenerationSourceOption> redoSource(const std::vector<GenerationSourceOption> &sources);

// The state of one scene's agent report: the scene's full detail read from the storyboard server, the failure of
// the last read, the preparation offer with its quote and start, the price of a redo and the take chosen for the
// take sheet. Reads are keyed by the account, the open storyboard, the scene and its clip; a reply that arrives
// after the open storyboard changed is dropped without a message. The quote is keyed by the account, the open
// storyboard, the scene and whether it has a clip. Main thread only.
class SceneAgentReport final : public QObject {
    Q_OBJECT

public:
    SceneAgentReport(SceneReportServices services, StoryboardScene scene, QObject *parent = nullptr);
    ~SceneAgentReport() override;

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    // A new value of the scene (a new clip, a new position): the keyed work follows while the report is shown.
    void setScene(StoryboardScene scene);

    [[nodiscard]] const std::optional<JSONValue::Object> &details() const { return m_details; }
    [[nodiscard]] const std::optional<ReportFailure> &failure() const { return m_failure; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &selectedTake() const { return m_selectedTake; }
    [[nodiscard]] const std::optional<double> &redoPrice() const { return m_redoPrice; }
    [[nodiscard]] ScenePreparation &preparation() const { return *m_preparation; }
    [[nodiscard]] QString language() const;

    // What the report shows of the details (empty without details).
    [[nodiscard]] AgentReportModel reportModel() const;
    [[nodiscard]] std::optional<FootageRows> footage() const;
    [[nodiscard]] PreparationSection preparationSection() const;

    // The keys of the read and of the quote, as the work in force was started for.
    [[nodiscard]] QString readKey() const;
    [[nodiscard]] QString quoteKey() const;

    // The report came into sight: the read and the quote run for their keys. Left it: they are cancelled.
    void appear();
    void disappear();
    // The account, the open storyboard or the tools changed: work whose key changed starts again.
    void inputsChanged();

    // "Refresh", and the reads after a start and after the take sheet: a read of its own beside any other.
    void refresh();
    // "Choose director".
    void requestDirector();
    // "Use this take · free": the take sheet opens for the take; its close reads the report again.
    void chooseTake(const QString &url);
    void takeSheetClosed();
    // The redo button: the scene shot again on the project engine.
    void redo();
    // The confirmation's button: the start at the quote's credits, then a read.
    void confirmPreparation(double expectedCost);

    // The procedures.
    QCoro::Task<> load(CancellationToken cancellation = {});
    QCoro::Task<> quotePreparation();
    QCoro::Task<> startPreparation(double expectedCost);
    QCoro::Task<> loadRedoPrice(CancellationToken cancellation = {});

Q_SIGNALS:
    // After any change of what the report shows.
    void changed();

private:
    // The account scope and the storyboard on show the report works in; none while unknown.
    [[nodiscard]] std::optional<QString> accountScope() const;
    [[nodiscard]] std::optional<QString> selectedStoryboard() const;
    // Both of them, the place a read or a start of the report goes to.
    struct Workplace {
        QString scope;
        QString storyboard;
    };
    [[nodiscard]] std::optional<Workplace> workplace() const;
    [[nodiscard]] std::function<QCoro::Task<JSONValue::Object>(QString, JSONValue::Object)> toolCaller(QString scope) const;
    void startKeyedWork();
    void askRedoPrice();

    SceneReportServices m_services;
    StoryboardScene m_scene;
    std::optional<JSONValue::Object> m_details;
    std::optional<ReportFailure> m_failure;
    bool m_loading = false;
    int m_readsRunning = 0;
    std::optional<QString> m_selectedTake;
    std::optional<double> m_redoPrice;
    ScenePreparation *m_preparation;
    bool m_shown = false;
    KeyedTaskSlot<QString> m_readTask;
    KeyedTaskSlot<QString> m_quoteTask;
    TaskSlot m_redoPriceTask;
    CancellationSource m_lifetime;
};

} // namespace tessary
