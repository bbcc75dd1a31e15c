/*
 * Carries one film's opening from the button to the Studio and offers the cache housekeeping. A
 * run reaches the bridge and the hand-over through the functions in its Services, which `program`
 * fills for the running app. An opening goes from start to the open service, which loads the
 * narration, builds the project and links it to the film; the document then goes to handOver, and
 * the run takes its final state and emits `finished`. Objects needed after a wait are held by weak
 * pointers and tested again, since they can go meanwhile.
 */
#include "Tessary/editstudio/projects/EditTheCutRun.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/film/FilmRecipe.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/ShellRequests.h"

#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace tessary::editstudio {

namespace {

// The property that names the film of a run among its owner's children.
constexpr char kFilmProperty[] = "editTheCutFilm";

// Arguments are taken by value so that they live in the coroutine's frame across its waits. The
// bridge is tested again after each wait, and a bridge that has gone counts as a cancellation, not
// as a failure.
QCoro::Task<std::unique_ptr<editlab::EditLabDocument>> openWithBridge(QPointer<editlab::EditStudioFilmBridge> bridge,
    StoryboardProject film, std::vector<StoryboardScene> scenes, EditTheCutRun::Progress progress,
    CancellationToken cancel)
{
    if (!bridge)
        throw CancellationError();
    auto loading = bridge->loadNarration(film.id, scenes);
    const std::optional<editlab::FilmNarration> narration = co_await loading;
    // Loading the narration gets no token, so a cancellation made meanwhile is noticed here,
    // before the build starts.
    cancel.throwIfCancelled();
    if (!bridge)
        throw CancellationError();
    const QList<editlab::filmbridge::Scene> studioScenes = editlab::filmbridge::scenes(scenes, narration);
    if (studioScenes.isEmpty())
        throw EditLabError::media(AppLanguage::localized(QStringLiteral("This film has no shot scenes yet.")));
    auto building = bridge->buildProject(film.title, film.id, bridge->filmFormat(film), studioScenes,
                                         std::move(progress), cancel);
    std::unique_ptr<editlab::EditLabDocument> document = co_await building;
    if (!bridge)
        throw CancellationError();
    bridge->linkToFilm(*document, film);
    co_return document;
}

// The worker gets a copy of the path and touches no object of the main thread.
QCoro::Task<qint64> measureOffThread(QString studio)
{
    QFuture<qint64> measuring = QtConcurrent::run(QThreadPool::globalInstance(),
                                                  [studio] { return editlab::filmbridge::cacheSize(studio); });
    const qint64 bytes = co_await measuring;
    co_return bytes;
}

QCoro::Task<> clearOffThread(QString studio, double days, QDateTime now)
{
    QFuture<void> clearing = QtConcurrent::run(QThreadPool::globalInstance(), [studio, days, now] {
        editlab::filmbridge::clearCache(studio, days, now);
    });
    co_await clearing;
}

// A task with no work in it, so that `clearCache` in `program` can return a task even when the
// model has gone.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

std::vector<StoryboardScene> shotClips(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> shot;
    for (const StoryboardScene &scene : scenes) {
        if (scene.hasVideo && scene.videoURL)
            shot.push_back(scene);
    }
    return shot;
}

EditTheCutRun::Services EditTheCutRun::Services::program(AppModel &model)
{
    Services services;
    // The services capture weak pointers, so a run that holds them keeps neither the bridge, the
    // hand-over nor the model alive.
    const QPointer<editlab::EditStudioFilmBridge> bridge = editlab::EditStudioFilmBridge::of(model);
    const QPointer<editlab::EditStudioHandOff> handOff = editlab::EditStudioHandOff::of(model);
    const QPointer<AppModel> owner(&model);
    services.open = [bridge](StoryboardProject film, std::vector<StoryboardScene> scenes, Progress progress,
                             CancellationToken cancel) {
        return openWithBridge(bridge, std::move(film), std::move(scenes), std::move(progress), std::move(cancel));
    };
    // The Studio is asked for first, so that its entry is there to hear the hand-over even in a window not on
    // screen (one on screen takes the document when it shows, too).
    services.handOver = [handOff, owner](std::unique_ptr<editlab::EditLabDocument> document) {
        if (ShellRequests *requests = owner ? ShellRequests::of(*owner) : nullptr)
            requests->requestEditStudio();
        if (handOff)
            handOff->post(std::move(document));
    };
    // The housekeeping works on the Studio folder by its path (the bridge's own rules), so that the workers never
    // touch the bridge; the age of a copy is judged on the model's clock, read here on the main thread.
    const QString studio = editlab::filmbridge::studioFolderPath(model.environment().dataRoot);
    services.cacheSize = [studio] { return measureOffThread(studio); };
    services.clearCache = [studio, owner](double days) {
        return owner ? clearOffThread(studio, days, owner->now()) : nothing();
    };
    services.clearMedia = [bridge] {
        if (bridge)
            bridge->clearMedia();
    };
    return services;
}

// Runs are found by the film id kept as a property on the owner's direct children. When one is
// found, the services passed in are dropped and the run keeps its own, along with its state and
// last text.
EditTheCutRun *EditTheCutRun::forFilm(QObject &owner, const QString &filmID, Services services)
{
    for (EditTheCutRun *run : owner.findChildren<EditTheCutRun *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (run->property(kFilmProperty).toString() == filmID)
            return run;
    }
    return new EditTheCutRun(filmID, std::move(services), &owner);
}

EditTheCutRun *EditTheCutRun::forFilm(AppModel &model, const QString &filmID)
{
    editlab::EditStudioHandOff *handOff = editlab::EditStudioHandOff::of(model);
    // Without a bridge an opening would end as cancelled at once, so no run is made.
    if (!handOff || !editlab::EditStudioFilmBridge::of(model))
        return nullptr;
    return forFilm(*handOff, filmID, Services::program(model));
}

EditTheCutRun::EditTheCutRun(const QString &filmID, Services services, QObject *owner)
    : QObject(owner)
    , m_filmID(filmID)
    , m_services(std::move(services))
{
    setProperty(kFilmProperty, filmID);
}

void EditTheCutRun::setState(State state, const QString &status)
{
    // A repeated progress text causes no redraw. Below, both fields are written before the signal,
    // so a listener reads a state and a text that belong together.
    if (m_state == state && m_status == status)
        return;
    m_state = state;
    m_status = status;
    emit changed();
}

void EditTheCutRun::start(StoryboardProject film, std::vector<StoryboardScene> scenes)
{
    if (m_state == State::opening || !m_services.open)
        return;
    // Set before the task starts, so that a second start is turned away by the test above and the
    // text of an earlier failure is cleared.
    setState(State::opening, QString());
    QPointer<EditTheCutRun> self(this);
    m_opening.start([self, film = std::move(film), scenes = std::move(scenes)](
                        CancellationToken cancel) -> QCoro::Task<> {
        if (!self)
            co_return;
        const Progress progress = [self](const QString &text) {
            // A text that arrives after the opening has ended is dropped; it would otherwise put
            // the run back into `opening`.
            if (self && self->m_state == State::opening)
                self->setState(State::opening, text);
        };
        std::unique_ptr<editlab::EditLabDocument> document;
        std::optional<QString> failure;
        bool cancelled = false;
        try {
            auto opening = self->m_services.open(film, scenes, progress, cancel);
            document = co_await opening;
        } catch (const CancellationError &) {
            cancelled = true;
        } catch (const EditLabError &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // A run that went meanwhile (the program closing) hands nothing over; the document saved what it built.
        if (!self)
            co_return;
        // A finished document is handed over even if a cancellation came too late to stop the
        // build. The state stays `opening` during the hand-over, so a start made from within it is
        // ignored.
        if (document) {
            if (self->m_services.handOver)
                self->m_services.handOver(std::move(document));
            self->setState(State::idle, QString());
        } else if (cancelled) {
            self->setState(State::cancelled,
                AppLanguage::localized(QStringLiteral("Cancelled. Clips already downloaded are kept.")));
        } else {
            // Also reached when `open` returns no document without throwing; the status is empty
            // then.
            self->setState(State::failed, failure.value_or(QString()));
        }
        // Comes after the final state, so that listeners find isOpening() false.
        emit self->finished();
    });
}

void EditTheCutRun::cancel()
{
    // The state stays `opening` until the task itself ends and sets the final one.
    m_opening.cancel();
}

QCoro::Task<qint64> EditTheCutRun::cacheSize() const
{
    if (!m_services.cacheSize)
        co_return 0;
    // No member is used after the wait, so the run may go while the size is measured.
    auto measuring = m_services.cacheSize();
    const qint64 bytes = co_await measuring;
    co_return std::max<qint64>(bytes, 0);
}

QCoro::Task<> EditTheCutRun::pruneCache() const
{
    if (!m_services.clearCache)
        co_return;
    // With 14 days, a copy last opened 10 days ago keeps its media and one last opened 20 days ago
    // loses them.
    auto clearing = m_services.clearCache(kPruneDays);
    co_await clearing;
}

void EditTheCutRun::clearMedia() const
{
    if (m_services.clearMedia)
        m_services.clearMedia();
}

} // namespace tessary::editstudio
