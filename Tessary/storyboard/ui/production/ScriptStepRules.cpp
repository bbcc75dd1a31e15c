#include "Tessary/storyboard/ui/production/ScriptStepRules.h"

#include <algorithm>

namespace tessary {

ProductionState::Guards requestScriptScene(ProductionState::Guards guards, const std::optional<QString> &target)
{
    if (target == guards.openScriptScene)
        return guards;
    if (!guards.scriptDirty) {
        guards.openScriptScene = target;
        guards.scriptSwitch.reset();
        return guards;
    }
    ScriptSwitch request;
    request.target = target;
    guards.scriptSwitch = request;
    return guards;
}

ProductionState::Guards discardScriptEdits(ProductionState::Guards guards)
{
    if (!guards.scriptSwitch)
        return guards;
    guards.scriptDirty = false;
    guards.openScriptScene = guards.scriptSwitch->target;
    guards.scriptSwitch.reset();
    return guards;
}

ProductionState::Guards keepScriptEdits(ProductionState::Guards guards)
{
    guards.scriptSwitch.reset();
    return guards;
}

ProductionState::Guards closeScriptScene(ProductionState::Guards guards)
{
    guards.openScriptScene.reset();
    guards.scriptDirty = false;
    guards.scriptSwitch.reset();
    return guards;
}

qsizetype scriptRowIndex(const std::vector<StoryboardScene> &scenes, const QString &id)
{
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&id](const StoryboardScene &scene) { return scene.id == id; });
    return found == scenes.end() ? 0 : qsizetype(found - scenes.begin());
}

bool moveUpEnabled(qsizetype index, bool open)
{
    return !open && index > 0;
}

bool moveDownEnabled(qsizetype index, qsizetype count, bool open)
{
    return !open && index < count - 1;
}

std::optional<StoryboardScene> insertBeforePredecessor(const std::vector<StoryboardScene> &scenes, qsizetype index)
{
    if (index < 1 || index > qsizetype(scenes.size()))
        return std::nullopt;
    return scenes[std::size_t(index - 1)];
}

QString scriptSceneNumberText(qint64 position)
{
    return QStringLiteral("%1").arg(sceneNumber(position), 2, 10, QLatin1Char('0'));
}

ScriptRole scriptRole(const StoryboardScene &scene, const QString &name)
{
    const bool speaking = scene.speakers.contains(name);
    if (scene.passive.contains(name))
        return {"passive", speaking};
    return {speaking ? "speaking" : "acting", speaking};
}

} // namespace tessary
