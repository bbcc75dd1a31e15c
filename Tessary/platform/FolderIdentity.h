#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace tessary {

// Which file-system object a remembered path named when it was chosen: the device and inode it lay on, and whether
// it was a file or a folder. A path whose identity later differs names another object (the folder was deleted and
// made again, moved away, or replaced by a link elsewhere), so a remembered path is checked before each use.
struct FolderIdentity {
    enum class Kind { File, Folder };

    quint64 device = 0;
    quint64 inode = 0;
    Kind kind = Kind::Folder;

    bool operator==(const FolderIdentity &) const = default;

    // Compact JSON: {"device":"64769","inode":"1835021","kind":"folder"}. Device and inode numbers are written as
    // decimal texts, because a JSON number (a double) cannot hold every 64-bit value exactly.
    [[nodiscard]] QByteArray toJSON() const;
    // None unless the bytes are exactly such a record.
    [[nodiscard]] static std::optional<FolderIdentity> fromJSON(const QByteArray &bytes);
};

} // namespace tessary
