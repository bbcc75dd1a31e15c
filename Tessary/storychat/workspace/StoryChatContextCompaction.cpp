/*
 * Runs the compaction as one coroutine: it fixes account and thread, waits for the action, then
 * turns the result into a note and starts that note's timer. Since everything can change during
 * the wait, pointers are guarded and the thread is compared again afterwards. A serial number ties
 * each timer to the note it was started for.
 */
#include "Tessary/storychat/workspace/StoryChatContextCompaction.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QCoroTask>

namespace tessary {

StoryChatContextCompaction *StoryChatContextCompaction::install(StoryChatWorkspaceState &state)
{
    // A second install returns the existing child, keeping its note and toolCaller.
    if (StoryChatContextCompaction *existing = of(state))
        return existing;
    return new StoryChatContextCompaction(state);
}

StoryChatContextCompaction *StoryChatContextCompaction::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatContextCompaction *>(QString(), Qt::FindDirectChildrenOnly);
}

StoryChatContextCompaction::StoryChatContextCompaction(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
}

QCoro::Task<> StoryChatContextCompaction::compactContext()
{
    QPointer<StoryChatContextCompaction> self(this);
    const std::optional<QString> scope = m_state ? m_state->accountScope() : std::nullopt;
    if (!scope || !m_state->selected())
        co_return;
    // Copied before the wait, because another film may be selected when the action returns.
    const QString threadID = m_state->selected()->id;
    setNote(std::nullopt);
    SceneFreeAction *action = m_state->compacting();
    QPointer<SceneFreeAction> guard(action);
    WorkspaceToolCaller call = toolCaller ? toolCaller(*scope) : m_state->workspaceToolCaller(*scope);
    co_await action->run(kAction, JSONValue::Object{}, threadID, *scope, kKey, std::move(call));
    // An incomplete action leaves here unacknowledged, with no note and the context size
    // untouched.
    if (!self || !guard || !m_state || !action->complete())
        co_return;
    const JSONValue::Object result = action->lastResult().value_or(JSONValue::Object{});
    action->acknowledge(kAction, threadID, *scope, kKey);
    setNote(StoryChatComposerRules::compactNote(result));
    // The gauge goes until the thread is read again; only the film it was compacted for loses its size.
    if (m_state->selected() && m_state->selected()->id == threadID)
        m_state->setContext(std::nullopt, false);
    clearNoteLater();
}

void StoryChatContextCompaction::setNote(std::optional<QString> note)
{
    // Counted even when the text stays equal, so older timers expire. A first run ends at serial
    // 2; a second one four seconds later ends at 4, so the first timer finds 4 instead of 2 and
    // leaves the new note its full time.
    ++m_noteSerial;
    if (note == m_note)
        return;
    m_note = std::move(note);
    emit noteChanged();
}

void StoryChatContextCompaction::clearNoteLater()
{
    if (!m_state)
        return;
    const quint64 serial = m_noteSerial;
    QPointer<StoryChatContextCompaction> self(this);
    std::shared_ptr<Sleeper> sleeper = m_state->sleeper();
    // The sleeper is a parameter, not a capture: the coroutine frame keeps parameters, while
    // captures would die with the temporary lambda.
    QCoro::connect(
        [](std::shared_ptr<Sleeper> sleeper) -> QCoro::Task<bool> {
            // A cancelled sleep counts as finished, so the note is then cleared early if still
            // current.
            try {
                co_await sleeper->sleepFor(kNoteTime);
            } catch (const CancellationError &) {
            }
            co_return true;
        }(sleeper),
        this, [self, serial](bool) {
            // A later note has its own timer.
            if (self && self->m_noteSerial == serial)
                self->setNote(std::nullopt);
        });
}

} // namespace tessary
