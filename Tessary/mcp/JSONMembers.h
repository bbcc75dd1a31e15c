#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// Strict reading of the members of one JSON object for the MCP records: a required member that is missing or
// of the wrong kind throws JSONDecodeError naming the member; an optional member that is missing or null reads
// as absent; members nobody asks for are ignored.
namespace tessary::json {

class MemberReader {
public:
    // Throws when `value` is not an object; `what` names the record in the error ("MCPProvider").
    MemberReader(const JSONValue &value, const char *what);

    [[nodiscard]] const JSONValue &required(const char *key) const;
    // Missing or null -> nullptr.
    [[nodiscard]] const JSONValue *optional(const char *key) const;

    [[nodiscard]] QString string(const char *key) const;
    [[nodiscard]] std::optional<QString> optionalString(const char *key) const;
    [[nodiscard]] bool boolean(const char *key) const;
    [[nodiscard]] std::optional<bool> optionalBoolean(const char *key) const;
    [[nodiscard]] std::optional<double> optionalNumber(const char *key) const;
    // A number without a fractional part within ±2^53.
    [[nodiscard]] qint64 integer(const char *key) const;
    [[nodiscard]] QUuid uuid(const char *key) const;
    [[nodiscard]] QUrl url(const char *key) const;
    [[nodiscard]] std::optional<QUrl> optionalURL(const char *key) const;
    [[nodiscard]] std::optional<QStringList> optionalStringList(const char *key) const;

    [[noreturn]] void fail(const char *key, const char *problem) const;

private:
    const JSONValue::Object *m_object;
    const char *m_what;
};

// A URL read strictly: not empty and valid; none otherwise.
[[nodiscard]] std::optional<QUrl> parseURL(const QString &text);
// The text a URL is written as.
[[nodiscard]] QString urlText(const QUrl &url);

} // namespace tessary::json
