/*
 * Turns media paths into the titles clips are shown under. In a project with a storyboard, file
 * names that follow the film's pattern become scene or narration titles; other names stay as they
 * are. ClipTitles takes a snapshot of what the titles depend on and caches results on two levels,
 * by path and by whole list, so its owner should ask `serves` before using it again.
 */
#include "Tessary/editstudio/projects/ClipTitles.h"

#include "Tessary/editlab/document/EditLabDocument.h"

namespace tessary::editstudio {

namespace {

// A whole decimal number with an optional sign; none for anything else (or a number too large).
std::optional<qint64> wholeNumber(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // Checked by hand because `toLongLong` alone would accept spaces around the number.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool fits = false;
    const qint64 number = text.toLongLong(&fits);
    return fits ? std::optional(number) : std::nullopt;
}

} // namespace

// In "scene-12-harbour.mp4" the hyphens are at 5 and 8, so the two characters from 6 on give scene
// 12. "scene-12.mp4" has one hyphen and gives none. "scene--3-a.mp4" gives none as well, since the
// piece between its first two hyphens is empty.
std::optional<FilmClipName> filmClipName(const QString &fileName)
{
    // "<first>-<number>-<rest>": at least three parts split at "-".
    const qsizetype first = fileName.indexOf(QLatin1Char('-'));
    const qsizetype second = first < 0 ? -1 : fileName.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0)
        return std::nullopt;
    const QStringView kind = QStringView(fileName).left(first);
    const bool scene = kind == QLatin1String("scene");
    if (!scene && kind != QLatin1String("voice"))
        return std::nullopt;
    const std::optional<qint64> number = wholeNumber(QStringView(fileName).mid(first + 1, second - first - 1));
    if (!number)
        return std::nullopt;
    return FilmClipName{scene, *number};
}

QString clipTitle(const editlab::EditLabDocument &document, const QString &path)
{
    // Makes a ClipTitles for a single path and throws its cache away; for many paths, keep one
    // instead.
    return ClipTitles(document).title(path);
}

namespace {

const std::optional<QString> &filmTitleOf(const editlab::EditLabDocument &document)
{
    return document.filmTitle() ? document.filmTitle() : document.recipe().title;
}

} // namespace

ClipTitles::ClipTitles(const editlab::EditLabDocument &document)
    : m_linked(document.recipe().storyboard.has_value()), m_film(filmTitleOf(document)),
      m_language(editlab::EditLabTexts::currentLanguage())
{
}

// Compares the three things the constructor recorded. When one has changed the cached titles are
// stale, and nothing here clears them: a new object is needed.
bool ClipTitles::serves(const editlab::EditLabDocument &document) const
{
    return m_linked == document.recipe().storyboard.has_value() && m_film == filmTitleOf(document)
        && m_language == editlab::EditLabTexts::currentLanguage();
}

QString ClipTitles::title(const QString &path)
{
    // Only a linked project's names are worth keeping: the others are the file names themselves.
    if (!m_linked)
        return make(path);
    auto found = m_titles.constFind(path);
    if (found == m_titles.cend())
        found = m_titles.insert(path, make(path));
    return *found;
}

template<typename Element>
const QList<QString> &ClipTitles::titlesOf(Named<Element> &named, const QList<Element> &list)
{
    // Same address and length means the same list, with no comparison of elements. This holds
    // because `named.list` shares the data: an edit elsewhere must detach to a new buffer, and the
    // old one cannot be freed and its address reused.
    if (named.list.constData() == list.constData() && named.list.size() == list.size())
        return named.titles;
    QList<QString> titles;
    titles.reserve(list.size());
    for (const Element &element : list)
        titles.append(title(element.file));
    named.list = list;
    named.titles = std::move(titles);
    return named.titles;
}

const QList<QString> &ClipTitles::titles(const QList<EditRecipe::Segment> &segments)
{
    return titlesOf(m_segments, segments);
}

const QList<QString> &ClipTitles::titles(const QList<EditRecipe::Layer> &layers)
{
    return titlesOf(m_layers, layers);
}

const QList<QString> &ClipTitles::titles(const QList<EditRecipe::AudioCue> &cues)
{
    return titlesOf(m_cues, cues);
}

QString ClipTitles::make(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    if (!m_linked)
        return name;
    const std::optional<FilmClipName> clip = filmClipName(name);
    if (!clip)
        return name;
    // The formats are made when the first matching name needs them, then kept.
    if (!m_formats)
        m_formats.emplace();
    if (!clip->scene)
        return m_formats->format(QStringLiteral("Narration %lld"), {clip->number});
    // With the film title "Harbour", "clips/scene-3-a.mp4" becomes "Scene 3 · Harbour" in English;
    // narration never carries the film's title.
    if (m_film)
        return m_formats->format(QStringLiteral("Scene %lld · %@"), {clip->number, *m_film});
    return m_formats->format(QStringLiteral("Scene %lld"), {clip->number});
}

} // namespace tessary::editstudio
