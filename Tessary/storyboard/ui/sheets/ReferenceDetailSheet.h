#pragma once

#include "Tessary/storyboard/ui/sheets/EditingSheet.h"
#include "Tessary/storyboard/ui/sheets/ReferenceDetailForm.h"

#include <QCoroTask>

#include <functional>

class QComboBox;
class QLabel;
class QMessageBox;

namespace tessary {

class AppModel;
class LabeledTextEditor;
class LabeledTextField;
class TessaryButton;

// The sheet of one board reference: its picture beside its label, description, asset type and purpose (with the
// purpose explained). "Save reference" sends the update and closes on success; "Remove from board" asks first, then
// removes it and closes on success. Where the service could not be asked (no open storyboard, no picture, no tool)
// both buttons are disabled with the reason as their tooltip. Failures keep the sheet as it was (the reason is in
// the status line). The form lives in ReferenceDetailForm. Main thread.
class ReferenceDetailSheet final : public EditingSheet {
    Q_OBJECT

public:
    // What the sheet reads and calls (the model's by default, fakes in tests).
    struct Services {
        // The update tool's schema values at a path, else the fallback.
        std::function<QStringList(const QStringList &path, const QStringList &fallback)> updateOptions;
        std::function<bool()> storyboardOpen;
        std::function<bool(const QString &role, const QString &defaultName)> hasTool;
        std::function<QCoro::Task<bool>(ReferenceDetailForm form)> update;
        std::function<QCoro::Task<bool>(StoryboardReferenceCard card)> remove;
        // The configuration-aware lookup of fixed texts.
        std::function<QString(const QString &english)> localize;

        [[nodiscard]] static Services of(AppModel &model);
    };

    ReferenceDetailSheet(const StoryboardReferenceCard &card, Services services, SheetOperation *operation,
        QWidget *parent = nullptr);

    [[nodiscard]] const ReferenceDetailForm &form() const { return m_form; }
    [[nodiscard]] LabeledTextField *labelField() const { return m_label; }
    [[nodiscard]] LabeledTextEditor *descriptionEditor() const { return m_description; }
    [[nodiscard]] QComboBox *assetTypePicker() const { return m_assetType; }
    [[nodiscard]] QComboBox *purposePicker() const { return m_purpose; }
    [[nodiscard]] QLabel *purposeExplanationLabel() const { return m_explanation; }
    [[nodiscard]] TessaryButton *removeButton() const { return m_remove; }
    // The removal question while it is up.
    [[nodiscard]] QMessageBox *removeQuestion() const { return m_question; }

    // Runs the removal (what "Remove" in the question does).
    void remove();

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;

private:
    void formChanged();
    void askToRemove();
    [[nodiscard]] QString text(const char *english) const;

    Services m_services;
    ReferenceDetailForm m_form;
    QStringList m_assetTypes;
    QStringList m_purposes;
    LabeledTextField *m_label;
    LabeledTextEditor *m_description;
    QComboBox *m_assetType;
    QComboBox *m_purpose;
    QLabel *m_explanation;
    TessaryButton *m_remove;
    QMessageBox *m_question = nullptr;
    std::optional<QString> m_saveBlocked;
};

} // namespace tessary
