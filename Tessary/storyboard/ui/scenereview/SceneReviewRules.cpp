/*
 * Turns scene JSON and action states into plain structs of display texts, symbols and tones,
 * keeping no state between calls. sceneDetail picks the wanted scene out of a reply,
 * agentReportModel reads that object into steps, takes and the footage check, and footageRows
 * words the check. On the preparation side, PreparationSnapshot::of copies the action's state and
 * preparationSection decides what to offer, while preparationConfirmation words the question for
 * the same quote. JSON of an unexpected shape becomes an empty or missing value instead of a
 * failure. Wording goes through mcp::clientText, which gets no language here; prices and dates
 * follow the language passed in.
 */
#include "Tessary/storyboard/ui/scenereview/SceneReviewRules.h"

#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

QString text(const char *english)
{
    return mcp::clientText(english);
}

// The text of a value for a person; the empty text when it has none.
QString shown(const JSONValue *value)
{
    return value ? value->stringValue().value_or(QString()) : QString();
}

// Null, arrays and objects fall outside, so callers can tell a plain value from one that needs its
// keys read.
bool isScalar(const JSONValue &value)
{
    return value.isString() || value.isNumber() || value.isBool();
}

// An element that is no object still gives a step, an empty one, so the log keeps the length and
// order of the JSON array.
AgentReportStep stepOf(const JSONValue &element)
{
    AgentReportStep step;
    if (!element.isObject())
        return step;
    step.name = shown(element.find("step"));
    step.at = shown(element.find("at"));
    step.text = shown(element.find("text"));
    if (const JSONValue *violations = element.find("violations"); violations && violations->isArray()) {
        for (const JSONValue &violation : *violations->asArray()) {
            QString finding = violationText(violation);
            // A finding object with none of the known keys reads as the empty text and is dropped
            // here, which keeps findings free of blank entries.
            if (!finding.isEmpty())
                step.findings.append(std::move(finding));
        }
    }
    return step;
}

AgentReportTake takeOf(const JSONValue &element)
{
    AgentReportTake take;
    // Set before the first return, so the dash also stands for an element that is no object.
    take.createdAt = QStringLiteral("—");
    if (!element.isObject())
        return take;
    if (const JSONValue *url = element.find("url"))
        take.url = url->stringValue();
    if (const JSONValue *created = element.find("created_at")) {
        if (std::optional<QString> when = created->stringValue())
            take.createdAt = std::move(*when);
    }
    // The comparison is with an optional: a missing or non-bool "current" has no value and so is
    // not equal to true.
    take.current = element["current"].asBool() == true;
    // Any valid count sets the flag, 0 included; earlierStepsHidden in agentReportModel needs a
    // count above 0.
    take.olderTakesHidden = reportCount(element.find("older_takes_hidden")).has_value();
    return take;
}

// The format is the English wording, since the lookup happens here, before the number is filled
// in.
QString counted(const char *format, qint64 first)
{
    return mcp::fillFormat(text(format), {QString::number(first)});
}

QString counted(const char *format, qint64 first, qint64 second)
{
    return mcp::fillFormat(text(format), {QString::number(first), QString::number(second)});
}

FootageVerdictRow verdictRow(const char *label, const std::optional<SceneFootageCheck::Verdict> &verdict)
{
    using Verdict = SceneFootageCheck::Verdict;
    // The row starts as "not checked", and an absent verdict equals none of the enumerators below,
    // so it stays that way. Verdict::none is a different case: it was looked at, and only the
    // status text changes while the grey dash remains.
    FootageVerdictRow row{text(label), text("not checked"), QStringLiteral("minus.circle"), ReviewTone::secondary};
    if (verdict == Verdict::ok) {
        row.status = text("matches");
        row.symbol = QStringLiteral("checkmark.circle.fill");
        row.symbolTone = ReviewTone::mint;
    } else if (verdict == Verdict::bad) {
        row.status = text("does not match");
        row.symbol = QStringLiteral("xmark.circle.fill");
        row.symbolTone = ReviewTone::coral;
    } else if (verdict == Verdict::none) {
        row.status = text("nothing to check");
    }
    return row;
}

// Seconds with no more than one fraction digit (none for a whole number after rounding), in the language's form.
QString seconds(double value, const QString &language)
{
    // Infinity and NaN have no tenths to round to, so they skip the language's number form.
    if (!std::isfinite(value))
        return SceneFootageCheck::displayMeasure(value);
    return localeformat::tenths(value, language);
}

} // namespace

std::optional<qint64> reportCount(const JSONValue *value)
{
    const std::optional<double> number = value ? value->doubleValue() : std::nullopt;
    // 2^63 is exactly representable; anything from there on does not fit a signed 64-bit count.
    if (!number || !std::isfinite(*number) || *number < 0 || *number >= 9223372036854775808.0
        || std::floor(*number) != *number)
        return std::nullopt;
    // The checks above make the cast exact: 3.0 gives 3, while 3.5 was refused because its floor
    // is 3. Casting a double outside the range of qint64 would be undefined behaviour.
    return static_cast<qint64>(*number);
}

QString violationText(const JSONValue &violation)
{
    if (isScalar(violation))
        return violation.stringValue().value_or(QString());
    if (!violation.isObject())
        return {};
    QStringList parts;
    // This list sets the order, not the JSON: {"fix": "Reshoot", "rule": "Hands"} reads "Hands",
    // then "Reshoot" on the next line.
    for (const char *key : {"rule", "where", "fix", "note", "text"}) {
        const QString part = shown(violation.find(key));
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u'\n');
}

AgentReportModel agentReportModel(const JSONValue::Object &detail)
{
    // The pointers that find returns reach into this local value, so everything the model keeps
    // has to be copied out of it before the return.
    const JSONValue object(detail);
    AgentReportModel model;
    model.footage = SceneFootageCheck::fromJSON(object.find("agent_check"));
    if (const JSONValue *preparation = object.find("agent_prep"); preparation && preparation->isObject()) {
        // Even an empty object counts as a report; it then has no error and no steps.
        model.hasPreparation = true;
        if (const JSONValue *error = preparation->find("error"); error && isScalar(*error))
            model.preparationError = error->stringValue().value_or(QString());
        if (const JSONValue *steps = preparation->find("steps"); steps && steps->isArray()) {
            for (const JSONValue &element : *steps->asArray())
                model.steps.push_back(stepOf(element));
        }
        // A missing, malformed or zero count all end as false.
        const std::optional<qint64> hidden = reportCount(preparation->find("earlier_steps_hidden"));
        model.earlierStepsHidden = hidden && *hidden > 0;
    }
    if (const JSONValue *takes = object.find("takes"); takes && takes->isArray()) {
        std::vector<AgentReportTake> entries;
        for (const JSONValue &element : *takes->asArray())
            entries.push_back(takeOf(element));
        // Assigned even when the array is empty, so "no takes" (an empty list) stays distinct from
        // "no array sent" (no list).
        model.takes = std::move(entries);
    }
    return model;
}

std::optional<JSONValue::Object> sceneDetail(const JSONValue::Object &reply, const QString &uid)
{
    const auto scene = reply.find(QStringLiteral("scene"));
    if (scene == reply.end() || !scene->second.isObject())
        return std::nullopt;
    const JSONValue *sceneUID = scene->second.find("uid");
    if (!sceneUID || sceneUID->plainText() != uid)
        return std::nullopt;
    // A copy, so the result does not depend on the reply staying alive.
    return *scene->second.asObject();
}

bool needsDirector(const QString &text)
{
    // The two parts are matched separately: "No agent yet, call set_film_agent" passes, but
    // "NO_AGENT: set_film_agent" does not, because the underscore is not a space. The overload for
    // exceptions covers that code by itself.
    return text.contains(QLatin1String("set_film_agent")) && text.toLower().contains(QLatin1String("no agent"));
}

ReportFailure reportFailure(const QString &text)
{
    return ReportFailure{text, needsDirector(text)};
}

ReportFailure reportFailure(const std::exception_ptr &failure)
{
    // The text is judged first; the refusal code below can only raise the director flag, never
    // clear it.
    ReportFailure shown = reportFailure(actionFailureMessage(failure));
    try {
        // Rethrowing is how the stored exception's type is found out. A null pointer must not
        // reach rethrow_exception, whose behaviour would then be undefined.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const StoryChatRemoteError &refusal) {
        if (refusal.code() == QLatin1String("NO_AGENT"))
            shown.director = true;
    } catch (...) {
    }
    return shown;
}

bool footageShortfall(const SceneFootageCheck &check)
{
    // Doubling the count avoids the rounding of an integer division: 2 of 5 is short (4 < 5), 3 of
    // 5 is not (6 < 5 fails), and exactly half, 2 of 4, is not either. The planned count must be
    // above 0.
    return check.planned && check.onScreen && *check.planned > 0 && 2 * *check.onScreen < *check.planned;
}

FootageRows footageRows(const SceneFootageCheck &check, std::optional<double> redoPrice, bool redoSource,
    const QString &language)
{
    using Verdict = SceneFootageCheck::Verdict;
    FootageRows rows;
    // A bad verdict counts as a problem even when the check as a whole says it passed.
    const bool problems = !check.passed || check.identity == Verdict::bad || check.dialogue == Verdict::bad;
    if (problems || footageShortfall(check)) {
        rows.headline = text("Problems found");
        rows.headlineSymbol = QStringLiteral("exclamationmark.triangle.fill");
        // A shortfall alone is amber; with a failed check or a bad verdict beside it, coral wins.
        rows.headlineTone = problems ? ReviewTone::coral : ReviewTone::amber;
    } else {
        rows.headline = text("Faces and lines match");
        rows.headlineSymbol = QStringLiteral("checkmark.seal.fill");
        rows.headlineTone = ReviewTone::mint;
    }
    if (check.stale)
        rows.staleNote = text("This verdict is about an earlier take. The clip now in the film has not been checked.");
    rows.verdicts.push_back(verdictRow("Faces against the hero cards", check.identity));
    rows.verdicts.push_back(verdictRow("Lines against the scene text", check.dialogue));
    // Both counts are needed for any of these lines, the partial one included. Either shortfall or
    // counts is set, never both: with 8 planned, 3 on screen gives the shortfall (6 < 8) and 4
    // gives the plain count line.
    if (check.planned && check.onScreen) {
        if (footageShortfall(check)) {
            FootageShortfall shortfall{
                counted("Only %lld of %lld planned actions made it on screen", *check.onScreen, *check.planned),
                std::nullopt};
            if (redoPrice && redoSource)
                shortfall.redoTitle = mcp::fillFormat(text("Redo · %@ cr"), {preparationPriceText(*redoPrice, language)});
            rows.shortfall = std::move(shortfall);
        } else {
            rows.counts = counted("Planned actions on screen: %lld of %lld", *check.onScreen, *check.planned);
        }
        if (check.partial && *check.partial >= 1)
            rows.partial = counted("Partly on screen: %lld", *check.partial);
    }
    // The longest static stretch is shown only along with a cut count; without one it is left out
    // even when known.
    if (check.cuts) {
        rows.cuts = counted("Cuts: %lld", *check.cuts);
        if (check.longestStatic)
            rows.longestStatic = mcp::fillFormat(text("Longest static stretch: %@ s"), {seconds(*check.longestStatic, language)});
    }
    rows.problems = check.problems;
    if (check.checkedAt)
        rows.checkedAt = checkedAtText(*check.checkedAt, language);
    return rows;
}

QString agentStepTitle(const QString &name)
{
    // At least one underscore is required, so "shot" stays as sent while "shot_plan_2" becomes
    // "Shot plan 2".
    static const QRegularExpression identifier(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)+$"));
    if (!identifier.match(name).hasMatch())
        return name;
    QString title = name;
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    // The match guarantees a first letter, so indexing the string is within bounds.
    title[0] = title[0].toUpper();
    return title;
}

QString checkedAtText(const QString &raw, const QString &language)
{
    QDateTime time = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(raw, Qt::ISODate);
    if (!time.isValid())
        return raw;
    // A time that parses but that isShownTime refuses gives the empty text, unlike one that does
    // not parse, which comes back as sent.
    if (!localeformat::isShownTime(time))
        return QString();
    return QLocale(language).toString(time.toLocalTime(), QLocale::ShortFormat);
}

QString preparationPriceText(double credits, const QString &language)
{
    return paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language);
}

PreparationSnapshot PreparationSnapshot::of(const ScenePreparation &preparation)
{
    // The values are positional and must follow the order of the struct's fields. The balance
    // stays none here; unless a caller fills it in, preparationSection uses the quote's own share.
    return PreparationSnapshot{preparation.availability(), preparation.quote(), preparation.loading(),
        preparation.starting(), preparation.started(), preparation.error(), std::nullopt, preparation.held()};
}

PreparationSection preparationSection(const PreparationSnapshot &state, bool sceneHasVideo, qint64 scenePosition,
    const QString &language)
{
    PreparationSection section;
    // Nothing else is filled in for a scene with a clip, not even a pending error.
    if (sceneHasVideo)
        return section;
    section.visible = true;
    using Availability = ScenePreparation::Availability;
    // Any other availability leaves the section visible without note, progress or button; only an
    // error can still appear in it.
    if (state.availability == Availability::unsupported) {
        section.unsupportedNote =
            text("This server cannot name the price of preparation in advance, so it is not offered here.");
    } else if (state.availability == Availability::ready) {
        if (state.loading)
            section.progress = text("Getting prices from the server…");
        // A started preparation takes the place of the button even while a quote is still held, so
        // it is not offered twice.
        if (state.started) {
            section.startedLabel = text("Preparation started. It usually takes 2 to 5 minutes.");
        } else if (state.quote) {
            const QString number = QString::number(sceneNumber(scenePosition));
            // A held start comes first, then a price of 0, then the amount, so "Check again" never
            // names a price.
            const QString label = state.held ? text("Check again")
                : state.quote->credits == 0
                ? mcp::fillFormat(text("Prepare scene %lld · free"), {number})
                : mcp::fillFormat(text("Prepare scene %lld · %@ cr"),
                      {number, preparationPriceText(state.quote->credits, language)});
            section.button = PreparationSection::Button{label, !state.starting, state.starting};
            // Once the balance is known, its share decides alone: if none can be worked out from
            // it, the quote's share is not used instead.
            const std::optional<double> share = state.balance ? shareOfBalance(state.quote->credits, state.balance)
                                                              : state.quote->shareOfBalance;
            if (!state.held && share && *share > 0) {
                // Rounded to one decimal, and the shortest form drops a trailing zero: 2.34 shows
                // as 2.3 and 5.0 as 5.
                const double tenths = std::round(*share * 10) / 10;
                const QString shown = QLocale(language).toString(tenths, 'g', QLocale::FloatingPointShortest);
                // Only the placeholder is replaced; the percent sign after it belongs to the text,
                // so 2.3 reads "2.3% of balance".
                section.shareLine = text("%@% of balance").replace(QLatin1String("%@"), shown);
            }
        }
    }
    // Outside the availability branches, so an error can stand beside a button or a note.
    if (state.error)
        section.error = reportFailure(*state.error);
    return section;
}

PreparationConfirmation preparationConfirmation(const ScenePreparation::Quote &quote, const QString &language)
{
    PreparationConfirmation confirmation;
    confirmation.title = text("Prepare this scene?");
    // The same test for 0 as on the prepare button, so both call the same quote free.
    confirmation.confirmTitle = quote.credits == 0
        ? text("Prepare for free")
        : mcp::fillFormat(text("Prepare for %@ cr"), {preparationPriceText(quote.credits, language)});
    // A copy, since the closing line is appended and the quote is const.
    QStringList lines = quote.lines;
    lines.append(text("The agent prepares the scene without shooting it. It usually takes 2 to 5 minutes."));
    confirmation.message = lines.join(u'\n');
    return confirmation;
}

} // namespace tessary
