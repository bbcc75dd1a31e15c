/*
 * Works out which provider applies, when a chosen voice must be dropped and which parts of the
 * editor show, from nothing but the arguments passed in.
 */
#include "Tessary/storyboard/ui/sheets/VoiceEditorState.h"

#include <algorithm>

namespace tessary::VoiceEditorState {

StoryboardVoiceConfiguration voiceConfiguration(const std::optional<WorkspaceConfiguration> &workspace)
{
    if (workspace && workspace->voice)
        return *workspace->voice;
    return StoryboardVoiceConfiguration::builtIn();
}

// The fallback points into the configuration passed in, so the caller must keep that object alive
// while using the result.
const StoryboardVoiceProviderConfiguration *currentProvider(const StoryboardVoiceConfiguration &configuration,
    const QString &providerID)
{
    if (const auto *found = configuration.provider(providerID))
        return found;
    return configuration.providers.empty() ? nullptr : &configuration.providers.front();
}

bool isCatalogue(const StoryboardVoiceProviderConfiguration *provider)
{
    return provider && provider->kind == QLatin1String("catalog");
}

void clearSelection(VoiceBindings &bindings)
{
    bindings.voiceID.clear();
    bindings.voiceName.clear();
}

bool ensureProvider(const StoryboardVoiceConfiguration &configuration, VoiceBindings &bindings)
{
    if (configuration.providers.empty() || configuration.provider(bindings.providerID))
        return false;
    bindings.providerID = configuration.providers.front().id;
    // The chosen voice was picked under the old provider id, so it must not stay paired with the
    // new one.
    clearSelection(bindings);
    return true;
}

Sections sections(const StoryboardVoiceConfiguration &configuration, const QString &outputMode, bool narrator)
{
    Sections shown;
    shown.direction = !narrator;
    // Narrator mode shows the voices whatever the output mode is; otherwise the mode must be among
    // the synthesis modes.
    shown.voiceSection = narrator || configuration.synthesisModes.contains(outputMode);
    shown.allVideoNote = !shown.voiceSection;
    const int providers = int(configuration.providers.size());
    shown.providerPicker = shown.voiceSection && !narrator && providers >= 2;
    // Two providers give 244; three would give 366 and are held at 320.
    shown.providerPickerWidth = shown.providerPicker ? std::min(122 * providers, 320) : 0;
    return shown;
}

} // namespace tessary::VoiceEditorState
