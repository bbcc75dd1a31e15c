#pragma once

#include <QUrl>
#include <QUuid>

namespace tessary::GeneralChat {

// The id of a media address that the chat shows as an asset: the MD5 digest of the address's text (fully encoded)
// with the version bits of a name-based UUID (3) and the RFC 4122 variant set. No namespace is hashed in, so the
// same address gives the same id in every view and every run. Written as uuidText() writes it (upper case).
[[nodiscard]] QUuid nameBasedUUID(const QUrl &url);

} // namespace tessary::GeneralChat
