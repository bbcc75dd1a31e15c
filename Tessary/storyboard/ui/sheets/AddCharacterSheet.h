#pragma once

#include "Tessary/storyboard/ui/sheets/EditingSheet.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tessary {

class AppModel;
class LabeledTextEditor;
class LabeledTextField;

// What the add-character sheet sends: the name trimmed at both ends, the role (the character's description) and
// the appearance exactly as typed.
struct NewCharacter {
    QString name;
    QString description;
    QString appearance;
    bool operator==(const NewCharacter &) const = default;
};
// The character the form's values make; none while the trimmed name is empty (nothing can be added then).
[[nodiscard]] std::optional<NewCharacter> newCharacter(const QString &name, const QString &role, const QString &appearance);

// The sheet that adds a character to the open storyboard's cast: name, role in the story and appearance & wardrobe,
// "Add to cast" enabled once the name holds more than blanks. The add runs in the sheet's operation, which outlives
// the sheet: Cancel during an add closes the sheet and the add still completes. A failed add keeps the sheet open
// with everything typed (the reason is in the status line).
class AddCharacterSheet final : public EditingSheet {
    Q_OBJECT

public:
    using Add = std::function<QCoro::Task<bool>(NewCharacter character)>;

    AddCharacterSheet(Add add, SheetOperation *operation, QWidget *parent = nullptr);
    // Over the model's cast editing, with an operation the model keeps while it runs.
    [[nodiscard]] static AddCharacterSheet *make(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] LabeledTextField *nameField() const { return m_name; }
    [[nodiscard]] LabeledTextField *roleField() const { return m_role; }
    [[nodiscard]] LabeledTextEditor *appearanceEditor() const { return m_appearance; }

    static constexpr QSize kSize{520, 470};

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;

private:
    void refreshCanSave();

    Add m_add;
    LabeledTextField *m_name;
    LabeledTextField *m_role;
    LabeledTextEditor *m_appearance;
};

} // namespace tessary
