/*
 * Joins an AppModel's music draft and library to the tools of the service. Calls that may cost
 * money pass through callServiceToolConfirmed(), then callServiceTool(), and end in the
 * replaceable callTool; changes to the draft pass through updateDraft(). The voice watch, the
 * lyrics run and the action runs are made on demand as children of this object and reach back to
 * it through lambdas holding QPointers. Coroutines may resume after this object is gone, so those
 * that use its members after a co_await check a QPointer first.
 */
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/music/tracks/MusicActionRun.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcMusic, "tessary.music")

namespace tessary {

namespace {

constexpr qsizetype kSoundtrackFrames = 5;
constexpr qsizetype kSoundtrackPromptLength = 500;

StoryboardMediaType uploadKind(MusicInspo::Kind kind)
{
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // here when a kind is added. The return after it serves only a value outside the enum.
    switch (kind) {
    case MusicInspo::Kind::image:
        return StoryboardMediaType::image;
    case MusicInspo::Kind::video:
        return StoryboardMediaType::video;
    case MusicInspo::Kind::audio:
        return StoryboardMediaType::audio;
    }
    return StoryboardMediaType::image;
}

QString inspirationProperty(MusicInspo::Kind kind)
{
    switch (kind) {
    case MusicInspo::Kind::image:
        return QStringLiteral("image_urls");
    case MusicInspo::Kind::video:
        return QStringLiteral("video_urls");
    case MusicInspo::Kind::audio:
        return QStringLiteral("audio_urls");
    }
    return {};
}

// The key that makes two library entries the same track: the service's id, else the entry's own.
QString trackKey(const GeneratedAsset &asset)
{
    return asset.remoteID ? *asset.remoteID : asset.id.toString(QUuid::WithoutBraces);
}

} // namespace

MusicOperations *MusicOperations::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *operations = new MusicOperations(model);
    model.addFeature(operations);
    return operations;
}

MusicOperations *MusicOperations::of(const AppModel &model)
{
    return model.feature<MusicOperations>();
}

MusicOperations::MusicOperations(AppModel &model)
    : m_model(&model)
{
    // The model is held weakly, so a call made after it is gone throws instead of reading freed
    // memory. The captured pointer is used only before the co_await: captures live in the closure,
    // not in the coroutine frame, and the closure may be replaced or destroyed while the call is
    // suspended. The other coroutine lambdas with captures below follow the same rule.
    callTool = [model = QPointer<AppModel>(&model)](
                   QUuid providerID, QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue> {
        auto *connections = model ? ProviderConnections::of(*model) : nullptr;
        if (!connections)
            throw MCPClientError::invalidResponse();
        auto calling = connections->callTool(providerID, std::move(name), std::move(arguments));
        co_return co_await std::move(calling);
    };
    uploadInspiration = [model = QPointer<AppModel>(&model)](QString file, StoryboardMediaType kind) -> QCoro::Task<QUrl> {
        auto *editing = model ? StoryboardEditing::of(*model) : nullptr;
        if (!editing)
            throw MCPClientError::transport(0, QStringLiteral("The storyboard workspace is not available."));
        auto uploading = editing->uploadToStoryboardWorkspace(std::move(file), kind);
        co_return co_await std::move(uploading);
    };
}

// --- The service provider and its tools

QUuid MusicOperations::serviceProviderID() const
{
    if (!m_model)
        return {};
    if (const auto *projects = StoryboardProjects::of(*m_model)) {
        if (const auto workspace = projects->currentStoryboardWorkspace())
            return workspace->providerId;
    }
    // With GenerationRuns attached its built-in provider is returned whatever the person has
    // selected. The selected provider is the answer only when that feature is absent, and a null
    // id only when the model is gone.
    if (const auto *runs = GenerationRuns::of(*m_model))
        return runs->builtInProviderID();
    return m_model->selectedProviderID();
}

std::vector<MCPTool> MusicOperations::serviceTools() const
{
    const auto *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections)
        return {};
    const auto found = connections->serverInfo().find(serviceProviderID());
    return found == connections->serverInfo().end() ? std::vector<MCPTool>{} : found->second.tools;
}

bool MusicOperations::serviceHasTool(const QString &name) const
{
    const std::vector<MCPTool> tools = serviceTools();
    return std::any_of(tools.begin(), tools.end(), [&](const MCPTool &tool) { return tool.name == name; });
}

std::optional<MCPTool> MusicOperations::musicActionTool() const
{
    // serviceTools() returns a fresh copy that lives until the loop ends, so moving a tool out of
    // it takes nothing from the connection's own list.
    for (MCPTool &tool : serviceTools()) {
        if (tool.name == QLatin1String(kMusicActionTool))
            return std::move(tool);
    }
    return std::nullopt;
}

std::map<QString, double> MusicOperations::musicActionPrices() const
{
    const std::optional<MCPTool> tool = musicActionTool();
    // The qualifier is needed: inside the class the plain name finds this member function, which
    // takes no schema, and hides the free function.
    return tool ? tessary::musicActionPrices(tool->inputSchema) : std::map<QString, double>{};
}

// --- Calls

QCoro::Task<JSONValue::Object> MusicOperations::callServiceTool(QString name, JSONValue::Object arguments)
{
    // The provider is looked up at this moment and not remembered, so a quote and its later start
    // can go to different providers if the storyboard workspace changes between them.
    auto calling = callTool(serviceProviderID(), std::move(name), std::move(arguments));
    const JSONValue payload = co_await std::move(calling);
    co_return storyboardObject(MCPCallResult::fromPayload(payload));
}

// Makes either a price request or a start, depending only on whether a confirmation was passed.
// Nothing inside the confirmation is read here: musicCallArguments() gets just the yes or no, so
// the quote's price and operation id must already be among the arguments.
QCoro::Task<JSONValue::Object> MusicOperations::callServiceToolConfirmed(QString name, JSONValue::Object arguments,
    std::optional<MusicConfirmation> confirmation)
{
    QPointer<MusicOperations> self(this);
    const bool confirmed = confirmation.has_value();
    std::exception_ptr failure;
    JSONValue::Object reply;
    try {
        auto calling = callServiceTool(std::move(name), musicCallArguments(std::move(arguments), confirmed));
        reply = co_await std::move(calling);
    } catch (...) {
        // The error is kept instead of leaving at once, so that success and failure both pass the
        // balance step below. The caller still gets the same exception, rethrown after it.
        failure = std::current_exception();
    }
    // A start may have charged even when its answer was lost: the next balance read asks the service.
    if (confirmed && self)
        self->forgetBalanceReading();
    if (failure)
        std::rethrow_exception(failure);
    co_return reply;
}

QCoro::Task<JSONValue::Object> MusicOperations::runMusicAction(QString action, JSONValue::Object arguments,
    std::optional<MusicConfirmation> confirmation)
{
    // Set last, so an action the caller may have left in the arguments is replaced by this one.
    arguments[QStringLiteral("action")] = JSONValue(std::move(action));
    auto calling = callServiceToolConfirmed(QString::fromLatin1(kMusicActionTool), std::move(arguments), confirmation);
    co_return co_await std::move(calling);
}

QCoro::Task<JSONValue::Object> MusicOperations::musicResult(QString jobID, std::optional<QString> operation)
{
    JSONValue::Object arguments;
    arguments[QStringLiteral("job_id")] = JSONValue(std::move(jobID));
    if (operation)
        arguments[QStringLiteral("operation")] = JSONValue(std::move(*operation));
    auto calling = callServiceTool(QString::fromLatin1(kMusicResultTool), std::move(arguments));
    co_return co_await std::move(calling);
}

void MusicOperations::forgetBalanceReading()
{
    if (!m_model)
        return;
    if (auto *projects = StoryboardProjects::of(*m_model))
        projects->setStoryChatBalanceFetchedAt(std::nullopt);
}

// --- Own singing voices

QCoro::Task<> MusicOperations::loadMusicVoices()
{
    QPointer<MusicOperations> self(this);
    // A missing tool counts as a finished load: the list stays as it is and is only marked loaded.
    // The chosen voice is not checked on this path, nor after a failed call, so the draft keeps
    // it.
    if (!serviceHasTool(QString::fromLatin1(kMusicVoicesTool))) {
        setVoices(m_voices, true);
        co_return;
    }
    JSONValue::Object reply;
    try {
        auto calling = callServiceTool(QString::fromLatin1(kMusicVoicesTool), {});
        reply = co_await std::move(calling);
    } catch (const std::exception &error) {
        qCInfo(lcMusic) << "the singing voices could not be read:" << error.what();
        if (self)
            self->setVoices(self->m_voices, true);
        co_return;
    }
    if (!self)
        co_return;
    std::vector<MusicVoice> voices;
    // A reply without a voices array is treated as an empty list, unlike a failed call. With "v1"
    // chosen in the draft, such a reply empties m_voices, the check below finds no ready "v1", and
    // the choice is cleared. Single elements that cannot be read are skipped and the rest are
    // kept.
    if (const auto listed = reply.find(u"voices"); listed != reply.end() && listed->second.asArray()) {
        for (const JSONValue &element : *listed->second.asArray()) {
            if (auto voice = MusicVoice::fromJSON(element))
                voices.push_back(std::move(*voice));
        }
    }
    setVoices(std::move(voices), true);
    const QString chosen = m_model ? m_model->draft().musicVoiceID : QString();
    if (chosen.isEmpty())
        co_return;
    // Looks in m_voices, so the new list has to be stored first. A voice without an id never
    // matches, because the chosen id is not empty at this point.
    const bool usable = std::any_of(m_voices.begin(), m_voices.end(),
        [&](const MusicVoice &voice) { return voice.ready && voice.voiceID == chosen; });
    if (!usable)
        selectMusicVoice(std::nullopt);
}

void MusicOperations::setVoices(std::vector<MusicVoice> voices, bool loaded)
{
    // The loaded flag counts as a change too. A first load that finds no voices leaves the list
    // empty but turns the flag from false to true, so it signals; a second one with the same
    // result is silent.
    if (voices == m_voices && loaded == m_voicesLoaded)
        return;
    m_voices = std::move(voices);
    m_voicesLoaded = loaded;
    emit musicVoicesChanged();
}

void MusicOperations::selectMusicVoice(const std::optional<MusicVoice> &voice)
{
    updateDraft([&](GenerationDraft &draft) {
        // A voice that has no id yet leaves the draft with its name and an empty id, and
        // loadMusicVoices() takes an empty id as no choice to check.
        draft.musicVoiceID = voice ? voice->voiceID.value_or(QString()) : QString();
        draft.musicVoiceName = voice ? voice->name : QString();
    });
}

// Binds the services on first use and returns the same watch afterwards. m_voiceWatch is a
// QPointer, so a watch that was deleted reads as null and the next call makes another.
MusicVoiceWatch *MusicOperations::voiceWatch()
{
    if (m_voiceWatch)
        return m_voiceWatch;
    MusicVoiceWatch::Services services;
    const QPointer<MusicOperations> self(this);
    services.load = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->loadMusicVoices();
    };
    services.voices = [self] { return self ? self->musicVoices() : std::vector<MusicVoice>{}; };
    services.chosenVoiceID = [self] { return self && self->m_model ? self->m_model->draft().musicVoiceID : QString(); };
    services.select = [self](const MusicVoice &voice) {
        if (self)
            self->selectMusicVoice(voice);
    };
    if (m_model) {
        services.sleeper = m_model->environment().sleeper;
        const QPointer<AppModel> model = m_model;
        services.text = [model](const QString &english) { return model ? model->localized(english) : english; };
    }
    m_voiceWatch = new MusicVoiceWatch(std::move(services), this);
    return m_voiceWatch;
}

MusicVoiceCreation *MusicOperations::makeVoiceCreation(const MusicVoiceForm &form, QObject *parent)
{
    MusicVoiceCreation::Services services;
    const QPointer<MusicOperations> self(this);
    services.create = [self](JSONValue::Object arguments,
                          std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
        // Checked at each call, since the creation belongs to the caller's parent and can outlive
        // this object.
        if (!self)
            throw MCPClientError::invalidResponse();
        auto calling = self->callServiceToolConfirmed(QStringLiteral("music_voice_create"), std::move(arguments),
            std::move(confirmation));
        JSONValue::Object reply = co_await std::move(calling);
        co_return reply;
    };
    services.upload = [self](QString file) -> QCoro::Task<QUrl> {
        if (!self || !self->uploadInspiration)
            throw MCPClientError::invalidResponse();
        auto uploading = self->uploadInspiration(std::move(file), StoryboardMediaType::audio);
        QUrl address = co_await std::move(uploading);
        co_return address;
    };
    services.watch = voiceWatch();
    if (m_model)
        services.savedWork = &m_model->savedWork();
    const QPointer<AppModel> model = m_model;
    services.text = [model](const QString &english) { return model ? model->localized(english) : english; };
    return new MusicVoiceCreation(std::move(services), form, parent);
}

void MusicOperations::setShowingVoiceCreation(std::optional<VoiceCreationRequest> request)
{
    // Only none after none is silent. Two requests in a row signal twice, even for the same track,
    // because requests are not compared.
    if (!request && !m_showingVoiceCreation)
        return;
    m_showingVoiceCreation = std::move(request);
    emit showingVoiceCreationChanged();
}

MusicLyricsRun *MusicOperations::lyricsRun()
{
    if (m_lyricsRun)
        return m_lyricsRun;
    MusicLyricsRun::Services services;
    const QPointer<MusicOperations> self(this);
    services.call = [self](QString name, JSONValue::Object arguments,
                        std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
        if (!self)
            throw MCPClientError::invalidResponse();
        auto calling = self->callServiceToolConfirmed(std::move(name), std::move(arguments), std::move(confirmation));
        JSONValue::Object reply = co_await std::move(calling);
        co_return reply;
    };
    services.useLyrics = [self](const QString &lyrics, const QString &title) {
        if (!self)
            return;
        // The lyrics replace those in the draft, but the title only fills an empty one. A draft
        // titled "Dawn" keeps that title when the run offers "Night".
        self->updateDraft([&](GenerationDraft &draft) {
            draft.lyrics = lyrics;
            if (draft.musicTitle.isEmpty())
                draft.musicTitle = title;
        });
    };
    if (m_model) {
        services.sleeper = m_model->environment().sleeper;
        const QPointer<AppModel> model = m_model;
        services.text = [model](const QString &english) { return model ? model->localized(english) : english; };
        services.savedWork = &m_model->savedWork();
    }
    m_lyricsRun = new MusicLyricsRun(std::move(services), this);
    return m_lyricsRun;
}

void MusicOperations::setShowingLyrics(bool showing)
{
    if (showing == m_showingLyrics)
        return;
    m_showingLyrics = showing;
    // Closing tests the pointer directly, because lyricsRun() would create a run only to cancel
    // it. Opening does go through lyricsRun(), and the reset comes before the signal, so a
    // listener that shows the sheet finds the run already reset.
    if (!showing && m_lyricsRun)
        m_lyricsRun->cancel();
    if (showing)
        lyricsRun()->reset();
    emit showingLyricsChanged();
}

// Does nothing once the model is gone, so callers cannot count on the change having run. Their
// lambdas capture locals by reference, which requires the change to be finished before this
// returns.
void MusicOperations::updateDraft(const std::function<void(GenerationDraft &)> &change)
{
    if (m_model)
        editModelDraft(*m_model, change);
}

// --- Tracks and routes

std::vector<GeneratedAsset> MusicOperations::audioAssets() const
{
    const auto *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs)
        return {};
    // The merged library takes a remote entry in place of the local one it matched (by the service's id or by a
    // media key); the local copy, which has the file, is the one listed.
    const std::vector<GeneratedAsset> &local = m_model->library().assets();
    QHash<QUuid, size_t> byID;
    QHash<QString, size_t> byRemoteID;
    QHash<QString, size_t> byMediaKey;
    // Positions are stored rather than copies of the assets. For a remote id or media key that
    // occurs twice the first local entry wins, because later ones are not inserted.
    for (size_t index = 0; index < local.size(); ++index) {
        byID.insert(local[index].id, index);
        if (local[index].remoteID && !byRemoteID.contains(*local[index].remoteID))
            byRemoteID.insert(*local[index].remoteID, index);
        for (const QString &key : local[index].mediaKeys()) {
            if (!byMediaKey.contains(key))
                byMediaKey.insert(key, index);
        }
    }
    // Tries the entry's own id, then the service's id, then each media key. A merged entry with id
    // B and remote id "r7" misses byID, but finds the local entry A that carries "r7" and gives
    // back A. Without a match the result refers to the argument itself, so it must not be kept
    // longer than that argument.
    const auto localCopy = [&](const GeneratedAsset &merged) -> const GeneratedAsset & {
        if (const auto found = byID.constFind(merged.id); found != byID.cend())
            return local[*found];
        if (merged.remoteID) {
            if (const auto found = byRemoteID.constFind(*merged.remoteID); found != byRemoteID.cend())
                return local[*found];
        }
        for (const QString &key : merged.mediaKeys()) {
            if (const auto found = byMediaKey.constFind(key); found != byMediaKey.cend())
                return local[*found];
        }
        return merged;
    };
    std::vector<GeneratedAsset> tracks;
    QSet<QString> seen;
    for (const GeneratedAsset &merged : runs->libraryAssets()) {
        const GeneratedAsset &asset = localCopy(merged);
        // The two keys can differ. A local copy without a remote id has its own id A as key, while
        // the merged entry it matched by media key has "r7". Both are remembered, so a later entry
        // known by either A or "r7" is not listed again.
        if (asset.kind != MediaKind::audio || seen.contains(trackKey(asset)) || seen.contains(trackKey(merged)))
            continue;
        seen.insert(trackKey(asset));
        seen.insert(trackKey(merged));
        tracks.push_back(asset);
    }
    return tracks;
}

std::optional<MCPTool> MusicOperations::musicRoute() const
{
    const auto *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs)
        return std::nullopt;
    // Works on a copy, so the kind and mode set below never reach the model's draft.
    GenerationDraft draft = m_model->draft();
    draft.kind = CreationKind::music;
    if (draft.musicMode == MusicMode::sounds)
        draft.musicMode = MusicMode::simple;
    // Routing uses the provider the person selected, which need not be the service provider that
    // callServiceTool() addresses. An exception while choosing becomes no route; without server
    // info the router gets an empty tool list.
    const MCPServerInfo *info = runs->selectedServerInfo();
    const std::vector<MCPTool> tools = info ? info->tools : std::vector<MCPTool>{};
    try {
        return runs->generationRouter(m_model->selectedProviderID()).chooseTool(draft, tools);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool MusicOperations::musicRouteAccepts(MusicInspo::Kind kind) const
{
    const std::optional<MCPTool> tool = musicRoute();
    if (!tool)
        return false;
    // A schema whose properties are not an object accepts no inspirations.
    const JSONValue::Object *properties = tool->inputSchema[u"properties"].asObject();
    return properties && properties->contains(inspirationProperty(kind));
}

std::optional<MCPTool> MusicOperations::soundRoute() const
{
    const auto *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    return runs ? runs->soundRoute() : std::nullopt;
}

// --- Inspirations

void MusicOperations::addMusicInspo(
    MusicInspo::Kind kind, const QUrl &url, const QString &title, const std::optional<QUrl> &preview)
{
    if (auto *runs = m_model ? GenerationRuns::of(*m_model) : nullptr)
        runs->applyMusicInspo(kind, url, title, preview);
}

std::optional<QUuid> MusicOperations::applyMusicInspo(const QString &file, MusicInspo::Kind kind)
{
    if (!m_model || !MusicInspo::canAdd(kind, m_model->draft().musicInspo))
        return std::nullopt;
    const QUuid id = QUuid::createUuid();
    const std::optional<QUrl> preview
        = kind == MusicInspo::Kind::image ? std::optional<QUrl>(QUrl::fromLocalFile(file)) : std::nullopt;
    updateDraft([&](GenerationDraft &draft) {
        // The entry starts with neither an address nor a failure, which marks it as still
        // uploading; finishUpload() fills in one of the two. Only pictures get the local file as
        // preview.
        draft.musicInspo.push_back({id, kind, std::nullopt, QFileInfo(file).fileName(), preview, std::nullopt});
        // Adding a file moves an advanced draft to simple mode; a draft in another mode stays in
        // it.
        if (draft.musicMode == MusicMode::advanced)
            draft.musicMode = MusicMode::simple;
    });
    // Has to follow the draft change above. A QCoro task runs at once until its first suspension,
    // so an upload that fails immediately, for instance without a storyboard workspace, reaches
    // finishUpload()'s search before this function returns and must find the entry there. The
    // values are parameters, not captures, so they live in the coroutine frame.
    [](QPointer<MusicOperations> self, QUuid id, QString file, MusicInspo::Kind kind) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto finishing = self->finishUpload(id, std::move(file), kind);
        co_await std::move(finishing);
    }(QPointer<MusicOperations>(this), id, file, kind);
    return id;
}

QCoro::Task<> MusicOperations::finishUpload(QUuid id, QString file, MusicInspo::Kind kind)
{
    QPointer<MusicOperations> self(this);
    std::optional<QUrl> hosted;
    std::optional<QString> failure;
    try {
        auto uploading = uploadInspiration(std::move(file), uploadKind(kind));
        hosted = co_await std::move(uploading);
    } catch (const std::exception &error) {
        failure = MCPClientError::messageOf(error);
    }
    if (!self)
        co_return;
    // The list may have changed meanwhile: the inspiration is found again by its id, and one removed is left out.
    updateDraft([&](GenerationDraft &draft) {
        for (MusicInspo &inspo : draft.musicInspo) {
            if (inspo.id != id)
                continue;
            // A failed upload stays in the list with its message and without an address, until it
            // is removed.
            if (hosted)
                inspo.url = hosted;
            else
                inspo.failure = failure;
        }
    });
}

void MusicOperations::removeMusicInspo(const QUuid &id)
{
    updateDraft([&](GenerationDraft &draft) {
        std::erase_if(draft.musicInspo, [&](const MusicInspo &inspo) { return inspo.id == id; });
        // Other kinds do not hold the mark: with one frame and one audio file listed, removing the
        // frame clears it although the audio file remains.
        const bool picturesLeft = std::any_of(draft.musicInspo.begin(), draft.musicInspo.end(),
            [](const MusicInspo &inspo) { return inspo.kind == MusicInspo::Kind::image; });
        if (!picturesLeft)
            draft.musicInspoFromLongFilm = false;
    });
}

void MusicOperations::makeSoundtrack(
    const std::vector<QUrl> &frames, const QString &title, const std::optional<QString> &logline)
{
    auto *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs)
        return;
    // The kind is switched before the draft is filled, so nothing that selectCreationKind() does
    // to the draft can undo the values set below.
    if (m_model->draft().kind != CreationKind::music)
        runs->selectCreationKind(CreationKind::music);
    const std::vector<QUrl> taken = evenlySpaced(frames, kSoundtrackFrames);
    const QString frameTitle = m_model->localized(QStringLiteral("Frame %lld"));
    updateDraft([&](GenerationDraft &draft) {
        draft.musicMode = MusicMode::simple;
        draft.musicInspo.clear();
        for (size_t position = 0; position < taken.size(); ++position) {
            // The frames already have addresses, so each serves as both file and preview and no
            // upload is started. Titles count from one: position 0 becomes "Frame 1" in English.
            draft.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::image, taken[position],
                QString(frameTitle).replace(QLatin1String("%lld"), QString::number(position + 1)), taken[position],
                std::nullopt});
        }
        draft.musicInspoFromLongFilm = true;
        // left() counts UTF-16 units: a prompt of 620 keeps its first 500, and a shorter one is
        // unchanged.
        draft.prompt = MusicInspo::filmScorePrompt(title, logline).left(kSoundtrackPromptLength);
    });
    // Asked for last, so the draft is complete when the section opens.
    runs->requestTool(QStringLiteral("music"));
}

MusicActionRun *MusicOperations::shownActionRun(const GeneratedAsset &track, MusicTrackAction action)
{
    const auto kept = m_runs.find(track.id.toString(QUuid::WithoutBraces) + u'|' + action.rawValue());
    // Comparing ids alone keeps showing a run whose track has since gained new details, where
    // actionRun() compares the whole track and would replace it. Using find() also avoids leaving
    // a null entry for a key that was never used.
    if (kept != m_runs.end() && kept->second && kept->second->track().id == track.id)
        return kept->second;
    return actionRun(track, action);
}

MusicActionRun *MusicOperations::actionRun(const GeneratedAsset &track, MusicTrackAction action)
{
    const QString key = track.id.toString(QUuid::WithoutBraces) + u'|' + action.rawValue();
    // Adds a null entry for a new key. References into a std::map stay valid when others are
    // inserted, so the new run can be stored through it at the end.
    QPointer<MusicActionRun> &kept = m_runs[key];
    // A run in the lost stage is kept like a running one, so its job is not dropped for a new
    // start. The track must be equal in full: the same id with changed details gets a new run.
    if (kept && (kept->isRunning() || kept->stage().which == MusicActionRun::Stage::Case::lost) && kept->track() == track)
        return kept;
    // Takes effect at once and does nothing on null. Whoever still holds the old run needs a
    // QPointer to notice that it is gone.
    delete kept.data();
    MusicActionRun::Services services;
    const QPointer<MusicOperations> self(this);
    services.runAction = [self](QString name, JSONValue::Object arguments,
                             std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
        if (!self)
            throw MCPClientError::invalidResponse();
        auto calling = self->runMusicAction(std::move(name), std::move(arguments), std::move(confirmation));
        JSONValue::Object reply = co_await std::move(calling);
        co_return reply;
    };
    services.result = [self](QString jobID, std::optional<QString> operation) -> QCoro::Task<JSONValue::Object> {
        if (!self)
            throw MCPClientError::invalidResponse();
        auto asking = self->musicResult(std::move(jobID), std::move(operation));
        JSONValue::Object reply = co_await std::move(asking);
        co_return reply;
    };
    if (m_model) {
        // Looked up once, when the run is made, while callTool looks the connections up at each
        // call. If they are gone later, or have no loader, the reload finishes without doing
        // anything.
        const QPointer<ProviderConnections> connections = ProviderConnections::of(*m_model);
        services.reloadLibrary = [connections]() -> QCoro::Task<> {
            if (connections && connections->refreshRemoteLibrary)
                co_await connections->refreshRemoteLibrary();
        };
        services.sleeper = m_model->environment().sleeper;
        const QPointer<AppModel> model = m_model;
        services.text = [model](const QString &english) { return model ? model->localized(english) : english; };
        // The spend rule is read when the run asks, not when it is made. Without a model or the
        // credits feature the answer is false, so a missing rule never lets a cost through
        // unasked.
        services.goesOnWithoutAsking = [model](double cost) {
            Credits *credits = model ? Credits::of(*model) : nullptr;
            return credits && credits->goesOnWithoutAsking(SpendKind::music, cost);
        };
        services.savedWork = &m_model->savedWork();
    }
    kept = new MusicActionRun(track, action, std::move(services), this);
    return kept;
}

void MusicOperations::setShowingAction(std::optional<ShowingAction> showing)
{
    // Worked out before the move, while both values are still readable; the equal has_value()
    // results make it valid to read m_showingAction here. The list of tracks is not compared: a
    // showing that differs only there is stored without a signal.
    const bool same = showing.has_value() == m_showingAction.has_value()
        && (!showing || (showing->track == m_showingAction->track && showing->action == m_showingAction->action));
    m_showingAction = std::move(showing);
    if (!same)
        emit showingActionChanged();
}

} // namespace tessary
