#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// What the header of one production step shows: its title and summary, its settings as chips (some open a list of
// choices), its buttons and "more" menu entries, and a warning note. The production view's builders return one
// per step; StepSummaryBar draws it and reports back only through the callbacks. Equality compares everything
// shown and ignores the callbacks themselves (only whether a field can be changed counts, since that is shown).
struct StepSummaryBarModel {
    // One entry of a field's choice list.
    struct Choice {
        QString id; // handed to the field's `select`
        QString name;
        std::optional<QString> note; // a line of explanation under the name
        std::optional<QString> locked; // when set the choice cannot be picked; the text says why

        bool operator==(const Choice &) const = default;
    };

    // One setting chip.
    struct Field {
        QString id; // identity within the bar
        QString label;
        QString value;
        std::optional<QString> price;
        QString hint;
        std::vector<Choice> choices;
        std::optional<QString> selected; // the id of the choice in effect
        bool busy = false; // a change of this setting is running
        std::function<void(const QString &choiceID)> select; // applies a picked choice
        std::function<void()> onOpen; // called each time the choice list opens

        bool operator==(const Field &other) const;
    };

    // One button or "more" menu entry.
    struct Action {
        QString id; // identity within its list
        QString label;
        std::optional<QString> price;
        QString hint;
        bool disabled = false;
        bool busy = false;
        std::function<void()> run;

        bool operator==(const Action &other) const;
    };

    QString title;
    QString subtitle; // not shown when empty
    QString subtitleHelp;
    std::vector<Field> fields;
    std::vector<Action> secondary; // shown before the primary button
    std::optional<Action> primary;
    std::vector<Action> more; // no menu when empty
    std::optional<QString> note; // not shown when none or empty

    bool operator==(const StepSummaryBarModel &) const = default;

    // The field of `id`; none when the bar has no such field.
    [[nodiscard]] const Field *field(const QString &id) const;
};

// A field's chip opens a list only when the field can be changed (`select` set) and has choices; any other field's
// chip is a display.
[[nodiscard]] bool isInteractive(const StepSummaryBarModel::Field &field);
// Whether a press on the chip acts now: interactive and not busy.
[[nodiscard]] bool canOpen(const StepSummaryBarModel::Field &field);

// What a press on the chip of field `id` does while `openField` is open (none: no list open).
struct ChipPress {
    std::optional<QString> openField; // the list open afterwards
    bool callOnOpen = false; // the field's onOpen runs (the list was opened, not closed)

    bool operator==(const ChipPress &) const = default;
};
// The open chip closes its list; any other chip opens its own (one list at a time) and its onOpen runs.
[[nodiscard]] ChipPress chipPress(const std::optional<QString> &openField, const QString &id);

// What picking a row of a choice list does.
enum class ChoicePress {
    stayOpen, // a locked choice: nothing happens
    close, // the choice already in effect: the list closes, nothing is applied
    closeAndSelect, // the list closes, then the field's select runs with the choice's id
};
[[nodiscard]] ChoicePress choicePress(const StepSummaryBarModel::Choice &choice, const std::optional<QString> &selected);

// The list that stays open when the bar takes `model`: the open one while its field is still there and can still be
// changed; none otherwise (an id the model does not know closes it).
[[nodiscard]] std::optional<QString> keptOpenField(const std::optional<QString> &openField,
    const StepSummaryBarModel &model);

// A secondary or primary button can be pressed when it is neither disabled nor busy; a "more" entry only needs to
// be not disabled (a busy entry can still be chosen).
[[nodiscard]] bool isActionPressable(const StepSummaryBarModel::Action &action);
[[nodiscard]] bool isMoreEntryEnabled(const StepSummaryBarModel::Action &action);
// A "more" entry's text: the label, then two spaces and the price when there is one.
[[nodiscard]] QString moreEntryText(const StepSummaryBarModel::Action &action);
// Whether the note is shown: set and not empty.
[[nodiscard]] bool showsNote(const StepSummaryBarModel &model);

} // namespace tessary
