#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QString>

#include <map>
#include <optional>
#include <tuple>

namespace tessary {

// What one start price of a scene holds for: the account, the film, the scene and its medium, the source that would
// make it (GenerationSourceOption::identity) and the scene's media as they were (sceneMediaFingerprint).
struct SceneStartPriceKey {
    QString scope;
    QString storyboardID;
    QString sceneUID;
    StoryboardMediaType kind = StoryboardMediaType::video;
    QString source;
    QString media;

    // The account, film, scene and medium joined: where one price is kept, whatever the source and media.
    [[nodiscard]] QString placeText() const;
    bool operator==(const SceneStartPriceKey &) const = default;
};

// A scene's start price as the program knows it: none asked, being asked, priced, or the ask failed.
struct SceneStartPrice {
    enum class State { none, asking, priced, failed };
    State state = State::none;
    // Set when priced.
    std::optional<double> credits;
    bool operator==(const SceneStartPrice &) const = default;
};

// The start tool's own prices of a film's scenes, one per scene and medium: the answer of a price question, or the
// price a press was asked. A key that differs in any part (another account, film or source, the scene's media
// changed) finds nothing. Holds one film of one account: keeping a price of another drops the rest. Plain; any
// thread.
class SceneStartPrices {
public:
    // Priced or failed for this very key; none otherwise (never asking: the asks are not kept here).
    [[nodiscard]] SceneStartPrice find(const SceneStartPriceKey &key) const;
    // Whether anything is kept for this very key.
    [[nodiscard]] bool has(const SceneStartPriceKey &key) const;
    // The answer of a price question asked for `key` (none: it failed). It never replaces what was kept for the same
    // key meanwhile (a press's price wins over a question asked before it). Returns whether it was taken.
    bool answer(const SceneStartPriceKey &key, std::optional<double> credits);
    // The price a press was asked for `key`: kept, whatever was kept for the scene and medium before.
    void keep(const SceneStartPriceKey &key, double credits);

private:
    struct Entry {
        QString source;
        QString media;
        std::optional<double> credits;
    };
    using Slot = std::tuple<QString, QString, QString, StoryboardMediaType>;
    void put(const SceneStartPriceKey &key, std::optional<double> credits);
    std::map<Slot, Entry> m_entries;
};

} // namespace tessary
