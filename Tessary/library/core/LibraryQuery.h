#pragma once

#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/library/core/LibraryPieces.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;

// Where "library.tileWidth" (the card width of My work, in points) is kept: the standard settings.
inline constexpr char kLibraryTileWidthKey[] = "library.tileWidth";
inline constexpr double kLibraryTileWidthMinimum = 180;
inline constexpr double kLibraryTileWidthMaximum = 420;
inline constexpr double kLibraryTileWidthDefault = 300;

// The stored card width: a number within 180…420; one outside is brought to the nearer end, and a value that is
// not a number (or none, or no store) gives 300.
[[nodiscard]] double storedLibraryTileWidth(const Defaults *defaults);
// Keeps `width` (limited to 180…420; 300 for a value that is not finite) and returns what was kept.
double storeLibraryTileWidth(Defaults &defaults, double width);

// What the content area of My work shows: the grid, the "Nothing here yet" state (the library is empty, whatever the
// filters), or the "No matching creations" state (the library has pieces but none is visible).
enum class LibraryContent { grid, emptyLibrary, noMatches };
[[nodiscard]] LibraryContent libraryContent(qsizetype libraryCount, qsizetype visibleCount);

// The narrowing and order of My work: the merged library with the hidden pieces removed, then the media type, the
// service (its exact name; none: all services) and the search (trimmed; found in the title, else the prompt, else
// the service name, ignoring case and accents), in the chosen order (stable: pieces that compare equal keep the
// library's order; undated pieces last). Favourites play no part.
//
// The visible list is kept between reads and made again only when the library, the hidden keys, a filter, the
// search or the order changes; each such change is announced once by visibleAssetsChanged(). Every piece's search
// texts are folded once and kept with its key while its title, prompt and service name stay the same. The search,
// media type, service and order live as long as the object (a new screen starts from all, newest first); the card
// width is the stored setting. Main thread only.
class LibraryQuery final : public QObject {
    Q_OBJECT

public:
    // Over a library and hidden keys its owner sets; the card width is read from and kept in `tileWidthStore`, or
    // in memory only without one.
    explicit LibraryQuery(std::shared_ptr<Defaults> tileWidthStore = {}, QObject *parent = nullptr);
    // Over the model's merged library and hidden keys, following their changes; the card width is kept in the
    // standard settings of the model's environment.
    explicit LibraryQuery(AppModel &model, QObject *parent = nullptr);
    ~LibraryQuery() override;

    // --- The library
    [[nodiscard]] const std::vector<GeneratedAsset> &libraryAssets() const;
    void setLibraryAssets(std::vector<GeneratedAsset> assets);
    [[nodiscard]] const QSet<QString> &hiddenAssetKeys() const { return m_hidden; }
    void setHiddenAssetKeys(QSet<QString> keys);

    // --- The view state
    [[nodiscard]] const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] LibraryKindFilter selectedKind() const { return m_kind; }
    void setSelectedKind(LibraryKindFilter kind);
    // None: every service.
    [[nodiscard]] const std::optional<QString> &selectedProvider() const { return m_provider; }
    void setSelectedProvider(std::optional<QString> provider);
    [[nodiscard]] LibrarySortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(LibrarySortOrder order);
    // The search, media type and service back to their first values; the order and card width stay.
    void clearFilters();
    [[nodiscard]] double tileWidth() const { return m_tileWidth; }
    // Limited to 180…420 and stored (when there is a store).
    void setTileWidth(double width);

    // --- What follows from them
    // Read where the library holds them: valid until the query is next changed and read.
    [[nodiscard]] const LibraryPieces &visibleAssets() const;
    // The key of each visible piece, in the same order (made when first asked for).
    [[nodiscard]] const QStringList &visibleKeys() const;
    // The services of the whole library (hidden pieces included), each once, sorted in the interface language.
    [[nodiscard]] const QStringList &providerNames() const;
    [[nodiscard]] LibraryContent content() const;
    // How many times the visible list was made (the rest were reads of the kept one).
    [[nodiscard]] quint64 rebuildCount() const { return m_rebuilds; }
    // A number that moves whenever the visible list is made with other pieces, or in another order, than the list
    // made before it (made again with the same pieces of the same library, it stays), as of the last read.
    [[nodiscard]] quint64 visibleRevision() const { return m_visibleRevision; }

signals:
    void visibleAssetsChanged();
    // The search, media type, service, order or card width changed (the toolbar follows).
    void viewStateChanged();

private:
    struct Entry;
    struct Folded;

    void followModel();
    void pullLibrary() const;
    void installLibrary(std::vector<GeneratedAsset> assets) const;
    // The visible list is to be made again; `baseToo` when more than the search changed (the library, the hidden
    // keys, a filter or the order), so that the filtered, ordered list the search works on is made again too;
    // `onlySearch` when the search alone changed since the list was last made (a longer one narrows that list).
    void invalidate(bool baseToo = true, bool onlySearch = false);
    void rebuild() const;
    void rebuildBase() const;
    void rankTitles() const;
    [[nodiscard]] bool passesFilters(const Entry &entry, const GeneratedAsset &asset) const;

    QPointer<AppModel> m_model;
    std::shared_ptr<Defaults> m_defaults;

    QString m_searchText;
    LibraryKindFilter m_kind = LibraryKindFilter::all;
    std::optional<QString> m_provider;
    LibrarySortOrder m_sortOrder = LibrarySortOrder::newest;
    double m_tileWidth = kLibraryTileWidthDefault;
    QSet<QString> m_hidden;

    // The library and one entry per piece (its key, folded texts, time and title rank); filled lazily from the model.
    mutable std::vector<GeneratedAsset> m_library;
    mutable std::vector<Entry> m_entries;
    // What the grid's layout reads of each piece, packed, in the library's order.
    mutable std::vector<PieceFacts> m_pieceFacts;
    mutable QHash<QString, std::shared_ptr<const Folded>> m_folded;
    mutable QStringList m_providerNames;
    mutable bool m_libraryStale = false;
    mutable bool m_titlesRanked = false;
    mutable QString m_rankedLanguage;
    // What was seen of the model: its local assets and the revision of its remote library.
    std::vector<GeneratedAsset> m_seenLocal;
    quint64 m_seenRemoteRevision = 0;

    // The list before the search (hidden pieces out, media type and service applied, in the chosen order) as
    // positions in m_library: a keystroke only filters it, in order.
    mutable std::vector<qsizetype> m_baseIndices;
    // The base pieces' folded texts, one after the other, each ended by a separator, and where each piece's begin
    // (one more at the end): a search runs along it once.
    mutable QString m_baseText;
    mutable std::vector<qsizetype> m_baseOffsets;
    mutable bool m_baseStale = true;
    mutable QString m_baseLanguage;
    // The visible list as positions in m_library, its pieces read there (nothing is copied), its keys once asked
    // for, and what it was made for; whether the search kept every piece of the base list.
    mutable std::vector<qsizetype> m_visibleIndices;
    // The list made before the last one (its storage reused), whether the library was replaced since, and the
    // revision of the list.
    mutable std::vector<qsizetype> m_earlierIndices;
    mutable bool m_libraryReplaced = true;
    mutable quint64 m_visibleRevision = 0;
    // The same pieces as places in the base list (where their texts lie in m_baseText): a longer query narrows them.
    mutable std::vector<qsizetype> m_visiblePlaces;
    mutable LibraryPieces m_visible;
    mutable QStringList m_visibleKeys;
    mutable bool m_visibleKeysStale = true;
    mutable bool m_visibleIsBase = false;
    mutable bool m_visibleStale = true;
    // Set when only the search changed since the last build: the folded query it was built with.
    mutable std::optional<QString> m_builtNeedle;
    mutable bool m_onlySearchChanged = false;
    mutable quint64 m_rebuilds = 0;
};

} // namespace tessary
