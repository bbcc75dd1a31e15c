#pragma once

namespace tessary {

// The kinds of spending a person can allow without being asked, in their listing order. The runs name the kind of
// each quote; the credits part keeps the person's ceilings per kind.
enum class SpendKind {
    image,
    video,
    music,
    speech,
    sceneAnimate,
    sceneFrame,
    narrationVoice,
    narrationWrite,
    directorMessage,
    agentRun,
    production,
};

} // namespace tessary
