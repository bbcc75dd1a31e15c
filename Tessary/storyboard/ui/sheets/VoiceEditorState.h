#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"

#include <QString>

#include <optional>

namespace tessary {

// The four values a voice editor writes for the sheet that embeds it.
struct VoiceBindings {
    QString providerID;
    QString voiceID; // empty: no voice chosen
    QString voiceName;
    QString description; // the voice direction

    bool operator==(const VoiceBindings &) const = default;
};

// The voice editor's rules, apart from its widgets. Pure.
namespace VoiceEditorState {

// The workspace's voice section, else the built-in one (also without a workspace).
[[nodiscard]] StoryboardVoiceConfiguration voiceConfiguration(const std::optional<WorkspaceConfiguration> &workspace);

// The provider with the bound id, else the first; none without providers.
[[nodiscard]] const StoryboardVoiceProviderConfiguration *currentProvider(
    const StoryboardVoiceConfiguration &configuration, const QString &providerID);
[[nodiscard]] bool isCatalogue(const StoryboardVoiceProviderConfiguration *provider);

// Empties the chosen voice; the provider and the direction stay.
void clearSelection(VoiceBindings &bindings);

// With providers, none of which has the bound id: the first provider's id, and the chosen voice cleared. Returns
// whether it changed anything. Without providers the bindings stay.
bool ensureProvider(const StoryboardVoiceConfiguration &configuration, VoiceBindings &bindings);

// What the editor shows.
struct Sections {
    bool direction = false;    // the voice direction (not in narrator mode)
    bool voiceSection = false; // in narrator mode, or for an output mode the configuration synthesises
    bool allVideoNote = false; // in place of the voice section
    bool providerPicker = false;
    int providerPickerWidth = 0; // 122 per provider, at most 320

    bool operator==(const Sections &) const = default;
};
[[nodiscard]] Sections sections(const StoryboardVoiceConfiguration &configuration, const QString &outputMode,
    bool narrator);

} // namespace VoiceEditorState

} // namespace tessary
