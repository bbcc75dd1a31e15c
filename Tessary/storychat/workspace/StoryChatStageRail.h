#pragma once

#include "Tessary/storychat/workspace/StoryChatStageProgress.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tessary {

class StoryChatWorkspaceState;

// One row of the stage rail: the stage's symbol with its progress dot, its title and its count (only the symbol
// with its dot, centred, when the rail is compact); a selected row sits on a faint highlight, a locked stage is
// dimmed. Its tool tip is the stage's help text.
class StoryChatStageRow final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 34;

    explicit StoryChatStageRow(StoryChatStage stage, QWidget *parent = nullptr);

    [[nodiscard]] StoryChatStage stage() const { return m_stage; }
    void setProgress(StageProgress progress);
    [[nodiscard]] const StageProgress &progress() const { return m_progress; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setCompact(bool compact);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    StoryChatStage m_stage;
    StageProgress m_progress;
    bool m_selected = false;
    bool m_compact = false;
};

// The eight stages of the open film as rows, each with the progress its film has made; a row opens its stage.
// Follows the open film, its stage, its idea and the storyboard the model has open.
class StoryChatStageRail final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatStageRail(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<StoryChatStageRow *> &rows() const { return m_rows; }
    void setCompact(bool compact);

private:
    void refresh();

    QPointer<StoryChatWorkspaceState> m_state;
    std::vector<StoryChatStageRow *> m_rows;
};

} // namespace tessary
