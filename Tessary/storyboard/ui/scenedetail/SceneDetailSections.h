#pragma once

#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/scenedetail/SceneVersions.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace tessary {

class ChipButton;
class FlowLayout;
class LabeledTextEditor;
class SceneVersionStrip;
class StoryboardReferenceChip;
class StoryboardSourcePicker;
class TessaryButton;

// The inputs the chosen video tool takes, under its model picker: a button per role it takes with the files given
// (a file of a role the tool does not take stays, marked "Not used by this model"), the elements it keeps alike
// across angles, voice samples and the switch for sound made with the picture. Empty for the project engine.
class SceneModelInputsView final : public QWidget {
    Q_OBJECT

public:
    explicit SceneModelInputsView(SceneDetailModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QList<TessaryButton *> roleButtons() const { return m_roleButtons; }
    [[nodiscard]] QList<StoryboardReferenceChip *> referenceChips() const { return m_referenceChips; }
    // The "Not used by this model" marks, one per chip (hidden when the file is used).
    [[nodiscard]] QList<QLabel *> unusedMarks() const { return m_unusedMarks; }
    [[nodiscard]] TessaryButton *addElementButton() const { return m_addElement; }
    [[nodiscard]] QList<QLineEdit *> elementNameFields() const { return m_elementNames; }
    [[nodiscard]] TessaryButton *addVoiceButton() const { return m_addVoice; }
    [[nodiscard]] QList<StoryboardReferenceChip *> voiceChips() const { return m_voiceChips; }
    [[nodiscard]] QCheckBox *nativeAudioSwitch() const { return m_nativeAudio; }
    // What the tool cannot take of the files (none while it takes them all).
    [[nodiscard]] QLabel *untakenLabel() const { return m_untaken; }

private:
    void rebuild();
    [[nodiscard]] QString shape() const;

    SceneDetailModel &m_model;
    QVBoxLayout *m_column;
    QString m_shape;
    QList<TessaryButton *> m_roleButtons;
    QList<StoryboardReferenceChip *> m_referenceChips;
    QList<QLabel *> m_unusedMarks;
    TessaryButton *m_addElement = nullptr;
    QList<QLineEdit *> m_elementNames;
    TessaryButton *m_addVoice = nullptr;
    QList<StoryboardReferenceChip *> m_voiceChips;
    QCheckBox *m_nativeAudio = nullptr;
    QLabel *m_untaken = nullptr;
};

// The Content tab of the scene editor: the cast as chips to tick (the sheet only; the embedded form saves the cast
// the scene names), the dialogue lines with their speaker, and the scene's library references. Every edit goes to
// the model, which takes none before the scene's details are loaded.
class SceneContentPage final : public QWidget {
    Q_OBJECT

public:
    explicit SceneContentPage(SceneDetailModel &model, QWidget *parent = nullptr);

    // None in the embedded form.
    [[nodiscard]] QWidget *castSection() const { return m_castSection; }
    [[nodiscard]] QLabel *castHint() const { return m_castHint; }
    [[nodiscard]] QList<ChipButton *> castChips() const { return m_castChips; }
    [[nodiscard]] QList<QLineEdit *> speakerFields() const { return m_speakers; }
    [[nodiscard]] QList<QLineEdit *> lineFields() const { return m_lines; }
    [[nodiscard]] QList<TessaryButton *> removeLineButtons() const { return m_removes; }
    [[nodiscard]] TessaryButton *addLineButton() const { return m_addLine; }
    [[nodiscard]] TessaryButton *referencesButton() const { return m_references; }
    [[nodiscard]] QLabel *noReferencesLabel() const { return m_noReferences; }

Q_SIGNALS:
    // The person asked to choose the scene's library references.
    void referencesRequested();

private:
    void sync();
    void rebuildCast();
    void rebuildDialogue();
    void writeDialogue();

    SceneDetailModel &m_model;
    QWidget *m_castSection = nullptr;
    QLabel *m_castHint = nullptr;
    QWidget *m_castGrid = nullptr;
    FlowLayout *m_castFlow = nullptr;
    QList<ChipButton *> m_castChips;
    QVBoxLayout *m_dialogueRows = nullptr;
    QList<QLineEdit *> m_speakers;
    QList<QLineEdit *> m_lines;
    QList<TessaryButton *> m_removes;
    QStringList m_shownLineIDs;
    TessaryButton *m_addLine = nullptr;
    TessaryButton *m_references = nullptr;
    QLabel *m_noReferences = nullptr;
};

// The Media tab: the frame's prompt, model, regenerate (saves first, then draws on the chosen model) and upload; the
// clip's prompt, model, regenerate and upload; the length in seconds and the video input mode. A refused upload file
// is named under the buttons.
class SceneMediaPage final : public QWidget {
    Q_OBJECT

public:
    explicit SceneMediaPage(SceneDetailModel &model, QWidget *parent = nullptr);

    [[nodiscard]] LabeledTextEditor *imagePromptEditor() const { return m_imagePrompt; }
    [[nodiscard]] LabeledTextEditor *videoPromptEditor() const { return m_videoPrompt; }
    [[nodiscard]] StoryboardSourcePicker *imageSourcePicker() const { return m_imageSource; }
    [[nodiscard]] StoryboardSourcePicker *videoSourcePicker() const { return m_videoSource; }
    [[nodiscard]] TessaryButton *regenerateButton(bool video) const { return video ? m_regenerateVideo : m_regenerateImage; }
    [[nodiscard]] TessaryButton *uploadButton(bool video) const { return video ? m_uploadVideo : m_uploadImage; }
    // Shown while the start of the frame (false) or clip is kept after a lost answer.
    [[nodiscard]] TessaryButton *makeAnotherButton(bool video) const { return video ? m_makeAnotherVideo : m_makeAnotherImage; }
    // "Put away" of the frame (false) or clip, shown while a kept start of it is never sent again.
    [[nodiscard]] TessaryButton *putAwayButton(bool video) const { return video ? m_putAwayVideo : m_putAwayImage; }
    // "Trim clip" ("Edit trim" once the scene has cuts); shown for a clip the server can store cuts of.
    [[nodiscard]] TessaryButton *trimButton() const { return m_trim; }
    [[nodiscard]] QSpinBox *durationField() const { return m_duration; }
    [[nodiscard]] ChipButton *videoInputPicker() const { return m_videoInput; }
    [[nodiscard]] QLabel *uploadRefusalLabel() const { return m_refusal; }
    [[nodiscard]] SceneModelInputsView *modelInputs() const { return m_inputs; }
    [[nodiscard]] SceneVersionStrip *versionStrip(bool clip) const { return clip ? m_clipVersions : m_frameVersions; }

Q_SIGNALS:
    // The trim button: the holder opens the clip cutter over the sheet.
    void trimRequested();

private:
    // The frame's (false) or the clip's prompt and source picker, then its buttons: regenerate, make another
    // (charged again) and upload; into `column` of `parent`.
    void addPromptAndSource(bool video, int editorHeight, QVBoxLayout *column, QWidget *parent);
    void addStartButtons(bool video, QVBoxLayout *column, QWidget *parent);
    void sync();

    SceneDetailModel &m_model;
    LabeledTextEditor *m_imagePrompt;
    LabeledTextEditor *m_videoPrompt;
    StoryboardSourcePicker *m_imageSource;
    StoryboardSourcePicker *m_videoSource;
    TessaryButton *m_regenerateImage;
    TessaryButton *m_regenerateVideo;
    TessaryButton *m_makeAnotherImage;
    TessaryButton *m_makeAnotherVideo;
    TessaryButton *m_putAwayImage = nullptr;
    TessaryButton *m_putAwayVideo = nullptr;
    TessaryButton *m_uploadImage;
    TessaryButton *m_uploadVideo;
    TessaryButton *m_trim;
    QSpinBox *m_duration;
    ChipButton *m_videoInput;
    QLabel *m_refusal;
    SceneModelInputsView *m_inputs;
    SceneVersionStrip *m_frameVersions;
    SceneVersionStrip *m_clipVersions;
};

// The kept versions of the scene's clip (takes) or frame, shown once there are two: a "vN" chip each, the one in the
// film marked, any other put into the film for free with a press (one choice at a time; the detail object is read
// again after it, whatever came of it, and a failure is said under the chips). Reads the detail when first shown.
class SceneVersionStrip final : public QWidget {
    Q_OBJECT

public:
    SceneVersionStrip(SceneDetailModel &model, bool clip, QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<SceneVersion> &versions() const { return m_versions; }
    [[nodiscard]] QList<QAbstractButton *> chips() const { return m_chips; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] const std::optional<QString> &choosing() const { return m_choosing; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // Shown with two versions or more.
    [[nodiscard]] bool showsVersions() const;

    QCoro::Task<> load();
    // Puts the version into the film; nothing while another choice runs or for the one in the film.
    QCoro::Task<> choose(QString url);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    SceneDetailModel &m_model;
    bool m_clip;
    std::vector<SceneVersion> m_versions;
    std::optional<QString> m_choosing;
    std::optional<QString> m_failureText;
    QWidget *m_body;
    QWidget *m_row;
    QHBoxLayout *m_chipRow;
    QList<QAbstractButton *> m_chips;
    QLabel *m_failure;
    bool m_started = false;
    bool m_loaded = false;
};

// The Audio tab: where the scene's sound comes from (the film's master narration, a voice track of its own, or the
// clip's sound) with a card saying so, the spoken lines as edited in Content, and for a voice track the speech model,
// the voice that renders it, "Generate voiceover" and the upload of a finished track; for clip sound the switch for
// using the clip's own sound in the film. The words are never edited here.
class SceneAudioPage final : public QWidget {
    Q_OBJECT

public:
    explicit SceneAudioPage(SceneDetailModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QLabel *cardTitle() const { return m_cardTitle; }
    [[nodiscard]] QLabel *lineCount() const { return m_lineCount; }
    [[nodiscard]] QList<QLabel *> speakerLabels() const { return m_speakers; }
    [[nodiscard]] StoryboardSourcePicker *speechSourcePicker() const { return m_speechSource; }
    [[nodiscard]] QLabel *voiceName() const { return m_voiceName; }
    [[nodiscard]] TessaryButton *voiceoverButton() const { return m_voiceover; }
    [[nodiscard]] TessaryButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QCheckBox *ownAudioSwitch() const { return m_ownAudio; }
    [[nodiscard]] QLabel *hint() const { return m_hint; }

private:
    void rebuild();
    [[nodiscard]] QString shape() const;
    void sync();

    SceneDetailModel &m_model;
    QVBoxLayout *m_column;
    QString m_shape;
    QLabel *m_heading = nullptr;
    QLabel *m_cardTitle = nullptr;
    QLabel *m_lineCount = nullptr;
    QList<QLabel *> m_speakers;
    StoryboardSourcePicker *m_speechSource = nullptr;
    QLabel *m_voiceName = nullptr;
    TessaryButton *m_voiceover = nullptr;
    TessaryButton *m_upload = nullptr;
    QCheckBox *m_ownAudio = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace tessary
