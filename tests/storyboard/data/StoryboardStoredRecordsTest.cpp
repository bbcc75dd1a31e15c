/*
 * Fixes the JSON form in which attachment targets, pending imports and batch items are stored.
 * Builder functions make the expected records; golden files must read as those records, and the
 * records must write back as the same text. Reading is strict, unlike the reading of replies: a
 * wrong type or a missing required key refuses the record, and one refused record refuses its
 * whole list. The last test covers how a batch item recognises the target it belongs to.
 */
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"
#include "Tessary/storyboard/data/StoryboardBatchItem.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::json;

// These ids also stand in the golden files, so neither can change alone.
const QUuid kProvider("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
const QUuid kSourceProvider("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}");

// Stored dates are seconds counted from 2001-01-01 00:00 UTC, negative before that moment.
QDateTime referenceDate(double seconds)
{
    return dateFromReferenceSeconds(seconds);
}

// Sets just the seven fields that are written in every target and leaves the optional ones unset.
// It is the counterpart of target-minimal.json and the base for many cases below, so a changed
// value touches both.
StoryboardAttachmentTarget minimalTarget()
{
    StoryboardAttachmentTarget target;
    target.workspaceID = "storyboards";
    target.workspaceProviderID = kProvider;
    target.storyboardID = "12345";
    target.storyboardTitle = "Night Train";
    target.sceneUID = "scene-7f3a";
    target.scenePosition = 2;
    target.mediaType = StoryboardMediaType::video;
    return target;
}

// The counterpart of target-full.json, with the optional fields set on top of the minimal target.
StoryboardAttachmentTarget fullTarget()
{
    StoryboardAttachmentTarget target = minimalTarget();
    target.mediaType = StoryboardMediaType::image;
    target.destination = StoryboardAttachmentDestination::boardReference;
    target.characterUID = "char-1";
    // Index 0 and the empty name are values, not absence, and must appear in the written text.
    target.characterIndex = 0;
    target.characterName = "";
    target.referenceLabel = "Station hall";
    // The slash exercises the rule that the encoder leaves "/" unescaped.
    target.referenceDescription = "The hall at dusk / wide";
    target.referenceAssetType = "location";
    target.referenceSlot = StoryboardReferenceSlot{"Station hall", "A vaulted hall", "location", {0, 3}};
    target.renderPacketID = "rp-9";
    target.characterImageField = "image_url";
    return target;
}

std::vector<PendingStoryboardImport> imports()
{
    // The first date, 86400, is one day after the start: 2001-01-02. The second is 365 days and
    // half a second before it, 2000-01-01 23:59:59.5 UTC, so it covers a negative value with a
    // fraction. The records also differ in carrying the minimal and the full target.
    return {
        {QUuid("{9B2D6A4E-1C3F-4E5A-8B7C-6D5E4F3A2B1C}"), referenceDate(86400), kProvider, "imp-42", minimalTarget(),
         "Vemaris", ""},
        {QUuid("{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}"), referenceDate(-31536000.5), kProvider, "imp-43",
         fullTarget(), "Studio", "model-x"},
    };
}

std::vector<StoryboardBatchItem> batch()
{
    // Fields are given by position, so the order must follow the declaration of
    // StoryboardBatchItem. The closing nullopt leaves storyboardPicture unset.
    StoryboardBatchItem audio{QUuid("{5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D}"),
                              referenceDate(0),
                              "12345",
                              StoryboardBatchTargetKind::sceneAudio,
                              "scene-7f3a",
                              2,
                              kSourceProvider,
                              "Vemaris",
                              "__vemaris_project_engine__",
                              "voice-2",
                              "Say it softly",
                              QString("v-77"),
                              std::nullopt};
    // The other two items start as copies of the audio item, so whatever is not assigned again,
    // such as source and prompt, is the same in all three.
    StoryboardBatchItem portrait = audio;
    portrait.id = QUuid("{6B5C4D3E-2F1A-4B0C-9D8E-7F6A5B4C3D2E}");
    portrait.targetKind = StoryboardBatchTargetKind::characterPortrait;
    portrait.targetUID = "char-1";
    portrait.targetPosition = 0;
    portrait.voiceID.reset();
    // A false that is present, unlike the unset value in the other two items; the stored form has
    // to keep them apart.
    portrait.storyboardPicture = false;
    StoryboardBatchItem slot = audio;
    slot.id = QUuid("{7C6D5E4F-3A2B-4C1D-8E9F-0A1B2C3D4E5F}");
    slot.targetKind = StoryboardBatchTargetKind::referenceSlot;
    // A reference slot has no uid of its own in this record, so the item carries the id worked out
    // from the slot.
    slot.targetUID = StoryboardReferenceSlot{"Hall", "A hall", "general", {}}.id();
    slot.targetPosition = 0;
    slot.voiceID.reset();
    return {audio, portrait, slot};
}

QByteArray goldenFile(const char *name)
{
    const QByteArray bytes = test::readDataFile(name);
    // EXPECT and not ASSERT, because ASSERT can be used just in functions that return void.
    EXPECT_FALSE(bytes.isEmpty()) << name;
    // An empty document would be read as unreadable JSON; "null" keeps the failure in the assertions.
    return bytes.isEmpty() ? QByteArray("null") : bytes;
}

// The stored form is what the shared encoder writes: indented, keys sorted, "/" not escaped.
void expectWrittenAs(const JSONValue &value, const char *name)
{
    QByteArray expected = goldenFile(name);
    // A file may end in a newline that the encoder does not write. One is removed; a second one
    // would show up as a difference.
    if (expected.endsWith('\n'))
        expected.chop(1);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(value.prettyJSONText().toUtf8().toStdString(), expected.toStdString()) << name;
}

TEST(StoryboardStoredRecords, GoldenFilesReadAndWriteBack)
{
    // The reader returns an optional, and comparing it with a plain record fails cleanly if
    // nothing was read.
    EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(JSONValue::parse(goldenFile("target-minimal.json"))),
              minimalTarget());
    EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(JSONValue::parse(goldenFile("target-full.json"))), fullTarget());
    EXPECT_EQ(readStoredRecords<PendingStoryboardImport>(
                  JSONValue::parse(goldenFile("pending-storyboard-imports-v1.json"))),
              imports());
    EXPECT_EQ(readStoredRecords<StoryboardBatchItem>(JSONValue::parse(goldenFile("storyboard-batch-v1.json"))),
              batch());

    // Written from the builders, not from the records just read, so errors in reader and writer
    // that cancel each other out still show.
    expectWrittenAs(minimalTarget().toJSON(), "target-minimal.json");
    expectWrittenAs(fullTarget().toJSON(), "target-full.json");
    expectWrittenAs(storedRecordsJSON(imports()), "pending-storyboard-imports-v1.json");
    expectWrittenAs(storedRecordsJSON(batch()), "storyboard-batch-v1.json");
}

TEST(StoryboardStoredRecords, MinimalTargetHasExactlySevenKeys)
{
    const JSONValue written = minimalTarget().toJSON();
    ASSERT_TRUE(written.asObject());
    QStringList keys;
    for (const auto &[key, value] : *written.asObject())
        keys.append(key);
    // The object is walked in key order, so the expected names stand in alphabetical order.
    EXPECT_EQ(keys, QStringList({"mediaType", "scenePosition", "sceneUID", "storyboardID", "storyboardTitle",
                                 "workspaceID", "workspaceProviderID"}));
}

TEST(StoryboardStoredRecords, AbsentOptionalDiffersFromEmptyText)
{
    StoryboardAttachmentTarget named = minimalTarget();
    named.characterName = "";
    EXPECT_NE(named, minimalTarget());
    EXPECT_NE(named.toJSON(), minimalTarget().toJSON());
    // The empty name is written as "", not left out; leaving it out would turn it into an absent
    // name on the next reading.
    EXPECT_EQ(named.toJSON()["characterName"], JSONValue(""));
    EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(named.toJSON()), named);
}

TEST(StoryboardStoredRecords, StrictTargetReading)
{
    const JSONValue base = minimalTarget().toJSON();
    // Each case copies the readable base and changes a single key, so a refusal can be traced to
    // that key.
    auto with = [&](const char *key, JSONValue value) {
        JSONValue::Object object = *base.asObject();
        object[QString::fromLatin1(key)] = std::move(value);
        return JSONValue(object);
    };
    auto without = [&](const char *key) {
        JSONValue::Object object = *base.asObject();
        object.erase(QString::fromLatin1(key));
        return JSONValue(object);
    };
    // Whole numbers may be written as 2.0 but not as 2.5 or "2". The range is that of qint64:
    // -2^63 fits, while 2^63 is one more than the largest value and is refused. Null is accepted
    // for optional keys and refused for required ones, and unknown keys are ignored.
    struct Case {
        const char *name;
        JSONValue value;
        bool readable;
    } cases[] = {
        {"destination null means the scene", with("destination", nullptr), true},
        {"destination with other letter case", with("destination", "Scene"), false},
        {"destination that names no case", with("destination", "nowhere"), false},
        {"unknown key", with("somethingElse", 5), true},
        {"lower-case uuid", with("workspaceProviderID", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), true},
        {"uuid in braces", with("workspaceProviderID", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"), false},
        {"uuid without hyphens", with("workspaceProviderID", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D"), false},
        {"missing mediaType", without("mediaType"), false},
        {"mediaType with capital", with("mediaType", "Video"), false},
        {"required key null", with("sceneUID", nullptr), false},
        {"string as number", with("storyboardID", 12345), false},
        {"fractional position", with("scenePosition", 2.5), false},
        {"whole-number position written with a fraction", with("scenePosition", 2.0), true},
        {"position as text", with("scenePosition", "2"), false},
        {"huge position", with("scenePosition", 1e300), false},
        // Positions and indices come from replies, which may hold any 64-bit integer.
        {"position beyond 2^53", with("scenePosition", 9007199254740994.0), true},
        {"smallest 64-bit position", with("scenePosition", -9223372036854775808.0), true},
        {"position of 2^63", with("scenePosition", 9223372036854775808.0), false},
        {"character index beyond 2^53", with("characterIndex", 4611686018427387904.0), true},
        {"slot with a scene index beyond 2^53",
         with("referenceSlot", json(R"({"name": "a", "prompt": "b", "assetType": "c", "sceneIndices": [9007199254740994]})")),
         true},
        {"optional of the wrong type", with("characterIndex", "0"), false},
        {"optional null", with("characterIndex", nullptr), true},
        {"slot without sceneIndices", with("referenceSlot", json(R"({"name": "a", "prompt": "b", "assetType": "c"})")),
         false},
        {"slot with a text index",
         with("referenceSlot", json(R"({"name": "a", "prompt": "b", "assetType": "c", "sceneIndices": ["1"]})")),
         false},
        {"slot in tool form",
         with("referenceSlot", json(R"({"name": "a", "prompt": "b", "asset_type": "c", "scene_indices": []})")),
         false},
        {"not an object", JSONValue(JSONValue::Array{base}), false},
    };
    // Checks just whether a record results; the values read are compared in the lines below and in
    // other tests.
    for (const Case &c : cases)
        EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(c.value).has_value(), c.readable) << c.name;

    const auto lower = StoryboardAttachmentTarget::fromJSON(with("workspaceProviderID",
                                                                 "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    ASSERT_TRUE(lower);
    // Lower-case ids are accepted when reading but written in upper case, so a stored text can
    // change although the record is the same.
    EXPECT_EQ(lower->toJSON()["workspaceProviderID"], JSONValue("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    // A null destination reads as unset, not as the scene case. The arrow relies on this input
    // being readable, as the first case of the table states.
    EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(with("destination", nullptr))->destination, std::nullopt);
}

// A record made from a reply's large position is stored and read back unchanged (a refused record would make its
// whole queue file unreadable).
TEST(StoryboardStoredRecords, LargePositionsWriteBackUnchanged)
{
    // The numbers are ones a double holds exactly: just below 2^63 doubles are 1024 apart, and
    // 2^63 - 1024 is 9223372036854774784; 2^53 + 2 is exact too, whereas 2^53 + 1 would be
    // rounded.
    StoryboardAttachmentTarget target = minimalTarget();
    target.scenePosition = Q_INT64_C(9223372036854774784); // the largest double below 2^63
    target.characterIndex = Q_INT64_C(9007199254740994);
    EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(target.toJSON()), target);

    // Takes the first stored item as a readable base and replaces just its position.
    JSONValue::Object item = *JSONValue::parse(test::readDataFile("storyboard-batch-v1.json")).at(0).asObject();
    item[QStringLiteral("targetPosition")] = JSONValue(-9007199254740994.0);
    const auto read = StoryboardBatchItem::fromJSON(JSONValue(item));
    ASSERT_TRUE(read);
    // A stored negative position is kept as it is, while a negative pos in a scene reply becomes
    // 0.
    EXPECT_EQ(read->targetPosition, Q_INT64_C(-9007199254740994));
    EXPECT_EQ(StoryboardBatchItem::fromJSON(read->toJSON()), read);
}

TEST(StoryboardStoredRecords, BatchItemOptionalsAndDates)
{
    const JSONValue written = batch()[0].toJSON();
    JSONValue::Object object = *written.asObject();
    // The item has no storyboardPicture to begin with, so with voiceID removed both optionals are
    // absent from the object.
    object.erase(QStringLiteral("voiceID"));
    object[QStringLiteral("createdAt")] = 0;
    const auto bare = StoryboardBatchItem::fromJSON(JSONValue(object));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->voiceID);
    EXPECT_FALSE(bare->storyboardPicture);
    EXPECT_EQ(bare->createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

    object[QStringLiteral("storyboardPicture")] = false;
    // Holds for a present false and fails for an unset value, which is the difference being
    // checked.
    EXPECT_EQ(StoryboardBatchItem::fromJSON(JSONValue(object))->storyboardPicture, false);

    StoryboardBatchItem dayLater = *bare;
    dayLater.createdAt = QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(dayLater.toJSON()["createdAt"], JSONValue(86400));
    // Noon on the last day of 2000 is twelve hours before the start, and 12 * 3600 seconds make
    // -43200.
    dayLater.createdAt = QDateTime(QDate(2000, 12, 31), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(dayLater.toJSON()["createdAt"], JSONValue(-43200));
    EXPECT_EQ(StoryboardBatchItem::fromJSON(dayLater.toJSON()), dayLater);

    // Kind names are compared with their letter case, so this spelling refuses the item.
    object[QStringLiteral("targetKind")] = "sceneimage";
    EXPECT_FALSE(StoryboardBatchItem::fromJSON(JSONValue(object)));
    // Puts a valid kind back first, so that the refusal below is due to the date being text
    // instead of a number.
    object[QStringLiteral("targetKind")] = "sceneImage";
    object[QStringLiteral("createdAt")] = "2001-01-01T00:00:00Z";
    EXPECT_FALSE(StoryboardBatchItem::fromJSON(JSONValue(object)));
}

TEST(StoryboardStoredRecords, OneUnreadableElementMakesTheWholeFileUnreadable)
{
    JSONValue::Array elements = *storedRecordsJSON(imports()).asArray();
    // The untouched list must be readable, or the refusal below would prove nothing.
    ASSERT_TRUE(readStoredRecords<PendingStoryboardImport>(JSONValue(elements)));
    // Each level is a copy, so the change has to be put back from the inside out: the target into
    // its record, then the record into the list.
    JSONValue::Object broken = *elements[1].asObject();
    JSONValue::Object target = *broken[QStringLiteral("target")].asObject();
    target.erase(QStringLiteral("mediaType"));
    broken[QStringLiteral("target")] = JSONValue(target);
    elements[1] = JSONValue(broken);
    EXPECT_FALSE(readStoredRecords<PendingStoryboardImport>(JSONValue(elements)));
    // An object at the top is not a list of records and is refused.
    EXPECT_FALSE(readStoredRecords<PendingStoryboardImport>(json(R"({"id": 1})")));
    // An empty list is readable and gives an empty vector, which is distinct from the empty
    // optional of an unreadable file.
    EXPECT_EQ(readStoredRecords<StoryboardBatchItem>(json("[]")), std::vector<StoryboardBatchItem>{});
}

TEST(StoryboardBatchItem, MatchesTheTargetItWasMadeFor)
{
    // Item and target are changed step by step, and each check builds on the state left by the
    // lines before it, so their order matters.
    StoryboardBatchItem item;
    item.storyboardID = QStringLiteral("sb");
    item.targetUID = QStringLiteral("s1");
    StoryboardAttachmentTarget target;
    target.storyboardID = QStringLiteral("sb");
    target.sceneUID = QStringLiteral("s1");
    target.mediaType = StoryboardMediaType::image;

    item.targetKind = StoryboardBatchTargetKind::sceneVideo;
    // Storyboard and scene uid already agree; the image target alone keeps the video item from
    // matching.
    EXPECT_FALSE(item.matches(target));
    target.mediaType = StoryboardMediaType::video;
    EXPECT_TRUE(item.matches(target));
    // A destination naming the scene counts the same as one left unset.
    target.destination = StoryboardAttachmentDestination::scene;
    EXPECT_TRUE(item.matches(target));
    target.storyboardID = QStringLiteral("other");
    EXPECT_FALSE(item.matches(target));
    target.storyboardID = QStringLiteral("sb");

    // A portrait is matched by the character's uid. The scene uid is "s1" as well, and yet there
    // is no match until characterUID is set. mediaType is still video and does not prevent it.
    item.targetKind = StoryboardBatchTargetKind::characterPortrait;
    target.destination = StoryboardAttachmentDestination::characterPortrait;
    EXPECT_FALSE(item.matches(target)); // no character uid
    target.characterUID = QStringLiteral("s1");
    EXPECT_TRUE(item.matches(target));
    target.destination = StoryboardAttachmentDestination::characterAngle;
    // Same character, but an angle picture is not the portrait.
    EXPECT_FALSE(item.matches(target));

    item.targetKind = StoryboardBatchTargetKind::referenceSlot;
    StoryboardReferenceSlot slot;
    slot.name = QStringLiteral("Harbour");
    slot.prompt = QStringLiteral("night");
    target.destination = StoryboardAttachmentDestination::boardReference;
    target.referenceSlot = slot;
    // The slot's name alone is not enough, since slots are told apart by name and prompt together.
    item.targetUID = QStringLiteral("Harbour");
    EXPECT_FALSE(item.matches(target));
    // The id of a slot is its name, a U+0000 and its prompt. The separator is added as a QChar
    // because a plain C string would end there.
    item.targetUID = QStringLiteral("Harbour") + QChar(u'\0') + QStringLiteral("night");
    EXPECT_TRUE(item.matches(target));
}

} // namespace
} // namespace tessary
