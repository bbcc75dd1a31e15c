/*
 * Asks the lazy loaders which OpenCV libraries are missing and words the answer for the user; the
 * detector's own are tried only once the picture libraries are there, so one message comes back.
 */
#include "Tessary/editlab/looks/LooksLibraries.h"

#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_editlab_opencv.h"
#include "lazy/tessary_editlab_opencv_people.h"

namespace tessary::editlab {

std::optional<QString> missingPictureLibraries(const QString &feature)
{
    return missingLibraryMessage(feature, tessary_lazy_tessary_editlab_opencv_missing());
}

std::optional<QString> missingPeopleDetector(const QString &feature)
{
    if (std::optional<QString> missing = missingPictureLibraries(feature))
        return missing;
    return missingLibraryMessage(feature, tessary_lazy_tessary_editlab_opencv_people_missing());
}

} // namespace tessary::editlab
