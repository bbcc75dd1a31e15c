/*
 * Turns one entry of the project list into a StoryboardProject and maps its origin and output mode
 * words to what the app knows. An entry is rejected only when it cannot be identified; a flaw in
 * another member leaves that member at a default or unset, so the film still appears in the list.
 */
#include "Tessary/storyboard/data/StoryboardProject.h"

#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

#include <QSet>

namespace tessary {

using namespace storyboardjson;

QString projectOriginText(ProjectOrigin origin)
{
    return origin == ProjectOrigin::storychat ? QStringLiteral("storychat") : QStringLiteral("storyboard");
}

std::optional<ProjectOrigin> projectOriginFromText(QStringView text)
{
    if (text == u"storychat")
        return ProjectOrigin::storychat;
    if (text == u"storyboard")
        return ProjectOrigin::storyboard;
    return std::nullopt;
}

bool isSupportedStoryboardOutputMode(const QString &outputMode)
{
    static const QSet<QString> modes = {
        QStringLiteral("video"),     QStringLiteral("video_voiceover"),  QStringLiteral("voiceover"),
        QStringLiteral("voice_first"), QStringLiteral("first_last_frame"),
    };
    return modes.contains(outputMode);
}

std::optional<StoryboardProject> StoryboardProject::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object || object->empty())
        return std::nullopt;
    // A numeric id such as 12345 is accepted too, because text gives a number its plain form.
    const auto id = text(*object, u"storyboard_id");
    if (!id || id->isEmpty())
        return std::nullopt;

    StoryboardProject project;
    project.id = *id;
    // A title of blanks also gets the placeholder. Status and output mode are not trimmed, and an
    // empty text there is kept instead of the default.
    project.title = trimmedText(*object, u"title").value_or(QString::fromUtf8(storyboardtext::untitledStoryboard));
    project.status = text(*object, u"status").value_or(QStringLiteral("unknown"));
    project.outputMode = text(*object, u"output_mode").value_or(QStringLiteral("video"));
    // The server's flag can only take support away: a mode outside the set stays unsupported even
    // with "supported": true, while a listed mode without the flag counts as supported.
    project.supported = isSupportedStoryboardOutputMode(project.outputMode)
        ? flag(*object, u"supported").value_or(true)
        : false;
    project.sceneCount = integer(*object, u"scenes_count").value_or(0);
    project.videoCount = integer(*object, u"with_video").value_or(0);
    // A film without a stated shape has none: a made-up one would be shown as the film's.
    project.aspectRatio = text(*object, u"aspect_ratio").value_or(QString());
    project.updatedAt = text(*object, u"updated_at");
    project.thumbnailURL = mediaURL(*object, u"thumbnail_url");
    project.createdAt = text(*object, u"created_at");
    // An unknown origin word leaves the field unset and does not reject the project.
    if (const auto origin = text(*object, u"origin"))
        project.origin = projectOriginFromText(*origin);
    project.storychatThreadID = trimmedText(*object, u"storychat_thread_id");
    return project;
}

} // namespace tessary
