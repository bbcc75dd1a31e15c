#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// The locale-independent text forms of values that are stored, sent to a server or used as ids.
namespace tessary {

// A UUID as stored and sent: upper-case, hyphenated, no braces ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
[[nodiscard]] QString uuidText(const QUuid &uuid);
// A fresh random UUID in that form.
[[nodiscard]] QString newUUIDText();
// Reads a UUID written in either case, without braces; anything else gives none.
[[nodiscard]] std::optional<QUuid> parseUUID(QStringView text);
[[nodiscard]] std::optional<QUuid> parseUUID(QLatin1StringView text);

// Dates stored as seconds since 2001-01-01 00:00:00 UTC.
inline constexpr qint64 kReferenceDateUnixSeconds = 978307200;
[[nodiscard]] double referenceSeconds(const QDateTime &date);
[[nodiscard]] QDateTime dateFromReferenceSeconds(double seconds);

// A number as plain text: no digit grouping, "." as the decimal point, integral values without a fraction
// ("12345", "-0.5", "1e+21" for huge values). Never depends on the locale. Non-finite values give "nan",
// "inf" or "-inf"; callers that send numbers check finiteness first.
[[nodiscard]] QString plainNumberText(double value);

// User-perceived characters (extended grapheme clusters) in a text.
[[nodiscard]] qsizetype graphemeCount(QStringView text);
// The first `count` grapheme clusters of a text.
[[nodiscard]] QString graphemePrefix(QStringView text, qsizetype count);

// Text folded for searching, so that "cafe" finds "Café" and "CAFÉ": compatibility decomposition (ligatures and
// full-width forms become their plain letters), combining marks dropped, case folded. A search folds both sides
// and tests plain containment.
[[nodiscard]] QString searchFolded(const QString &text);

// A file or folder's path as a sentence shows it: below the home folder `home` from "~" ("~/.local/share/…"),
// anywhere else whole.
[[nodiscard]] QString shownPath(const QString &path, const QString &home);
// The same below this user's home folder.
[[nodiscard]] QString shownPath(const QString &path);

// A text without the white space at its ends, or none when nothing is left.
[[nodiscard]] std::optional<QString> trimmedOrNone(QStringView text);
// A text without the spaces and tabs at its ends; line breaks stay (a line break is text of its own there).
[[nodiscard]] QStringView trimmedOfBlanks(QStringView text);

} // namespace tessary
