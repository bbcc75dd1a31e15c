/*
 * Finds the person's Studio projects and supplies the length, poster and date text shown for each.
 * `scan` gathers the places on the calling thread, hands them to the scanner, which works on the
 * thread pool, and keeps the result only if no newer scan was started meanwhile. `length` and
 * `poster` touch no member, so they go on working whether or not the feature still exists. The
 * workers share the three process-wide caches defined first.
 */
#include "Tessary/editstudio/projects/StudioProjects.h"

#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/model/AppModel.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace tessary::editstudio {

StudioRecordCache &studioRecordCache()
{
    // Built on the first call; the language makes that initialisation safe even when several
    // workers arrive at once.
    static StudioRecordCache cache;
    return cache;
}

StudioLengthCache &studioLengthCache()
{
    static StudioLengthCache cache;
    return cache;
}

StudioPosterCache &studioPosterCache()
{
    static StudioPosterCache cache;
    return cache;
}

StudioProjects *StudioProjects::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *feature = new StudioProjects(model);
    model.addFeature(feature);
    return feature;
}

StudioProjects *StudioProjects::of(const AppModel &model)
{
    return model.feature<StudioProjects>();
}

// The default scanner captures nothing of the feature and moves the places into the worker, so a
// running scan does not depend on this object.
StudioProjects::StudioProjects(AppModel &model)
    : m_model(model)
    , m_scanner([](ProjectScanPlaces where) -> QCoro::Task<QList<EditStudioProject>> {
        // The future is a named local, not a temporary of the co_await: GCC 12 destroys such temporaries twice.
        QFuture<QList<EditStudioProject>> scanning = QtConcurrent::run(
            [where = std::move(where)] { return scanStudioProjects(where, &studioRecordCache()); });
        co_return co_await scanning;
    })
{
}

ProjectScanPlaces StudioProjects::places() const
{
    ProjectScanPlaces places;
    places.homeFolder = QDir::homePath();
    // Without the folders feature the recents and the chosen folder stay empty, and the scan
    // simply gets fewer places.
    if (auto *folders = editlab::EditLabFolders::of(m_model)) {
        places.recents = editlab::EditLabRecents::list(folders->context());
        places.projectsFolder = editlab::studioFolderSetting(folders->context());
    }
    if (auto *bridge = editlab::EditStudioFilmBridge::of(m_model)) {
        try {
            places.studioFolder = bridge->projectsFolder();
        } catch (const std::exception &) {
            // No Studio folder: its film copies are not looked for.
        }
    }
    return places;
}

QCoro::Task<QList<EditStudioProject>> StudioProjects::scan()
{
    const QPointer<StudioProjects> self(this);
    // With scans 1 and 2 running, the counter stands at 2: when 1 finishes last, its number no
    // longer matches, so its list goes to its caller but leaves `m_projects` alone.
    const quint64 number = ++m_newestScan;
    // The copy lives in the coroutine frame, so the function object and its captures outlast the
    // wait even if the feature is destroyed or its scanner replaced.
    const Scanner scanner = m_scanner;
    auto scanning = scanner(places());
    QList<EditStudioProject> found = co_await scanning;
    // `self` must be tested first, since the feature may have been destroyed during the wait and
    // its counter with it.
    if (self && self->m_newestScan == number) {
        self->m_projects = found;
        emit self->projectsChanged();
    }
    co_return found;
}

QCoro::Task<std::optional<double>> StudioProjects::length(EditStudioProject project)
{
    if (project.unreadable)
        co_return std::nullopt;
    QFuture<std::optional<double>> measuring = QtConcurrent::run([project, home = QDir::homePath()] {
        return studioLengthCache().length(project, home, probedMediaDuration);
    });
    co_return co_await measuring;
}

QCoro::Task<std::optional<QImage>> StudioProjects::poster(EditStudioProject project)
{
    if (project.unreadable || !project.firstClip)
        co_return std::nullopt;
    // Only the clip and its start are copied into the worker; the check above guarantees that
    // `firstClip` holds a value here.
    QFuture<std::optional<QImage>> grabbing = QtConcurrent::run([clip = *project.firstClip, start = project.firstStart] {
        return studioPosterCache().poster(clip, start);
    });
    co_return co_await grabbing;
}

QString StudioProjects::relativeDate(const QDateTime &date) const
{
    return relativeDateText(date, m_model.now(), editlab::EditLabTexts::currentLanguage());
}

} // namespace tessary::editstudio
