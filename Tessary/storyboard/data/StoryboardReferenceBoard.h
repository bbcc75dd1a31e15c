#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// One picture the service proposes for the reference board, still to be made.
struct StoryboardReferenceSlot {
    QString name;
    QString prompt;
    QString assetType = QStringLiteral("general");
    std::vector<qint64> sceneIndices;

    // The name, one NUL character and the prompt: slots that differ only in kind or scenes share it.
    [[nodiscard]] QString id() const;

    // The slot as the board tool sends it; none unless "name" and "prompt" are JSON strings.
    static std::optional<StoryboardReferenceSlot> fromJSON(const JSONValue &value);
    // The slot as a tool argument: "name", "prompt", "asset_type", "scene_indices".
    [[nodiscard]] JSONValue jsonValue() const;

    // The stored form inside an attachment target: "name", "prompt", "assetType", "sceneIndices", all required.
    static std::optional<StoryboardReferenceSlot> fromStoredJSON(const JSONValue &value);
    [[nodiscard]] JSONValue storedJSON() const;

    bool operator==(const StoryboardReferenceSlot &) const = default;
};

// A storyboard's reference board: its pictures and the proposed slots.
struct StoryboardReferenceBoard {
    std::vector<StoryboardReferenceCard> cards;
    // Named so because "slots" is a Qt keyword macro.
    std::vector<StoryboardReferenceSlot> referenceSlots;
    qint64 slotCount = 0;
    bool analyzing = false;

    static StoryboardReferenceBoard fromJSON(const JSONValue::Object &board);
    // No cards, no slots, slot count 0, not analysing.
    static const StoryboardReferenceBoard &empty();

    bool operator==(const StoryboardReferenceBoard &) const = default;
};

// The title shown for a reference card's purpose word.
[[nodiscard]] QString referencePurposeTitle(const QString &purpose);

} // namespace tessary
