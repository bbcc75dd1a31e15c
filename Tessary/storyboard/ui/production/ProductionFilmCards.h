#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QUrl>

#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace tessary {

class AppModel;

// The cards of a film that other parts of the program draw and the production view shows: the finished film's share
// row, the card that opens the film's cut in the Studio and the film's narration card. The program's composition root installs them; without
// one (tests, a program without those parts) the place stays empty. Main thread.
struct ProductionFilmCards {
    std::function<QWidget *(AppModel &model, const StoryboardProject &film, const QUrl &finalFilm, QWidget *parent)>
        share;
    std::function<QWidget *(AppModel &model, const StoryboardProject &film, const std::vector<StoryboardScene> &scenes,
        QWidget *parent)>
        editTheCut;
    std::function<QWidget *(AppModel &model, const StoryboardProject &film, QWidget *parent)> narration;
    // A scene's narration row under its card on the Video step, and whether the scene has one now (narration on and
    // narrator lines in the scene, or a take cut from the film's master narration). `followNarration` calls back
    // whenever the film's narration changes, as long as `receiver` lives.
    std::function<QWidget *(AppModel &model, const StoryboardProject &film, const StoryboardScene &scene, QWidget *parent)>
        narrationLane;
    std::function<bool(AppModel &model, const StoryboardProject &film, const StoryboardScene &scene)> showsNarrationLane;
    std::function<void(AppModel &model, const StoryboardProject &film, QObject *receiver, std::function<void()> changed)>
        followNarration;
};

void setProductionFilmCards(ProductionFilmCards cards);
[[nodiscard]] const ProductionFilmCards &productionFilmCards();

} // namespace tessary
