/*
 * Stores prices in a map by scope, storyboard, scene and kind, with the source and media inside
 * the entry. answer() and keep() both write through put(); find() returns an entry only if its
 * source and media match too, so an outdated price reads as none until it is overwritten.
 */
#include "Tessary/storyboard/data/SceneStartPrices.h"

#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"

#include <QStringList>

namespace tessary {

QString SceneStartPriceKey::placeText() const
{
    return QStringList{scope, storyboardID, sceneUID, storyboardMediaTypeText(kind)}.join(u'\n');
}

SceneStartPrice SceneStartPrices::find(const SceneStartPriceKey &key) const
{
    const auto found = m_entries.find({key.scope, key.storyboardID, key.sceneUID, key.kind});
    if (found == m_entries.end() || found->second.source != key.source || found->second.media != key.media)
        return {};
    if (!found->second.credits)
        return {SceneStartPrice::State::failed, std::nullopt};
    return {SceneStartPrice::State::priced, found->second.credits};
}

bool SceneStartPrices::has(const SceneStartPriceKey &key) const
{
    return find(key).state != SceneStartPrice::State::none;
}

bool SceneStartPrices::answer(const SceneStartPriceKey &key, std::optional<double> credits)
{
    // A failed ask counts as kept, so a second answer for the same key is refused. An entry with
    // another source or media does not count and is overwritten.
    if (has(key))
        return false;
    put(key, credits);
    return true;
}

void SceneStartPrices::keep(const SceneStartPriceKey &key, double credits)
{
    put(key, credits);
}

void SceneStartPrices::put(const SceneStartPriceKey &key, std::optional<double> credits)
{
    // Only a usable price is a price; anything else reads as a failed question.
    if (credits && !isUsablePrice(*credits))
        credits.reset();
    // Drops every entry of another scope or storyboard before storing. erase() returns the next
    // entry, so the loop steps on only when nothing was erased.
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        const auto &[scope, storyboardID, sceneUID, kind] = entry->first;
        if (scope != key.scope || storyboardID != key.storyboardID)
            entry = m_entries.erase(entry);
        else
            ++entry;
    }
    // Assignment replaces the scene's earlier entry for this kind, even one made for another
    // source.
    m_entries[{key.scope, key.storyboardID, key.sceneUID, key.kind}] = Entry{key.source, key.media, credits};
}

} // namespace tessary
