/*
 * Turns a film hand-off into what the card shows and sends, as functions that keep no state.
 * handoffDirectors reads a tool answer, chooseHandoffDirector picks from it, and handoffBrief
 * carries that pick into the film section's draft. handoffStoryboardArguments builds the other
 * route's request from the same hand-off. Both routes take their length from handoffTargetSeconds,
 * so a film asks for the same duration wherever it is made.
 */
#include "Tessary/films/FilmHandoffRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/projects/StoryboardWorkspaceState.h"

#include <algorithm>

namespace tessary {

namespace {

// Appends to the list in the answer's order. Of three entries of which the second cannot be read,
// the first and third are kept. The available flag is handed to fromJSON for each entry.
void directorsOf(const JSONValue::Object &answer, const char *key, bool available, std::vector<AccountDirector> &into)
{
    const auto found = answer.find(QString::fromLatin1(key));
    const JSONValue::Array *entries = found == answer.end() ? nullptr : found->second.asArray();
    if (!entries)
        return;
    for (const JSONValue &entry : *entries) {
        if (std::optional<AccountDirector> director = AccountDirector::fromJSON(entry, available))
            into.push_back(std::move(*director));
    }
}

template<typename Predicate>
std::optional<AccountDirector> firstOf(const std::vector<AccountDirector> &directors, Predicate predicate)
{
    const auto found = std::find_if(directors.begin(), directors.end(), predicate);
    return found == directors.end() ? std::nullopt : std::optional<AccountDirector>(*found);
}

} // namespace

bool filmHandoffIsMade(const GeneralChat::FilmHandoff &handoff)
{
    // The status alone is not enough: opening a film needs its storyboard id.
    return handoff.status == QLatin1String("made") && handoff.storyboardID.has_value();
}

std::optional<QString> handoffScriptToSend(const GeneralChat::FilmHandoff &handoff, bool ownScript,
    const QString &scriptText)
{
    // The hand-off's own script wins whenever it is present, even an empty one, and the pasted
    // text is then ignored.
    if (handoff.script)
        return handoff.script;
    if (!ownScript)
        return std::nullopt;
    const QString trimmed = scriptText.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool canCreateFilm(const GeneralChat::FilmHandoff &handoff, bool ownScript, const QString &scriptText,
    FilmHandoffPlace place, bool working, bool signedIn)
{
    if (working)
        return false;
    // The pasted text is checked only when it would be sent. Text left in the field with ownScript
    // off does not block the button.
    if (ownScript && !handoff.script) {
        const QString trimmed = scriptText.trimmed();
        // Counts what a reader sees as one character, not QString's UTF-16 units: a letter with a
        // separate combining accent is two units but one character.
        if (trimmed.isEmpty() || graphemeCount(trimmed) > kHandoffScriptLimit)
            return false;
    }
    return place == FilmHandoffPlace::storyboard || signedIn;
}

QString filmHandoffSummary(const GeneralChat::FilmHandoff &handoff, const QString &language)
{
    const qint64 seconds = handoff.seconds;
    // Minutes and seconds are the same in every language; only the short form is translated.
    const QString length = seconds < 60
        ? applicationText(QStringLiteral("%lld s"), language).replace(QLatin1String("%lld"), QString::number(seconds))
        : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    QStringList parts{length, handoff.aspectRatio};
    if (handoff.style)
        parts.append(*handoff.style);
    return parts.join(QStringLiteral(" · "));
}

qint64 handoffTargetSeconds(qint64 seconds)
{
    // With the bounds 10 and 3600, 5 becomes 10, 45 stays 45 and 7200 becomes 3600.
    return std::clamp(seconds, DirectorBriefDraft::kShortestSeconds, DirectorBriefDraft::kLongestSeconds);
}

qint64 handoffScenesCount(qint64 seconds)
{
    // Held first, so that no length the chat model wrote can overflow the sum.
    const qint64 held = std::clamp<qint64>(seconds, 0, kHandoffMostScenes * 10);
    // Adding 9 rounds up: 45 gives 54 / 10 = 5 scenes and 40 gives 49 / 10 = 4. Zero gives 0,
    // which the clamp lifts to 1.
    return std::clamp<qint64>((held + 9) / 10, 1, kHandoffMostScenes);
}

QString filmHandoffOperationID(const QString &messageID)
{
    return QStringLiteral("film-handoff-") + messageID;
}

HandoffDirectors handoffDirectors(const JSONValue::Object &answer)
{
    HandoffDirectors directors;
    directorsOf(answer, "agents", false, directors.own);
    directorsOf(answer, "available", true, directors.available);
    return directors;
}

std::optional<AccountDirector> chooseHandoffDirector(const HandoffDirectors &directors,
    const std::optional<QString> &agentTask, std::optional<AccountDirector> current)
{
    if (agentTask) {
        const auto ofTask = [&](const AccountDirector &director) { return director.task == agentTask; };
        // Replaces the earlier choice even when no own director matches. If the available list has
        // no match either, the choice is empty and the fallbacks below decide.
        current = firstOf(directors.own, ofTask);
        if (!current)
            current = firstOf(directors.available, ofTask);
    }
    // Without an agent task this is the director chosen before, returned without being looked up
    // in the new lists.
    if (current)
        return current;
    if (auto chosen = firstOf(directors.own, [](const AccountDirector &director) { return director.isDefault; }))
        return chosen;
    if (auto chosen = firstOf(directors.own,
            [](const AccountDirector &director) { return director.locked && !director.task; }))
        return chosen;
    if (!directors.own.empty())
        return directors.own.front();
    if (!directors.available.empty())
        return directors.available.front();
    return std::nullopt;
}

StoryChatBrief handoffBrief(const GeneralChat::FilmHandoff &handoff, const ChatHandoffLink &link,
    const std::optional<AccountDirector> &director, const QString &scope, const std::optional<QString> &script)
{
    DirectorBriefDraft draft;
    draft.idea = graphemePrefix(handoff.idea, DirectorBriefDraft::kIdeaLimit);
    draft.duration = QString::number(handoffTargetSeconds(handoff.seconds));
    draft.aspectRatio = handoff.aspectRatio;
    draft.durationChosen = true;
    draft.aspectChosen = true;
    draft.choicesVersion = DirectorBriefDraft::kChoicesVersion;
    if (handoff.speechLanguage)
        draft.language = *handoff.speechLanguage;
    // At most one of agentTask and agentID is set here, and neither without a director.
    if (director) {
        if (director->isAvailable)
            draft.agentTask = director->task;
        else
            draft.agentID = director->id;
    }
    draft.agentScope = scope;
    draft.script = script;
    draft.chatHandoff = link;
    draft.title = handoff.title;
    StoryChatBrief brief;
    brief.draft = std::move(draft);
    brief.style = handoff.style.value_or(QString());
    return brief;
}

JSONValue::Object handoffStoryboardArguments(const GeneralChat::FilmHandoff &handoff,
    const std::optional<QString> &script)
{
    JSONValue::Object arguments;
    // The cut matters for a script that came with the hand-off, because canCreateFilm measures
    // only pasted text.
    arguments[QStringLiteral("idea")] = JSONValue(graphemePrefix(script.value_or(handoff.idea), kHandoffScriptLimit));
    arguments[QStringLiteral("target_duration")] = JSONValue(double(handoffTargetSeconds(handoff.seconds)));
    arguments[QStringLiteral("aspect_ratio")] = JSONValue(handoff.aspectRatio);
    arguments[QStringLiteral("output_mode")] = JSONValue(QStringLiteral("video"));
    arguments[QStringLiteral("scenes_count")] = JSONValue(double(handoffScenesCount(handoff.seconds)));
    if (handoff.speechLanguage)
        arguments[QStringLiteral("language")] = JSONValue(*handoff.speechLanguage);
    if (handoff.style)
        arguments[QStringLiteral("style")] = JSONValue(*handoff.style);
    return arguments;
}

std::optional<HandoffCreationFailure> handoffCreationFailure(const StoryboardWorkspaceState &state,
    bool hasPricingPage)
{
    if (state.which != StoryboardWorkspaceState::Case::failed || state.text.isEmpty())
        return std::nullopt;
    const GenerationFailure failure = classifyFailureMessage(state.text);
    // Lack of credits without a pricing page still gives the message, but with the flag false, so
    // no purchase is offered that has nowhere to lead.
    return HandoffCreationFailure{failure.message, failure.kind == GenerationFailure::Kind::credits && hasPricingPage};
}

} // namespace tessary
