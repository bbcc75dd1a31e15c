#pragma once

#include "Tessary/create/screen/SelectedResultsBar.h"

#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/library/ui/SoundFeed.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class AssetViewer;
class CreateControls;
class ImagePipeline;

// The Create destination: one page per mode (image, video, music, voice, films), each headed by the chip of the
// film the person is most likely working on, its title and its section's introduction with the "What you can
// make" strip. The picture and clip pages show the gallery of the kind's running and finished work (a piece opens in
// the viewer over the screen) over the make column (the progress line and the Create controls); the music page holds
// the music form; the voice page the voice-over tool beside the person's sounds, which play in the page's one
// player; the films page the style shelf over the directors home, then the grid of the person's films. Opening a page puts the kind's remembered prompt
// back, unless another screen handed one over.
class CreateHomeView final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        std::function<void(const StoryChatConversation &film)> openFilm;
        DirectorsHomeView::ProjectCreated onProjectCreated;
        // The voice page's tool (none: a line saying it is not offered).
        std::function<QWidget *(QWidget *parent)> voiceOver;
        std::function<void(const GeneratedAsset &asset)> openAsset;
        // Where the selected-results bar fetches and shows its downloads (none: the program's).
        std::optional<SelectedResultsBar::Services> selectedResults;
        // The music page's own body (none: the Create controls alone).
        std::function<QWidget *(QWidget *parent)> musicPage;
        // The clip page's panel of a video engine's inputs (slots, elements, voices) over its controls (none: the
        // paperclip alone).
        std::function<QWidget *(QWidget *parent)> videoInputs;
        // The clip page's sound switch among its chips, after the length (none: no switch); it shows itself only
        // while the engine makes sound.
        std::function<QWidget *(QWidget *parent)> soundChip;
        // The viewer a piece of the gallery opens in, over the screen and the gallery's list (none: `openAsset`).
        std::function<AssetViewer *(QWidget *parent)> makeViewer;
        // The gallery's pictures (the program's pipeline when none).
        QPointer<ImagePipeline> pipeline;
        // The voice page's list of sounds: its player and how it opens a sound (none: the program's player, the
        // viewer over the screen).
        std::optional<SoundFeed::Services> soundFeed;
        // The films page's grid of the person's films, under the directors home (none: no grid).
        std::function<QWidget *(QWidget *parent)> filmsGrid;
    };

    CreateHomeView(AppModel &model, HomeMode mode, Services services, QWidget *parent = nullptr);

    [[nodiscard]] const HomeMode &mode() const { return m_mode; }
    // Shows another page, with the prompt rules of a page change.
    void setMode(const HomeMode &mode);
    [[nodiscard]] QWidget *currentPage() const;
    [[nodiscard]] CreateControls *controls() const;
    [[nodiscard]] QToolButton *filmChip() const;
    [[nodiscard]] QLabel *progressLine() const;
    // The picture or clip page's gallery of the kind's work.
    [[nodiscard]] CreationGallery *gallery() const;
    // The voice page's list of the person's sounds.
    [[nodiscard]] SoundFeed *soundFeed() const;
    // Opens a piece in the viewer over the screen, stepping through `list`.
    void openPiece(const GeneratedAsset &asset, const std::vector<GeneratedAsset> &list);
    [[nodiscard]] AssetViewer *viewer() const;
    void closeViewer();
    // The bar over the make column while pieces are selected.
    [[nodiscard]] SelectedResultsBar *selectedResultsBar() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] CreationGallery::Services galleryServices();
    void focusPrompt();
    [[nodiscard]] QWidget *page(const HomeMode &mode);
    [[nodiscard]] QWidget *makePage(const HomeMode &mode);
    void applyPageChange();
    void refresh();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    HomeMode m_mode;
    Services m_services;
    QStackedWidget *m_stack = nullptr;
    // The pages made so far, by kind (none: films).
    std::map<int, QWidget *> m_pages;
    QPointer<AssetViewer> m_viewer;
};

} // namespace tessary
