#pragma once

#include "Tessary/editstudio/projects/EditStudioProjectGrid.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tessary {
class AppModel;
class FileChooser;
} // namespace tessary

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class EditStudioFilmRow;
class StudioFilms;

// What the start screen reaches outside itself; any may be missing (that way in is then not offered).
struct EditLabStartServices {
    using Progress = std::function<void(const QString &)>;

    // The document of a project file (throws its reading error), or of the blank recipe for an empty path.
    std::function<std::unique_ptr<editlab::EditLabDocument>(const QString &path)> makeDocument;
    // The desktop's file panels.
    std::shared_ptr<FileChooser> chooser;
    // Opens a film as a Studio project, telling its progress; throws CancellationError once cancelled.
    std::function<QCoro::Task<std::unique_ptr<editlab::EditLabDocument>>(StoryboardProject film, Progress progress,
                                                                         CancellationToken cancel)>
        openFilm;
    // The person's films (the row), and the grid's projects, recents, file manager and trash.
    std::shared_ptr<StudioFilms> films;
    EditStudioProjectGrid::Services grid;
    // The model for the section's introduction; none shows none.
    QPointer<AppModel> model;

    // The running program's: the model's films, projects, bridge, recents, clock and file panels, and the desktop's
    // file manager and trash; `makeDocument` as given.
    [[nodiscard]] static EditLabStartServices program(AppModel &model,
        std::function<std::unique_ptr<editlab::EditLabDocument>(const QString &path)> makeDocument);
};

// The Studio while no document is open: the way back, the title, the section's introduction, the drop zone with
// "Choose clips…", "Empty project" and "Open project…", the status of a film being opened (with "Cancel"), the last
// failure, the person's films and the grid of projects. Every way in ends in `open` with a new document. Main thread.
class EditLabStart final : public QScrollArea {
    Q_OBJECT

public:
    using Open = std::function<void(std::unique_ptr<editlab::EditLabDocument>)>;

    EditLabStart(EditLabStartServices services, Open open, std::function<void()> leave, QWidget *parent = nullptr);
    ~EditLabStart() override;

    // The status while a film opens (none when idle), the last failure, and a note after a cancelled opening.
    [[nodiscard]] const std::optional<QString> &opening() const { return m_opening; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] const QString &note() const { return m_note; }
    // Whether a drag with files is over the drop zone.
    [[nodiscard]] bool isTargeted() const;
    [[nodiscard]] EditStudioFilmRow *filmRow() const { return m_filmRow; }
    [[nodiscard]] EditStudioProjectGrid *projectGrid() const { return m_grid; }

    void emptyProject();
    QCoro::Task<> chooseClips();
    QCoro::Task<> openProjectPanel();
    // Opens a project with the dropped files that are clips, in name order; nothing when none is.
    QCoro::Task<> dropClips(QStringList files);
    void openFile(const QString &path);
    void openProject(const EditStudioProject &project);
    void openFilm(const StoryboardProject &film);
    void cancel();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeDropZone(QWidget *parent);
    void setOpening(std::optional<QString> opening);
    void setFailure(std::optional<QString> failure);
    void hand(std::unique_ptr<editlab::EditLabDocument> document);

    EditLabStartServices m_services;
    Open m_open;
    std::function<void()> m_leave;
    std::optional<QString> m_opening;
    std::optional<QString> m_failure;
    QString m_note;
    TaskSlot m_filmTask;
    QWidget *m_dropZone = nullptr;
    QWidget *m_openingRow = nullptr;
    QLabel *m_openingText = nullptr;
    QLabel *m_failureText = nullptr;
    QLabel *m_noteText = nullptr;
    EditStudioFilmRow *m_filmRow = nullptr;
    EditStudioProjectGrid *m_grid = nullptr;
};

} // namespace tessary::editstudio
