/*
 * Writes UUIDs, dates and numbers in fixed forms, reads UUIDs and dates back, and cuts, folds or
 * trims text for searching and display. The functions keep no changing state; what the UUID
 * readers share is a digit table built at compile time. Both parseUUID overloads go through one
 * template, so UTF-16 and Latin-1 input follow the same rules. Text that is no UUID, or is only
 * white space where words are wanted, gives an empty optional rather than an exception.
 */
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QTextBoundaryFinder>

#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>

namespace tessary {

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString newUUIDText()
{
    return uuidText(QUuid::createUuid());
}

namespace {

// The value of each ASCII hex digit, -1 for every other character.
constexpr std::array<signed char, 128> kHexDigitValues = [] {
    std::array<signed char, 128> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit)
        values[std::size_t('0' + digit)] = static_cast<signed char>(digit);
    for (int letter = 0; letter < 6; ++letter) {
        values[std::size_t('a' + letter)] = static_cast<signed char>(10 + letter);
        values[std::size_t('A' + letter)] = static_cast<signed char>(10 + letter);
    }
    return values;
}();

// Exactly 8-4-4-4-12 hex digits; QUuid alone would also take braces. Every digit is looked at before the one test
// of them all: a library of tens of thousands of records reads three ids each.
template<typename Text>
std::optional<QUuid> uuidOf(Text text)
{
    // The size is tested first, so the fixed positions read after it exist.
    if (text.size() != 36 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return std::nullopt;
    // The value of the digit at `at`; more than 15 (a bad digit) sets bits above the lowest four.
    const auto digit = [&text](qsizetype at) {
        const unsigned c = text[at].unicode();
        // The -1 of a bad digit turns into an unsigned with all bits set, which `faults` then
        // keeps. The test against 128 holds the index inside the table.
        return unsigned(c < 128 ? kHexDigitValues[c] : -1);
    };
    unsigned faults = 0;
    const auto bits = [&](qsizetype from, qsizetype digits) {
        std::uint64_t value = 0;
        for (qsizetype at = from; at < from + digits; ++at) {
            const unsigned each = digit(at);
            faults |= each;
            // The mask stops a bad digit from overwriting the digits before it. "1f" gives 1, then
            // 1 << 4 | 15 = 31.
            value = value << 4 | (each & 15);
        }
        return value;
    };
    const std::uint64_t first = bits(0, 8);
    const std::uint64_t second = bits(9, 4);
    const std::uint64_t third = bits(14, 4);
    const std::uint64_t fourth = bits(19, 4);
    const std::uint64_t last = bits(24, 12);
    if (faults > 15)
        return std::nullopt;
    // The last two groups go in byte by byte, highest first: "93fc" gives 0x93, then 0xfc, since
    // the cast drops the upper bits.
    return QUuid(uint(first), ushort(second), ushort(third), uchar(fourth >> 8), uchar(fourth), uchar(last >> 40),
                 uchar(last >> 32), uchar(last >> 24), uchar(last >> 16), uchar(last >> 8), uchar(last));
}

} // namespace

std::optional<QUuid> parseUUID(QStringView text)
{
    return uuidOf(text);
}

std::optional<QUuid> parseUUID(QLatin1StringView text)
{
    return uuidOf(text);
}

double referenceSeconds(const QDateTime &date)
{
    // The subtraction is done in whole milliseconds, before any rounding to double: 978307201500 -
    // 978307200000 = 1500, which gives 1.5.
    return double(date.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Out-of-range or non-finite values are clamped rather than overflowing the millisecond count.
    constexpr double limit = 1.0e13; // about 317,000 years
    // Clamping would leave NaN as it is, so it is replaced first. Infinities also become 0, the
    // reference date itself, not the limit.
    if (!std::isfinite(seconds))
        seconds = 0;
    seconds = std::clamp(seconds, -limit, limit);
    // Rounds to the nearest millisecond, so a product just below a whole one is not cut to the one
    // before. At the limit the count is about 1e16, well within qint64.
    const qint64 msecs = kReferenceDateUnixSeconds * 1000 + qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString plainNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    char buffer[64];
    // Integral values below 2^63 print as plain integers; std::to_chars' shortest form covers the rest and
    // reads back as the same double.
    if (std::trunc(value) == value && std::fabs(value) < 9.2e18) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    // The finder starts at 0, so each boundary it reaches closes one cluster: "e" plus a combining
    // accent counts once.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(QStringView text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        // Moves only to cluster ends, so a cluster is never split. A count beyond the text's
        // clusters returns the whole text.
        position = next;
        ++seen;
    }
    return text.first(position).toString();
}

QString searchFolded(const QString &text)
{
    // Decomposing must come first: it splits "É" into "E" and a mark, which the loop can then
    // drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        kept.append(c);
    }
    return kept.toCaseFolded();
}

std::optional<QString> trimmedOrNone(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed.toString();
}

QStringView trimmedOfBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    // The result is a view into the caller's text and must not outlive it. Text of blanks alone
    // gives an empty view.
    return text.mid(start, end - start);
}

QString shownPath(const QString &path, const QString &home)
{
    const QString whole = QDir::cleanPath(path);
    const QString root = home.isEmpty() ? QString() : QDir::cleanPath(home);
    // The added slash keeps "/home/anna" from passing as below "/home/ann". With "/" as home
    // nothing is shortened, so "/" stays "/" rather than "~".
    if (!root.isEmpty() && root != QStringLiteral("/") && (whole == root || whole.startsWith(root + u'/')))
        return QDir::toNativeSeparators(u'~' + whole.mid(root.size()));
    return QDir::toNativeSeparators(whole);
}

QString shownPath(const QString &path)
{
    return shownPath(path, QDir::homePath());
}

} // namespace tessary
