#include "Tessary/editstudio/projects/ClipTitles.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"

#include <QStringList>

namespace tessary::editstudio {

using editlab::EditLabTexts;

QString clipTitle(const editlab::EditLabDocument &document, const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const QStringList parts = name.split(QLatin1Char('-'));
    if (!document.recipe().storyboard || parts.size() < 3)
        return name;
    // A whole decimal number, an optional sign before it.
    QStringView digits(parts.at(1));
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    bool isNumber = !digits.isEmpty();
    for (const QChar c : digits)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool fits = false;
    const qint64 number = parts.at(1).toLongLong(&fits);
    if (!isNumber || !fits)
        return name;
    if (parts.at(0) == QStringLiteral("scene")) {
        const std::optional<QString> &film = document.filmTitle() ? document.filmTitle() : document.recipe().title;
        if (film)
            return EditLabTexts::format(QStringLiteral("Scene %lld · %@"), {number, *film});
        return EditLabTexts::format(QStringLiteral("Scene %lld"), {number});
    }
    if (parts.at(0) == QStringLiteral("voice"))
        return EditLabTexts::format(QStringLiteral("Narration %lld"), {number});
    return name;
}

} // namespace tessary::editstudio
