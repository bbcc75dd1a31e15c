#pragma once

// The film languages moved below the storyboard records, where the story-chat views reach them too.
#include "Tessary/storyboard/data/FilmLanguage.h"

namespace tessary::editlab {

using tessary::FilmLanguage;

} // namespace tessary::editlab
