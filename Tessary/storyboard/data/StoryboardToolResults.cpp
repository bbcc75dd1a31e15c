/*
 * Gets two facts out of tool answers: the code and message of a refused call, and the output mode
 * named inside a message. storyboardToolError looks in the structured payload first and then
 * parses the text; outputModeFromMessage scans for a marker and takes the word behind it.
 */
#include "Tessary/storyboard/data/StoryboardToolResults.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QTextBoundaryFinder>

namespace tessary {

namespace {

// The caller must pass a non-empty text; an unpaired surrogate comes back as its own unit value.
char32_t firstCodePoint(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

} // namespace

std::optional<StoryboardToolError> storyboardToolError(const MCPCallResult &result)
{
    if (!result.isError)
        return std::nullopt;
    JSONValue::Object errorObject;
    if (const JSONValue::Object *payload = result.payload.asObject();
        payload && !payload->empty() && storyboardjson::member(*payload, u"error")) {
        errorObject = *payload;
    } else {
        const auto parsed = JSONValue::tryParse(result.text().toUtf8());
        if (!parsed || !parsed->asObject())
            return std::nullopt;
        errorObject = *parsed->asObject();
    }
    // The code is a key the program compares, so it takes the plain text of a number; the message is shown to the
    // person and takes the display form.
    const auto code = storyboardjson::text(errorObject, u"error");
    if (!code || code->isEmpty())
        return std::nullopt;
    std::optional<QString> message;
    // The detail is preferred; message is read when detail is missing or gives no string, and the
    // code itself is the last resort.
    for (QStringView key : {u"detail", u"message"}) {
        if (const JSONValue *value = storyboardjson::member(errorObject, key); value && !message)
            message = value->stringValue();
    }
    return StoryboardToolError{*code, message.value_or(*code)};
}

std::optional<QString> outputModeFromMessage(QStringView message)
{
    static const QString marker = QStringLiteral("output_mode=");
    const qsizetype found = message.indexOf(marker);
    if (found < 0)
        return std::nullopt;
    const QStringView rest = message.sliced(found + marker.size());
    if (rest.isEmpty())
        return std::nullopt;
    // Character by user-perceived character: a letter with combining marks counts as the letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest.data(), rest.size());
    qsizetype end = 0;
    while (true) {
        // At the end of the text the finder returns -1, which ends the loop as well.
        const qsizetype next = finder.toNextBoundary();
        if (next <= end)
            break;
        const char32_t first = firstCodePoint(rest.sliced(end));
        const bool accepted = QChar::isLetterOrNumber(first) || first == U'_' || first == U'-';
        if (!accepted)
            break;
        end = next;
    }
    // The mode must stand directly behind the marker: "output_mode=fast-2, x" gives "fast-2",
    // while a blank after the equals sign gives none.
    if (end == 0)
        return std::nullopt;
    return rest.first(end).toString();
}

} // namespace tessary
