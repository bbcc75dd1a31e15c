#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>

#include <vector>

// The one reckoning of what a film holds and what is done: which scenes are in the film, which of them get a clip,
// and how many are framed, drawn and shot. The web-style editor, its toolbar and the production header and step
// summaries all count through it. Pure; any thread.
namespace tessary {

struct FilmSceneCounts {
    // Every scene of the storyboard, out-of-film ones included (the filmstrip and the final video's scene count).
    qint64 sceneCount = 0;
    // Scenes in the film (sceneInFilm: only "in_film" holding the JSON boolean false leaves a scene out).
    qint64 inFilm = 0;
    // Film scenes whose type is not exactly "image_voiceover" (a still with a voiceover never gets a clip).
    qint64 videoScenes = 0;
    // Film scenes with a frame; with a frame or a clip; video scenes with a clip.
    qint64 framed = 0;
    qint64 drawn = 0;
    qint64 shot = 0;

    bool operator==(const FilmSceneCounts &) const = default;
};

[[nodiscard]] FilmSceneCounts filmSceneCounts(const std::vector<StoryboardScene> &scenes);

// A scene of the film that gets a clip.
[[nodiscard]] bool isVideoScene(const StoryboardScene &scene);

// A character has a picture: a main picture, else a portrait, else an image status of "completed" or "uploaded" in
// any letter case.
[[nodiscard]] bool characterHasPicture(const StoryboardCharacter &character);
[[nodiscard]] qint64 drawnCharacterCount(const std::vector<StoryboardCharacter> &characters);

// The step the film is at: "images" while fewer film scenes are drawn than there are film scenes, else "videos"
// while fewer video scenes are shot than there are video scenes, else "export".
[[nodiscard]] QString filmNextStep(const FilmSceneCounts &counts);

} // namespace tessary
