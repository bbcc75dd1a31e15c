#pragma once

#include "Tessary/config/AppLanguage.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

class Defaults;
struct AppEnvironment;

// The interface language a preference import wrote, when the program should switch to it: the value under
// "ui.language" (or, from the earlier build's file, the first entry of "AppleLanguages"), when one of those keys is
// among `writtenKeys`, is a non-empty text or list of texts, and differs from `launchLanguage`. None otherwise.
[[nodiscard]] std::optional<QString> importedLanguageToApply(const QStringList &writtenKeys, const Defaults &defaults,
                                                             const QString &launchLanguage);

// The permanent language choice stored under kInterfaceLanguageKey, put in force when the program has a table for
// it (not written again). Returns the language applied.
std::optional<QString> applyStoredInterfaceLanguage(const Defaults &defaults);

// Before the model is built: the stored language choice (applyStoredInterfaceLanguage); then, outside a test run, the one-time preference import into the standard settings, then
// an imported interface language that differs from the launch language is put in force for this run without
// being written again (nothing changes when the program has no table for it). Returns the keys imported.
QStringList importLaunchPreferences(const AppEnvironment &environment);

} // namespace tessary
