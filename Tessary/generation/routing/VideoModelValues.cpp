#include "Tessary/generation/routing/VideoModelValues.h"

#include "Tessary/platform/TextForms.h"

#include <QStringList>

namespace tessary {

std::vector<ReferenceRole> referenceRoles(const VideoToolCapabilities &capabilities)
{
    const std::pair<bool, ReferenceRole> roles[] = {
        {capabilities.supportsReferences, ReferenceRole::reference},
        {capabilities.supportsReferenceImages, ReferenceRole::referenceImage},
        {capabilities.supportsReferenceVideos, ReferenceRole::referenceVideo},
        {capabilities.supportsReferenceAudios, ReferenceRole::referenceAudio},
        {capabilities.supportsSourceVideo, ReferenceRole::sourceVideo},
        {capabilities.supportsFirstFrame, ReferenceRole::firstFrame},
        {capabilities.supportsLastFrame, ReferenceRole::lastFrame},
    };
    std::vector<ReferenceRole> result;
    for (const auto &[supported, role] : roles) {
        if (supported)
            result.push_back(role);
    }
    return result;
}

qint64 maximumCount(const VideoToolCapabilities &capabilities, ReferenceRole role)
{
    switch (role) {
    case ReferenceRole::reference:
        return capabilities.maximumReferences;
    case ReferenceRole::referenceImage:
        return capabilities.maximumReferenceImages;
    case ReferenceRole::referenceVideo:
        return capabilities.maximumReferenceVideos;
    case ReferenceRole::referenceAudio:
        return capabilities.maximumReferenceAudios;
    case ReferenceRole::sourceVideo:
    case ReferenceRole::firstFrame:
    case ReferenceRole::lastFrame:
        return 1;
    case ReferenceRole::klingElementImage:
        return capabilities.maximumElementImages;
    case ReferenceRole::klingElementVideo:
        return capabilities.supportsElementVideos ? 1 : 0;
    case ReferenceRole::klingVoice:
        return capabilities.maximumVoiceReferences;
    }
    return 0;
}

QString modeLabels(const VideoToolCapabilities &capabilities)
{
    const auto counted = [](const char *name, qint64 count) -> QString {
        return QString::fromUtf8(name) + QStringLiteral(u" ×") + QString::number(count);
    };
    QStringList parts;
    if (capabilities.supportsSourceVideo)
        parts.append(QStringLiteral("Video edit"));
    if (capabilities.supportsFirstFrame)
        parts.append(capabilities.supportsLastFrame ? QStringLiteral("First + last frame") : QStringLiteral("First frame"));
    else if (capabilities.supportsLastFrame)
        parts.append(QStringLiteral("Last frame"));
    if (capabilities.supportsReferences) {
        parts.append(capabilities.maximumReferences < 2
                ? QStringLiteral("Reference")
                : QStringLiteral("Up to ") + QString::number(capabilities.maximumReferences) + QStringLiteral(" references"));
    }
    if (capabilities.supportsReferenceImages)
        parts.append(counted("Images", capabilities.maximumReferenceImages));
    if (capabilities.supportsReferenceVideos)
        parts.append(counted("Videos", capabilities.maximumReferenceVideos));
    if (capabilities.supportsReferenceAudios)
        parts.append(counted("Audio", capabilities.maximumReferenceAudios));
    if (capabilities.supportsElements)
        parts.append(counted("Elements", capabilities.maximumElements));
    if (capabilities.supportsVoiceReferences)
        parts.append(counted("Voices", capabilities.maximumVoiceReferences));
    if (parts.isEmpty())
        parts.append(QStringLiteral("Text to video"));
    return parts.join(QStringLiteral(u" · "));
}

QString VideoModelFamilyOption::id() const
{
    return uuidText(providerID) + u'|' + toolName + u'|' + familyID;
}

} // namespace tessary
