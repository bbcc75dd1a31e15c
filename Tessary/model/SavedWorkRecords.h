#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/GeneratedAsset.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

// The records of saved work as the model's stores keep them. The storyboard and generation parts of the
// program own these records in full; the model reads only the members it needs and keeps the whole stored
// object, so that members it does not know come back unchanged when it saves the list again.
namespace tessary {

// A reference picture the board proposes; its identity is the name, one U+0000 and the prompt.
struct ReferenceSlotRecord {
    QString name;
    QString prompt;
    QString assetType;
    JSONValue raw;

    [[nodiscard]] QString id() const { return name + QChar(u'\0') + prompt; }
    bool operator==(const ReferenceSlotRecord &) const = default;

    // Reads "name", "prompt" and "assetType" (strings; the kind defaults to "general"). Throws JSONDecodeError.
    static ReferenceSlotRecord fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// Where a finished generation is attached in a storyboard.
struct AttachmentTargetRecord {
    static constexpr char kDestinationScene[] = "scene";
    static constexpr char kDestinationCharacterPortrait[] = "characterPortrait";
    static constexpr char kDestinationCharacterAngle[] = "characterAngle";
    static constexpr char kDestinationBoardReference[] = "boardReference";

    QString storyboardID;
    QString sceneUID;
    QString mediaType; // "image", "video" or "audio"
    std::optional<QString> destination;
    std::optional<QString> characterUID;
    std::optional<ReferenceSlotRecord> referenceSlot;
    JSONValue raw;

    bool operator==(const AttachmentTargetRecord &) const = default;
    static AttachmentTargetRecord fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// A started generation kept in the recovery queue.
struct PendingGeneration {
    QUuid id;
    QUuid providerID;
    QString providerName;
    CreationKind kind = CreationKind::image;
    std::optional<AttachmentTargetRecord> storyboardTarget;
    JSONValue raw;

    bool operator==(const PendingGeneration &) const = default;
    static PendingGeneration fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// A storyboard media import still being attached.
struct StoryboardImportRecord {
    QUuid id;
    QUuid workspaceProviderID;
    JSONValue raw;

    bool operator==(const StoryboardImportRecord &) const = default;
    static StoryboardImportRecord fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

enum class StoryboardBatchTargetKind { characterPortrait, sceneImage, sceneVideo, sceneAudio, referenceSlot };

// One queued generation of a storyboard batch.
struct StoryboardBatchRecord {
    QUuid id;
    QString storyboardID;
    StoryboardBatchTargetKind targetKind = StoryboardBatchTargetKind::sceneImage;
    QString targetUID;
    QUuid sourceProviderID;
    QString sourceProviderName;
    QString sourceToolName;
    QString sourceModel;
    QString prompt;
    std::optional<QString> voiceID;
    std::optional<bool> storyboardPicture;
    JSONValue raw;

    bool operator==(const StoryboardBatchRecord &) const = default;
    static StoryboardBatchRecord fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;

    // Whether this queued item is the one a finished generation with `target` was made for.
    [[nodiscard]] bool matches(const AttachmentTargetRecord &target) const;
};

// A scene or character of the open storyboard; only its id is read here.
struct StoryboardContentItem {
    QString id;
    JSONValue raw;
    bool operator==(const StoryboardContentItem &) const = default;
};

// The account behind a provider's library, as the library side reads it.
struct ConnectedAccountProfile {
    JSONValue raw;
    bool operator==(const ConnectedAccountProfile &) const = default;
};

// The cached copy of the account's remote library.
struct RemoteLibraryCacheSnapshot {
    std::vector<GeneratedAsset> assets;
    std::map<QUuid, ConnectedAccountProfile> accounts;
    std::map<QUuid, qint64> totals;
    std::optional<QDateTime> syncedAt;

    bool operator==(const RemoteLibraryCacheSnapshot &) const = default;
    // "assets", "accounts" and "totals" are required; the two maps are objects keyed by provider id text.
    static RemoteLibraryCacheSnapshot fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// Lists of records: throw JSONDecodeError unless `json` is an array of readable records.
template<typename Record>
[[nodiscard]] std::vector<Record> recordsFromJSON(const JSONValue &json)
{
    const auto *array = json.asArray();
    if (!array)
        throw JSONDecodeError("Expected a list");
    std::vector<Record> records;
    records.reserve(array->size());
    for (const auto &element : *array)
        records.push_back(Record::fromJSON(element));
    return records;
}

template<typename Record>
[[nodiscard]] JSONValue recordsToJSON(const std::vector<Record> &records)
{
    JSONValue::Array array;
    array.reserve(records.size());
    for (const auto &record : records)
        array.push_back(record.toJSON());
    return JSONValue(std::move(array));
}

} // namespace tessary
