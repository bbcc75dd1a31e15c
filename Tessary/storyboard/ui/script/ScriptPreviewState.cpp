/*
 * Holds the state of one storyboard's script preview (the scene being edited, the scene being
 * rewritten, the last failure) and runs its edits and rewrites as coroutines. A rewrite takes the
 * account scope from the hub, asks for the film's thread, runs a free action for one scene or a
 * paid one for the script, and then reloads the storyboard if it is still the selected one.
 * Changes of the three values are announced through changed(). The object can be destroyed during
 * any wait, so the coroutines watch it through a QPointer and check that before touching members
 * again.
 */
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

namespace tessary {

namespace {

QString priceText(double credits, const QString &language)
{
    return paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language);
}

} // namespace

std::optional<double> scriptRegenerateCredits(const ScenePaidAction &script)
{
    const ScenePaidAction::Price &price = script.price();
    // An estimate counts as an amount too; in the other states, such as loading or unavailable,
    // amount is not read and the result is none.
    if (price.kind == ScenePaidAction::Price::Kind::credits || price.kind == ScenePaidAction::Price::Kind::estimate)
        return price.amount;
    return std::nullopt;
}

QString scriptRegenerateHelp(const ScenePaidAction &script, const QString &language)
{
    using Kind = ScenePaidAction::Price::Kind;
    const ScenePaidAction::Price &price = script.price();
    const auto text = [&language](const char *key) { return applicationText(QString::fromUtf8(key), language); };
    switch (price.kind) {
    case Kind::credits:
        return text("Writes a new script on this project · ") + priceText(price.amount, language) + text(" cr");
    case Kind::estimate: {
        QString help = text("Writes a new script on this project · ≈ ") + priceText(price.amount, language)
            + text(" cr, estimate");
        // The upper figure is added only when it says more than the estimate: 10 with a usual 15
        // gets the addition, 10 with a usual 10 does not.
        if (script.usuallyUpTo() && *script.usuallyUpTo() > price.amount)
            help += QStringLiteral(" · ") + text("usually up to ") + priceText(*script.usuallyUpTo(), language);
        return help;
    }
    case Kind::unavailable:
        // The reason is passed on as it stands, without a lookup.
        return price.reason;
    case Kind::notNamed:
        return text("The server does not name the price of a new script yet, so it cannot be confirmed here.");
    case Kind::unknown:
    case Kind::loading:
    case Kind::unpriced:
        // These states have nothing to say about a price and share the plain text after the
        // switch.
        break;
    }
    return text("Writes a new script on this project");
}

QString scriptConfirmTitle(double credits, const QString &language)
{
    // The text is looked up with its placeholder still in it, so each language can place the price
    // where it needs to.
    return applicationText(QStringLiteral("Confirm · %@ cr"), language)
        .replace(QStringLiteral("%@"), priceText(credits, language));
}

ScriptPreviewState::ScriptPreviewState(AppModel &model, QString storyboardID, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_storyboardID(std::move(storyboardID))
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
{
    // Without defaults or a sleeper both actions stay null, and the rewrite and quote methods
    // return early; opening and saving a scene do not need them.
    if (m_defaults && m_sleeper) {
        m_sceneText = new SceneFreeAction(*m_defaults, *m_sleeper, this);
        m_script = new ScenePaidAction(*m_defaults, *m_sleeper, &model.savedWork(), this);
    }
}

// Left to the parent link, the actions would be deleted by ~QObject, which runs only after this
// class's members are gone.
ScriptPreviewState::~ScriptPreviewState()
{
    // The actions refer to the defaults and the sleeper held here: they go first.
    delete m_sceneText;
    delete m_script;
}

void ScriptPreviewState::setEditing(std::optional<QString> sceneUID)
{
    // This setter and the two below emit only on a real change, so callers may set a value again
    // without causing a refresh.
    if (m_editing == sceneUID)
        return;
    m_editing = std::move(sceneUID);
    Q_EMIT changed();
}

void ScriptPreviewState::setRegenerating(std::optional<QString> sceneUID)
{
    if (m_regenerating == sceneUID)
        return;
    m_regenerating = std::move(sceneUID);
    Q_EMIT changed();
}

void ScriptPreviewState::setFailure(std::optional<QString> failure)
{
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    Q_EMIT changed();
}

QCoro::Task<> ScriptPreviewState::openEditor(StoryboardScene scene)
{
    const QPointer<ScriptPreviewState> self(this);
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // Another storyboard may be the selected one; then there is no reload and the editor opens
    // with the scene as it was passed. If the reload throws, the editor does not open.
    if (projects && projects->selectedStoryboardID() == m_storyboardID)
        co_await projects->reloadScene(scene);
    if (self)
        setEditing(scene.uid);
}

QCoro::Task<QString> ScriptPreviewState::ensureThread(QString scope)
{
    WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    // Callers must handle this throw: regenerateSceneText shows it as a failure, scriptCall turns
    // it into none.
    if (!hub)
        throw MCPClientError::invalidResponse();
    co_return co_await askFilmThread(*hub, m_storyboardID, std::move(scope));
}

QCoro::Task<> ScriptPreviewState::regenerateSceneText(StoryboardScene scene)
{
    const QPointer<ScriptPreviewState> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    // One rewrite at a time for the whole preview: a second call returns at once, even for another
    // scene.
    if (!hub || !m_sceneText || m_regenerating)
        co_return;
    // The scope is read once: every call of the rewrite carries it, so a reply for another account is refused.
    const std::optional<QString> scope = hub->accountScope();
    if (!scope)
        co_return;
    setFailure(std::nullopt);
    // Set before the first wait, so a call that arrives during it already meets the check above.
    setRegenerating(scene.uid);

    QString threadID;
    try {
        threadID = co_await ensureThread(*scope);
    } catch (...) {
        // Read before the check on self, while the exception is still the current one; the text is
        // then a local that needs no member.
        const QString message = actionFailureMessage(std::current_exception());
        if (self) {
            setFailure(message);
            setRegenerating(std::nullopt);
        }
        co_return;
    }
    if (!self)
        co_return;

    // The action name, thread, scope and scene uid go to run and later to acknowledge; they must
    // be the same values in both for the receipt to be found.
    const QString action = QString::fromLatin1(kRegenerateSceneText);
    const JSONValue::Object parameters{{QStringLiteral("scene_index"), JSONValue(double(scene.position))}};
    WorkspaceToolCaller call = hubToolCaller(hub, *scope);
    // The action is deleted together with this object, so it is watched through its own pointer
    // during the run.
    const QPointer<SceneFreeAction> sceneText(m_sceneText);
    co_await sceneText->run(action, parameters, threadID, *scope, scene.uid, std::move(call));
    if (!self || !sceneText)
        co_return;
    // An error ends the rewrite without a reload and without acknowledging anything.
    if (sceneText->error()) {
        setFailure(*sceneText->error());
        setRegenerating(std::nullopt);
        co_return;
    }
    // A run that ends with neither an error nor completion skips this and still goes on to the
    // reload.
    if (sceneText->complete()) {
        // The rewrite is done: a later one is sent afresh, not resumed from this receipt.
        sceneText->acknowledge(action, threadID, *scope, scene.uid);
    }
    // The new text comes with the reload; the screen keeps what it shows meanwhile.
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        // The selection can change during the run; a storyboard that is no longer selected is not
        // loaded again.
        if (projects->selectedStoryboardID() == m_storyboardID) {
            co_await projects->loadStoryboard(m_storyboardID, projects->selectedStoryboardSceneID(), true);
        }
    }
    // Cleared after the reload, not after the run, so the scene counts as busy until the reload is
    // over.
    if (self)
        setRegenerating(std::nullopt);
}

QCoro::Task<> ScriptPreviewState::saveScene(StoryboardScene scene, JSONValue::Object patch)
{
    const QPointer<ScriptPreviewState> self(this);
    // With nothing changed the editor just closes, and no edit is sent.
    if (patch.empty()) {
        setEditing(std::nullopt);
        co_return;
    }
    StoryboardEditing *editing = m_model ? StoryboardEditing::of(*m_model) : nullptr;
    // The failure is assumed at first, so it also stands when there is no editing object to save
    // with.
    std::optional<QString> failure = QStringLiteral("The scene was not saved.");
    if (editing) {
        // The edit's own failure text: the status line it also writes may hold another operation's by now.
        failure = co_await editing->applySceneSettingsOrFailure(scene, std::move(patch));
        // An empty text is still a failure; it gets the general wording so that the error thrown
        // below has something to show.
        if (failure && failure->isEmpty())
            failure = QStringLiteral("The scene was not saved.");
    }
    // Thrown before the editor is closed, so a failed save leaves it open.
    if (failure)
        throw MCPClientError::transport(0, *failure);
    // During the save the editor may have moved to another scene, which must stay open.
    if (self && m_editing == scene.uid)
        setEditing(std::nullopt);
}

// Gathers what quoteScript and regenerateScript both need. None means that the hub, action, scope
// or thread was lacking; a failed thread request is not reported through setFailure.
QCoro::Task<std::optional<ScriptPreviewState::ScriptCall>> ScriptPreviewState::scriptCall()
{
    const QPointer<ScriptPreviewState> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    if (!hub || !m_script)
        co_return std::nullopt;
    // The scope is read once and goes with every call of the action.
    const std::optional<QString> scope = hub->accountScope();
    if (!scope)
        co_return std::nullopt;
    QString threadID;
    try {
        threadID = co_await ensureThread(*scope);
    } catch (...) {
        co_return std::nullopt;
    }
    // Asking for the thread is a wait, so what was checked before it is checked again.
    if (!self || !hub || !m_script)
        co_return std::nullopt;
    co_return ScriptCall{*scope, threadID, hubToolCaller(hub, *scope)};
}

QCoro::Task<> ScriptPreviewState::quoteScript()
{
    const QPointer<ScriptPreviewState> self(this);
    const std::optional<ScriptCall> call = co_await scriptCall();
    if (!self || !call)
        co_return;
    const QPointer<ScenePaidAction> script(m_script);
    // The script belongs to no single scene, so a fixed key is passed in place of a scene's;
    // regenerateScript passes the same action name and key.
    co_await script->quote(QString::fromLatin1(kRegenerateScript), JSONValue::Object{}, call->threadID, call->scope,
        QString::fromLatin1(kScriptKey), call->caller);
}

QCoro::Task<> ScriptPreviewState::regenerateScript(double expected)
{
    const QPointer<ScriptPreviewState> self(this);
    const std::optional<ScriptCall> call = co_await scriptCall();
    if (!self || !call)
        co_return;
    const QPointer<ScenePaidAction> script(m_script);
    // The expected price comes from the caller and is handed to the action along with the run; it
    // is not read from the last quote here.
    co_await script->run(QString::fromLatin1(kRegenerateScript), expected, call->threadID, call->scope,
        QString::fromLatin1(kScriptKey), call->caller);
    if (!self)
        co_return;
    // The new script comes with the reload, whatever the run's outcome.
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        // As after a scene rewrite, only a storyboard that is still selected is loaded again.
        if (projects->selectedStoryboardID() == m_storyboardID)
            co_await projects->loadStoryboard(m_storyboardID, projects->selectedStoryboardSceneID(), false);
    }
}

} // namespace tessary
