#pragma once

#include "Tessary/editlab/folders/FileSystemFacts.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/FolderIdentity.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessary {
class Defaults;
}

namespace tessary::editlab {

// The user defaults of the Studio's folders.
inline constexpr char kProjectsFolderKey[] = "EditLabProjectsFolder";
inline constexpr char kFolderRecordsKey[] = "EditLabBookmarks";

// What the folder operations work with. One context serves a run of the program (it carries the "restored in this
// run" flag); a test makes one per case.
struct FolderAccessContext {
    // The standard user defaults, which keep the projects folder and the identity records.
    std::shared_ptr<Defaults> defaults;
    // Where the person picks the projects folder.
    std::shared_ptr<FileChooser> chooser;
    // The person's Movies folder, where the projects-folder panel starts; empty for the panel's own default.
    QString moviesFolder;
    std::shared_ptr<FileSystemFacts> facts;
    // Set by the first restore of the run, before it begins, so a nested call returns at once.
    bool restoredInThisRun = false;
};

// Remembered locations and their identity records, by standardized path.
using FolderRecords = QMap<QString, FolderIdentity>;

// The path a location is remembered under: absolute, "." and ".." folded, links left as they are.
[[nodiscard]] QString standardizedPath(const QString &path);

// The stored records; empty when none are stored or when the stored value is not a map of records only.
[[nodiscard]] FolderRecords readFolderRecords(const Defaults &defaults);

// Once per run: drops the records whose path no longer names anything and renews those whose path now names
// another object (the form a stale bookmark takes here); the rest keep their keys and records.
void restoreFolderBookmarks(FolderAccessContext &context);

// Records the identity of each location the person granted, under its standardized path (replacing an earlier
// record); a location that cannot be examined is skipped.
void rememberFolderAccess(FolderAccessContext &context, const QStringList &paths);

// Whether every location is readable. No panel is shown: a chosen folder grants no permission that the file
// system refuses. The message is the one a panel would carry; the caller goes on either way.
[[nodiscard]] bool requestFolderAccess(FolderAccessContext &context, const QStringList &paths, const QString &message);

// The stored projects folder, whether or not it still exists.
[[nodiscard]] std::optional<QString> studioFolderSetting(FolderAccessContext &context);

// A projects folder to write into. The stored one is taken without asking only when it is a writable folder that
// is still the object recorded when it was chosen (a folder from older settings without a record is recorded now).
// Otherwise the person is asked; a confirmed folder is recorded and stored, a cancelled panel keeps the stored
// setting and gives nothing. The context is not used once the panel is shown, so it need not outlive the wait.
QCoro::Task<std::optional<QString>> chooseStudioFolder(FolderAccessContext &context);

// The deepest folder that holds the folders of all the given locations ("/" when they share nothing more); none
// for an empty list.
[[nodiscard]] std::optional<QString> commonParentFolder(const QStringList &paths);

} // namespace tessary::editlab
