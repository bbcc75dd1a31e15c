#pragma once

#include <QString>

namespace tessary {

// What the storyboard screens show: a load in progress (with its text), a failure (with its text), a project of a
// workflow they cannot edit (with that workflow's key), nothing yet, or the loaded state.
struct StoryboardWorkspaceState {
    enum class Case { idle, loading, failed, unsupportedMode, ready };

    Case which = Case::idle;
    // The loading or failure text, or the unsupported workflow's key; empty for idle and ready.
    QString text;

    [[nodiscard]] static StoryboardWorkspaceState idle() { return {}; }
    [[nodiscard]] static StoryboardWorkspaceState ready() { return {Case::ready, {}}; }
    [[nodiscard]] static StoryboardWorkspaceState loading(QString text) { return {Case::loading, std::move(text)}; }
    [[nodiscard]] static StoryboardWorkspaceState failed(QString text) { return {Case::failed, std::move(text)}; }
    [[nodiscard]] static StoryboardWorkspaceState unsupportedMode(QString mode)
    {
        return {Case::unsupportedMode, std::move(mode)};
    }

    bool operator==(const StoryboardWorkspaceState &) const = default;
};

} // namespace tessary
