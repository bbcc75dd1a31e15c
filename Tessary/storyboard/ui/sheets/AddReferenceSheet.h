#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/ui/sheets/AddReferenceForm.h"
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace tessary {

class AppModel;
class CachedImageView;
class FlowLayout;
class LabeledTextEditor;
class LabeledTextField;
class SheetSegmentedPicker;
class StoryboardSourcePicker;
class TessaryButton;

// The sheet that adds one picture to the film's reference board: an entry of the account's library (searched on
// the service once the filters rest for a quarter of a second), an uploaded file, or a generation by an image
// source. Library and upload add and close on success, keeping every input on failure; a generation starts and the
// sheet closes at once. The form lives in AddReferenceForm. Main thread.
class AddReferenceSheet final : public EditingSheet {
    Q_OBJECT

public:
    // What the sheet reads and calls (the model's by default, fakes in tests).
    struct Services {
        // The asset types the add tool's schema lists, else the fallback.
        std::function<QStringList()> assetTypes;
        std::function<QCoro::Task<>(QString query, std::optional<QString> type)> loadLibrary;
        std::function<std::vector<StoryboardReferenceCard>()> library;
        // One picture file, or none when the person cancelled.
        std::function<QCoro::Task<std::optional<QString>>()> chooseImage;
        // Puts a local file into the workspace's storage; throws with the reason.
        std::function<QCoro::Task<QUrl>(QString path)> upload;
        std::function<QCoro::Task<bool>(QUrl picture, QString label, QString description, QString assetType)> add;
        // Starts a generation that lands on the board when it is ready.
        std::function<void(QString label, QString description, QString assetType, QString prompt,
            GenerationSourceOption source)>
            generate;
        // Puts a failure in the status line.
        std::function<void(QString message)> report;
        std::function<QCoro::Task<>(CancellationToken token)> pause;
        std::function<QString(const QString &english)> localize;

        [[nodiscard]] static Services of(AppModel &model);
    };

    AddReferenceSheet(std::vector<GenerationSourceOption> sources, QString selectedSourceID, Services services,
        SheetOperation *operation, QWidget *parent = nullptr);

    [[nodiscard]] const AddReferenceForm &form() const { return m_form; }
    [[nodiscard]] SheetSegmentedPicker *modePicker() const { return m_mode; }
    [[nodiscard]] LabeledTextField *labelField() const { return m_label; }
    [[nodiscard]] LabeledTextEditor *descriptionEditor() const { return m_description; }
    [[nodiscard]] LabeledTextEditor *promptEditor() const { return m_prompt; }
    [[nodiscard]] QComboBox *assetTypePicker() const { return m_assetType; }
    [[nodiscard]] TessaryButton *chooseButton() const { return m_choose; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QComboBox *libraryTypePicker() const { return m_libraryType; }
    // The library entries shown, in order.
    [[nodiscard]] const std::vector<QAbstractButton *> &libraryEntries() const { return m_entries; }
    [[nodiscard]] int libraryLoads() const { return m_libraryLoads; }

    // The chooser asked, its answer taken (what the choose button does).
    // Asks for a picture and judges it by its contents: one that is no picture is named with why in the preview
    // (refusal()) and not taken, so nothing is uploaded for it.
    QCoro::Task<> chooseImage();
    [[nodiscard]] const std::optional<QString> &refusal() const { return m_refusal; }

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;
    void showEvent(QShowEvent *event) override;

private:
    void setMode(ReferenceCreationMode mode);
    void filtersChanged();
    void rebuildLibrary();
    void refresh();
    [[nodiscard]] QString text(const char *english) const;
    [[nodiscard]] std::vector<StoryboardReferenceCard> library() const;

    std::vector<GenerationSourceOption> m_sources;
    Services m_services;
    AddReferenceForm m_form;
    QStringList m_assetTypes;
    SheetSegmentedPicker *m_mode;
    QWidget *m_librarySection;
    QWidget *m_detailsSection;
    QWidget *m_imageSection;
    QWidget *m_generateSection;
    QLineEdit *m_search;
    QComboBox *m_libraryType;
    QStackedWidget *m_libraryContent;
    QWidget *m_grid;
    FlowLayout *m_gridLayout;
    std::vector<QAbstractButton *> m_entries;
    LabeledTextField *m_label;
    LabeledTextEditor *m_description;
    QComboBox *m_assetType;
    TessaryButton *m_choose;
    LabeledTextEditor *m_prompt;
    StoryboardSourcePicker *m_source;
    QStackedWidget *m_preview;
    CachedImageView *m_previewImage;
    QLabel *m_previewSymbol;
    QLabel *m_previewText;
    std::optional<QString> m_refusal;
    KeyedTaskSlot<QString> m_libraryLoad;
    bool m_started = false;
    int m_libraryLoads = 0;
};

} // namespace tessary
