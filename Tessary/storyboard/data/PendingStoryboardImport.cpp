/*
 * Converts one queued import to and from a JSON object, with the same member names in both
 * directions. decode() does the strict reading and throws at the first member that doesn't fit;
 * fromJSON() runs it and turns that error into none. A new field has to be added to decode() and
 * toJSON() together, or it is lost when the record is stored and read back.
 */
#include "Tessary/storyboard/data/PendingStoryboardImport.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

namespace tessary {

PendingStoryboardImport PendingStoryboardImport::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "PendingStoryboardImport");
    PendingStoryboardImport pending;
    pending.id = reader.uuid("id");
    pending.createdAt = json::referenceDate(reader, "createdAt");
    pending.workspaceProviderID = reader.uuid("workspaceProviderID");
    pending.importID = reader.string("importID");
    // The target's own reader answers with none on a fault, so the error raised here names
    // "target" and not the member inside it.
    pending.target = json::nestedRecord(reader, "target", StoryboardAttachmentTarget::fromJSON);
    pending.sourceProviderName = reader.string("sourceProviderName");
    pending.sourceModelName = reader.string("sourceModelName");
    return pending;
}

std::optional<PendingStoryboardImport> PendingStoryboardImport::fromJSON(const JSONValue &value)
{
    return decodedOrNone<PendingStoryboardImport>(value);
}

JSONValue PendingStoryboardImport::toJSON() const
{
    return JSONValue(JSONValue::Object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
        {QStringLiteral("workspaceProviderID"), uuidText(workspaceProviderID)},
        {QStringLiteral("importID"), importID},
        {QStringLiteral("target"), target.toJSON()},
        {QStringLiteral("sourceProviderName"), sourceProviderName},
        {QStringLiteral("sourceModelName"), sourceModelName},
    });
}

} // namespace tessary
