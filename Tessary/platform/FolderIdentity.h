#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tessary {

// Which file-system object a remembered path named when it was chosen: the device and inode it lay on, whether it
// was a file or a folder and, where it was taken, the uid of its owner. A path whose identity later differs names
// another object (the folder was deleted and made again, moved away, or replaced by a link elsewhere), so a
// remembered path is checked before each use.
struct FolderIdentity {
    enum class Kind { File, Folder };

    quint64 device = 0;
    quint64 inode = 0;
    Kind kind = Kind::Folder;
    // None in records kept before the owner was taken; such a record matches an identity with any owner.
    std::optional<quint64> owner;
    // When the object was made, in nanoseconds since 1970, where the file system keeps it: a folder deleted and made
    // again may get the inode number of the old one, never its birth time. None where unknown; matches any.
    std::optional<quint64> birth;

    bool operator==(const FolderIdentity &) const = default;

    // Whether `now` names the object this record was taken of: device, inode and kind equal, and the owner and
    // birth time too where both know them.
    [[nodiscard]] bool matches(const FolderIdentity &now) const;

    // Compact JSON: {"birth":"1797525280123456789","device":"64769","inode":"1835021","kind":"folder","owner":"1000"}
    // ("birth" and "owner" only when known).
    // The numbers are written as decimal texts, because a JSON number (a double) cannot hold every 64-bit value
    // exactly.
    [[nodiscard]] QByteArray toJSON() const;
    // None unless the bytes are exactly such a record.
    [[nodiscard]] static std::optional<FolderIdentity> fromJSON(const QByteArray &bytes);
};

// A folder opened for reading through its own descriptor, with the identity of what was opened. Reads below it go
// through the descriptor, so a path swapped after the check cannot redirect them. Move-only; closes on destruction.
class OpenedFolder {
public:
    // Opens the folder at `path` itself: a symbolic link there is refused rather than followed, and anything that
    // is not a folder (a file, a FIFO, a device) is refused without blocking. Links in the folders above it are
    // followed: the identity tells whether it is the folder that was chosen. None when it cannot be opened.
    [[nodiscard]] static std::optional<OpenedFolder> open(const QString &path);

    OpenedFolder(OpenedFolder &&other) noexcept;
    OpenedFolder &operator=(OpenedFolder &&other) noexcept;
    OpenedFolder(const OpenedFolder &) = delete;
    OpenedFolder &operator=(const OpenedFolder &) = delete;
    ~OpenedFolder();

    [[nodiscard]] int descriptor() const { return m_descriptor; }
    [[nodiscard]] const QString &path() const { return m_path; }
    // Kind Folder, with the owner and (where the file system keeps it) the birth time.
    [[nodiscard]] const FolderIdentity &identity() const { return m_identity; }

private:
    OpenedFolder(int descriptor, QString path, FolderIdentity identity);

    int m_descriptor = -1;
    QString m_path;
    FolderIdentity m_identity;
};

} // namespace tessary
