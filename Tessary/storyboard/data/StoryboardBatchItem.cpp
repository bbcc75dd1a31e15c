/*
 * Reads and writes one queued generation as JSON, and decides whether a finished target belongs to
 * it. The reading is done by decode, which throws on a bad member, while fromJSON gives an empty
 * result instead. Both directions must keep the same keys and the same conversions for ids, dates
 * and kinds. The matching uses a different identifying field of the target for each kind of item.
 */
#include "Tessary/storyboard/data/StoryboardBatchItem.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

namespace tessary {

QString storyboardBatchTargetKindText(StoryboardBatchTargetKind kind)
{
    switch (kind) {
    case StoryboardBatchTargetKind::characterPortrait:
        return QStringLiteral("characterPortrait");
    case StoryboardBatchTargetKind::sceneImage:
        return QStringLiteral("sceneImage");
    case StoryboardBatchTargetKind::sceneVideo:
        return QStringLiteral("sceneVideo");
    case StoryboardBatchTargetKind::sceneAudio:
        return QStringLiteral("sceneAudio");
    case StoryboardBatchTargetKind::referenceSlot:
        return QStringLiteral("referenceSlot");
    }
    // Only a value outside the enumerators gets here; it takes the same kind that a new item
    // starts with.
    return QStringLiteral("sceneImage");
}

std::optional<StoryboardBatchTargetKind> storyboardBatchTargetKindFromText(QStringView text)
{
    // Every kind must appear in this list to be readable again, because the lookup compares the
    // text with what the switch above gives for each entry.
    for (auto kind : {StoryboardBatchTargetKind::characterPortrait, StoryboardBatchTargetKind::sceneImage,
                      StoryboardBatchTargetKind::sceneVideo, StoryboardBatchTargetKind::sceneAudio,
                      StoryboardBatchTargetKind::referenceSlot}) {
        if (text == storyboardBatchTargetKindText(kind))
            return kind;
    }
    return std::nullopt;
}

StoryboardBatchItem StoryboardBatchItem::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "StoryboardBatchItem");
    StoryboardBatchItem item;
    item.id = reader.uuid("id");
    // The date is stored as a number of seconds. This call and referenceSeconds in toJSON must
    // stay a pair, or reloaded items would shift in time.
    item.createdAt = json::referenceDate(reader, "createdAt");
    item.storyboardID = reader.string("storyboardID");
    item.targetKind = json::enumeration(reader, "targetKind", storyboardBatchTargetKindFromText);
    item.targetUID = reader.string("targetUID");
    item.targetPosition = json::integer(reader, "targetPosition");
    item.sourceProviderID = reader.uuid("sourceProviderID");
    item.sourceProviderName = reader.string("sourceProviderName");
    item.sourceToolName = reader.string("sourceToolName");
    item.sourceModel = reader.string("sourceModel");
    item.prompt = reader.string("prompt");
    item.voiceID = reader.optionalString("voiceID");
    item.storyboardPicture = reader.optionalBoolean("storyboardPicture");
    return item;
}

std::optional<StoryboardBatchItem> StoryboardBatchItem::fromJSON(const JSONValue &value)
{
    return decodedOrNone<StoryboardBatchItem>(value);
}

JSONValue StoryboardBatchItem::toJSON() const
{
    JSONValue::Object object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
        {QStringLiteral("storyboardID"), storyboardID},
        {QStringLiteral("targetKind"), storyboardBatchTargetKindText(targetKind)},
        {QStringLiteral("targetUID"), targetUID},
        {QStringLiteral("targetPosition"), targetPosition},
        {QStringLiteral("sourceProviderID"), uuidText(sourceProviderID)},
        {QStringLiteral("sourceProviderName"), sourceProviderName},
        {QStringLiteral("sourceToolName"), sourceToolName},
        {QStringLiteral("sourceModel"), sourceModel},
        {QStringLiteral("prompt"), prompt},
    };
    if (voiceID)
        object.emplace(QStringLiteral("voiceID"), *voiceID);
    // Keeps three states apart: unset writes no key, while true and false are both written,
    // because the test is on the optional and not on the flag inside it.
    if (storyboardPicture)
        object.emplace(QStringLiteral("storyboardPicture"), *storyboardPicture);
    return JSONValue(std::move(object));
}

bool StoryboardBatchItem::matches(const StoryboardAttachmentTarget &target) const
{
    // Uids are compared only within one storyboard, so an equal uid in another storyboard is no
    // match.
    if (storyboardID != target.storyboardID)
        return false;
    // Shared by the three scene kinds. A target with no destination, sceneUID "s1" and media type
    // video matches a sceneVideo item whose targetUID is "s1", but not a sceneImage item for the
    // same scene. Positions are not compared, so a scene that has moved still matches.
    const auto sceneTarget = [&](StoryboardMediaType mediaType) {
        const bool toScene = !target.destination || *target.destination == StoryboardAttachmentDestination::scene;
        return toScene && targetUID == target.sceneUID && target.mediaType == mediaType;
    };
    switch (targetKind) {
    case StoryboardBatchTargetKind::sceneImage:
        return sceneTarget(StoryboardMediaType::image);
    case StoryboardBatchTargetKind::sceneVideo:
        return sceneTarget(StoryboardMediaType::video);
    case StoryboardBatchTargetKind::sceneAudio:
        return sceneTarget(StoryboardMediaType::audio);
    case StoryboardBatchTargetKind::characterPortrait:
        // An empty optional never equals an enumerator, so the portrait destination must be given
        // explicitly. The uid is tested before it is dereferenced, and a target carrying just a
        // characterIndex does not match.
        return target.destination == StoryboardAttachmentDestination::characterPortrait && target.characterUID
            && *target.characterUID == targetUID;
    case StoryboardBatchTargetKind::referenceSlot:
        // Here targetUID must hold the same text that the slot's id() gives, so both sides depend
        // on how that identity is formed.
        return target.destination == StoryboardAttachmentDestination::boardReference && target.referenceSlot
            && target.referenceSlot->id() == targetUID;
    }
    return false;
}

} // namespace tessary
