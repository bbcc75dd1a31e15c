/*
 * Formats numbers, dates and elapsed times as text for a given language through ICU. Each call
 * builds its own formatter from the language tag, so nothing is shared between calls. A value that
 * cannot be shown (a non-finite number, a date that isShownTime refuses) gives an empty string.
 * When ICU has no formatter, most functions fall back to plainer text made with Qt, while
 * compactName returns an empty string that compactNumber replaces with the full number.
 */
#include "Tessary/platform/LocaleFormat.h"

#include <unicode/datefmt.h>
#include <unicode/compactdecimalformat.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace tessary::localeformat {

namespace {

// A tag ICU cannot parse gives the root locale, so callers always have a locale to format with and
// need no check of their own.
icu::Locale localeFor(const QString &language)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(language.toStdString(), status);
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

QString fromICU(const icu::UnicodeString &text)
{
    // Both sides hold UTF-16 in 16-bit units, so the cast only changes the type. The length is
    // passed because ICU's buffer need not end in a null, and QString copies the text before the
    // ICU string goes away.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString wholeNumber(double value, const QString &language)
{
    if (!std::isfinite(value))
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(localeFor(language), status));
    // The fallback has no digit grouping. nearbyint follows the current rounding mode, by default
    // half to even as set below: 2.5 gives 2 and 3.5 gives 4.
    if (U_FAILURE(status) || !format)
        return QString::number(std::nearbyint(value), 'f', 0);
    format->setMaximumFractionDigits(0);
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(value, text);
    return fromICU(text);
}

namespace {

// At most `digits` fraction digits, rounded half to even, no trailing zero, grouped as the language does.
QString fractionDigits(double value, int digits, const QString &language)
{
    if (!std::isfinite(value))
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(localeFor(language), status));
    if (U_FAILURE(status) || !format) {
        // Scaling first makes the rounding half to even here too: 1.25 with one digit becomes
        // 12.5, then 12, then 1.2.
        const double scale = std::pow(10.0, digits);
        const double count = std::nearbyint(value * scale);
        QString text = QString::number(count / scale, 'f', digits);
        // Zeros are cut only after a decimal point, otherwise 100 would shrink to 1. "2.50"
        // becomes "2.5", and "3.0" loses its zero and then the point.
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        return text;
    }
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(digits);
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(value, text);
    return fromICU(text);
}

} // namespace

QString tenths(double value, const QString &language)
{
    return fractionDigits(value, 1, language);
}

QString hundredths(double value, const QString &language)
{
    return fractionDigits(value, 2, language);
}

// Below 10000 in magnitude the number is written out in full. compactName applies the same bound,
// so an empty name here means that ICU failed.
QString compactNumber(double value, const QString &language)
{
    if (!std::isfinite(value) || std::fabs(value) < 10000)
        return wholeNumber(value, language);
    const QString named = compactName(value, CompactRounding::nearest, language);
    return named.isEmpty() ? wholeNumber(value, language) : named;
}

QString compactName(double value, CompactRounding rounding, const QString &language)
{
    if (!std::isfinite(value) || std::fabs(value) < 10000)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::CompactDecimalFormat> format(
        icu::CompactDecimalFormat::createInstance(localeFor(language), UNUM_SHORT, status));
    if (U_FAILURE(status) || !format)
        return QString();
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(1);
    // Ceiling and floor go by sign, not by magnitude. To one decimal, 12340 is 12.4 thousand
    // rounded up and 12.3 down, while -12340 rounded up is -12.3 thousand.
    format->setRoundingMode(rounding == CompactRounding::up ? icu::NumberFormat::kRoundCeiling
            : rounding == CompactRounding::down             ? icu::NumberFormat::kRoundFloor
                                                            : icu::NumberFormat::kRoundHalfEven);
    icu::UnicodeString text;
    format->format(value, text);
    return fromICU(text);
}

// The epoch itself and anything before it count as no time, so a zero timestamp is not shown as a
// day in 1970.
bool isShownTime(const QDateTime &date)
{
    return date.isValid() && date.toMSecsSinceEpoch() > 0;
}

QString weekdayMonthDay(const QDateTime &date, const QString &language)
{
    if (!isShownTime(date))
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    // The skeleton names only the wanted fields; ICU chooses their order and punctuation for the
    // language.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString("EEEEMMMMd"), localeFor(language), status));
    if (U_FAILURE(status) || !format)
        return date.toLocalTime().toString(QStringLiteral("dddd, MMMM d"));
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch, as Qt does here, so no conversion is needed.
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromICU(text);
}

QString monthDay(const QDateTime &date, const QString &language)
{
    if (!isShownTime(date))
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString("MMMMd"), localeFor(language), status));
    if (U_FAILURE(status) || !format)
        return date.toLocalTime().toString(QStringLiteral("MMMM d"));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromICU(text);
}

QString abbreviatedDateShortTime(const QDateTime &date, const QString &language)
{
    if (!isShownTime(date))
        return QString();
    // This factory takes no status argument, so a null pointer is the only sign of failure.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, localeFor(language)));
    if (!format) {
        const QDateTime local = date.toLocalTime();
        return local.toString(QStringLiteral("MMM d, yyyy, ")) + local.time().toString(QStringLiteral("HH:mm"));
    }
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromICU(text);
}

QString relativeDateTime(const QDateTime &date, const QDateTime &now, const QString &language)
{
    if (!isShownTime(date) || !now.isValid())
        return QString();
    // A date later than now counts as zero seconds ago, so clock differences never give a future
    // phrase.
    const qint64 seconds = std::max<qint64>(0, date.secsTo(now));
    // The largest unit of which at least one whole has passed.
    struct Step {
        qint64 seconds;
        URelativeDateTimeUnit unit;
    };
    // Must stay ordered from largest to smallest, since the first step that fits is taken. Months
    // are 30 days and years 365, so 364 days read as 12 months.
    static constexpr Step steps[] = {{365 * 86400, UDAT_REL_UNIT_YEAR}, {30 * 86400, UDAT_REL_UNIT_MONTH},
        {7 * 86400, UDAT_REL_UNIT_WEEK}, {86400, UDAT_REL_UNIT_DAY}, {3600, UDAT_REL_UNIT_HOUR},
        {60, UDAT_REL_UNIT_MINUTE}, {1, UDAT_REL_UNIT_SECOND}};
    // Zero elapsed seconds match no step and keep this default, the seconds.
    Step chosen = steps[std::size(steps) - 1];
    for (const Step &step : steps) {
        if (seconds >= step.seconds) {
            chosen = step;
            break;
        }
    }
    // The integer division drops the started unit before the conversion: 7199 seconds are 1 hour,
    // not 2.
    const double count = double(seconds / chosen.seconds);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(localeFor(language), nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return QString::number(-count, 'f', 0);
    icu::UnicodeString text;
    // A negative offset is how ICU is told that the time lies in the past.
    format.format(-count, chosen.unit, text, status);
    if (U_FAILURE(status))
        return QString::number(-count, 'f', 0);
    return fromICU(text);
}

} // namespace tessary::localeformat
