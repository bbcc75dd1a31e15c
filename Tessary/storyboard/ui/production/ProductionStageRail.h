#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/storyboard/ui/production/ProductionStages.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace tessary {

// One tab of the stage rail: a round icon in the state's colour (a checkmark once done), the stage's label, and a
// short connector to the next tab. The active stage sits on a faint coral capsule with its label in the primary
// colour. A locked tab is disabled and says why in its tooltip.
class StageTab final : public QAbstractButton {
    Q_OBJECT

public:
    StageTab(WorkspaceStageConfiguration stage, QWidget *parent = nullptr);

    // `label` and `help` as shown (looked up by the caller); `last`: no connector after it.
    void setLook(StageState state, bool active, bool last, const QString &label, const QString &help);

    [[nodiscard]] const WorkspaceStageConfiguration &stage() const { return m_stage; }
    [[nodiscard]] StageState state() const { return m_state; }
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool isLast() const { return m_last; }
    // The colour of its icon, and of its connector (none for the last tab).
    [[nodiscard]] QColor stateColor() const;
    [[nodiscard]] std::optional<QColor> connectorColor() const;
    // The symbol drawn in its icon.
    [[nodiscard]] QString iconSymbol() const;

    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int kHeight = 36;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkspaceStageConfiguration m_stage;
    StageState m_state = StageState::locked;
    bool m_active = false;
    bool m_last = false;
};

// The stage rail: one tab per stage in a row, 6 px apart, on the bar's ground with a faint line under it. A press on
// a tab that is not locked asks for its stage.
class ProductionStageRail final : public QWidget {
    Q_OBJECT

public:
    explicit ProductionStageRail(QWidget *parent = nullptr);

    struct Tab {
        WorkspaceStageConfiguration stage;
        StageState state = StageState::locked;
        QString label;
        QString help;
    };
    // Tabs are kept by stage id: a new list of the same ids restyles them in place.
    void setTabs(const std::vector<Tab> &tabs, const QString &activeStage);
    void setSelect(std::function<void(const QString &stage)> select) { m_select = std::move(select); }

    [[nodiscard]] StageTab *tab(const QString &stage) const;
    [[nodiscard]] const std::vector<StageTab *> &tabs() const { return m_tabs; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    std::vector<StageTab *> m_tabs;
    std::function<void(const QString &stage)> m_select;
};

} // namespace tessary
