#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// The interface language. A minimal version: the shell completes the in-program choice.
class AppLanguage {
public:
    // The language chosen inside the program when one is set, otherwise the best of the system's preferred
    // languages among the application's own tables, otherwise "en". Safe from any thread.
    [[nodiscard]] static QString current();
    // Sets or clears the in-program choice.
    static void setChosen(std::optional<QString> language);
};

// "_" becomes "-", then lower case: "pt_BR" -> "pt-br".
[[nodiscard]] QString normalizedLanguageCode(QStringView code);
// The part of the normalised code before the first "-", empty pieces skipped: "-en" -> "en".
[[nodiscard]] QString baseLanguageCode(QStringView code);
// The best of `available` (language codes) for `preferences`, in preference order: an equal normalised code,
// then an equal base code; none when nothing matches.
[[nodiscard]] std::optional<QString> bestLanguageMatch(const QStringList &available, const QStringList &preferences);

} // namespace tessary
