#pragma once

#include <QString>

#include <optional>

namespace tessary {

// What a feature says when a library the program loads on first use is not installed (the loaders' `missing()` of
// cmake/lazy/LazyLibrary.h.in): "<feature> needs <package>. Install it and try again." None when `package` is null.
[[nodiscard]] std::optional<QString> missingLibraryMessage(const QString &feature, const char *package);

} // namespace tessary
