/*
 * Turns one JSON catalogue entry into a StoryboardVoice; only a missing id or a value that is not
 * an object stops the read, as the other fields have fallbacks.
 */
#include "Tessary/storyboard/data/StoryboardVoice.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QStringList>

namespace tessary {

using namespace storyboardjson;

std::optional<StoryboardVoice> StoryboardVoice::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *objectPointer = value.asObject();
    if (!objectPointer)
        return std::nullopt;
    const JSONValue::Object &object = *objectPointer;

    // "voice_id" wins when both keys are usable; "id" is read only when it gives nothing.
    auto id = trimmedText(object, u"voice_id");
    if (!id)
        id = trimmedText(object, u"id");
    if (!id)
        return std::nullopt;

    StoryboardVoice voice;
    voice.id = *id;
    voice.name = trimmedText(object, u"name").value_or(voice.id);
    voice.language = text(object, u"language").value_or(QString());
    voice.gender = text(object, u"gender").value_or(QString());
    voice.accent = text(object, u"accent").value_or(QString());
    voice.category = text(object, u"category").value_or(QString());
    const QString description = text(object, u"description").value_or(QString());
    // Empty parts are skipped so that no separator is left dangling: accent "British" and gender
    // "female" alone give "British · female".
    QStringList parts;
    for (const QString &part : {description, voice.accent, voice.gender, voice.language}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    voice.detail = parts.join(QStringLiteral(" \u00B7 "));
    voice.previewURL = mediaURL(object, u"preview_url");
    voice.isMine = flag(object, u"mine").value_or(false);
    return voice;
}

} // namespace tessary
