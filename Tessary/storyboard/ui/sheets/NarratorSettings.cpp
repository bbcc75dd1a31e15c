/*
 * Turns a film's stored settings into narrator text and voice bindings, and writes an edited voice
 * back through one tool action. Reads go in two steps, first the film's thread and then the
 * settings resource on that thread, both for the same account scope. The sheet state keeps the
 * scope and thread from load() and gives them to save(), so load() has to finish before a save can
 * run. Each coroutine copies what it needs before it waits, and the sheet's own coroutines check
 * that the sheet still exists before touching its members again.
 */
#include "Tessary/storyboard/ui/sheets/NarratorSettings.h"

#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"

#include <QPointer>

namespace tessary {

namespace {

constexpr char kSettingsResource[] = "project_settings";

} // namespace

// A "metadata" member that is not an object is passed over: {"metadata": 3, "narrator_voice":
// "low"} comes back whole, so "low" is still found.
JSONValue::Object narratorSettingsObject(const JSONValue &resource)
{
    const JSONValue::Object *object = resource.asObject();
    if (!object)
        return {};
    const auto metadata = object->find(QStringLiteral("metadata"));
    if (metadata != object->end()) {
        if (const JSONValue::Object *inner = metadata->second.asObject())
            return *inner;
    }
    return *object;
}

QString narratorSettingText(const JSONValue::Object &settings, const QString &key)
{
    const auto found = settings.find(key);
    if (found == settings.end())
        return {};
    const JSONValue &value = found->second;
    // Null, arrays and objects stop here, so callers see them just like a missing member.
    if (!value.isString() && !value.isNumber() && !value.isBool())
        return {};
    return value.plainText().value_or(QString());
}

NarratorInfo narratorInfo(const JSONValue::Object &settings)
{
    NarratorInfo info;
    info.description = narratorSettingText(settings, QStringLiteral("narrator_voice"));
    info.voice = narratorSettingText(settings, QStringLiteral("narrator_voice_name"));
    // A voice id alone does not count as a narrator, while a description of two spaces does,
    // because isEmpty() does not trim.
    info.set = !info.description.isEmpty() || !info.voice.isEmpty();
    return info;
}

VoiceBindings narratorBindings(const JSONValue::Object &settings, VoiceBindings initial)
{
    // These three are overwritten even by empty text, so a missing member clears what `initial`
    // held. Only the provider below can survive from `initial`: a stored "  " leaves it as it was.
    initial.description = narratorSettingText(settings, QStringLiteral("narrator_voice"));
    initial.voiceID = narratorSettingText(settings, QStringLiteral("narrator_voice_id"));
    initial.voiceName = narratorSettingText(settings, QStringLiteral("narrator_voice_name"));
    if (const std::optional<QString> provider = nonEmptyTrimmed(narratorSettingText(settings, QStringLiteral("narrator_voice_provider"))))
        initial.providerID = *provider;
    return initial;
}

JSONValue::Object updateNarratorParameters(const VoiceBindings &bindings)
{
    JSONValue::Object parameters;
    parameters.emplace(QStringLiteral("voice_description"), JSONValue(bindings.description));
    // The id decides for all three voice members. With a name and provider but an empty id, only
    // "voice_description" is sent.
    if (!bindings.voiceID.isEmpty()) {
        parameters.emplace(QStringLiteral("voice_id"), JSONValue(bindings.voiceID));
        parameters.emplace(QStringLiteral("voice_provider"), JSONValue(bindings.providerID));
        parameters.emplace(QStringLiteral("voice_name"), JSONValue(bindings.voiceName));
    }
    return parameters;
}

QString narratorReceiptKey(const QString &scope, const QString &threadID)
{
    // The thread goes before the scope here, although the scope comes first in the finished key.
    // Both are QStrings, so a swap would compile and look under another key: scope "a1" and thread
    // "t9" give "scene.free.a1.t9.narrator.update_narrator".
    return SceneFreeAction::receiptKey(QString::fromLatin1(kUpdateNarratorAction), threadID, scope,
        QString::fromLatin1(kNarratorReceiptKey));
}

NarratorServices NarratorServices::of(AppModel &model)
{
    const QPointer<WorkspaceToolHub> hub = WorkspaceToolHub::of(model);
    NarratorServices services;
    services.accountScope = hubAccountScope(hub);
    services.callTool = hubScopedToolCaller(hub);
    services.clock = model.environment().bootClock;
    services.defaults = castPanelDefaults(model.environment());
    services.sleeper = model.environment().sleeper;
    return services;
}

// The arguments are taken by value because they must live in the coroutine's frame across its
// waits, even when the caller has gone.
QCoro::Task<FilmSettingsReading> readFilmSettings(NarratorServices services, QString scope, QString storyboardID)
{
    FilmSettingsReading reading;
    // Calling an empty std::function would throw, so without a caller both fields stay none.
    if (!services.callTool)
        co_return reading;
    const auto call = services.callTool;
    try {
        reading.thread = co_await askFilmThread(call, storyboardID, scope);
    } catch (...) {
        // The settings are read through the thread, so without one there is nothing more to try.
        co_return reading;
    }
    // The cast gives both branches of the conditional the same pointer type.
    const std::shared_ptr<const Clock> clock
        = services.clock ? services.clock : std::static_pointer_cast<const Clock>(std::make_shared<SystemClock>());
    // The reader's calls are bound to the scope the thread was asked for, so thread and settings
    // belong to one account.
    const ProductionReader reader(callerForScope(call, scope), clock);
    const QString resource = QString::fromLatin1(kSettingsResource);
    try {
        const JSONValue document = co_await reader.read(resource, *reading.thread);
        reading.settings = narratorSettingsObject(document);
    } catch (...) {
        // The thread stays known: a save still goes through it.
    }
    co_return reading;
}

QCoro::Task<std::optional<NarratorInfo>> loadNarratorInfo(NarratorServices services, QString storyboardID)
{
    const std::optional<QString> scope = services.accountScope ? services.accountScope() : std::nullopt;
    if (!scope)
        co_return std::nullopt;
    // `services` may be moved from only now, after its accountScope has been called.
    const FilmSettingsReading reading = co_await readFilmSettings(std::move(services), *scope, std::move(storyboardID));
    // None means the read did not succeed. A film that was read but has no narrator gives a
    // NarratorInfo with `set` false instead.
    if (!reading.settings)
        co_return std::nullopt;
    co_return narratorInfo(*reading.settings);
}

NarratorSheetState::NarratorSheetState(QString storyboardID, NarratorServices services, QObject *parent)
    : QObject(parent)
    , m_storyboardID(std::move(storyboardID))
    , m_services(std::move(services))
{
    // Set before any load, so this provider stays when the settings name none or cannot be read.
    m_bindings.providerID = QString::fromLatin1(kNarratorDefaultProvider);
    // Without defaults or a sleeper there is no action: busy() is then false, error() is none and
    // canSave() stays false.
    if (m_services.defaults && m_services.sleeper) {
        m_operation = new SceneFreeAction(*m_services.defaults, *m_services.sleeper, this);
        followFreeAction(m_operation, this, &NarratorSheetState::changed);
    }
}

// The action refers to the defaults and the sleeper held here: it goes first.
NarratorSheetState::~NarratorSheetState()
{
    // Left to the QObject base, this child would be deleted only after the members, m_services
    // among them, had been destroyed. Deleting it here also takes it off the parent's child list,
    // so it is not deleted twice.
    delete m_operation;
}

bool NarratorSheetState::busy() const
{
    return m_operation && m_operation->busy();
}

std::optional<QString> NarratorSheetState::error() const
{
    return m_operation ? m_operation->error() : std::nullopt;
}

// None before loading ends means "not known yet", not "can save"; canSave() checks m_loaded
// itself. The scope is tested before the thread because load() asks for no thread without a scope,
// so a signed-out user is told to sign in.
std::optional<QString> NarratorSheetState::savingBlockedReason() const
{
    if (!m_loaded)
        return std::nullopt;
    if (!m_scope)
        return QStringLiteral("Sign in to save the narrator's voice.");
    if (!m_thread)
        return QStringLiteral("The film's story chat could not be reached, so the voice cannot be saved now.");
    return std::nullopt;
}

bool NarratorSheetState::canSave() const
{
    return m_loaded && !busy() && m_operation && m_scope && m_thread;
}

QCoro::Task<> NarratorSheetState::load()
{
    // A second call during the read returns at once and does not wait for the first. A read that
    // failed also ends as loaded, so later calls do nothing.
    if (m_loaded || m_loading)
        co_return;
    QPointer<NarratorSheetState> self(this);
    m_loading = true;
    m_scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    if (m_scope) {
        // m_services is copied into the read, which can therefore finish after the sheet is
        // destroyed.
        const FilmSettingsReading reading = co_await readFilmSettings(m_services, *m_scope, m_storyboardID);
        // No member may be touched before this check, since the sheet may have been closed during
        // the wait.
        if (!self)
            co_return;
        m_thread = reading.thread;
        // The settings replace the description and voice held until now, even those given through
        // setBindings() during the read. After a failed read the bindings stay as they are.
        if (reading.settings)
            m_bindings = narratorBindings(*reading.settings, m_bindings);
    }
    m_loading = false;
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<> NarratorSheetState::save()
{
    if (!canSave())
        co_return;
    QPointer<NarratorSheetState> self(this);
    // The account the sheet read for: a switch since then makes the calls fail.
    const QString scope = *m_scope;
    const QString thread = *m_thread;
    const QString action = QString::fromLatin1(kUpdateNarratorAction);
    const QString key = QString::fromLatin1(kNarratorReceiptKey);
    const auto call = m_services.callTool;
    WorkspaceToolCaller caller = callerForScope(call, scope);
    // Watched apart from the sheet, since the code after the wait uses both.
    QPointer<SceneFreeAction> operation(m_operation);
    // The parameters are built before the run begins, so later edits to the bindings do not change
    // this request.
    co_await operation->run(action, updateNarratorParameters(m_bindings), thread, scope, key, std::move(caller));
    if (!self || !operation)
        co_return;
    // An incomplete run skips saved() and only announces changed(), upon which error() can be read
    // again.
    if (operation->complete()) {
        // The receipt goes, so that the next save is a request of its own.
        operation->acknowledge(action, thread, scope, key);
        Q_EMIT saved();
    }
    Q_EMIT changed();
}

} // namespace tessary
