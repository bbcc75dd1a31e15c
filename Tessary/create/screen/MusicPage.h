#pragma once

#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackList.h"

#include <QWidget>

namespace tessary {

class AppModel;
class CreateControls;
class MusicPlayerBar;
class MusicStudioForm;

// The music page: the music form over the model's draft with the page's Create controls at its foot (the chips,
// the notices and the priced Create button, which asks before anything is charged), the person's songs and sounds
// beside it, and the player bar at the page's foot while a track plays. The page owns its player; a row's action
// raises the music action sheet through the music operations. The page is "MusicPage"; its parts keep their own
// names ("MusicStudioForm", "MusicTrackList", ...).
class MusicPage final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        MusicPlayer::Services playback;
        MusicTrackList::Services tracks;

        // The program's: Qt Multimedia, the environment's file chooser, settings, browser and the clipboard.
        [[nodiscard]] static Services program(const AppModel &model);
    };

    MusicPage(AppModel &model, Services services, QWidget *parent = nullptr);

    [[nodiscard]] MusicStudioForm *form() const { return m_form; }
    [[nodiscard]] CreateControls *controls() const { return m_controls; }
    [[nodiscard]] MusicTrackList *trackList() const { return m_tracks; }
    [[nodiscard]] MusicPlayerBar *playerBar() const { return m_bar; }
    [[nodiscard]] MusicPlayer *player() const { return m_player; }

private:
    MusicPlayer *m_player;
    CreateControls *m_controls;
    MusicStudioForm *m_form;
    MusicTrackList *m_tracks;
    MusicPlayerBar *m_bar;
};

} // namespace tessary
