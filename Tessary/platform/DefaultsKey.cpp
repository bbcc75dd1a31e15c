/*
 * Passes plain key texts through unchanged and replaces others with a fixed-length hash.
 */
#include "Tessary/platform/DefaultsKey.h"

#include <QCryptographicHash>

#include <algorithm>

namespace tessary {

namespace {

bool isPlainKeyCharacter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
        || unit == u'.' || unit == u'_' || unit == u'-';
}

} // namespace

QString defaultsKeyPart(const QString &text)
{
    // all_of holds for an empty range, so without the first test an empty text would come back as
    // an empty key part.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isPlainKeyCharacter))
        return text;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace tessary
