#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessary::editlab {

// The edits of a project that its own file would not take when the program had to end without a question (a stop
// signal, a logout): one copy per project file in the program's own folder, owner-only, offered when that project is
// opened next. A copy names its project and holds the recipe as the project's file would (media paths as they are
// stored for the project's folder), so that taking it changes nothing else.
struct RecoveredEdits {
    // The project file the edits belong to, as the document named it.
    QString project;
    EditRecipe recipe;
    // When they were kept.
    QDateTime kept;

    bool operator==(const RecoveredEdits &) const = default;
};

// The program's folder of recovery copies inside its data folder (`applicationFolder`); not created.
[[nodiscard]] QString studioRecoveryFolder(const QString &applicationFolder);
// Where the copy of `project` lies in `folder`: a name made of the project's path, so two projects never share one.
[[nodiscard]] QString recoveryCopyPath(const QString &folder, const QString &project);

// Writes `recipe` as the copy of `project` (the folder made owner-only when missing), replacing one kept before. A
// disk that refuses it gives up the room kept beforehand (keepRecoveryRoom) and is asked once more. The failure's
// text; none once the copy is whole on disk.
[[nodiscard]] std::optional<QString> writeRecoveredEdits(const QString &folder, const QString &project,
                                                         const EditRecipe &recipe);
// The copy kept for `project`; none when there is none, or it cannot be read, or it names another project.
[[nodiscard]] std::optional<RecoveredEdits> readRecoveredEdits(const QString &folder, const QString &project);
// Removes the copy of `project`, if any.
void removeRecoveredEdits(const QString &folder, const QString &project);

// Keeps at least `bytes` allocated in `folder` (made owner-only when missing) for a copy that must be written on a
// full disk: a file of that size that writeRecoveredEdits gives up when the disk refuses the copy. Does nothing
// when the room is there already, or when the disk has none to give (the room kept stays as it was).
void keepRecoveryRoom(const QString &folder, qint64 bytes);
// The room worth keeping for a project whose file is `projectBytes` long: twice that, within 128 KiB ... 16 MiB.
[[nodiscard]] qint64 recoveryRoomFor(qint64 projectBytes);
// The file that holds the room in `folder`.
[[nodiscard]] QString recoveryRoomPath(const QString &folder);

} // namespace tessary::editlab
