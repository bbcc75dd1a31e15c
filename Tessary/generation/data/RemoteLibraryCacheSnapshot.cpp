/*
 * Turns the cached remote library into JSON and back. In reading, each of the two maps goes
 * through storedPairs, which hands back ids with pointers to their undecoded values whichever form
 * the file has; fromJSON then decodes the values by the map's own type. Writing knows the
 * alternating form alone, so a file read in the object form takes the array form the next time it
 * is saved.
 */
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/platform/TextForms.h"

#include <utility>
#include <vector>

namespace tessary {

namespace {

// The pairs of a map stored under `key`: from an alternating array [id, value, ...], or (`keyedObject`) from an
// object keyed by id text.
std::vector<std::pair<QUuid, const JSONValue *>> storedPairs(
    const json::MemberReader &reader, const char *key, bool keyedObject)
{
    // The pairs point at values inside the document and own nothing, so they must be used while it
    // is alive.
    std::vector<std::pair<QUuid, const JSONValue *>> pairs;
    const JSONValue &member = reader.required(key);
    if (keyedObject) {
        const auto *object = member.asObject();
        if (!object)
            reader.fail(key, "is not an object like the other map");
        for (const auto &[text, value] : *object) {
            const auto id = parseUUID(text);
            if (!id)
                reader.fail(key, "has a key that is not a provider id");
            pairs.emplace_back(*id, &value);
        }
        return pairs;
    }
    // A document with one map as an object and the other as an array also comes this way, and its
    // object fails the test below: that is how mixed forms are refused.
    const auto *array = member.asArray();
    if (!array)
        reader.fail(key, "is not an array of ids and values");
    // An even size is what lets the loop read index + 1 without a bounds test: [id, value, id] has
    // size 3 and stops here.
    if (array->size() % 2 != 0)
        reader.fail(key, "has an id without a value");
    for (size_t index = 0; index < array->size(); index += 2) {
        const auto text = (*array)[index].asString();
        // An element that is not text gives no id and fails just as text that does not parse.
        const auto id = text ? parseUUID(*text) : std::nullopt;
        if (!id)
            reader.fail(key, "has a key that is not a provider id");
        pairs.emplace_back(*id, &(*array)[index + 1]);
    }
    return pairs;
}

} // namespace

RemoteLibraryCacheSnapshot RemoteLibraryCacheSnapshot::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "RemoteLibraryCacheSnapshot");
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets = generatedAssetsFromJSON(reader.required("assets"));
    // Both maps as objects is the earlier build's form; anything else is read as the alternating arrays.
    const bool earlierForm = reader.required("accounts").isObject() && reader.required("totals").isObject();
    // A key named twice keeps its last value.
    for (const auto &[id, value] : storedPairs(reader, "accounts", earlierForm))
        snapshot.accounts.insert_or_assign(id, ConnectedAccountProfile::fromJSON(*value));
    for (const auto &[id, value] : storedPairs(reader, "totals", earlierForm)) {
        // A value that is no number and a number that checkedInteger turns down both end as an
        // empty total, with one message for the two.
        const auto number = value->asNumber();
        const auto total = number ? checkedInteger(*number) : std::nullopt;
        if (!total)
            reader.fail("totals", "has a total that is not a whole number");
        snapshot.totals.insert_or_assign(id, *total);
    }
    if (const auto seconds = reader.optionalNumber("syncedAt"))
        snapshot.syncedAt = dateFromReferenceSeconds(*seconds);
    return snapshot;
}

JSONValue RemoteLibraryCacheSnapshot::toJSON() const
{
    JSONValue::Array accountPairs;
    // Each entry adds two elements, its id and its value.
    accountPairs.reserve(accounts.size() * 2);
    for (const auto &[id, profile] : accounts) {
        accountPairs.emplace_back(uuidText(id));
        accountPairs.push_back(profile.toJSON());
    }
    JSONValue::Array totalPairs;
    totalPairs.reserve(totals.size() * 2);
    for (const auto &[id, total] : totals) {
        totalPairs.emplace_back(uuidText(id));
        totalPairs.emplace_back(total);
    }
    JSONValue::Object object{
        {QStringLiteral("assets"), tessary::toJSON(assets)},
        {QStringLiteral("accounts"), JSONValue(std::move(accountPairs))},
        {QStringLiteral("totals"), JSONValue(std::move(totalPairs))},
    };
    // Without a time the member is left out, not written as null, and fromJSON then leaves
    // syncedAt empty.
    if (syncedAt)
        object.emplace(QStringLiteral("syncedAt"), referenceSeconds(*syncedAt));
    return JSONValue(std::move(object));
}

} // namespace tessary
