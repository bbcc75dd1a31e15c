/*
 * Matches the open film's id against the film list anew on each call and returns a copy, which
 * does not follow later changes to the list.
 */
#include "Tessary/app/ShellCurrentFilm.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/ShellRequests.h"

namespace tessary {

std::optional<StoryChatConversation> shellCurrentFilm(AppModel *model)
{
    ShellRequests *requests = model ? ShellRequests::of(*model) : nullptr;
    StoryChatLists *lists = model ? StoryChatLists::of(*model) : nullptr;
    if (!requests || !lists || !requests->currentFilmID())
        return std::nullopt;
    // If two films share the id, the first wins.
    for (const StoryChatConversation &film : lists->storyChatFilms()) {
        if (film.id == *requests->currentFilmID())
            return film;
    }
    return std::nullopt;
}

} // namespace tessary
