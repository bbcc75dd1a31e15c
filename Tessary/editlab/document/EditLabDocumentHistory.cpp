// The edit transaction: live changes of gestures, commits with coalescing, undo and redo, and the tail every commit
// runs (undo flags, selection, placements, the preview, the save).

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/platform/async/Sleeper.h"

namespace tessary::editlab {

void EditLabDocument::edit(const std::optional<QString> &key, const Change &change)
{
    EditRecipe changed = m_recipe;
    change(changed);
    if (changed == m_recipe)
        return;
    // A gesture left open (its view went away without ending it) is closed by the next change after the idle limit.
    if (m_inGesture && m_lastGestureEdit && now() - *m_lastGestureEdit > kCoalescingWindow)
        endGesture();
    if (m_inGesture) {
        commitLive(std::move(changed));
        return;
    }
    commit(key, std::move(changed));
}

void EditLabDocument::commitLive(EditRecipe changed)
{
    m_lastGestureEdit = now();
    replaceRecipe(std::move(changed), !m_gestureQuiet);
    if (m_gestureQuiet) {
        // A built timeline whose plan cannot take the recipe lags it: rebuild at once rather than show another film.
        if (m_preview->adoptPlan(m_recipe))
            m_preview->redrawPausedFrame();
        else if (m_hasPreviewTimeline)
            scheduleRebuild(true);
        m_canvasLive->advance();
    } else {
        refreshPlacements();
    }
}

void EditLabDocument::commit(const std::optional<QString> &key, EditRecipe changed)
{
    const auto time = now();
    const bool coalesces = key && m_lastCoalesceKey && *key == *m_lastCoalesceKey && m_lastEditAt
        && time - *m_lastEditAt <= kCoalescingWindow;
    if (!coalesces)
        pushHistory(m_recipe);
    m_lastCoalesceKey = key;
    m_lastEditAt = time;
    m_future.clear();
    EditRecipe old = m_recipe;
    replaceRecipe(std::move(changed), true);
    didChangeRecipe(old, false);
}

void EditLabDocument::beginGesture(bool quiet)
{
    if (m_inGesture)
        return;
    m_lastGestureEdit = now();
    m_gestureStart = m_recipe;
    m_gestureQuiet = quiet;
    m_inGesture = true;
}

void EditLabDocument::endGesture()
{
    if (!m_inGesture)
        return;
    m_inGesture = false;
    std::optional<EditRecipe> start = std::exchange(m_gestureStart, std::nullopt);
    if (!start)
        return;
    if (*start == m_recipe) {
        // A quiet gesture that came back to its start published nothing; nothing is left to tell.
        return;
    }
    // The views held back during a quiet gesture learn of the whole gesture now.
    if (m_gestureQuiet)
        emit recipeChanged();
    pushHistory(*start);
    m_future.clear();
    m_lastCoalesceKey.reset();
    didChangeRecipe(*start, true);
}

void EditLabDocument::undo()
{
    stepHistory(m_history, m_future);
}

void EditLabDocument::redo()
{
    stepHistory(m_future, m_history);
}

void EditLabDocument::stepHistory(QList<EditRecipe> &source, QList<EditRecipe> &target)
{
    if (source.isEmpty())
        return;
    EditRecipe entry = source.takeLast();
    target.append(m_recipe);
    EditRecipe old = m_recipe;
    replaceRecipe(std::move(entry), !(m_inGesture && m_gestureQuiet));
    m_lastCoalesceKey.reset();
    didChangeRecipe(old, false);
}

void EditLabDocument::pushHistory(EditRecipe recipe)
{
    m_history.append(std::move(recipe));
    while (m_history.size() > kHistoryCapacity)
        m_history.removeFirst();
}

void EditLabDocument::replaceRecipe(EditRecipe recipe, bool notify)
{
    m_recipe = std::move(recipe);
    if (notify)
        emit recipeChanged();
}

void EditLabDocument::refreshUndoFlags()
{
    const bool canUndo = !m_history.isEmpty();
    const bool canRedo = !m_future.isEmpty();
    if (canUndo == m_canUndo && canRedo == m_canRedo)
        return;
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    emit historyChanged();
}

void EditLabDocument::didChangeRecipe(const EditRecipe &old, bool immediately)
{
    refreshUndoFlags();
    clampSelection();
    refreshPlacements();
    // Only per-frame parts changed: the live plan takes them and the timeline, player and mix stay.
    if (old.timelineSkeleton() == m_recipe.timelineSkeleton()) {
        if (m_preview->adoptPlan(m_recipe)) {
            m_preview->redrawPausedFrame();
            scheduleSave();
            return;
        }
        // The timeline is the same, yet the built one does not take the recipe: it lags, and waiting would leave the
        // preview showing another film.
        if (m_hasPreviewTimeline)
            immediately = true;
    }
    scheduleRebuild(immediately);
    scheduleSave();
}

} // namespace tessary::editlab
