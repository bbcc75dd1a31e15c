#pragma once

#include "Tessary/storyboard/ui/sheets/AddSceneForm.h"
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"

#include <QCoroTask>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ChipButton;
class LabeledTextEditor;
class SheetSegmentedPicker;

// The sheet that inserts one new scene after a scene (or at the start): its scene type where the insert tool takes
// one, the cast, dialogue lines, the frame and motion prompts and the length. "Add scene" sends the insert and
// closes the sheet when it succeeds; a failure keeps every input (the reason is in the status line). The form lives
// in AddSceneForm. Main thread.
class AddSceneSheet final : public EditingSheet {
    Q_OBJECT

public:
    // What the sheet reads and calls, read afresh each time (the model's by default, fakes in tests).
    struct Services {
        std::function<std::vector<StoryboardCharacter>()> characters;
        std::function<bool()> supportsSceneTypes;
        std::function<QCoro::Task<bool>(AddSceneForm::InsertRequest request)> insert;

        // The open storyboard's cast, the insert tool's scene types and StoryboardEditing::insertScene.
        [[nodiscard]] static Services of(AppModel &model);
    };

    AddSceneSheet(std::optional<StoryboardScene> after, Services services, SheetOperation *operation,
        QWidget *parent = nullptr);

    [[nodiscard]] const AddSceneForm &form() const { return m_form; }
    [[nodiscard]] SheetSegmentedPicker *sceneTypePicker() const { return m_sceneType; }
    [[nodiscard]] const std::vector<ChipButton *> &castChips() const { return m_castChips; }
    [[nodiscard]] const std::vector<ChipButton *> &durationChips() const { return m_durationChips; }
    [[nodiscard]] QSpinBox *durationStepper() const { return m_stepper; }
    [[nodiscard]] LabeledTextEditor *framePromptEditor() const { return m_frame; }
    [[nodiscard]] LabeledTextEditor *motionPromptEditor() const { return m_motion; }
    [[nodiscard]] QAbstractButton *addLineButton() const { return m_addLine; }
    // The dialogue rows' speaker pickers and text fields, in order.
    [[nodiscard]] const std::vector<QComboBox *> &speakerPickers() const { return m_speakers; }
    [[nodiscard]] const std::vector<QLineEdit *> &lineFields() const { return m_lineFields; }

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;

private:
    void rebuildLines();
    void refreshDuration();
    void refreshCast();
    void formChanged();

    Services m_services;
    AddSceneForm m_form;
    SheetSegmentedPicker *m_sceneType = nullptr;
    std::vector<ChipButton *> m_castChips;
    std::vector<QString> m_castIDs;
    QWidget *m_linesBox = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    std::vector<QComboBox *> m_speakers;
    std::vector<QLineEdit *> m_lineFields;
    QAbstractButton *m_addLine = nullptr;
    LabeledTextEditor *m_frame = nullptr;
    LabeledTextEditor *m_motion = nullptr;
    QWidget *m_durationRow = nullptr;
    std::vector<ChipButton *> m_durationChips;
    QSpinBox *m_stepper = nullptr;
};

} // namespace tessary
