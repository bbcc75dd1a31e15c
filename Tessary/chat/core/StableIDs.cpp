/*
 * Derives a repeatable UUID from an address by overwriting six bits of its MD5 digest: 0xAB in
 * byte 6 becomes 0x3B.
 */
#include "Tessary/chat/core/StableIDs.h"

#include <QCryptographicHash>

namespace tessary::GeneralChat {

QUuid nameBasedUUID(const QUrl &url)
{
    QByteArray digest = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Md5);
    digest[6] = char((quint8(digest[6]) & 0x0F) | 0x30);
    digest[8] = char((quint8(digest[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest);
}

} // namespace tessary::GeneralChat
