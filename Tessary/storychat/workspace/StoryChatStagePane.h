#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tessary {

class StepSummaryBar;
class StoryboardProductionView;
class StoryChatWorkspaceState;

// What the middle of the film screen shows.
enum class StoryChatPaneContent {
    // The world board of the open film.
    filmBoard,
    // The production step of the stage (the film's storyboard is the one loaded).
    production,
    // The Idea stage: its summary bar over the conversation.
    idea,
    // A film being opened.
    opening,
    // The conversation alone (no film: a new film's conversation, or the empty screen).
    conversation,
};

// The content for a stage: the opening while a film is being opened; the board on its stage; with a film, the
// production step once its storyboard is loaded (the Idea stage until then) and the Idea stage on its own stage;
// without one, the conversation.
[[nodiscard]] StoryChatPaneContent stagePaneContent(StoryChatStage stage, bool filmSelected, bool storyboardLoaded,
    bool opening);
// The production view's own step for a stage ("script", "cast", "references", "frames", "videos", "export"); none for
// the Idea stage and the board, which never reach it.
[[nodiscard]] std::optional<QString> embeddedProductionStep(StoryChatStage stage);
// The film's target length in whole seconds: "target_duration" of the idea's project as a number, or a text that reads
// wholly as one, above 0 (fraction dropped, capped at a day); none otherwise.
[[nodiscard]] std::optional<qint64> ideaTargetSeconds(const JSONValue::Object &project);
// The Idea stage's bar: "Idea", its subtitle, the Scenes field (the count, or "…" while unknown), the Target field
// ("1:35") when there is one, and "Open scenes →" (disabled without scenes or while busy; a secondary action once every
// scene is shot, else the primary one).
[[nodiscard]] StepSummaryBarModel ideaSummaryBarModel(std::optional<qint64> sceneCount,
    std::optional<qint64> targetSeconds, bool busy, bool everythingShot, std::function<void()> openScenes);

// The Shoot all the workspace lends the production view's step bar: none without a film, without a script, or when the
// film has no director yet and the one shown is not offered by the service; else "Shoot all" with the remaining price
// ("· 120 cr"), the run's block reason or the default hint as its hint, disabled by a block reason, without a director
// or without an open thread, busy while the price is asked or the run starts, running the workspace's Shoot all.
[[nodiscard]] std::optional<StepSummaryBarModel::Action> shootAllAction(StoryChatWorkspaceState &state);

// The middle of the film screen around its conversation area (the conversation or the opening of a film, the screen's
// own): the Idea stage's bar over that area, or instead of it the embedded production view of the stage (made again
// for each film) or the film's world board, as stagePaneContent chooses. A board is made by `makeBoard` (the shell's);
// none: the board stage shows the Idea stage.
class StoryChatStagePane final : public QWidget {
    Q_OBJECT

public:
    using BoardFactory = std::function<QWidget *(const QString &storyboardID, QWidget *parent)>;

    StoryChatStagePane(StoryChatWorkspaceState &state, QWidget *conversation, BoardFactory makeBoard,
        QWidget *parent = nullptr);
    ~StoryChatStagePane() override;

    [[nodiscard]] StoryChatPaneContent content() const { return m_content; }
    [[nodiscard]] StepSummaryBar *ideaBar() const { return m_ideaBar; }
    // The embedded production view while it shows (none before the first production stage of a film).
    [[nodiscard]] StoryboardProductionView *productionView() const;
    [[nodiscard]] QWidget *board() const { return m_board; }

private:
    void scheduleRefresh();
    void refresh();
    [[nodiscard]] bool storyboardLoaded() const;

    QPointer<StoryChatWorkspaceState> m_state;
    BoardFactory m_makeBoard;
    QVBoxLayout *m_column;
    QWidget *m_ideaArea;
    StepSummaryBar *m_ideaBar;
    QPointer<QWidget> m_conversation;
    QPointer<StoryboardProductionView> m_production;
    QString m_productionThread;
    QPointer<QWidget> m_board;
    QString m_boardStoryboard;
    StoryChatPaneContent m_content = StoryChatPaneContent::conversation;
    QueuedRefresh m_queuedRefresh{this, [this] { refresh(); }};
};

} // namespace tessary
