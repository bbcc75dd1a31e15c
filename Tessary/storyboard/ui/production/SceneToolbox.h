#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>
#include <map>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace tessary {

class AppModel;
class TessaryButton;

// A scene's toolbox under its poster: the clip tool grid (one column per 170 px at least), the situational actions
// with the failure line, the "Scene operations" menu with Inputs, the note on what needs the server, and off the
// Video step the step's action row with, on the Frames step, the paid scene storyboard; the clip's and frame's version
// strips under the grid. Beside the full card's action row it keeps only the paid scene storyboard and the version
// strips (shown once there are two versions). Every button only
// reports which action it is; the production view sets the state that does the work.
class SceneToolbox final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGridColumnWidth = 170;

    struct Data {
        StoryboardScene scene;
        QString stage;
        SceneToolInputs inputs;
        PricingProgress pricing;
        // Beside the full card's action row, which offers the rest: only the paid scene storyboard (Frames step) and
        // the version strips.
        bool besideCardRow = false;
        bool operator==(const Data &) const = default;
    };
    struct Actions {
        std::function<void(SceneToolButton::Id id, const StoryboardScene &scene)> button;
        std::function<void(SceneOperation::Id id, const StoryboardScene &scene)> operation;
        // The paid scene storyboard's button for a scene (none: no button).
        std::function<QWidget *(const StoryboardScene &scene, QWidget *parent)> storyboardButton;
        // The scene's clip and frame version strips under the grid (none: no strips).
        std::function<QWidget *(const StoryboardScene &scene, QWidget *parent)> versionStrips;
    };

    SceneToolbox(AppModel *model, Data data, Actions actions, QWidget *parent = nullptr);

    // Shows `data`; returns whether anything changed.
    bool setData(Data data);
    [[nodiscard]] const Data &data() const { return m_data; }

    // The grid's, the situational and the action row's button of an action, none when it is not shown.
    [[nodiscard]] TessaryButton *gridButton(SceneToolButton::Id id) const;
    [[nodiscard]] TessaryButton *situationalButton(SceneToolButton::Id id) const;
    [[nodiscard]] TessaryButton *rowButton(SceneToolButton::Id id) const;
    [[nodiscard]] QLabel *failureLine() const { return m_failure; }
    [[nodiscard]] TessaryButton *operationsButton() const { return m_operations; }
    [[nodiscard]] QMenu *operationsMenu() const { return m_menu; }
    [[nodiscard]] TessaryButton *inputsButton() const { return m_inputs; }
    [[nodiscard]] QWidget *actionRow() const { return m_row; }
    [[nodiscard]] QWidget *storyboardButton() const { return m_storyboard; }
    [[nodiscard]] QWidget *versionStrips() const { return m_versions; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void layOutGrid();
    [[nodiscard]] TessaryButton *makeButton(const SceneToolButton &button, QWidget *parent);
    [[nodiscard]] QString text(const QString &english) const;

    QPointer<AppModel> m_model;
    Data m_data;
    Actions m_actions;
    QGridLayout *m_grid;
    int m_columns = 0;
    std::vector<std::pair<SceneToolButton::Id, TessaryButton *>> m_gridButtons;
    QVBoxLayout *m_situational;
    std::vector<std::pair<SceneToolButton::Id, TessaryButton *>> m_situationalButtons;
    QLabel *m_failure;
    TessaryButton *m_operations;
    QMenu *m_menu;
    TessaryButton *m_inputs;
    QLabel *m_note;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    std::vector<std::pair<SceneToolButton::Id, TessaryButton *>> m_rowButtons;
    QWidget *m_storyboard = nullptr;
    QVBoxLayout *m_versionSlot;
    QWidget *m_versions = nullptr;
    std::tuple<QString, std::optional<QUrl>, std::optional<QUrl>> m_versionsFor;
    QString m_storyboardFor;
};

} // namespace tessary
