/*
 * Holds the editing state of one scene: free functions read, compare and diff plain values, and a
 * QObject model runs them around two coroutines. loadScene() gives the prompt and lines to a
 * baseline and a working copy alike, the setters change just the working copy through edit(), and
 * save() sends the difference, moving the baseline forward as steps succeed. Reads and writes of
 * the project go through a struct of std::functions, each checked for being empty before it is
 * called. Until loadScene() has finished a read, nothing counts as a change and save() returns at
 * once.
 */
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"

#include "Tessary/generation/data/GenerationDraft.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"

#include <QSet>

#include <algorithm>

namespace tessary {

namespace {

// Spaces and tabs trimmed from both ends; line breaks stay.
QString trimmedOfBlanks(const QString &text)
{
    // For " a " start stops at 1 and end at 2, which leaves "a". In a text of blanks alone start
    // runs up to end, the second loop has nothing to do, and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar character) { return character == u' ' || character == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A set drops order and repeats, so ["Ana", "Ben", "Ana"] and ["Ben", "Ana"] compare as equal.
QSet<QString> nameSet(const QStringList &names)
{
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

bool scriptSceneLinesDiffer(const std::vector<StoryboardDialogueLine> &a, const std::vector<StoryboardDialogueLine> &b)
{
    // Sizes must match before the loop, which indexes b by the size of a.
    if (a.size() != b.size())
        return true;
    for (std::size_t index = 0; index < a.size(); ++index) {
        if (a[index].text != b[index].text || a[index].speaker != b[index].speaker)
            return true;
    }
    return false;
}

bool scriptSceneHasChanges(bool loaded, const ScriptSceneBaseline &baseline, const ScriptSceneValues &values)
{
    // Before the first read the prompt and lines have not been filled, so comparing them would say
    // nothing about the person's edits.
    if (!loaded)
        return false;
    return values.prompt != baseline.prompt || values.duration != baseline.duration
        || scriptSceneLinesDiffer(values.lines, baseline.lines) || nameSet(values.cast) != nameSet(baseline.cast);
}

JSONValue::Object scriptSceneEditPatch(bool promptWhole, const ScriptSceneBaseline &baseline,
    const ScriptSceneValues &values, std::optional<std::pair<qint64, qint64>> lengths)
{
    JSONValue::Object patch;
    if (promptWhole && values.prompt != baseline.prompt)
        patch.emplace(QStringLiteral("image_prompt"), JSONValue(values.prompt));
    // Without known lengths any duration from 1 up passes. With lengths of 4 to 10, a duration of
    // 12 is left out of the patch while the other changes still go.
    const bool allowed = values.duration >= 1
        && (!lengths || (values.duration >= lengths->first && values.duration <= lengths->second));
    if (values.duration != baseline.duration && allowed)
        patch.emplace(QStringLiteral("duration"), JSONValue(double(values.duration)));
    // The comparison counts blank lines but the array leaves them out: adding an empty line to two
    // spoken ones sends those two again. The array replaces nothing piecemeal; it carries every
    // line with text, and it is sent empty when none is left.
    if (scriptSceneLinesDiffer(values.lines, baseline.lines)) {
        JSONValue::Array dialogue;
        for (const StoryboardDialogueLine &line : values.lines) {
            if (trimmedOfBlanks(line.text).isEmpty())
                continue;
            dialogue.push_back(JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(line.speaker)},
                {QStringLiteral("text"), JSONValue(line.text)}}));
        }
        patch.emplace(QStringLiteral("dialogue"), JSONValue(std::move(dialogue)));
    }
    return patch;
}

// With original [A, B] and cast [B, C, C], added is [C] and removed is [A]. The sets answer
// membership, while walking the lists keeps their order; the contains() checks on the results drop
// repeats.
ScriptSceneCastChanges scriptSceneCastChanges(const QStringList &original, const QStringList &cast)
{
    ScriptSceneCastChanges changes;
    const QSet<QString> before = nameSet(original);
    const QSet<QString> after = nameSet(cast);
    for (const QString &name : cast) {
        if (!before.contains(name) && !changes.added.contains(name))
            changes.added.append(name);
    }
    for (const QString &name : original) {
        if (!after.contains(name) && !changes.removed.contains(name))
            changes.removed.append(name);
    }
    return changes;
}

ScriptSceneReading readScriptScene(const std::optional<JSONValue::Object> &detail, const StoryboardScene &scene)
{
    // The scene's own prompt is filled in first, so a missing detail, or a prompt that is null, an
    // array or an object, falls back to it.
    ScriptSceneReading reading{scene.imagePrompt, true, {}};
    if (!detail)
        return reading;
    const JSONValue object(*detail);
    const JSONValue &prompt = object[QStringLiteral("image_prompt")];
    if (prompt.isString() || prompt.isNumber() || prompt.isBool())
        reading.prompt = prompt.plainText().value_or(scene.imagePrompt);
    reading.whole = object[QStringLiteral("image_prompt_partial")] != JSONValue(true)
        && object[QStringLiteral("image_prompt_truncated")] != JSONValue(true);
    // Anything but an array leaves the lines empty. Entries that are not objects, or that
    // fromJSON() gives nothing for, are skipped one by one, so the rest of the dialogue survives.
    if (const JSONValue::Array *lines = object[QStringLiteral("dialogue")].asArray()) {
        for (const JSONValue &line : *lines) {
            if (!line.asObject())
                continue;
            if (std::optional<StoryboardDialogueLine> read = StoryboardDialogueLine::fromJSON(line))
                reading.lines.push_back(std::move(*read));
        }
    }
    return reading;
}

QStringList scriptSceneSpeakerOptions(const std::vector<StoryboardCharacter> &characters, const QString &speaker)
{
    QStringList options;
    for (const StoryboardCharacter &character : characters)
        options.append(character.name);
    // Keeps the line's current speaker selectable: with characters Ana and Ben, the speaker
    // "Guard" gives [Guard, Ana, Ben], while "Ben" leaves [Ana, Ben].
    if (!speaker.isEmpty() && !options.contains(speaker))
        options.prepend(speaker);
    return options;
}

QString scriptSceneNewLineSpeaker(const QStringList &cast, const std::vector<StoryboardCharacter> &characters)
{
    if (!cast.isEmpty())
        return cast.front();
    if (!characters.empty())
        return characters.front().name;
    return {};
}

ScriptSceneEditorServices ScriptSceneEditorServices::of(AppModel &model, const QString &storyboardID)
{
    // The closures may outlive the model, so they hold a QPointer, which turns null when the model
    // is destroyed; each closure tests it and has an answer for that case.
    const QPointer<AppModel> owner(&model);
    ScriptSceneEditorServices services;
    services.scope = [owner]() -> std::optional<QString> {
        WorkspaceToolHub *hub = owner ? WorkspaceToolHub::of(*owner) : nullptr;
        return hub ? hub->accountScope() : std::nullopt;
    };
    // The scene is taken by value so that the coroutine's own frame keeps it alive across the
    // await; a reference could dangle once the caller moves on.
    services.readScene = [owner](StoryboardScene scene) -> QCoro::Task<std::optional<JSONValue::Object>> {
        StoryboardProduction *production = owner ? StoryboardProduction::of(*owner) : nullptr;
        if (!production)
            co_return std::nullopt;
        // Read afresh: a cached detail may be older than the last save.
        co_return co_await production->sceneDetails(std::move(scene), true);
    };
    services.editScene = [owner](StoryboardScene scene, JSONValue::Object patch) -> QCoro::Task<std::optional<QString>> {
        StoryboardEditing *editing = owner ? StoryboardEditing::of(*owner) : nullptr;
        // A returned text means failure and nullopt means success, so a missing feature has to
        // answer with a message here.
        if (!editing)
            co_return script_scene_card::localText("The scene was not saved.");
        co_return co_await editing->applySceneSettingsOrFailure(std::move(scene), std::move(patch));
    };
    services.assignCast = [owner](StoryboardScene scene, QString name, bool add) -> QCoro::Task<> {
        SceneReferences *references = owner ? SceneReferences::of(*owner) : nullptr;
        // This service has no return value to report with; the exception is what save() catches
        // and turns into its error text.
        if (!references)
            throw MCPClientError::invalidResponse();
        co_await references->assignSceneReferences(std::move(scene), std::move(name), true, add);
    };
    services.characters = [owner]() {
        const StoryboardProjects *projects = owner ? StoryboardProjects::of(*owner) : nullptr;
        return projects ? projects->storyboardCharacters() : std::vector<StoryboardCharacter>{};
    };
    services.lengths = [owner, storyboardID]() -> std::optional<std::pair<qint64, qint64>> {
        const StoryboardProjects *projects = owner ? StoryboardProjects::of(*owner) : nullptr;
        // The snapshot belongs to the selected storyboard, so its limits are used only while that
        // is still the storyboard this editor was opened for.
        if (!projects || projects->selectedStoryboardID() != storyboardID || !projects->storyboardSnapshot())
            return std::nullopt;
        const StoryboardEngineLimits &limits = projects->storyboardSnapshot()->limits;
        // Limits such as 0 to 10 or 8 to 5 count as unknown, which leaves the patch with its lower
        // bound of 1 alone.
        if (limits.minimumSeconds < 1 || limits.maximumSeconds < limits.minimumSeconds)
            return std::nullopt;
        return std::pair{limits.minimumSeconds, limits.maximumSeconds};
    };
    return services;
}

ScriptSceneEditorModel::ScriptSceneEditorModel(ScriptSceneEditorServices services, StoryboardScene scene,
    QString storyboardID, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_scene(std::move(scene))
    , m_storyboardID(std::move(storyboardID))
{
    // Length and cast are known from the scene at once, equal on both sides. Prompt and lines stay
    // empty until loadScene(), which the constructor does not start.
    m_baseline.duration = m_scene.duration;
    m_baseline.cast = m_scene.inFrame;
    m_values.duration = m_scene.duration;
    m_values.cast = m_scene.inFrame;
}

bool ScriptSceneEditorModel::hasChanges() const
{
    return scriptSceneHasChanges(m_loaded, m_baseline, m_values);
}

JSONValue::Object ScriptSceneEditorModel::patch() const
{
    // The lengths are asked for on each call, so the patch follows the limits known at that
    // moment.
    return scriptSceneEditPatch(m_promptWhole, m_baseline, m_values, lengths());
}

std::vector<StoryboardCharacter> ScriptSceneEditorModel::characters() const
{
    return m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{};
}

std::optional<std::pair<qint64, qint64>> ScriptSceneEditorModel::lengths() const
{
    return m_services.lengths ? m_services.lengths() : std::nullopt;
}

// Every change of state ends here. m_dirty remembers the last answer sent, so dirtyChanged() goes
// out when the answer flips, not on each keystroke, whereas changed() is emitted every time.
void ScriptSceneEditorModel::announce()
{
    const bool dirty = hasChanges();
    Q_EMIT changed();
    if (dirty != m_dirty) {
        m_dirty = dirty;
        Q_EMIT dirtyChanged(dirty);
    }
}

// The setters work on a copy that replaces m_values only if it differs. An edit without effect,
// such as removing an unknown line id, therefore emits no signal.
void ScriptSceneEditorModel::edit(const std::function<void(ScriptSceneValues &)> &change)
{
    ScriptSceneValues values = m_values;
    change(values);
    if (values == m_values)
        return;
    m_values = std::move(values);
    announce();
}

void ScriptSceneEditorModel::setPrompt(const QString &prompt)
{
    // m_promptWhole is false until a read succeeds, and stays false for a prompt that came in
    // part: typing over a fragment must not become the scene's full prompt.
    if (m_promptWhole)
        edit([&](ScriptSceneValues &values) { values.prompt = prompt; });
}

void ScriptSceneEditorModel::lessLength()
{
    // Stops at 1: from 2 it goes to 1, and from 1 it stays there, which edit() treats as no
    // change.
    edit([](ScriptSceneValues &values) { values.duration = std::max<qint64>(1, values.duration - 1); });
}

void ScriptSceneEditorModel::moreLength()
{
    // No upper bound applies here; scriptSceneEditPatch() checks the engine's lengths when the
    // patch is built.
    edit([](ScriptSceneValues &values) { values.duration += 1; });
}

void ScriptSceneEditorModel::setDuration(qint64 duration)
{
    edit([duration](ScriptSceneValues &values) { values.duration = duration; });
}

void ScriptSceneEditorModel::addLine()
{
    const QString speaker = scriptSceneNewLineSpeaker(m_values.cast, characters());
    edit([&](ScriptSceneValues &values) {
        // The fresh id is how the other line setters find this line again; it is not part of the
        // patch.
        values.lines.push_back({QUuid::createUuid(), speaker, QString()});
    });
}

void ScriptSceneEditorModel::removeLine(const QUuid &id)
{
    edit([&](ScriptSceneValues &values) {
        std::erase_if(values.lines, [&id](const StoryboardDialogueLine &line) { return line.id == id; });
    });
}

void ScriptSceneEditorModel::setLineSpeaker(const QUuid &id, const QString &speaker)
{
    edit([&](ScriptSceneValues &values) {
        for (StoryboardDialogueLine &line : values.lines) {
            if (line.id == id)
                line.speaker = speaker;
        }
    });
}

void ScriptSceneEditorModel::setLineText(const QUuid &id, const QString &text)
{
    edit([&](ScriptSceneValues &values) {
        for (StoryboardDialogueLine &line : values.lines) {
            if (line.id == id)
                line.text = text;
        }
    });
}

void ScriptSceneEditorModel::addToCast(const QString &name)
{
    edit([&](ScriptSceneValues &values) {
        // Taking a name out and adding it again turns [A, B] into [B, A]. The view is told, but
        // the set of names is the same, so the cast does not count as changed.
        if (!values.cast.contains(name))
            values.cast.append(name);
    });
}

void ScriptSceneEditorModel::takeOutOfCast(const QString &name)
{
    edit([&](ScriptSceneValues &values) { values.cast.removeAll(name); });
}

QCoro::Task<> ScriptSceneEditorModel::loadScene()
{
    const QPointer<ScriptSceneEditorModel> self(this);
    // Each load takes a number. If a second load starts while the first is waiting, m_read is 2
    // when the first resumes with 1, and its late answer is dropped.
    const quint64 read = ++m_read;
    m_loaded = false;
    m_readError.reset();
    m_signedOut = false;
    // Both sides are set together, so starting a load discards unsaved edits of length and cast.
    m_values.duration = m_baseline.duration = m_scene.duration;
    m_values.cast = m_baseline.cast = m_scene.inFrame;
    announce();
    // An empty scope function counts as signed out too. m_loaded stays false on this path, so
    // nothing can be saved.
    if (!m_services.scope || !m_services.scope()) {
        m_signedOut = true;
        announce();
        co_return;
    }
    std::optional<JSONValue::Object> detail;
    if (m_services.readScene)
        detail = co_await m_services.readScene(m_scene);
    const bool failed = !detail;
    // The model may have been destroyed during the await, so self is tested before m_read or any
    // other member is touched.
    if (!self || read != m_read)
        co_return;
    if (failed) {
        m_readError = script_scene_card::localText("The scene could not be read.");
        // After a failed read just a preview of the prompt is at hand, so the prompt is locked,
        // while lines, length and cast can still be edited and saved.
        m_promptWhole = false;
        m_values.prompt = m_baseline.prompt = m_scene.promptPreview;
        m_values.lines = m_baseline.lines = m_scene.dialogue;
    } else {
        ScriptSceneReading reading = readScriptScene(detail, m_scene);
        m_promptWhole = reading.whole;
        m_values.prompt = m_baseline.prompt = reading.prompt;
        m_values.lines = m_baseline.lines = std::move(reading.lines);
    }
    // Set on failure as well: it means that the read has ended, and readError() tells how.
    m_loaded = true;
    announce();
}

bool ScriptSceneEditorModel::withinLimits() const
{
    if (!SentTextLimit::of(m_values.prompt).holds())
        return false;
    return std::all_of(m_values.lines.begin(), m_values.lines.end(),
        [](const StoryboardDialogueLine &line) { return SentTextLimit::of(line.text).holds(); });
}

QCoro::Task<> ScriptSceneEditorModel::save()
{
    const QPointer<ScriptSceneEditorModel> self(this);
    // m_saving keeps a second call out while the first is suspended; every path that ends the save
    // with the model alive clears it again.
    if (!hasChanges() || m_saving || !withinLimits())
        co_return;
    m_saving = true;
    m_saveError.reset();
    announce();
    const auto fail = [this](QString message) {
        m_saveError = std::move(message);
        m_saving = false;
        announce();
    };

    const JSONValue::Object edits = patch();
    // The patch is empty when, for example, only the cast changed; the scene edit is then skipped
    // altogether.
    if (!edits.empty()) {
        // Starts out as a failure, so that an empty editScene function is not taken for success.
        // An empty text from the service is replaced too, leaving the person with something to
        // read.
        std::optional<QString> failure = script_scene_card::localText("The scene was not saved.");
        if (m_services.editScene) {
            failure = co_await m_services.editScene(m_scene, edits);
            if (failure && failure->isEmpty())
                failure = script_scene_card::localText("The scene was not saved.");
        }
        // fail() uses the members through this, so it may be called only after this check.
        if (!self)
            co_return;
        if (failure) {
            fail(*failure);
            co_return;
        }
        // What went through is the new baseline: a later Save sends only what is left.
        if (edits.contains(QStringLiteral("image_prompt")))
            m_baseline.prompt = m_values.prompt;
        if (edits.contains(QStringLiteral("duration")))
            m_baseline.duration = m_values.duration;
        if (edits.contains(QStringLiteral("dialogue")))
            m_baseline.lines = m_values.lines;
        announce();
    }

    // Compared with the baseline, which a partly failed save has already moved. With baseline [A,
    // B] and values [B, C, D], if C goes through and D is refused, the baseline becomes [A, B, C];
    // the next save then adds D and removes A.
    const ScriptSceneCastChanges cast = scriptSceneCastChanges(m_baseline.cast, m_values.cast);
    const auto assign = [this](const QString &name, bool add) -> QCoro::Task<std::optional<QString>> {
        if (!m_services.assignCast)
            co_return script_scene_card::localText("The scene was not saved.");
        // Turns the exception into an optional text, so the loop handles a refusal the same way as
        // a missing service.
        try {
            co_await m_services.assignCast(m_scene, name, add);
        } catch (...) {
            co_return actionFailureMessage(std::current_exception());
        }
        co_return std::nullopt;
    };
    for (const bool adding : {true, false}) {
        for (const QString &name : adding ? cast.added : cast.removed) {
            const std::optional<QString> failure = co_await assign(name, adding);
            if (!self)
                co_return;
            if (failure) {
                fail(*failure);
                co_return;
            }
            if (adding)
                m_baseline.cast.append(name);
            else
                m_baseline.cast.removeAll(name);
        }
    }
    // Cleared before saved() is emitted, so a listener finds saving() false and may start another
    // save.
    m_saving = false;
    announce();
    Q_EMIT saved();
}

} // namespace tessary
