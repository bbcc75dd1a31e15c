/*
 * Changes a film's video engine through one service call and turns the reply into state that views
 * can follow: busy, an error, or a question about shortening scenes. The free functions hold the
 * wording and the rules, such as reading a length refusal out of the service's message and
 * deciding when to advise on Russian speech. switchEngine builds the arguments, makes the call and
 * then either runs the caller's follow-up or sorts the failure. Its state changes go through
 * setters that signal only real changes.
 */
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>

namespace tessary {

namespace {

// Begins with a space, so the index where it is found is also the end of the count's digits.
const QString kRefusalMarker = QStringLiteral(" scene(s) sit outside");
const QString kRangeMarker = QStringLiteral("sit outside the ");

QString text(const char *english, const QString &language)
{
    return applicationText(QString::fromUtf8(english), language);
}

// The arguments fill the placeholders of the text, so they are given in the order the English
// sentence has them; numbers arrive already written as strings.
QString filled(const char *english, const QString &language, std::initializer_list<QString> arguments)
{
    return mcp::fillFormat(text(english, language), arguments);
}

// The run of ASCII digits ending at `end` (exclusive), as a number; none when there is none or it does not fit.
std::optional<int> digitsEndingAt(const QString &message, qsizetype end)
{
    qsizetype start = end;
    while (start > 0 && message.at(start - 1) >= u'0' && message.at(start - 1) <= u'9')
        --start;
    if (start == end)
        return std::nullopt;
    // A run of digits too long for an int makes toInt fail, which gives none rather than a wrong
    // number.
    bool ok = false;
    const int value = message.mid(start, end - start).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The run of ASCII digits starting at `start`, as a number.
std::optional<int> digitsStartingAt(const QString &message, qsizetype start)
{
    // A start at the very end of the message is allowed: the run is then empty and the answer
    // none.
    qsizetype end = start;
    while (end < message.size() && message.at(end) >= u'0' && message.at(end) <= u'9')
        ++end;
    if (end == start)
        return std::nullopt;
    bool ok = false;
    const int value = message.mid(start, end - start).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Reads a refusal out of plain text. From "3 scene(s) sit outside the 4..15" it takes the digits
// before the marker, 3, as the count and those after the two dots, 15, as the limit. Without a
// count the message is not taken for a refusal; without a readable range only the limit stays
// empty.
std::optional<LengthRefusal> lengthRefusal(const QString &serviceMessage)
{
    const qsizetype marker = serviceMessage.indexOf(kRefusalMarker);
    if (marker < 0)
        return std::nullopt;
    const std::optional<int> count = digitsEndingAt(serviceMessage, marker);
    if (!count)
        return std::nullopt;
    LengthRefusal refusal{*count, std::nullopt};
    const qsizetype range = serviceMessage.indexOf(kRangeMarker);
    if (range >= 0) {
        const qsizetype dots = serviceMessage.indexOf(QStringLiteral(".."), range + kRangeMarker.size());
        if (dots >= 0)
            refusal.limit = digitsStartingAt(serviceMessage, dots + 2);
    }
    return refusal;
}

// The service's own words from a failure, or none when it carries none. The error must not be
// null, because rethrowing a null pointer is undefined. It is rethrown only to sort it by type,
// and nothing leaves this function.
std::optional<QString> serviceMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoryChatRemoteError &remote) {
        return remote.detail();
    } catch (const MCPClientError &client) {
        if (client.errorCase() == MCPClientError::Case::transport) {
            // An empty body counts as no words, so callers need not test for an empty string.
            QString words = MCPClientError::bodyText(client.text());
            return words.isEmpty() ? std::nullopt : std::optional(std::move(words));
        }
        if (client.errorCase() == MCPClientError::Case::rpc && client.payload())
            return client.payload()->message;
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

bool speaksRussianBest(const QString &engineID)
{
    return engineID == u"grok" || engineID == u"grok15";
}

bool isRussianSpeech(const std::optional<QString> &speechLanguage)
{
    // Lower-cased first, so "RU" and "ru-RU" both match; an unset language does not count as
    // Russian.
    return speechLanguage && speechLanguage->toLower().startsWith(u"ru");
}

bool offersGrok(const ProjectVideoSettings &video)
{
    // An empty list counts as offering it; any_of alone would answer false here.
    if (video.engines.empty())
        return true;
    return std::any_of(video.engines.begin(), video.engines.end(),
        [](const VideoEngineChoice &engine) { return engine.value == u"grok"; });
}

QString grokEngineLabel(const ProjectVideoSettings &video)
{
    for (const VideoEngineChoice &engine : video.engines) {
        if (engine.value == u"grok")
            return engine.label;
    }
    return QStringLiteral("Grok");
}

// All four conditions must hold. With speech "ru-RU", current engine "seedance2" and an empty
// engine list the advice shows; with no current engine it does not.
bool showsRussianAdvice(const ProjectVideoSettings &video, const std::optional<QString> &currentEngine)
{
    return isRussianSpeech(video.speechLanguage) && currentEngine && !speaksRussianBest(*currentEngine)
        && offersGrok(video);
}

JSONValue::Object engineSwitchArguments(const EngineSwitchRequest &request, const QString &storyboardID)
{
    // The extras go in first, so the storyboard and engine written below win over an extra of the
    // same name.
    JSONValue::Object arguments = request.extra;
    arguments[QStringLiteral("storyboard_id")] = JSONValue(storyboardID);
    arguments[QStringLiteral("engine")] = JSONValue(request.engine);
    if (request.clamp)
        arguments[QStringLiteral("clamp_durations")] = JSONValue(true);
    return arguments;
}

EngineSwitchRequest engineSwitchRequest(QString engine, QString label, bool clamp, const JSONValue::Object &engineSettings)
{
    // The parameters are moved from here, so the test below must read request.engine and not
    // engine.
    EngineSwitchRequest request{std::move(engine), std::move(label), clamp, {}};
    // Seedance 2 starts at its fast speed unless the film already chose one.
    if (request.engine == u"seedance2" && !engineSettings.contains(QStringLiteral("seedance2_fast")))
        request.extra[QStringLiteral("seedance2_fast")] = JSONValue(true);
    return request;
}

QString russianAdviceMessage(const QString &engineLabel, const QString &language)
{
    return filled("The lines are in Russian: %@ handles Russian poorly.", language, {engineLabel});
}

QString russianAlertMessage(const QString &pickedLabel, const QString &language)
{
    return filled("The lines in this film are in Russian. %@ handles Russian poorly: it mixes up words and speaks "
                  "with an accent.",
        language, {pickedLabel});
}

QString chooseEngineButton(const QString &label, const QString &language)
{
    return filled("Choose %@", language, {label});
}

QString keepEngineButton(const QString &label, const QString &language)
{
    return filled("Keep %@", language, {label});
}

QString switchToEngineButton(const QString &label, const QString &language)
{
    return filled("Switch to %@", language, {label});
}

EngineSwitcher::EngineSwitcher(QObject *parent)
    : QObject(parent)
{
}

// The value is stored before the signal goes out, so a slot that reads it back sees the new one;
// setting an equal value stays silent.
void EngineSwitcher::setClamp(std::optional<Clamp> clamp)
{
    if (clamp == m_clamp)
        return;
    m_clamp = std::move(clamp);
    Q_EMIT clampChanged();
}

void EngineSwitcher::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void EngineSwitcher::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// One scene and several have separate sentences, as have a known and an unknown limit. A count of
// 3 with a limit of 15 fills the second text with 3, 15 and the label, in that order.
QString EngineSwitcher::shortenMessage(const Clamp &clamp, const QString &language)
{
    // The limit keeps its unit on its line ("5\u00a0s"): the question box is narrow and wraps.
    const bool one = clamp.count == 1;
    if (clamp.limit) {
        const QString limit = QString::number(*clamp.limit);
        if (one)
            return filled("1 scene is longer than %@\u00a0s, the limit of %@. Shorten it to fit? The film's running "
                          "time changes.",
                language, {limit, clamp.label});
        return filled("%lld scenes are longer than %@\u00a0s, the limit of %@. Shorten them to fit? The film's "
                      "running time changes.",
            language, {QString::number(clamp.count), limit, clamp.label});
    }
    if (one)
        return filled("1 scene is longer than %@ allows. Shorten it to fit? The film's running time changes.", language,
            {clamp.label});
    return filled("%lld scenes are longer than %@ allows. Shorten them to fit? The film's running time changes.",
        language, {QString::number(clamp.count), clamp.label});
}

// Answers true once the service has accepted the change, even if the follow-up fails. The
// parameters are taken by value because the coroutine still needs them after it suspends.
QCoro::Task<bool> EngineSwitcher::switchEngine(EngineSwitchRequest request, QString storyboardID, Services services)
{
    // One switch at a time. Nothing suspends between this test and setBusy(true), so a second call
    // made while the first waits is turned away here, without an error.
    if (m_busy)
        co_return false;
    // Read once, before the call, so the change is made for the account in effect at the start.
    const std::optional<QString> scope = services.accountScope ? services.accountScope() : std::nullopt;
    if (!scope || !services.callTool)
        co_return false;
    // The switcher may be destroyed while a call is awaited, so this pointer is tested after each
    // wait before any member is touched.
    QPointer<EngineSwitcher> self(this);
    setBusy(true);
    setError(std::nullopt);
    const QString tool = QStringLiteral("set_project_settings");
    // Kept for after the try block, so the failure is sorted outside the handler, once the
    // switcher is known to exist still.
    std::exception_ptr failure;
    try {
        // The answer is not read: the reloads show what the service kept.
        co_await services.callTool(tool, engineSwitchArguments(request, storyboardID), *scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (!failure) {
        // The follow-up runs while busy is still set, so no other switch can start until it ends.
        if (services.switched) {
            try {
                co_await services.switched(request.engine);
            } catch (...) {
                // What follows a switch reports its own failures; the switch itself is done.
            }
        }
        if (self)
            setBusy(false);
        co_return true;
    }
    // A cancelled call is no failure to report: busy is cleared and no error or question appears.
    if (isCancellation(failure)) {
        setBusy(false);
        co_return false;
    }
    // A refusal for scenes of the wrong length becomes the shorten question, unless this run already shortens.
    const std::optional<QString> said = serviceMessage(failure);
    // Without words from the service there is nothing to parse, and the failure goes on to the
    // error text.
    const std::optional<LengthRefusal> refusal = said ? lengthRefusal(*said) : std::nullopt;
    if (!request.clamp && refusal)
        setClamp(Clamp{request.engine, request.label, refusal->count, refusal->limit});
    else
        setError(actionFailureMessage(failure));
    // Cleared last, so a slot on busyChanged already finds the question or the error in place.
    setBusy(false);
    co_return false;
}

} // namespace tessary
