#include "Tessary/library/core/LibraryQuery.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryMasonryLayout.h"
#include "Tessary/library/core/PieceIdentities.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary {

// A piece's search texts as it had them when they were folded.
struct LibraryQuery::Folded {
    QString title;
    QString prompt;
    QString providerName;
    // The folded title, prompt and service name, one after the other with a separator between them that no folded
    // text holds: one search finds a needle in any of them.
    QString joined;

    [[nodiscard]] bool sameSources(const GeneratedAsset &asset) const
    {
        return title == asset.title && prompt == asset.prompt && providerName == asset.providerName;
    }
};

namespace {

constexpr QChar kFoldedSeparator(u'\x1f');

QString joinedFolded(const GeneratedAsset &asset)
{
    QString joined = searchFolded(asset.title);
    joined += kFoldedSeparator;
    joined += searchFolded(asset.prompt);
    joined += kFoldedSeparator;
    joined += searchFolded(asset.providerName);
    return joined;
}

// Whether `needle` (not empty) is in `haystack`: each place of its first character is found by the library's
// vectorised character search, then the rest compared. Much quicker than a general substring search for the short
// needles of a search field over short texts.
bool containsText(QStringView haystack, QStringView needle)
{
    const qsizetype length = needle.size();
    const QChar first = needle.front();
    const QStringView rest = needle.mid(1);
    qsizetype from = 0;
    const qsizetype last = haystack.size() - length;
    while (from <= last) {
        const qsizetype found = haystack.indexOf(first, from);
        if (found < 0 || found > last)
            return false;
        if (haystack.mid(found + 1, length - 1) == rest)
            return true;
        from = found + 1;
    }
    return false;
}

// Ends each piece's texts in the base list's one text: no needle without it runs from one piece into the next.
constexpr QChar kPieceSeparator(u'\x1e');

// Where `needle` (not empty) is found in `text` at `from` or after, or -1. The places where its first two characters
// (its one) stand are found eight at a time with vector compares, and only those are compared further; what is left
// at the end, too short for that, goes to Horspool's search, its shift table keyed by the low byte of a character (a
// shared slot only makes shifts shorter).
class NeedleSearch final {
public:
    explicit NeedleSearch(QStringView needle)
        : m_needle(needle)
    {
        const qsizetype length = needle.size();
        m_shift.fill(length);
        for (qsizetype index = 0; index + 1 < length; ++index)
            m_shift[needle[index].unicode() & 0xff] = length - 1 - index;
    }

    [[nodiscard]] qsizetype find(QStringView text, qsizetype from) const
    {
        const qsizetype length = m_needle.size();
        const char16_t *data = text.utf16();
        const char16_t *needle = m_needle.utf16();
        const char16_t last = needle[length - 1];
        const qsizetype end = text.size() - length;
        qsizetype at = from;
#if defined(__SSE2__)
        // Eight places at a time while all eight can hold the needle: the second compare reads one character
        // further, which a needle of two or more leaves inside the text.
        const __m128i firsts = _mm_set1_epi16(short(needle[0]));
        const __m128i seconds = _mm_set1_epi16(short(length > 1 ? needle[1] : 0));
        for (; at + 7 <= end; at += 8) {
            __m128i hits = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at)), firsts);
            if (length > 1) {
                hits = _mm_and_si128(hits,
                    _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + 1)), seconds));
            }
            // Two bits a place, both set where the needle may begin.
            auto places = unsigned(_mm_movemask_epi8(hits));
            while (places != 0) {
                const qsizetype place = at + std::countr_zero(places) / 2;
                if (length <= 2 || std::equal(needle + 2, needle + length, data + place + 2))
                    return place;
                places &= places - 1;
                places &= places - 1;
            }
        }
#else
        if (length <= 3 && length > 1) {
            // A short needle lets the shifts below skip little: the places where its first two characters stand
            // are found 32 at a time instead, with no branch for each.
            const char16_t first = needle[0];
            const char16_t second = needle[1];
            for (; at + 31 <= end; at += 32) {
                std::uint32_t places = 0;
                for (int offset = 0; offset < 32; ++offset) {
                    places |= std::uint32_t((data[at + offset] == first) & (data[at + offset + 1] == second))
                        << offset;
                }
                for (; places != 0; places &= places - 1) {
                    const qsizetype place = at + std::countr_zero(places);
                    if (length == 2 || data[place + 2] == needle[2])
                        return place;
                }
            }
        }
#endif
        while (at <= end) {
            const char16_t here = data[at + length - 1];
            if (here == last && std::equal(needle, needle + length - 1, data + at))
                return at;
            at += m_shift[here & 0xff];
        }
        return -1;
    }

private:
    QStringView m_needle;
    std::array<qsizetype, 256> m_shift{};
};

} // namespace

struct LibraryQuery::Entry {
    QString key;
    std::shared_ptr<const Folded> folded;
    // The folded texts joined (shared with `folded`), read by every keystroke.
    QString searchText;
    // Whether the folded `needle` is in the title, the prompt or the service name; a needle holding the separator
    // is looked for in each alone.
    [[nodiscard]] bool contains(const QString &needle) const
    {
        if (needle.contains(kFoldedSeparator)) {
            const QList<QStringView> parts = QStringView(searchText).split(kFoldedSeparator);
            return std::any_of(parts.begin(), parts.end(), [&needle](QStringView part) { return part.contains(needle); });
        }
        return containsText(searchText, needle);
    }
    // Milliseconds since 1970; `dated` false for a piece without a creation time.
    qint64 time = 0;
    bool dated = false;
    // The title's place in the title order (equal titles share one), once ranked.
    qsizetype titleRank = 0;
};

namespace {

double limitedTileWidth(double width)
{
    if (!std::isfinite(width))
        return kLibraryTileWidthDefault;
    return std::clamp(width, kLibraryTileWidthMinimum, kLibraryTileWidthMaximum);
}

bool kindPasses(LibraryKindFilter filter, MediaKind kind)
{
    switch (filter) {
    case LibraryKindFilter::all:
        return true;
    case LibraryKindFilter::images:
        return kind == MediaKind::image;
    case LibraryKindFilter::videos:
        return kind == MediaKind::video;
    case LibraryKindFilter::audio:
        return kind == MediaKind::audio;
    }
    return false;
}

// Trims white space and line breaks of every kind from both ends.
QString trimmedQuery(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1].isSpace())
        --end;
    return text.mid(start, end - start);
}

} // namespace

double storedLibraryTileWidth(const Defaults *defaults)
{
    if (!defaults)
        return kLibraryTileWidthDefault;
    const QVariant stored = defaults->value(QString::fromLatin1(kLibraryTileWidthKey));
    bool number = false;
    const double width = stored.toDouble(&number);
    if (!number)
        return kLibraryTileWidthDefault;
    return limitedTileWidth(width);
}

double storeLibraryTileWidth(Defaults &defaults, double width)
{
    const double kept = limitedTileWidth(width);
    defaults.setValue(QString::fromLatin1(kLibraryTileWidthKey), kept);
    return kept;
}

LibraryContent libraryContent(qsizetype libraryCount, qsizetype visibleCount)
{
    if (libraryCount == 0)
        return LibraryContent::emptyLibrary;
    if (visibleCount == 0)
        return LibraryContent::noMatches;
    return LibraryContent::grid;
}

LibraryQuery::LibraryQuery(std::shared_ptr<Defaults> tileWidthStore, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(tileWidthStore))
    , m_tileWidth(storedLibraryTileWidth(m_defaults.get()))
{
}

LibraryQuery::LibraryQuery(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{
    const AppEnvironment &environment = model.environment();
    m_defaults = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    m_tileWidth = storedLibraryTileWidth(m_defaults.get());
    const LibraryState &library = model.library();
    m_hidden = library.hiddenAssetKeys();
    m_seenLocal = library.assets();
    m_seenRemoteRevision = library.remoteLibraryRevision();
    m_libraryStale = true;
    connect(&library, &LibraryState::changed, this, &LibraryQuery::followModel);
}

LibraryQuery::~LibraryQuery() = default;

const std::vector<GeneratedAsset> &LibraryQuery::libraryAssets() const
{
    pullLibrary();
    return m_library;
}

void LibraryQuery::setLibraryAssets(std::vector<GeneratedAsset> assets)
{
    pullLibrary();
    if (assets == m_library)
        return;
    installLibrary(std::move(assets));
    invalidate();
}

void LibraryQuery::setHiddenAssetKeys(QSet<QString> keys)
{
    if (keys == m_hidden)
        return;
    m_hidden = std::move(keys);
    invalidate();
}

void LibraryQuery::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    const bool sameQuery = trimmedQuery(text) == trimmedQuery(m_searchText);
    m_searchText = text;
    if (!sameQuery) {
        // Only the search moved: a longer query can narrow the list already made, also when a reader of the
        // announcement asks for it at once.
        const bool narrowable = !m_visibleStale || m_onlySearchChanged;
        invalidate(false, narrowable);
    }
    emit viewStateChanged();
}

void LibraryQuery::setSelectedKind(LibraryKindFilter kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    invalidate();
    emit viewStateChanged();
}

void LibraryQuery::setSelectedProvider(std::optional<QString> provider)
{
    if (provider == m_provider)
        return;
    m_provider = std::move(provider);
    invalidate();
    emit viewStateChanged();
}

void LibraryQuery::setSortOrder(LibrarySortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    invalidate();
    emit viewStateChanged();
}

void LibraryQuery::clearFilters()
{
    const bool filtered = !m_searchText.isEmpty() || m_kind != LibraryKindFilter::all || m_provider;
    if (!filtered)
        return;
    const bool searched = !trimmedQuery(m_searchText).isEmpty();
    const bool filteredBase = m_kind != LibraryKindFilter::all || m_provider;
    m_searchText.clear();
    m_kind = LibraryKindFilter::all;
    m_provider.reset();
    if (searched || filteredBase)
        invalidate(filteredBase);
    emit viewStateChanged();
}

void LibraryQuery::setTileWidth(double width)
{
    const double kept = limitedTileWidth(width);
    if (m_defaults)
        storeLibraryTileWidth(*m_defaults, kept);
    if (kept == m_tileWidth)
        return;
    m_tileWidth = kept;
    emit viewStateChanged();
}

const LibraryPieces &LibraryQuery::visibleAssets() const
{
    rebuild();
    return m_visible;
}

const QStringList &LibraryQuery::visibleKeys() const
{
    rebuild();
    if (m_visibleKeysStale) {
        m_visibleKeys.clear();
        m_visibleKeys.reserve(qsizetype(m_visibleIndices.size()));
        for (const qsizetype index : m_visibleIndices)
            m_visibleKeys.push_back(m_entries[std::size_t(index)].key);
        m_visibleKeysStale = false;
    }
    return m_visibleKeys;
}

const QStringList &LibraryQuery::providerNames() const
{
    pullLibrary();
    return m_providerNames;
}

LibraryContent LibraryQuery::content() const
{
    return libraryContent(qsizetype(libraryAssets().size()), qsizetype(visibleAssets().size()));
}

void LibraryQuery::followModel()
{
    if (!m_model)
        return;
    const LibraryState &library = m_model->library();
    bool changed = false;
    if (library.hiddenAssetKeys() != m_hidden) {
        m_hidden = library.hiddenAssetKeys();
        changed = true;
    }
    // The merge is made on the next read; the model announces many changes (loading, selection) that leave the
    // library as it was.
    if (library.remoteLibraryRevision() != m_seenRemoteRevision || library.assets() != m_seenLocal) {
        m_seenRemoteRevision = library.remoteLibraryRevision();
        m_seenLocal = library.assets();
        m_libraryStale = true;
        changed = true;
    }
    if (changed)
        invalidate();
}

void LibraryQuery::pullLibrary() const
{
    if (!m_libraryStale)
        return;
    m_libraryStale = false;
    if (!m_model)
        return;
    if (const GenerationRuns *runs = GenerationRuns::of(*m_model))
        installLibrary(runs->libraryAssets());
    else
        installLibrary(mergeAssetLists(m_model->library().assets(), m_model->library().remoteLibraryAssets()));
}

void LibraryQuery::installLibrary(std::vector<GeneratedAsset> assets) const
{
    // The visible list read the library left: empty until it is made again.
    m_visible = LibraryPieces();
    m_library = std::move(assets);
    m_libraryReplaced = true;
    QHash<QString, std::shared_ptr<const Folded>> folded;
    folded.reserve(qsizetype(m_library.size()));
    m_entries.clear();
    m_entries.reserve(m_library.size());
    m_pieceFacts.clear();
    m_pieceFacts.reserve(m_library.size());
    PieceIdentities &identities = PieceIdentities::shared();
    for (const GeneratedAsset &asset : m_library) {
        Entry entry;
        entry.key = assetKey(asset);
        m_pieceFacts.push_back(LibraryMasonryLayout::factsOf(asset, identities.of(entry.key)));
        std::shared_ptr<const Folded> known = folded.value(entry.key);
        if (!known || !known->sameSources(asset))
            known = m_folded.value(entry.key);
        if (!known || !known->sameSources(asset)) {
            known = std::make_shared<const Folded>(
                Folded{asset.title, asset.prompt, asset.providerName, joinedFolded(asset)});
        }
        folded.insert(entry.key, known);
        entry.searchText = known->joined;
        entry.folded = std::move(known);
        entry.dated = asset.createdAt.isValid();
        entry.time = entry.dated ? asset.createdAt.toMSecsSinceEpoch() : 0;
        m_entries.push_back(std::move(entry));
    }
    m_folded = std::move(folded);
    m_titlesRanked = false;
    m_providerNames = libraryProviderNames(m_library);
}

void LibraryQuery::invalidate(bool baseToo, bool onlySearch)
{
    if (baseToo)
        m_baseStale = true;
    m_visibleStale = true;
    m_onlySearchChanged = onlySearch && !baseToo;
    emit visibleAssetsChanged();
}

bool LibraryQuery::passesFilters(const Entry &entry, const GeneratedAsset &asset) const
{
    if (m_hidden.contains(entry.key))
        return false;
    if (!kindPasses(m_kind, asset.kind))
        return false;
    return !m_provider || asset.providerName == *m_provider;
}

void LibraryQuery::rankTitles() const
{
    const QString language = AppLanguage::current();
    if (m_titlesRanked && m_rankedLanguage == language)
        return;
    // One sort key per piece and one sort of them; equal titles (under the collator) share a rank, so that the
    // stable sort by rank keeps their library order.
    const QCollator collator = libraryCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_library.size());
    for (const GeneratedAsset &asset : m_library)
        keys.push_back(collator.sortKey(asset.title));
    std::vector<qsizetype> order(m_library.size());
    for (qsizetype index = 0; index < qsizetype(order.size()); ++index)
        order[std::size_t(index)] = index;
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype left, qsizetype right) {
        return keys[std::size_t(left)].compare(keys[std::size_t(right)]) < 0;
    });
    qsizetype rank = 0;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const auto index = std::size_t(order[position]);
        if (position > 0) {
            const auto previous = std::size_t(order[position - 1]);
            if (collator.compare(m_library[previous].title, m_library[index].title) != 0)
                ++rank;
        }
        m_entries[index].titleRank = rank;
    }
    m_titlesRanked = true;
    m_rankedLanguage = language;
}

void LibraryQuery::rebuildBase() const
{
    // The title order follows the interface language: a change of it makes the base again.
    if (!m_baseStale && !(m_sortOrder == LibrarySortOrder::title && m_baseLanguage != AppLanguage::current()))
        return;
    m_baseIndices.clear();
    for (std::size_t index = 0; index < m_library.size(); ++index) {
        if (passesFilters(m_entries[index], m_library[index]))
            m_baseIndices.push_back(qsizetype(index));
    }
    // Sorted by one number per piece: later times first (newest), earlier first (oldest), or the title's rank;
    // undated pieces take the largest number and so come last in both time orders.
    constexpr qint64 kUndated = std::numeric_limits<qint64>::max();
    if (m_sortOrder == LibrarySortOrder::title)
        rankTitles();
    std::vector<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(m_baseIndices.size());
    for (const qsizetype index : m_baseIndices) {
        const Entry &entry = m_entries[std::size_t(index)];
        qint64 key = 0;
        switch (m_sortOrder) {
        case LibrarySortOrder::newest:
            key = entry.dated ? -entry.time : kUndated;
            break;
        case LibrarySortOrder::oldest:
            key = entry.dated ? entry.time : kUndated;
            break;
        case LibrarySortOrder::title:
            key = entry.titleRank;
            break;
        }
        keyed.emplace_back(key, index);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto &left, const auto &right) { return left.first < right.first; });
    qsizetype textLength = 0;
    for (const auto &[key, index] : keyed)
        textLength += m_entries[std::size_t(index)].searchText.size() + 1;
    m_baseText.clear();
    m_baseText.reserve(textLength);
    m_baseOffsets.clear();
    m_baseOffsets.reserve(keyed.size() + 1);
    for (std::size_t position = 0; position < keyed.size(); ++position) {
        const qsizetype index = keyed[position].second;
        m_baseIndices[position] = index;
        m_baseOffsets.push_back(m_baseText.size());
        m_baseText += m_entries[std::size_t(index)].searchText;
        m_baseText += kPieceSeparator;
    }
    m_baseOffsets.push_back(m_baseText.size());
    m_baseLanguage = AppLanguage::current();
    m_baseStale = false;
    // What the search narrowed before was cut from another list.
    m_onlySearchChanged = false;
}

void LibraryQuery::rebuild() const
{
    pullLibrary();
    if (!m_visibleStale && !(m_sortOrder == LibrarySortOrder::title && m_baseLanguage != AppLanguage::current()))
        return;
    rebuildBase();
    const QString needle = searchFolded(trimmedQuery(m_searchText));
    const bool narrowing = m_onlySearchChanged && m_builtNeedle && needle.contains(*m_builtNeedle);
    // The search works on places in the base list, so that it reads the base list's one text in order.
    const bool plainNeedle = !needle.contains(kFoldedSeparator) && !needle.contains(kPieceSeparator);
    if (needle.isEmpty()) {
        m_visiblePlaces.resize(m_baseIndices.size());
        for (std::size_t position = 0; position < m_visiblePlaces.size(); ++position)
            m_visiblePlaces[position] = qsizetype(position);
    } else if (narrowing && !m_visibleIsBase && plainNeedle) {
        // A longer query keeps a subset of the list already made, in its order: only the kept pieces' texts are
        // searched again, each where it lies in the base list's one text.
        const NeedleSearch search(needle);
        const QStringView text(m_baseText);
        std::erase_if(m_visiblePlaces, [&](qsizetype position) {
            const qsizetype from = m_baseOffsets[std::size_t(position)];
            return search.find(text.mid(from, m_baseOffsets[std::size_t(position) + 1] - from), 0) < 0;
        });
    } else if (narrowing && !m_visibleIsBase) {
        std::erase_if(m_visiblePlaces, [this, &needle](qsizetype position) {
            return !m_entries[std::size_t(m_baseIndices[std::size_t(position)])].contains(needle);
        });
    } else if (plainNeedle) {
        // Any other query runs once along the base list's one text; each find keeps its piece and goes on at the
        // next piece.
        const NeedleSearch search(needle);
        m_visiblePlaces.clear();
        std::size_t position = 0;
        qsizetype from = 0;
        for (qsizetype found = search.find(m_baseText, from); found >= 0; found = search.find(m_baseText, from)) {
            while (m_baseOffsets[position + 1] <= found)
                ++position;
            m_visiblePlaces.push_back(qsizetype(position));
            from = m_baseOffsets[++position];
        }
    } else {
        m_visiblePlaces.clear();
        for (std::size_t position = 0; position < m_baseIndices.size(); ++position) {
            if (m_entries[std::size_t(m_baseIndices[position])].contains(needle))
                m_visiblePlaces.push_back(qsizetype(position));
        }
    }
    // The list made before is kept aside to tell whether this one differs from it.
    std::swap(m_visibleIndices, m_earlierIndices);
    m_visibleIndices.resize(m_visiblePlaces.size());
    for (std::size_t position = 0; position < m_visiblePlaces.size(); ++position)
        m_visibleIndices[position] = m_baseIndices[std::size_t(m_visiblePlaces[position])];
    if (m_libraryReplaced || m_visibleIndices != m_earlierIndices)
        ++m_visibleRevision;
    m_libraryReplaced = false;
    m_visibleIsBase = m_visibleIndices.size() == m_baseIndices.size();
    m_visible = LibraryPieces(m_library, m_pieceFacts, m_visibleIndices);
    m_visibleKeys.clear();
    m_visibleKeysStale = true;
    m_builtNeedle = needle;
    m_visibleStale = false;
    m_onlySearchChanged = false;
    ++m_rebuilds;
}

} // namespace tessary
