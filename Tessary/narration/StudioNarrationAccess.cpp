/*
 * Forwards narration calls to the FilmNarrations object behind a guarded pointer: both coroutines
 * test that pointer before their first suspension, then await the task it returns, while settings
 * works from the passed metadata alone.
 */
#include "Tessary/narration/StudioNarrationAccess.h"

#include "Tessary/narration/FilmNarration.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"

namespace tessary {

StudioNarrationAccess::StudioNarrationAccess(FilmNarrations *narrations)
    : m_narrations(narrations)
{
}

editlab::FilmNarration StudioNarrationAccess::settings(const JSONValue::Object &metadata) const
{
    // The unqualified FilmNarration does the parsing; its mix, duck and volume are then copied
    // into the editlab type of the same name.
    const FilmNarration film = FilmNarration::fromMetadata(metadata);
    editlab::FilmNarration settings;
    settings.mix = film.mix;
    settings.duck = film.duck;
    settings.volume = film.volume;
    return settings;
}

QCoro::Task<> StudioNarrationAccess::reload(QString storyboardID)
{
    const QPointer<FilmNarrations> narrations = m_narrations;
    if (!narrations)
        co_return;
    auto reading = narrations->read(std::move(storyboardID));
    co_await reading;
}

QCoro::Task<std::optional<QString>> StudioNarrationAccess::runAction(QString storyboardID,
    JSONValue::Object arguments, QString busyKey)
{
    const QPointer<FilmNarrations> narrations = m_narrations;
    // The pointer reads null once its object is destroyed, so the caller then gets a failure text.
    if (!narrations)
        co_return NarrationState::notSentText();
    auto sending = narrations->send(std::move(storyboardID), std::move(arguments), std::move(busyKey));
    std::optional<QString> failure = co_await sending;
    co_return failure;
}

} // namespace tessary
