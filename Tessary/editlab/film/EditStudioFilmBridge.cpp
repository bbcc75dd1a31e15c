/*
 * Connects the model to the Studio's film folders and to a film's narration settings. Folder
 * paths, downloads and housekeeping go straight on to the filmbridge functions, with the data
 * root, the network and the model's clock filled in from the members. The coroutines hold the
 * bridge and the hub through guarded pointers and look at them again after a wait, since either
 * may be gone by then. Reading narration settings is a chain in which each answer feeds the next:
 * a recording in the scenes, the account scope, the story-chat thread, the project settings, then
 * the narration feature.
 */
#include "Tessary/editlab/film/EditStudioFilmBridge.h"

#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <algorithm>

namespace tessary::editlab {

namespace {

Q_LOGGING_CATEGORY(lcFilmBridge, "tessary.editlab.film")

QCoro::Task<JSONValue::Object> callForBridge(QPointer<WorkspaceToolHub> hub, QPointer<QObject> bridge, QString scope,
                                             QString name, JSONValue::Object arguments)
{
    // Checked at the moment of the call, because the caller object is kept and used across several
    // waits. In a coroutine the throw surfaces where the task is awaited, which for loadNarration
    // is inside its try blocks.
    if (!bridge || !hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

} // namespace

EditStudioFilmBridge *EditStudioFilmBridge::attach(AppModel &model)
{
    // A second bridge would have its own list of running openings, and two openings of one film
    // could then no longer find each other.
    if (auto *existing = of(model))
        return existing;
    auto *feature = new EditStudioFilmBridge(model);
    model.addFeature(feature);
    return feature;
}

EditStudioFilmBridge *EditStudioFilmBridge::of(const AppModel &model)
{
    return model.feature<EditStudioFilmBridge>();
}

// The data root is copied once, so every folder this bridge names rests on the value at
// construction.
EditStudioFilmBridge::EditStudioFilmBridge(AppModel &model)
    : m_model(&model)
    , m_dataRoot(model.environment().dataRoot)
{
    // A network of the bridge's own, made as the environment makes them (a test's trusts its stand-in); the
    // program's shared media network otherwise.
    if (const auto &make = model.environment().makeNetworkAccess)
        m_network = make(this);
}

void EditStudioFilmBridge::setNarrationAccess(std::shared_ptr<FilmNarrationAccess> access)
{
    // Documents linked earlier keep the hooks they were given: linkToFilm looks at this member
    // once, while linking.
    m_narrationAccess = std::move(access);
}

QString EditStudioFilmBridge::projectsFolder() const
{
    return filmbridge::projectsFolder(m_dataRoot);
}

QString EditStudioFilmBridge::filmFolder(const QString &projectID) const
{
    return filmbridge::filmFolder(m_dataRoot, projectID);
}

QCoro::Task<QString> EditStudioFilmBridge::download(QUrl address, QString folder, QString stem)
{
    // The network lives with the bridge; the transfer holds it only through this guarded pointer.
    const QPointer<QNetworkAccessManager> network = m_network;
    auto fetching = filmbridge::download(network.data(), std::move(address), std::move(folder), std::move(stem));
    QString path = co_await fetching;
    co_return path;
}

qint64 EditStudioFilmBridge::cacheSize() const
{
    return filmbridge::cacheSize(filmbridge::studioFolderPath(m_dataRoot));
}

void EditStudioFilmBridge::clearCache(double days) const
{
    // Age is judged by the model's clock, so without a model nothing is cleared.
    if (m_model)
        filmbridge::clearCache(filmbridge::studioFolderPath(m_dataRoot), days, m_model->now());
}

void EditStudioFilmBridge::clearMedia() const
{
    filmbridge::clearMedia(filmbridge::studioFolderPath(m_dataRoot));
}

QCoro::Task<qsizetype> EditStudioFilmBridge::removeFilmCopies(double days, ConfirmRemoval confirm)
{
    // An empty `confirm` counts as a refusal: with nobody to ask, no project is removed.
    if (!m_model || !confirm)
        co_return 0;
    const QString studio = filmbridge::studioFolderPath(m_dataRoot);
    const QList<filmbridge::FilmCopy> copies = filmbridge::staleFilmCopies(studio, days, m_model->now());
    if (copies.isEmpty())
        co_return 0;
    QStringList names;
    for (const filmbridge::FilmCopy &copy : copies)
        names.append(copy.name);
    QPointer<EditStudioFilmBridge> self(this);
    auto asking = confirm(names);
    const bool agreed = co_await asking;
    if (!agreed || !self || !self->m_model)
        co_return 0;
    // The answer may take a while, so the limit and a fresh time go along with the list made
    // before the question.
    co_return filmbridge::removeFilmCopies(copies, days, self->m_model->now());
}

QCoro::Task<std::optional<FilmNarration>> EditStudioFilmBridge::loadNarration(QString storyboardID,
                                                                              std::vector<StoryboardScene> scenes)
{
    const bool narrated = std::any_of(scenes.cbegin(), scenes.cend(),
                                      [](const StoryboardScene &scene) { return scene.narration.url.has_value(); });
    if (!narrated || !m_model)
        co_return std::nullopt;
    const QPointer<WorkspaceToolHub> hub = WorkspaceToolHub::of(*m_model);
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    if (!scope)
        co_return std::nullopt;
    QPointer<EditStudioFilmBridge> self(this);
    const QPointer<QObject> owner(this);
    // The scope is captured by value, so the thread and the settings are asked for under the same
    // account even if the hub's scope changes between the two calls.
    const WorkspaceToolCaller call = [hub, owner, scope = *scope](QString name, JSONValue::Object arguments) {
        return callForBridge(hub, owner, scope, std::move(name), std::move(arguments));
    };

    QString threadID;
    try {
        threadID = co_await askFilmThread(call, storyboardID);
    } catch (...) {
        // Whatever was thrown, a cancellation included, ends as "no settings", so an opening of
        // the film goes on without them.
        qCInfo(lcFilmBridge) << "the film's story-chat thread could not be ensured";
        co_return std::nullopt;
    }
    if (!self || !self->m_model)
        co_return std::nullopt;

    JSONValue settings;
    try {
        const ProductionReader reader(call, self->m_model->environment().bootClock);
        auto reading = reader.read(QStringLiteral("project_settings"), threadID);
        settings = co_await reading;
    } catch (...) {
        qCInfo(lcFilmBridge) << "the film's project settings could not be read";
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // Stays empty when the settings are no object or their "metadata" is missing or no object; the
    // narration feature is then asked with an empty object.
    JSONValue::Object metadata;
    if (const JSONValue::Object *object = settings.asObject()) {
        const auto member = object->find(QStringLiteral("metadata"));
        if (member != object->end() && member->second.asObject())
            metadata = *member->second.asObject();
    }
    if (!self->m_narrationAccess)
        co_return FilmNarration();
    co_return self->m_narrationAccess->settings(metadata);
}

} // namespace tessary::editlab
