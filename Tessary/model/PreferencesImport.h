#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <optional>

namespace tessary {

class Defaults;

// The hand-over file of preferences an earlier build may leave in the Downloads folder.
inline constexpr char kPreferencesImportFileName[] = ".vemaris-prefs-import.plist";
// Set once an import has completed; later files are deleted unread.
inline constexpr char kPreferencesImportedKey[] = "migration.preferencesImported";

// The only keys an import may set: display and library choices that change nothing about where the program
// connects, what it spends or what it reports.
[[nodiscard]] const QStringList &importablePreferenceKeys();

// Reads an XML property list whose top level is a dictionary of text keys. Strings, integers, reals, booleans
// and lists of those are read; other values are left out. None when the text is not such a list.
[[nodiscard]] std::optional<std::map<QString, QVariant>> readPreferencesPropertyList(const QByteArray &xml);

// Imports the hand-over file in `folder` once into `target` and returns the keys it took over, in key order.
// A file that is a link, not a regular file or not owned by this user is never read (and left alone); one older
// than a day, unreadable, or arriving after an import is deleted. Only importable keys that the target does not
// hold yet are taken over. Never fails.
QStringList importPreferencesOnce(Defaults &target, const QString &folder, const QDateTime &now);

} // namespace tessary
