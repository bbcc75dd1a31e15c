/*
 * Edits the files a scene editor holds and works out which of them a request may carry. The add
 * functions check a tool's capabilities and change the given inputs in place; the remove functions
 * find their target by id and change nothing when it is unknown. `sentSceneInputs` leaves the held
 * inputs alone and fills a separate copy, so what the current tool does not take is still there
 * after a switch to another one.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneModelInputs.h"

#include "Tessary/generation/routing/VideoModelValues.h"

#include <algorithm>

namespace tessary {

namespace {

qint64 countOf(const std::vector<ReferenceAsset> &references, ReferenceRole role)
{
    return std::count_if(references.begin(), references.end(),
        [role](const ReferenceAsset &reference) { return reference.role == role; });
}

// Files of the other three roles are not held in `inputs.references`: they go into an element's
// own references or into `voices`, through their own add functions.
bool isPlainRole(ReferenceRole role)
{
    return role != ReferenceRole::klingElementImage && role != ReferenceRole::klingElementVideo
        && role != ReferenceRole::klingVoice;
}

bool takesRole(const VideoToolCapabilities &capabilities, ReferenceRole role)
{
    const std::vector<ReferenceRole> roles = referenceRoles(capabilities);
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Keeps the first `limit` references of each role (a negative limit keeps none).
void keepWithinLimits(std::vector<ReferenceAsset> &references, const VideoToolCapabilities &capabilities)
{
    for (const ReferenceRole role : kAllReferenceRoles) {
        const qint64 limit = maximumCount(capabilities, role);
        qint64 seen = 0;
        // The role is tested first, so only files of this role are counted. With a limit of 2 and
        // three such files, `seen` reaches 1, 2 and 3, and the third is erased. `seen` is captured
        // by reference so that copies of the predicate share one count.
        std::erase_if(references,
            [&](const ReferenceAsset &reference) { return reference.role == role && ++seen > limit; });
    }
}

} // namespace

std::vector<ReferenceRole> sceneInputRoles(const std::optional<VideoToolCapabilities> &capabilities)
{
    return capabilities ? referenceRoles(*capabilities) : std::vector<ReferenceRole>{};
}

StoryboardMediaType sceneInputFileKind(ReferenceRole role)
{
    switch (role) {
    case ReferenceRole::referenceVideo:
    case ReferenceRole::sourceVideo:
    case ReferenceRole::klingElementVideo:
        return StoryboardMediaType::video;
    case ReferenceRole::referenceAudio:
    case ReferenceRole::klingVoice:
        return StoryboardMediaType::audio;
    default:
        break;
    }
    return StoryboardMediaType::image;
}

bool addSceneInputReference(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, ReferenceRole role,
    const QUrl &file, QUuid id)
{
    // Refused before anything is erased, so this failure leaves the inputs as they were.
    if (!isPlainRole(role))
        return false;
    for (const std::vector<ReferenceRole> &group : capabilities.exclusiveReferenceGroups) {
        if (std::find(group.begin(), group.end(), role) == group.end())
            continue;
        // Files of the added role itself stay. In a group of `sourceVideo` and `firstFrame`,
        // adding a first frame erases the source video here and leaves an earlier first frame to
        // the next step.
        std::erase_if(inputs.references, [&](const ReferenceAsset &reference) {
            return reference.role != role && std::find(group.begin(), group.end(), reference.role) != group.end();
        });
        break;
    }
    // Has to come before the count: with a limit of 1, the file to be replaced would otherwise
    // fill the place and the new one would be refused.
    if (role == ReferenceRole::sourceVideo || role == ReferenceRole::firstFrame || role == ReferenceRole::lastFrame)
        std::erase_if(inputs.references, [role](const ReferenceAsset &reference) { return reference.role == role; });
    if (countOf(inputs.references, role) >= maximumCount(capabilities, role))
        return false;
    inputs.references.push_back(ReferenceAsset{id, file, role, QString()});
    return true;
}

bool addSceneInputElement(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, QUuid id)
{
    if (qint64(inputs.elements.size()) >= capabilities.maximumElements)
        return false;
    KlingElementDraft element;
    element.id = id;
    // The name comes from the count alone; elements are looked up by id here, not by name.
    element.name = QStringLiteral("Element %1").arg(inputs.elements.size() + 1);
    inputs.elements.push_back(std::move(element));
    return true;
}

bool addSceneInputElementFile(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, QUuid elementID,
    bool video, const QUrl &file, QUuid id)
{
    const auto element = std::find_if(inputs.elements.begin(), inputs.elements.end(),
        [&elementID](const KlingElementDraft &each) { return each.id == elementID; });
    if (element == inputs.elements.end())
        return false;
    if (video) {
        // Tested before the old clip is erased, so a refusal does not cost the element the clip it
        // has.
        if (!capabilities.supportsElementVideos)
            return false;
        std::erase_if(element->references,
            [](const ReferenceAsset &reference) { return reference.role == ReferenceRole::klingElementVideo; });
        element->references.push_back(ReferenceAsset{id, file, ReferenceRole::klingElementVideo, QString()});
        return true;
    }
    // Only pictures count: with a limit of 3, an element holding two pictures and a clip still
    // takes another picture.
    if (countOf(element->references, ReferenceRole::klingElementImage) >= capabilities.maximumElementImages)
        return false;
    element->references.push_back(ReferenceAsset{id, file, ReferenceRole::klingElementImage, QString()});
    return true;
}

bool addSceneInputVoice(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, const QUrl &file, QUuid id)
{
    if (qint64(inputs.voices.size()) >= capabilities.maximumVoiceReferences)
        return false;
    inputs.voices.push_back(ReferenceAsset{id, file, ReferenceRole::klingVoice, QString()});
    return true;
}

void removeSceneInputReference(SceneModelInputs &inputs, QUuid id)
{
    std::erase_if(inputs.references, [&id](const ReferenceAsset &reference) { return reference.id == id; });
}

void removeSceneInputElement(SceneModelInputs &inputs, QUuid id)
{
    std::erase_if(inputs.elements, [&id](const KlingElementDraft &element) { return element.id == id; });
}

void removeSceneInputElementFile(SceneModelInputs &inputs, QUuid elementID, QUuid id)
{
    for (KlingElementDraft &element : inputs.elements) {
        if (element.id != elementID)
            continue;
        std::erase_if(element.references, [&id](const ReferenceAsset &reference) { return reference.id == id; });
        return;
    }
}

void removeSceneInputVoice(SceneModelInputs &inputs, QUuid id)
{
    std::erase_if(inputs.voices, [&id](const ReferenceAsset &reference) { return reference.id == id; });
}

bool sceneInputUnused(const ReferenceAsset &reference, const std::optional<VideoToolCapabilities> &capabilities)
{
    return !capabilities || !takesRole(*capabilities, reference.role);
}

std::optional<RouterError> untakenSceneInputs(const SceneModelInputs &inputs,
    const std::optional<VideoToolCapabilities> &capabilities)
{
    // Gets the held inputs unfiltered, since a file already dropped by `sentSceneInputs` could not
    // be named. Empty optional capabilities become default ones, and the sound switch is not part
    // of this check.
    return untakenVideoFiles(capabilities.value_or(VideoToolCapabilities{}), inputs.references, inputs.elements, inputs.voices);
}

SceneModelInputs sentSceneInputs(const SceneModelInputs &inputs, const std::optional<VideoToolCapabilities> &capabilities)
{
    SceneModelInputs sent;
    if (!capabilities)
        return sent;
    for (const ReferenceAsset &reference : inputs.references) {
        if (!sceneInputUnused(reference, capabilities))
            sent.references.push_back(reference);
    }
    // Runs after the role filter, on a copy in the held order, which is why the earliest files are
    // the ones that stay.
    keepWithinLimits(sent.references, *capabilities);
    if (capabilities->supportsElements) {
        sent.elements = inputs.elements;
        // The limit is raised to at least 0 before the cast: -1 would turn into a huge unsigned
        // size, while here it empties the list.
        if (qint64(sent.elements.size()) > std::max<qint64>(capabilities->maximumElements, 0))
            sent.elements.resize(std::size_t(std::max<qint64>(capabilities->maximumElements, 0)));
        // Each call starts its counts anew, so the limits hold per element and not across all of
        // them.
        for (KlingElementDraft &element : sent.elements)
            keepWithinLimits(element.references, *capabilities);
    }
    if (capabilities->supportsVoiceReferences) {
        sent.voices = inputs.voices;
        keepWithinLimits(sent.voices, *capabilities);
    }
    sent.nativeAudio = capabilities->supportsNativeAudio && inputs.nativeAudio;
    return sent;
}

} // namespace tessary
