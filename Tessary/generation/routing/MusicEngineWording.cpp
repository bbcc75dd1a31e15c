/*
 * Swaps the brand name for neutral wording in two passes over a copy of the text, then capitalises
 * an opening "the".
 */
#include "Tessary/generation/routing/MusicEngineWording.h"

#include <QRegularExpression>

namespace tessary {

QString musicEngineWording(const QString &text)
{
    static const QRegularExpression beforeVersion(QStringLiteral("\\bsuno(\\.com)?\\s+v(?=\\d)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression mention(QStringLiteral("\\bsuno(\\.com|'s)?\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QString neutral = QStringLiteral("the music engine");
    QString result = text;
    // Goes first: the second pattern would otherwise leave "the music engine v4.5" where "v4.5" is
    // wanted.
    result.replace(beforeVersion, QStringLiteral("v"));
    result.replace(mention, neutral);
    if (result.startsWith(neutral))
        result.replace(0, 3, QStringLiteral("The"));
    return result;
}

} // namespace tessary
