/*
 * Turns an exception or a bare message into a GenerationFailure: a kind, a text to show and, where
 * known, the credits needed and the service's own detail. classifyFailure looks for the most exact
 * source first. An error code goes to classifyServerError, which falls back to the wording when it
 * does not settle the code; everything else goes to classifyFailureMessage, which searches the
 * text for known terms. In both, the tests run from top to bottom and the first match wins, so
 * their order is part of the result.
 */
#include "Tessary/generation/routing/GenerationFailure.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <initializer_list>

namespace tessary {

namespace {

// The fixed texts, in English: keys into the application's own language tables.
namespace texts {
// These are lookup keys as well as wording: a change to one must be made in the language tables
// too, or its translations are no longer found.
constexpr char kCredits[] = "Not enough credits";
// The "%@" is the place fillFormat puts the amount in, so a translation needs it as well.
constexpr char kCreditsRequired[] = "Not enough credits · %@ required";
constexpr char kBudget[] = "This app has reached the spending limit set for it. Change it in Settings";
constexpr char kModeration[] = "The service refused this request: a face, a logo or its own rule";
constexpr char kTimeout[] = "The service did not answer in time. It may still be working — check Activity";
constexpr char kDisconnected[] = "The service is not connected. Reconnect it and try again";
constexpr char kBusy[] = "Another answer is being written, here or in another chat. Send again when it finishes";
constexpr char kToolsBusy[] = "The model's browser is busy right now. You can send this without it";
constexpr char kFreeLimitRenewsOn[] = "You've used this week's free chat limit. It renews on %@";
constexpr char kFreeLimitNextWeek[] = "You've used this week's free chat limit. It renews next week";
constexpr char kSubscription[] = "This model is available with a subscription";
constexpr char kVideoTooSmall[] = "This clip is too small for this tool. Enlarge it with Upscale video first, or pick a "
                                  "larger clip. Nothing was charged.";
constexpr char kOther[] = "The service could not finish this";
} // namespace texts

using Kind = GenerationFailure::Kind;

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// With an amount the message names it, without one it only says that credits are short.
GenerationFailure creditsFailure(std::optional<double> required, std::optional<QString> detail)
{
    const QString message = required ? GenerationFailure::creditsText(*required) : mcp::clientText(texts::kCredits);
    return {Kind::credits, required, message, std::move(detail)};
}

GenerationFailure fixed(Kind kind, const char *text, std::optional<QString> detail)
{
    return {kind, std::nullopt, mcp::clientText(text), std::move(detail)};
}

// The comparison heeds case, so callers pass lower-cased text and lower-case terms. The terms are
// read as UTF-8 because some are Cyrillic, which a Latin-1 reading would garble.
bool containsAny(const QString &text, std::initializer_list<const char *> terms)
{
    for (const char *term : terms) {
        if (text.contains(QString::fromUtf8(term)))
            return true;
    }
    return false;
}

// Whole codes are compared, not parts of them, and callers pass the code in upper case.
bool oneOf(const QString &code, std::initializer_list<const char *> codes)
{
    for (const char *candidate : codes) {
        if (code == QLatin1String(candidate))
            return true;
    }
    return false;
}

std::optional<QDateTime> resetDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Internet date-times with or without fractional seconds; a zone is required, as a reset time is an instant.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // Qt gives local time to a text that names no zone, and the instant would then shift with the
    // computer's setting. A text ending in "Z" or an offset does not come out as local time.
    if (!localeformat::isShownTime(date) || date.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return date;
}

// The digits of a captured amount. Spaces (plain, no-break, narrow no-break) and a separator followed by three
// digits group thousands; the last full stop or comma followed by one or two digits that end the amount is its
// decimal point, so "12.5" is 12.5 while "1,250" and "1 250" are 1250.
std::optional<double> amountFromRun(QString run)
{
    static const QString trailing = QStringLiteral(" \u00A0\u202F,.");
    // The capture takes in whatever punctuation follows the number: "40. " is cut back to "40"
    // here, before the last separator is looked for.
    while (!run.isEmpty() && trailing.contains(run.back()))
        run.chop(1);
    const qsizetype separator = std::max(run.lastIndexOf(u'.'), run.lastIndexOf(u','));
    QString whole = run;
    QString fraction;
    if (separator >= 0) {
        // In "1,250.5" the last separator has one digit after it, so the fraction is "5" and the
        // whole "1,250". In "1,250" three digits follow, so the comma only groups and the whole
        // text stays.
        const qsizetype digitsAfter = run.size() - separator - 1;
        const QStringView after = QStringView(run).mid(separator + 1);
        const bool allDigits = std::all_of(after.begin(), after.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if ((digitsAfter == 1 || digitsAfter == 2) && allDigits) {
            whole = run.left(separator);
            fraction = after.toString();
        }
    }
    QString digits;
    // Dropping all but the digits removes the grouping marks: "1,250" becomes "1250".
    for (const QChar c : whole) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (!fraction.isEmpty())
        digits += u'.' + fraction;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // A run of digits too long for a double counts as no amount.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString GenerationFailure::code(Kind kind)
{
    // The kind's number is the index, so the codes must stand in the order of the enumeration. A
    // new kind needs its code at the same place and a larger array size.
    static const std::array<const char *, 11> codes{"INSUFFICIENT_CREDITS", "GENERATION_REFUSED", "PROVIDER_TIMEOUT",
        "DISCONNECTED", "NO_BUDGET", "ALREADY_RUNNING", "APP_TOOLS_BUSY", "FREE_LIMIT_REACHED", "SUBSCRIPTION_REQUIRED",
        "VIDEO_TOO_SMALL", "OTHER"};
    return QString::fromLatin1(codes[size_t(kind)]);
}

QString GenerationFailure::creditsText(double required)
{
    return mcp::fillFormat(mcp::clientText(texts::kCreditsRequired),
        {formatCredits(required, AppLanguage::current())});
}

std::optional<double> GenerationFailure::requiredCredits(const QString &text)
{
    // The first expression wants a word of need, then at most 16 characters that are not digits,
    // then the number; the second wants the number before its unit. The order matters: in "Balance
    // 10 credits, requires 40" the first finds 40, while the second would find 10. Being static,
    // they are compiled once.
    static const QRegularExpression expressions[] = {
        QRegularExpression(
            QStringLiteral(u"(?:requires?|required|needs?|need|требуется|нужно|не хватает)\\D{0,16}([0-9][0-9 \u00A0\u202F,.]*)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(QStringLiteral(u"([0-9][0-9 \u00A0\u202F,.]*)\\s*(?:credits|credit|cr\\b|кредит)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption),
    };
    for (const QRegularExpression &expression : expressions) {
        if (!expression.isValid())
            continue;
        const QRegularExpressionMatch match = expression.match(text);
        if (!match.hasMatch())
            continue;
        const auto amount = amountFromRun(match.captured(1));
        // An amount of zero says nothing of what is needed, so the next expression gets its turn.
        if (amount && *amount > 0)
            return amount;
    }
    return std::nullopt;
}

QString GenerationFailure::renewalDateText(const QDateTime &date)
{
    return localeformat::weekdayMonthDay(date, AppLanguage::current());
}

GenerationFailure classifyFailureMessage(const QString &text)
{
    const QString cleaned = musicEngineWording(text.trimmed());
    // The lower-cased copy serves the tests alone; the amount, the detail and any text shown come
    // from `cleaned`, which keeps its capitals.
    const QString test = cleaned.toLower();
    const std::optional<QString> detail = nonEmpty(cleaned);
    // Tested before credits, so a message about a spending limit that also mentions credits is
    // still a budget failure.
    if (containsAny(test, {"no_budget", "over_budget", "budget exceeded", "key budget"}))
        return fixed(Kind::budget, texts::kBudget, detail);
    // It takes a word for the means and one for the shortage, as a message may mention credits
    // without lacking them. "Insufficient balance: 40 credits required" has both, and the second
    // expression of requiredCredits finds the 40.
    if (containsAny(test, {"credit", "balance", "кредит", "баланс"})
        && containsAny(test, {"not enough", "insufficient", "too low", "недостаточно", "не хватает"}))
        return creditsFailure(GenerationFailure::requiredCredits(cleaned), detail);
    if (containsAny(test, {"moderation", "safety", "content policy", "blocked", "nsfw", "модерац", "запрещ"}))
        return fixed(Kind::moderation, texts::kModeration, detail);
    if (containsAny(test, {"timed out", "timeout", "deadline", "превышено время"}))
        return fixed(Kind::timeout, texts::kTimeout, detail);
    // The space after "connect" lets "could not connect to" match while "connection" does not.
    if (containsAny(test, {"disconnect", "not connected", "connect ", "offline"}))
        return fixed(Kind::disconnected, texts::kDisconnected, detail);
    // The server's own words, untranslated.
    return {Kind::other, std::nullopt, cleaned.isEmpty() ? mcp::clientText(texts::kOther) : cleaned, std::nullopt};
}

namespace {

// A failure the service named by its code (a server error body, a workspace tool's error result).
GenerationFailure classifyServerError(const MCPClientError::ServerError &serverError)
{
    // Services may write their codes in either case; in upper case "timeout" and "TIMEOUT" give
    // the same kind.
    const QString code = serverError.code.value_or(QString()).toUpper();
    const std::optional<QString> detail = musicEngineWording(serverError.detail);
    if (StoryChatRemoteError::isCreditsCode(code)) {
        std::optional<double> required = serverError.required;
        // An amount the service sent is used only when finite and above zero; otherwise it is
        // sought in the explanation, and if none is there the message goes without a figure.
        if (!required || !std::isfinite(*required) || *required <= 0)
            required = GenerationFailure::requiredCredits(serverError.detail);
        return creditsFailure(required, detail);
    }
    if (oneOf(code, {"NO_BUDGET", "OVER_BUDGET", "BUDGET_EXCEEDED", "KEY_BUDGET_EXCEEDED"}))
        return fixed(Kind::budget, texts::kBudget, detail);
    // A missing or unreadable reset time still gives this kind, with the text that names no date.
    if (code == QLatin1String("FREE_LIMIT_REACHED")) {
        if (const auto date = resetDate(serverError.resetsAt)) {
            return {Kind::freeLimit, std::nullopt,
                mcp::fillFormat(mcp::clientText(texts::kFreeLimitRenewsOn), {GenerationFailure::renewalDateText(*date)}),
                std::nullopt};
        }
        return fixed(Kind::freeLimit, texts::kFreeLimitNextWeek, std::nullopt);
    }
    if (code == QLatin1String("SUBSCRIPTION_REQUIRED"))
        return fixed(Kind::subscription, texts::kSubscription, std::nullopt);
    if (code == QLatin1String("VIDEO_TOO_SMALL"))
        return fixed(Kind::videoTooSmall, texts::kVideoTooSmall, std::nullopt);
    if (code == QLatin1String("ALREADY_RUNNING"))
        return fixed(Kind::busy, texts::kBusy, detail);
    // The code alone is too general to mean the browser, so the explanation must speak of app
    // tools. Any other UNAVAILABLE goes on to be read by its words.
    if (code == QLatin1String("UNAVAILABLE") && serverError.detail.toLower().contains(QLatin1String("app tools")))
        return fixed(Kind::toolsBusy, texts::kToolsBusy, std::nullopt);
    if (oneOf(code, {"GENERATION_REFUSED", "MODERATION", "CONTENT_BLOCKED", "CONTENT_POLICY"}))
        return fixed(Kind::moderation, texts::kModeration, detail);
    if (oneOf(code, {"PROVIDER_TIMEOUT", "TIMEOUT"}))
        return fixed(Kind::timeout, texts::kTimeout, detail);
    // A code not handled above does not settle the kind, so the explanation's wording does.
    return classifyFailureMessage(serverError.detail);
}

} // namespace

GenerationFailure classifyFailure(const std::exception &error)
{
    // A remote error passes on just its code and detail here: a credit amount can only come from
    // the detail's words, and a reached free limit gets the text without a date.
    if (const auto *remote = dynamic_cast<const StoryChatRemoteError *>(&error)) {
        // Read as a server error body would be; what that leaves unclassified shows the refusal's own words (the
        // fixed text of a code it knows, else the service's explanation).
        const GenerationFailure byCode = classifyServerError({remote->code(), remote->detail(), std::nullopt, std::nullopt});
        if (byCode.kind == Kind::other)
            return {Kind::other, std::nullopt, remote->message(), std::nullopt};
        return byCode;
    }
    const auto *clientError = dynamic_cast<const MCPClientError *>(&error);
    if (!clientError)
        return classifyFailureMessage(QString::fromUtf8(error.what()));
    // Only a transport error's text is tried as a server error body; the other cases are judged by
    // their message.
    if (clientError->errorCase() != MCPClientError::Case::transport)
        return classifyFailureMessage(clientError->message());
    const auto serverError = MCPClientError::ServerError::fromText(clientError->text());
    // Without a code there is nothing for classifyServerError to go by, so the message's wording
    // is read instead.
    if (!serverError || !serverError->code || serverError->code->isEmpty()) {
        GenerationFailure byMessage = classifyFailureMessage(clientError->message());
        // A web page the message leaves out may still say what happened: its words choose the kind, and nothing of
        // the page is shown.
        if (byMessage.kind == Kind::other && !MCPClientError::isShowableBody(clientError->text())) {
            GenerationFailure byPage = classifyFailureMessage(clientError->text());
            if (byPage.kind != Kind::other) {
                // For a known kind the message is one of the fixed texts, so the detail is where
                // the page's words would still be carried.
                byPage.detail.reset();
                return byPage;
            }
        }
        return byMessage;
    }

    return classifyServerError(*serverError);
}

GenerationFailure classifyFailure(const std::exception_ptr &error)
{
    // Rethrowing is how the type behind an exception_ptr is reached, which the casts in the other
    // overload depend on.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return classifyFailure(caught);
    } catch (...) {
    }
    // A null pointer and a thrown value that is not a std::exception both end here, read as a
    // failure without words.
    return classifyFailureMessage(QString());
}

} // namespace tessary
