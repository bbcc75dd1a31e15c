#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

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
        snapshot.accounts.emplace(*id, ConnectedAccountProfile::fromJSON(value));
    }
    const auto *totals = reader.required("totals").asObject();
    if (!totals)
        reader.fail("totals", "is not an object");
    for (const auto &[key, value] : *totals) {
        const auto id = parseUUID(key);
        const auto number = value.asNumber();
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
        accountObject.emplace(uuidText(id), profile.toJSON());
    JSONValue::Object totalObject;
    for (const auto &[id, total] : totals)
        totalObject.emplace(uuidText(id), JSONValue(total));
    JSONValue::Object object{
        {QStringLiteral("assets"), tessary::toJSON(assets)},
        {QStringLiteral("accounts"), JSONValue(std::move(accountObject))},
        {QStringLiteral("totals"), JSONValue(std::move(totalObject))},
    };
    if (syncedAt)
        object.emplace(QStringLiteral("syncedAt"), referenceSeconds(*syncedAt));
    return JSONValue(std::move(object));
}

} // namespace tessary
