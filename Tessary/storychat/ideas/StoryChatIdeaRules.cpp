/*
 * Turns an idea state and its project JSON into the small decisions and texts that the
 * film-settings and scenario panels show. IdeaPanelFlags::of copies the state's flags once, and
 * the rules after it read only that copy, the project members or plain arguments, so they keep
 * nothing between calls and can be asked again after each signal of the state. Where several
 * conditions hold together, the order of the tests decides which one is shown.
 */
#include "Tessary/storychat/ideas/StoryChatIdeaRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"

#include <QLocale>

namespace tessary {

namespace {

// A missing member and a member without a display text both give none, while an empty text is
// returned as it is. A caller's value_or therefore replaces only the first two.
std::optional<QString> memberText(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return std::nullopt;
    return found->second.stringValue();
}

} // namespace

// A waiting record also counts in hasUnsavedChanges(), so a copy with pending set has
// unsavedChanges set too. ideaSaveButtonTitle relies on this: it tests unsavedChanges first and
// still reaches "Resume saving".
IdeaPanelFlags IdeaPanelFlags::of(const StoryChatIdeaState &state)
{
    IdeaPanelFlags flags;
    flags.loading = state.loading();
    flags.scriptLoading = state.scriptLoading();
    flags.saving = state.saving();
    flags.projectEmpty = state.project().empty();
    flags.pending = state.pending().has_value();
    flags.unsavedChanges = state.hasUnsavedChanges();
    flags.hasError = state.error().has_value();
    return flags;
}

bool ideaControlsEnabled(const IdeaPanelFlags &flags)
{
    return !flags.loading && !flags.saving && !flags.projectEmpty;
}

bool ideaPendingControlsEnabled(const IdeaPanelFlags &flags)
{
    return ideaControlsEnabled(flags) && !flags.pending;
}

QString ideaStatusText(const IdeaPanelFlags &flags)
{
    // Loading must come before the empty project, because a load that is not quiet empties the
    // project at its start. Saving must come before unsaved changes, because the record of a
    // running save counts as one.
    if (flags.loading)
        return storyChatText("Loading settings…");
    if (flags.projectEmpty)
        return storyChatText("Settings not loaded");
    if (flags.saving)
        return storyChatText("Saving…");
    if (flags.unsavedChanges)
        return storyChatText("You have unsaved settings");
    return storyChatText("Settings loaded from the server");
}

std::optional<QString> ideaSaveButtonTitle(const IdeaPanelFlags &flags)
{
    if (!flags.unsavedChanges)
        return std::nullopt;
    return flags.pending ? storyChatText("Resume saving") : storyChatText("Save settings");
}

bool ideaSaveButtonEnabled(const IdeaPanelFlags &flags)
{
    // An empty project is not tested here; saveSettings itself returns without doing anything in
    // that case.
    return !flags.loading && !flags.saving;
}

bool ideaDiscardOffered(const IdeaPanelFlags &flags)
{
    // A running save still works from its record, and discardPending refuses while one runs.
    return flags.pending && !flags.saving;
}

ScriptState scriptStateMessage(const IdeaPanelFlags &flags, qsizetype sceneCount)
{
    if (flags.loading || flags.scriptLoading)
        return ScriptState::loading;
    if (flags.hasError)
        return ScriptState::error;
    // Reached only when nothing loads and no error is set, so a count of 0 then means that the
    // script is really empty.
    if (sceneCount == 0)
        return ScriptState::noScript;
    return ScriptState::none;
}

QString scenarioFilmTitle(const JSONValue::Object &project)
{
    return memberText(project, "title").value_or(storyChatText("Film script"));
}

QString scenarioIdea(const JSONValue::Object &project)
{
    return memberText(project, "topic").value_or(QString());
}

std::optional<qint64> scenarioTargetSeconds(const JSONValue::Object &project)
{
    const auto found = project.find(QStringLiteral("target_duration"));
    if (found == project.end())
        return std::nullopt;
    const std::optional<double> seconds = found->second.doubleValue();
    if (!seconds)
        return std::nullopt;
    return truncatedInteger(*seconds);
}

QString scenarioFactsText(const JSONValue::Object &project, qsizetype sceneCount, bool scriptLoading)
{
    // For 5 scenes and a duration of 42.7, the untranslated texts give "Scenes: 5 · 42 s". While
    // the script loads only "· 42 s" is left, and with no duration either the row is empty.
    const QLocale locale(AppLanguage::current());
    QStringList parts;
    if (!scriptLoading)
        parts << storyChatText("Scenes: %1").arg(locale.toString(qint64(sceneCount)));
    if (const std::optional<qint64> seconds = scenarioTargetSeconds(project))
        parts << storyChatText("· %1 s").arg(locale.toString(*seconds));
    return parts.join(u' ');
}

std::optional<QString> scenarioSceneTitle(const JSONValue &scene)
{
    const JSONValue *title = scene.asObject() ? scene.find("title") : nullptr;
    if (!title)
        return std::nullopt;
    return title->stringValue();
}

bool scenarioRegenerateEnabled(bool busy, bool ready, bool unsavedChanges)
{
    return !busy && ready && !unsavedChanges;
}

bool scenarioRefreshEnabled(const IdeaPanelFlags &flags)
{
    return !flags.loading && !flags.saving;
}

} // namespace tessary
