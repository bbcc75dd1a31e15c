#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

class Defaults;
struct AppEnvironment;

// The settings key of the interface language chosen in the program.
inline constexpr char kInterfaceLanguageKey[] = "ui.language";

// The interface language a preference import wrote, when the program should switch to it: the value under
// "ui.language" (or, from the earlier build's file, the first entry of "AppleLanguages"), when one of those keys is
// among `writtenKeys`, is a non-empty text or list of texts, and differs from `launchLanguage`. None otherwise.
[[nodiscard]] std::optional<QString> importedLanguageToApply(const QStringList &writtenKeys, const Defaults &defaults,
                                                             const QString &launchLanguage);

// Before the model is built: outside a test run, the one-time preference import into the standard settings, then
// an imported interface language that differs from the launch language is put in force for this run without
// being written again (nothing changes when the program has no table for it). Returns the keys imported.
QStringList importLaunchPreferences(const AppEnvironment &environment);

} // namespace tessary
