#pragma once

#include <QDateTime>
#include <QString>

// Numbers and dates as a language writes them, for text shown to a person (never for values sent anywhere).
// Language codes are those of the interface ("en", "de", "pt-br"); an unknown code falls back to the root locale.
namespace tessary::localeformat {

// A whole number rounded half to even, with the language's digit grouping: 1250 -> "1,250" (en), "1.250" (de).
[[nodiscard]] QString wholeNumber(double value, const QString &language);
// At most one fraction digit (rounded half to even at the tenth), no trailing zero, with the language's digit
// grouping: 1234.5 -> "1,234.5" (en), "1.234,5" (de); 12 -> "12".
[[nodiscard]] QString tenths(double value, const QString &language);
// At most two fraction digits (rounded half to even at the hundredth), no trailing zero, with the language's digit
// grouping: 1987.6 -> "1,987.6", 12.25 -> "12.25" (en); 12.25 -> "12,25" (de).
[[nodiscard]] QString hundredths(double value, const QString &language);
// Below 10000 in magnitude as wholeNumber; from there the language's short compact names with at most one
// fraction digit: 12000 -> "12K", 15300 -> "15.3K", -12000 -> "-12K" (en).
[[nodiscard]] QString compactNumber(double value, const QString &language);
// How a compact name's last digit is rounded: to the nearest (half to even), up or down (towards plus or minus
// infinity).
enum class CompactRounding { nearest, up, down };
// compactNumber's names from 10000 up in magnitude with the given rounding of the last digit: 12399 reads "12.3K"
// rounded down and "12.4K" rounded up. Below 10000 the empty text: the caller writes the figure in full.
[[nodiscard]] QString compactName(double value, CompactRounding rounding, const QString &language);
// Whether `date` is a moment to show: valid and after the start of 1970. A time of zero (a service's "no time", an
// unset number read as seconds or milliseconds since 1970) is no date; every date below is empty for it.
[[nodiscard]] bool isShownTime(const QDateTime &date);
// The full weekday, the day and the full month in the current time zone: "Monday, January 5" (en).
[[nodiscard]] QString weekdayMonthDay(const QDateTime &date, const QString &language);
// The day and the full month in the current time zone, no year: "March 16" (en), "16. März" (de).
[[nodiscard]] QString monthDay(const QDateTime &date, const QString &language);
// The day, the month's short name and the year, then the time, in the current time zone, as the language writes
// them: "Feb 3, 2026, 6:06 PM" (en), "3 Feb 2026, 18:06" (en-GB), "03.02.2026, 18:06" (de). Empty for an invalid date
// or a time of zero.
[[nodiscard]] QString abbreviatedDateShortTime(const QDateTime &date, const QString &language);
// When `date` was, seen from `now`, in the language's full words with named days: "3 minutes ago", "yesterday",
// "now" (en); "vor 3 Minuten", "gestern" (de). The largest whole unit that fits (seconds up to years) is used; a date
// after `now` reads as `now`. Empty for an invalid date or a time of zero.
[[nodiscard]] QString relativeDateTime(const QDateTime &date, const QDateTime &now, const QString &language);

} // namespace tessary::localeformat
