/*
 * Makes the random strings and S256 challenges of a sign-in, both written by one base64url helper
 * so they fit in a URL without escaping.
 */
#include "Tessary/auth/PKCE.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tessary {

namespace {

QString base64URLWithoutPadding(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString randomURLSafeString(int byteCount)
{
    QByteArray bytes(qMax(byteCount, 0), Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    // The bound is exclusive, giving 0 to 255, and the loop fills the whole uninitialized array.
    for (auto &byte : bytes)
        byte = char(generator->bounded(256));
    return base64URLWithoutPadding(bytes);
}

QString pkceChallenge(const QString &verifier)
{
    return base64URLWithoutPadding(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace tessary
