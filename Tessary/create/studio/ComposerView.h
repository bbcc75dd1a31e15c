#pragma once

#include "Tessary/create/studio/ComposerInputs.h"
#include "Tessary/create/studio/ComposerRules.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ChipButton;
class ComposerAspectRatioMenu;
class KeptCallLinks;
class ComposerDurationMenu;
class CreateButton;
class CreateQuotes;
class CreateStart;
class GenerationRuns;
class ImageCountStepper;
class ModelPickerPopover;
class Popover;
class VideoInputsPanel;

// The studio composer: the panel at the foot of the single-generation studio that edits the one draft the Create
// screen edits too. Expanded, it shows the draft's inputs (a video engine's slots, elements and voices, else the
// chips of its references), the prompt, the rail of compact settings (model or family and variant, attach, the
// kind's settings) and Generate with the price of the draft, "Stop waiting" while a run is under way, and the run's
// line with Check again. Collapsed, it is one bar summarising the engine, the settings and the prompt or the run.
// The form is kept under kComposerCollapsedKey. It keeps no draft of its own: every change goes into the model's
// draft, engines through the runs' selectSource, files through the runs' attach operations; Generate goes through the
// same start as the Create screen's button (the price shown, the quote confirmation, the buy-credits detour), with
// the price from the one cache the Create screen uses.
class ComposerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 1080;
    static constexpr int kCollapsedHeight = 54;

    // `quotes`: where prices come from (none: the program's shared cache).
    explicit ComposerView(AppModel &model, QWidget *parent = nullptr, CreateQuotes *quotes = nullptr);
    ~ComposerView() override;

    [[nodiscard]] bool isCollapsed() const { return m_collapsed; }
    // The collapse and expand buttons: the form changes and is kept.
    void setCollapsed(bool collapsed);

    // --- The collapsed bar
    [[nodiscard]] QWidget *collapsedBar() const { return m_bar; }
    [[nodiscard]] QAbstractButton *expandButton() const { return m_expand; }
    [[nodiscard]] QAbstractButton *expandChevron() const { return m_expandChevron; }
    // The three texts as drawn (elided to the bar's width): title, settings summary, hint.
    [[nodiscard]] QStringList collapsedTexts() const;
    [[nodiscard]] QLabel *progressLabel() const { return m_percent; }
    [[nodiscard]] QAbstractButton *collapsedStopButton() const { return m_barStop; }

    // --- The expanded panel
    [[nodiscard]] QWidget *expandedPanel() const { return m_panel; }
    [[nodiscard]] QPlainTextEdit *promptEditor() const { return m_prompt; }
    [[nodiscard]] QAbstractButton *collapseButton() const { return m_collapse; }
    [[nodiscard]] CreateButton *generateButton() const { return m_generate; }
    [[nodiscard]] QAbstractButton *stopWaitingButton() const { return m_stop; }
    [[nodiscard]] QLabel *problemLabel() const;
    [[nodiscard]] QLabel *runLineLabel() const { return m_runText; }
    [[nodiscard]] QAbstractButton *checkAgainButton() const { return m_checkAgain; }
    [[nodiscard]] KeptCallLinks *keptCallLinks() const { return m_keptCallLinks; }
    [[nodiscard]] QString settingsKeyNow() const;

    // The rail's controls, left to right, and each by kind (none when the rail does not show it).
    [[nodiscard]] const std::vector<RailControl> &railShown() const { return m_railShown; }
    [[nodiscard]] ChipButton *railChip(RailControl control) const;
    [[nodiscard]] ComposerDurationMenu *durationMenu() const { return m_duration; }
    [[nodiscard]] ComposerAspectRatioMenu *aspectRatioMenu() const { return m_aspect; }
    [[nodiscard]] ImageCountStepper *imageCountStepper() const { return m_count; }
    // The model picker while it is open.
    [[nodiscard]] ModelPickerPopover *modelPicker() const;
    void setShowingModelPicker(bool showing);

    // The inputs: the slots, chips and cards shown now, and the identity kit's add controls.
    [[nodiscard]] QList<VideoInputSlot *> inputSlots() const;
    [[nodiscard]] QList<ReferenceChip *> referenceChips() const;
    [[nodiscard]] QList<KlingElementCard *> elementCards() const;
    [[nodiscard]] QList<KlingVoiceCard *> voiceCards() const;
    [[nodiscard]] ChipButton *addElementMenu() const;
    [[nodiscard]] ChipButton *addVoiceButton() const;

    // The file picker for a target (the kinds of file the target takes, one file or several); the picked files
    // go to the target. Cancelling changes nothing.
    QCoro::Task<> openImporter(ImportTarget target);
    [[nodiscard]] const ImportTarget &importTarget() const;
    // Files for a target: those of the kinds it takes go to the runs' operation; the others are named under the
    // inputs, and so is a refusal of the operation (the draft keeps what it had).
    void importFiles(const QList<QUrl> &urls, const ImportTarget &target);

    // The preview sheet of one input; Remove takes that input out of the draft by its origin.
    void preview(const ReferencePreviewSelection &selection);
    [[nodiscard]] ReferencePreviewSheet *previewSheet() const;

    // A start from Generate or Return: the same road as the Create screen's button.
    void submit();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildBar();
    void buildPanel();
    void scheduleRefresh();
    void refresh();
    void refreshBar();
    void refreshGenerate();
    void refreshRunLine();
    void refreshRail();
    void rebuildRail(const std::vector<RailControl> &controls);
    void takeFocusRequest();
    void editDraft(const std::function<void(GenerationDraft &)> &change);
    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] ComposerTexts texts() const;
    [[nodiscard]] QList<PopoverMenuItem> familyItems() const;
    [[nodiscard]] QList<PopoverMenuItem> variantItems() const;
    [[nodiscard]] QList<PopoverMenuItem> attachMenuItems() const;
    [[nodiscard]] QList<PopoverMenuItem> choiceItems(RailControl control) const;
    [[nodiscard]] std::vector<StudioChoiceConfiguration> choiceOptions(RailControl control) const;
    [[nodiscard]] QString choiceValue(RailControl control) const;
    void writeChoice(RailControl control, const QString &value);

    QPointer<AppModel> m_model;
    QPointer<GenerationRuns> m_runs;
    CreateQuotes *m_quotes;
    CreateStart *m_start;
    bool m_collapsed = false;
    QueuedRefresh m_queuedRefresh{this, [this] { refresh(); }};

    QWidget *m_bar = nullptr;
    QAbstractButton *m_expand = nullptr;
    QAbstractButton *m_expandChevron = nullptr;
    QWidget *m_barBusy = nullptr;
    QLabel *m_percent = nullptr;
    QAbstractButton *m_barStop = nullptr;

    QWidget *m_panel = nullptr;
    VideoInputsPanel *m_inputsPanel = nullptr;
    QPlainTextEdit *m_prompt = nullptr;
    QAbstractButton *m_collapse = nullptr;
    QWidget *m_rail = nullptr;
    QHBoxLayout *m_railRow = nullptr;
    std::vector<RailControl> m_railShown;
    std::map<RailControl, ChipButton *> m_railChips;
    ComposerDurationMenu *m_duration = nullptr;
    ComposerAspectRatioMenu *m_aspect = nullptr;
    ImageCountStepper *m_count = nullptr;
    QPointer<Popover> m_pickerPopover;
    QAbstractButton *m_stop = nullptr;
    CreateButton *m_generate = nullptr;
    QWidget *m_runLine = nullptr;
    QLabel *m_runText = nullptr;
    QAbstractButton *m_checkAgain = nullptr;
    // The kept call the run line's Check again stands for.
    std::optional<QUuid> m_checkAgainCallID;
    KeptCallLinks *m_keptCallLinks = nullptr;
};

} // namespace tessary
