/*
 * Converts an attachment target to and from its stored JSON, and words the two messages about a
 * person's own media that could not be attached. A destination's text comes from one switch, and
 * the reverse lookup compares against that switch's output, so both directions share one spelling.
 * Reading goes through a member reader that throws, and fromJSON turns that exception into an
 * empty result. Writing starts from the required keys and then adds the optional ones that hold a
 * value, under the same names the reading asks for.
 */
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

namespace tessary {

QString storyboardAttachmentDestinationText(StoryboardAttachmentDestination destination)
{
    // There is no default label, so a compiler with switch warnings on can point out an enumerator
    // added without a text.
    switch (destination) {
    case StoryboardAttachmentDestination::scene:
        return QStringLiteral("scene");
    case StoryboardAttachmentDestination::characterPortrait:
        return QStringLiteral("characterPortrait");
    case StoryboardAttachmentDestination::characterAngle:
        return QStringLiteral("characterAngle");
    case StoryboardAttachmentDestination::boardReference:
        return QStringLiteral("boardReference");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. It falls
    // back to the scene, which is also what an absent destination means.
    return QStringLiteral("scene");
}

namespace {

QString uploadedMediaNoun(StoryboardMediaType kind)
{
    switch (kind) {
    case StoryboardMediaType::video:
        return QStringLiteral("clip");
    case StoryboardMediaType::audio:
        return QStringLiteral("recording");
    // Breaks instead of returning, so a picture and an out-of-range value share the final return.
    case StoryboardMediaType::image:
        break;
    }
    return QStringLiteral("picture");
}

} // namespace

QString uploadedMediaUnattachableText(StoryboardMediaType kind, qint64 sceneNumber)
{
    // Each arg call fills the lowest-numbered marker left, so the noun must come before the
    // number. Audio with 3 reads "a recording of yours to scene 3". The number is printed as
    // passed, so the caller converts a stored position first.
    return QStringLiteral("Vemaris cannot attach a %1 of yours to scene %2, so nothing was uploaded.")
        .arg(uploadedMediaNoun(kind))
        .arg(sceneNumber);
}

QString uploadedMediaUnattachedText(StoryboardMediaType kind, qint64 sceneNumber)
{
    return QStringLiteral("The %1 was uploaded, but Vemaris could not attach it to scene %2.")
        .arg(uploadedMediaNoun(kind))
        .arg(sceneNumber);
}

std::optional<StoryboardAttachmentDestination> storyboardAttachmentDestinationFromText(QStringView text)
{
    // A new destination must join this list as well as the switch above; otherwise its text would
    // be written but not recognised here. The match is exact, so "Scene" gives none.
    for (auto destination : {StoryboardAttachmentDestination::scene, StoryboardAttachmentDestination::characterPortrait,
                             StoryboardAttachmentDestination::characterAngle,
                             StoryboardAttachmentDestination::boardReference}) {
        if (text == storyboardAttachmentDestinationText(destination))
            return destination;
    }
    return std::nullopt;
}

std::optional<StoryboardAttachmentTarget> StoryboardAttachmentTarget::fromJSON(const JSONValue &value)
{
    // The first member that fails leaves the block by exception, so a half-filled target is never
    // returned.
    try {
        const json::MemberReader reader(value, "StoryboardAttachmentTarget");
        StoryboardAttachmentTarget target;
        target.workspaceID = reader.string("workspaceID");
        target.workspaceProviderID = reader.uuid("workspaceProviderID");
        target.storyboardID = reader.string("storyboardID");
        target.storyboardTitle = reader.string("storyboardTitle");
        target.sceneUID = reader.string("sceneUID");
        target.scenePosition = json::integer(reader, "scenePosition");
        target.mediaType = json::enumeration(reader, "mediaType", storyboardMediaTypeFromText);
        // An absent destination stays empty instead of becoming scene. The two are unequal under
        // operator==, although StoryboardBatchItem::matches treats them alike.
        target.destination =
            json::optionalEnumeration(reader, "destination", storyboardAttachmentDestinationFromText);
        target.characterUID = reader.optionalString("characterUID");
        target.characterIndex = json::optionalInteger(reader, "characterIndex");
        target.characterName = reader.optionalString("characterName");
        target.referenceLabel = reader.optionalString("referenceLabel");
        target.referenceDescription = reader.optionalString("referenceDescription");
        target.referenceAssetType = reader.optionalString("referenceAssetType");
        target.referenceSlot =
            json::optionalNestedRecord(reader, "referenceSlot", StoryboardReferenceSlot::fromStoredJSON);
        target.renderPacketID = reader.optionalString("renderPacketID");
        target.characterImageField = reader.optionalString("characterImageField");
        return target;
    } catch (const JSONDecodeError &) {
        // The error's details are dropped here. Exceptions of other types still pass through to
        // the caller.
        return std::nullopt;
    }
}

JSONValue StoryboardAttachmentTarget::toJSON() const
{
    JSONValue::Object object{
        {QStringLiteral("workspaceID"), workspaceID},
        {QStringLiteral("workspaceProviderID"), uuidText(workspaceProviderID)},
        {QStringLiteral("storyboardID"), storyboardID},
        {QStringLiteral("storyboardTitle"), storyboardTitle},
        {QStringLiteral("sceneUID"), sceneUID},
        {QStringLiteral("scenePosition"), scenePosition},
        {QStringLiteral("mediaType"), storyboardMediaTypeText(mediaType)},
    };
    // Tests whether the optional is set, not what it holds: an unset characterName adds no key,
    // while one holding an empty string is still written.
    auto put = [&object](const char *key, const auto &optional, auto convert) {
        if (optional)
            object.emplace(QString::fromLatin1(key), convert(*optional));
    };
    auto same = [](const auto &value) { return JSONValue(value); };
    put("destination", destination, storyboardAttachmentDestinationText);
    put("characterUID", characterUID, same);
    put("characterIndex", characterIndex, same);
    put("characterName", characterName, same);
    put("referenceLabel", referenceLabel, same);
    put("referenceDescription", referenceDescription, same);
    put("referenceAssetType", referenceAssetType, same);
    // The slot needs its own stored form, the counterpart of the fromStoredJSON used when reading.
    put("referenceSlot", referenceSlot, [](const StoryboardReferenceSlot &slot) { return slot.storedJSON(); });
    put("renderPacketID", renderPacketID, same);
    put("characterImageField", characterImageField, same);
    return JSONValue(std::move(object));
}

} // namespace tessary
