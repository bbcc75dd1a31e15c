#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace tessary {

// Standard base64 (RFC 4648 alphabet) read strictly: the length is a multiple of four, "=" padding appears only
// at the end (at most two), and any other character, white space and line breaks included, gives none.
[[nodiscard]] std::optional<QByteArray> decodeStrictBase64(QStringView text);

} // namespace tessary
