/*
 * Decides whether a downloaded package may be kept, by its size and its Ed25519 signature.
 * verifyUpdatePackage opens the file, compares sizes, then hands the whole content to
 * verifyEd25519, which does the OpenSSL work and answers only yes or no. A failed check there ends
 * in one lambda that deletes the file and throws, so a normal return means both checks passed.
 */
#include "Tessary/settings/UpdateSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace tessary {

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &signature, QByteArrayView data)
{
    // Raw keys and signatures have fixed lengths, so a truncated or still encoded value is refused
    // before OpenSSL sees it.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char *>(publicKey.constData()), size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL rejects a named
    // digest here.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Ed25519 signs the message itself, in one piece.
    static const unsigned char empty = 0;
    // An empty view may hold a null pointer, so a real address goes with the length 0.
    const auto *bytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    // Only 1 means a match; 0 and negative results are both failures, so testing for non-zero
    // would accept errors.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), bytes, size_t(data.size()))
        == 1;
}

void verifyUpdatePackage(const QString &path, const AppcastItem &item, const QByteArray &publicKey)
{
    // Does not return: it throws after deleting, so the code after each call relies on the check
    // having passed.
    const auto refuse = [&path](UpdateError::Case errorCase) {
        QFile::remove(path);
        throw UpdateError(errorCase);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(UpdateError::Case::downloadFailed);
    // An item that announced no size has length 0 and is refused too.
    if (item.length <= 0 || file.size() != item.length)
        refuse(UpdateError::Case::wrongLength);
    if (item.signature.isEmpty())
        refuse(UpdateError::Case::badSignature);
    const qint64 size = file.size();
    // Mapping avoids copying a large package into memory; when it fails, the file is read whole
    // instead.
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    QByteArray read;
    if (size > 0 && !mapped)
        read = file.readAll();
    // The view owns nothing, so the mapping or the read buffer has to stay alive until the
    // signature is checked.
    const QByteArrayView data = mapped ? QByteArrayView(reinterpret_cast<const char *>(mapped), size) : QByteArrayView(read);
    const bool valid = verifyEd25519(publicKey, item.signature, data);
    if (mapped)
        file.unmap(mapped);
    file.close();
    if (!valid)
        refuse(UpdateError::Case::badSignature);
}

} // namespace tessary
