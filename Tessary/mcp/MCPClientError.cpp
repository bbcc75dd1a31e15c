/*
 * Builds the failures an MCP client can end with, puts them into words for a person, and reads the
 * error bodies servers send. A factory picks a Case, the broad kind that callers branch on, and
 * where that is too coarse a Variant that refines it; message() chooses its text from both. The
 * constructor stores that text as UTF-8 for what(), so a factory that sets a variant or another
 * field afterwards has to rebuild m_what as its last step. For server bodies, isShowableBody
 * filters out what no person could read, bodyText picks the sentence to show, and
 * ServerError::fromText takes out the code, detail, amount and reset time.
 */
#include "Tessary/mcp/MCPClientError.h"

#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/MCPWireConstants.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace tessary {

namespace {

// A member that is a string with at least one character.
std::optional<QString> nonEmptyString(const JSONValue &object, const char *key)
{
    // A missing key, a member of another type and an empty string all give nullopt, so callers can
    // try one key after another. A string of blanks counts as non-empty, since nothing is trimmed
    // here.
    const JSONValue *member = object.find(key);
    if (!member || !member->isString())
        return std::nullopt;
    auto text = member->asString();
    if (text->isEmpty())
        return std::nullopt;
    return text;
}

// First letter of every blank-separated word upper case, the rest lower case, in the current locale.
QString capitalizedWords(const QString &text)
{
    const QLocale locale;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        // A character outside the basic plane takes two QChars, and upper-casing half of it would
        // do nothing useful. The check against `end` keeps a lone high surrogate at the end of a
        // word from reaching into what follows.
        const qsizetype firstLength = (text[i].isHighSurrogate() && i + 1 < end) ? 2 : 1;
        out += locale.toUpper(text.mid(i, firstLength));
        out += locale.toLower(text.mid(i + firstLength, end - i - firstLength));
        i = end;
    }
    return out;
}

// A wait a server asks for, in seconds up to two minutes and in whole minutes (rounded up) beyond.
QString waitText(const char *withWait, const char *withoutWait, std::optional<qint64> seconds)
{
    using namespace mcp;
    if (!seconds)
        return clientText(withoutWait);
    // Zero or a negative wait is shown as 1 second, and 119 still reads as seconds. From 120 on,
    // adding 59 before the division rounds up: 120 gives 179 / 60 = 2 minutes, 121 gives 180 / 60
    // = 3, so nobody is told to come back too early.
    const QString wait = *seconds < 120 ? fillFormat(clientText(texts::kSeconds), {QString::number(std::max<qint64>(*seconds, 1))})
                                        : fillFormat(clientText(texts::kMinutes), {QString::number((*seconds + 59) / 60)});
    return fillFormat(clientText(withWait), {wait});
}

// Parses the text and lets through a JSON object only; a list, a bare number or string and text
// that is not JSON all give nullopt, which callers treat as plain text.
std::optional<JSONValue> objectBody(const QString &trimmed)
{
    auto json = JSONValue::tryParse(trimmed.toUtf8());
    if (!json || !json->isObject())
        return std::nullopt;
    return json;
}

} // namespace

// message() reads the other members, so m_what must be initialised after them, which in C++ means
// declared after them in the class. At this point the variant still has its default, so the text
// stored is that of the plain case.
MCPClientError::MCPClientError(Case errorCase, qint64 statusCode, QString text, std::optional<RPCErrorPayload> payload)
    : m_case(errorCase)
    , m_statusCode(statusCode)
    , m_text(std::move(text))
    , m_payload(std::move(payload))
    , m_what(message().toUtf8())
{
}

MCPClientError MCPClientError::transport(qint64 statusCode, QString text)
{
    return MCPClientError(Case::transport, statusCode, std::move(text), std::nullopt);
}

MCPClientError MCPClientError::rpc(RPCErrorPayload payload)
{
    return MCPClientError(Case::rpc, 0, {}, std::move(payload));
}

// The diagnostic is kept in the error but does not appear in message(), which gives a fixed
// sentence for this case.
MCPClientError MCPClientError::connectionLost(QString diagnostic)
{
    return MCPClientError(Case::connectionLost, 0, std::move(diagnostic), std::nullopt);
}

// Tests the case and not the variant, so serverBusy, gatewayUnreachable and secureConnectionFailed
// count as lost connections too, while tooManyRequests does not. The pointer must hold an
// exception, because rethrowing a null one is undefined.
bool MCPClientError::isConnectionLost(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPClientError &failure) {
        return failure.errorCase() == Case::connectionLost;
    } catch (...) {
        return false;
    }
}

MCPClientError MCPClientError::invalidResponse()
{
    return MCPClientError(Case::invalidResponse, 0, {}, std::nullopt);
}

MCPClientError MCPClientError::answerTooLarge()
{
    MCPClientError error(Case::invalidResponse, 0, {}, std::nullopt);
    error.m_variant = Variant::tooLarge;
    error.m_what = error.message().toUtf8();
    return error;
}

// Reads the same to a person as invalidResponse; the variant is what tells the two apart in code.
MCPClientError MCPClientError::unreadableAnswer()
{
    MCPClientError error(Case::invalidResponse, 0, {}, std::nullopt);
    error.m_variant = Variant::unreadable;
    error.m_what = error.message().toUtf8();
    return error;
}

// The text field holds the redirect's target here, not a body. message() therefore has to handle
// this variant before it treats the text as something the server said.
MCPClientError MCPClientError::redirected(qint64 statusCode, QString location)
{
    MCPClientError error(Case::transport, statusCode, std::move(location), std::nullopt);
    error.m_variant = Variant::redirected;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::unsupportedProtocol(QString serverVersions)
{
    MCPClientError error(Case::invalidResponse, 0, std::move(serverVersions), std::nullopt);
    error.m_variant = Variant::unsupportedProtocol;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::handshakeRefused(RPCErrorPayload payload)
{
    MCPClientError error(Case::rpc, 0, {}, std::move(payload));
    error.m_variant = Variant::handshakeRefused;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::missingResult()
{
    return MCPClientError(Case::missingResult, 0, {}, std::nullopt);
}

MCPClientError MCPClientError::unauthorized()
{
    return MCPClientError(Case::unauthorized, 0, {}, std::nullopt);
}

// Shares Case::unauthorized with a plain refusal; the status 403 is what leads message() to the
// wording about access. `what` names the thing refused, and an empty one is replaced by a general
// phrase.
MCPClientError MCPClientError::noAccess(QString what, bool afterNewSignIn)
{
    MCPClientError error(Case::unauthorized, 403, std::move(what), std::nullopt);
    error.m_afterNewSignIn = afterNewSignIn;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::invalidEndpoint()
{
    return MCPClientError(Case::invalidEndpoint, 0, {}, std::nullopt);
}

// The text field carries the challenge, which message() leaves out and signInChallenge() hands
// back.
MCPClientError MCPClientError::signInAsked(qint64 statusCode, QString challenge, bool atOpening)
{
    MCPClientError error(Case::unauthorized, statusCode, std::move(challenge), std::nullopt);
    error.m_variant = Variant::signInAsked;
    error.m_atOpening = atOpening;
    error.m_what = error.message().toUtf8();
    return error;
}

// Gives nullopt for an empty challenge as well as for other failures, so a value returned here has
// at least one character.
std::optional<QString> MCPClientError::signInChallenge() const
{
    if (m_variant != Variant::signInAsked || m_text.isEmpty())
        return std::nullopt;
    return m_text;
}

// A 503 is filed as a lost connection, so isConnectionLost answers true for it, unlike the 429 of
// tooManyRequests, which is a transport failure.
MCPClientError MCPClientError::serverBusy(std::optional<qint64> retryAfterSeconds)
{
    MCPClientError error(Case::connectionLost, 503, QStringLiteral("HTTP 503"), std::nullopt);
    error.m_variant = Variant::busy;
    error.m_retryAfter = retryAfterSeconds;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::tooManyRequests(std::optional<qint64> retryAfterSeconds)
{
    MCPClientError error(Case::transport, 429, {}, std::nullopt);
    error.m_variant = Variant::tooMany;
    error.m_retryAfter = retryAfterSeconds;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::gatewayUnreachable(qint64 statusCode)
{
    MCPClientError error(Case::connectionLost, statusCode, u"HTTP " + QString::number(statusCode), std::nullopt);
    error.m_variant = Variant::gateway;
    error.m_what = error.message().toUtf8();
    return error;
}

QString MCPClientError::message() const
{
    using namespace mcp;
    switch (m_case) {
    case Case::transport: {
        // The variants come first because their text field is empty or holds something other than
        // words to show. Only what falls through them is treated as a server's body.
        if (m_variant == Variant::tooMany)
            return waitText(texts::kTooManyRequestsFor, texts::kTooManyRequests, m_retryAfter);
        if (m_variant == Variant::notMCPServer)
            return clientText(texts::kNotMCPServer);
        if (m_variant == Variant::sessionEnded)
            return clientText(texts::kSessionEndedAgain);
        if (m_variant == Variant::redirected)
            return fillFormat(clientText(texts::kRedirected), {m_text.isEmpty() ? QStringLiteral("?") : m_text});
        // A web page, unreadable bytes or a JSON document that names no words say nothing a person can use: the
        // status's own phrase stands instead.
        const QString body = isShowableBody(m_text) ? bodyText(m_text) : QString();
        // True when the server sent something but none of it can be shown. A 502 with an HTML page
        // thus gets the reason phrase of 502, while a 502 with an empty body is formatted with
        // empty words.
        const bool unsaid = body.isEmpty() && !m_text.trimmed().isEmpty();
        // Without an HTTP status there is no phrase to fall back on, so the body stands alone, or
        // the general sentence about an invalid response replaces an unshowable one.
        if (m_statusCode < 1)
            return unsaid ? clientText(texts::kInvalidResponse) : body;
        return fillFormat(clientText(texts::kServerError),
            {QString::number(m_statusCode), unsaid ? httpReasonPhrase(int(m_statusCode)) : body});
    }
    case Case::rpc: {
        if (m_variant != Variant::handshakeRefused)
            return m_payload ? m_payload->message : QString();
        // A refusal with blank words shows its code instead, so a payload with code -32602 and an
        // empty message puts "-32602" into the sentence.
        const QString words = m_payload ? m_payload->message.trimmed() : QString();
        return fillFormat(clientText(texts::kHandshakeRefused),
                          {words.isEmpty() ? QString::number(m_payload ? m_payload->code : 0) : words});
    }
    case Case::connectionLost:
        if (m_variant == Variant::busy)
            return waitText(texts::kBusyFor, texts::kBusy, m_retryAfter);
        if (m_variant == Variant::gateway)
            return clientText(texts::kGatewayUnreachable);
        return clientText(m_variant == Variant::secureConnection ? texts::kSecureConnectionFailed : texts::kConnectionLost);
    case Case::invalidResponse:
        if (m_variant == Variant::unsupportedProtocol) {
            QStringList spoken;
            for (const char *version : kSpokenProtocolVersions)
                spoken << QString::fromLatin1(version);
            return fillFormat(clientText(texts::kUnsupportedProtocol), {m_text, spoken.join(QStringLiteral(", "))});
        }
        return clientText(m_variant == Variant::tooLarge ? texts::kAnswerTooLarge : texts::kInvalidResponse);
    case Case::missingResult:
        return clientText(texts::kMissingResult);
    case Case::unauthorized:
        // Checked before the status, since a sign-in request may itself carry 403 and would
        // otherwise be worded as missing access.
        if (m_variant == Variant::signInAsked) {
            return fillFormat(clientText(texts::kSignInAsked),
                              {QString::number(m_statusCode), capitalizedWords(httpReasonPhrase(int(m_statusCode)))});
        }
        if (m_statusCode == 403) {
            const QString what = m_text.isEmpty() ? clientText(texts::kThisService) : m_text;
            return fillFormat(clientText(m_afterNewSignIn ? texts::kStillNoAccess : texts::kNoAccess), {what});
        }
        return clientText(texts::kUnauthorized);
    case Case::invalidEndpoint:
        return clientText(texts::kInvalidEndpoint);
    }
    return {};
}

// The two known types are asked for their own message first; any other exception gives its what(),
// read as UTF-8.
QString MCPClientError::messageOf(const std::exception &error)
{
    if (const auto *client = dynamic_cast<const MCPClientError *>(&error))
        return client->message();
    if (const auto *network = dynamic_cast<const URLError *>(&error))
        return network->message();
    return QString::fromUtf8(error.what());
}

// Returns bytes made when the error was built, so nothing is allocated or thrown here. The pointer
// is valid only as long as this error object lives.
const char *MCPClientError::what() const noexcept
{
    return m_what.constData();
}

// Looks for "detail", then "message", then "error" as a text, then the message inside an "error"
// object. An object with none of them gives an empty string, which message() takes as nothing
// said. Text that is not JSON comes back trimmed, markup included, so message() asks
// isShowableBody first.
QString MCPClientError::bodyText(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    const auto body = objectBody(trimmed);
    if (!body) {
        // A JSON list is no sentence either.
        const auto json = JSONValue::tryParse(trimmed.toUtf8());
        return json && json->isArray() ? QString() : trimmed;
    }
    if (auto detail = nonEmptyString(*body, "detail"))
        return *detail;
    if (auto message = nonEmptyString(*body, "message"))
        return *message;
    // A word here is often an identifier, so it is made readable: "insufficient_credits" becomes
    // "Insufficient Credits".
    if (auto error = nonEmptyString(*body, "error"))
        return capitalizedWords(error->replace(QLatin1Char('_'), QLatin1Char(' ')));
    // A JSON-RPC error reply: {"jsonrpc": "2.0", "error": {"code": …, "message": …}}.
    if (auto message = nonEmptyString((*body)["error"], "message"))
        return *message;
    return {};
}

MCPClientError MCPClientError::notMCPServer(qint64 statusCode)
{
    MCPClientError error(Case::transport, statusCode, {}, std::nullopt);
    error.m_variant = Variant::notMCPServer;
    error.m_what = error.message().toUtf8();
    return error;
}

MCPClientError MCPClientError::sessionEndedAgain(qint64 statusCode, QString text)
{
    MCPClientError error(Case::transport, statusCode, std::move(text), std::nullopt);
    error.m_variant = Variant::sessionEnded;
    error.m_what = error.message().toUtf8();
    return error;
}

// Only a plain transport failure qualifies. An error made by sessionEndedAgain has its own variant
// and answers false even with status 404, so it does not ask for yet another session.
bool MCPClientError::refusesSession() const
{
    if (m_case != Case::transport || m_variant != Variant::plain)
        return false;
    if (m_statusCode == 404)
        return true;
    // A 400 has many causes, so its words must mention a session: {"error": {"message": "Invalid
    // session ID"}} qualifies, {"detail": "Bad argument"} does not.
    return m_statusCode == 400 && bodyText(m_text).contains(QLatin1String("session"), Qt::CaseInsensitive);
}

MCPClientError MCPClientError::secureConnectionFailed(QString diagnostic)
{
    MCPClientError error(Case::connectionLost, 0, std::move(diagnostic), std::nullopt);
    error.m_variant = Variant::secureConnection;
    error.m_what = error.message().toUtf8();
    return error;
}

// Rejects text that starts like markup, and text with control characters other than line breaks
// and tabs. The replacement character is what decoding leaves for invalid bytes, so it marks
// binary data. Empty text passes.
bool MCPClientError::isShowableBody(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(u'<'))
        return false;
    return std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) {
        const bool control = c.category() == QChar::Other_Control && c != u'\n' && c != u'\t' && c != u'\r';
        return control || c == QChar::ReplacementCharacter;
    });
}

// Blank text gives nullopt, and text that is no JSON object becomes the detail alone. For an
// object, code and detail are looked up separately, so one "error" member can supply both.
std::optional<MCPClientError::ServerError> MCPClientError::ServerError::fromText(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    const auto body = objectBody(trimmed);
    if (!body) {
        if (trimmed.isEmpty())
            return std::nullopt;
        return ServerError{std::nullopt, trimmed, std::nullopt, std::nullopt};
    }
    ServerError error;
    // A code is one word; a readable sentence in "error" is not a code, nor is a lower-case word there (a plain
    // "error": "failed"), while "code" and "error_code" hold codes in any case ("insufficient_credits").
    for (const char *key : {"error", "code", "error_code"}) {
        // The first key that passes both tests wins. With {"error": "failed", "code":
        // "insufficient_credits"}, "failed" is skipped for its lower case and the code becomes
        // INSUFFICIENT_CREDITS, while the detail below is still "failed".
        const auto candidate = nonEmptyString(*body, key);
        if (!candidate || candidate->contains(QLatin1Char(' ')))
            continue;
        if (qstrcmp(key, "error") == 0 && *candidate != candidate->toUpper())
            continue;
        error.code = candidate->toUpper();
        break;
    }
    // The whole JSON text stands as the detail unless one of the keys below holds words, so the
    // detail is not empty for any object.
    error.detail = trimmed;
    for (const char *key : {"detail", "message", "error"}) {
        if (auto detail = nonEmptyString(*body, key)) {
            error.detail = *detail;
            break;
        }
    }
    // Takes the first of these members that is a number; an amount written as a string is passed
    // over.
    for (const char *key : {"required_credits", "required", "needed_credits"}) {
        if (const JSONValue *member = body->find(key); member && member->isNumber()) {
            error.required = member->asNumber();
            break;
        }
    }
    // A reset time at the top level wins over one inside "details". It is kept as the text the
    // server wrote, without being parsed as a date.
    if (const JSONValue *resetsAt = body->find("resets_at"); resetsAt && resetsAt->isString())
        error.resetsAt = resetsAt->asString();
    else if (const JSONValue *nested = (*body)["details"].find("resets_at"); nested && nested->isString())
        error.resetsAt = nested->asString();
    return error;
}

} // namespace tessary
