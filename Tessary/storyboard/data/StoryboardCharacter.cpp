/*
 * Builds a cast member from a JSON object, filling gaps with defaults, and picks the picture and
 * appearance text to show for it. Reading tries a preferred key first and then its fallbacks, and
 * the index must be read before the id and name that may be derived from it. List elements that
 * are not usable objects are skipped without failing the whole character. The display methods work
 * from the resulting fields alone, and a cut-off appearance is shortened when it is asked for, not
 * when it is read.
 */
#include "Tessary/storyboard/data/StoryboardCharacter.h"

#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

namespace tessary {

using namespace storyboardjson;

std::optional<StoryboardCharacter> StoryboardCharacter::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *objectPointer = value.asObject();
    if (!objectPointer)
        return std::nullopt;
    const JSONValue::Object &object = *objectPointer;

    StoryboardCharacter character;
    character.index = integer(object, u"index").value_or(0);
    // Without a usable uid the id is built from the index as read, so index 2 gives
    // "local-character-2". The fallback name instead passes the index through oneBasedNumberText.
    character.id = trimmedText(object, u"uid")
                       .value_or(QString::fromUtf8(kDefaultCharacterIDPrefix) + QString::number(character.index));
    character.name = trimmedText(object, u"name")
                         .value_or(QString::fromUtf8(storyboardtext::characterPrefix) + oneBasedNumberText(character.index));
    character.description = text(object, u"description").value_or(QString());

    // The first key that yields text wins, and the flag must match that choice: the first two
    // branches share appearance_prompt_truncated, while the preview has appearance_truncated. A
    // missing flag counts as not truncated.
    if (auto prompt = text(object, u"appearance_prompt")) {
        character.appearance = *prompt;
        character.appearanceTruncated = flag(object, u"appearance_prompt_truncated").value_or(false);
    } else if (auto appearance = text(object, u"appearance")) {
        character.appearance = *appearance;
        character.appearanceTruncated = flag(object, u"appearance_prompt_truncated").value_or(false);
    } else {
        character.appearance = text(object, u"appearance_preview").value_or(QString());
        character.appearanceTruncated = flag(object, u"appearance_truncated").value_or(false);
    }

    character.imageURL = mediaURL(object, u"image_url");
    character.portraitURL = mediaURL(object, u"portrait_url");
    character.turnaroundURL = mediaURL(object, u"turnaround_url");
    // The sheets are searched only when there is no usable direct link, so turnaround_url takes
    // precedence.
    if (!character.turnaroundURL) {
        if (const JSONValue::Array *sheets = arrayMember(object, u"sheets")) {
            for (const JSONValue &sheet : *sheets) {
                const JSONValue::Object *sheetObject = sheet.asObject();
                // A missing kind is an empty optional, which is unequal to the text, so such a
                // sheet is skipped too.
                if (!sheetObject || sheetObject->empty() || text(*sheetObject, u"kind") != QStringLiteral("turnaround"))
                    continue;
                character.turnaroundURL = mediaURL(*sheetObject, u"url");
                // The first turnaround sheet ends the search, whether or not its link was usable.
                break;
            }
        }
    }
    if (const JSONValue::Array *angles = arrayMember(object, u"angles")) {
        for (const JSONValue &angle : *angles) {
            const JSONValue::Object *angleObject = angle.asObject();
            if (!angleObject || angleObject->empty())
                continue;
            // Entries without a usable link are left out, so a position in angles need not equal
            // the position in the JSON array.
            if (auto url = mediaURL(*angleObject, u"url"))
                character.angles.push_back(*url);
        }
    }
    if (const JSONValue::Array *scenes = arrayMember(object, u"in_scenes"))
        character.sceneCount = qint64(scenes->size());
    else
        character.sceneCount = integer(object, u"scenes_count").value_or(0);
    character.imageStatus = text(object, u"image_status").value_or(QString());

    // Stands in for a missing voice object so that voiceField needs no null test.
    static const JSONValue::Object noVoice;
    const JSONValue::Object *voicePointer = objectMember(object, u"voice");
    const JSONValue::Object &voice = voicePointer ? *voicePointer : noVoice;
    // Each field falls back separately: with a nested id but no nested name, the id comes from the
    // voice object and the name from voice_name.
    auto voiceField = [&](QStringView nested, QStringView topLevel) {
        if (auto value = text(voice, nested))
            return value;
        return text(object, topLevel);
    };
    character.voiceProvider = voiceField(u"provider", u"voice_provider").value_or(QStringLiteral("grok"));
    character.voiceID = voiceField(u"id", u"voice_id").value_or(QString());
    character.voiceName = voiceField(u"name", u"voice_name").value_or(QString());
    character.voiceDescription = voiceField(u"description", u"voice_description").value_or(QString());
    return character;
}

std::optional<QUrl> StoryboardCharacter::pictureURL() const
{
    if (portraitURL)
        return portraitURL;
    if (imageURL)
        return imageURL;
    if (turnaroundURL)
        return turnaroundURL;
    if (!angles.empty())
        return angles.front();
    return std::nullopt;
}

QString shortenedTruncatedText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // The text after the last whitespace may be a word cut in the middle, so it is dropped: "tall,
    // red coa" becomes "tall, red…". Without whitespace the whole text is kept, and empty input
    // gives just "…".
    qsizetype lastSpace = -1;
    for (qsizetype i = trimmed.size() - 1; i >= 0; --i) {
        if (trimmed[i].isSpace()) {
            lastSpace = i;
            break;
        }
    }
    QStringView kept = trimmed;
    if (lastSpace >= 0) {
        kept = trimmed.first(lastSpace);
        auto isSeparator = [](QChar c) {
            return c == u' ' || c == u',' || c == u';' || c == u':' || c == QChar(0x2014) || c == QChar(0x2013)
                || c == u'-';
        };
        // Separators can follow one another, hence the loops: "a cloak — gr" is first cut to "a
        // cloak —", then loses the dash and the space. The emptiness test must come first, because
        // an empty view has no front or back.
        while (!kept.isEmpty() && isSeparator(kept.front()))
            kept = kept.sliced(1);
        while (!kept.isEmpty() && isSeparator(kept.back()))
            kept.chop(1);
    }
    return kept.toString() + QChar(0x2026);
}

QString StoryboardCharacter::appearanceSummary() const
{
    // The description is returned whole here; the truncation flag concerns the appearance alone.
    if (appearance.isEmpty())
        return description;
    return appearanceTruncated ? shortenedTruncatedText(appearance) : appearance;
}

} // namespace tessary
