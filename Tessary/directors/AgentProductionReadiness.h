#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/ui/Popover.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <vector>


namespace tessary {

class AccountScopeWatch;
class AppModel;
class DirectorPlanState;
class FirstThatFits;
class FlowLayout;

// One mark of the scene pipeline: a rounded bar in its state's colour, dashed when the scene is out of the film,
// outlined in coral for the next scene. Clicking it opens the scene.
class PipelineMark final : public QPushButton {
    Q_OBJECT

public:
    PipelineMark(QColor fill, bool outOfFilm, bool next, QWidget *parent = nullptr);

    [[nodiscard]] bool isNext() const { return m_next; }
    [[nodiscard]] QSize sizeHint() const override { return {12, 22}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {2, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    bool m_outOfFilm = false;
    bool m_next = false;
};

// A capsule button of the plan's header (the scene counter, the ceiling chip, the "Open scene" pill).
class PlanCapsuleButton final : public QPushButton {
    Q_OBJECT

public:
    PlanCapsuleButton(qreal fillOpacity, int height, QWidget *parent = nullptr);
    // The pill's violet outline.
    void setStroke(QColor stroke) { m_stroke = stroke; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fillOpacity;
    int m_height;
    QColor m_stroke;
};

// The film's "Director's plan" card in the production view: who directs the film, what is left and how long it
// takes, the director's ceiling (changed through a confirmation), the estimate tiles and every scene's pipeline mark.
// Reloads whenever the account, the film or a director changes; marks and the pill open their scene.
class AgentProductionReadiness final : public QWidget {
    Q_OBJECT

public:
    using OpenScene = std::function<void(const StoryboardScene &scene)>;
    // Makes the switch that sends the film's scene storyboards to the video engine; its owner builds later than this
    // panel, so the program installs it (none: the panel shows no switch).
    using BoardReferencesControl = std::function<QWidget *(AppModel &model, const QString &projectID, QWidget *parent)>;
    static void setBoardReferencesControl(BoardReferencesControl make);
    [[nodiscard]] static bool hasBoardReferencesControl();

    AgentProductionReadiness(AppModel &model, QString projectID, OpenScene openScene, QWidget *parent = nullptr);
    // Over given plan state (tests); the panel takes it.
    AgentProductionReadiness(AppModel &model, DirectorPlanState *state, OpenScene openScene, QWidget *parent = nullptr);
    ~AgentProductionReadiness() override;

    [[nodiscard]] DirectorPlanState &state() const { return *m_state; }
    [[nodiscard]] FirstThatFits *header() const { return m_header; }
    [[nodiscard]] QWidget *details() const { return m_details; }
    [[nodiscard]] QWidget *boardReferencesSlot() const { return m_boardReferencesSlot; }
    [[nodiscard]] QLabel *failureLine() const { return m_failure; }
    [[nodiscard]] std::vector<PipelineMark *> marks() const;
    [[nodiscard]] QLabel *statusSentence() const { return m_sentence; }
    [[nodiscard]] QPushButton *openScenePill() const { return m_pill; }
    [[nodiscard]] QWidget *legend() const { return m_legend; }
    [[nodiscard]] QWidget *tiles() const { return m_tiles; }
    // The arrangement on screen: its title, Assign button, scene counter, ceiling chip and refresh button.
    [[nodiscard]] QLabel *titleLabel() const;
    [[nodiscard]] QPushButton *assignButton() const;
    [[nodiscard]] QPushButton *sceneCounter() const;
    [[nodiscard]] QPushButton *ceilingChip() const;
    [[nodiscard]] QPushButton *refreshButton() const;
    // The ceiling popover and its parts, while open.
    [[nodiscard]] Popover *ceilingPopover() const { return m_popover; }
    [[nodiscard]] QLineEdit *ceilingField() const { return m_ceilingField; }
    [[nodiscard]] QPushButton *saveCeilingButton() const { return m_saveCeiling; }
    [[nodiscard]] QPushButton *passportButton() const { return m_passportButton; }
    [[nodiscard]] QLabel *sharedNote() const { return m_sharedNote; }
    [[nodiscard]] QLabel *copyNote() const { return m_copyNote; }
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    [[nodiscard]] QWidget *passportSheet() const { return m_passport; }

    // The header's ceiling chip and its actions, as the buttons run them.
    void openCeilingEditor();
    void confirmCeiling();
    void openPassport();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct HeaderParts;
    void build();
    QWidget *buildHeaderArrangement(bool narrow, HeaderParts &parts);
    void runTasks();
    void loadNow();
    void refresh();
    void refreshHeader(HeaderParts &parts);
    void refreshPipeline();
    void refreshDetails();
    void refreshPopover();
    [[nodiscard]] const HeaderParts &shownHeader() const;

    QPointer<AppModel> m_model;
    DirectorPlanState *m_state = nullptr;
    OpenScene m_openScene;
    AccountScopeWatch *m_scopeWatch = nullptr;
    FirstThatFits *m_header = nullptr;
    std::unique_ptr<HeaderParts> m_wide;
    std::unique_ptr<HeaderParts> m_narrow;
    QWidget *m_details = nullptr;
    QWidget *m_tiles = nullptr;
    QWidget *m_boardReferencesSlot = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_pipelineCount = nullptr;
    QWidget *m_marksRow = nullptr;
    QWidget *m_legend = nullptr;
    FlowLayout *m_legendLayout = nullptr;
    QLabel *m_sentence = nullptr;
    PlanCapsuleButton *m_pill = nullptr;
    QPointer<Popover> m_popover;
    QPointer<QLineEdit> m_ceilingField;
    QPointer<QPushButton> m_saveCeiling;
    QPointer<QPushButton> m_passportButton;
    QPointer<QLabel> m_sharedNote;
    QPointer<QLabel> m_copyNote;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QWidget> m_passport;
    TaskSlot m_manualLoad;
    TaskSlot m_assignTask;
    TaskSlot m_saveTask;
};

} // namespace tessary
