#pragma once

#include <QString>
#include <QStringView>

// The character rules of configuration limits: lengths count user-perceived characters (grapheme clusters),
// and "a letter or number" is a character whose first scalar is alphabetic or numeric in any script.
namespace tessary {

struct ConfigurationURL;

// Length in user-perceived characters.
[[nodiscard]] qsizetype characterCount(QStringView text);
// 1 <= length <= maximum.
[[nodiscard]] bool hasLength(QStringView text, qsizetype minimum, qsizetype maximum);
// Made only of letters or numbers (any script), "_" and "-".
[[nodiscard]] bool isNameToken(QStringView text);
// A tool or argument name: 1 to 128 characters, each a letter or number, "_" or "-".
[[nodiscard]] bool isToolNameToken(QStringView text);
// The scheme is "https" in any letter case and the URL has a host.
[[nodiscard]] bool isHTTPSWithHost(const ConfigurationURL &url);
// The scheme is "https" in any letter case (no host demanded).
[[nodiscard]] bool isHTTPS(const ConfigurationURL &url);

} // namespace tessary
