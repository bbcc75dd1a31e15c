#include "Tessary/storyboard/data/SceneNarration.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <algorithm>

namespace tessary {

using namespace storyboardjson;

std::optional<StoryboardDialogueLine> StoryboardDialogueLine::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    StoryboardDialogueLine line;
    line.id = QUuid::createUuid();
    line.speaker = storyboardjson::text(*object, u"speaker").value_or(QString());
    line.text = storyboardjson::text(*object, u"text").value_or(QString());
    return line;
}

SceneNarration SceneNarration::fromJSON(const JSONValue::Object &scene)
{
    SceneNarration narration;
    if (const auto link = nonEmptyText(u"narration_url", scene))
        narration.url = httpsURL(*link);
    narration.duration = number(scene, u"narration_duration");
    // number() lets no NaN or infinity through, so the offset is a finite position.
    narration.offset = std::max(0.0, number(scene, u"narration_offset").value_or(0));
    narration.status = nonEmptyText(u"narration_status", scene);
    narration.error = nonEmptyText(u"narration_error", scene);
    narration.delivery = nonEmptyText(u"narration_delivery", scene);
    narration.source = nonEmptyText(u"narration_source", scene);
    narration.stale = flag(scene, u"narration_stale").value_or(false);
    if (auto value = nonEmptyText(u"narration_text", scene))
        narration.text = *value;
    else if (auto fallback = nonEmptyText(u"narration", scene))
        narration.text = *fallback;
    return narration;
}

bool SceneNarration::hasOwnTrack() const
{
    return url.has_value() && source != QStringLiteral("master_slice");
}

} // namespace tessary
