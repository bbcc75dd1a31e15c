/*
 * Turns one JSON object into a reference card: several alternative keys are tried for id, title,
 * kind and picture, and a fallback fills what none of them gives, except the picture address,
 * which stays empty. A value that is not an object gives no card.
 */
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

namespace tessary {

using namespace storyboardjson;

std::optional<StoryboardReferenceCard> StoryboardReferenceCard::fromJSON(const JSONValue &value, qint64 position)
{
    const JSONValue::Object *objectPointer = value.asObject();
    if (!objectPointer)
        return std::nullopt;
    const JSONValue::Object &object = *objectPointer;

    StoryboardReferenceCard card;
    card.position = integer(object, u"pos").value_or(position);
    // With none of these keys, position 2 gives the id "local-reference-2".
    card.id = firstText(object, {u"id", u"uid", u"url"})
                  .value_or(QString::fromUtf8(kDefaultReferenceIDPrefix) + QString::number(position));
    card.title = firstText(object, {u"title", u"name", u"label"})
                     .value_or(QString::fromUtf8(storyboardtext::referencePrefix) + oneBasedNumberText(position));
    card.kind = firstText(object, {u"asset_type", u"kind", u"type"}).value_or(QStringLiteral("general"));
    // An address that mediaURL refuses does not end the search; the next key is tried.
    for (QStringView key : {u"image_url", u"url", u"preview_url", u"media_url"}) {
        if (auto url = mediaURL(object, key)) {
            card.imageURL = url;
            break;
        }
    }
    card.description = text(object, u"description").value_or(QString());
    card.purpose = text(object, u"reference_purpose").value_or(QStringLiteral("primary_environment"));
    card.analysisStatus = text(object, u"analysis_status").value_or(QString());
    return card;
}

} // namespace tessary
