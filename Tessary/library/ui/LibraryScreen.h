#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QStackedWidget;
class QUndoCommand;

class QMenu;

namespace tessary {

class AssetViewer;
class MusicPlayerBar;

class AppModel;
class LibraryQuery;
class LibraryScreenState;
class LibraryToolbar;
class TessaryButton;

// The My work destination: the header (title, count line, sync line, refresh, "New creation"), the toolbar band,
// the selection bar while pieces are selected, and the grid or one of its two empty states. Clicks select or open
// pieces, Ctrl+A selects every visible piece, Delete hides or deletes the selection with one undo command in the
// window's Edit menu, Escape clears the selection, and the shell's Find puts the keyboard in the search field. Each
// time the screen comes into view it syncs the account library when the last sync is more than 30 s old.
class LibraryScreen final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // Opens a piece in the shell's asset viewer (when the screen makes no viewer of its own).
        std::function<void(const GeneratedAsset &asset)> openAsset;
        // The viewer the screen shows over itself, on its visible pieces.
        std::function<AssetViewer *(QWidget *parent)> makeViewer;
        // Seams of the grid (the program's shape cache and image pipeline when empty).
        MasonryPlanner::ShapeLookup shapeOf;
        LibraryGridView::ImageLoader images;
        // How the sounds play (the program's player when it makes no backend).
        MusicPlayer::Services playback;
        // The grid's clip under the pointer (the program's muted player, scroll guard and clip cache when it
        // makes no player).
        LibraryGridView::HoverClip hoverClip;
    };

    LibraryScreen(AppModel &model, Services services, QWidget *parent = nullptr);
    ~LibraryScreen() override;

    [[nodiscard]] LibraryQuery &query() const { return *m_query; }
    [[nodiscard]] LibraryScreenState &state() const { return *m_state; }
    [[nodiscard]] LibraryToolbar *toolbar() const { return m_toolbar; }
    [[nodiscard]] LibraryGridView *grid() const { return m_grid; }
    [[nodiscard]] QWidget *selectionBar() const { return m_selectionBar; }

    // The selected pieces the grid shows, in its order.
    [[nodiscard]] std::vector<GeneratedAsset> selectedAssets() const;
    // Selects every visible piece.
    void selectAll();
    // Hides (or deletes on the service) the selected visible pieces, with one undo command, and clears the selection.
    void removeSelection();
    // Marks the selection favourite, or clears the mark when every selected piece has it.
    void favoriteSelection();
    // Copies the selected pieces into the downloads folder off the main thread, one after another, then shows the
    // saved files together; the selection bar then says "Saved n" or "Saved n of m" with the first failure.
    void saveSelection();
    QCoro::Task<> saveAll(std::vector<GeneratedAsset> pieces);
    [[nodiscard]] QLabel *saveStatus() const { return m_saveStatus; }
    [[nodiscard]] TessaryButton *shareButton() const { return m_share; }
    // The sounds' player and its bar (shown while a sound is current).
    [[nodiscard]] MusicPlayer &player() const { return *m_player; }
    [[nodiscard]] MusicPlayerBar *playerBar() const { return m_playerBar; }
    // Opens a piece: in the viewer over the screen, on the visible pieces (while it is open, Select all and Delete
    // do nothing, and Escape first clears the selection, then closes it); else through the shell.
    void openPiece(const GeneratedAsset &asset);
    // The viewer while it is open.
    [[nodiscard]] AssetViewer *viewer() const;
    // A piece's context menu: Open, Preview, Copy prompt, Reuse prompt, the file actions, and Open original only
    // for an http or https source.
    void fillPieceMenu(QMenu &menu, const GeneratedAsset &asset);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    QWidget *buildHeader();
    QWidget *buildSelectionBar();
    QWidget *buildEmptyLibrary();
    QWidget *buildNoMatches();
    void retranslate();
    void restyle();
    void refreshHeader();
    void refreshContent();
    void refreshSelectionBar();
    void pieceClicked(int index, Qt::KeyboardModifiers modifiers);
    void showPieceMenu(int index, const QPoint &globalPosition);
    QCoro::Task<> quickLook(GeneratedAsset asset);
    void takeFind();
    void syncNow();
    void closeViewer();

    QPointer<AppModel> m_model;
    Services m_services;
    LibraryQuery *m_query = nullptr;
    LibraryScreenState *m_state = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_syncLine = nullptr;
    TessaryButton *m_refresh = nullptr;
    TessaryButton *m_newCreation = nullptr;
    QWidget *m_toolbarBand = nullptr;
    LibraryToolbar *m_toolbar = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionCount = nullptr;
    TessaryButton *m_favorite = nullptr;
    TessaryButton *m_remove = nullptr;
    TessaryButton *m_deselect = nullptr;
    TessaryButton *m_selectAllButton = nullptr;
    QStackedWidget *m_content = nullptr;
    LibraryGridView *m_grid = nullptr;
    QWidget *m_emptyLibrary = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_emptySync = nullptr;
    QWidget *m_noMatches = nullptr;
    QLabel *m_noMatchesTitle = nullptr;
    QLabel *m_noMatchesText = nullptr;
    TessaryButton *m_clearFilters = nullptr;
    QAction *m_selectAllAction = nullptr;
    TaskSlot m_quickLook;
    TaskSlot m_saving;
    TessaryButton *m_save = nullptr;
    // Share (its menu: Copy link, Copy file, Show in Folder) for one selected piece; the desktop has no share service
    // that takes several.
    TessaryButton *m_share = nullptr;
    QPointer<QMenu> m_shareMenu;
    MusicPlayer *m_player = nullptr;
    MusicPlayerBar *m_playerBar = nullptr;
    QLabel *m_saveStatus = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_cancelAction = nullptr;
    QPointer<AssetViewer> m_viewer;
};

} // namespace tessary
