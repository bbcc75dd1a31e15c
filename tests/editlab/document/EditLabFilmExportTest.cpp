// The Studio's film export: which panels open with what, what a cancelled panel leaves, the save and the paused
// preview, the published stages, report and failure, and a second request while one runs. The render is a seam.
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/PictureOps.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

namespace tessary::editlab {
namespace {

// Drives a document's film export from the request to its settled result, with the file panels,
// the preview and the render replaced by recorders. ExportRig builds each document so that a
// scripted chooser answers the panels, the preview counts its pauses, and the render notes its
// destination before it returns or throws what `outcome` gives. A test awaits exportFilm or
// exportFilmAs, which can return while the render is still running, and then calls settle, which
// turns the event loop until the export ends. Stage, report, failure and destinations are final
// after that; the checks made earlier look at the export in flight.
class PausingPreview final : public EditLabPreview {
public:
    explicit PausingPreview(int &pauses) : m_pauses(pauses) {}
    void rebuild(const EditRecipe &, const QString &) override {}
    [[nodiscard]] bool adoptPlan(const EditRecipe &) override { return false; }
    void redrawPausedFrame() override {}
    void seek(double, double) override {}
    void play() override {}
    void pause() override { ++m_pauses; }

private:
    // Refers to the counter in the rig, so the rig has to outlive the document that owns this
    // preview.
    int &m_pauses;
};

// The documents built here hold a pointer to `pauses` and a render that captures the rig, so a
// test declares its rig before its document and the document is destroyed first.
struct ExportRig : test::DocumentRig {
    std::shared_ptr<tessary::test::ScriptedFileChooser> chooser = std::make_shared<tessary::test::ScriptedFileChooser>();
    int pauses = 0;
    // The destinations the render was asked for; its answer comes from `outcome`.
    QStringList rendered;
    // The picture services each render was handed.
    QList<const PictureOps *> pictureServices;
    // Guards the two lists above while the render appends to them, as the render can run beside
    // the test's own thread. The tests read the lists without it, once the export has settled.
    std::mutex lock;
    // While set, the render waits before it answers, so a test can look at the export while it runs.
    std::atomic<bool> holding{false};
    // Tests replace this to block, throw or write a file. The default reports two steps, so a
    // finished export ends at stage "Done" and progress 1.0, and its duration of 3 lets a later
    // check recognise which render a report came from.
    std::function<EditRenderReport(const EditRenderer &, const QString &)> outcome =
        [](const EditRenderer &renderer, const QString &destination) {
            renderer.onProgress()(QStringLiteral("Rendering"), 0.5);
            renderer.onProgress()(QStringLiteral("Done"), 1.0);
            EditRenderReport report;
            report.output = destination;
            report.duration = 3;
            return report;
        };

    // Swaps the chooser, the movies folder and the preview in a copy of the environment before the
    // document is built from it, then installs the render before the test can ask for an export.
    [[nodiscard]] std::unique_ptr<EditLabDocument> document(EditRecipe recipe, QString path = {})
    {
        EditLabEnvironment made = environment();
        made.chooser = chooser;
        // The parameter `path` hides the rig's function of the same name, so the call needs
        // `this->`.
        made.moviesFolder = this->path(QStringLiteral("Movies"));
        // The factory outlives this call inside the environment, so it captures a copy of a
        // pointer to the counter and no reference to a local.
        int *counter = &pauses;
        made.makePreview = [counter] { return std::make_unique<PausingPreview>(*counter); };
        auto document = std::make_unique<EditLabDocument>(std::move(recipe), std::move(path), made);
        // `of` gives the same export object each time for one document, so the render set here is
        // the one used when a test calls `of` again.
        EditLabFilmExport::of(*document)->setRender([this](const EditRenderer &renderer, const QString &destination, const CancellationToken &) {
            {
                // The lock covers the two appends and is released before the wait below, so a held
                // render does not keep it. The destination is already recorded while the render is
                // held.
                const std::lock_guard<std::mutex> guard(lock);
                rendered.append(destination);
                pictureServices.append(renderer.pictureOps().get());
            }
            while (holding.load())
                QThread::msleep(1);
            return outcome(renderer, destination);
        });
        return document;
    }

    // Waits for the end of an export by processing events, because a plain sleep on this thread
    // would keep queued work from running. After 10 seconds it returns without a word, and the
    // checks that follow it in the test report the export that did not finish.
    static void settle(EditLabFilmExport &film)
    {
        QElapsedTimer waited;
        waited.start();
        while (film.exporting() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        // One more turn delivers what was queued while the export was ending.
        QCoreApplication::processEvents();
    }
};

// Makes the smallest recipe that can be exported: one clip, as a recipe without segments does not
// start an export. The clip file need not exist, since the render is replaced.
EditRecipe exportRecipe(std::optional<QString> file = std::nullopt, bool storyboard = false)
{
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    recipe.segments[0].file = QStringLiteral("a.mp4");
    // Without a file the recipe has no output at all, so a test that later reads `output->file`
    // depends on the export having filled it in.
    if (file)
        recipe.output = EditRecipe::Output{qint64(640), {}, {}, file};
    if (storyboard)
        recipe.storyboard = QStringLiteral("board-1");
    return recipe;
}

// The relative output file is resolved against the folder of the project: with cut.editlab.json in
// the rig's folder, films/cut.mp4 becomes films/cut.mp4 under that same folder, and no question is
// needed.
TEST(FilmExportCommand, ASavedProjectRendersToItsOwnFolderWithoutAPanelAndPublishesTheReport)
{
    ExportRig rig;
    const QString project = rig.path(QStringLiteral("cut.editlab.json"));
    auto document = rig.document(exportRecipe(QStringLiteral("films/cut.mp4")), project);
    EditLabFilmExport &film = *EditLabFilmExport::of(*document);
    EXPECT_EQ(EditLabFilmExport::of(*document), &film);
    // A failure left from before, so that its absence further down shows the start of an export
    // clearing it.
    document->setFailure(QStringLiteral("old failure"));

    // Set before the request, so the export is certain to be still running when the next lines
    // look at it.
    rig.holding = true;
    QCoro::waitFor(film.exportFilm());
    EXPECT_TRUE(film.exporting());
    // The project file did not exist until now; the export saves it without waiting for the render
    // to finish.
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_FALSE(document->failure().has_value());
    // Has to come before settle, which would otherwise wait out its full 10 seconds.
    rig.holding = false;
    ExportRig::settle(film);

    EXPECT_TRUE(rig.chooser->requests.isEmpty());
    EXPECT_EQ(rig.rendered, QStringList{rig.path(QStringLiteral("films/cut.mp4"))});
    // The film is drawn with the document's own looks and effects, those its preview draws with.
    ASSERT_NE(document->environment().pictureOps, nullptr);
    EXPECT_EQ(rig.pictureServices, QList<const PictureOps *>{document->environment().pictureOps.get()});
    EXPECT_FALSE(film.exporting());
    // These are the values of the second progress call in the default outcome, which replaced
    // "Rendering" and 0.5.
    EXPECT_EQ(film.exportStage(), QStringLiteral("Done"));
    EXPECT_EQ(film.exportProgress(), 1.0);
    ASSERT_TRUE(film.lastReport().has_value());
    EXPECT_EQ(film.lastReport()->output, rig.path(QStringLiteral("films/cut.mp4")));
}

TEST(FilmExportCommand, AnOutputFileOutsideTheProjectIsOnlyASuggestionForThePanel)
{
    struct Case {
        QString file;
        QString proposed;
    };
    // The first three files lie outside the project's folder, so just their name is carried into
    // the panel. The last lies inside it but is no mp4, so its name is dropped for the default
    // one.
    const Case cases[] = {{QStringLiteral("~/x.mp4"), QStringLiteral("x.mp4")},
                          {QStringLiteral("/elsewhere/x.mp4"), QStringLiteral("x.mp4")},
                          {QStringLiteral("../x.mp4"), QStringLiteral("x.mp4")},
                          {QStringLiteral("film.mov"), QStringLiteral("edit-lab-render.mp4")}};
    for (const Case &item : cases) {
        SCOPED_TRACE(qPrintable(item.file));
        ExportRig rig;
        auto document = rig.document(exportRecipe(item.file), rig.path(QStringLiteral("cut.editlab.json")));
        EditLabFilmExport &film = *EditLabFilmExport::of(*document);

        // No answer has been queued yet, which the chooser treats as a cancelled panel. The same
        // document is asked again below with an answer in place.
        QCoro::waitFor(film.exportFilm()); // cancelled: nothing written, nothing published
        ASSERT_EQ(rig.chooser->requests.size(), 1);
        EXPECT_EQ(rig.chooser->requests[0].suggestedName, item.proposed);
        EXPECT_EQ(rig.chooser->requests[0].fileTypes, QStringList{QStringLiteral("mp4")});
        EXPECT_FALSE(film.exporting());
        EXPECT_TRUE(film.exportStage().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(rig.path(QStringLiteral("cut.editlab.json"))));
        EXPECT_EQ(rig.pauses, 0);

        // Chosen without an extension, so the render must be asked for "chosen.mp4".
        const QString chosen = rig.path(QStringLiteral("chosen"));
        rig.chooser->answers = {chosen};
        QCoro::waitFor(film.exportFilm());
        ExportRig::settle(film);
        EXPECT_EQ(rig.rendered, QStringList{chosen + QStringLiteral(".mp4")});
        // The answer served for this one render: the recipe still says "~/x.mp4" in the first
        // case, although the film went to chosen.mp4.
        EXPECT_EQ(document->recipe().output->file, item.file);
    }
}

TEST(FilmExportCommand, AStoryboardFilmIsChosenAndKeptInTheRecipeBeforeTheProjectPanel)
{
    ExportRig rig;
    auto document = rig.document(exportRecipe(std::nullopt, true));
    EditLabFilmExport &film = *EditLabFilmExport::of(*document);
    const QString chosen = rig.path(QStringLiteral("Sea.mp4"));
    // Answers are used up in order: the first goes to the film panel, the second cancels the
    // project panel.
    rig.chooser->answers = {chosen, std::nullopt};

    QCoro::waitFor(film.exportFilm());
    ASSERT_EQ(rig.chooser->requests.size(), 2);
    // With neither a film title nor a saved project to name it after, the film is proposed as
    // "Untitled".
    EXPECT_EQ(rig.chooser->requests[0].suggestedName, QStringLiteral("Untitled.mp4"));
    EXPECT_EQ(rig.chooser->requests[0].message, QStringLiteral("Export the film on this computer"));
    EXPECT_EQ(rig.chooser->requests[0].startFolder, rig.path(QStringLiteral("Movies")));
    EXPECT_EQ(rig.chooser->requests[1].suggestedName, QStringLiteral("Studio project.editlab.json"));
    EXPECT_EQ(rig.chooser->requests[1].message, QStringLiteral("Where should the project and the film be saved?"));
    EXPECT_TRUE(rig.chooser->requests[1].fileTypes.isEmpty());
    // The second panel was cancelled: the film stays chosen, undoably, and nothing else happened.
    EXPECT_EQ(document->recipe().output->file, chosen);
    // Keeping the chosen file creates an output that holds the file and leaves the width open.
    EXPECT_EQ(document->recipe().output->width, std::nullopt);
    EXPECT_TRUE(document->canUndo());
    EXPECT_TRUE(document->recipePath().isEmpty());
    EXPECT_TRUE(rig.rendered.isEmpty());
    EXPECT_EQ(rig.pauses, 0);

    // The title of the film the project was opened from (as Edit the cut sets it on the document) is proposed over
    // the project's own name, made safe for a file name; the film panel's answer is the destination.
    EditLabFilmExport &titled = *EditLabFilmExport::of(*document);
    document->setFilmTitle(QStringLiteral("Sea/Shore"));
    const QString project = rig.path(QStringLiteral("p/Studio project.editlab.json"));
    // The project is to be saved into this folder, so it is made beforehand.
    QDir().mkpath(rig.path(QStringLiteral("p")));
    rig.chooser->answers = {chosen, project};
    QCoro::waitFor(titled.exportFilm());
    ExportRig::settle(titled);
    // The chooser's requests add up over both exports, so index 2 is the first panel of the second
    // one. The film panel opens again although the recipe already holds a file, and the slash in
    // "Sea/Shore" has become a space.
    EXPECT_EQ(rig.chooser->requests[2].suggestedName, QStringLiteral("Sea Shore.mp4"));
    EXPECT_EQ(document->recipePath(), project);
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_EQ(rig.rendered, QStringList{chosen});
}

// Without a storyboard there is no film panel. The film takes the project's name with the whole
// ".editlab.json" ending removed, so Trip.editlab.json gives Trip.mp4.
TEST(FilmExportCommand, AnUnsavedProjectAsksOnlyForItsFileAndTheFilmGoesBesideIt)
{
    ExportRig rig;
    auto document = rig.document(exportRecipe());
    EditLabFilmExport &film = *EditLabFilmExport::of(*document);
    const QString project = rig.path(QStringLiteral("Trip.editlab.json"));
    rig.chooser->answers = {project};
    QCoro::waitFor(film.exportFilm());
    ExportRig::settle(film);
    ASSERT_EQ(rig.chooser->requests.size(), 1);
    EXPECT_EQ(rig.chooser->requests[0].suggestedName, QStringLiteral("Studio project.editlab.json"));
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_EQ(rig.rendered, QStringList{rig.path(QStringLiteral("Trip.mp4"))}) << "named after the project";
}

// The choice of a free name depends on which films are already on disk, so this render has to
// write real files where the default one writes none.
TEST(FilmExportCommand, TwoProjectsInOneFolderExportTwoFilmsAndTheFirstIsLeftAsItWas)
{
    ExportRig rig;
    // The render writes what it was asked for, so the files can be compared.
    rig.outcome = [](const EditRenderer &renderer, const QString &destination) {
        QFile film(destination);
        EXPECT_TRUE(film.open(QIODevice::WriteOnly));
        film.write(QFileInfo(renderer.baseFolder()).fileName().toUtf8() + " " + destination.toUtf8());
        EditRenderReport report;
        report.output = destination;
        return report;
    };
    auto first = rig.document(exportRecipe(), rig.path(QStringLiteral("Rainy Street.editlab.json")));
    QCoro::waitFor(EditLabFilmExport::of(*first)->exportFilm());
    ExportRig::settle(*EditLabFilmExport::of(*first));
    const QString firstFilm = rig.path(QStringLiteral("Rainy Street.mp4"));
    QFile written(firstFilm);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = written.readAll();
    written.close();

    // A second project of the same name in the same folder (its file "Rainy Street 2" already differs, but a
    // film title could match): its film takes a free numbered name, never the first one's.
    auto second = rig.document(exportRecipe(), rig.path(QStringLiteral("Rainy Street 2.editlab.json")));
    // The title asks for "Rainy Street.mp4", which the first export has already written, so the
    // name moves on to number 2.
    EditLabFilmExport::of(*second)->setFilmTitle(QStringLiteral("Rainy Street"));
    QCoro::waitFor(EditLabFilmExport::of(*second)->exportFilm());
    ExportRig::settle(*EditLabFilmExport::of(*second));
    // Both documents come from one rig and share its list, which therefore holds the destinations
    // in the order of the exports.
    EXPECT_EQ(rig.rendered, (QStringList{firstFilm, rig.path(QStringLiteral("Rainy Street 2.mp4"))}));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), firstBytes) << "the first project's film is untouched";
    EXPECT_TRUE(rig.chooser->requests.isEmpty()) << "both saved projects export without a panel";

    // Each project keeps its own film: exporting the first again replaces only its own.
    EXPECT_EQ(first->recipe().output->file, QStringLiteral("Rainy Street.mp4"));
    EXPECT_EQ(second->recipe().output->file, QStringLiteral("Rainy Street 2.mp4"));
    // "Rainy Street.mp4" is on disk by now, but this recipe names it as its own, so the export
    // goes to it again and does not step to a free number.
    QCoro::waitFor(EditLabFilmExport::of(*first)->exportFilm());
    ExportRig::settle(*EditLabFilmExport::of(*first));
    EXPECT_EQ(rig.rendered.size(), 3);
    EXPECT_EQ(rig.rendered.back(), firstFilm);
}

// Export As asks for a file even though the project is saved and a plain export would need no
// panel.
TEST(FilmExportCommand, ExportAsRendersIntoTheChosenFileAndTheProjectKeepsIt)
{
    ExportRig rig;
    auto document = rig.document(exportRecipe(), rig.path(QStringLiteral("Harbour.editlab.json")));
    EditLabFilmExport &film = *EditLabFilmExport::of(*document);
    const QString chosen = rig.path(QStringLiteral("Movies/Harbour at night.mp4"));
    rig.chooser->answers = {chosen};
    QCoro::waitFor(film.exportFilmAs());
    ExportRig::settle(film);
    ASSERT_EQ(rig.chooser->requests.size(), 1);
    EXPECT_EQ(rig.chooser->requests[0].suggestedName, QStringLiteral("Harbour.mp4"));
    EXPECT_EQ(rig.chooser->requests[0].startFolder, QFileInfo(rig.path(QStringLiteral("Harbour.editlab.json"))).absolutePath())
        << "opens beside the project";
    EXPECT_EQ(rig.rendered, QStringList{chosen});
    // The answer is kept as a full path, unlike the panel that opens over an output file outside
    // the project, whose answer leaves the recipe's entry as it was.
    EXPECT_EQ(document->recipe().output->file, chosen);
    // Cancelled: nothing is rendered.
    rig.chooser->answers = {std::nullopt};
    QCoro::waitFor(film.exportFilmAs());
    ExportRig::settle(film);
    EXPECT_EQ(rig.rendered.size(), 1);
}

// An empty recipe is turned away before the panel, the save and the first stage. A request during
// a running export is turned away before it can open a second panel or pause the preview again.
TEST(FilmExportCommand, NothingHappensWithoutClipsOrWhileAnExportRuns)
{
    ExportRig rig;
    auto empty = rig.document(EditRecipe{}, rig.path(QStringLiteral("e.editlab.json")));
    QCoro::waitFor(EditLabFilmExport::of(*empty)->exportFilm());
    EXPECT_TRUE(rig.chooser->requests.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(rig.path(QStringLiteral("e.editlab.json"))));
    EXPECT_TRUE(EditLabFilmExport::of(*empty)->exportStage().isEmpty());

    std::promise<void> release;
    // Shared because the outcome is a std::function, which needs a callable that can be copied,
    // and a plain future cannot be.
    std::shared_future<void> released = release.get_future().share();
    rig.outcome = [released](const EditRenderer &, const QString &destination) {
        released.wait();
        EditRenderReport report;
        report.output = destination;
        return report;
    };
    auto document = rig.document(exportRecipe(QStringLiteral("/elsewhere/x.mp4")), rig.path(QStringLiteral("c.editlab.json")));
    EditLabFilmExport &film = *EditLabFilmExport::of(*document);
    rig.chooser->answers = {rig.path(QStringLiteral("x.mp4"))};
    QCoro::waitFor(film.exportFilm());
    // The next request proves something only while the first export is still running, so the test
    // stops here if it is not.
    ASSERT_TRUE(film.exporting());
    QCoro::waitFor(film.exportFilm());
    // The output file lies outside the project, so a second request that got through would have
    // opened a panel and made this 2.
    EXPECT_EQ(rig.chooser->requests.size(), 1);
    EXPECT_EQ(rig.pauses, 1);
    // Lets the render return; settle would wait in vain before this.
    release.set_value();
    ExportRig::settle(film);
    EXPECT_EQ(rig.rendered.size(), 1);
}

TEST(FilmExportCommand, AFailedRenderKeepsTheLastReportAndTheNextStartClearsTheFailure)
{
    ExportRig rig;
    auto document = rig.document(exportRecipe(), rig.path(QStringLiteral("c.editlab.json")));
    EditLabFilmExport &film = *EditLabFilmExport::of(*document);
    QCoro::waitFor(film.exportFilm());
    ExportRig::settle(film);
    ASSERT_TRUE(film.lastReport().has_value());

    // Throws before any progress call, so no stage of its own can hide the one set by the start of
    // the export.
    rig.outcome = [](const EditRenderer &, const QString &) -> EditRenderReport {
        throw EditLabError::exportError(QStringLiteral("The export could not start."));
    };
    QCoro::waitFor(film.exportFilm());
    ExportRig::settle(film);
    EXPECT_EQ(document->failure(), QStringLiteral("The export could not start."));
    ASSERT_TRUE(film.lastReport().has_value());
    // The duration of 3 comes from the first, successful render: the failed one replaced nothing.
    EXPECT_EQ(film.lastReport()->duration, 3);
    // The start of the second export set this stage over the "Done" of the first, and the failure
    // left it standing.
    EXPECT_EQ(film.exportStage(), QStringLiteral("Preparing"));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the render before it fails, which opens a moment between the start that clears the old
    // failure and the arrival of the new one.
    rig.outcome = [released](const EditRenderer &, const QString &) -> EditRenderReport {
        released.wait();
        throw EditLabError::exportError(QStringLiteral("again"));
    };
    QCoro::waitFor(film.exportFilm());
    EXPECT_FALSE(document->failure().has_value());
    release.set_value();
    ExportRig::settle(film);
    EXPECT_EQ(document->failure(), QStringLiteral("again"));
}

} // namespace
} // namespace tessary::editlab
