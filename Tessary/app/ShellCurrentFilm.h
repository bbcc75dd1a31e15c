#pragma once

#include "Tessary/storychat/StoryChatValues.h"

#include <optional>

namespace tessary {

class AppModel;

// The film the shell has open (the shell requests' current film) as the film list holds it; none without a model,
// an open film or the film in the list.
[[nodiscard]] std::optional<StoryChatConversation> shellCurrentFilm(AppModel *model);

} // namespace tessary
