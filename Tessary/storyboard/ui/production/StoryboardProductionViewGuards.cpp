// The production view's guards of the open scene (the script step's and the Video step's) and their discard
// questions.

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"

#include <QMessageBox>
#include <QPushButton>

namespace tessary {

// Wires the script step to the guard state in both directions. A row action changes m_state, the
// state's changed signal runs syncScriptGuard, and that opens or closes the editor; dirtyChanged
// goes the other way and records whether the editor holds unsaved work. The callbacks hold a
// QPointer because the step keeps them and may call them once the view is gone.
void StoryboardProductionView::followScriptStep()
{
    // Every switch of the open scene goes through the guard, which asks before unsaved edits are dropped.
    const QPointer<StoryboardProductionView> self(this);
    ScriptStepScenes::RowActions actions;
    actions.request = [self](std::optional<QString> target) {
        if (self)
            self->m_state->setGuards(requestScriptScene(self->m_state->guards(), target));
    };
    // The guard is updated first, then the step is closed directly. A step opened without the
    // guard leaves openScriptScene empty before and after, so syncScriptGuard would see no change
    // and leave the editor open.
    actions.close = [self] {
        if (!self)
            return;
        self->m_state->setGuards(closeScriptScene(self->m_state->guards()));
        if (self->m_scriptStep)
            self->m_scriptStep->closeScene();
    };
    actions.move = [self](const StoryboardScene &scene, bool up) {
        StoryboardEditing *editing = self && self->m_model ? StoryboardEditing::of(*self->m_model) : nullptr;
        if (!editing)
            return;
        // The coroutine lambda captures nothing and takes all it needs as by-value parameters.
        // Parameters are copied into the coroutine frame, while captures would die with this
        // temporary lambda at the first suspension.
        [](QPointer<StoryboardEditing> held, StoryboardScene moved, bool earlier) -> QCoro::Task<> {
            if (held)
                co_await held->moveScene(std::move(moved), earlier);
        }(QPointer<StoryboardEditing>(editing), scene, up);
    };
    // An insertion is stored as "after a scene", so the row index is turned into its predecessor.
    // The scene list is read when the row asks, not when the actions are built, so the index is
    // matched against the current order.
    actions.insertBefore = [self](qsizetype index) {
        const StoryboardProjects *projects = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
        if (!projects)
            return;
        SceneInsertion insertion;
        insertion.after = insertBeforePredecessor(projects->storyboardScenes(), index);
        self->m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
    };
    actions.insertAfter = [self](const StoryboardScene &scene) {
        if (!self)
            return;
        SceneInsertion insertion;
        insertion.after = scene;
        self->m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
    };
    // Nothing is deleted here: the scene is put into the batches state as the one whose deletion
    // is in question.
    actions.remove = [self](const StoryboardScene &scene) {
        if (self)
            self->m_state->editBatches([&scene](ProductionState::Batches &batches) { batches.deletingCardScene = scene; });
    };
    // Without a model or projects both flags keep the defaults of RowActions.
    if (const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        actions.canInsert = projects->storyboardHasTool(QStringLiteral("insertScene"), QStringLiteral("insert_scene"));
        actions.canDelete = projects->storyboardHasTool(QStringLiteral("deleteScene"), QStringLiteral("delete_scene"));
    }
    m_scriptStep->setRowActions(std::move(actions));
    // The guards are copied, changed in one field and set back whole, so a waiting switch and the
    // open scene survive a change of the dirty flag.
    connect(m_scriptStep, &ScriptStepScenes::dirtyChanged, this, [this](bool dirty) {
        ProductionState::Guards guards = m_state->guards();
        guards.scriptDirty = dirty;
        m_state->setGuards(std::move(guards));
    });
    connect(m_state, &ProductionState::changed, m_scriptStep, [this](ProductionState::Aspect aspect) {
        if (aspect == ProductionState::Aspect::guards)
            syncScriptGuard();
    });
}

// Brings the editor and the discard question in line with the guards. It runs on each guards
// change, including those that the editor's own dirtyChanged causes.
void StoryboardProductionView::syncScriptGuard()
{
    if (!m_scriptStep)
        return;
    const ProductionState::Guards &guards = m_state->guards();
    // Only a change of the guard's open scene moves the editor (the step may have been opened directly).
    if (guards.openScriptScene != m_guardedScene) {
        // Recorded before the editor moves: if opening or closing the scene changes the dirty
        // flag, the nested call finds the scene already noted and does not move the editor again.
        m_guardedScene = guards.openScriptScene;
        if (guards.openScriptScene)
            m_scriptStep->openScene(*guards.openScriptScene);
        else
            m_scriptStep->closeScene();
    }
    // Runs even when the open scene is unchanged, since a waiting switch leaves openScriptScene as
    // it is until the question is answered.
    followDiscardQuestion(m_scriptQuestion, &ProductionState::Guards::scriptSwitch, "scriptDiscardQuestion", [this](bool discard) {
        const ProductionState::Guards now = m_state->guards();
        m_state->setGuards(discard ? discardScriptEdits(now) : keepScriptEdits(now));
    });
}

// The Video step's counterpart of syncScriptGuard. Keeping the edits changes the guards alone;
// discarding them may also yield a scene to scroll to.
void StoryboardProductionView::syncVideoGuard()
{
    followDiscardQuestion(m_videoQuestion, &ProductionState::Guards::videoSwitch, "videoDiscardQuestion", [this](bool discard) {
        const ProductionState::Guards now = m_state->guards();
        if (!discard) {
            m_state->setGuards(keepVideoEdits(now));
            return;
        }
        const DiscardedVideoEdits discarded = discardVideoEdits(now);
        m_state->setGuards(discarded.guards);
        // The list scrolls to the scene that opens in place of the discarded one.
        if (discarded.scrollRequest && m_sceneList) {
            // The card is registered with the scroll area before the request enters the state, so
            // whoever reacts to the request can already find it. If the list has no card for the
            // scene, the request is still made.
            if (CompactSceneCard *card = m_sceneList->card(*discarded.scrollRequest))
                m_stageScroll->setElement(*discarded.scrollRequest, card);
            m_state->editStage([&](ProductionState::Stage &stage) { stage.scrollRequest = discarded.scrollRequest; });
        }
    });
}

// Keeps one message box in step with one optional switch, chosen by the member pointer, so the
// script and Video guards share the code. Example: while the box for switch A is open, switch B
// replaces A. The old box is rejected, its handler finds B waiting instead of A and answers
// nothing, and a new box opens for B.
void StoryboardProductionView::followDiscardQuestion(DiscardQuestion &question,
    std::optional<ScriptSwitch> ProductionState::Guards::*field, const char *name, std::function<void(bool discard)> answer)
{
    const std::optional<ScriptSwitch> &pending = m_state->guards().*field;
    // The question while a switch waits; any answer or dismissal takes the switch away.
    if (pending && (!question.box || question.asked != pending->id)) {
        if (question.box)
            question.box->reject();
        auto *box = new QMessageBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setWindowTitle(text("Discard changes?"));
        box->setText(text("Discard changes?"));
        box->setInformativeText(text("The scene has edits that are not saved."));
        QPushButton *discard = box->addButton(text("Discard changes"), QMessageBox::DestructiveRole);
        QPushButton *keep = box->addButton(text("Keep editing"), QMessageBox::RejectRole);
        // Escape or closing the box counts as keeping the edits, and Enter does not discard by
        // default.
        box->setEscapeButton(keep);
        box->setDefaultButton(keep);
        // Copied, because pending refers into the state, which may hold another switch by the time
        // the box finishes.
        const QUuid asked = pending->id;
        const QPointer<StoryboardProductionView> self(this);
        connect(box, &QMessageBox::finished, this, [self, box, discard, asked, field, answer = std::move(answer)] {
            // Only the answer to the switch still waiting counts.
            if (!self)
                return;
            const std::optional<ScriptSwitch> &now = self->m_state->guards().*field;
            if (now && now->id == asked)
                answer(box->clickedButton() == discard);
        });
        // Stored before the box opens, so a further sync for the same switch finds it and opens no
        // second one. open() returns at once; the answer comes through finished.
        question.box = box;
        question.asked = asked;
        box->open();
    } else if (!pending && question.box) {
        // The switch went away by itself or through the answer just given. The pointer is cleared
        // first, because reject() emits finished; that handler then finds no waiting switch and
        // gives no answer.
        QMessageBox *open = question.box;
        question.box = nullptr;
        open->reject();
    }
}

} // namespace tessary
