#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

// The rules of the sheets that ask the director for reference proposals and fill one proposed slot, without a
// screen. A proposal is known by StoryboardReferenceSlot::id().
namespace tessary {

// How long the suggestions sheet looks for new proposals after an analysis: 24 reloads, 5 s apart.
inline constexpr int kSuggestionPasses = 24;

// The ids of the board's proposals.
[[nodiscard]] std::set<QString> referenceSlotIDs(const std::vector<StoryboardReferenceSlot> &proposals);
// The proposals whose id was not on the board when the analysis started, in board order.
[[nodiscard]] std::vector<StoryboardReferenceSlot> newReferenceSlots(const std::vector<StoryboardReferenceSlot> &board,
    const std::set<QString> &before);
// The choice after the board's proposals changed: the new ones (not there before the analysis) ticked, those that
// left the board dropped, the others as they were.
[[nodiscard]] std::set<QString> adoptNewProposals(const std::set<QString> &chosen,
    const std::vector<StoryboardReferenceSlot> &board, const std::set<QString> &before);
// "Select all" / "Select none": every proposal of the board ticked, or none when all of them are.
[[nodiscard]] std::set<QString> toggleAllProposals(const std::set<QString> &chosen,
    const std::vector<StoryboardReferenceSlot> &board);
// Whether every proposal of the board is ticked (the button then reads "Select none"); false for an empty board.
[[nodiscard]] bool allProposalsChosen(const std::set<QString> &chosen, const std::vector<StoryboardReferenceSlot> &board);
// The ticked proposals still on the board, in board order.
[[nodiscard]] std::vector<StoryboardReferenceSlot> chosenProposals(const std::set<QString> &chosen,
    const std::vector<StoryboardReferenceSlot> &board);

} // namespace tessary
