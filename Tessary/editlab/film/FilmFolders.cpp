/*
 * Keeps a tree with one subfolder per film: builds its paths, measures it, clears it by age and
 * downloads media into it. For the age-based calls, cutoffOf turns a period into a moment,
 * entriesOf lists the tree's direct children, and lastOpened with isBefore picks the old ones.
 * Clearing spares the names that isProjectOrMarker accepts, while removeFilmCopies deletes whole
 * folders. No state is held between calls: ages are read from disk each time. Path building and
 * downloading report failure by throwing, whereas housekeeping passes over what it cannot remove.
 */
#include "Tessary/editlab/film/FilmFolders.h"

#include "Tessary/editlab/film/FilmMediaNames.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/MediaFetch.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>

#include <sys/stat.h>

namespace tessary::editlab::filmbridge {

namespace {

constexpr char kProjectSuffix[] = ".editlab.json";
constexpr char kOpenedMarker[] = ".opened";
constexpr qint64 kSecondsPerDay = 86400;
// Longer than any period a person sets; keeps the seconds within range.
constexpr double kLongestPeriodDays = 1e7;

// Hidden is needed for dot names such as the marker, and System also lists broken links, so that
// measuring and clearing see the same kinds of entry.
const QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isRealFolder(const QFileInfo &entry)
{
    // isDir() looks through a link, so the second test is what keeps a linked folder from being
    // emptied recursively, which would delete files outside the tree.
    return entry.isDir() && !entry.isSymLink();
}

void removeEntry(const QFileInfo &entry)
{
    // A link takes the second branch, where the link itself is deleted and its target stays.
    if (isRealFolder(entry))
        QDir(entry.filePath()).removeRecursively();
    else
        QFile::remove(entry.filePath());
}

QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(kEverything, QDir::Name);
}

// Everything of a film folder but its project and marker.
void removeMediaOf(const QString &filmFolder)
{
    for (const QFileInfo &entry : entriesOf(filmFolder)) {
        // Names are tested at the top level of the film folder; a subfolder goes whole, whatever
        // the names inside it.
        if (!isProjectOrMarker(entry.fileName()))
            removeEntry(entry);
    }
}

// The moment `days` before `now`: 30 goes back 2,592,000 seconds, 0.5 goes back 43,200, and a
// negative period lands after `now`. Without a usable period or date there is no cutoff, and the
// callers then remove or list nothing.
std::optional<QDateTime> cutoffOf(double days, const QDateTime &now)
{
    if (!std::isfinite(days) || !now.isValid())
        return std::nullopt;
    // Bounded after the finite test, since a NaN would pass through the clamp. At the limit the
    // product is 8.64e11 seconds, well within qint64.
    const double bounded = std::clamp(days, -kLongestPeriodDays, kLongestPeriodDays);
    return now.addSecs(-qint64(std::llround(bounded * double(kSecondsPerDay))));
}

bool isBefore(const QDateTime &date, const QDateTime &cutoff)
{
    // A date equal to the cutoff is not before it, so that entry stays. An entry without a valid
    // date counts as old.
    return !date.isValid() || date < cutoff;
}

QString projectName(const QFileInfo &folder)
{
    // The project file repeats the folder's name: folder "abc" holds "abc/abc.editlab.json".
    const QString file = QDir(folder.filePath()).filePath(folder.fileName() + QLatin1String(kProjectSuffix));
    // Any failure to read is swallowed here, so one damaged project cannot end the whole listing
    // in staleFilmCopies.
    try {
        const EditRecipe recipe = EditRecipe::readProjectFile(file);
        // Trimming serves the test for a blank title; the title itself is returned with its
        // spaces.
        if (recipe.title && !recipe.title->trimmed().isEmpty())
            return *recipe.title;
    } catch (...) {
        // No readable project: the folder's own name.
    }
    return folder.fileName();
}

} // namespace

QString studioFolderPath(const QString &dataRoot)
{
    return QDir(dataRoot).filePath(QStringLiteral("Vemaris/Edit Studio"));
}

QString projectsFolder(const QString &dataRoot)
{
    // An empty root is refused because the joined path would be relative and land under the
    // working directory.
    if (dataRoot.isEmpty() || !QDir().mkpath(dataRoot))
        throw EditLabError::media(EditLabTexts::format(QStringLiteral("The folder “%@” could not be created."), {shownPath(dataRoot)}));
    return studioFolderPath(dataRoot);
}

QString filmFolder(const QString &dataRoot, const QString &projectID)
{
    // Checked before the id becomes part of a path: an id such as ".." would otherwise lead out of
    // the Studio folder.
    if (!isUsableName(projectID))
        throw EditLabError::media(
            EditLabTexts::format(QStringLiteral("The film id “%@” cannot name a folder."), {projectID}));
    const QString studio = projectsFolder(dataRoot);
    const QString folder = QDir(studio).filePath(projectID);
    // Films may carry personal material: their folders (and the missing ones above them) are the owner's alone.
    if (!makeOwnerOnlyFolder(studio) || !makeOwnerOnlyFolder(folder))
        throw EditLabError::media(EditLabTexts::format(QStringLiteral("The folder “%@” could not be created."), {shownPath(folder)}));
    return folder;
}

bool isProjectOrMarker(const QString &name)
{
    return name.endsWith(QLatin1String(kProjectSuffix)) || name == QLatin1String(kOpenedMarker);
}

qint64 cacheSize(const QString &studioFolder)
{
    if (studioFolder.isEmpty())
        return 0;
    qint64 total = 0;
    QDirIterator walk(studioFolder, kEverything, QDirIterator::Subdirectories);
    // Allocated space is counted in units of 512 bytes: a one-byte file held in a 4096-byte block
    // has 8 units and adds 4096. Folders' own blocks are left out, and an entry that lstat cannot
    // read adds nothing.
    while (walk.hasNext()) {
        const QString path = walk.next();
        struct stat status {};
        // The link itself, never what it points at: a link out of the Studio folder holds nothing of it.
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISDIR(status.st_mode))
            total += qint64(status.st_blocks) * 512;
    }
    return total;
}

QDateTime lastOpened(const QString &entryPath)
{
    // For a plain file this path lies beneath a file and does not exist, so the file's own date is
    // used below.
    const QFileInfo marker(QDir(entryPath).filePath(QLatin1String(kOpenedMarker)));
    if (marker.exists()) {
        const QDateTime date = marker.fileTime(QFileDevice::FileModificationTime);
        if (date.isValid())
            return date;
    }
    return QFileInfo(entryPath).fileTime(QFileDevice::FileModificationTime);
}

void clearCache(const QString &studioFolder, double days, const QDateTime &now)
{
    const std::optional<QDateTime> cutoff = cutoffOf(days, now);
    if (studioFolder.isEmpty() || !cutoff)
        return;
    for (const QFileInfo &entry : entriesOf(studioFolder)) {
        if (!isBefore(lastOpened(entry.filePath()), *cutoff))
            continue;
        // An old film folder stays in place and loses just its media; a link to a folder is
        // treated as a stray file.
        if (isRealFolder(entry))
            removeMediaOf(entry.filePath());
        else if (!isProjectOrMarker(entry.fileName()))
            QFile::remove(entry.filePath());
    }
}

void clearMedia(const QString &studioFolder)
{
    if (studioFolder.isEmpty())
        return;
    // No date is consulted here, and files lying directly in the Studio folder are left alone.
    for (const QFileInfo &entry : entriesOf(studioFolder)) {
        if (isRealFolder(entry))
            removeMediaOf(entry.filePath());
    }
}

QList<FilmCopy> staleFilmCopies(const QString &studioFolder, double days, const QDateTime &now)
{
    QList<FilmCopy> copies;
    const std::optional<QDateTime> cutoff = cutoffOf(days, now);
    if (studioFolder.isEmpty() || !cutoff)
        return copies;
    // The order follows the folder names from entriesOf, not the titles that projectName puts in
    // the result.
    for (const QFileInfo &entry : entriesOf(studioFolder)) {
        if (isRealFolder(entry) && isBefore(lastOpened(entry.filePath()), *cutoff))
            copies.append(FilmCopy{entry.filePath(), projectName(entry)});
    }
    return copies;
}

qsizetype removeFilmCopies(const QList<FilmCopy> &copies, double days, const QDateTime &now)
{
    const std::optional<QDateTime> cutoff = cutoffOf(days, now);
    if (!cutoff)
        return 0;
    qsizetype removed = 0;
    for (const FilmCopy &copy : copies) {
        // A film opened while the person was asked stays.
        const QFileInfo entry(copy.folder);
        // The list may be outdated by now, so both the kind of entry and its age are tested again
        // before anything is deleted.
        if (!isRealFolder(entry) || !isBefore(lastOpened(copy.folder), *cutoff))
            continue;
        // A folder counts only when all of it went; a failed removal may still have deleted part
        // of its contents.
        if (QDir(copy.folder).removeRecursively())
            ++removed;
    }
    return removed;
}

// The parameters are taken by value because the coroutine can outlast the caller's own strings and
// address while it is suspended.
QCoro::Task<QString> download(QNetworkAccessManager *network, QUrl address, QString folder, QString stem)
{
    // A film's media never come from a local file.
    if (const std::optional<QString> refusal = mediaLinkRefusal(address))
        throw EditLabError::media(EditLabTexts::format(QStringLiteral("Scene clip could not be fetched: %@"), {*refusal}));
    const QString name = mediaFileName(stem, address);
    if (!isUsableName(name))
        throw EditLabError::media(
            EditLabTexts::format(QStringLiteral("The name “%@” cannot be used in a film folder."), {name}));
    const QString target = QDir(folder).filePath(name);
    // The name says what the file holds; an empty file is what a power cut can leave of a rename, and is fetched
    // again.
    const QFileInfo existing(target);
    // An empty regular file falls through to the fetch; a file with content ends the call here.
    if (existing.exists() && (!existing.isFile() || existing.size() > 0))
        co_return target;

    // A null `network` selects the shared one. The list holds a single candidate, so there is no
    // second address to fall back on.
    auto fetching
        = fetchFirstCandidate(network ? network : sharedMediaNetwork(), {address}, target, kMaxMediaBodyBytes);
    const MediaFetchResult result = co_await fetching;
    // Just noAnswer leaves the switch; the code after it words that failure.
    switch (result.outcome) {
    case MediaFetchResult::Outcome::saved:
        co_return target;
    case MediaFetchResult::Outcome::writeFailed:
        throw EditLabError::media(
            EditLabTexts::format(QStringLiteral("Scene clip could not be saved: %@"), {result.writeError}));
    case MediaFetchResult::Outcome::noAnswer:
        break;
    }
    // A nonzero status means that a server did reply, so the number is reported; at 0 the
    // transfer's own error text is used, or a general one when that is empty.
    if (result.httpStatus != 0)
        throw EditLabError::media(
            EditLabTexts::format(QStringLiteral("Scene clip could not be fetched (HTTP %lld)."), {qint64(result.httpStatus)}));
    const QString reason = result.transferError.isEmpty()
        ? EditLabTexts::localized(QStringLiteral("the transfer ended early."))
        : result.transferError;
    throw EditLabError::media(EditLabTexts::format(QStringLiteral("Scene clip could not be fetched: %@"), {reason}));
}

} // namespace tessary::editlab::filmbridge
