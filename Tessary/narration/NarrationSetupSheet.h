#pragma once

#include "Tessary/narration/NarrationPanelRules.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tessary {

class AppModel;
class NarrationState;
class SheetSegmentedPicker;
class StoryboardCharacterVoiceEditor;
class TessaryButton;

// The setup of a film's narration, 560 × 640: how much of the film speaks, how long each line is, the provider and
// voice ("Seed Audio" designs one from a description), the mix, the language and, once lines exist, whether to keep
// them. "Save and continue" saves the settings (narration on) and closes the sheet; for a film with scenes the
// film's narration card then asks for the paid write over the window (FilmNarrations::askToWrite), with the choice
// of keeping the lines already written, so that no question opens over the sheet. Filled from the film each time
// it is made; `close` ends it. Parts carry object names ("NarrationSetupSheet.save", ".direction", ...).
class NarrationSetupSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{560, 640};

    NarrationSetupSheet(AppModel &model, NarrationState &state, QString projectID, std::function<void()> close,
        QWidget *parent = nullptr);

    // The provider ids the voice configuration of the open workspace offers (the built-in one without it).
    [[nodiscard]] QStringList offeredProviders() const;
    [[nodiscard]] const NarrationSetupValues &values() const { return m_values; }
    void setValues(const NarrationSetupValues &values);
    [[nodiscard]] bool saved() const { return m_saved; }

    [[nodiscard]] SheetSegmentedPicker *densityPicker() const { return m_density; }
    [[nodiscard]] SheetSegmentedPicker *lengthPicker() const { return m_length; }
    [[nodiscard]] SheetSegmentedPicker *providerPicker() const { return m_provider; }
    [[nodiscard]] QLineEdit *directionField() const { return m_direction; }
    [[nodiscard]] StoryboardCharacterVoiceEditor *voiceEditor() const { return m_voices; }
    [[nodiscard]] TessaryButton *saveButton() const { return m_save; }
    [[nodiscard]] QWidget *keepLinesChoice() const { return m_keepBox; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

    // "Save and continue".
    QCoro::Task<> saveAndContinue();

private:
    void redraw();
    [[nodiscard]] bool hasWrittenLines() const;

    QPointer<AppModel> m_model;
    QPointer<NarrationState> m_state;
    QString m_projectID;
    std::function<void()> m_close;
    NarrationSetupValues m_values;
    bool m_saved = false;

    SheetSegmentedPicker *m_density;
    SheetSegmentedPicker *m_length;
    SheetSegmentedPicker *m_provider;
    QWidget *m_seedBlock;
    QLineEdit *m_direction;
    StoryboardCharacterVoiceEditor *m_voices;
    SheetSegmentedPicker *m_mix;
    QComboBox *m_language;
    QWidget *m_keepBox;
    QRadioButton *m_rewrite;
    QRadioButton *m_keep;
    QWidget *m_footer;
    QWidget *m_busy;
    TessaryButton *m_save;
    QLabel *m_error;
    TaskSlot m_saveSlot;
};

} // namespace tessary
