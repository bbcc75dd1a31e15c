#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// The rules of the Director's plan panel that need no widget: the ceiling's texts and checks, the state of every
// scene in the director's pipeline, the next scene, the counts and sentences, and the estimate tiles.
namespace tessary {

// "—" unknown, "off" for 0, else the number in the language's locale with "%@ cr".
[[nodiscard]] QString ceilingValueText(std::optional<double> budget, const QString &language);
// The ceiling field's text when the popover opens: the whole number without grouping, or empty.
[[nodiscard]] QString ceilingFieldText(std::optional<double> budget);
// The field's text as a number when the whole text is one in the C locale (exponent allowed); none otherwise.
[[nodiscard]] std::optional<double> budgetNumber(const QString &text);
// Whether the text is an acceptable ceiling: a finite, non-negative whole number below 2^63 (-0 counts as 0).
[[nodiscard]] bool canSaveBudget(const QString &text);
// Whether "Save changes" of the ceiling popover is enabled.
[[nodiscard]] bool ceilingSaveEnabled(bool saving, bool loading, bool agentKnown, const QString &text,
    std::optional<double> budget);

enum class SceneState { shot, shooting, failed, prepared, notPrepared, outOfFilm };
// The legend's order.
inline constexpr SceneState kLegendOrder[] = {SceneState::shot, SceneState::shooting, SceneState::prepared,
    SceneState::notPrepared, SceneState::failed, SceneState::outOfFilm};

[[nodiscard]] QString sceneStateLabel(SceneState state);
// The mark's fill; `primary` is the text colour of the appearance.
[[nodiscard]] QColor sceneStateColor(SceneState state, const QColor &primary);

// The scene's own "prep_status" text (a string, number or bool), else the one read for it.
[[nodiscard]] std::optional<QString> preparationText(const StoryboardScene &scene,
    const std::map<QString, QString> &preparations);
[[nodiscard]] SceneState sceneState(const StoryboardScene &scene, const std::optional<QString> &preparation);
[[nodiscard]] std::vector<SceneState> sceneStates(const std::vector<StoryboardScene> &scenes,
    const std::map<QString, QString> &preparations);
// The first scene without a video that is in the film.
[[nodiscard]] std::optional<StoryboardScene> nextScene(const std::vector<StoryboardScene> &scenes);
// The states that occur, in the legend's order, with their counts.
[[nodiscard]] std::vector<std::pair<SceneState, int>> legendCounts(const std::vector<SceneState> &states);
// "Scene 3 · Failed" (" · next in the queue" for the next one).
[[nodiscard]] QString markTooltip(const StoryboardScene &scene, SceneState state, bool next);
[[nodiscard]] QString markAccessibleName(const StoryboardScene &scene);
// The status row's sentence.
[[nodiscard]] QString pipelineStatusSentence(const std::vector<StoryboardScene> &scenes,
    const std::map<QString, QString> &preparations);
[[nodiscard]] QString openScenePillText(const StoryboardScene &scene);
// The pill's help, by whether the server can quote a preparation.
[[nodiscard]] QString openScenePillHelp(bool preparationQuotable);

// "%d:%02d" of whole seconds.
[[nodiscard]] QString durationText(qint64 seconds);
struct EstimateTile {
    QString title;
    QString value;
    QString caption;

    bool operator==(const EstimateTile &) const = default;
};
// "Film target" and "Cut so far" when the snapshot is known, then "Shooting" and "Ceiling".
[[nodiscard]] std::vector<EstimateTile> estimateTiles(const std::optional<StoryboardProjectSnapshot> &snapshot,
    std::optional<qint64> eta, std::optional<double> budget, const QString &language);

// Scenes of the film without a video.
[[nodiscard]] qint64 scenesLeft(const std::vector<StoryboardScene> &scenes);
// "%lld scenes left" or "Everything is shot".
[[nodiscard]] QString sceneCounterText(qint64 left);
// "· about %lld min" while something is left and the estimate is known.
[[nodiscard]] std::optional<QString> sceneCounterEstimate(qint64 left, std::optional<qint64> eta);
// "%@ shoots this film" while the film's own director is known or not denied; "Director's plan" otherwise.
[[nodiscard]] QString planTitle(const std::optional<bool> &assigned, const std::optional<AccountDirector> &agent);
// "Director's plan: %lld of %lld scenes left".
[[nodiscard]] QString planAccessibleName(const std::vector<StoryboardScene> &scenes);

} // namespace tessary
