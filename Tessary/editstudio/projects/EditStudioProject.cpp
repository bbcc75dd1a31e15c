/*
 * Finds project files on disk, turns them into records for the lists, and works out running
 * lengths and posters for those records. scanStudioProjects gathers candidate paths, drops repeats
 * and asks StudioRecordCache before parsing a file. Lengths go from StudioLengthCache through
 * measureStudioProject to measureRecipe; pictures go from StudioPosterCache to a grab function.
 * Each cache guards its table with a mutex, and files are read and measured outside that lock, so
 * threads can share them. Read errors end as an empty result or a record marked unreadable, except
 * in duplicateStudioProject, which passes them to its caller.
 */
#include "Tessary/editstudio/projects/EditStudioProject.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/media/FrameGrabber.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/editstudio/projects/ClipTitles.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessary::editstudio {

namespace {

const QString kSuffix = QString::fromLatin1(kProjectFileSuffix);

// A recipe's stills (and sounds) without an end count this long.
constexpr double kStillSeconds = 3;
// The bounds keep the division in measureRecipe finite: a speed of 0 counts as 0.1, so a 2 s span
// runs 20 s instead of dividing by zero.
constexpr double kSlowest = 0.1;
constexpr double kFastest = 8;

// Cuts the whole double ending, which QFileInfo's base names would not: "a.b.editlab.json" gives
// "a.b", where baseName() gives "a" and completeBaseName() gives "a.b.editlab". A name without the
// ending stays as it is.
QString nameFromFile(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(kSuffix))
        name.chop(kSuffix.size());
    return name;
}

// The path one file is known by, whichever road reached it: links resolved when the file exists, else the absolute
// path with "." and ".." folded.
QString identityOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The project files directly inside a folder, hidden ones too, in name order; nothing when it cannot be listed.
QStringList projectFilesIn(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    // On Unix the System filter also lets through broken links and special files;
    // scanStudioProjects drops those later with isFile().
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (entry.fileName().endsWith(kSuffix))
            found << entry.filePath();
    }
    return found;
}

} // namespace

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

namespace {

// The caller passes the date in, so the record carries the date taken before the read and a later
// cache lookup compares against that same value.
EditStudioProject readProjectFile(const QString &path, const QDateTime &modified, const QString &homeFolder)
{
    EditStudioProject project;
    project.path = path;
    project.modified = modified.isValid() ? modified.toUTC() : distantPast();
    // Path and date are set before anything can throw, so a file that fails to parse still has a
    // place in the sorted list.
    try {
        const EditRecipe recipe = EditRecipe::readProjectFile(path);
        project.name = recipe.title.value_or(nameFromFile(path));
        project.storyboard = recipe.storyboard;
        if (!recipe.segments.isEmpty()) {
            const EditRecipe::Segment &first = recipe.segments.front();
            // A relative media path counts from the folder of the project file, not from the
            // working directory of the process.
            project.firstClip =
                editlab::resolveRecipePath(first.file, QFileInfo(path).absolutePath(), homeFolder);
            project.firstStart = first.start.value_or(0);
        }
    } catch (const std::exception &) {
        project.name = nameFromFile(path);
        project.unreadable = true;
    }
    return project;
}

} // namespace

EditStudioProject readStudioProject(const QString &path, const QString &homeFolder)
{
    return readProjectFile(path, QFileInfo(path).lastModified(), homeFolder);
}

std::optional<EditStudioProject> StudioRecordCache::find(const QString &path, const QDateTime &modified,
                                                         qint64 size) const
{
    const QMutexLocker locker(&m_lock);
    const auto found = m_entries.constFind(path);
    // Both size and date must match. A stale entry is left in place; the store() that follows a
    // fresh read replaces it, as there is one entry per path.
    if (found == m_entries.cend() || found->size != size || found->project.modified != modified)
        return std::nullopt;
    return found->project;
}

void StudioRecordCache::store(const EditStudioProject &project, qint64 size)
{
    const QMutexLocker locker(&m_lock);
    m_entries.insert(project.path, Entry{project, size});
}

QList<EditStudioProject> scanStudioProjects(const ProjectScanPlaces &places, StudioRecordCache *cache)
{
    // The order of the candidates matters twice: the first path to reach a file is the one its
    // record keeps, and the stable sort below leaves equal dates in this order.
    QStringList candidates = places.recents;
    if (places.studioFolder) {
        const QDir studio(*places.studioFolder);
        // Without NoDotAndDotDot the loop would also search the Studio folder itself and its
        // parent.
        for (const QFileInfo &copy :
             studio.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            candidates << projectFilesIn(copy.filePath());
    }
    if (places.projectsFolder)
        candidates << projectFilesIn(*places.projectsFolder);

    QSet<QString> seen;
    QList<EditStudioProject> projects;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString identity = identityOf(candidate);
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        const QFileInfo info(candidate);
        if (!info.isFile())
            continue;
        // The date and size are taken before the read: a file changed while it is read is read again next time.
        const QDateTime stamp = info.lastModified();
        // The same fallback as in readProjectFile. An invalid date passed to find() would never
        // equal the stored distant past, and such a file would be parsed on every scan.
        const QDateTime modified = stamp.isValid() ? stamp.toUTC() : distantPast();
        const qint64 size = info.size();
        if (cache) {
            // The lookup uses the path as reached, not the resolved identity, so a hit brings back
            // a record whose path is this candidate.
            if (std::optional<EditStudioProject> known = cache->find(candidate, modified, size)) {
                projects << std::move(*known);
                continue;
            }
        }
        projects << readProjectFile(candidate, modified, places.homeFolder);
        // Records marked unreadable are stored too, so a broken file is not parsed again until its
        // date or size changes.
        if (cache)
            cache->store(projects.back(), size);
    }
    std::stable_sort(projects.begin(), projects.end(),
                     [](const EditStudioProject &a, const EditStudioProject &b) { return a.modified > b.modified; });
    return projects;
}

std::optional<double> probedMediaDuration(const QString &path)
{
    try {
        // A duration that is NaN, infinite or negative is treated like a failed probe, so callers
        // get a usable number or none.
        const double seconds = secondsFromTicks(MediaProbe::probe(path).duration);
        if (std::isfinite(seconds) && seconds >= 0)
            return seconds;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// Goes by the name alone and does not open the file. Just the part after the last dot counts:
// "a.b.MP4" is a movie.
bool isStudioClipFile(const QString &path)
{
    static const QStringList clipSuffixes{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                          QStringLiteral("qt")};
    return clipSuffixes.contains(QFileInfo(path).suffix().toLower());
}

std::optional<double> measureRecipe(const EditRecipe &recipe, const QString &recipeFolder, const QString &homeFolder,
                                    const MediaDuration &duration)
{
    if (recipe.segments.isEmpty())
        return std::nullopt;
    // Remembers source lengths for this one call. A failed lookup is kept as 0, so a broken clip
    // used in ten segments is tried once.
    QHash<QString, double> sources;
    double total = 0;
    for (const EditRecipe::Segment &segment : recipe.segments) {
        const QString file = editlab::resolveRecipePath(segment.file, recipeFolder, homeFolder);
        double source = 0;
        if (isStudioClipFile(file)) {
            auto known = sources.constFind(file);
            if (known == sources.cend()) {
                // An empty std::function throws when called, hence the check; without a duration
                // source each movie counts 0 s.
                const std::optional<double> loaded = duration ? duration(file) : std::nullopt;
                known = sources.insert(file, loaded.value_or(0));
            }
            source = *known;
        } else {
            source = segment.end.value_or(kStillSeconds);
        }
        // An end past the source is cut to the source. For example, a 10 s movie with start 2, end
        // 6 and speed 2 gives min(10, 6) = 6, a span of 4 and 2 s in the total. A still with no
        // start, end or speed adds 3 s.
        const double end = std::min(source, segment.end.value_or(source));
        const double start = std::max(0.0, segment.start.value_or(0));
        double speed = segment.speed.value_or(1);
        // The finite check has to come first, because std::clamp hands NaN back unchanged. A speed
        // of 20 becomes 8; NaN or infinity becomes 1.
        speed = std::isfinite(speed) ? std::clamp(speed, kSlowest, kFastest) : 1;
        // A start after the end counts 0 instead of shortening the total. The order of the
        // arguments matters: with 0.0 first, std::max also turns a NaN difference into 0.
        const double span = std::max(0.0, end - start);
        // A still with an infinite end has an infinite span, and adding it would spoil the whole
        // sum.
        if (std::isfinite(span))
            total += span / speed;
    }
    return total;
}

std::optional<double> measureStudioProject(const QString &path, const QString &homeFolder,
                                           const MediaDuration &duration)
{
    try {
        const EditRecipe recipe = EditRecipe::readProjectFile(path);
        return measureRecipe(recipe, QFileInfo(path).absolutePath(), homeFolder, duration);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<double> StudioLengthCache::length(const EditStudioProject &project, const QString &homeFolder,
                                                const MediaDuration &duration)
{
    {
        // The inner block releases the mutex before measuring, which may probe many media files.
        const QMutexLocker locker(&m_lock);
        const auto found = m_entries.constFind(project.path);
        // A record with another date misses, and the insert below then replaces the old entry for
        // that path.
        if (found != m_entries.cend() && found->modified == project.modified)
            return found->length;
    }
    const std::optional<double> measured = measureStudioProject(project.path, homeFolder, duration);
    // Failures are not stored, so a project that could not be read is measured again at the next
    // call.
    if (measured) {
        const QMutexLocker locker(&m_lock);
        m_entries.insert(project.path, Entry{project.modified, *measured});
    }
    return measured;
}

QString studioPosterKey(const QString &clip, double start)
{
    QString seconds = QString::number(start, 'g', QLocale::FloatingPointShortest);
    // Whole numbers come out of QString::number without a point, so 2 becomes "2.0". 2.5 and
    // exponent forms such as "1e+20" stay as they are, and so do "nan" and "inf".
    if (std::isfinite(start) && !seconds.contains(u'.') && !seconds.contains(u'e'))
        seconds += QStringLiteral(".0");
    return clip + u'|' + seconds;
}

std::optional<QImage> grabStudioPoster(const QString &clip, double start)
{
    const QSize bounds(kPosterSide, kPosterSide);
    try {
        if (isStudioClipFile(clip)) {
            FrameGrabber grabber(clip, bounds, true);
            // Negative and non-finite starts count as 0 before the offset is added: 2.5 gives 2.6,
            // while -1 and NaN give 0.1.
            const double at = (std::isfinite(start) ? std::max(0.0, start) : 0) + 0.1;
            std::optional<VideoFrame> frame = grabber.grab(ticksFromSeconds(at), 0, 0);
            // A null image counts as no picture, so callers can show whatever they receive.
            if (!frame || frame->image.isNull())
                return std::nullopt;
            return std::move(frame->image);
        }
        QImage still = StillLoader::load(clip, bounds);
        if (still.isNull())
            return std::nullopt;
        return still;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

StudioPosterCache::StudioPosterCache(qsizetype costLimit)
    : m_posters(costLimit)
{
}

std::optional<QImage> StudioPosterCache::poster(const QString &clip, double start, const Grab &grab)
{
    const QString key = studioPosterKey(clip, start);
    {
        const QMutexLocker locker(&m_lock);
        // The cache owns the object and a later insert may delete it, so the image is copied while
        // the lock is held. QImage shares its pixels, which keeps the copy cheap.
        if (const QImage *cached = m_posters.object(key))
            return *cached;
    }
    // Grabbing runs without the lock. Two threads may grab the same poster at once; the later
    // insert then replaces the earlier one.
    std::optional<QImage> grabbed = grab ? grab(clip, start) : std::nullopt;
    if (grabbed && !grabbed->isNull()) {
        const QMutexLocker locker(&m_lock);
        // QCache takes ownership of the new image and counts its cost in bytes. A 480 × 270
        // picture at 4 bytes a pixel costs 518,400, so the default limit holds about 129 of them.
        // An image over the limit is deleted at once, but the caller still gets its own copy.
        m_posters.insert(key, new QImage(*grabbed), std::max<qsizetype>(1, grabbed->sizeInBytes()));
    }
    return grabbed;
}

bool StudioPosterCache::contains(const QString &clip, double start) const
{
    const QMutexLocker locker(&m_lock);
    return m_posters.contains(studioPosterKey(clip, start));
}

QString relativeDateText(const QDateTime &date, const QDateTime &now, const QString &language)
{
    return localeformat::relativeDateTime(date, now, language);
}

QString duplicateStudioProject(const EditStudioProject &project)
{
    // Reading comes first, so a project that cannot be read throws before a file is created.
    EditRecipe recipe = EditRecipe::readProjectFile(project.path);
    const QString base = editlab::EditLabTexts::format(QStringLiteral("%@ copy"), {project.name});
    // A title may hold a slash; the file name may not.
    QString fileBase = base;
    // The title keeps its slash: "A/B" is copied with the title "A/B copy" into "A-B
    // copy.editlab.json". Left in the file name, the slash would point into a folder "A".
    fileBase.replace(u'/', u'-');
    fileBase.replace(QChar(u'\0'), u'-');
    const QDir folder = QFileInfo(project.path).absoluteDir();
    QString candidate = folder.filePath(fileBase + kSuffix);
    // Stops at the first free name: "Trip copy", then "Trip copy 2", "Trip copy 3" and so on.
    for (int number = 2; QFileInfo::exists(candidate); ++number)
        candidate = folder.filePath(fileBase + u' ' + QString::number(number) + kSuffix);
    // Without the link, the copy gets no film badge and clipTitle shows its clips by plain file
    // name.
    recipe.storyboard.reset();
    recipe.title = base;
    recipe.writeProjectFile(candidate);
    return candidate;
}

QString clipTitle(const EditRecipe &recipe, const std::optional<QString> &filmTitle, const QString &mediaPath)
{
    const QString name = mediaPath.section(u'/', -1);
    // The name pattern is tried just for projects linked to a film, so a file that happens to be
    // called "scene-3-…" elsewhere keeps its file name.
    const std::optional<FilmClipName> clip = recipe.storyboard ? filmClipName(name) : std::nullopt;
    if (!clip)
        return name;
    if (!clip->scene)
        return editlab::EditLabTexts::format(QStringLiteral("Narration %lld"), {clip->number});
    // The given title wins over the recipe's: "scene-3-…" with the film title "Harbour" reads
    // "Scene 3 · Harbour".
    const std::optional<QString> title = filmTitle ? filmTitle : recipe.title;
    if (title)
        return editlab::EditLabTexts::format(QStringLiteral("Scene %lld · %@"), {clip->number, *title});
    return editlab::EditLabTexts::format(QStringLiteral("Scene %lld"), {clip->number});
}

} // namespace tessary::editstudio
