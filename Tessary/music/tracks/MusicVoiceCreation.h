#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace tessary {

class AppModel;
class MusicOperations;
class MusicVoiceCreation;
struct MusicVoiceForm;
class SheetDialog;
class TessaryButton;

// The voice creation sheet's view: the source (one of the person's songs, free, or a recording of theirs, priced),
// the name, description and stretch of singing (10–30 s), the price and its confirmation, then the watch of the
// new voice. The making belongs to the view (MusicVoiceCreation); the watch to the music operations, so closing
// the sheet leaves it going. `closeRequested` is Cancel, Done or Escape. Parts are named "MusicVoiceCreate.<part>".
class MusicVoiceCreateView final : public QWidget {
    Q_OBJECT

public:
    MusicVoiceCreateView(AppModel &model, MusicOperations &music, std::optional<GeneratedAsset> track,
        QWidget *parent = nullptr);

    [[nodiscard]] MusicVoiceCreation *creation() const { return m_creation; }
    [[nodiscard]] TessaryButton *mainButton() const { return m_main; }
    [[nodiscard]] TessaryButton *dismissButton() const { return m_dismiss; }
    // Shown beside Look in My work over a lost start that is never sent again: forgets it once looked for.
    [[nodiscard]] TessaryButton *putAwayButton() const { return m_putAway; }

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    void edit(const std::function<void(MusicVoiceForm &)> &change);
    void chooseRecording();
    [[nodiscard]] QString text(const QString &english) const;

    AppModel &m_model;
    QPointer<MusicOperations> m_music;
    std::optional<GeneratedAsset> m_track;
    MusicVoiceCreation *m_creation;
    QWidget *m_sourceRow = nullptr;
    TessaryButton *m_fromTrack = nullptr;
    TessaryButton *m_fromRecording = nullptr;
    QWidget *m_recordingRow = nullptr;
    QLabel *m_recordingName = nullptr;
    QLabel *m_recordingRefusal = nullptr;
    QWidget *m_trackRow = nullptr;
    QComboBox *m_trackPicker = nullptr;
    QWidget *m_inputs = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QLabel *m_stageText = nullptr;
    QLabel *m_stageNote = nullptr;
    QProgressBar *m_spinner = nullptr;
    TessaryButton *m_dismiss;
    TessaryButton *m_main;
    TessaryButton *m_putAway = nullptr;
    bool m_choosing = false;
};

// Opens, as a sheet over `window`, the making of an own singing voice (MusicVoiceCreateView): from `track` when one
// is given ("Create a voice from this track"), else from scratch ("Create a voice").
// `closed` runs once the sheet has closed, however it closed, as a slot of `receiver` (never after the receiver is
// gone; disconnecting the sheet from the receiver silences it). The sheet deletes itself.
SheetDialog *openVoiceCreationSheet(QWidget *window, AppModel &model, const std::optional<GeneratedAsset> &track,
    QObject *receiver, std::function<void()> closed);

} // namespace tessary
