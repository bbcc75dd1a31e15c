/*
 * Turns the records of saved work and the library cache snapshot into JSON values and back. Each
 * fromJSON pulls typed members out through a MemberReader and, except for the snapshot, keeps the
 * whole source value in raw. The matching toJSON lays the current member values over that raw
 * value, so members this code does not know come through a read and a write. Nested records go
 * through their own pair of functions, an attachment target inside a pending generation for
 * example. The batch record can also tell whether an attachment target is the one it was queued
 * for.
 */
#include "Tessary/model/SavedWorkRecords.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/platform/TextForms.h"

#include <initializer_list>

namespace tessary {

namespace {

// The stored object with the members the model knows replaced by their current values: unknown members stay,
// known members that are now absent are dropped.
JSONValue overlaid(const JSONValue &raw, std::initializer_list<const char *> knownKeys, JSONValue::Object present)
{
    // A raw value that holds no object starts from an empty one, so the result then has just the
    // members in present.
    JSONValue::Object object = raw.asObject() ? *raw.asObject() : JSONValue::Object{};
    // Erasing comes before inserting so that an optional member that was cleared does not survive
    // from raw. With raw {id, voiceID, extra} and present {id}, the result is {id, extra}. A key
    // that toJSON writes only sometimes must therefore be in knownKeys, or its old value would
    // stay.
    for (const char *key : knownKeys)
        object.erase(QString::fromLatin1(key));
    for (auto &[key, value] : present)
        object.insert_or_assign(key, std::move(value));
    return JSONValue(std::move(object));
}

// The saved spelling of a kind. StoryboardBatchRecord::fromJSON finds the kind by comparing
// against these same texts, so changing one makes items saved under the old text unreadable. A new
// kind needs a case here and a place in the list that fromJSON walks.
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
    return QStringLiteral("sceneImage");
}

} // namespace

ReferenceSlotRecord ReferenceSlotRecord::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "StoryboardReferenceSlot");
    ReferenceSlotRecord slot;
    slot.name = reader.string("name");
    slot.prompt = reader.string("prompt");
    // A slot without an asset type reads as "general", and toJSON then writes that member out even
    // though the source had none.
    slot.assetType = reader.optionalString("assetType").value_or(QStringLiteral("general"));
    slot.raw = json;
    return slot;
}

JSONValue ReferenceSlotRecord::toJSON() const
{
    return overlaid(raw, {"name", "prompt", "assetType"},
        {{QStringLiteral("name"), name}, {QStringLiteral("prompt"), prompt}, {QStringLiteral("assetType"), assetType}});
}

AttachmentTargetRecord AttachmentTargetRecord::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "StoryboardAttachmentTarget");
    AttachmentTargetRecord target;
    target.storyboardID = reader.string("storyboardID");
    target.sceneUID = reader.string("sceneUID");
    target.mediaType = reader.string("mediaType");
    target.destination = reader.optionalString("destination");
    target.characterUID = reader.optionalString("characterUID");
    // The slot is read by its own fromJSON and so keeps its own raw, which preserves unknown
    // members inside the nested object too.
    if (const auto *slot = reader.optional("referenceSlot"))
        target.referenceSlot = ReferenceSlotRecord::fromJSON(*slot);
    target.raw = json;
    return target;
}

JSONValue AttachmentTargetRecord::toJSON() const
{
    JSONValue::Object present{
        {QStringLiteral("storyboardID"), storyboardID},
        {QStringLiteral("sceneUID"), sceneUID},
        {QStringLiteral("mediaType"), mediaType},
    };
    // The optional members are added only when set. Their keys are still listed as known below, so
    // resetting one removes it from the saved object.
    if (destination)
        present.emplace(QStringLiteral("destination"), *destination);
    if (characterUID)
        present.emplace(QStringLiteral("characterUID"), *characterUID);
    if (referenceSlot)
        present.emplace(QStringLiteral("referenceSlot"), referenceSlot->toJSON());
    return overlaid(raw, {"storyboardID", "sceneUID", "mediaType", "destination", "characterUID", "referenceSlot"},
        std::move(present));
}

PendingGeneration PendingGeneration::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "PendingGeneration");
    PendingGeneration pending;
    pending.id = reader.uuid("id");
    pending.providerID = reader.uuid("providerID");
    pending.providerName = reader.string("providerName");
    const auto kind = creationKindFromRawValue(reader.string("kind"));
    // The dereference after this check relies on fail not returning. An unknown kind refuses the
    // record instead of giving it a default.
    if (!kind)
        reader.fail("kind", "is not a creation kind");
    pending.kind = *kind;
    if (const auto *target = reader.optional("storyboardTarget"))
        pending.storyboardTarget = AttachmentTargetRecord::fromJSON(*target);
    pending.raw = json;
    return pending;
}

JSONValue PendingGeneration::toJSON() const
{
    JSONValue::Object present{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("providerID"), uuidText(providerID)},
        {QStringLiteral("providerName"), providerName},
        {QStringLiteral("kind"), rawValue(kind)},
    };
    if (storyboardTarget)
        present.emplace(QStringLiteral("storyboardTarget"), storyboardTarget->toJSON());
    return overlaid(raw, {"id", "providerID", "providerName", "kind", "storyboardTarget"}, std::move(present));
}

// Only the two ids are read into fields; the other members of the import travel in raw and are
// written back unchanged by toJSON.
StoryboardImportRecord StoryboardImportRecord::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "PendingStoryboardImport");
    StoryboardImportRecord record;
    record.id = reader.uuid("id");
    record.workspaceProviderID = reader.uuid("workspaceProviderID");
    record.raw = json;
    return record;
}

JSONValue StoryboardImportRecord::toJSON() const
{
    return overlaid(raw, {"id", "workspaceProviderID"},
        {{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("workspaceProviderID"), uuidText(workspaceProviderID)}});
}

StoryboardBatchRecord StoryboardBatchRecord::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "StoryboardBatchItem");
    StoryboardBatchRecord item;
    item.id = reader.uuid("id");
    item.storyboardID = reader.string("storyboardID");
    const QString kindText = reader.string("targetKind");
    // Whether a text matched is tracked apart from targetKind, because the field alone cannot tell
    // a match from the value it started with.
    bool known = false;
    for (const auto kind : {StoryboardBatchTargetKind::characterPortrait, StoryboardBatchTargetKind::sceneImage,
             StoryboardBatchTargetKind::sceneVideo, StoryboardBatchTargetKind::sceneAudio,
             StoryboardBatchTargetKind::referenceSlot}) {
        if (kindText == storyboardBatchTargetKindText(kind)) {
            item.targetKind = kind;
            known = true;
        }
    }
    if (!known)
        reader.fail("targetKind", "is not a batch target kind");
    item.targetUID = reader.string("targetUID");
    item.sourceProviderID = reader.uuid("sourceProviderID");
    item.sourceProviderName = reader.string("sourceProviderName");
    item.sourceToolName = reader.string("sourceToolName");
    item.sourceModel = reader.string("sourceModel");
    item.prompt = reader.string("prompt");
    item.voiceID = reader.optionalString("voiceID");
    item.storyboardPicture = reader.optionalBoolean("storyboardPicture");
    item.raw = json;
    return item;
}

JSONValue StoryboardBatchRecord::toJSON() const
{
    JSONValue::Object present{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("storyboardID"), storyboardID},
        {QStringLiteral("targetKind"), storyboardBatchTargetKindText(targetKind)},
        {QStringLiteral("targetUID"), targetUID},
        {QStringLiteral("sourceProviderID"), uuidText(sourceProviderID)},
        {QStringLiteral("sourceProviderName"), sourceProviderName},
        {QStringLiteral("sourceToolName"), sourceToolName},
        {QStringLiteral("sourceModel"), sourceModel},
        {QStringLiteral("prompt"), prompt},
    };
    if (voiceID)
        present.emplace(QStringLiteral("voiceID"), *voiceID);
    if (storyboardPicture)
        present.emplace(QStringLiteral("storyboardPicture"), *storyboardPicture);
    return overlaid(raw,
        {"id", "storyboardID", "targetKind", "targetUID", "sourceProviderID", "sourceProviderName", "sourceToolName",
            "sourceModel", "prompt", "voiceID", "storyboardPicture"},
        std::move(present));
}

// The storyboard must agree first, then the kind decides which parts of the target count. The
// media type is compared for scene kinds only; a portrait goes by its character and a reference
// slot by the slot's id.
bool StoryboardBatchRecord::matches(const AttachmentTargetRecord &target) const
{
    if (storyboardID != target.storyboardID)
        return false;
    const auto sceneTarget = [&](const char *mediaType) {
        // A target without a destination counts as one for the scene. A sceneVideo item with
        // targetUID "s1" thus matches sceneUID "s1" with media type "video" and no destination,
        // but not the same target with the character portrait destination.
        const bool toScene = !target.destination || *target.destination == QLatin1String(AttachmentTargetRecord::kDestinationScene);
        return toScene && targetUID == target.sceneUID && target.mediaType == QLatin1String(mediaType);
    };
    switch (targetKind) {
    case StoryboardBatchTargetKind::sceneImage:
        return sceneTarget("image");
    case StoryboardBatchTargetKind::sceneVideo:
        return sceneTarget("video");
    case StoryboardBatchTargetKind::sceneAudio:
        return sceneTarget("audio");
    case StoryboardBatchTargetKind::characterPortrait:
        // An empty optional compares unequal to any text, so a target without a destination fails
        // here without a separate check.
        return target.destination == QLatin1String(AttachmentTargetRecord::kDestinationCharacterPortrait)
            && target.characterUID && *target.characterUID == targetUID;
    case StoryboardBatchTargetKind::referenceSlot:
        return target.destination == QLatin1String(AttachmentTargetRecord::kDestinationBoardReference)
            && target.referenceSlot && target.referenceSlot->id() == targetUID;
    }
    return false;
}

// Unlike the records above, the snapshot keeps no raw value of its own, so unknown top-level
// members are lost at the next write. One malformed account key or total refuses the whole
// snapshot, not just that entry.
RemoteLibraryCacheSnapshot RemoteLibraryCacheSnapshot::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "RemoteLibraryCacheSnapshot");
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets = generatedAssetsFromJSON(reader.required("assets"));
    const auto *accounts = reader.required("accounts").asObject();
    if (!accounts)
        reader.fail("accounts", "is not an object");
    for (const auto &[key, value] : *accounts) {
        const auto id = parseUUID(key);
        if (!id)
            reader.fail("accounts", "has a key that is not a UUID");
        // The profile wraps the JSON value as it stands, and toJSON writes that value back. Should
        // two keys parse to the same id, emplace keeps the first one met.
        snapshot.accounts.emplace(*id, ConnectedAccountProfile{value});
    }
    const auto *totals = reader.required("totals").asObject();
    if (!totals)
        reader.fail("totals", "is not an object");
    for (const auto &[key, value] : *totals) {
        const auto id = parseUUID(key);
        const auto number = value.asNumber();
        // A value that is not a number skips the conversion and leaves total empty, so the check
        // below covers a bad key, a non-number and a number that does not convert.
        const auto total = number ? checkedInteger(*number) : std::nullopt;
        if (!id || !total)
            reader.fail("totals", "has an entry that is not a provider id with a whole number");
        snapshot.totals.emplace(*id, *total);
    }
    if (const auto seconds = reader.optionalNumber("syncedAt"))
        snapshot.syncedAt = dateFromReferenceSeconds(*seconds);
    return snapshot;
}

JSONValue RemoteLibraryCacheSnapshot::toJSON() const
{
    JSONValue::Object accountObject;
    for (const auto &[id, profile] : accounts)
        accountObject.emplace(uuidText(id), profile.raw);
    JSONValue::Object totalObject;
    for (const auto &[id, total] : totals)
        totalObject.emplace(uuidText(id), JSONValue(total));
    // The namespace qualifier on the assets call is needed: inside this member function a plain
    // toJSON would find the member, which takes no argument, and hide the free function.
    JSONValue::Object object{
        {QStringLiteral("assets"), tessary::toJSON(assets)},
        {QStringLiteral("accounts"), JSONValue(std::move(accountObject))},
        {QStringLiteral("totals"), JSONValue(std::move(totalObject))},
    };
    // Without a sync time the member is left out, which fromJSON reads back as an unset syncedAt.
    if (syncedAt)
        object.emplace(QStringLiteral("syncedAt"), referenceSeconds(*syncedAt));
    return JSONValue(std::move(object));
}

} // namespace tessary
