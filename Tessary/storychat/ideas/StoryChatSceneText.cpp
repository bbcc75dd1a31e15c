/*
 * Picks the text of a scene by falling through ranked sources, each tried only when the ones
 * before gave nothing: plain text fields, then dialogue joined into lines, then a shortened prompt
 * preview. It keeps no state, so the order of the checks is the whole rule.
 */
#include "Tessary/storychat/ideas/StoryChatSceneText.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace tessary {

namespace {

constexpr qsizetype kPromptCharacters = 600;

// The first `count` characters as a reader sees them (an accent or an emoji sequence is one), never split.
QString leadingCharacters(const QString &text, qsizetype count)
{
    // toNextBoundary returns -1 past the end, so a shorter text comes back whole. For an "e" with
    // a combining accent followed by "x", a count of 1 stops at position 2 and keeps the accent.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count) {
        if (boundaries.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(boundaries.position());
}

} // namespace

QString storyChatSceneText(const JSONValue &scene)
{
    if (!scene.isObject())
        return {};
    for (const char *key : {"scene_text", "text_preview", "description", "action", "summary", "image_prompt"}) {
        const JSONValue *value = scene.find(key);
        if (!value)
            continue;
        // A field that is not a string, or is blank, does not end the search; the next key is
        // tried.
        if (const auto text = value->stringValue()) {
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    if (const JSONValue::Array *dialogue = scene["dialogue"].asArray()) {
        QStringList lines;
        for (const JSONValue &entry : *dialogue) {
            if (!entry.isObject())
                continue;
            const QString text = entry["text"].stringValue().value_or(QString());
            if (text.isEmpty())
                continue;
            const QString speaker = entry["speaker"].stringValue().value_or(QString());
            lines << (speaker.isEmpty() ? text : speaker + QStringLiteral(": ") + text);
        }
        if (!lines.isEmpty())
            return lines.join(u'\n');
    }
    const QString preview = scene["prompt_preview"].stringValue().value_or(QString()).trimmed();
    if (!preview.isEmpty())
        return leadingCharacters(preview, kPromptCharacters);
    return {};
}

} // namespace tessary
