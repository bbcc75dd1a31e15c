#pragma once

#include "Tessary/editstudio/projects/EditStudioProject.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace tessary {
class AppModel;
}

namespace tessary::editstudio {

// The process-wide caches of the project list: records and lengths by path and date, posters by clip and start
// (64 MB).
[[nodiscard]] StudioRecordCache &studioRecordCache();
[[nodiscard]] StudioLengthCache &studioLengthCache();
[[nodiscard]] StudioPosterCache &studioPosterCache();

// The person's Studio projects in the running program: where they are looked for (the recent projects of the run's
// folder access, the film copies of the bridge's Studio folder, the chosen projects folder), the scan on a worker,
// and each project's length, poster and date as the start screen and the film row show them. Main thread; the file
// work runs on the shared thread pool and comes back here only while the feature lives.
class StudioProjects final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and returns it (the one attached before, when there is one).
    static StudioProjects *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static StudioProjects *of(const AppModel &model);

    // Where a scan looks now: the existing recent projects, the Studio folder when it can be had, the chosen
    // projects folder when one is set, and the person's home folder for "~" paths.
    [[nodiscard]] ProjectScanPlaces places() const;
    // Scans the places on a worker and gives the result back to its caller. Scans may overlap (the start screen shown
    // again, a save or a copy asking for a fresh list): only the newest asked for becomes `projects()` (announced),
    // and only while the feature lives, so an older scan that finishes last never replaces a newer list.
    QCoro::Task<QList<EditStudioProject>> scan();
    // The result of the last scan, newest first.
    [[nodiscard]] const QList<EditStudioProject> &projects() const { return m_projects; }

    // A project's running length and poster, measured or grabbed on a worker behind the process-wide caches; none for
    // a project that has none (no segment, unreadable file, no picture).
    static QCoro::Task<std::optional<double>> length(EditStudioProject project);
    static QCoro::Task<std::optional<QImage>> poster(EditStudioProject project);
    // The project's date relative to the model's clock, in the interface language.
    [[nodiscard]] QString relativeDate(const QDateTime &date) const;

    // What a scan runs: the scan of the places behind the process-wide record cache, on a worker.
    using Scanner = std::function<QCoro::Task<QList<EditStudioProject>>(ProjectScanPlaces places)>;
#ifdef TESSARY_TEST_HOOKS
    void setScannerForTesting(Scanner scanner) { m_scanner = std::move(scanner); }
#endif

signals:
    void projectsChanged();

private:
    explicit StudioProjects(AppModel &model);

    AppModel &m_model;
    QList<EditStudioProject> m_projects;
    Scanner m_scanner;
    // The number of the newest scan asked for; a finished scan with another number is not applied.
    quint64 m_newestScan = 0;
};

} // namespace tessary::editstudio
