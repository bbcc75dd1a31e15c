/*
 * Turns an identifier into display words by splitting, capitalising and rejoining it.
 */
#include "Tessary/platform/IdentifierWords.h"

#include <QRegularExpression>
#include <QStringList>

namespace tessary {

QString identifierWords(const QString &identifier)
{
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    QStringList pieces = identifier.split(separators, Qt::SkipEmptyParts);
    // SkipEmptyParts leaves no empty piece, so piece[0] exists.
    for (QString &piece : pieces)
        piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

} // namespace tessary
