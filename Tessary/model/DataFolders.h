#pragma once

#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QString>

#include <optional>

namespace tessary {

// The program's folders inside the per-user data root: one folder per signed-in account, so that the library,
// media and saved work of one account are never shown to another. Every folder made here is owner-only (0700).
class DataFolders {
public:
    // The folder name used when no account is given.
    static constexpr char kSignedOutFolderName[] = "signed-out";

    // `dataRoot` is the per-user data root; an empty `bundleId` stands for "com.vemaris.tessary".
    DataFolders(QString dataRoot, QString bundleId);

    // `<data root>/<bundle id>`; not created.
    [[nodiscard]] QString applicationSupportFolder() const;
    // `<application folder>/accounts/<sanitised account or "signed-out">`, created (with its parents) first;
    // a failure to create it is ignored here and surfaces when a store reads or writes.
    [[nodiscard]] QString accountFolder(const std::optional<QString> &account = std::nullopt) const;
    // Where an earlier build kept its data (`<data root>/Tessary`) and where it is set aside.
    [[nodiscard]] QString legacyFolder() const;
    [[nodiscard]] QString legacyArchiveFolder() const;

    // Moves the earlier build's folder aside once: true when it moved it in this call. Nothing happens when there
    // is no such folder or when the archive already exists (so a second run never moves over the first archive).
    [[nodiscard]] bool migrateLegacyLocalData() const;

    // Letters, marks, digits, "-" and "_" of the key, in order, at most 64 characters; "account" when nothing
    // is left.
    [[nodiscard]] static QString sanitizedAccountFolderName(const QString &account);

private:
    QString m_dataRoot;
    QString m_bundleId;
};

} // namespace tessary
