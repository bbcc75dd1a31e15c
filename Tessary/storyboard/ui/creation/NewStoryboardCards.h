#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QDoubleSpinBox;

namespace tessary {

class AppModel;
class ChipButton;
class NewStoryboardState;

// A section card of the wizard, made for one configured field: it shows the field's answer and writes it through
// the state. The wizard's column holds one card per field that has a card for its type, in step order, and shows
// those whose field is visible.
using NewStoryboardCardFactory =
    std::function<QWidget *(AppModel &model, NewStoryboardState &state, const StoryboardCreationField &field,
        QWidget *parent)>;
using NewStoryboardCards = std::map<StoryboardCreationFieldType, NewStoryboardCardFactory>;

// The frame's own cards: texts, options as chips (the style strip among them), numbers and switches. The video
// upload has none here: its section comes with the upload itself.
NewStoryboardCards basicNewStoryboardCards();

// The frame's card of one field, on the storyboard card look under the dark appearance (the program's card colour
// with a hairline under the light one): the field's label (15 px semibold; a switch carries it itself), its help
// text (12 px, secondary) and one control for its type. A typed text is stored exactly as typed (an emptied one stays an
// empty text); a number as a number; a switch as a bool; a chosen option as its value (the style strip under
// "style"). It follows the state when an answer is set from elsewhere.
class NewStoryboardFieldCard final : public QWidget {
    Q_OBJECT

public:
    NewStoryboardFieldCard(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QWidget *parent = nullptr);

    [[nodiscard]] const StoryboardCreationField &field() const { return m_field; }
    // The key its answer is kept under: "style" for the style strip, else the field's id.
    [[nodiscard]] QString answerKey() const;

    // The control, whichever the type has (the others are none).
    [[nodiscard]] QPlainTextEdit *longTextEdit() const { return m_longText; }
    [[nodiscard]] QLineEdit *textEdit() const { return m_text; }
    [[nodiscard]] const std::vector<ChipButton *> &optionChips() const { return m_chips; }
    [[nodiscard]] QDoubleSpinBox *numberEdit() const { return m_number; }
    [[nodiscard]] QCheckBox *toggle() const { return m_toggle; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addControl(AppModel &model, QWidget *body);
    // Shows the state's answer in the control.
    void sync();

    QPointer<NewStoryboardState> m_state;
    StoryboardCreationField m_field;
    std::vector<StoryboardCreationOption> m_options;
    QLabel *m_title = nullptr;
    QPlainTextEdit *m_longText = nullptr;
    QLineEdit *m_text = nullptr;
    std::vector<ChipButton *> m_chips;
    QDoubleSpinBox *m_number = nullptr;
    QCheckBox *m_toggle = nullptr;
};

} // namespace tessary
