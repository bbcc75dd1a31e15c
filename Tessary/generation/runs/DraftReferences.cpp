/*
 * Turns picked URLs into assets with fresh ids and puts them into the draft as references, Kling
 * elements or voice samples. The adding methods look up what the selected engine takes, work out
 * the room left, and let newAssets cut the list to it before or while updateDraft changes the
 * draft. With no known capabilities the Kling and voice additions do nothing, while
 * attachReferences goes on with fallback limits. Removing a Kling reference asks for no
 * capabilities.
 */
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/generation/runs/DraftLimits.h"
#include "Tessary/model/AppModel.h"

#include <algorithm>

namespace tessary {

namespace {

// Takes URLs from the front until `most` assets exist: three URLs with a limit of 2 lose the
// third, and a limit of 0 gives an empty list. A URL listed twice gives two assets with different
// ids.
std::vector<ReferenceAsset> newAssets(const QList<QUrl> &urls, ReferenceRole role, qint64 most)
{
    std::vector<ReferenceAsset> assets;
    for (const QUrl &url : urls) {
        if (qint64(assets.size()) >= most)
            break;
        assets.push_back({QUuid::createUuid(), url, role, {}});
    }
    return assets;
}

qint64 countRole(const std::vector<ReferenceAsset> &references, ReferenceRole role)
{
    return std::count_if(references.begin(), references.end(),
        [role](const ReferenceAsset &reference) { return reference.role == role; });
}

// These roles hold one asset at a time, so attaching a new one replaces the old instead of adding
// to it.
bool isSingleSlot(ReferenceRole role)
{
    return role == ReferenceRole::sourceVideo || role == ReferenceRole::firstFrame || role == ReferenceRole::lastFrame;
}

} // namespace

void GenerationRuns::attachReferences(const QList<QUrl> &urls, ReferenceRole role)
{
    const GenerationDraft &current = model().draft();
    // Stays empty for other kinds, which skips every engine check below.
    const auto capabilities =
        current.kind == CreationKind::video ? selectedToolCapabilities() : std::optional<VideoToolCapabilities>();
    if (capabilities) {
        if (!supportsRole(*capabilities, role))
            return;
        const auto &groups = capabilities->exclusiveReferenceGroups;
        const auto group = std::find_if(groups.begin(), groups.end(), [role](const std::vector<ReferenceRole> &roles) {
            return std::find(roles.begin(), roles.end(), role) != roles.end();
        });
        // A role in no exclusive group may be mixed with anything. Otherwise one attached
        // reference from another group is enough to refuse the whole pick.
        if (group != groups.end()) {
            for (const auto &other : groups) {
                // Compared by address, because `group` points into this same list.
                if (&other == &*group)
                    continue;
                const bool blocked = std::any_of(current.references.begin(), current.references.end(),
                    [&](const ReferenceAsset &reference) {
                        return std::find(other.begin(), other.end(), reference.role) != other.end();
                    });
                if (blocked) {
                    model().setActivityText(QStringLiteral("This model keeps frame animation and multimodal "
                                                           "references in separate modes. Remove the other inputs first."));
                    return;
                }
            }
        }
        if (role == ReferenceRole::lastFrame && countRole(current.references, ReferenceRole::firstFrame) == 0) {
            model().setActivityText(QStringLiteral("Add the first frame before the last frame."));
            return;
        }
    }

    std::optional<QString> message;
    // All URLs fit unless a branch below lowers this, as for an image engine that states no limit.
    qint64 room = qint64(urls.size());
    // What is already in the slot is not subtracted, since it is about to be replaced.
    if (isSingleSlot(role)) {
        room = 1;
    } else if (current.kind == CreationKind::video) {
        // The limit is per role, and 1 while the engine is unknown. With a limit of 4 and three
        // attached, one more file is taken.
        const qint64 limit = capabilities ? maximumCount(*capabilities, role) : 1;
        room = std::max<qint64>(limit - countRole(current.references, role), 0);
    } else if (current.kind == CreationKind::image) {
        if (const auto limit = referenceImageLimit()) {
            // For pictures the references of all roles share one limit. With a limit of 4, three
            // attached and two picked, room is 1: one file goes in and the limit is named
            // afterwards.
            room = std::max<qint64>(*limit - qint64(current.references.size()), 0);
            if (room < qint64(urls.size()))
                message = referenceLimitText(model(), *limit);
        }
    }
    std::vector<ReferenceAsset> assets = newAssets(urls, role, room);
    updateDraft([&](GenerationDraft &draft) {
        // An empty pick must not clear the slot, so the old file goes only when a new one takes
        // its place.
        if (isSingleSlot(role) && !assets.empty())
            std::erase_if(draft.references, [role](const ReferenceAsset &reference) { return reference.role == role; });
        draft.references.insert(draft.references.end(), assets.begin(), assets.end());
    });
    if (message)
        model().setActivityText(*message);
}

void GenerationRuns::addKlingElement(const QList<QUrl> &urls, bool isClip)
{
    const auto capabilities = selectedToolCapabilities();
    if (!capabilities || !capabilities->supportsElements)
        return;
    if (qint64(model().draft().klingElements.size()) >= capabilities->maximumElements)
        return;
    const auto assets = isClip ? newAssets(urls, ReferenceRole::klingElementVideo, 1)
                               : newAssets(urls, ReferenceRole::klingElementImage, capabilities->maximumElementImages);
    // An element is never created empty; removeKlingElementReference keeps to the same rule.
    if (assets.empty())
        return;
    updateDraft([&](GenerationDraft &draft) {
        // The name follows the count held at this moment: with two elements the next is "Element
        // 3". Lookups go by id, not by name.
        const QString name = QStringLiteral("Element ") + QString::number(draft.klingElements.size() + 1);
        draft.klingElements.push_back({QUuid::createUuid(), name, assets});
    });
}

void GenerationRuns::addKlingElementReferences(const QList<QUrl> &urls, const QUuid &elementID)
{
    const auto capabilities = selectedToolCapabilities();
    if (!capabilities)
        return;
    updateDraft([&](GenerationDraft &draft) {
        const auto element = std::find_if(draft.klingElements.begin(), draft.klingElements.end(),
            [&](const KlingElementDraft &candidate) { return candidate.id == elementID; });
        // An unknown element, or one that has a video, is left as it is: pictures are not added
        // beside a clip.
        if (element == draft.klingElements.end() || element->hasVideo())
            return;
        const qint64 room = std::max<qint64>(capabilities->maximumElementImages - qint64(element->references.size()), 0);
        const auto assets = newAssets(urls, ReferenceRole::klingElementImage, room);
        element->references.insert(element->references.end(), assets.begin(), assets.end());
    });
}

void GenerationRuns::removeKlingElementReference(const QUuid &referenceID, const QUuid &elementID)
{
    updateDraft([&](GenerationDraft &draft) {
        const auto element = std::find_if(draft.klingElements.begin(), draft.klingElements.end(),
            [&](const KlingElementDraft &candidate) { return candidate.id == elementID; });
        if (element == draft.klingElements.end())
            return;
        std::erase_if(element->references, [&](const ReferenceAsset &reference) { return reference.id == referenceID; });
        // Dropping the last reference drops its element too. An unknown reference id erases
        // nothing.
        if (element->references.empty())
            draft.klingElements.erase(element);
    });
}

void GenerationRuns::addVoiceSample(const QList<QUrl> &urls)
{
    const auto capabilities = selectedToolCapabilities();
    if (!capabilities || !capabilities->supportsVoiceReferences)
        return;
    updateDraft([&](GenerationDraft &draft) {
        const qint64 room = std::max<qint64>(capabilities->maximumVoiceReferences - qint64(draft.klingVoices.size()), 0);
        const auto assets = newAssets(urls, ReferenceRole::klingVoice, room);
        draft.klingVoices.insert(draft.klingVoices.end(), assets.begin(), assets.end());
    });
    // validateDraft refuses voice samples while sound is off, so holding one turns it on. The test
    // is on the samples held, not on those just added.
    if (!model().draft().klingVoices.empty())
        updateDraft([](GenerationDraft &draft) { draft.videoGenerateAudio = true; });
}

} // namespace tessary
