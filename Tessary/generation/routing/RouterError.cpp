/*
 * Builds the generation router's errors and words them for the person. A factory sets the case
 * first, then the values that its text needs, and last stores message() as UTF-8 in m_what. That
 * order matters, because message() reads the members just filled in. message() picks one sentence
 * by case, while what() hands out the stored bytes without formatting again. fileSizeText turns
 * the byte limit of a too-large reference into readable units and can also be called on its own.
 */
#include "Tessary/generation/routing/RouterError.h"

#include <QLocale>

#include <cmath>

namespace tessary {

RouterError::RouterError(Case errorCase) : m_case(errorCase) {}

RouterError RouterError::noCompatibleTool(CreationKind kind)
{
    RouterError error(Case::noCompatibleTool);
    error.m_kind = kind;
    // This must stay the last assignment: message() puts m_kind into the text, so a value set
    // afterwards would show in message() but not in what().
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::unreadableReference(QString name)
{
    RouterError error(Case::unreadableReference);
    error.m_name = std::move(name);
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::referenceTooLarge(QString name, qint64 byteLimit)
{
    RouterError error(Case::referenceTooLarge);
    error.m_name = std::move(name);
    error.m_limit = byteLimit;
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::tooManyReferences(QString toolName, qint64 attached, qint64 maximum)
{
    RouterError error(Case::tooManyReferences);
    // The tool's name is kept for callers of name(); the text for this case speaks of "This
    // engine" and leaves the name out.
    error.m_name = std::move(toolName);
    error.m_count = attached;
    error.m_limit = maximum;
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::invalidKlingElement(QString text)
{
    RouterError error(Case::invalidKlingElement);
    // The caller's text is the complete message here: message() returns it unchanged, with no
    // sentence put around it.
    error.m_name = std::move(text);
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::unsupportedReferences(QString toolName, QStringList labels, bool several)
{
    RouterError error(Case::unsupportedReferences);
    error.m_name = std::move(toolName);
    error.m_names = std::move(labels);
    // One label can itself be a plural ("reference videos"), so the caller's flag may ask for
    // "remove them" even for a single entry. Two or more labels force the plural whatever the flag
    // says. The count is taken from m_names because `labels` has already been moved from.
    error.m_several = several || error.m_names.size() > 1;
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::missingRequiredFields(QStringList names)
{
    RouterError error(Case::missingRequiredFields);
    error.m_names = std::move(names);
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::uploadNotFillable(QString name, QStringList names)
{
    RouterError error(Case::uploadNotFillable);
    error.m_name = std::move(name);
    error.m_names = std::move(names);
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::textTooLong(QString label, qint64 length, qint64 limit)
{
    RouterError error(Case::textTooLong);
    error.m_name = std::move(label);
    error.m_count = length;
    error.m_limit = limit;
    error.m_what = error.message().toUtf8();
    return error;
}

RouterError RouterError::picturesOnlyReferences(QString engine, QStringList names)
{
    RouterError error(Case::picturesOnlyReferences);
    error.m_name = std::move(engine);
    error.m_names = std::move(names);
    // This case's text does not depend on the flag; it is kept for several() and for comparing
    // errors.
    error.m_several = error.m_names.size() > 1;
    error.m_what = error.message().toUtf8();
    return error;
}

QString RouterError::message() const
{
    // Reference counts are written as bare digits, without the locale's grouping, unlike the
    // character counts of textTooLong.
    const auto digits = [](qint64 number) { return QString::number(number); };
    switch (m_case) {
    case Case::noCompatibleTool:
        return QStringLiteral("This provider does not expose a compatible %1 tool.").arg(rawValue(m_kind).toLower());
    case Case::unreadableReference:
        return QStringLiteral("Vemaris could not read %1.").arg(m_name);
    case Case::referenceTooLarge:
        // Both values go into one arg() call, which fills the places in a single pass. With
        // chained calls, a file name that contains "%2" would be taken for a place to fill.
        return QStringLiteral("%1 is larger than the configured %2 upload limit.").arg(m_name, fileSizeText(m_limit));
    // What the person sees is the engine and their own inputs, never a tool's identifier.
    case Case::tooManyReferences:
        // Only a limit of exactly 1 takes the singular: limit 1 with 3 attached gives "up to 1
        // reference file, but 3 were attached", while limit 0 gives "files".
        return QStringLiteral("This engine takes up to %1 reference %2, but %3 were attached.")
            .arg(digits(m_limit), m_limit == 1 ? QStringLiteral("file") : QStringLiteral("files"), digits(m_count));
    case Case::invalidKlingElement:
        return m_name;
    // value(0) yields an empty text for an empty list instead of reading out of range, and back()
    // is reached only with two or more labels. The verb form comes from m_several, not from the
    // number of labels joined here.
    case Case::unsupportedReferences: {
        // "first frame", "reference videos or first frame", "a, b or c".
        const QString named = m_names.size() < 2 ? m_names.value(0)
            : m_names.mid(0, m_names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + m_names.back();
        return (m_several ? QStringLiteral("This engine takes no %1: remove them or choose another engine.")
                          : QStringLiteral("This engine takes no %1: remove it or choose another engine."))
            .arg(named);
    }
    case Case::missingRequiredFields:
        return QStringLiteral("The service's tool also needs: %1.").arg(m_names.join(QStringLiteral(", ")));
    case Case::picturesOnlyReferences:
        return QStringLiteral("%1 takes only pictures as references: %2 cannot be used.")
            .arg(m_name.isEmpty() ? QStringLiteral("This engine") : m_name, m_names.join(QStringLiteral(", ")));
    case Case::textTooLong:
        return QStringLiteral("The %1 come to %2 characters; this engine takes %3: shorten them.")
            .arg(m_name, QLocale().toString(m_count), QLocale().toString(m_limit));
    case Case::uploadNotFillable:
        return QStringLiteral("%1 could not be sent: Vemaris's upload asks for %2, which this version cannot fill. "
                              "Nothing was sent or charged.")
            .arg(m_name, m_names.join(QStringLiteral(", ")));
    }
    // Each case above returns its own text, so this line is reached only by a value outside the
    // enumeration. With no default label in the switch, a compiler can still warn when a new case
    // is left without a text.
    return QStringLiteral("The generation request could not be prepared.");
}

const char *RouterError::what() const noexcept
{
    // The pointer is into this object's own buffer and is valid only while the error lives. A text
    // made here from message() would be destroyed on return, and building it could throw inside a
    // noexcept function. operator== leaves m_what out, since it follows from the other members.
    return m_what.constData();
}

QString fileSizeText(qint64 bytes)
{
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    // Kilobytes whole, megabytes with one decimal and larger units with two, trailing zeros dropped: the wording of
    // the desktop's own file-size texts.
    static const struct {
        double divisor;
        int decimals;
        const char *unit;
    } units[] = {{1e3, 0, "KB"}, {1e6, 1, "MB"}, {1e9, 2, "GB"}, {1e12, 2, "TB"}};
    const auto *unit = &units[0];
    // The last unit whose divisor fits wins, so the table has to stay in ascending order. For
    // 2,500,000 bytes KB and then MB fit and GB does not, which leaves MB. Counts below 1000 have
    // returned already, so KB is a valid start.
    for (const auto &candidate : units) {
        if (double(bytes) >= candidate.divisor)
            unit = &candidate;
    }
    const double scale = std::pow(10.0, unit->decimals);
    // Scaling by a power of ten before rounding keeps the unit's decimals: 1,540,000 bytes give
    // 1.54, times 10 is 15.4, rounded 15, and so 1.5.
    const double value = std::round(double(bytes) / unit->divisor * scale) / scale;
    QString number = QLocale().toString(value, 'f', unit->decimals);
    if (unit->decimals > 0) {
        // The number was written in the default locale, so its decimal mark must come from there
        // too; a fixed "." would miss a decimal comma.
        const QString decimalPoint = QLocale().decimalPoint();
        // The loop ends at the decimal mark, so zeros of the whole part survive: "20.0" becomes
        // "20." here, and the step below removes the mark to give "20".
        while (number.endsWith(QLatin1Char('0')) && number.contains(decimalPoint))
            number.chop(1);
        if (number.endsWith(decimalPoint))
            number.chop(decimalPoint.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(unit->unit);
}

} // namespace tessary
