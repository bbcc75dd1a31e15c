#pragma once

#include "Tessary/create/screen/MusicRunPanel.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackList.h"

#include <QWidget>

class QPushButton;

namespace tessary {

class AppModel;
class CreateControls;
class MusicPlayerBar;
class MusicStudioForm;

// The music page: the music form over the model's draft with the page's Create controls at its foot (the chips,
// the notices and the priced Create button, which asks before anything is charged), beside it the run panel (the
// run's progress card or failure notice, then its result) over the person's songs and sounds, and at the page's foot
// "Continue in background" while a run is under way and the player bar while a track plays. The page owns its player; a row's action
// raises the music action sheet through the music operations. The page is "MusicPage"; its parts keep their own
// names ("MusicStudioForm", "MusicTrackList", ...).
class MusicPage final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        MusicPlayer::Services playback;
        MusicTrackList::Services tracks;
        // The run panel's saving, revealing, preview dialog and detail sheet.
        MusicRunPanel::Services run;

        // The program's: Qt Multimedia, the environment's file chooser, settings, browser and the clipboard.
        [[nodiscard]] static Services program(const AppModel &model);
    };

    MusicPage(AppModel &model, Services services, QWidget *parent = nullptr);

    [[nodiscard]] MusicStudioForm *form() const { return m_form; }
    [[nodiscard]] CreateControls *controls() const { return m_controls; }
    [[nodiscard]] MusicTrackList *trackList() const { return m_tracks; }
    [[nodiscard]] MusicPlayerBar *playerBar() const { return m_bar; }
    [[nodiscard]] MusicPlayer *player() const { return m_player; }
    [[nodiscard]] MusicRunPanel *runPanel() const { return m_run; }
    // "Continue in background", while a run is under way.
    [[nodiscard]] QPushButton *continueButton() const { return m_continue; }

private:
    MusicPlayer *m_player;
    CreateControls *m_controls;
    MusicStudioForm *m_form;
    MusicTrackList *m_tracks;
    MusicRunPanel *m_run;
    QPushButton *m_continue;
    MusicPlayerBar *m_bar;
};

} // namespace tessary
