#pragma once

#include <QString>
#include <QStringView>

// How a file is treated everywhere in the Studio, decided by the lower-cased extension of its path.
namespace tessary::editlab {

// The text after the last dot of the path's last component, lower-cased; empty when there is no dot.
[[nodiscard]] QString lowercasedExtension(QStringView path);

[[nodiscard]] bool isStillImagePath(QStringView path);
[[nodiscard]] bool isMoviePath(QStringView path);
[[nodiscard]] bool isSoundPath(QStringView path);

} // namespace tessary::editlab
