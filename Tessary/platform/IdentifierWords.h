#pragma once

#include <QString>

namespace tessary {

// A readable name made from an identifier a service sent where it gave no name of its own: split at "_" and "-",
// empty pieces dropped, each piece's first character upper-cased, joined with blanks ("north_star_pro" ->
// "North Star Pro", "make_postcard" -> "Make Postcard"). A name that is already words stays as it is. Pure.
[[nodiscard]] QString identifierWords(const QString &identifier);

} // namespace tessary
