/*
 * Keeps a set of chosen ids and one focused id in step with a library list passed in by the
 * caller. The end of the first load picks a focus, a reload moves it only when its card is gone
 * from the list, and a toggle sets it outright. The focus may name an id the list lacks, so the
 * lookup of its card can come back empty.
 */
#include "Tessary/storyboard/ui/sheets/SceneReferencesSelection.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

namespace {

bool lists(const std::vector<StoryboardReferenceCard> &library, const QString &id)
{
    return std::any_of(library.begin(), library.end(), [&](const StoryboardReferenceCard &card) { return card.id == id; });
}

} // namespace

QString SceneReferencesSelection::requestKey(const QString &assetType, const QString &query)
{
    return assetType + u'|' + query;
}

std::optional<QString> SceneReferencesSelection::typeFilter(const QString &assetType)
{
    const QString type = assetType.trimmed();
    // The trimmed copy serves this test alone; a filter that passes is returned as given.
    if (type.isEmpty() || type == u"all")
        return std::nullopt;
    return assetType;
}

void SceneReferencesSelection::currentReferencesRead(const QSet<QString> &ids)
{
    selectedIDs = ids;
}

void SceneReferencesSelection::firstLoadFinished(const std::vector<StoryboardReferenceCard> &library)
{
    loading = false;
    if (!selectedIDs.isEmpty()) {
        // A selected reference the list shows, so that the inspector has its picture; else any selected one.
        for (const StoryboardReferenceCard &card : library) {
            if (selectedIDs.contains(card.id)) {
                focusedID = card.id;
                return;
            }
        }
        QStringList ids(selectedIDs.begin(), selectedIDs.end());
        // A QSet has no dependable order, so the sort makes the choice repeatable: {"b", "a"}
        // focuses "a".
        ids.sort();
        focusedID = ids.front();
        return;
    }
    focusedID = library.empty() ? std::nullopt : std::optional<QString>(library.front().id);
}

void SceneReferencesSelection::reloaded(const std::vector<StoryboardReferenceCard> &library)
{
    if (focusedID && lists(library, *focusedID))
        return;
    focusedID = library.empty() ? std::nullopt : std::optional<QString>(library.front().id);
}

void SceneReferencesSelection::toggle(const QString &id)
{
    focusedID = id;
    // QSet::remove returns false for an absent id, so one call both tests and removes.
    if (!selectedIDs.remove(id))
        selectedIDs.insert(id);
}

std::optional<StoryboardReferenceCard> SceneReferencesSelection::focusedCard(
    const std::vector<StoryboardReferenceCard> &library) const
{
    if (!focusedID)
        return std::nullopt;
    const auto found = std::find_if(library.begin(), library.end(),
        [&](const StoryboardReferenceCard &card) { return card.id == *focusedID; });
    if (found == library.end())
        return std::nullopt;
    return *found;
}

} // namespace tessary
