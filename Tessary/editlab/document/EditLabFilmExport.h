#pragma once

#include "Tessary/editlab/render/FilmRender.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tessary::editlab {

class EditLabDocument;

// The Studio's film export of one document: finds the film a confirmed place and the project a file, saves it,
// pauses the preview and runs the render off the GUI thread, publishing its stages, its report or its failure (the
// document's `failure`). A child of its document, made on first use. GUI thread only.
class EditLabFilmExport final : public QObject {
    Q_OBJECT

public:
    // Runs a render to a confirmed destination on any thread, stopping once `cancel` is cancelled (the export's
    // document closed, the program quitting); the default is renderFilm in the program's render scratch folder,
    // refusing a source cut short (ShortSources::fail).
    using Render = std::function<EditRenderReport(const EditRenderer &renderer, const QString &destination,
                                                  const CancellationToken &cancel)>;

    [[nodiscard]] static EditLabFilmExport *of(EditLabDocument &document);

    // The export command. Returns once the panels are answered; the render goes on in the background. Does
    // nothing while an export runs or when the recipe has no clips.
    QCoro::Task<> exportFilm();
    // Export As: the film's file is always chosen in the save panel (which asks before replacing a file there),
    // and the project keeps it as its film.
    QCoro::Task<> exportFilmAs();

    [[nodiscard]] bool exporting() const { return m_exporting; }
    // Stops the running render: it ends soon with "The export was stopped.", leaving the chosen film as it was.
    // Nothing while none runs.
    void stop();
    // A stop was asked of the render still running.
    [[nodiscard]] bool stopping() const { return m_exporting && m_stopping; }
    // "Preparing", then the render's stage texts; kept after the export ends.
    [[nodiscard]] const QString &exportStage() const { return m_exportStage; }
    [[nodiscard]] std::optional<double> exportProgress() const { return m_exportProgress; }
    // The warnings the running export gave before its render started (segments past their clips).
    [[nodiscard]] const QStringList &exportWarnings() const { return m_exportWarnings; }
    // The report of the last export that succeeded.
    [[nodiscard]] const std::optional<EditRenderReport> &lastReport() const { return m_lastReport; }

    // The title of the storyboard film the project was opened from (the document's): the proposed film name.
    void setFilmTitle(std::optional<QString> title);
    void setRender(Render render) { m_render = std::move(render); }

signals:
    // `exporting`, `exportStage`, `exportProgress` or `lastReport`.
    void changed();

private:
    explicit EditLabFilmExport(EditLabDocument &document);
    // The film panel of a storyboard project, the project panel of an unsaved one, and the film panel for an
    // output file outside the project folder: the confirmed film path, or none when a panel was cancelled.
    QCoro::Task<std::optional<QString>> destinationFromPanels(bool choose);
    QCoro::Task<> exportFilm(bool choose);
    // The film's file name: the storyboard film's title, else the project's name, made fit for a file name.
    [[nodiscard]] QString filmName() const;
    // A project without a film file of its own gets one beside it, named after it with " 2", " 3"... when the name
    // is taken, so that no export replaces another project's film.
    void nameTheFilm();
    void progress(const QString &stage, std::optional<double> fraction);
    void warned(const QString &text);

    EditLabDocument &m_document;
    bool m_exporting = false;
    bool m_stopping = false;
    bool m_choosing = false;
    QString m_exportStage;
    std::optional<double> m_exportProgress;
    QStringList m_exportWarnings;
    std::optional<EditRenderReport> m_lastReport;
    Render m_render;
    TaskSlot m_renderTask;
};

} // namespace tessary::editlab
