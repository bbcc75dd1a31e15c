#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// The selection of the scene references sheet, apart from its widgets: which library references are chosen for the
// scene, which one the inspector shows, and the two loads' effects on them. The sheet keeps no list of its own: every
// step is given the library list the model holds now. Pure.
struct SceneReferencesSelection {
    QSet<QString> selectedIDs;
    std::optional<QString> focusedID;
    // The first load (the library and the scene's references, side by side) is running.
    bool loading = true;
    bool saving = false;

    // The key whose change reloads the library: "<type filter>|<query>".
    [[nodiscard]] static QString requestKey(const QString &assetType, const QString &query);
    // The type sent with a load: none for "all" or a blank filter.
    [[nodiscard]] static std::optional<QString> typeFilter(const QString &assetType);

    // The scene's current references, as soon as they are read (the footer counts them while the library loads).
    void currentReferencesRead(const QSet<QString> &ids);
    // The first load over: the focus on one of the selected references (a listed one first), else the first card.
    void firstLoadFinished(const std::vector<StoryboardReferenceCard> &library);
    // Whether a change of the key reloads: not during the first load, which covers that state.
    [[nodiscard]] bool reloadsOnKeyChange() const { return !loading; }
    // A reload over: a focus the new list no longer has moves to its first card (none when empty); the selection
    // stays as it is, ids the list does not show included.
    void reloaded(const std::vector<StoryboardReferenceCard> &library);
    // A tile tapped: it takes the focus and its selection flips.
    void toggle(const QString &id);

    // The card the inspector shows: the first with the focused id; none without one.
    [[nodiscard]] std::optional<StoryboardReferenceCard> focusedCard(
        const std::vector<StoryboardReferenceCard> &library) const;
    // What an apply sends: the whole selection (an empty one removes every reference of the scene).
    [[nodiscard]] const QSet<QString> &applySet() const { return selectedIDs; }
};

} // namespace tessary
