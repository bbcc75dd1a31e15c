/*
 * Makes the bar's decisions as plain functions over model values, so they can be checked without a
 * widget. None of them runs a callback: a press comes back as a value that says what should
 * follow, and the caller carries it out. isInteractive is the base rule that canOpen narrows and
 * keptOpenField applies again to a new model.
 */
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"

#include <algorithm>

namespace tessary {

bool StepSummaryBarModel::Field::operator==(const Field &other) const
{
    // A std::function can only be tested for being set, so two fields whose callbacks differ but
    // are both set compare equal.
    return id == other.id && label == other.label && value == other.value && price == other.price
        && hint == other.hint && choices == other.choices && selected == other.selected && busy == other.busy
        && bool(select) == bool(other.select) && bool(onOpen) == bool(other.onOpen);
}

bool StepSummaryBarModel::Action::operator==(const Action &other) const
{
    return id == other.id && label == other.label && price == other.price && hint == other.hint
        && disabled == other.disabled && busy == other.busy && bool(run) == bool(other.run);
}

const StepSummaryBarModel::Field *StepSummaryBarModel::field(const QString &id) const
{
    const auto found = std::find_if(fields.begin(), fields.end(), [&id](const Field &field) { return field.id == id; });
    // The pointer leads into `fields` and dangles once that vector changes; with duplicate ids the
    // first wins.
    return found == fields.end() ? nullptr : &*found;
}

bool isInteractive(const StepSummaryBarModel::Field &field)
{
    return bool(field.select) && !field.choices.empty();
}

bool canOpen(const StepSummaryBarModel::Field &field)
{
    return isInteractive(field) && !field.busy;
}

ChipPress chipPress(const std::optional<QString> &openField, const QString &id)
{
    // An empty optional equals no id, so with no list open this falls through to opening.
    if (openField == id)
        return {std::nullopt, false};
    return {id, true};
}

ChoicePress choicePress(const StepSummaryBarModel::Choice &choice, const std::optional<QString> &selected)
{
    if (choice.locked)
        return ChoicePress::stayOpen;
    return selected == choice.id ? ChoicePress::close : ChoicePress::closeAndSelect;
}

std::optional<QString> keptOpenField(const std::optional<QString> &openField, const StepSummaryBarModel &model)
{
    if (!openField)
        return std::nullopt;
    const StepSummaryBarModel::Field *field = model.field(*openField);
    // Busy is not tested here, so a list stays open while its own change runs.
    if (!field || !isInteractive(*field))
        return std::nullopt;
    return openField;
}

bool isActionPressable(const StepSummaryBarModel::Action &action)
{
    return !action.disabled && !action.busy;
}

bool isMoreEntryEnabled(const StepSummaryBarModel::Action &action)
{
    return !action.disabled;
}

QString moreEntryText(const StepSummaryBarModel::Action &action)
{
    return action.price ? action.label + QStringLiteral("  ") + *action.price : action.label;
}

bool showsNote(const StepSummaryBarModel &model)
{
    return model.note && !model.note->isEmpty();
}

} // namespace tessary
