#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/routing/RouterError.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QUrl>
#include <QUuid>

#include <vector>

namespace tessary {

// The files a person gives the chosen video tool from the scene editor: reference files by role, the subjects it
// keeps alike across angles (elements), voice samples and the switch for sound made with the picture. They live
// only in the editor and go with its next clip; switching to a tool that takes fewer keeps them (marked unused),
// and no clip starts while the editor holds one the tool cannot take (`untakenSceneInputs` names it), so a
// request never goes without what the person gave.
struct SceneModelInputs {
    std::vector<ReferenceAsset> references;
    std::vector<KlingElementDraft> elements;
    std::vector<ReferenceAsset> voices;
    bool nativeAudio = false;

    bool operator==(const SceneModelInputs &) const = default;
};

// The role buttons the tool offers, in role order; none without capabilities.
[[nodiscard]] std::vector<ReferenceRole> sceneInputRoles(const std::optional<VideoToolCapabilities> &capabilities);
// The kind of file a role takes: movies for reference videos and the source video, sounds for reference audio and
// voice samples, pictures otherwise.
[[nodiscard]] StoryboardMediaType sceneInputFileKind(ReferenceRole role);

// Adds a picked file in a role: the first exclusive group holding the role loses its other roles; a first or last
// frame or a source video replaces the one before; the role's limit is then kept silently (the removals stand even
// when the file is not added). False when nothing was added.
bool addSceneInputReference(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, ReferenceRole role,
    const QUrl &file, QUuid id = QUuid::createUuid());
// A new element "Element N" (N the count after adding) unless the tool's limit is reached.
bool addSceneInputElement(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities,
    QUuid id = QUuid::createUuid());
// An angle picture (up to the tool's per-element limit) or the element's one clip (a new one replaces it).
bool addSceneInputElementFile(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, QUuid elementID,
    bool video, const QUrl &file, QUuid id = QUuid::createUuid());
// A voice sample, up to the tool's limit.
bool addSceneInputVoice(SceneModelInputs &inputs, const VideoToolCapabilities &capabilities, const QUrl &file,
    QUuid id = QUuid::createUuid());
void removeSceneInputReference(SceneModelInputs &inputs, QUuid id);
void removeSceneInputElement(SceneModelInputs &inputs, QUuid id);
void removeSceneInputElementFile(SceneModelInputs &inputs, QUuid elementID, QUuid id);
void removeSceneInputVoice(SceneModelInputs &inputs, QUuid id);

// Whether a kept reference is of a role the tool in effect does not take (shown as "not used by this model").
[[nodiscard]] bool sceneInputUnused(const ReferenceAsset &reference,
    const std::optional<VideoToolCapabilities> &capabilities);
// What of the inputs the tool in effect cannot take, as the router names it ("This engine takes no last frame:
// remove it or choose another engine."); without capabilities (the project engine) it takes no file at all. None
// when it takes them all.
[[nodiscard]] std::optional<RouterError> untakenSceneInputs(const SceneModelInputs &inputs,
    const std::optional<VideoToolCapabilities> &capabilities);
// What a clip's request carries: only the references of roles the tool takes (up to each role's limit, the
// earliest first), elements and voice samples only when it takes them (within its limits), and the sound switch
// only when it has one. Without capabilities (the project engine) nothing at all.
[[nodiscard]] SceneModelInputs sentSceneInputs(const SceneModelInputs &inputs,
    const std::optional<VideoToolCapabilities> &capabilities);

} // namespace tessary
