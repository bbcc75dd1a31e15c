/*
 * Works out which of a board's proposed slots are new, chosen or to be drawn. The functions keep
 * no state: the caller passes the chosen ids, the current board and, where needed, the ids taken
 * earlier with referenceSlotIDs. Slots are compared by id alone.
 */
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"

#include <algorithm>

namespace tessary {

std::set<QString> referenceSlotIDs(const std::vector<StoryboardReferenceSlot> &proposals)
{
    std::set<QString> ids;
    for (const StoryboardReferenceSlot &slot : proposals)
        ids.insert(slot.id());
    return ids;
}

// Keeps board order and does not merge slots that share an id.
std::vector<StoryboardReferenceSlot> newReferenceSlots(const std::vector<StoryboardReferenceSlot> &board,
    const std::set<QString> &before)
{
    std::vector<StoryboardReferenceSlot> fresh;
    std::copy_if(board.begin(), board.end(), std::back_inserter(fresh),
        [&before](const StoryboardReferenceSlot &slot) { return !before.contains(slot.id()); });
    return fresh;
}

// Choices no longer on the board drop out, and new proposals start chosen. With a and x chosen, a,
// b and c on the board, and a and b there before, the result is a and c: b stays unchosen.
std::set<QString> adoptNewProposals(const std::set<QString> &chosen, const std::vector<StoryboardReferenceSlot> &board,
    const std::set<QString> &before)
{
    const std::set<QString> onBoard = referenceSlotIDs(board);
    std::set<QString> adopted;
    for (const QString &id : chosen) {
        if (onBoard.contains(id))
            adopted.insert(id);
    }
    for (const QString &id : onBoard) {
        if (!before.contains(id))
            adopted.insert(id);
    }
    return adopted;
}

bool allProposalsChosen(const std::set<QString> &chosen, const std::vector<StoryboardReferenceSlot> &board)
{
    const std::set<QString> onBoard = referenceSlotIDs(board);
    // An empty board counts as not all chosen, since all_of would say yes.
    return !onBoard.empty()
        && std::all_of(onBoard.begin(), onBoard.end(), [&chosen](const QString &id) { return chosen.contains(id); });
}

std::set<QString> toggleAllProposals(const std::set<QString> &chosen, const std::vector<StoryboardReferenceSlot> &board)
{
    if (allProposalsChosen(chosen, board))
        return {};
    return referenceSlotIDs(board);
}

// The result follows board order, and chosen ids missing from the board are ignored.
std::vector<StoryboardReferenceSlot> chosenProposals(const std::set<QString> &chosen,
    const std::vector<StoryboardReferenceSlot> &board)
{
    std::vector<StoryboardReferenceSlot> picked;
    std::set<QString> taken;
    for (const StoryboardReferenceSlot &slot : board) {
        // Two slots of one id (differing in kind or scenes only) go once.
        if (chosen.contains(slot.id()) && taken.insert(slot.id()).second)
            picked.push_back(slot);
    }
    return picked;
}

} // namespace tessary
