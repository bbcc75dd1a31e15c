#pragma once

#include <QFileDevice>
#include <QString>

namespace tessary {

// Files with personal data are the person's alone: 0600 files in 0700 folders.
inline constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates a folder and its missing parents, leaving the new ones owner-only. True when the folder exists after.
bool makeOwnerOnlyFolder(const QString &path);
// Narrows an existing file to its owner (nothing happens when there is no file).
void applyOwnerOnly(const QString &path);

} // namespace tessary
