// Sending trims and narration back to the film the project was opened from, and settling clashes with it.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"

namespace tessary::editlab {

// Replaces both sets of clashes; empty ones mean there is nothing left to settle.
void EditLabDocument::setFilmConflicts(const CutConflicts &cuts, const QMap<QString, double> &narration)
{
    m_cutConflicts = cuts;
    m_narrationConflicts = narration;
    emit filmSyncChanged();
}

// Worked out anew on each call, so it follows the present recipe, placements and media lengths.
EditStudioFilm::NarrationPlan EditLabDocument::narrationPlan() const
{
    return EditStudioFilm::narrationPlan(m_recipe, m_placements, mediaLengths());
}

// Sends the trims first, then the narration moves, and records in the recipe what the film took. A
// second call during a send returns at once.
QCoro::Task<> EditLabDocument::sendCutsToFilm()
{
    if (!m_sendCuts || m_sendingCuts)
        co_return;
    // What this send carries is fixed now; edits made meanwhile are sent next time.
    const QList<EditStudioFilm::SceneCuts> cuts = EditStudioFilm::sceneCuts(m_recipe, m_sourceDurations);
    const EditStudioFilm::NarrationPlan plan = narrationPlan();
    // The callbacks are copied because the document may be destroyed during the first wait, and
    // the narration is still sent after it.
    const SendCuts sendCuts = m_sendCuts;
    const SendNarration sendNarration = m_sendNarration;
    m_sendingCuts = true;
    m_cutsStatus = QStringLiteral("Saving…");
    emit filmSyncChanged();

    QPointer<EditLabDocument> self(this);
    // Needed when the document is gone after the waits and its members can no longer be read.
    const QString projectFile = m_recipePath;
    QCoro::Task<qint64> savingCuts = sendCuts(cuts);
    const qint64 saved = co_await std::move(savingCuts);
    qint64 moved = 0;
    // With no moves planned, both counts are 0 and the narration counts as fully moved. With moves
    // but no callback, moved stays 0 and it does not.
    if (!plan.moves.isEmpty() && sendNarration) {
        QCoro::Task<qint64> movingNarration = sendNarration(plan.moves);
        moved = co_await std::move(movingNarration);
    }
    const bool allSaved = saved == cuts.size();
    const bool allMoved = moved == plan.moves.size();
    if (!self) {
        // The project was let go during the send (its last edits were saved then): what the film now holds goes
        // into its file, so the next send does not take the film for changed elsewhere.
        if (!projectFile.isEmpty()) {
            try {
                EditRecipe stored = EditRecipe::readProjectFile(projectFile);
                EditStudioFilm::recordSend(stored, cuts, allSaved, plan.moves, allMoved);
                stored.writeProjectFile(projectFile);
            } catch (const EditRecipeError &) {
                // A project file that cannot be read or written keeps what it had.
            }
        }
        co_return;
    }
    m_sendingCuts = false;

    // Starts from the recipe as it is now, not as it was when the send began, so edits made during
    // the waits are kept.
    EditRecipe recorded = m_recipe;
    EditStudioFilm::recordSend(recorded, cuts, allSaved, plan.moves, allMoved);
    // Clashes are dropped only if everything of their kind arrived; 3 of 4 scenes saved leaves
    // them standing.
    if (allSaved)
        m_cutConflicts.clear();
    if (allMoved)
        m_narrationConflicts.clear();
    // What the film holds is a record, not an edit: no undo step and no preview rebuild.
    if (!(recorded == m_recipe))
        replaceRecipe(std::move(recorded), true);
    // replaceRecipe only swaps and notifies, so the save has to be asked for here.
    scheduleSave();

    QStringList parts;
    parts.append(allSaved ? EditLabTexts::format(QStringLiteral("Trims saved to the film · %lld scenes"), {saved})
                          : EditLabTexts::format(QStringLiteral("Scenes saved: %lld of %lld"),
                                                 {saved, qint64(cuts.size())}));
    if (!plan.moves.isEmpty()) {
        parts.append(allMoved ? EditLabTexts::format(QStringLiteral("narration moved in %lld scenes"), {moved})
                              : EditLabTexts::format(QStringLiteral("Narration moved in scenes: %lld of %lld"),
                                                     {moved, qint64(plan.moves.size())}));
    }
    for (const qint64 number : plan.outside) {
        parts.append(EditLabTexts::format(
            QStringLiteral("The narration of scene %lld is outside its scene and was not sent to the film."),
            {number}));
    }
    for (const qint64 number : plan.afterClip) {
        parts.append(EditLabTexts::format(QStringLiteral("The narration of scene %lld comes after another clip "
                                                         "placed inside the scene and was not sent to the film."),
                                          {number}));
    }
    m_cutsStatus = parts.join(QStringLiteral(" \u00B7 "));
    emit filmSyncChanged();
}

// Reports are taken only while a send runs, so a late one cannot overwrite the final status.
void EditLabDocument::syncProgressText(qint64 index, qint64 total, bool narration)
{
    if (total <= 0 || !m_sendingCuts)
        return;
    m_cutsStatus = EditLabTexts::format(narration ? QStringLiteral("Moving narration: scene %lld of %lld…")
                                                  : QStringLiteral("Saving trims: scene %lld of %lld…"),
                                        {index, total});
    emit filmSyncChanged();
}

// Cuts go first: their commit refreshes the placements, from which the narration step then reads
// where the scenes start.
void EditLabDocument::takeFilmVersion()
{
    if (!m_cutConflicts.isEmpty()) {
        const CutConflicts conflicts = m_cutConflicts;
        edit([&](EditRecipe &recipe) { EditStudioFilm::takeFilmCuts(recipe, conflicts); });
        m_cutConflicts.clear();
        emit filmSyncChanged();
    }
    takeFilmNarration();
}

void EditLabDocument::takeFilmNarration()
{
    if (m_narrationConflicts.isEmpty())
        return;
    QMap<QString, double> sceneStarts;
    for (qsizetype i = 0; i < m_recipe.segments.size() && i < m_placements.size(); ++i) {
        const std::optional<QString> &scene = m_recipe.segments.at(i).scene;
        // A scene may be cut into several clips, and the first one gives its start: with clips at
        // 0 and 12 the scene starts at 0. Clips without a scene are passed over.
        if (scene && !sceneStarts.contains(*scene))
            sceneStarts.insert(*scene, m_placements.at(i).start);
    }
    const QMap<QString, double> conflicts = m_narrationConflicts;
    edit([&](EditRecipe &recipe) { EditStudioFilm::takeFilmNarration(recipe, conflicts, sceneStarts); });
    m_narrationConflicts.clear();
    emit filmSyncChanged();
}

// Settles cuts and narration in one edit, so a single undo takes back both.
void EditLabDocument::keepMyVersion()
{
    const CutConflicts cuts = m_cutConflicts;
    const QMap<QString, double> narration = m_narrationConflicts;
    edit([&](EditRecipe &recipe) { EditStudioFilm::keepMyVersion(recipe, cuts, narration); });
    m_cutConflicts.clear();
    m_narrationConflicts.clear();
    emit filmSyncChanged();
}

} // namespace tessary::editlab
