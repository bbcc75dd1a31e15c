#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessary {

// An operation id a confirmed paid call went out under, with the digest of the request it was sent for: the
// service takes a second call under that id for a repeat of the first, so the id is never used for another request,
// in a later run of the program too. The elements of "sent-operations-v1.json": member names are the field names,
// the date seconds since 2001-01-01 UTC.
struct SentOperation {
    QString operationID;
    // sentRequestDigest of the tool and arguments it went out with.
    QString requestDigest;
    QDateTime sentAt;

    // Strict, as the other queue files' entries: throws JSONDecodeError that names the member at fault.
    static SentOperation decode(const JSONValue &value);
    [[nodiscard]] JSONValue toJSON() const;

    bool operator==(const SentOperation &) const = default;
};

// The digest of a request: the tool's name and its arguments (in their sorted, compact JSON form), SHA-256 as 64
// lower-case hexadecimal digits. The same request gives the same digest in every run.
[[nodiscard]] QString sentRequestDigest(const QString &toolName, const JSONValue::Object &arguments);

inline constexpr char kSentOperationsFileName[] = "sent-operations-v1.json";

} // namespace tessary
