#pragma once

#include "Tessary/storyboard/ui/workspace/StoryboardWebEditorRules.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace tessary {

// The web-style editor's stage bar: one cell per production stage in a row that scrolls sideways, 64 px high on
// the editor's dark ground with a hairline under it. Stages before the current one are done (a press runs them
// again), the current one shows its number, title, progress and action button, later ones are locked; a connector
// before every cell but the first takes the colour of the stage it leads to. It keeps no state and calls nothing
// but `run`. The bar has its own dark ground in both appearances, so its texts take the dark appearance's colours.
class StoryboardWebStepper final : public QWidget {
    Q_OBJECT

public:
    using Run = std::function<void(const StoryboardStage &stage)>;

    explicit StoryboardWebStepper(QWidget *parent = nullptr);

    // Builds the cells again from the stages and the index of the stage in progress (any integer).
    void setStages(std::vector<StoryboardStage> stages, int current);
    // Called when a done cell or the current cell's action button is pressed.
    void setRun(Run run) { m_run = std::move(run); }

    [[nodiscard]] const std::vector<StoryboardStage> &stages() const { return m_stages; }
    [[nodiscard]] int current() const { return m_current; }

    // The pieces, for the views' tests.
    [[nodiscard]] QWidget *cell(int index) const;
    [[nodiscard]] StepperCellState cellState(int index) const;
    // The connector before the cell at `index`; none before the first.
    [[nodiscard]] QWidget *connector(int index) const;
    [[nodiscard]] QColor connectorColor(int index) const;
    // The current cell's action button; none when no stage is current.
    [[nodiscard]] QAbstractButton *actionButton() const { return m_actionButton; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int kHeight = 64;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void runStage(int index);

    std::vector<StoryboardStage> m_stages;
    int m_current = 0;
    Run m_run;
    QScrollArea *m_scroll;
    QWidget *m_row = nullptr;
    std::vector<QWidget *> m_cells;
    std::vector<QWidget *> m_connectors;
    QAbstractButton *m_actionButton = nullptr;
};

} // namespace tessary
