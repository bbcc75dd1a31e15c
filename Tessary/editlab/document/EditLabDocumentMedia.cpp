// Media paths, the first save into the Studio folder and the media facts read in the background.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/document/EditLabRecovery.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <type_traits>

namespace tessary::editlab {

namespace {

// Stills have no length of their own; this is long enough for any cut of one.
constexpr double kStillSourceDuration = 3600;

const QString &defaultProjectName()
{
    static const QString name = QStringLiteral("Studio project");
    return name;
}

} // namespace

QString EditLabDocument::resolve(const QString &path) const
{
    return resolveRecipePath(path, baseFolder(), m_environment.homeFolder);
}

QString EditLabDocument::recipePathFor(const QString &filePath) const
{
    // Without a file there is no folder the project keeps: a path relative to any folder would name another file
    // once the project gets one.
    if (m_recipePath.isEmpty())
        return QDir::cleanPath(filePath);
    return editlab::recipePathFor(filePath, baseFolder());
}

void EditLabDocument::rebaseMediaPaths(const QString &oldBase)
{
    const QString base = baseFolder();
    const QString home = m_environment.homeFolder;
    const auto rebased = [&](const QString &stored) -> QString {
        // "~/…" means the same file from any folder, and an absolute path outside the new folder stays as written.
        if (stored.isEmpty() || stored == QStringLiteral("~") || stored.startsWith(QStringLiteral("~/")))
            return stored;
        const QString moved = editlab::recipePathFor(resolveRecipePath(stored, oldBase, home), base);
        return moved.startsWith(QLatin1Char('/')) && stored.startsWith(QLatin1Char('/')) ? stored : moved;
    };
    const auto rebase = [&](EditRecipe &recipe) { rewriteRecipePaths(recipe, rebased); };
    for (EditRecipe &entry : m_history)
        rebase(entry);
    for (EditRecipe &entry : m_future)
        rebase(entry);
    if (m_gestureStart)
        rebase(*m_gestureStart);
    // The facts read so far follow their files to the new keys.
    const auto rekey = [&](auto &facts) {
        std::remove_reference_t<decltype(facts)> moved;
        for (auto fact = facts.cbegin(); fact != facts.cend(); ++fact)
            moved.insert(rebased(fact.key()), fact.value());
        facts = std::move(moved);
    };
    rekey(m_sourceDurations);
    rekey(m_thumbnails);
    rekey(m_unreadableMedia);
    rekey(m_missingMedia);
    rekey(m_waveforms);
    rekey(m_fileLengths);
    EditRecipe changed = m_recipe;
    rebase(changed);
    const EditRecipe old = m_recipe;
    // Not an undo step: the same files under the names the project file keeps.
    replaceRecipe(std::move(changed), true);
    emit mediaFactsChanged();
    didChangeRecipe(old, true);
}

QCoro::Task<> EditLabDocument::ensureSaved(std::optional<QString> nameFrom)
{
    if (!m_recipePath.isEmpty())
        co_return;
    // The context outlives the wait on the person; the document may not.
    const std::shared_ptr<FolderAccessContext> folders = m_environment.folders;
    if (!folders)
        co_return;
    QPointer<EditLabDocument> self(this);
    const std::optional<QString> studioFolder = co_await chooseStudioFolder(*folders);
    if (!self || !studioFolder || !m_recipePath.isEmpty())
        co_return;

    QString name = nameFrom ? QFileInfo(QDir::cleanPath(*nameFrom)).fileName() : QString();
    if (name.isEmpty() || name == QStringLiteral("/"))
        name = defaultProjectName();
    takeFileIn(folders.get(), *studioFolder, name);
}

bool EditLabDocument::takeFileIn(FolderAccessContext *folders, const QString &studioFolder, const QString &name)
{
    const QDir folder(studioFolder);
    QString candidate = folder.filePath(name + QStringLiteral(".editlab.json"));
    for (int number = 2; QFileInfo::exists(candidate); ++number)
        candidate = folder.filePath(name + QLatin1Char(' ') + QString::number(number) + QStringLiteral(".editlab.json"));

    setRecipePath(candidate);
    save();
    if (m_saveFailure)
        return false;
    if (folders)
        EditLabRecents::add(*folders, candidate);
    return true;
}

bool EditLabDocument::saveAs(const QString &path)
{
    setRecipePath(QFileInfo(path).absoluteFilePath());
    save();
    if (m_saveFailure)
        return false;
    if (m_environment.folders)
        EditLabRecents::add(*m_environment.folders, m_recipePath);
    return true;
}

QCoro::Task<bool> EditLabDocument::saveElsewhere()
{
    const std::shared_ptr<FileChooser> chooser = m_environment.chooser;
    if (!chooser)
        co_return false;
    FileChooserRequest request;
    request.message =
        EditLabTexts::localized(QStringLiteral("This project's folder cannot be written. Where should it be saved?"));
    request.suggestedName = m_recipePath.isEmpty() ? defaultProjectName() + QStringLiteral(".editlab.json")
                                                   : QFileInfo(m_recipePath).fileName();
    request.startFolder = m_environment.moviesFolder;
    request.canCreateFolders = true;
    request.fileTypes = {QStringLiteral("editlab.json")};
    QPointer<EditLabDocument> self(this);
    const std::optional<QString> chosen = co_await chooser->saveFile(request);
    if (!self || !chosen || chosen->isEmpty())
        co_return false;
    co_return saveAs(*chosen);
}

bool EditLabDocument::keepWithoutAsking()
{
    if (!m_recipePath.isEmpty()) {
        flushPendingSave();
        if (!m_saveFailure)
            return true;
    }
    // A project that has a file (its folder refused the save) keeps its edits for that file in the program's own
    // folder, to be offered when it is opened next.
    if (!m_recipePath.isEmpty() && !m_environment.recoveryFolder.isEmpty()) {
        const std::optional<QString> failure =
            writeRecoveredEdits(m_environment.recoveryFolder, m_recipePath, withMediaLengths(m_recipe));
        if (!failure) {
            // The edits are kept for the file: this document writes nothing more to it.
            m_saveTask.cancel();
            m_savePending = false;
            return true;
        }
    }
    const std::shared_ptr<FolderAccessContext> folders = m_environment.folders;
    // Kept nowhere: the next start tells of it by the name the start screen showed it under.
    QString shownName = projectName();
    if (shownName.endsWith(QStringLiteral(".editlab")))
        shownName.chop(8);
    const auto keptNowhere = [&folders, shownName = m_recipe.title.value_or(shownName)] {
        if (folders && folders->defaults)
            EditLabRecents::noteNotKept(*folders->defaults, shownName);
        return false;
    };
    QStringList places;
    if (const std::optional<QString> studioFolder = folders ? studioFolderSetting(*folders) : std::nullopt;
        studioFolder && QFileInfo(*studioFolder).isDir())
        places.append(*studioFolder);
    if (!m_environment.keptProjectsFolder.isEmpty() && makeOwnerOnlyFolder(m_environment.keptProjectsFolder))
        places.append(m_environment.keptProjectsFolder);
    if (m_recipePath.isEmpty()) {
        for (const QString &place : std::as_const(places)) {
            if (takeFileIn(folders.get(), place, QStringLiteral("Untitled")))
                return true;
        }
        return keptNowhere();
    }
    // Where the program's own folder refused them as well, a project that has a file is kept as a copy named after it,
    // so that the start screen tells the two apart: its file and the name it shows.
    const QString &fileName = shownName;
    const QString kept = QStringLiteral("%@ (kept when the program was closed)");
    const std::optional<QString> title = m_recipe.title;
    if (title)
        m_recipe.title = EditLabTexts::format(kept, {*title});
    QString copyName = EditLabTexts::format(kept, {fileName});
    copyName.replace(u'/', u'-');
    for (const QString &place : std::as_const(places)) {
        if (takeFileIn(folders.get(), place, copyName))
            return true;
    }
    m_recipe.title = title;
    return keptNowhere();
}

void EditLabDocument::readMedia(const QString &path)
{
    const QString file = resolve(path);
    const bool still = isStillImagePath(file);
    if (still)
        setSourceDuration(path, kStillSourceDuration);
    const std::shared_ptr<EditLabMediaReaders> readers = m_environment.mediaReaders;
    QPointer<EditLabDocument> self(this);

    if (!m_sourceDurations.contains(path)) {
        setSourceDuration(path, 0);
        if (readers)
            (void)fetchDuration(self, readers, path, file);
    }
    if (!m_thumbnails.contains(path) && (still || isMoviePath(file))) {
        m_thumbnails.insert(path, {});
        emit mediaFactsChanged();
        if (readers)
            (void)fetchThumbnails(self, readers, path, file);
    }
    if (!m_waveforms.contains(path) && !still) {
        m_waveforms.insert(path, {});
        emit mediaFactsChanged();
        if (readers)
            (void)fetchWaveform(self, readers, path, file);
    }
}

void EditLabDocument::relinkMedia(const QString &path, const QString &file)
{
    const QString found = recipePathFor(file);
    if (found == path)
        return;
    rememberAccess({file});
    edit([&](EditRecipe &recipe) {
        rewriteRecipePaths(recipe, [&](const QString &stored) { return stored == path ? found : stored; });
    });
    m_missingMedia.remove(path);
    emit mediaFactsChanged();
    readMedia(found);
}

// The reads hold the document weakly and the readers strongly: a closed document drops the result, and the
// readers live until the last read ends. Parameters are copied into each coroutine's frame.
QCoro::Task<> EditLabDocument::fetchDuration(QPointer<EditLabDocument> document,
                                             std::shared_ptr<EditLabMediaReaders> readers, QString path, QString file)
{
    const double seconds = co_await readers->readDuration(file);
    if (!document)
        co_return;
    const bool read = std::isfinite(seconds) && seconds > 0;
    if (read) {
        document->m_fileLengths.insert(path, seconds);
        document->setSourceDuration(path, seconds);
        co_return;
    }
    document->noteIfMissing(path, file);
    // A sound has no pictures to tell it cannot be read: its length does (a file that is there but holds no
    // sound, such as a WAV whose header names no channels).
    if (isSoundPath(file) && QFileInfo(file).isFile() && !document->m_unreadableMedia.contains(path)) {
        document->m_unreadableMedia.insert(path,
            EditLabTexts::localized(QStringLiteral("%1 could not be read: it holds no sound that can be played."))
                .arg(QFileInfo(file).fileName()));
        emit document->mediaFactsChanged();
    }
    // A file that is not there keeps the length the project kept for it; one that is there but cannot be read has
    // none.
    if (!document->m_missingMedia.contains(path)) {
        document->setSourceDuration(path, 0);
        co_return;
    }
    document->setSourceDuration(path, missingMediaLength(document->withMediaLengths(document->m_recipe), path));
}

void EditLabDocument::noteIfMissing(const QString &path, const QString &file)
{
    // A file that could not be read because it is not there: its item says so, and its placeholders stay until the
    // person finds it.
    if (m_missingMedia.contains(path) || QFileInfo::exists(file))
        return;
    m_missingMedia.insert(
        path, EditLabTexts::localized(QStringLiteral("%1 could not be found.")).arg(QFileInfo(file).fileName()));
    emit mediaFactsChanged();
}

QCoro::Task<> EditLabDocument::fetchThumbnails(QPointer<EditLabDocument> document,
                                               std::shared_ptr<EditLabMediaReaders> readers, QString path, QString file)
{
    EditLabThumbnails thumbnails = co_await readers->readThumbnails(file);
    if (!document)
        co_return;
    document->m_thumbnails.insert(path, std::move(thumbnails.pictures));
    if (thumbnails.failure) {
        document->m_unreadableMedia.insert(path, *thumbnails.failure);
        document->noteIfMissing(path, file);
    } else {
        document->m_unreadableMedia.remove(path);
    }
    emit document->mediaFactsChanged();
}

QCoro::Task<> EditLabDocument::fetchWaveform(QPointer<EditLabDocument> document,
                                             std::shared_ptr<EditLabMediaReaders> readers, QString path, QString file)
{
    QList<float> levels = co_await readers->readWaveform(file);
    if (!document)
        co_return;
    document->m_waveforms.insert(path, std::move(levels));
    emit document->mediaFactsChanged();
}

} // namespace tessary::editlab
