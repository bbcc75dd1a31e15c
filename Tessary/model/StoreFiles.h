#pragma once

#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tessary {

// A failure of a local store file: what went wrong and, in `message()`, a description that callers append to
// their own sentence ("Vemaris could not restore its saved generation queue: " + message()).
class LocalStoreError : public std::runtime_error {
public:
    enum class Case {
        unreadable,  // the file exists but could not be read
        undecodable, // the file was read but is not the JSON the store keeps
        unwritable,  // the new content could not be encoded or written
    };

    LocalStoreError(Case which, QString description);

    [[nodiscard]] Case which() const { return m_case; }
    [[nodiscard]] QString message() const;
    // The refusal in the person's words where they read it ("the disk is full", "the disk refused the save"): a
    // write the system refused is never named by the system's own text ("Operation not permitted"), which goes to
    // the log. Other failures: message().
    [[nodiscard]] QString personMessage() const;

private:
    Case m_case;
    QString m_description;
};

namespace storefiles {

// Writes `value` as the stores' file form (indented, members sorted, "/" unescaped) in one atomic replacement
// (keptfiles::replace). `ownerOnly` makes the file 0600 in owner-only folders. Throws LocalStoreError(unwritable),
// naming the cause ("No space left on device"); the old file is then untouched.
void writeJSON(const QString &path, const JSONValue &value, bool ownerOnly,
    keptfiles::Check check = keptfiles::Check::none);
// Writes bytes in one atomic replacement. Throws LocalStoreError(unwritable).
void writeBytes(const QString &path, const QByteArray &bytes, bool ownerOnly,
    keptfiles::Check check = keptfiles::Check::none);
// The parsed file; none when there is no file. Throws LocalStoreError(unreadable / undecodable).
[[nodiscard]] std::optional<JSONValue> readJSON(const QString &path, qint64 limit);
// The file's bytes (keptfiles::read: a regular file only, at most `limit` bytes) with at least `room` bytes of
// the allocation free after them (for a reader that looks ahead); none when there is no file. Throws
// LocalStoreError(unreadable) for anything else at the path (a link, a FIFO, a device, a larger file).
[[nodiscard]] std::optional<QByteArray> readBytes(const QString &path, qint64 limit, qsizetype room = 0);
// Moves an unreadable file (or a link, a FIFO... in a store's place) to `<name>.unreadable-<UTC time>` so that
// no later save destroys it; returns the new path, or none when it could not be moved.
std::optional<QString> moveAside(const QString &path, const QDateTime &now);

} // namespace storefiles

} // namespace tessary
