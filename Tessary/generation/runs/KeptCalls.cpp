/*
 * Builds the text shown for a paid call from its receipt: a title for the work, the film it
 * belongs to, and the sentence for how the call ended. The title functions and the outcome
 * sentences share workTitle, which splits on whether the receipt names a road; a road's title
 * comes from its name, arguments and context, any other from the storyboard target or the service.
 * The interface language is passed down to every lookup of wording. Receipts are only read and no
 * state is kept between calls, so the functions can be called in any order.
 */
#include "Tessary/generation/runs/KeptCalls.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QLocale>

#include <cmath>

#include <utility>

namespace tessary {

namespace {

// The English sentence is itself what is handed to the lookup, so rewording one here also changes
// what is looked up. It is read as UTF-8 because some sentences hold characters outside Latin-1,
// such as the curly quotes around a prompt.
QString text(const char *english, const QString &language)
{
    return applicationText(QString::fromUtf8(english), language);
}

// A film's production action by what it makes.
QString actionTitle(const QString &action, const QString &language)
{
    // The table holds the English titles and translates only the one that matches, so a single
    // static copy serves every language. Names are matched exactly, case included.
    static const std::pair<const char *, const char *> names[] = {{"translate_project", "Translation"},
        {"generate_reference", "Reference"}, {"prepare_scene", "Scene preparation"},
        {"regenerate_script", "New script"}, {"generate_all", "Animate All"}, {"narration", "Narration"},
        {"generate_narration", "Narration"}, {"voice_over", "Voice-over"}};
    for (const auto &[name, title] : names) {
        if (action == QLatin1String(name))
            return text(title, language);
    }
    // An action missing from the table still gets a title made from its own name; only an empty
    // name, which is what a receipt without an action gives, becomes "Film action".
    return action.isEmpty() ? text("Film action", language) : readableModelValue(action);
}

// The language a translation makes, by its name in the interface language ("French"); its code when unknown.
std::optional<QString> translationLanguage(const ConfirmedCallReceipt &receipt, const QString &language)
{
    const auto parameters = receipt.arguments.find(QStringLiteral("parameters"));
    const JSONValue::Object *members = parameters == receipt.arguments.end() ? nullptr : parameters->second.asObject();
    const auto target = members ? members->find(QStringLiteral("target_language")) : JSONValue::Object::const_iterator();
    // The null check on members has to come first: without an object, target is a default iterator
    // that belongs to no map and must not be compared or read.
    const std::optional<QString> code = members && target != members->end() ? target->second.asString() : std::nullopt;
    if (!code || code->trimmed().isEmpty())
        return std::nullopt;
    const QLocale locale(code->trimmed());
    // QLocale falls back to the C locale for a code it does not recognise, so C here means unknown
    // and the code is shown as the receipt has it, trimmed.
    if (locale.language() == QLocale::C)
        return code->trimmed();
    const QString name = QLocale(language).languageToString(locale.language());
    return name.isEmpty() ? code->trimmed() : name;
}

// A member of a production action's parameters, as text; none when absent or empty.
std::optional<QString> parameterText(const ConfirmedCallReceipt &receipt, const char *name, const char *inside = nullptr)
{
    // With `inside` given, the search goes one object deeper: name "name" inside "suggestion"
    // reads parameters.suggestion.name. A missing or non-object level at either step leaves
    // members null, which ends as none rather than as an error.
    const auto parameters = receipt.arguments.find(QStringLiteral("parameters"));
    const JSONValue::Object *members = parameters == receipt.arguments.end() ? nullptr : parameters->second.asObject();
    if (members && inside) {
        const auto nested = members->find(QString::fromLatin1(inside));
        members = nested == members->end() ? nullptr : nested->second.asObject();
    }
    const auto found = members ? members->find(QString::fromLatin1(name)) : JSONValue::Object::const_iterator();
    const std::optional<QString> value = members && found != members->end() ? found->second.plainText() : std::nullopt;
    // Blank counts as absent, so callers can append the value after a separator without testing it
    // again.
    return value && !value->trimmed().isEmpty() ? std::optional(value->trimmed()) : std::nullopt;
}

// A production action named as the person asked for it: the assembly by its button, a reference by its name, a
// scene's narration by its scene, a translation with the language it makes.
QString productionActionTitle(const ConfirmedCallReceipt &receipt, const QString &language)
{
    const auto action = receipt.arguments.find(QStringLiteral("action"));
    const QString name = action == receipt.arguments.end() ? QString() : action->second.plainText().value_or(QString());
    // The assembly is settled before actionTitle, whose table has no entry for it. An absent
    // without_narration compares unequal to "true" and gives the plain "Assemble film".
    if (name == QLatin1String("export_film"))
        return parameterText(receipt, "without_narration") == QLatin1String("true")
            ? text("Assemble without narration", language)
            : text("Assemble film", language);
    // The action's title stands alone unless a detail is found below: generate_reference with the
    // suggestion name "Tram" gives "Reference · Tram", and without that name just "Reference".
    QString title = actionTitle(name, language);
    std::optional<QString> named;
    if (name == QLatin1String("translate_project")) {
        named = translationLanguage(receipt, language);
    } else if (name == QLatin1String("generate_reference")) {
        named = parameterText(receipt, "name", "suggestion");
    } else if (name == QLatin1String("narration") || name == QLatin1String("generate_narration")) {
        bool number = false;
        // A missing scene_index becomes an empty string, which toLongLong fails to parse; `number`
        // stays false and the title goes without its scene. The flag is needed because a failed
        // parse also returns 0, a valid index.
        const qint64 index = parameterText(receipt, "scene_index").value_or(QString()).toLongLong(&number);
        if (number && index >= 0)
            named = text("Scene %1", language).arg(sceneNumber(int(index)));
    }
    return named ? title + QStringLiteral(" · ") + *named : title;
}

// The name a road wrote for its work in the receipt (context "title": a tool's title, a music action on its track).
std::optional<QString> namedWork(const ConfirmedCallReceipt &receipt)
{
    if (!receipt.context)
        return std::nullopt;
    const auto found = receipt.context->find(QStringLiteral("title"));
    const std::optional<QString> title = found == receipt.context->end() ? std::nullopt : found->second.asString();
    return title && !title->trimmed().isEmpty() ? std::optional(title->trimmed()) : std::nullopt;
}

// A paid road by what it makes.
QString plainRoadTitle(const QString &road, const QString &language)
{
    // "scene.paid" has no entry because roadTitle names it by its production action before coming
    // here.
    static const std::pair<const char *, const char *> names[] = {{"scene.start", "Scene start"},
        {"scene.shoot", "Scene shot"}, {"create.improvePrompt", "Prompt improvement"},
        {"storyboard.create", "New storyboard"}, {"chat.send", "Chat message"}, {"chat.proposal", "Chat proposal"},
        {"storychat.message", "Message to the director"}, {"director.stop", "Director's decision"},
        {"agent.run", "Director's run"}, {"scene.prepare", "Scene preparation"}, {"tool", "Tool run"}, {"service.tool", "Tool run"}, {"trend", "Trend"},
        {"plan", "Plan change"},
        {"music.action", "Music action"}, {"music.voice", "Voice creation"}, {"music.lyrics", "Lyrics"}};
    for (const auto &[name, title] : names) {
        if (road == QLatin1String(name))
            return text(title, language);
    }
    // A road not in the table is still named from its own text: "a.b" is passed on as "a b".
    return readableModelValue(QString(road).replace(u'.', u' '));
}

// The scene a road wrote its work is for, by its place in the film (context "scene_index"): "Scene 3".
std::optional<QString> namedScene(const ConfirmedCallReceipt &receipt, const QString &language)
{
    if (!receipt.context)
        return std::nullopt;
    const auto found = receipt.context->find(QStringLiteral("scene_index"));
    const std::optional<double> index = found == receipt.context->end() ? std::nullopt : found->second.asNumber();
    // Written as !(>= 0) so that NaN is turned away along with negatives. The upper limit also
    // stops infinity, and has to be tested before the cast below, since converting a double
    // outside the range of qint64 is undefined. The floor test drops fractions: 2.0 passes, 2.5
    // gives no scene.
    if (!index || !(*index >= 0) || *index > double(kLargestScenePosition) || *index != std::floor(*index))
        return std::nullopt;
    return text("Scene %1", language).arg(sceneNumber(qint64(*index)));
}

// The receipt must have a road, which is dereferenced unchecked; workTitle tests it first. The
// order of the cases decides the title: a production action, then the scene, then the work's own
// name, then the road alone.
QString roadTitle(const ConfirmedCallReceipt &receipt, const QString &language)
{
    const QString &road = *receipt.road;
    if (road == QLatin1String("scene.paid"))
        return productionActionTitle(receipt, language);
    // The scene goes before the name: a receipt whose context holds both scene_index and title
    // shows only the scene.
    if (const std::optional<QString> scene = namedScene(receipt, language))
        return plainRoadTitle(road, language) + QStringLiteral(" · ") + *scene;
    const std::optional<QString> work = namedWork(receipt);
    if (!work)
        return plainRoadTitle(road, language);
    // A music action names itself with its track ("Cover · Harbour Lights").
    if (road == QLatin1String("music.action"))
        return *work;
    return plainRoadTitle(road, language) + QStringLiteral(" · ") + *work;
}

QString kindTitle(CreationKind kind, const QString &language, const TessaryRemoteConfiguration *configuration)
{
    return localizedText(rawValue(kind), configuration, language);
}

// The work itself, without its film.
QString workTitle(const ConfirmedCallReceipt &receipt, const QString &language,
    const TessaryRemoteConfiguration *configuration)
{
    // The road is tested before the target because a receipt can have both: a start by the project
    // engine is sent on the road "scene.start" with a storyboard target, and is titled by its
    // road.
    if (receipt.road)
        return roadTitle(receipt, language);
    const QString kind = kindTitle(receipt.kind, language, configuration);
    if (!receipt.storyboardTarget)
        return localizedText(receipt.providerName, configuration, language) + QStringLiteral(" · ") + kind;
    const StoryboardAttachmentTarget &target = *receipt.storyboardTarget;
    // A target without a destination counts as a scene, as it does where GenerationRuns looks for
    // a scene's held media.
    switch (target.destination.value_or(StoryboardAttachmentDestination::scene)) {
    case StoryboardAttachmentDestination::scene:
        return text("Scene %1", language).arg(sceneNumber(target.scenePosition)) + QStringLiteral(" · ") + kind;
    case StoryboardAttachmentDestination::characterPortrait:
        // Receipts of earlier versions name no character: the title is then the work alone.
        if (!target.characterName || target.characterName->trimmed().isEmpty())
            return text("Portrait", language);
        return text("Portrait", language) + QStringLiteral(" · ") + target.characterName->trimmed();
    case StoryboardAttachmentDestination::characterAngle:
        return text("Character view", language) + QStringLiteral(" · ") + target.characterName.value_or(QString());
    case StoryboardAttachmentDestination::boardReference:
        // The slot's name is preferred, and the label is used only where there is no slot.
        return text("Reference", language) + QStringLiteral(" · ")
            + (target.referenceSlot ? target.referenceSlot->name : target.referenceLabel.value_or(QString()));
    }
    return kind;
}

} // namespace

QString keptCallTitle(const ConfirmedCallReceipt &receipt, const QString &language,
    const TessaryRemoteConfiguration *configuration, const std::optional<QString> &filmTitle)
{
    const QString title = workTitle(receipt, language, configuration);
    // A blank film title is treated as none, so the title never ends in a bare separator.
    if (!filmTitle || filmTitle->trimmed().isEmpty())
        return title;
    return title + QStringLiteral(" · ") + filmTitle->trimmed();
}

std::optional<QString> keptCallFilmTitle(const ConfirmedCallReceipt &receipt, const std::vector<StoryboardProject> &films)
{
    std::optional<QString> film = receipt.film;
    // The film written on the receipt itself wins; the target's storyboard is used only when there
    // is none and its id is not empty.
    if (!film && receipt.storyboardTarget && !receipt.storyboardTarget->storyboardID.isEmpty())
        film = receipt.storyboardTarget->storyboardID;
    const auto thread = receipt.arguments.find(QStringLiteral("thread_id"));
    const std::optional<QString> threadID = thread == receipt.arguments.end() ? std::nullopt : thread->second.plainText();
    // A director's decision names its film by the story-chat thread it was made in.
    for (const StoryboardProject &each : films) {
        // The film value may hold either a film's id or its story-chat thread's id, so both are
        // compared.
        const bool named = film && (each.id == *film || (each.storychatThreadID && each.storychatThreadID == film));
        // The thread argument counts only when no film is named. Testing threadID first matters:
        // two empty optionals compare equal, so without it a call with no thread would match the
        // first film that has no thread either. The first match ends the search, and if its title
        // is blank the answer is none, without trying the titles kept with the call.
        if (named || (!film && threadID && each.storychatThreadID == threadID))
            return each.title.trimmed().isEmpty() ? std::nullopt : std::optional(each.title.trimmed());
    }
    // Films not read yet (after a launch): the title kept with the call, or the one a storyboard target carries.
    if (receipt.filmTitle && !receipt.filmTitle->trimmed().isEmpty())
        return receipt.filmTitle->trimmed();
    if (receipt.storyboardTarget && !receipt.storyboardTarget->storyboardTitle.trimmed().isEmpty())
        return receipt.storyboardTarget->storyboardTitle.trimmed();
    return std::nullopt;
}

QString keptCallUnrepeatableText(const ConfirmedCallReceipt &receipt, const QString &language)
{
    // Tested before the road, so a plan change whose receipt has nothing to follow gets this text
    // and not the plan's. A receipt with no road compares unequal to "plan" and reaches the
    // general text.
    if (paidReceiptHasNothingToFollow(receipt))
        return text("It may have started and been charged, but its answer named nothing to follow, so it is not sent "
                    "again: look for what it made in My work, and at your balance, before making another.",
            language);
    if (receipt.road == QLatin1String("plan"))
        return text("A plan change is never asked for twice: Plans and credits reads your plan and shows whether it "
                    "went through.", language);
    return text("It may have been charged, and sent again it could be charged twice, so it is not sent again: look for "
                "what it made in My work, and at your balance, before making another.",
        language);
}

QString keptCallWorkTitle(const ConfirmedCallReceipt &receipt, const QString &language)
{
    // No configuration is passed, so unlike keptCallTitle this title cannot take wording from the
    // configuration's tables.
    return workTitle(receipt, language, nullptr);
}

QString keptCallBeingMadeText(const ConfirmedCallReceipt &receipt, const QString &language)
{
    const QString work = workTitle(receipt, language, nullptr);
    // The charge is mentioned only for a known cost above zero: a quote that named no figure
    // leaves expectedCost empty, and a free call has nothing to report.
    const bool charged = receipt.expectedCost && *receipt.expectedCost > 0;
    // Both values go into one arg call, which fills the places in a single pass; with chained
    // calls, a "%2" inside the work's title would be replaced by the cost.
    return charged ? text("%1 is being made: %2 cr were charged.", language)
                         .arg(work, formatCredits(*receipt.expectedCost, language))
                   : text("%1 is being made.", language).arg(work);
}

// The failure is read only for a refused or mismatched end, and may be null there; the other ends
// ignore it.
QString keptCallOutcomeText(PaidCallEnd end, const std::exception_ptr &failure, const ConfirmedCallReceipt &receipt,
    const QString &language)
{
    switch (end) {
    case PaidCallEnd::answered: {
        // Latest update names no card: the Create screen's own work is named by its prompt, any other by the work.
        const QString prompt = receipt.road || receipt.storyboardTarget ? QString() : receipt.prompt.trimmed();
        const bool charged = receipt.expectedCost && *receipt.expectedCost > 0;
        const QString cost = charged ? formatCredits(*receipt.expectedCost, language) : QString();
        // A prompt that is blank after trimming falls through to the work's title, so the sentence
        // never quotes nothing.
        if (!prompt.isEmpty())
            return charged ? text("“%1” went through: %2 cr were charged.", language).arg(prompt, cost)
                           : text("“%1” went through.", language).arg(prompt);
        const QString work = workTitle(receipt, language, nullptr);
        return charged ? text("%1 went through: %2 cr were charged.", language).arg(work, cost)
                       : text("%1 went through.", language).arg(work);
    }
    case PaidCallEnd::refused: {
        QString reason;
        // Rethrowing is how the type held by an exception_ptr is found. A null pointer must not be
        // rethrown, hence the check. A null failure or a type not caught by name leaves the reason
        // empty.
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const PaidCallRefusal &refusal) {
            // What came of it, said whole by the road's rule of answers.
            if (refusal.saysAll())
                return refusal.message();
            reason = refusal.message();
        } catch (const MCPClientError &error) {
            reason = error.message();
        } catch (...) {
        }
        // Trimmed before the comparisons below, which need the whole text to be equal.
        reason = reason.trimmed();
        // The service answered that it started nothing: said as it is.
        if (reason == paidCallNotStartedText() || reason == paidCallPriceMovedText())
            return reason;
        // The full stop keeps the reason apart from the sentence after it: "Model busy" becomes
        // "It was refused: Model busy. Nothing was charged." An empty reason gets none, or the
        // empty test that follows would miss it.
        if (!reason.isEmpty() && !reason.endsWith(u'.'))
            reason += u'.';
        if (reason.isEmpty())
            return text("It was refused. Nothing was charged.", language);
        // A reason that says so already is not followed by it a second time.
        return reason.contains(QStringLiteral("nothing was charged"), Qt::CaseInsensitive)
            ? text("It was refused: %1", language).arg(reason)
            : text("It was refused: %1 Nothing was charged.", language).arg(reason);
    }
    case PaidCallEnd::mismatched:
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const PaidAnswerMismatch &mismatch) {
            return mismatch.message();
        } catch (...) {
        }
        // Reached when the failure is null or is not a PaidAnswerMismatch, so there is no message
        // about the answer to show.
        return paidCallLostText();
    case PaidCallEnd::onItsWay:
        return paidCallOnItsWayText();
    // Leaves the switch for the closing text, which also covers any end without a case of its own.
    case PaidCallEnd::lost:
        break;
    }
    return text("Still no answer. It may have been charged; Check again asks for it without paying twice.", language);
}

} // namespace tessary
