/*
 * Turns a tool's declared video capabilities into the reference roles it takes, the limit for each
 * role, a check of the files a request carries, and a one-line label of its modes. The check
 * builds on the other two: it asks referenceRoles which roles are taken, then maximumCount how
 * many of each. Nothing here keeps state, so each result depends on the arguments alone, or for an
 * id on the option's own members. The check reports a problem as a returned RouterError, and an
 * empty optional means it found none.
 */
#include "Tessary/generation/routing/VideoModelValues.h"

#include "Tessary/platform/TextForms.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

// Only the plain roles can appear here; the Kling element and voice roles are left out, since
// untakenVideoFiles checks those through their own lists. The result follows the order of the
// table, whatever the capabilities are.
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

// For the plain roles the limit is read without looking at the matching supports flag: lastFrame
// gives 1 even for a tool that takes no last frame. Callers have to establish support first, as
// untakenVideoFiles does with referenceRoles.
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
    // Reached only by a value outside the cases above, which then allows no files.
    return 0;
}

// Works in two passes, and the order matters: kinds the tool has no place for are gathered into
// one error first, and counts are compared only when there are none. The count pass stops at the
// first limit exceeded.
std::optional<RouterError> untakenVideoFiles(const VideoToolCapabilities &capabilities,
    const std::vector<ReferenceAsset> &references, const std::vector<KlingElementDraft> &elements,
    const std::vector<ReferenceAsset> &voices, const QString &toolName)
{
    const auto countOf = [&references](ReferenceRole role) {
        return qint64(std::count_if(references.begin(), references.end(),
            [role](const ReferenceAsset &reference) { return reference.role == role; }));
    };
    // The words the router names them by when a tool has no place for them at all.
    static constexpr std::pair<ReferenceRole, const char *> plainRoles[] = {{ReferenceRole::reference, "references"},
        {ReferenceRole::referenceImage, "reference images"}, {ReferenceRole::referenceVideo, "reference videos"},
        {ReferenceRole::referenceAudio, "reference audio"}, {ReferenceRole::sourceVideo, "source video"},
        {ReferenceRole::firstFrame, "first frame"}, {ReferenceRole::lastFrame, "last frame"}};
    const std::vector<ReferenceRole> taken = referenceRoles(capabilities);
    QStringList labels;
    // Set when one rejected kind has more than one file, or when the label is itself a plural, as
    // for elements and voices, where a single one is enough.
    bool several = false;
    for (const auto &[role, words] : plainRoles) {
        const qint64 given = countOf(role);
        if (given == 0 || std::find(taken.begin(), taken.end(), role) != taken.end())
            continue;
        // Only this role has a singular form: one file gives "reference", two give "references".
        // The other roles keep the table's words at any count.
        labels.append(role == ReferenceRole::reference && given == 1 ? QStringLiteral("reference") : QString::fromLatin1(words));
        several = several || given > 1;
    }
    if (!elements.empty() && !capabilities.supportsElements) {
        labels.append(QStringLiteral("Kling elements"));
        several = true;
    }
    if (!voices.empty() && !capabilities.supportsVoiceReferences) {
        labels.append(QStringLiteral("Kling voice samples"));
        several = true;
    }
    if (!labels.isEmpty())
        return RouterError::unsupportedReferences(toolName, labels, several);

    // Every role with files is a taken one by now, so maximumCount's limits apply. Four reference
    // images against a limit of 3 return the error with 4 and 3.
    for (const auto &[role, words] : plainRoles) {
        if (const qint64 given = countOf(role); given > maximumCount(capabilities, role))
            return RouterError::tooManyReferences(toolName, given, maximumCount(capabilities, role));
    }
    if (!elements.empty() && qint64(elements.size()) > capabilities.maximumElements)
        return RouterError::tooManyReferences(toolName, qint64(elements.size()), capabilities.maximumElements);
    // Images are limited per element, not in total: with a limit of 3, two elements of three
    // images each pass. An element with a video is not held to the image limit.
    for (const KlingElementDraft &element : elements) {
        if (element.hasVideo())
            continue;
        if (qint64(element.references.size()) > capabilities.maximumElementImages)
            return RouterError::tooManyReferences(toolName, qint64(element.references.size()), capabilities.maximumElementImages);
    }
    if (!voices.empty() && qint64(voices.size()) > capabilities.maximumVoiceReferences)
        return RouterError::tooManyReferences(toolName, qint64(voices.size()), capabilities.maximumVoiceReferences);
    return std::nullopt;
}

// Parts are joined in the order tested. A tool with both frames and up to 4 reference images reads
// "First + last frame · Images ×4".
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
    // A limit below 2 drops the number, so 1 gives "Reference" and 5 gives "Up to 5 references".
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
    // Stands in only when no capability above added a part, so the label is never empty.
    if (parts.isEmpty())
        parts.append(QStringLiteral("Text to video"));
    return parts.join(QStringLiteral(u" · "));
}

// The provider is part of the id, so the same tool and family names under two providers stay
// distinct.
QString VideoModelFamilyOption::id() const
{
    return uuidText(providerID) + u'|' + toolName + u'|' + familyID;
}

} // namespace tessary
