/*
 * Builds a scene's narration track and its spoken lines from JSON, filling in defaults where
 * members are missing. SceneNarration::fromJSON() only gathers the members by key; narrationFrom()
 * does the reading, so members gathered in another way give the same record.
 */
#include "Tessary/storyboard/data/SceneNarration.h"

#include "Tessary/storyboard/data/SceneMembers.h"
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
    return scenemembers::narrationFrom(scenemembers::Members::of(scene));
}

SceneNarration scenemembers::narrationFrom(const Members &members)
{
    SceneNarration narration;
    narration.url = mediaLink(members, narrationURL); // an empty text makes no URL
    // A missing duration stays none, while a missing or negative offset becomes 0: -1.5 reads as 0
    // and 2.5 stays 2.5.
    narration.duration = number(members[narrationDuration]);
    // number() lets no NaN or infinity through, so the offset is a finite position.
    narration.offset = std::max(0.0, number(members[narrationOffset]).value_or(0));
    narration.status = nonEmptyText(members[narrationStatus]);
    narration.error = nonEmptyText(members[narrationError]);
    narration.delivery = nonEmptyText(members[narrationDelivery]);
    narration.source = nonEmptyText(members[narrationSource]);
    narration.stale = flag(members[narrationStale]).value_or(false);
    // An empty narration_text counts as missing and lets the older-style fallback key be tried;
    // with neither, the text stays empty. That key is qualified because the local variable
    // `narration` hides it.
    if (auto value = nonEmptyText(members[narrationText]))
        narration.text = std::move(*value);
    else if (auto fallback = nonEmptyText(members[scenemembers::narration]))
        narration.text = std::move(*fallback);
    return narration;
}

bool SceneNarration::hasOwnTrack() const
{
    // An absent source also differs from "master_slice", so a URL without a source counts as an
    // own track.
    return url.has_value() && source != QStringLiteral("master_slice");
}

} // namespace tessary
