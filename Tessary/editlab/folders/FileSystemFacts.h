#pragma once

#include "Tessary/platform/FolderIdentity.h"

#include <QString>

#include <optional>

namespace tessary::editlab {

// What the folder access asks of the file system. The program asks the system; tests answer some questions
// themselves, because the test machines run as root, where permission bits refuse nothing.
class FileSystemFacts {
public:
    virtual ~FileSystemFacts() = default;

    // The object exists and this process may read it (and, for a folder, list and enter it).
    [[nodiscard]] virtual bool isReadable(const QString &path) const = 0;
    // The path is a folder in which this process may make files.
    [[nodiscard]] virtual bool isWritableFolder(const QString &path) const = 0;
    // The identity of what the path names now, links followed; none when it cannot be examined.
    [[nodiscard]] virtual std::optional<FolderIdentity> identity(const QString &path) const = 0;
};

// The answers of the running system (stat and access).
class SystemFileSystemFacts final : public FileSystemFacts {
public:
    [[nodiscard]] bool isReadable(const QString &path) const override;
    [[nodiscard]] bool isWritableFolder(const QString &path) const override;
    [[nodiscard]] std::optional<FolderIdentity> identity(const QString &path) const override;
};

} // namespace tessary::editlab
