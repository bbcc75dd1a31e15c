#pragma once

#include "Tessary/create/studio/ComposerInputs.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/create/studio/ComposerRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ChipButton;
class GenerationRuns;

// The inputs a video engine takes, over a prompt: one slot per input role with the files already attached for it,
// and the identity kit (elements of angles or of one clip, voice samples) with its add controls; for any other
// draft, when asked, the chips of its references. It keeps nothing of its own: files go through the runs' attach
// operations after the panel's one filter (a role's kinds of file, one file or several), removals go by id, and a
// refusal of an operation or a file of another kind is said on its problem line. Files kept from another engine
// that this one does not take stay, after its own, each with its remove control; in the composer, which has no
// problem line of its own, the sentence naming them is said under them. The preview sheet of an input removes it
// by its origin.
class VideoInputsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit VideoInputsPanel(AppModel &model, QWidget *parent = nullptr);

    // The words of the slots and the identity kit: the panel's own under a Create page's prompt ("Reference
    // pictures", "The clip starts here", "Elements and voices"), or the composer's ("Images", "Start", "Identity
    // kit") where the composer shows it.
    enum class Wording { panel, composer };
    void setWording(Wording wording);
    [[nodiscard]] Wording wording() const { return m_wording; }
    // Whether a draft without an engine's inputs shows the chips of its references (the composer) or nothing (a
    // page that shows its attachments itself).
    void setShowsReferenceChips(bool shows);
    // Builds the panel again when what it shows changed.
    void refresh();

    [[nodiscard]] QList<VideoInputSlot *> inputSlots() const;
    [[nodiscard]] QList<ReferenceChip *> referenceChips() const;
    [[nodiscard]] QList<KlingElementCard *> elementCards() const;
    [[nodiscard]] QList<KlingVoiceCard *> voiceCards() const;
    // The name fields of the reference pictures, in the strip's order (only while the engine takes names).
    [[nodiscard]] QList<QLineEdit *> nameFields() const;
    [[nodiscard]] QLabel *kitTitleLabel() const { return m_kitTitle; }
    [[nodiscard]] ChipButton *addElementMenu() const { return m_addElement; }
    [[nodiscard]] ChipButton *addVoiceButton() const { return m_addVoice; }
    [[nodiscard]] QLabel *problemLabel() const { return m_problem; }
    // What the engine cannot take of the draft's files, in the composer's wording (empty otherwise).
    [[nodiscard]] QLabel *untakenLabel() const { return m_untaken; }

    QCoro::Task<> openImporter(ImportTarget target);
    [[nodiscard]] const ImportTarget &importTarget() const { return m_importTarget; }
    // Judges the files by their contents (off the main thread), hands the target those it takes and names the
    // others with why; filesJudged follows.
    void importFiles(const QList<QUrl> &urls, const ImportTarget &target);
    [[nodiscard]] bool judgingFiles() const { return m_judging > 0; }
    void preview(const ReferencePreviewSelection &selection);
    [[nodiscard]] ReferencePreviewSheet *previewSheet() const { return m_sheet; }

Q_SIGNALS:
    void filesJudged();

private:
    void importJudged(AttachJudgement judged, const ImportRule &rule, const ImportTarget &target);
    void removeByOrigin(const ReferencePreviewOrigin &origin);
    void editDraft(const std::function<void(GenerationDraft &)> &change);
    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] ComposerTexts texts() const;

    QPointer<AppModel> m_model;
    QPointer<GenerationRuns> m_runs;
    bool m_showsChips = false;
    Wording m_wording = Wording::panel;
    QLabel *m_kitTitle = nullptr;
    QVBoxLayout *m_column;
    QLabel *m_problem;
    QLabel *m_untaken;
    QString m_signature;
    ChipButton *m_addElement = nullptr;
    ChipButton *m_addVoice = nullptr;
    ImportTarget m_importTarget;
    bool m_choosing = false;
    int m_judging = 0;
    QPointer<ReferencePreviewSheet> m_sheet;
};

// The sound switch of a clip whose engine makes its own sound: "Sound" with a waveform while the draft asks for
// the clip's sound, "Silent" otherwise; a press turns it over and marks the choice as the person's. It shows only
// for a video draft whose engine makes sound, and follows the draft.
class VideoSoundChip final : public QAbstractButton {
    Q_OBJECT

public:
    explicit VideoSoundChip(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_on; }
    [[nodiscard]] QSize sizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<AppModel> m_model;
    bool m_on = false;
};

} // namespace tessary
