/*
 * Turns the scenes, their preparation statuses and the director's ceiling into the labels,
 * colours, counts and sentences of the plan. A scene goes through preparationText and then
 * sceneState, and the resulting state picks its label, colour, legend entry and status sentence.
 * Typed ceiling text goes through budgetNumber and canSaveBudget before ceilingSaveEnabled
 * compares it with the current ceiling. The functions keep nothing between calls, so the caller
 * has to pass scenes and preparations of the same film.
 */
#include "Tessary/directors/DirectorPlanRules.h"

#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/CreditFigures.h"

#include <cmath>

namespace tessary {

namespace {

// Digits without grouping, so 1200 reads "1200"; the texts below pass it as a ready string for a
// "%lld" placeholder.
QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

QString ceilingValueText(std::optional<double> budget, const QString &language)
{
    if (!budget)
        return QStringLiteral("—");
    // An unknown ceiling and 0 are different answers, so the test for no value comes first; -0
    // also equals 0 and reads "off".
    if (*budget == 0)
        return mcp::clientText("off");
    return mcp::fillFormat(mcp::clientText("%@ cr"), {formatCredits(*budget, language, CreditFigure::balance)});
}

QString ceilingFieldText(std::optional<double> budget)
{
    // For a whole ceiling such as 1500 the field holds "1500", which budgetNumber reads back as
    // the same number, so saving stays disabled until the text is edited.
    return budget ? QString::asprintf("%.0f", *budget) : QString();
}

std::optional<double> budgetNumber(const QString &text)
{
    return JSONValue(text).doubleValue();
}

bool canSaveBudget(const QString &text)
{
    const std::optional<double> value = budgetNumber(text);
    // The upper bound is strict because saveBudget casts the number to qint64, and 2^63 itself no
    // longer fits. "1e3" passes as 1000, "2.5" fails because it rounds to 3, and infinity and NaN
    // stop at isfinite.
    return value && std::isfinite(*value) && *value >= 0 && std::round(*value) == *value && *value < 9223372036854775808.0;
}

bool ceilingSaveEnabled(bool saving, bool loading, bool agentKnown, const QString &text, std::optional<double> budget)
{
    if (saving || loading || !agentKnown || !canSaveBudget(text))
        return false;
    // Compares optionals: with no known ceiling a valid number counts as a change, while "500"
    // against a ceiling of 500 does not.
    return budgetNumber(text) != budget;
}

QString sceneStateLabel(SceneState state)
{
    switch (state) {
    case SceneState::shot:
        return mcp::clientText("Shot");
    case SceneState::shooting:
        return mcp::clientText("Being shot");
    case SceneState::failed:
        return mcp::clientText("Failed");
    case SceneState::prepared:
        return mcp::clientText("Prepared, not shot");
    case SceneState::notPrepared:
        return mcp::clientText("Not prepared");
    case SceneState::outOfFilm:
        return mcp::clientText("Not in the film");
    }
    return {};
}

QColor sceneStateColor(SceneState state, const QColor &primary)
{
    QColor faded = primary;
    switch (state) {
    case SceneState::shot:
        return QColor::fromRgbF(0.18f, 0.49f, 0.27f);
    case SceneState::shooting:
        return QColor::fromRgbF(1.0f, 0.435f, 0.38f);
    case SceneState::failed:
        return QColor::fromRgbF(0.48f, 0.17f, 0.14f);
    case SceneState::prepared:
        // The alpha is replaced, not multiplied, so a primary colour that is already translucent
        // still ends at 0.30 here and 0.10 below.
        faded.setAlphaF(0.30f);
        return faded;
    case SceneState::notPrepared:
        faded.setAlphaF(0.10f);
        return faded;
    case SceneState::outOfFilm:
        return Qt::transparent;
    }
    return Qt::transparent;
}

std::optional<QString> preparationText(const StoryboardScene &scene, const std::map<QString, QString> &preparations)
{
    const auto own = scene.cardFields.find(QStringLiteral("prep_status"));
    if (own != scene.cardFields.end()) {
        if (std::optional<QString> text = own->second.stringValue())
            return text;
    }
    const auto read = preparations.find(scene.id);
    return read == preparations.end() ? std::nullopt : std::optional<QString>(read->second);
}

SceneState sceneState(const StoryboardScene &scene, const std::optional<QString> &preparation)
{
    // The order of the tests is the rule: a finished video wins over any status, and being out of
    // the film wins over the statuses. A scene without a video whose status is "queued" is thus
    // outOfFilm when it is not in the film.
    if (scene.hasVideo)
        return SceneState::shot;
    if (!sceneInFilm(scene))
        return SceneState::outOfFilm;
    static const QStringList shooting{QStringLiteral("processing"), QStringLiteral("preparing"), QStringLiteral("running"),
        QStringLiteral("queued")};
    // An empty preparation compares unequal to "running", so it needs no check here. This test
    // comes before the failures, so a scene with videoStatus "failed" and preparation "running"
    // counts as shooting.
    if (shooting.contains(scene.videoStatus) || preparation == QLatin1String("running"))
        return SceneState::shooting;
    if (scene.videoStatus == QLatin1String("failed") || scene.videoStatus == QLatin1String("error"))
        return SceneState::failed;
    if (!preparation)
        return SceneState::notPrepared;
    if (*preparation == QLatin1String("failed"))
        return SceneState::failed;
    if (*preparation == QLatin1String("done"))
        return SceneState::prepared;
    // A status text that none of the tests above know counts as not prepared.
    return SceneState::notPrepared;
}

std::vector<SceneState> sceneStates(const std::vector<StoryboardScene> &scenes, const std::map<QString, QString> &preparations)
{
    std::vector<SceneState> states;
    states.reserve(scenes.size());
    for (const StoryboardScene &scene : scenes)
        states.push_back(sceneState(scene, preparationText(scene, preparations)));
    return states;
}

std::optional<StoryboardScene> nextScene(const std::vector<StoryboardScene> &scenes)
{
    for (const StoryboardScene &scene : scenes) {
        // The same test as in scenesLeft, so a scene is found exactly when that count is above 0.
        if (!scene.hasVideo && sceneInFilm(scene))
            return scene;
    }
    return std::nullopt;
}

std::vector<std::pair<SceneState, int>> legendCounts(const std::vector<SceneState> &states)
{
    std::vector<std::pair<SceneState, int>> counts;
    for (SceneState state : kLegendOrder) {
        // The list is scanned once per legend entry, so the order comes from kLegendOrder and not
        // from the scenes: shot, failed, shot gives shot 2 and failed 1.
        const int count = int(std::count(states.begin(), states.end(), state));
        if (count > 0)
            counts.emplace_back(state, count);
    }
    return counts;
}

QString markTooltip(const StoryboardScene &scene, SceneState state, bool next)
{
    QString text = mcp::fillFormat(mcp::clientText("Scene %lld · %@"), {number(sceneNumber(scene.position)), sceneStateLabel(state)});
    if (next)
        text += QStringLiteral(" · ") + mcp::clientText("next in the queue");
    return text;
}

QString markAccessibleName(const StoryboardScene &scene)
{
    return mcp::fillFormat(mcp::clientText("Scene %lld"), {number(sceneNumber(scene.position))});
}

QString pipelineStatusSentence(const std::vector<StoryboardScene> &scenes, const std::map<QString, QString> &preparations)
{
    const std::vector<StoryboardScene> film = filmScenes(scenes);
    const qint64 total = qint64(film.size());
    const std::optional<StoryboardScene> next = nextScene(scenes);
    if (!next)
        return mcp::fillFormat(mcp::clientText("All %lld scenes of the film are shot."), {number(total)});
    // Both numbers count film scenes alone, so a finished scene outside the film does not raise
    // the result: 10 in the film with 4 left gives 6 shot.
    const qint64 shot = total - scenesLeft(scenes);
    const char *format = nullptr;
    switch (sceneState(*next, preparationText(*next, preparations))) {
    case SceneState::shooting:
        format = "Shot %lld of %lld. Scene %lld is being shot now.";
        break;
    case SceneState::failed:
        format = "Shot %lld of %lld. Scene %lld failed: open it to see why.";
        break;
    case SceneState::prepared:
        format = "Shot %lld of %lld. Scene %lld is prepared and can be shot.";
        break;
    // nextScene skips scenes with a video and scenes outside the film, so the one state left for
    // this branch is notPrepared.
    default:
        format = "Shot %lld of %lld. Scene %lld is next and is not prepared yet.";
        break;
    }
    return mcp::fillFormat(mcp::clientText(format), {number(shot), number(total), number(sceneNumber(next->position))});
}

QString openScenePillText(const StoryboardScene &scene)
{
    return mcp::fillFormat(mcp::clientText("Open scene %lld"), {number(sceneNumber(scene.position))});
}

QString openScenePillHelp(bool preparationQuotable)
{
    return preparationQuotable
        ? mcp::clientText("Open a scene to see what its preparation costs. Opening only reads; nothing is started or charged.")
        : mcp::clientText("Preparation cannot be safely quoted by this server yet. Opening a scene only reads its report; it does not start paid work.");
}

QString durationText(qint64 seconds)
{
    // Minutes do not roll over into hours: 3725 seconds gives "62:05". The casts make the
    // arguments match "%lld".
    return QString::asprintf("%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

std::vector<EstimateTile> estimateTiles(const std::optional<StoryboardProjectSnapshot> &snapshot, std::optional<qint64> eta,
    std::optional<double> budget, const QString &language)
{
    std::vector<EstimateTile> tiles;
    if (snapshot) {
        tiles.push_back({mcp::clientText("Film target"),
            snapshot->targetDuration ? durationText(*snapshot->targetDuration) : QStringLiteral("—"),
            mcp::fillFormat(mcp::clientText("%lld scenes"), {number(snapshot->sceneCount)})});
        tiles.push_back({mcp::clientText("Cut so far"), durationText(snapshot->totalDuration), mcp::clientText("scene durations")});
    }
    tiles.push_back({mcp::clientText("Shooting"),
        eta ? mcp::fillFormat(mcp::clientText("about %lld min"), {number(*eta)}) : QStringLiteral("—"),
        eta ? mcp::clientText("you can close the app") : mcp::clientText("no estimate from the server")});
    tiles.push_back({mcp::clientText("Ceiling"), ceilingValueText(budget, language), mcp::clientText("per run of the agent")});
    return tiles;
}

qint64 scenesLeft(const std::vector<StoryboardScene> &scenes)
{
    qint64 left = 0;
    for (const StoryboardScene &scene : scenes) {
        if (sceneInFilm(scene) && !scene.hasVideo)
            ++left;
    }
    return left;
}

QString sceneCounterText(qint64 left)
{
    return left > 0 ? mcp::fillFormat(mcp::clientText("%lld scenes left"), {number(left)}) : mcp::clientText("Everything is shot");
}

std::optional<QString> sceneCounterEstimate(qint64 left, std::optional<qint64> eta)
{
    // sceneCounterText says that everything is shot for the same counts below 1, so no minutes
    // follow that text.
    if (!eta || left < 1)
        return std::nullopt;
    return mcp::fillFormat(mcp::clientText("· about %lld min"), {number(*eta)});
}

QString planTitle(const std::optional<bool> &assigned, const std::optional<AccountDirector> &agent)
{
    // An unknown assignment also differs from false, so the director's name stays in the title
    // when the assignment could not be read; an explicit false drops it.
    if (agent && assigned != false)
        return mcp::fillFormat(mcp::clientText("%@ shoots this film"), {agent->name});
    return mcp::clientText("Director's plan");
}

QString planAccessibleName(const std::vector<StoryboardScene> &scenes)
{
    return mcp::fillFormat(mcp::clientText("Director's plan: %lld of %lld scenes left"),
        {number(scenesLeft(scenes)), number(qint64(filmScenes(scenes).size()))});
}

} // namespace tessary
