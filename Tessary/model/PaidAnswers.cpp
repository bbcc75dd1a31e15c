#include "Tessary/model/PaidAnswers.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/CreditFigures.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessary {

namespace {

const JSONValue *member(const JSONValue::Object &object, const QString &name)
{
    const auto found = object.find(name);
    return found == object.end() || found->second.isNull() ? nullptr : &found->second;
}

const JSONValue *member(const JSONValue::Object &object, const char *name)
{
    return member(object, QString::fromLatin1(name));
}

// A figure a price answer names (a number, or a text that reads as one).
std::optional<double> namedPrice(const JSONValue::Object &answer)
{
    for (const char *name : {"estimated_credits", "estimated_admission_credits", "cost_credits"}) {
        const JSONValue *value = member(answer, name);
        if (!value)
            continue;
        std::optional<double> figure = value->doubleValue();
        if (!figure) {
            if (const std::optional<QString> text = value->asString()) {
                bool read = false;
                const double parsed = text->trimmed().toDouble(&read);
                figure = read ? std::optional(parsed) : std::nullopt;
            }
        }
        if (figure && std::isfinite(*figure) && *figure >= 0)
            return figure;
    }
    return std::nullopt;
}

// What a member that names the work holds: its follower reads it so, and a value of another kind names nothing.
enum class Naming {
    // An id the work is followed by (a turn, a job, a run, a ticket...): a text that is not blank, or a number, which
    // goes back to the service in its plain form as every id does.
    id,
    // A link or a word (a status, an improved prompt, a plan): a text that is not blank.
    text,
    // true: a start, a result that is ready.
    flag,
    // Any value but false and a blank text: the result itself.
    value,
};

Naming namingOf(const QString &name)
{
    if (name == QLatin1String("started") || name == QLatin1String("ready"))
        return Naming::flag;
    if (name == QLatin1String("result"))
        return Naming::value;
    if (name == QLatin1String("id") || name.endsWith(QLatin1String("_id")) || name == QLatin1String("ticket"))
        return Naming::id;
    return Naming::text;
}

// Whether a member names the work, in the kind its follower reads (null is no value). An id of another kind (an
// object, a list, true or false) names nothing: the answer is read as one that names no work.
bool names(const JSONValue::Object &answer, const QString &name)
{
    const JSONValue *value = member(answer, name);
    if (!value)
        return false;
    switch (namingOf(name)) {
    case Naming::id:
        if (const std::optional<double> number = value->asNumber())
            return std::isfinite(*number);
        [[fallthrough]];
    case Naming::text: {
        const std::optional<QString> text = value->asString();
        return text && !text->trimmed().isEmpty();
    }
    case Naming::flag:
        return value->asBool() == true;
    case Naming::value:
        if (value->asBool() == false)
            return false;
        if (const std::optional<QString> text = value->asString())
            return !text->trimmed().isEmpty();
        return true;
    }
    return false;
}

// The service's own sentence of a failure, from a text or an object's message.
std::optional<QString> sentence(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<QString> text = value->asString())
        return text->trimmed();
    if (const JSONValue::Object *object = value->asObject()) {
        for (const char *name : {"message", "detail", "error"}) {
            if (const std::optional<QString> text = sentence(member(*object, name)); text && !text->isEmpty())
                return text;
        }
        return QString();
    }
    return std::nullopt;
}

// Whether the answer says the work failed (a failed status, an error member), with the service's reason (empty when
// it gave none). An operation id taken before ("DUPLICATE") is no failure: the call went through then.
std::optional<QString> failure(const JSONValue::Object &answer)
{
    if (paidCallTakenBefore(answer))
        return std::nullopt;
    const JSONValue *status = member(answer, "status");
    const QString said = status ? status->asString().value_or(QString()).trimmed().toLower() : QString();
    const bool failedStatus = said == QLatin1String("failed") || said == QLatin1String("error")
        || said == QLatin1String("refused") || said == QLatin1String("rejected");
    std::optional<QString> reason = sentence(member(answer, "error"));
    // An error member that says nothing is no failure by itself.
    if (!failedStatus && (!reason || reason->isEmpty()))
        return std::nullopt;
    if (!reason || reason->isEmpty()) {
        for (const char *name : {"detail", "message", "reason"}) {
            if (std::optional<QString> text = sentence(member(answer, name)); text && !text->isEmpty())
                return text;
        }
    }
    return reason.value_or(QString());
}

PaidAnswerRule namedBy(QStringList members, QString follower, bool takesMedia = true)
{
    return PaidAnswerRule{PaidAnswerRule::Work::named, std::move(members), takesMedia, std::move(follower)};
}

// The members that name a road's work where the road names no others of its own.
QStringList usualWorkMembers()
{
    return {QStringLiteral("job_id"), QStringLiteral("run_id"), QStringLiteral("task_id"), QStringLiteral("ticket"),
        QStringLiteral("ticket_id"), QStringLiteral("generation_id"), QStringLiteral("turn_id"),
        QStringLiteral("message_id"), QStringLiteral("media_id"), QStringLiteral("url"), QStringLiteral("result"),
        QStringLiteral("started")};
}

// One row per paid road: what its answer names when it took the call, and what follows that work.
const std::vector<std::pair<QString, PaidAnswerRule>> &ruleTable()
{
    using Work = PaidAnswerRule::Work;
    const QStringList turn{QStringLiteral("turn_id")};
    static const std::vector<std::pair<QString, PaidAnswerRule>> table{
        // Turns of a film's thread: a production action (the assembly, narration, a reference draw, a scene's tool),
        // a message to the film's director, the director's decision.
        {QStringLiteral("scene.paid"), {Work::turn, turn, false,
            QStringLiteral("the turn followed to its end with storychat_turn_status, then the film read again")}},
        {QStringLiteral("storychat.message"), {Work::turn, turn, false,
            QStringLiteral("the turn taken up by the film's chat open over it and followed there; else read as it opens")}},
        {QStringLiteral("director.stop"), {Work::turn, turn, false,
            QStringLiteral("the decision's turn shown in the film's chat, read as it opens")}},
        // Starts that say in so many words that they started: an answer that says neither that it started nor that
        // it did not (an empty object, a status alone) may have been charged, and is held.
        {QStringLiteral("scene.start"), {Work::started, {}, false,
            QStringLiteral("the film read again and its scene's render polled until it is shot")}},
        {QStringLiteral("scene.prepare"), {Work::started, {}, false,
            QStringLiteral("the film read again and the scene's preparation polled")}},
        {QStringLiteral("agent.run"), {Work::started, {}, false,
            QStringLiteral("the director's run asked after with agent_run status")}},
        // Work followed by the id the answer names, or a result it holds.
        {QStringLiteral("tool"), namedBy({QStringLiteral("run_id"), QStringLiteral("ready")},
            QStringLiteral("the run polled with tool_result, its result shown on the tool's sheet and kept in My work"))},
        {QStringLiteral("trend"), namedBy({QStringLiteral("job_id")},
            QStringLiteral("the job polled with video_result, its video kept in My work"))},
        {QStringLiteral("music.action"), namedBy({QStringLiteral("job_id")},
            QStringLiteral("the job polled with music_result, its files or new track on the track's action"))},
        // A voice in training is watched by its id or, where the answer names none, found by its name: an answer
        // saying how it stands names it.
        {QStringLiteral("music.voice"), namedBy({QStringLiteral("id"), QStringLiteral("voice_id"), QStringLiteral("status")},
            QStringLiteral("the voice watched until it is trained, then listed among the voices"))},
        {QStringLiteral("music.lyrics"), namedBy({QStringLiteral("task_id")},
            QStringLiteral("the task polled with music_lyrics_result, the lyrics shown on the lyrics sheet"))},
        {QStringLiteral("chat.send"), namedBy({QStringLiteral("turn_id"), QStringLiteral("message_id")},
            QStringLiteral("the chat's thread read again, the turn followed there"), false)},
        {QStringLiteral("chat.proposal"), namedBy({QStringLiteral("job_id"), QStringLiteral("started")},
            QStringLiteral("the proposal's job followed in the chat's thread"), false)},
        {QStringLiteral("storyboard.create"), namedBy({QStringLiteral("storyboard_id")},
            QStringLiteral("the films listed again and the new film opened"), false)},
        {QStringLiteral("create.improvePrompt"), namedBy({QStringLiteral("enhanced_prompt")},
            QStringLiteral("the improved prompt put on the Create page it was asked for"))},
        // A shot is followed by the work its answer names: words or media in its place name no shot.
        {QStringLiteral("scene.shoot"), namedBy(usualWorkMembers(),
            QStringLiteral("the film read again and its scene's shot polled until it is made"), false)},
        {QStringLiteral("plan"), namedBy({QStringLiteral("action"), QStringLiteral("checkout_url"), QStringLiteral("note"),
            QStringLiteral("plan")}, QStringLiteral("the account read again for its plan"), false)},
    };
    return table;
}

std::optional<double> sentCost(const JSONValue::Object &sent)
{
    const auto found = sent.find(QStringLiteral("expected_cost"));
    return found == sent.end() ? std::nullopt : found->second.doubleValue();
}

} // namespace

const PaidAnswerRule &paidAnswerRule(const std::optional<QString> &road)
{
    static const PaidAnswerRule usual = namedBy(usualWorkMembers(), QString());
    if (!road)
        return usual;
    for (const auto &[name, rule] : ruleTable()) {
        if (name == *road)
            return rule;
    }
    return usual;
}

std::optional<QString> paidAnswerID(const JSONValue::Object &answer, const QString &name)
{
    const JSONValue *value = member(answer, name);
    if (!value)
        return std::nullopt;
    if (const std::optional<double> number = value->asNumber())
        return std::isfinite(*number) ? value->plainText() : std::nullopt;
    const std::optional<QString> text = value->asString();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QStringList paidAnswerRoads()
{
    QStringList roads;
    for (const auto &row : ruleTable())
        roads << row.first;
    return roads;
}

bool paidAnswerRoadKnown(const QString &road)
{
    const auto &table = ruleTable();
    return std::any_of(table.begin(), table.end(), [&](const auto &row) { return row.first == road; });
}

PaidAnswerReading readPaidAnswer(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer)
{
    using Said = PaidAnswerReading::Said;
    using Work = PaidAnswerRule::Work;
    const PaidAnswerRule &rule = paidAnswerRule(sent.road);
    if (!answer)
        return {rule.takesMedia ? Said::tookIt : Said::unreadable, {}, {}};
    checkPaidAnswer(*answer, sent.operationID, sent.expectedCost);
    const auto isTrue = [&answer](const char *name) {
        const JSONValue *value = member(*answer, name);
        return value && value->asBool() == true;
    };
    const auto namesWork = [&] {
        return std::any_of(rule.members.begin(), rule.members.end(),
            [&](const QString &name) { return names(*answer, name); });
    };
    const std::optional<double> figure = namedPrice(*answer);
    const bool priceAsked = isTrue("price_changed") || isTrue("confirm_required");
    const std::optional<QString> failed = failure(*answer);
    if (rule.work == Work::turn) {
        // A moved price with the figure to confirm; else the turn it names is followed (its end says what came of
        // it). A price answer without a usable figure cannot be read: held, asked again under the same op_id.
        if (isTrue("price_changed") && figure)
            return {Said::priceMoved, figure, {}};
        if (namesWork())
            return {Said::tookIt, {}, {}};
        if (!priceAsked && paidAnswerDeclined(*answer))
            return {Said::notStarted, {}, {}};
        if (!priceAsked && failed)
            return {Said::failed, {}, *failed};
        return {Said::unreadable, {}, {}};
    }
    if (priceAsked)
        return {Said::priceMoved, figure, {}};
    if (paidAnswerDeclined(*answer))
        return {Said::notStarted, {}, {}};
    if (failed)
        return {Said::failed, {}, *failed};
    if (rule.work == Work::started ? isTrue("started") : namesWork())
        return {Said::tookIt, {}, {}};
    // No work named and no word that nothing started: it may have been taken and charged.
    return {Said::unreadable, {}, {}};
}

PaidAnswerReading readPaidAnswer(const QString &road, const JSONValue::Object &sentArguments,
    const std::optional<JSONValue::Object> &answer)
{
    ConfirmedCallReceipt sent;
    sent.road = road;
    const auto opID = sentArguments.find(QStringLiteral("op_id"));
    sent.operationID = opID == sentArguments.end() ? std::nullopt : opID->second.plainText();
    sent.expectedCost = sentCost(sentArguments);
    return readPaidAnswer(sent, answer);
}

void endUnlessTaken(const PaidAnswerReading &reading)
{
    using Said = PaidAnswerReading::Said;
    switch (reading.said) {
    case Said::tookIt:
        return;
    case Said::notStarted:
        throw PaidCallRefusal(paidCallNotStartedText(), true);
    case Said::priceMoved:
        throw PaidCallRefusal(paidCallPriceMovedText(reading.newPrice), true);
    case Said::failed:
        throw PaidCallRefusal(paidCallFailedText(reading.reason), true);
    case Said::unreadable:
        break;
    }
    throw PaidAnswerMismatch(paidAnswerNamesNothingText());
}

QString paidCallPriceMovedText(const std::optional<double> &newPrice)
{
    if (newPrice)
        return applicationText(QStringLiteral("Vemaris did not start it; nothing was charged. Its price is now %1 cr: "
                                              "its button asks for it before anything is charged."))
            .arg(formatCredits(*newPrice, AppLanguage::current()));
    return applicationText(QStringLiteral("Vemaris did not start it; nothing was charged. Its price changed: its button "
                                          "asks the new price before anything is charged."));
}

QString paidCallFailedText(const QString &reason)
{
    QString said = reason.trimmed();
    if (said.isEmpty())
        return applicationText(QStringLiteral("It did not go through."));
    if (!said.endsWith(u'.') && !said.endsWith(u'!') && !said.endsWith(u'?'))
        said += u'.';
    return applicationText(QStringLiteral("It did not go through: %1")).arg(said);
}

QString paidAnswerNamesNothingText()
{
    return applicationText(QStringLiteral("Vemaris answered without naming the work it started. It may have been "
                                          "charged; Check again asks for it without paying twice."));
}

} // namespace tessary
