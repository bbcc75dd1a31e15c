/*
 * Turns the text of three fields into a request to add a cast member and ties the lifetime of that
 * request to both the model and the sheet. newCharacter decides whether the input makes a
 * character; the sheet asks it once to enable the button and again when the operation is built.
 * The factory supplies the add callback and an operation parented to the model, so a running add
 * does not depend on the sheet.
 */
#include "Tessary/storyboard/ui/sheets/AddCharacterSheet.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary {

std::optional<NewCharacter> newCharacter(const QString &name, const QString &role, const QString &appearance)
{
    const std::optional<QString> trimmed = nonEmptyTrimmed(name);
    if (!trimmed)
        return std::nullopt;
    return NewCharacter{*trimmed, role, appearance};
}

AddCharacterSheet::AddCharacterSheet(Add add, SheetOperation *operation, QWidget *parent)
    : EditingSheet(kSize, QStringLiteral("Add character"),
          QStringLiteral("Define the continuity anchor once; every scene can reuse it."), QStringLiteral("Add to cast"),
          operation, parent)
    , m_add(std::move(add))
{
    setObjectName(QStringLiteral("addCharacterSheet"));
    m_name = new LabeledTextField(QStringLiteral("Name"), this);
    m_name->setObjectName(QStringLiteral("addCharacterName"));
    m_name->field()->setPlaceholderText(QStringLiteral("Oliver"));
    m_role = new LabeledTextField(QStringLiteral("Role in the story"), this);
    m_role->setObjectName(QStringLiteral("addCharacterRole"));
    m_role->field()->setPlaceholderText(QStringLiteral("A curious young inventor\u2026"));
    m_appearance = new LabeledTextEditor(QStringLiteral("Appearance & wardrobe"), 104, this);
    m_appearance->setObjectName(QStringLiteral("addCharacterAppearance"));
    bodyLayout()->setSpacing(20);
    bodyLayout()->addWidget(m_name);
    bodyLayout()->addWidget(m_role);
    bodyLayout()->addWidget(m_appearance);
    bodyLayout()->addStretch(1);
    // Name and appearance are watched because the button depends on them; the role can't change
    // the answer, so it has no connection.
    connect(m_name->field(), &QLineEdit::textChanged, this, &AddCharacterSheet::refreshCanSave);
    connect(m_appearance, &LabeledTextEditor::textChanged, this, &AddCharacterSheet::refreshCanSave);
    refreshCanSave();
}

AddCharacterSheet *AddCharacterSheet::make(AppModel &model, QWidget *parent)
{
    const QPointer<StoryboardCastEditing> editing = StoryboardCastEditing::of(model);
    Add add = [editing](NewCharacter character) -> QCoro::Task<bool> {
        // The cast editing can be destroyed while the sheet is open; the pointer is then null and
        // the add reports false.
        if (!editing)
            co_return false;
        co_return co_await editing->addCharacter(character.name, character.description, character.appearance);
    };
    // The model keeps the operation while it runs, so that closing the sheet never ends an add under way.
    auto *operation = new SheetOperation(&model);
    auto *sheet = new AddCharacterSheet(std::move(add), operation, parent);
    const QPointer<AddCharacterSheet> shown(sheet);
    // Two handlers share the cleanup: if the sheet goes during an add, this one deletes the
    // operation at the finish; if it goes while idle, the destroyed handler does. Both use the
    // operation as context, so neither runs once it is gone.
    connect(operation, &SheetOperation::finished, operation, [operation, shown] {
        if (!shown)
            operation->deleteLater();
    });
    connect(sheet, &QObject::destroyed, operation, [operation] {
        if (!operation->isRunning())
            operation->deleteLater();
    });
    return sheet;
}

void AddCharacterSheet::refreshCanSave()
{
    // A text over the program's limit is never sent: the count under it says why.
    setCanSave(newCharacter(m_name->text(), QString(), QString()).has_value() && m_appearance->holds());
}

SheetOperation::Operation AddCharacterSheet::makeOperation()
{
    // Reads the fields afresh and repeats the button's conditions; an empty function means there
    // is nothing to run.
    const std::optional<NewCharacter> character = newCharacter(m_name->text(), m_role->text(), m_appearance->text());
    if (!character || !m_add || !m_appearance->holds())
        return {};
    // Captures copies instead of the sheet, so the add can outlive the widgets.
    return [add = m_add, character = *character]() { return add(character); };
}

} // namespace tessary
