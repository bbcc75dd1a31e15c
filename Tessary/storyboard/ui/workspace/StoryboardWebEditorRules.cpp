/*
 * Turns stage positions and media counts into the states, colours, texts and arrows that the
 * stepper and the filmstrip show. The connector colour is chosen from the cell state, so both rest
 * on one comparison of index with current. Texts pass through localizedFormat, and nothing is kept
 * between calls.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardWebEditorRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/NamedColors.h"

#include <algorithm>

namespace tessary {

namespace {

// The pattern is looked up before it is filled, so the key stays the same whatever titles or
// counts go into it.
QString localizedFormat(const char *key, std::initializer_list<QString> arguments)
{
    return mcp::fillFormat(applicationText(QString::fromUtf8(key)), arguments);
}

} // namespace

StepperCellState stepperCellState(int index, int current, int /*count*/)
{
    if (index < current)
        return StepperCellState::done;
    return index == current ? StepperCellState::current : StepperCellState::locked;
}

std::optional<QColor> stepperConnectorColor(int index, int current, int count)
{
    if (index <= 0)
        return std::nullopt;
    switch (stepperCellState(index, current, count)) {
    case StepperCellState::done:
        return withOpacity(StoryboardPalette::green(), 0.6);
    case StepperCellState::current:
        return withOpacity(StoryboardPalette::coral(), 0.6);
    case StepperCellState::locked:
        break;
    }
    return withOpacity(primaryColor(ColorScheme::dark), 0.08);
}

QString stepperCellTooltip(const StoryboardStage &stage, StepperCellState state)
{
    switch (state) {
    case StepperCellState::done:
        return localizedFormat("%@ · %@ again", {stage.title, stage.action});
    case StepperCellState::locked:
        return localizedFormat("%@ unlocks when the step before it is done", {stage.title});
    case StepperCellState::current:
        break;
    }
    return {};
}

QString stepperBadgeText(int index)
{
    // Widened before the addition, so the largest int does not overflow.
    return localizedFormat("%lld", {QString::number(qint64(index) + 1)});
}

std::array<StoryboardStatPill, 3> storyboardStatPills(qint64 scenes, qint64 images, qint64 videos)
{
    const QString sceneCount = QString::number(scenes);
    // Without the scenes > 0 test an empty storyboard would count as finished, since 0 >= 0 holds.
    return {{
        {scenes == 1 ? localizedFormat("1 scene", {}) : localizedFormat("%lld scenes", {sceneCount}), false},
        {localizedFormat("%lld/%lld images", {QString::number(images), sceneCount}), scenes > 0 && images >= scenes},
        {localizedFormat("%lld/%lld videos", {QString::number(videos), sceneCount}), scenes > 0 && videos >= scenes},
    }};
}

FilmstripArrows filmstripArrows(int index, int count, bool scrollable)
{
    if (!scrollable)
        return {};
    return {index > 0, index + 1 < count};
}

// With five scenes, back from 9 gives 8 and is then held to 4. With none, forward gives 0 and back
// gives -1.
int filmstripStep(int index, int count, bool forward)
{
    if (forward)
        return std::max(std::min(index + 1, count - 1), 0);
    return std::min(std::max(index - 1, 0), count - 1);
}

} // namespace tessary
