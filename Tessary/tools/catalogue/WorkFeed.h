#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The person's own results as a feed: each film once (its newest clip, titled by the film with its clip count),
// other pieces once per picture, newest first; their second lines and the fixed texts of a feed by kind.
namespace tessary::workfeed {

struct Item {
    GeneratedAsset asset;
    std::optional<QString> filmTitle;
    std::optional<qint64> clipCount;

    // The second line: "<film> · N clips" (or the film alone), else "<kind> · m:ss" for a clip with a length, else
    // the kind and how long ago it was made, relative to `now`.
    [[nodiscard]] QString subtitle(const QDateTime &now) const;
    [[nodiscard]] QString kindLabel() const;
    bool operator==(const Item &) const = default;
};

// At most `limit` items, newest first (equal times keep their order); stops as soon as the limit is reached.
[[nodiscard]] std::vector<Item> items(const std::vector<GeneratedAsset> &assets, qsizetype limit);
// The feed of one list kept until the list's revision or the limit changes: a view asks on every redraw, the list
// is sorted once per change of the library.
class CachedItems {
public:
    // `assets` is read only when the revision or the limit differs from the last call.
    const std::vector<Item> &items(const std::function<std::vector<GeneratedAsset>()> &assets, qsizetype limit,
        quint64 revision);
    [[nodiscard]] int computations() const { return m_computations; }

private:
    std::optional<quint64> m_revision;
    qsizetype m_limit = -1;
    std::vector<Item> m_items;
    int m_computations = 0;
};

// The assets of a kind ("image", "video", "audio") from the local ones and the library's (its own list for that
// kind when given), merged; any other kind gives the whole library list unchanged.
[[nodiscard]] std::vector<GeneratedAsset> assets(const QString &kind, const std::vector<GeneratedAsset> &local,
    const std::vector<GeneratedAsset> &library, const std::optional<std::vector<GeneratedAsset>> &libraryByKind = std::nullopt);
// How long ago, in a few words: "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago", else the date; empty
// for a time of zero (localeformat::isShownTime).
[[nodiscard]] QString relativeTime(const QDateTime &when, const QDateTime &now);

[[nodiscard]] QString feedTitle(const QString &kind);
[[nodiscard]] QString emptyText(const QString &kind);
[[nodiscard]] const QStringList &samplePrompts();

} // namespace tessary::workfeed
