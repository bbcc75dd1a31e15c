#pragma once

#include "Tessary/settings/UpdateFeed.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessary {

// Whether `signature` (64 bytes) is the Ed25519 signature of `data` under the raw 32-byte `publicKey`.
[[nodiscard]] bool verifyEd25519(const QByteArray &publicKey, const QByteArray &signature, QByteArrayView data);

// Checks a downloaded package against its item: the announced size, then the signature over the whole file.
// On any failure the file is deleted and UpdateError is thrown (wrongLength, badSignature); an item without a
// signature fails as badSignature. Reads the file; run it off the main thread.
void verifyUpdatePackage(const QString &path, const AppcastItem &item, const QByteArray &publicKey);

} // namespace tessary
