#pragma once

#include "Tessary/music/tracks/MusicActionForm.h"
#include "Tessary/music/tracks/MusicActionRun.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

namespace tessary {

class AppModel;
class MusicOperations;
class SheetDialog;
class TessaryButton;

// The sheet of one paid action on one track: the action's form (or what a file action gives), the price, the
// confirmation, the job followed and its outcome (a new track, or the result files to save). It shows the run the
// music operations keep for the track and action; closing the sheet leaves that run going. Its parts are named
// "MusicActionSheet.<part>" for the tests.
class MusicActionSheet final : public QWidget {
    Q_OBJECT

public:
    MusicActionSheet(AppModel &model, MusicOperations &music, GeneratedAsset track, MusicTrackAction action,
        std::vector<GeneratedAsset> tracks, QWidget *parent = nullptr);

    [[nodiscard]] MusicActionRun *run() const { return m_run; }
    [[nodiscard]] const MusicActionFormValues &values() const { return m_values; }
    [[nodiscard]] std::optional<QString> missingField() const;
    [[nodiscard]] TessaryButton *priceButton() const { return m_price; }
    [[nodiscard]] TessaryButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] TessaryButton *changeButton() const { return m_change; }
    // Shown beside Look in My work over a lost start that is never sent again: forgets it once looked for.
    [[nodiscard]] TessaryButton *putAwayButton() const { return m_putAway; }
    [[nodiscard]] TessaryButton *closeButton() const { return m_close; }
    // The form's control of a field (the section's "from" field for the section); none when the action lacks it.
    [[nodiscard]] QWidget *control(MusicActionField field) const { return m_controls.value(int(field)); }

    // The voice picker's last entry, "Create a voice…", offered while the service lists music_voice_create: it opens
    // the making of a voice over the sheet and leaves the chosen voice as it was.
    static constexpr int kCreateVoiceRole = Qt::UserRole + 1;
    void createVoice();
    [[nodiscard]] SheetDialog *voiceCreationSheet() const { return m_voiceCreation; }

    // Sets a field's value as if typed (the section takes "from" and "to" through `start` and `end`).
    void setValues(const MusicActionFormValues &values);

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] QString text(const QString &english) const;
    [[nodiscard]] QString credits(double cost) const;
    QWidget *fieldView(MusicActionField field, QWidget *parent);
    void readForm();
    void redraw();
    void fillVoices();

    QPointer<AppModel> m_model;
    QPointer<MusicOperations> m_music;
    GeneratedAsset m_track;
    MusicTrackAction m_action;
    std::vector<GeneratedAsset> m_tracks;
    QPointer<MusicActionRun> m_run;
    MusicActionFormValues m_values;
    bool m_filling = false;

    QWidget *m_form = nullptr;
    QMap<int, QWidget *> m_controls;
    QPlainTextEdit *m_prompt = nullptr;
    QPlainTextEdit *m_fullLyrics = nullptr;
    QLineEdit *m_style = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QLineEdit *m_continueAt = nullptr;
    QComboBox *m_secondTrack = nullptr;
    QComboBox *m_voice = nullptr;
    QLabel *m_voiceNote = nullptr;
    QPointer<SheetDialog> m_voiceCreation;
    QLabel *m_quote;
    QWidget *m_busy;
    QProgressBar *m_spinner;
    QLabel *m_busyText;
    QLabel *m_busyNote;
    QLabel *m_failure;
    QLabel *m_newTrack;
    QWidget *m_results;
    QVBoxLayout *m_resultRows;
    std::vector<QUrl> m_shownResults;
    TessaryButton *m_close;
    TessaryButton *m_price;
    TessaryButton *m_change;
    TessaryButton *m_confirm;
    TessaryButton *m_putAway = nullptr;
};

} // namespace tessary
