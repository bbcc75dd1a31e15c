#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QFileDevice>
#include <QString>

namespace tessary {

// Files with personal data are the person's alone: 0600 files in 0700 folders.
inline constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates a folder and its missing parents, leaving the new ones owner-only. True when the folder exists after;
// otherwise errno holds the cause (the failed mkdir's own, or ENOTDIR when something else is in the way).
bool makeOwnerOnlyFolder(const QString &path);
// Whether `path` is a folder of this user's that nobody else may enter (no access bits for the group or others),
// looked at without following a link.
[[nodiscard]] bool isOwnerOnlyFolder(const QString &path);
// Narrows an existing regular file to its owner (nothing happens when there is none; a link is left alone).
void applyOwnerOnly(const QString &path);
// Narrows `root` and everything below it to its owner: folders become 0700, and every other entry loses the group's
// and others' bits (an ordinary 0644 file becomes 0600; the owner's own bits stay). Symbolic links are neither
// followed nor changed. Blocks while it walks: call it off the main thread for a large tree. Stops early once
// `token` is cancelled.
void narrowTreeToOwner(const QString &root, const CancellationToken &token = {});

} // namespace tessary
