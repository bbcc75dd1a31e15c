/*
 * Maps the three media types to their fixed texts and back, and builds the key that tells
 * generation sources apart.
 */
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include "Tessary/platform/TextForms.h"

namespace tessary {

QString storyboardMediaTypeText(StoryboardMediaType type)
{
    switch (type) {
    case StoryboardMediaType::image:
        return QStringLiteral("image");
    case StoryboardMediaType::video:
        return QStringLiteral("video");
    case StoryboardMediaType::audio:
        return QStringLiteral("audio");
    }
    return QStringLiteral("image");
}

std::optional<StoryboardMediaType> storyboardMediaTypeFromText(QStringView text)
{
    if (text == u"image")
        return StoryboardMediaType::image;
    if (text == u"video")
        return StoryboardMediaType::video;
    if (text == u"audio")
        return StoryboardMediaType::audio;
    return std::nullopt;
}

QString GenerationSourceOption::identity() const
{
    // The bars keep neighbouring parts distinct: tool "a" with model "bc" ends in "|a|bc", while
    // "ab" with "c" ends in "|ab|c".
    return uuidText(providerID) + u'|' + toolName + u'|' + model;
}

} // namespace tessary
