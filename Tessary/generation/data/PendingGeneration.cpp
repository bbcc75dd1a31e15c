/*
 * Converts a pending generation to its stored JSON object and back. The member names and value
 * forms in decode and toJSON must match, so a field added to one needs its counterpart in the
 * other. fromJSON goes through decodedOrNone and so answers with an optional record, while decode
 * returns the record itself.
 */
#include "Tessary/generation/data/PendingGeneration.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

namespace tessary {

PendingGeneration PendingGeneration::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "PendingGeneration");
    PendingGeneration pending;
    pending.id = reader.uuid("id");
    pending.createdAt = json::referenceDate(reader, "createdAt");
    pending.providerID = reader.uuid("providerID");
    pending.providerName = reader.string("providerName");
    pending.kind = json::enumeration(reader, "kind", creationKindFromRawValue);
    pending.prompt = reader.string("prompt");
    pending.jobID = reader.string("jobID");
    pending.statusToolName = reader.string("statusToolName");
    // The pointer is null when the member is not an object. The assignment below dereferences it,
    // so this relies on fail not returning; it then copies the members, and the record does not
    // depend on `value` staying alive.
    const JSONValue::Object *arguments = reader.required("statusArguments").asObject();
    if (!arguments)
        reader.fail("statusArguments", "is not an object");
    pending.statusArguments = *arguments;
    pending.configurationRevision = reader.string("configurationRevision");
    pending.storyboardTarget = json::optionalNestedRecord(reader, "storyboardTarget", StoryboardAttachmentTarget::fromJSON);
    pending.modelName = reader.optionalString("modelName");
    pending.keepsStatusTool = reader.optionalBoolean("keepsStatusTool");
    pending.aspectRatio = reader.optionalString("aspectRatio");
    pending.chargedCredits = reader.optionalNumber("chargedCredits");
    return pending;
}

std::optional<PendingGeneration> PendingGeneration::fromJSON(const JSONValue &value)
{
    return decodedOrNone<PendingGeneration>(value);
}

JSONValue PendingGeneration::toJSON() const
{
    // These members are written every time because decode reads them as required. Ids, the date
    // and the kind go through text or number forms that decode's matching readers turn back.
    JSONValue::Object object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
        {QStringLiteral("providerID"), uuidText(providerID)},
        {QStringLiteral("providerName"), providerName},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("jobID"), jobID},
        {QStringLiteral("statusToolName"), statusToolName},
        {QStringLiteral("statusArguments"), JSONValue(statusArguments)},
        {QStringLiteral("configurationRevision"), configurationRevision},
    };
    // From here on a member is written only when its field has a value; decode reads these as
    // optional.
    if (storyboardTarget)
        object.emplace(QStringLiteral("storyboardTarget"), storyboardTarget->toJSON());
    if (modelName)
        object.emplace(QStringLiteral("modelName"), *modelName);
    // Tests whether a value is present, not whether it is true: a stored false is written as false
    // and stays distinct from an absent one. In the same way, charged credits of 0 are still
    // written.
    if (keepsStatusTool)
        object.emplace(QStringLiteral("keepsStatusTool"), *keepsStatusTool);
    if (aspectRatio)
        object.emplace(QStringLiteral("aspectRatio"), *aspectRatio);
    if (chargedCredits)
        object.emplace(QStringLiteral("chargedCredits"), *chargedCredits);
    return JSONValue(std::move(object));
}

} // namespace tessary
