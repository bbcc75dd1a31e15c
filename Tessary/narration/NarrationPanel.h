#pragma once

#include "Tessary/narration/NarrationPanelRules.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QSlider;

namespace tessary {

class AppModel;
class CancellationToken;
class NarrationState;
class NarrationVoiceButtons;
class PaidProductionButton;
class Sleeper;
class StoryboardProjects;
class TessaryButton;

// While the film's narration works: every 3 s, at most 200 times, the open storyboard is read again quietly (it
// never blanks to "Loading scenes") with the project list, then the narration; ends once `working` says no more, or
// when cancelled. Returns the passes made.
QCoro::Task<int> pollNarrationWhileWorking(NarrationState &state, StoryboardProjects &projects, Sleeper &sleeper,
    std::function<bool()> working, CancellationToken token);

// A film's narration card: the switch (on for a film with scenes opens the setup sheet), the facts with
// "Settings…", the voice and scene levels (saved when a drag ends, only when moved), the counts, the paid "Write the
// narration", the voicing buttons, "Clean up the takes", and the narration track (made with its progress, then
// its result or failure; saved as an MP3 into the downloads folder, https addresses only, and shown in its folder). It reads the film's narration first and
// again while the film works. Parts carry object names ("NarrationPanel.switch", ".write", ".track", ...).
class NarrationPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPollPasses = 200;

    struct Services {
        // Where the track is saved; the network it comes over (none: the program's).
        QString downloadsFolder;
        std::function<QNetworkAccessManager *(QObject *parent)> makeNetwork;
        // Shows a saved file in the file manager.
        std::function<void(const QString &path)> showInFolder;

        [[nodiscard]] static Services program(const AppModel &model);
    };

    NarrationPanel(AppModel &model, NarrationState &state, QString projectID, Services services,
        QWidget *parent = nullptr);

    [[nodiscard]] QCheckBox *enabledSwitch() const { return m_switch; }
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] QSlider *volumeSlider() const { return m_volume; }
    [[nodiscard]] QSlider *duckSlider() const { return m_duck; }
    [[nodiscard]] QLabel *countLabel() const { return m_counts; }
    [[nodiscard]] QLabel *voiceFactLabel() const { return m_voiceFact; }
    [[nodiscard]] TessaryButton *settingsButton() const { return m_settings; }
    [[nodiscard]] PaidProductionButton *writeButton() const { return m_write; }
    [[nodiscard]] NarrationVoiceButtons *voiceButtons() const { return m_voiceButtons; }
    [[nodiscard]] TessaryButton *cleanUpButton() const { return m_cleanUp; }
    [[nodiscard]] TessaryButton *makeTrackButton() const { return m_makeTrack; }
    // "Stitching the track…" with its progress, while the track is made.
    [[nodiscard]] QWidget *stitchingRow() const { return m_stitchingRow; }
    // The track's result ("The narration track is ready.") or its failure.
    [[nodiscard]] QLabel *trackMessageLabel() const { return m_trackMessage; }
    [[nodiscard]] TessaryButton *saveTrackButton() const { return m_saveTrack; }
    [[nodiscard]] TessaryButton *showTrackButton() const { return m_showTrack; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    // The file the track was saved to, once saved.
    [[nodiscard]] const QString &savedTrack() const { return m_savedTrack; }

    // The switch's action.
    void switchNarration(bool on);
    // A slider let go.
    void saveVolume();
    void saveDuck();
    // Saves the track into the downloads folder under a free name; true when written.
    QCoro::Task<bool> saveTrack();
    // "Make the narration track": asks the service to stitch it; a call that did not complete shows why.
    void makeTrack();
    // The write the setup sheet hands over once it has closed: "Write the narration" with the sheet's choice of
    // keeping the written lines, pressed at once (its question opens over the window, or a spend rule lets it run).
    void askToWrite(bool onlyMissing);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] std::vector<StoryboardScene> scenes() const;
    void retranslate();
    void redraw();
    void followWork();
    // (Re)makes "Write the narration", with "only_missing" when given.
    void makeWriteButton(std::optional<bool> onlyMissing);
    QCoro::Task<> firstRead();

    QPointer<AppModel> m_model;
    QPointer<NarrationState> m_state;
    QString m_projectID;
    Services m_services;
    bool m_read = false;
    bool m_polling = false;
    std::optional<double> m_shownVolume;
    std::optional<double> m_shownDuck;
    QString m_savedTrack;
    // Why the last make of the track from this card did not complete, and why its last save failed.
    std::optional<QString> m_trackCallFailure;
    std::optional<QString> m_saveFailure;

    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_subtitle;
    QProgressBar *m_switching;
    QCheckBox *m_switch;
    QWidget *m_body;
    QLabel *m_engineWarning;
    QLabel *m_voiceFact;
    QLabel *m_densityFact;
    QLabel *m_lengthFact;
    QLabel *m_mixFact;
    TessaryButton *m_settings;
    QLabel *m_volumeCaption;
    QSlider *m_volume;
    QLabel *m_duckCaption;
    QSlider *m_duck;
    QLabel *m_counts;
    QLabel *m_writing;
    QLabel *m_writeError;
    QGridLayout *m_grid;
    PaidProductionButton *m_write = nullptr;
    std::optional<bool> m_writeOnlyMissing;
    NarrationVoiceButtons *m_voiceButtons;
    TessaryButton *m_cleanUp;
    QWidget *m_stitchingRow;
    QLabel *m_stitching;
    QLabel *m_trackMessage;
    TessaryButton *m_makeTrack;
    TessaryButton *m_saveTrack;
    TessaryButton *m_showTrack;
    QLabel *m_filmError;
    QLabel *m_error;
    TaskSlot m_readSlot;
    TaskSlot m_pollSlot;
    TaskSlot m_actionSlot;
    TaskSlot m_saveSlot;
    TaskSlot m_trackSlot;
    TaskSlot m_writeAsk;
};

} // namespace tessary
