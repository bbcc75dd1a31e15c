#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"
#include "Tessary/storyboard/ui/sheets/NarratorSettings.h"
#include "Tessary/storyboard/ui/sheets/StoryboardCharacterVoiceEditor.h"

#include <QPointer>

#include <functional>

class QLabel;

namespace tessary {

class SheetSpinner;

// The sheet in which the film's narrator voice is chosen and described: the voice editor filled from the film's
// saved settings (a spinner until they are read), the save's error in signal red, and "Save Voice", which runs the
// free action "update_narrator". Without an account or the film's story-chat thread "Save Voice" stays disabled and
// the sheet says why. A completed save calls `saved` and closes the sheet; a failed one keeps every choice. The
// state outlives the sheet while a save runs, so closing never cuts a save short.
class StoryboardNarratorSheet final : public EditingSheet {
    Q_OBJECT

public:
    // `state` is kept alive by its owner (the model) while a save runs; the sheet only reads and drives it.
    StoryboardNarratorSheet(StoryboardProject project, NarratorSheetState *state, VoiceEditorServices voice,
        SheetOperation *operation, QWidget *parent = nullptr);
    // Over the program's model: the state and the operation belong to the model while they work; `saved` is called
    // after each completed save.
    [[nodiscard]] static StoryboardNarratorSheet *make(AppModel &model, const StoryboardProject &project,
        std::function<void()> saved, QWidget *parent = nullptr);

    [[nodiscard]] NarratorSheetState *state() const { return m_state; }
    [[nodiscard]] StoryboardCharacterVoiceEditor *voiceEditor() const { return m_editor; }
    [[nodiscard]] SheetSpinner *loadingSpinner() const { return m_loading; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *blockedLabel() const { return m_blocked; }

    static constexpr QSize kSize{560, 660};

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    StoryboardProject m_project;
    QPointer<NarratorSheetState> m_state;
    VoiceEditorServices m_voiceServices;
    StoryboardCharacterVoiceEditor *m_editor = nullptr;
    SheetSpinner *m_loading;
    QLabel *m_error;
    QLabel *m_blocked;
    bool m_started = false;
};

} // namespace tessary
