#pragma once

#include <QByteArray>
#include <QString>

#include <map>

// Encoding of OAuth request parameters (token request bodies and authorization URL queries).
namespace tessary {

// Percent-encodes every byte of the UTF-8 text outside the RFC 3986 unreserved set (A-Z a-z 0-9 - . _ ~).
// A query-component encoding would leave "+", "&" and "=" literal, and a server reads "+" as a blank: a
// base64 refresh token or code would not survive it.
[[nodiscard]] QByteArray oauthPercentEncoded(const QString &text);

// An application/x-www-form-urlencoded body: "name=value" pairs sorted by name (plain UTF-16 comparison),
// joined by "&", names and values encoded by `oauthPercentEncoded`.
[[nodiscard]] QByteArray formURLEncodedBody(const std::map<QString, QString> &fields);

} // namespace tessary
