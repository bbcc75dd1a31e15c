/*
 * Turns one kept call into a JSON object and back. decode builds the receipt member by member and
 * stops at the first one that breaks a rule, fromJSON runs the same reading but answers with none,
 * and toJSON writes the members under the names decode looks up. A member added or renamed in
 * decode therefore needs the same change in toJSON, or a receipt would lose it on the next write.
 */
#include "Tessary/generation/data/ConfirmedCallReceipt.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

#include <cmath>

namespace tessary {

ConfirmedCallReceipt ConfirmedCallReceipt::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "ConfirmedCallReceipt");
    ConfirmedCallReceipt receipt;
    receipt.id = reader.uuid("id");
    receipt.createdAt = json::referenceDate(reader, "createdAt");
    receipt.providerID = reader.uuid("providerID");
    receipt.providerName = reader.string("providerName");
    receipt.toolName = reader.string("toolName");
    // The string read accepts "", but a call without a tool name could not be sent again, so empty
    // text is refused here as well.
    if (receipt.toolName.isEmpty())
        reader.fail("toolName", "is empty");
    // asObject gives null for a value of another type. The dereference below relies on fail
    // throwing rather than returning.
    const JSONValue::Object *arguments = reader.required("arguments").asObject();
    if (!arguments)
        reader.fail("arguments", "is not an object");
    receipt.arguments = *arguments;
    receipt.operationID = reader.optionalString("operationID");
    receipt.expectedCost = reader.optionalNumber("expectedCost");
    // A missing cost passes; only a present one that is infinite or NaN is refused.
    if (receipt.expectedCost && !std::isfinite(*receipt.expectedCost))
        reader.fail("expectedCost", "is not a finite number");
    receipt.kind = json::enumeration(reader, "kind", creationKindFromRawValue);
    receipt.prompt = reader.string("prompt");
    receipt.modelName = reader.optionalString("modelName");
    receipt.aspectRatio = reader.optionalString("aspectRatio");
    receipt.storyboardTarget = json::optionalNestedRecord(reader, "storyboardTarget", StoryboardAttachmentTarget::fromJSON);
    receipt.road = reader.optionalString("road");
    receipt.roadKey = reader.optionalString("roadKey");
    // An absent context and an empty one stay different: {} is kept as a present, empty object,
    // and toJSON writes it back as {}.
    if (const JSONValue *context = reader.optional("context")) {
        if (!context->asObject())
            reader.fail("context", "is not an object");
        receipt.context = *context->asObject();
    }
    receipt.account = reader.optionalString("account");
    receipt.film = reader.optionalString("film");
    receipt.scene = reader.optionalString("scene");
    receipt.slot = reader.optionalString("slot");
    receipt.filmTitle = reader.optionalString("filmTitle");
    return receipt;
}

// For callers that can do without an unreadable receipt; use decode where the member at fault has
// to be named.
std::optional<ConfirmedCallReceipt> ConfirmedCallReceipt::fromJSON(const JSONValue &value)
{
    return decodedOrNone<ConfirmedCallReceipt>(value);
}

// The eight members in the initializer are the ones decode requires, so they are written even when
// their text is empty. A createdAt one minute into 2001 UTC is written as 60.
JSONValue ConfirmedCallReceipt::toJSON() const
{
    JSONValue::Object object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
        {QStringLiteral("providerID"), uuidText(providerID)},
        {QStringLiteral("providerName"), providerName},
        {QStringLiteral("toolName"), toolName},
        {QStringLiteral("arguments"), JSONValue(arguments)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("prompt"), prompt},
    };
    json::put(object, "operationID", operationID);
    json::putNumber(object, "expectedCost", expectedCost);
    json::put(object, "modelName", modelName);
    json::put(object, "aspectRatio", aspectRatio);
    if (storyboardTarget)
        object.emplace(QStringLiteral("storyboardTarget"), storyboardTarget->toJSON());
    json::put(object, "road", road);
    json::put(object, "roadKey", roadKey);
    if (context)
        object.emplace(QStringLiteral("context"), JSONValue(*context));
    json::put(object, "account", account);
    json::put(object, "film", film);
    json::put(object, "scene", scene);
    json::put(object, "slot", slot);
    json::put(object, "filmTitle", filmTitle);
    return JSONValue(std::move(object));
}

} // namespace tessary
