#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

// A scene of the card tests: its id, a prompt preview and, when asked, a frame and a clip at test addresses.
namespace tessary::test {

inline StoryboardScene sceneWithMedia(const char *uid, bool frame, bool clip)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(uid);
    made.promptPreview = QStringLiteral("Rain over a narrow street.");
    made.hasImage = frame;
    made.hasVideo = clip;
    if (frame)
        made.imageURL = QUrl(QStringLiteral("https://media.example.test/%1.png").arg(made.uid));
    if (clip)
        made.videoURL = QUrl(QStringLiteral("https://media.example.test/%1.mp4").arg(made.uid));
    return made;
}

} // namespace tessary::test
