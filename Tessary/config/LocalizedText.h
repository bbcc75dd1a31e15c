#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

struct TessaryRemoteConfiguration;

// The text to show for a key (as a rule the English wording) in the interface language: the
// configuration's table for the language, then for its base language, then the application's own table,
// then the key itself. Never fails.
[[nodiscard]] QString localizedText(const QString &key, const TessaryRemoteConfiguration *configuration);
// The same lookup for a given interface language.
[[nodiscard]] QString localizedText(const QString &key, const TessaryRemoteConfiguration *configuration,
    const QString &language);

// The application's own tables only (for fixed messages that the configuration may not replace).
[[nodiscard]] QString applicationText(const QString &key);
[[nodiscard]] QString applicationText(const QString &key, const QString &language);

// Tests: a table that answers before the application's own tables, whatever the language (none: back to them).
// Main thread; set before the texts are read.
void setApplicationTableForTesting(std::optional<QHash<QString, QString>> table);

// The languages of the application's own tables ("en", ...).
[[nodiscard]] QStringList applicationLanguages();

} // namespace tessary
