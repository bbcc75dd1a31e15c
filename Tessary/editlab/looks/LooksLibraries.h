#pragma once

#include <QString>

#include <optional>

namespace tessary::editlab {

// OpenCV's libraries are loaded with the first picture pass that uses them (looks/CMakeLists.txt): core and image
// processing for sharpening, object detection for the person cut-out. Each loads them if they are not yet: none
// once they are, else what `feature` says when one is not installed ("The film render needs libopencv-imgproc406.
// Install it and try again."). Any thread.
[[nodiscard]] std::optional<QString> missingPictureLibraries(const QString &feature);
[[nodiscard]] std::optional<QString> missingPeopleDetector(const QString &feature);

} // namespace tessary::editlab
