/*
 * Keeps narration states in a map keyed by storyboard ID and announces by signal which setup sheet
 * or scene preview is wanted. read() and send() both go through state(), so a film's entry exists
 * before its first reload is awaited. Both hold that state by QPointer and look at it again after
 * an await, since it may be gone by then.
 */
#include "Tessary/narration/FilmNarrations.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <stdexcept>

namespace tessary {

// The check comes before the allocation, so a throw leaves nothing behind; a second call returns
// the first object.
FilmNarrations *FilmNarrations::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    if (!WorkspaceToolHub::of(model))
        throw std::logic_error("FilmNarrations needs WorkspaceToolHub attached first");
    auto *narrations = new FilmNarrations(model);
    model.addFeature(narrations);
    return narrations;
}

FilmNarrations *FilmNarrations::of(const AppModel &model)
{
    return model.feature<FilmNarrations>();
}

FilmNarrations::FilmNarrations(AppModel &model)
    : m_model(&model)
{
}

NarrationState &FilmNarrations::state(const QString &storyboardID)
{
    // operator[] puts a null pointer under a new ID, and the reference lets the next lines fill
    // that same slot.
    NarrationState *&state = m_states[storyboardID];
    if (!state)
        state = new NarrationState(*m_model, this);
    return *state;
}

NarrationState *FilmNarrations::existingState(const QString &storyboardID) const
{
    // find() adds no entry, where operator[] would leave a null one.
    const auto found = m_states.find(storyboardID);
    return found == m_states.end() ? nullptr : found->second;
}

QCoro::Task<FilmNarration> FilmNarrations::read(QString storyboardID)
{
    // this-> is needed: the local variable of the same name already hides the method in its own
    // initializer.
    QPointer<NarrationState> state(&this->state(storyboardID));
    co_await state->reload(storyboardID);
    co_return state ? state->film() : FilmNarration();
}

QCoro::Task<std::optional<QString>> FilmNarrations::send(QString storyboardID, JSONValue::Object arguments,
    QString busyKey)
{
    QPointer<NarrationState> state(&this->state(storyboardID));
    if (state->storyboardID() != storyboardID)
        co_await state->reload(storyboardID);
    if (!state)
        co_return NarrationState::notSentText();
    const bool completed = co_await state->runAction(std::move(arguments), busyKey);
    if (completed)
        co_return std::nullopt;
    co_return state && state->error() ? *state->error() : NarrationState::notSentText();
}

void FilmNarrations::setSetupFilm(std::optional<QString> storyboardID)
{
    if (m_setupFilm == storyboardID)
        return;
    m_setupFilm = std::move(storyboardID);
    Q_EMIT setupFilmChanged();
}

void FilmNarrations::askToWrite(const QString &storyboardID, bool onlyMissing)
{
    Q_EMIT writeAsked(storyboardID, onlyMissing);
}

void FilmNarrations::setPreview(std::optional<NarrationPreviewRequest> request)
{
    if (m_preview == request)
        return;
    // Another scene's preview while one is open: the open one closes first, so the sheet is made again for the new one.
    if (m_preview && request) {
        // Emptied before the signal, so listeners read no preview: going from scene A to B signals
        // twice, closing signals once.
        m_preview.reset();
        Q_EMIT previewChanged();
    }
    m_preview = std::move(request);
    Q_EMIT previewChanged();
}

} // namespace tessary
