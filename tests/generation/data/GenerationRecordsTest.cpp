// The stored generation records: strict reading of the recovery queue's entries, the receipts of paid calls and the
// account profiles.
#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/PendingGeneration.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// A readable entry that the cases change one member at a time. It leaves out modelName,
// keepsStatusTool and storyboardTarget, which are optional, so that a case can add them with a
// null or a wrong type.
const char kPending[] = R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": 10,
    "providerID": "11111111-2222-3333-4444-555555555555", "providerName": "P", "kind": "Music",
    "prompt": "a song", "jobID": "j", "statusToolName": "status", "statusArguments": {},
    "configurationRevision": "3"})";

// Returns the sample entry with one member set or removed. A key with a leading dash and a null
// value removes the member: "-jobID" erases jobID. A null under a plain key is stored as JSON
// null, which is how "modelName" tests a member that is present but null.
JSONValue withMember(const char *key, JSONValue value)
{
    JSONValue::Object object = *JSONValue::parse(kPending).asObject();
    if (value.isNull() && QByteArray(key).startsWith('-'))
        object.erase(QString::fromLatin1(key + 1));
    else
        object[QString::fromLatin1(key)] = std::move(value);
    return JSONValue(std::move(object));
}

} // namespace

TEST(PendingGeneration, ReadsStrictly)
{
    // Leaving an optional member out or setting it to null is fine, but a value of the wrong type
    // makes the whole entry unreadable, even for an optional one such as keepsStatusTool.
    const struct {
        const char *name;
        JSONValue json;
        bool readable;
    } cases[] = {
        {"as stored", JSONValue::parse(kPending), true},
        {"no jobID", withMember("-jobID", nullptr), false},
        {"no statusArguments", withMember("-statusArguments", nullptr), false},
        {"statusArguments not an object", withMember("statusArguments", JSONValue(JSONValue::Array{})), false},
        {"kind in lower case", withMember("kind", "music"), false},
        {"kind unknown", withMember("kind", "Sculpture"), false},
        {"providerID not a UUID", withMember("providerID", "nope"), false},
        {"createdAt as text", withMember("createdAt", "10"), false},
        {"optional null", withMember("modelName", nullptr), true},
        {"optional of another type", withMember("keepsStatusTool", "yes"), false},
        {"unreadable storyboard target", withMember("storyboardTarget", JSONValue(JSONValue::Object{})), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The two readers must agree on each row: where fromJSON gives no value, decode throws.
        // The cast to void only discards a result the test does not need.
        const auto pending = PendingGeneration::fromJSON(c.json);
        EXPECT_EQ(pending.has_value(), c.readable);
        if (!c.readable) {
            EXPECT_THROW((void)PendingGeneration::decode(c.json), JSONDecodeError);
        }
        if (pending) {
            // Writing a readable entry and reading it again must give an equal value, so no member
            // may be lost or changed on the way.
            EXPECT_EQ(PendingGeneration::fromJSON(pending->toJSON()), pending);
        }
    }
    const auto music = PendingGeneration::fromJSON(JSONValue::parse(kPending));
    ASSERT_TRUE(music.has_value());
    EXPECT_EQ(music->kind, CreationKind::music);
    EXPECT_EQ(music->toJSON()["kind"], JSONValue("Music"));
    // An optional that was absent when read must be absent when written, not written as null or
    // false.
    EXPECT_FALSE(music->toJSON().asObject()->count(QStringLiteral("keepsStatusTool")));
}

TEST(ConnectedAccountProfile, RoundTripsAndNeedsItsProvider)
{
    const JSONValue stored = JSONValue::parse(R"({"providerID": "11111111-2222-3333-4444-555555555555",
        "providerName": "P", "email": "a@b", "avatarURL": "https://cdn.example.com/a.png"})");
    // This reader returns the profile itself and reports a missing member by throwing, so there is
    // no optional to check first.
    const auto profile = ConnectedAccountProfile::fromJSON(stored);
    EXPECT_EQ(profile.email, std::optional<QString>(QStringLiteral("a@b")));
    EXPECT_FALSE(profile.accountID.has_value());
    // Since accountID was absent, equality with the stored object also shows that it is not
    // written back as null.
    EXPECT_EQ(profile.toJSON(), stored);
    EXPECT_THROW((void)ConnectedAccountProfile::fromJSON(JSONValue::parse(R"({"providerName": "P"})")), JSONDecodeError);
}

TEST(ConfirmedCallReceipt, ReadsStrictlyAndKeepsTheCallAsSent)
{
    // The operation id and the cost appear twice, as members of the receipt and inside arguments
    // under the names the tool uses. The receipt must keep both.
    const char stored[] = R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": 86400,
        "providerID": "11111111-2222-3333-4444-555555555555", "providerName": "P", "toolName": "generate_video",
        "arguments": {"text_prompt": "a clip", "confirm": true, "expected_cost": 12.5, "op_id": "OP-1"},
        "operationID": "OP-1", "expectedCost": 12.5, "kind": "Video", "prompt": "a clip", "modelName": "veo-3",
        "aspectRatio": "16:9"})";
    // No value removes the member, any other value replaces or adds it. The text is parsed anew on
    // each call, so one case cannot affect the next.
    const auto with = [&](const char *key, std::optional<JSONValue> value) {
        JSONValue::Object object = *JSONValue::parse(stored).asObject();
        if (value)
            object[QString::fromLatin1(key)] = *value;
        else
            object.erase(QString::fromLatin1(key));
        return JSONValue(std::move(object));
    };
    // A tool name is required, and an empty one is refused like a missing one. The cost and the
    // operation id may be absent, but a cost given as text makes the receipt unreadable instead of
    // being converted or dropped.
    const struct {
        const char *name;
        JSONValue json;
        bool readable;
    } cases[] = {
        {"as stored", JSONValue::parse(stored), true},
        {"no arguments", with("arguments", std::nullopt), false},
        {"arguments not an object", with("arguments", JSONValue(JSONValue::Array{})), false},
        {"no tool", with("toolName", std::nullopt), false},
        {"an empty tool", with("toolName", JSONValue(QString())), false},
        {"kind unknown", with("kind", JSONValue("Sculpture")), false},
        {"cost as text", with("expectedCost", JSONValue("12.5")), false},
        {"no cost", with("expectedCost", std::nullopt), true},
        {"no operation id", with("operationID", std::nullopt), true},
        {"unreadable storyboard target", with("storyboardTarget", JSONValue(JSONValue::Object{})), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto receipt = ConfirmedCallReceipt::fromJSON(c.json);
        EXPECT_EQ(receipt.has_value(), c.readable);
        // As with pending entries, decode must throw for exactly the rows where fromJSON gives no
        // value.
        if (!c.readable) {
            EXPECT_THROW((void)ConfirmedCallReceipt::decode(c.json), JSONDecodeError);
        }
        if (receipt) {
            EXPECT_EQ(ConfirmedCallReceipt::fromJSON(receipt->toJSON()), receipt);
        }
    }
    const auto receipt = ConfirmedCallReceipt::fromJSON(JSONValue::parse(stored));
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(receipt->toJSON(), JSONValue::parse(stored)) << "written back member for member";
    // The arguments keep the tool's own key op_id, not the receipt's name operationID.
    EXPECT_EQ(receipt->arguments.at(QStringLiteral("op_id")), JSONValue("OP-1"));
    EXPECT_EQ(receipt->kind, CreationKind::video);
}
