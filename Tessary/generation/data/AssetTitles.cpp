/*
 * Turns an item's stored title, prompt and kind into the names people see, and sorts and groups
 * the library. displayTitle() and promptCaption() both hang on isAutomaticTitle(): for such a
 * title the prompt's beginning stands in as the title, and the caption takes up the prompt further
 * on. Sorting by title and listing providers share one kind of collator, made for the current
 * language. Sort orders and filters are read back by comparing with the very strings rawValue()
 * gives, so each spelling is kept in one place.
 */
#include "Tessary/generation/data/AssetTitles.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/TrackEngine.h"
#include "Tessary/platform/TextForms.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace tessary {

namespace {

constexpr qsizetype kTitleExcerptLength = 40;
constexpr qsizetype kCaptionSkippedWords = 8;
const QString kStoryboardPrefix = QStringLiteral("Storyboard: ");
const QString kEllipsis = QStringLiteral("…");

// Unicode properties, so that \w, \d and \s take letters, digits and spaces of every script as the titles' makers do.
const std::array<QRegularExpression, 3> &automaticTitlePatterns()
{
    // Anchored at the start only, so what follows does not matter: "Image at 9:05 by the sea"
    // counts as automatic, and so does "clip_12345678", while "clip_1234567" has a digit too few.
    // Being static, the patterns are built once.
    static const std::array<QRegularExpression, 3> patterns{
        QRegularExpression(QStringLiteral("^\\s*\\w+\\s*[-–—]\\s*\\d{4}-\\d{2}-\\d{2}"),
            QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(QStringLiteral("^\\s*\\w+\\s+at\\s+\\d{1,2}:\\d{2}"),
            QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(QStringLiteral("^[A-Za-z]+_\\d{8,}"), QRegularExpression::UseUnicodePropertiesOption),
    };
    return patterns;
}

// QChar::isSpace() takes these characters for spaces too, so trimSpaces() needs this test to leave
// them in place.
bool isLineBreak(QChar character)
{
    const char16_t code = character.unicode();
    return code == u'\n' || code == u'\r' || code == 0x0B || code == 0x0C || code == 0x85 || code == 0x2028
        || code == 0x2029;
}

// Trims white space that is not a line break.
QString trimSpaces(const QString &text)
{
    const auto space = [](QChar character) { return character.isSpace() && !isLineBreak(character); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && space(text[start]))
        ++start;
    while (end > start && space(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool isAutomaticTitle(const QString &title)
{
    if (title.isEmpty())
        return true;
    return std::any_of(automaticTitlePatterns().begin(), automaticTitlePatterns().end(),
        [&title](const QRegularExpression &pattern) { return pattern.match(title).hasMatch(); });
}

std::optional<QString> promptExcerpt(const QString &prompt, qsizetype limit)
{
    const QString text = prompt.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Lengths are counted in graphemes, so a cut does not split a letter from its accent.
    if (graphemeCount(text) <= limit)
        return text;
    const QString head = graphemePrefix(text, limit);
    // Goes back to the last plain space so as not to end inside a word. With a limit of 8, "A red
    // fox runs" gives the head "A red fo" and the result "A red…". A head without a space, as in
    // scripts that write none, is cut where the limit falls. The ellipsis comes on top of the
    // limit.
    const qsizetype lastSpace = head.lastIndexOf(u' ');
    QString cut = trimSpaces(lastSpace >= 0 ? head.left(lastSpace) : head);
    if (cut.isEmpty())
        cut = head;
    return cut + kEllipsis;
}

QString mediaKindWord(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("Image");
    case MediaKind::video:
        return QStringLiteral("Video");
    case MediaKind::audio:
        return QStringLiteral("Audio");
    case MediaKind::unknown:
        break;
    }
    return QStringLiteral("Media");
}

QString badgeKindWord(const GeneratedAsset &asset)
{
    // Audio alone is split further, by isSong(); the other kinds use their plain word.
    if (asset.kind == MediaKind::audio)
        return isSong(asset) ? QStringLiteral("Song") : QStringLiteral("Sound");
    return mediaKindWord(asset.kind);
}

QString spokenName(const GeneratedAsset &asset)
{
    // Both values go into one arg() call: with two calls in a row, a title that itself holds "%2"
    // would be filled in by the second.
    return AppLanguage::localized(QStringLiteral("%1, %2"))
        .arg(displayTitle(asset), AppLanguage::localized(badgeKindWord(asset)));
}

QString displayTitle(const GeneratedAsset &asset)
{
    // "Storyboard: Harbour" is shown as "Harbour". A title with nothing after the prefix goes on
    // to the checks below.
    if (asset.title.startsWith(kStoryboardPrefix)) {
        const QString name = trimSpaces(asset.title.mid(kStoryboardPrefix.size()));
        if (!name.isEmpty())
            return name;
    }
    // When the prompt is blank there is no excerpt, and the stored title is returned even if it is
    // automatic or empty.
    if (isAutomaticTitle(asset.title)) {
        if (std::optional<QString> excerpt = promptExcerpt(asset.prompt, kTitleExcerptLength))
            return *excerpt;
    }
    return asset.title;
}

QString promptCaption(const GeneratedAsset &asset)
{
    if (!isAutomaticTitle(asset.title))
        return asset.prompt;
    static const QRegularExpression separators(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = asset.prompt.split(separators, Qt::SkipEmptyParts);
    // The title already shows the prompt's beginning, so a prompt of eight words or fewer leaves
    // no caption. One of ten words gives the ellipsis and the last two, joined by single spaces
    // whatever stood between them.
    if (words.size() <= kCaptionSkippedWords)
        return {};
    return kEllipsis + words.mid(kCaptionSkippedWords).join(u' ');
}

QString rawValue(LibrarySortOrder order)
{
    switch (order) {
    case LibrarySortOrder::newest:
        return QStringLiteral("newest");
    case LibrarySortOrder::oldest:
        return QStringLiteral("oldest");
    case LibrarySortOrder::title:
        return QStringLiteral("title");
    }
    return {};
}

std::optional<LibrarySortOrder> librarySortOrderFromRawValue(const QString &raw)
{
    // An order added to the enum must be added to this list as well, or its raw value is never
    // read back. The comparison is exact, capitals included.
    for (const LibrarySortOrder order : {LibrarySortOrder::newest, LibrarySortOrder::oldest, LibrarySortOrder::title}) {
        if (rawValue(order) == raw)
            return order;
    }
    return std::nullopt;
}

QString rawValue(LibraryKindFilter filter)
{
    switch (filter) {
    case LibraryKindFilter::all:
        return QStringLiteral("All");
    case LibraryKindFilter::images:
        return QStringLiteral("Images");
    case LibraryKindFilter::videos:
        return QStringLiteral("Videos");
    case LibraryKindFilter::audio:
        return QStringLiteral("Audio");
    }
    return {};
}

std::optional<LibraryKindFilter> libraryKindFilterFromRawValue(const QString &raw)
{
    for (const LibraryKindFilter filter :
        {LibraryKindFilter::all, LibraryKindFilter::images, LibraryKindFilter::videos, LibraryKindFilter::audio}) {
        if (rawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

// Made anew on each call, so it follows the language current at that moment. Case is ignored:
// titles that differ only in capitals count as equal, and a stable sort keeps their order.
QCollator libraryCollator()
{
    QCollator collator{QLocale(AppLanguage::current())};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool libraryOrderedBefore(const GeneratedAsset &left, const GeneratedAsset &right, LibrarySortOrder order)
{
    // Undated pieces (a damaged record) gather at the end, in their own order.
    if (order != LibrarySortOrder::title && (!left.createdAt.isValid() || !right.createdAt.isValid()))
        return left.createdAt.isValid() && !right.createdAt.isValid();
    switch (order) {
    case LibrarySortOrder::newest:
        return left.createdAt > right.createdAt;
    case LibrarySortOrder::oldest:
        return left.createdAt < right.createdAt;
    case LibrarySortOrder::title:
        // Builds a collator for this one comparison; sortLibrary() compares titles itself to avoid
        // that cost for each pair.
        return libraryCollator().compare(left.title, right.title) < 0;
    }
    return false;
}

void sortLibrary(std::vector<GeneratedAsset> &assets, LibrarySortOrder order)
{
    if (order != LibrarySortOrder::title) {
        std::stable_sort(assets.begin(), assets.end(),
            [order](const GeneratedAsset &left, const GeneratedAsset &right) {
                return libraryOrderedBefore(left, right, order);
            });
        return;
    }
    // One collator for the whole sort.
    const QCollator collator = libraryCollator();
    std::stable_sort(assets.begin(), assets.end(), [&collator](const GeneratedAsset &left, const GeneratedAsset &right) {
        return collator.compare(left.title, right.title) < 0;
    });
}

QStringList libraryProviderNames(const std::vector<GeneratedAsset> &assets)
{
    QStringList names;
    QSet<QString> seen;
    for (const GeneratedAsset &asset : assets) {
        // Names are told apart exactly, though sorted without regard to case: "Alpha" and "alpha"
        // both stay, in the order first met.
        if (!seen.contains(asset.providerName)) {
            seen.insert(asset.providerName);
            names.append(asset.providerName);
        }
    }
    const QCollator collator = libraryCollator();
    std::stable_sort(names.begin(), names.end(),
        [&collator](const QString &left, const QString &right) { return collator.compare(left, right) < 0; });
    return names;
}

std::vector<LibraryMasonry::Block> LibraryMasonry::blocks(const std::vector<GeneratedAsset> &assets, qsizetype size)
{
    // A size of zero or less becomes 1, since the key below divides by it.
    size = std::max<qsizetype>(size, 1);
    std::vector<Block> blocks;
    const auto count = static_cast<qsizetype>(assets.size());
    for (qsizetype index = 0; index < count; ++index) {
        // Counted from the end of the list, so items added at the front leave the later blocks and
        // their ids unchanged. Five items in blocks of two get the keys 2, 1, 1, 0, 0; a sixth in
        // front joins block 2, and blocks 1 and 0 stay as they were. The first block is the one
        // that may be short.
        const qsizetype key = (count - 1 - index) / size;
        // Keys only fall as the index rises, so comparing with the last block is enough to know
        // when a new one starts.
        if (blocks.empty() || blocks.back().id != key)
            blocks.push_back(Block{key, {}});
        blocks.back().assets.push_back(assets[static_cast<std::size_t>(index)]);
    }
    return blocks;
}

} // namespace tessary
