#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/narration/NarrationSetupSheet.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/SheetDialog.h"

#include <QPointer>
#include <QWidget>

// The places of music and narration: the sheets of a track, a voice and lyrics; the narration's sheets, card and
// lane.
namespace tessary::viewcatalog {

// A paid action on one of the person's tracks, while a track's menu asks for one: its form, price, confirmation and
// run. Its Cancel and Done lower the request, which closes the sheet; the run goes on with the music operations.
ViewSlot musicActionSheet()
{
    return featureSheet("musicAction", "music.note", "Music action", [](AppModel &model, QWidget *parent) -> QWidget * {
        MusicOperations *music = MusicOperations::of(model);
        if (!music || !music->showingAction())
            return nullptr;
        const MusicOperations::ShowingAction showing = *music->showingAction();
        auto *sheet = new MusicActionSheet(model, *music, showing.track, showing.action, showing.tracks, parent);
        QObject::connect(sheet, &MusicActionSheet::closeRequested, sheet, [music = QPointer<MusicOperations>(music)] {
            if (music)
                music->setShowingAction(std::nullopt);
        });
        return sheet;
    });
}

// The making of an own singing voice, while the voice menu asks for it. Its Cancel and Done lower the request; a
// voice being made goes on being watched by the music operations.
ViewSlot musicVoiceSheet()
{
    return featureSheet("musicVoice", "person.wave.2.fill", "Create a voice", [](AppModel &model, QWidget *parent) -> QWidget * {
        MusicOperations *music = MusicOperations::of(model);
        if (!music || !music->showingVoiceCreation())
            return nullptr;
        auto *sheet = new MusicVoiceCreateView(model, *music, music->showingVoiceCreation()->track, parent);
        QObject::connect(sheet, &MusicVoiceCreateView::closeRequested, sheet, [music = QPointer<MusicOperations>(music)] {
            if (music)
                music->setShowingVoiceCreation(std::nullopt);
        });
        return sheet;
    });
}

// The lyrics writer, while the music form asks for it. Cancel and "Use these lyrics" lower the request.
ViewSlot musicLyricsSheet()
{
    return featureSheet("musicLyrics", "text.quote", "Write lyrics", [](AppModel &model, QWidget *parent) -> QWidget * {
        MusicOperations *music = MusicOperations::of(model);
        if (!music || !music->showingLyrics())
            return nullptr;
        return new MusicLyricsSheet(model, *music->lyricsRun(), [music = QPointer<MusicOperations>(music)] {
            if (music)
                music->setShowingLyrics(false);
        }, parent);
    });
}

// The narration setup of the film the narration feature names. Closing it lowers the request.
ViewSlot narrationSetupSheet()
{
    return featureSheet("narrationSetup", "mic.and.signal.meter", "Narration", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<FilmNarrations> narrations = FilmNarrations::of(model);
        if (!narrations || !narrations->setupFilm())
            return nullptr;
        const QString film = *narrations->setupFilm();
        return new NarrationSetupSheet(model, narrations->state(film), film, [narrations] {
            if (narrations)
                narrations->setSetupFilm(std::nullopt);
        }, parent);
    });
}

// The preview of the scene the narration feature names: its clip with its voice laid over it. Closing it lowers
// the request and stops both players.
ViewSlot narrationPreviewSheet()
{
    return featureSheet("narrationPreview", "play.rectangle", "Clip with its voice", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<FilmNarrations> narrations = FilmNarrations::of(model);
        if (!narrations || !narrations->preview())
            return nullptr;
        return new NarrationPreviewSheet(*narrations->preview(), NarrationPreviewSheet::Services::program(), [narrations] {
            if (narrations)
                narrations->setPreview(std::nullopt);
        }, parent);
    });
}

// The narration card of the film the context gives: the switch, facts, levels, counts, the paid write, voicing,
// clean-up and the narration track. Without a model, the feature or a film the place shows nothing.
ViewSlot narrationCard()
{
    return filmCardSlot("narration", "mic.and.signal.meter", "Narration",
        [](AppModel &model, const FilmCardContext &card, QWidget *parent) -> QWidget * {
            FilmNarrations *narrations = FilmNarrations::of(model);
            if (!narrations)
                return nullptr;
            const QString film = card.film.project.id;
            return new NarrationPanel(model, narrations->state(film), film, NarrationPanel::Services::program(model),
                parent);
        });
}

// The narration row of the scene the context gives, in the film it gives: the take's status, its offset dragged on
// the track, the paid (re)voicing, the voice sample, the reading direction and the preview of the clip with its
// voice. Without a model, the feature, a film or a scene the place shows nothing.
ViewSlot narrationLane()
{
    return filmCardSlot("narrationLane", "mic", "Narrator",
        [](AppModel &model, const FilmCardContext &card, QWidget *parent) -> QWidget * {
            FilmNarrations *narrations = FilmNarrations::of(model);
            if (!narrations || !card.scene)
                return nullptr;
            const QString film = card.film.project.id;
            return new NarrationLane(model, narrations->state(film), *card.scene, film, parent);
        });
}

} // namespace tessary::viewcatalog
