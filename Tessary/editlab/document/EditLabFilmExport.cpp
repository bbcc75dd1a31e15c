#include "Tessary/editlab/document/EditLabFilmExport.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/platform/FileChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace tessary::editlab {

namespace {

constexpr const char *kObjectName = "EditLabFilmExport";

struct RenderOutcome {
    std::optional<EditRenderReport> report;
    QString failure;
};

} // namespace

EditLabFilmExport::EditLabFilmExport(EditLabDocument &document) : QObject(&document), m_document(document)
{
    setObjectName(QString::fromLatin1(kObjectName));
    // A source cut short would freeze or silence the film where the project shows none: the Studio refuses it.
    // A segment the project itself asks longer than its clip is made, its warnings in the report.
    m_render = [](const EditRenderer &renderer, const QString &destination, const CancellationToken &cancel) {
        FilmRenderSeams seams;
        seams.scratchFolder = renderScratchRoot();
        return renderFilm(renderer, destination, cancel, seams, ShortSources::fail);
    };
}

EditLabFilmExport *EditLabFilmExport::of(EditLabDocument &document)
{
    if (auto *existing = document.findChild<EditLabFilmExport *>(QString::fromLatin1(kObjectName),
                                                                 Qt::FindDirectChildrenOnly))
        return existing;
    return new EditLabFilmExport(document);
}

void EditLabFilmExport::setFilmTitle(std::optional<QString> title)
{
    m_document.setFilmTitle(title);
}

QString EditLabFilmExport::filmName() const
{
    // A film opened from a storyboard is named after its title, never the storyboard's id.
    QString name = m_document.filmTitle().value_or(m_document.projectName());
    name.remove(QStringLiteral(".editlab"));
    return suggestedFileName(name, QStringLiteral("mp4"));
}

void EditLabFilmExport::nameTheFilm()
{
    const std::optional<EditRecipe::Output> &output = m_document.recipe().output;
    if (output && output->file && !output->file->isEmpty())
        return;
    // The project's own film, beside it: named after the project, never another project's film of that name.
    const QString film = QFileInfo(availableDownloadPath(m_document.baseFolder(), filmName())).fileName();
    m_document.edit([film](EditRecipe &recipe) {
        EditRecipe::Output kept = recipe.output.value_or(EditRecipe::Output{});
        kept.file = film;
        recipe.output = kept;
    });
}

QCoro::Task<std::optional<QString>> EditLabFilmExport::destinationFromPanels(bool choose)
{
    QPointer<EditLabFilmExport> self(this);
    const std::shared_ptr<FileChooser> chooser = m_document.environment().chooser;
    std::optional<QString> destination;

    if (m_document.recipe().storyboard || choose) {
        FileChooserRequest request;
        request.suggestedName = filmName();
        request.startFolder = m_document.environment().moviesFolder;
        // Export As opens where the project's film is: beside a saved project, else the Videos folder.
        if (choose && !m_document.recipePath().isEmpty())
            request.startFolder = m_document.baseFolder();
        request.message = EditLabTexts::localized(QStringLiteral("Export the film on this computer"));
        request.fileTypes = {QStringLiteral("mp4")};
        std::optional<QString> chosen = co_await chooser->saveFile(request);
        if (!self || !chosen || chosen->isEmpty())
            co_return std::nullopt;
        const QString film = *chosen;
        m_document.edit([film](EditRecipe &recipe) {
            EditRecipe::Output output = recipe.output.value_or(EditRecipe::Output{});
            output.file = film;
            recipe.output = output;
        });
        destination = film;
    }

    if (m_document.recipePath().isEmpty()) {
        FileChooserRequest request;
        request.suggestedName = EditLabTexts::localized(QStringLiteral("Studio project")) + QStringLiteral(".editlab.json");
        request.message = EditLabTexts::localized(QStringLiteral("Where should the project and the film be saved?"));
        std::optional<QString> chosen = co_await chooser->saveFile(request);
        if (!self || !chosen || chosen->isEmpty())
            co_return std::nullopt;
        m_document.setRecipePath(*chosen);
        // Saved here for the first time, it is listed on the start screen as a project the Studio folder keeps is.
        m_document.save();
        if (const std::shared_ptr<FolderAccessContext> folders = m_document.environment().folders)
            EditLabRecents::add(*folders, *chosen);
    }

    if (!destination) {
        nameTheFilm();
        // The project's own output file is only a suggestion: anywhere but inside the project folder is asked.
        const FilmDestination suggested = filmDestination(m_document.recipe(), m_document.baseFolder());
        if (suggested.needsConfirmation) {
            FileChooserRequest request;
            request.suggestedName = QFileInfo(suggested.path).fileName();
            const QString folder = QFileInfo(suggested.path).absolutePath();
            request.startFolder = QFileInfo(folder).isDir() ? folder : m_document.baseFolder();
            request.message = EditLabTexts::localized(QStringLiteral("Export the film on this computer"));
            request.fileTypes = {QStringLiteral("mp4")};
            std::optional<QString> chosen = co_await chooser->saveFile(request);
            if (!self || !chosen || chosen->isEmpty())
                co_return std::nullopt;
            destination = *chosen;
        } else {
            destination = suggested.path;
        }
    }
    if (!destination->endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        destination = *destination + QStringLiteral(".mp4");

    co_return destination;
}

QCoro::Task<> EditLabFilmExport::exportFilm()
{
    co_await exportFilm(false);
}

QCoro::Task<> EditLabFilmExport::exportFilmAs()
{
    co_await exportFilm(true);
}

QCoro::Task<> EditLabFilmExport::exportFilm(bool choose)
{
    // The panels stand for the modal ones of the desktop: a second request while they are open does nothing.
    if (m_exporting || m_choosing || m_document.recipe().segments.isEmpty())
        co_return;
    QPointer<EditLabFilmExport> self(this);
    m_choosing = true;
    const auto chosen = co_await destinationFromPanels(choose);
    if (!self)
        co_return;
    m_choosing = false;
    if (!chosen)
        co_return;
    const QString destination = *chosen;

    // The edits made so far are on disk before the render starts; a file that holds the project is not written again.
    m_document.saveIfNeeded();
    m_document.preview().pause();
    m_exporting = true;
    m_stopping = false;
    m_exportProgress.reset();
    m_exportWarnings.clear();
    m_exportStage = QStringLiteral("Preparing");
    m_document.setFailure(std::nullopt);
    emit changed();

    // Reports come from the render's threads; they reach the export on the GUI thread, and not once it is gone.
    EditRenderer renderer(m_document.recipe(), m_document.baseFolder(),
                          [self](const QString &stage, std::optional<double> fraction) {
                              QMetaObject::invokeMethod(
                                  QCoreApplication::instance(),
                                  [self, stage, fraction] {
                                      if (self)
                                          self->progress(stage, fraction);
                                  },
                                  Qt::QueuedConnection);
                          });
    renderer.setOnWarning([self](const QString &text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (self)
                    self->warned(text);
            },
            Qt::QueuedConnection);
    });
    // The film is drawn with the same looks and effects as the preview.
    renderer.setPictureOps(m_document.environment().pictureOps);
    // The slot's token is cancelled when the export goes with its document: the render stops and removes its files,
    // and the chosen film stays as it was.
    m_renderTask.start([self, renderer, film = destination,
                        render = m_render](CancellationToken cancel) -> QCoro::Task<> {
        QFuture<RenderOutcome> rendering = QtConcurrent::run([renderer, film, render, cancel] {
            RenderOutcome outcome;
            try {
                outcome.report = render(renderer, film, cancel);
            } catch (const CancellationError &) {
                outcome.failure = EditLabTexts::localized(QStringLiteral("The export was stopped."));
            } catch (const EditLabError &error) {
                outcome.failure = error.message();
            } catch (const std::exception &error) {
                outcome.failure = QString::fromUtf8(error.what());
            }
            return outcome;
        });
        const RenderOutcome outcome = co_await rendering;
        // Progress the render posted before it ended has landed already: both come through this thread's queue.
        if (!self)
            co_return;
        if (outcome.report)
            self->m_lastReport = outcome.report;
        else
            self->m_document.setFailure(outcome.failure);
        self->m_exporting = false;
        emit self->changed();
    });
}

void EditLabFilmExport::stop()
{
    if (!m_exporting || m_stopping)
        return;
    m_stopping = true;
    // The render hears its token and ends with its files removed; its end is published as any other.
    m_renderTask.cancel();
    emit changed();
}

void EditLabFilmExport::warned(const QString &text)
{
    m_exportWarnings.append(text);
    emit changed();
}

void EditLabFilmExport::progress(const QString &stage, std::optional<double> fraction)
{
    m_exportStage = stage;
    m_exportProgress = fraction;
    emit changed();
}

} // namespace tessary::editlab
