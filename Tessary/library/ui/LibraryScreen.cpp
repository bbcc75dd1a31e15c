/*
 * Builds the screen of My work: a header with counts and sync state, the filter toolbar, a
 * selection bar, a stack of grid, empty page and no-matches page, and a music bar. LibraryQuery
 * says what is visible and LibraryScreenState what is selected; their change signals drive the
 * refresh methods, which set the widgets from the current state. The grid reports clicks, drags
 * and menu requests as indices, which are checked against the visible list before a piece is used.
 * The constructor builds the widgets before the first retranslate and restyle, which touch them
 * without checks.
 */
#include "Tessary/library/ui/LibraryScreen.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/library/core/AssetDetail.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/AssetViewerOpening.h"
#include "Tessary/library/ui/LibraryRemoval.h"
#include "Tessary/library/ui/LibraryToolbar.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/ui/ScrollGuard.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/HoverPaintedButton.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QEnterEvent>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoroTask>

namespace tessary {

namespace {

// The showcase section whose first poster stands for a destination on the empty library's tiles.
QString showcaseSectionOf(AppTool tool)
{
    switch (tool) {
    case AppTool::video:
        return QStringLiteral("video");
    case AppTool::music:
        return QStringLiteral("music");
    case AppTool::films:
        return QStringLiteral("films");
    // Tools without a section of their own in this switch, image among them, take the image
    // posters.
    default:
        return QStringLiteral("image");
    }
}

// A place to start from the empty library: a 150 × 100 poster area (the first poster of the destination's showcase
// section, loaded once the tile shows; the surface colour until then or without one), outlined, over the
// destination's symbol, its title and an arrow.
class SuggestionTile final : public HoverPaintedButton {
public:
    SuggestionTile(AppTool tool, const QString &title, std::optional<QUrl> poster, QWidget *parent)
        : HoverPaintedButton(parent), m_symbol(appToolSymbol(tool)), m_posterURL(std::move(poster))
    {
        setObjectName(QStringLiteral("library.empty.suggestion.") + rawValue(tool));
        // The address can be read from outside as a property; it is empty for a tile without a
        // poster.
        setProperty("posterURL", m_posterURL ? m_posterURL->toString() : QString());
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // 100 for the poster, 7 of gap and 18 for the title line make 125, so the line painted at
        // y = 107 ends at the tile's bottom edge.
        setFixedSize(150, 100 + 7 + 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = currentColorScheme();
        // Set in by half a pixel so that the outline, one pixel wide, falls on whole pixels
        // instead of being smeared over two.
        const QRectF poster(0.5, 0.5, 149, 99);
        painter.setPen(QPen(withOpacity(primaryColor(scheme), (underMouse() || hasFocus()) ? 0.25 : 0.08), 1));
        painter.setBrush(namedColor(NamedColor::appCard, scheme));
        painter.drawRoundedRect(poster, 11, 11);
        if (!m_poster.isNull()) {
            QPainterPath shape;
            shape.addRoundedRect(poster, 11, 11);
            painter.save();
            // The picture is cut to the same rounded shape as the card. The restore after it lifts
            // the clip; with the clip still set, the title line below the poster would not be
            // painted.
            painter.setClipPath(shape);
            drawPicture(painter, poster.toRect(), m_poster, ImageContentMode::fill);
            painter.restore();
        }
        const QRect line(0, 107, width(), 18);
        symbolIcon(m_symbol, namedColor(NamedColor::appCoral, scheme)).paint(&painter, QRect(line.left(), line.top() + 3, 12, 12));
        painter.setFont(uiFont(12.5, QFont::DemiBold));
        painter.setPen(primaryColor(scheme));
        const QRect titleRect = line.adjusted(17, 0, -14, 0);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        // The arrow follows the text, not the right edge: a title 40 wide puts it at 17 + 40 + 5 =
        // 62. A title that fills its rectangle of 150 - 17 - 14 = 119 puts it at 141, where its 9
        // pixels just fit.
        const int after = 17 + painter.fontMetrics().horizontalAdvance(text()) + 5;
        symbolIcon(QStringLiteral("arrow.right"), secondaryColor(scheme)).paint(&painter, QRect(after, line.top() + 5, 9, 9));
    }
    void showEvent(QShowEvent *event) override
    {
        QAbstractButton::showEvent(event);
        // A tile asks once: m_asked is set before the load starts, so hiding and showing the tile
        // again starts no second load, whether or not the first brought a picture.
        if (m_asked || !m_posterURL)
            return;
        m_asked = true;
        const QPointer<SuggestionTile> self(this);
        m_load.start(*m_posterURL, 300, [self](std::optional<QImage> image) {
            // No picture, or a null one, leaves m_poster as it was, and paintEvent goes on showing
            // the card colour.
            if (self && image && !image->isNull()) {
                self->m_poster = QPixmap::fromImage(*image);
                self->update();
            }
        });
    }

private:
    QString m_symbol;
    std::optional<QUrl> m_posterURL;
    CachedImageLoad m_load;
    QPixmap m_poster;
    bool m_asked = false;
};

QString text(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

// Labels are plain text unless the caller says otherwise, so a sync error with angle brackets in
// it is shown letter for letter and not read as markup.
QLabel *label(QWidget *parent, const QFont &font, Qt::TextFormat format = Qt::PlainText)
{
    auto *result = new QLabel(parent);
    result->setFont(font);
    result->setTextFormat(format);
    return result;
}

// A rule across the full width in the primary colour at `opacity`.
class Rule final : public QWidget {
public:
    Rule(qreal opacity, QWidget *parent)
        : QWidget(parent)
        , m_opacity(opacity)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Only a quarter of the given opacity is used: a rule made with 0.34 is painted with 0.34
        // × 0.25 = 0.085.
        painter.fillRect(rect(), withOpacity(primaryColor(currentColorScheme()), m_opacity * 0.25));
    }

private:
    qreal m_opacity;
};

// A band painted in one colour behind its children.
class Band final : public QWidget {
public:
    // The colour is a function asked at each paint, so a new colour scheme shows at the next
    // repaint without the band being told. The function must not be empty, since paintEvent calls
    // it unchecked.
    Band(std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color());
    }

private:
    std::function<QColor()> m_color;
};

} // namespace

// The query and the state are made first because the build methods connect buttons to them and the
// grid and toolbar take references to them. The order of the addWidget calls on the column is the
// order of the parts from top to bottom.
LibraryScreen::LibraryScreen(AppModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_services(std::move(services))
    , m_query(new LibraryQuery(model, this))
    , m_state(new LibraryScreenState(this))
{
    setObjectName(QStringLiteral("library.screen"));
    // The screen is no stop of its own: Tab goes among its controls and its grid.
    setFocusPolicy(Qt::NoFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    m_toolbarBand = new Band([] { return withOpacity(namedColor(NamedColor::appPanel, currentColorScheme()), 0.52); }, this);
    auto *bandColumn = new QVBoxLayout(m_toolbarBand);
    bandColumn->setContentsMargins(0, 0, 0, 0);
    bandColumn->setSpacing(0);
    bandColumn->addWidget(new Rule(0.34, m_toolbarBand));
    auto *bandRow = new QHBoxLayout;
    bandRow->setContentsMargins(30, 12, 30, 12);
    // The toolbar may ask for a text after the model is gone; the held pointer is null then, and
    // localizedText gets no configuration.
    m_toolbar = new LibraryToolbar(*m_query, [held = QPointer<AppModel>(&model)](const QString &key) {
        return localizedText(key, held ? &held->configuration() : nullptr);
    }, m_toolbarBand);
    bandRow->addWidget(m_toolbar);
    bandColumn->addLayout(bandRow);
    bandColumn->addWidget(new Rule(0.34, m_toolbarBand));
    column->addWidget(m_toolbarBand);

    column->addWidget(buildSelectionBar());

    m_content = new QStackedWidget(this);
    m_grid = new LibraryGridView(*m_query, *m_state, m_services.shapeOf, m_services.images, m_content);
    // The first function answers false while a page loads, so scrolling on does not ask for a
    // second page meanwhile. With the model gone there is nothing more to load, the request does
    // nothing and the refresh count is 0.
    m_grid->setPaging(
        [held = QPointer<AppModel>(&model)] {
            return held && held->library().libraryHasMore() && !held->library().libraryIsLoading();
        },
        [held = QPointer<AppModel>(&model)] {
            if (held)
                held->library().loadMoreLibrary();
        },
        [held = QPointer<AppModel>(&model)] { return held ? held->library().libraryRefreshes() : 0; });
    // refreshContent picks among the three pages by pointer, so their order in the stack carries
    // no meaning.
    m_content->addWidget(m_grid);
    m_content->addWidget(buildEmptyLibrary());
    m_content->addWidget(buildNoMatches());
    column->addWidget(m_content, 1);
    // A sound plays here, in the bar under the grid, while it is current.
    m_player = new MusicPlayer(m_services.playback.makeBackend ? m_services.playback : MusicPlayer::Services::program(model), this);
    m_playerBar = new MusicPlayerBar(*m_player, this);
    m_playerBar->setObjectName(QStringLiteral("library.musicBar"));
    m_playerBar->setVisible(false);
    column->addWidget(m_playerBar);
    // The player alone knows which sound is current. The bar is shown just while there is one, and
    // the mark on the grid's row moves or goes with it.
    connect(m_player, &MusicPlayer::stateChanged, this, [this] {
        m_playerBar->setVisible(m_player->current().has_value());
        m_grid->setPlayingPiece(m_player->current() ? std::optional(m_player->current()->id) : std::nullopt);
    });

    LibraryGridView::HoverClip hover = m_services.hoverClip;
    // The three hover functions are replaced together: services without makePlayer get the
    // program's whole set, even when they brought one of the other two.
    if (!hover.makePlayer) {
        hover.makePlayer = [](QObject *parent) -> PlayerEngine * { return new QtPlayerEngine(parent); };
        hover.allowsHover = [] { return ScrollGuard::shared().allowsHover(); };
        hover.localClip = [](const QUrl &clip) { return ClipCache::localClipURL(clip); };
    }
    m_grid->setHoverClip(std::move(hover));
    connect(m_grid, &LibraryGridView::pieceClicked, this, &LibraryScreen::pieceClicked);
    connect(m_grid, &LibraryGridView::pieceContextMenu, this, &LibraryScreen::showPieceMenu);
    // A piece dragged out of the grid: its file (or, while it downloads, its address) goes with the drag.
    connect(m_grid, &LibraryGridView::pieceDragStarted, this, [this](int index) {
        // The index is checked against the list as it is now; one outside it starts no drag.
        const LibraryPieces &visible = m_query->visibleAssets();
        if (index >= 0 && std::size_t(index) < visible.size())
            (void)beginAssetDrag(m_grid, visible[std::size_t(index)]);
    });
    connect(m_query, &LibraryQuery::visibleAssetsChanged, this, [this] {
        // The viewer follows the list: a piece that left it gives way to its neighbour.
        if (m_viewer)
            m_viewer->setAssets(m_query->visibleAssets().toVector());
        refreshContent();
        refreshHeader();
        refreshSelectionBar();
    });
    connect(m_state, &LibraryScreenState::selectionChanged, this, &LibraryScreen::refreshSelectionBar);
    // The header and the page can need a change while the visible list stays the same, for example
    // when a sync starts or ends, so the library is listened to as well as the query.
    connect(&model.library(), &LibraryState::changed, this, [this] {
        refreshHeader();
        refreshContent();
    });
    if (LibraryActions *actions = LibraryActions::of(model))
        connect(actions, &LibraryActions::favoritesChanged, this, &LibraryScreen::refreshSelectionBar);

    m_selectAllAction = new QAction(this);
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    m_deleteAction = new QAction(this);
    m_deleteAction->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    m_cancelAction = new QAction(this);
    m_cancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *action : {m_selectAllAction, m_deleteAction, m_cancelAction}) {
        // The shortcuts work only while the focus is on the screen or a child of it, so Delete or
        // Escape pressed elsewhere in the window leaves the selection alone. addAction is needed
        // too: the shortcut of an action that belongs to no widget does not fire.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    connect(m_selectAllAction, &QAction::triggered, this, &LibraryScreen::selectAll);
    connect(m_deleteAction, &QAction::triggered, this, &LibraryScreen::removeSelection);
    connect(m_cancelAction, &QAction::triggered, m_state, &LibraryScreenState::clearSelection);

    if (ShellRequests *requests = ShellRequests::of(model))
        connect(requests, &ShellRequests::menuCommandChanged, this, &LibraryScreen::takeFind);

    // The signals connected above report later changes only, so the first texts, colours and page
    // are set here, after the widgets they touch have been built.
    retranslate();
    restyle();
    refreshHeader();
    refreshContent();
    refreshSelectionBar();
}

LibraryScreen::~LibraryScreen() = default;

QWidget *LibraryScreen::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(30, 48, 30, 19);
    row->setSpacing(18);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(5);
    QFont titleFont = uiFont(25, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
    m_title = label(header, titleFont);
    m_title->setObjectName(QStringLiteral("library.header.title"));
    m_count = label(header, uiFont(11));
    m_count->setObjectName(QStringLiteral("library.header.count"));
    titles->addWidget(m_title);
    titles->addWidget(m_count);
    row->addLayout(titles);
    row->addStretch(1);
    m_syncLine = label(header, uiFont(10));
    m_syncLine->setObjectName(QStringLiteral("library.header.status"));
    row->addWidget(m_syncLine, 0, Qt::AlignBottom);
    m_refresh = new TessaryButton(ButtonKind::compactIcon, header);
    m_refresh->setObjectName(QStringLiteral("library.header.refresh"));
    m_refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
    connect(m_refresh, &QPushButton::clicked, this, &LibraryScreen::syncNow);
    row->addWidget(m_refresh, 0, Qt::AlignBottom);
    m_newCreation = new TessaryButton(ButtonKind::primary, header);
    m_newCreation->setObjectName(QStringLiteral("library.header.newCreation"));
    m_newCreation->setIcon(symbolIcon(QStringLiteral("plus")));
    connect(m_newCreation, &QPushButton::clicked, this, [this] {
        // The shell's requests are looked up at the click and not kept, so the button does nothing
        // once the model is gone.
        if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
            requests->requestTool(AppTool::home);
    });
    row->addWidget(m_newCreation, 0, Qt::AlignBottom);
    return header;
}

// Builds the bar but decides nothing about it: refreshSelectionBar sets its visibility, its count
// and which of its buttons can be used.
QWidget *LibraryScreen::buildSelectionBar()
{
    m_selectionBar = new Band([] { return withOpacity(namedColor(NamedColor::appCoral, currentColorScheme()), 0.08); }, this);
    m_selectionBar->setObjectName(QStringLiteral("library.selectionBar"));
    auto *row = new QHBoxLayout(m_selectionBar);
    row->setContentsMargins(30, 8, 30, 8);
    row->setSpacing(10);
    m_selectionCount = label(m_selectionBar, uiFont(13, QFont::DemiBold));
    row->addWidget(m_selectionCount);
    row->addStretch(1);
    m_saveStatus = label(m_selectionBar, uiFont(12));
    m_saveStatus->setObjectName(QStringLiteral("library.selection.saveStatus"));
    // Hidden until a save has ended: saveSelection hides the result of the last batch, and saveAll
    // shows the new one.
    m_saveStatus->hide();
    row->addWidget(m_saveStatus);
    m_favorite = new TessaryButton(ButtonKind::secondary, m_selectionBar);
    m_save = new TessaryButton(ButtonKind::secondary, m_selectionBar);
    m_save->setObjectName(QStringLiteral("library.selection.save"));
    m_share = new TessaryButton(ButtonKind::secondary, m_selectionBar);
    m_share->setObjectName(QStringLiteral("library.selection.share"));
    m_remove = new TessaryButton(ButtonKind::secondary, m_selectionBar);
    m_remove->setObjectName(QStringLiteral("library.selection.remove"));
    m_selectAllButton = new TessaryButton(ButtonKind::secondary, m_selectionBar);
    m_deselect = new TessaryButton(ButtonKind::secondary, m_selectionBar);
    for (TessaryButton *button : {m_favorite, m_save, m_share, m_remove, m_selectAllButton, m_deselect})
        row->addWidget(button);
    // Share has no click handler. refreshSelectionBar gives the button a menu, which a QPushButton
    // opens by itself when pressed.
    connect(m_favorite, &QPushButton::clicked, this, &LibraryScreen::favoriteSelection);
    connect(m_save, &QPushButton::clicked, this, &LibraryScreen::saveSelection);
    connect(m_remove, &QPushButton::clicked, this, &LibraryScreen::removeSelection);
    connect(m_selectAllButton, &QPushButton::clicked, this, &LibraryScreen::selectAll);
    connect(m_deselect, &QPushButton::clicked, m_state, &LibraryScreenState::clearSelection);
    return m_selectionBar;
}

QWidget *LibraryScreen::buildEmptyLibrary()
{
    m_emptyLibrary = new QWidget(this);
    m_emptyLibrary->setObjectName(QStringLiteral("library.empty"));
    auto *column = new QVBoxLayout(m_emptyLibrary);
    column->setSpacing(15);
    column->addStretch(1);
    auto *icon = new QLabel(m_emptyLibrary);
    icon->setPixmap(symbolIcon(QStringLiteral("rectangle.stack")).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    m_emptyTitle = label(m_emptyLibrary, uiFont(17, QFont::DemiBold));
    m_emptyText = label(m_emptyLibrary, uiFont(12));
    m_emptySync = label(m_emptyLibrary, uiFont(11, QFont::Medium));
    // Longer texts, such as a sync error in m_emptySync, wrap at a width of 430 instead of running
    // across the page.
    for (QLabel *each : {m_emptyTitle, m_emptyText, m_emptySync}) {
        each->setAlignment(Qt::AlignCenter);
        each->setWordWrap(true);
        each->setMaximumWidth(430);
        column->addWidget(each, 0, Qt::AlignHCenter);
    }
    // Four places to start: Image, Video, Music and Films, each opening its destination.
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addStretch(1);
    for (const AppTool tool : {AppTool::image, AppTool::video, AppTool::music, AppTool::films}) {
        std::optional<QUrl> poster;
        if (m_model) {
            // The first item that has a poster is taken, so a section whose leading items have
            // none still gets a picture. If no item has one, the tile gets no address and keeps
            // its card colour.
            for (const ShowcaseItem &item : showcaseItems(m_model->configuration().revision, m_model->configuration().ui,
                     showcaseSectionOf(tool), AppLanguage::current())) {
                if (item.poster) {
                    poster = item.poster;
                    break;
                }
            }
        }
        auto *tile = new SuggestionTile(tool, appToolTitle(tool, m_model), poster, m_emptyLibrary);
        connect(tile, &QAbstractButton::clicked, this, [this, tool] {
            if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
                requests->requestTool(tool);
        });
        tiles->addWidget(tile);
    }
    tiles->addStretch(1);
    column->addLayout(tiles);
    column->addStretch(1);
    return m_emptyLibrary;
}

QWidget *LibraryScreen::buildNoMatches()
{
    m_noMatches = new QWidget(this);
    m_noMatches->setObjectName(QStringLiteral("library.noMatches"));
    auto *column = new QVBoxLayout(m_noMatches);
    column->setSpacing(10);
    column->addStretch(1);
    auto *icon = new QLabel(m_noMatches);
    icon->setPixmap(symbolIcon(QStringLiteral("magnifyingglass")).pixmap(36, 36));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    m_noMatchesTitle = label(m_noMatches, uiFont(16, QFont::DemiBold));
    m_noMatchesText = label(m_noMatches, uiFont(11));
    for (QLabel *each : {m_noMatchesTitle, m_noMatchesText}) {
        each->setAlignment(Qt::AlignCenter);
        column->addWidget(each, 0, Qt::AlignHCenter);
    }
    m_clearFilters = new TessaryButton(ButtonKind::quiet, m_noMatches);
    m_clearFilters->setObjectName(QStringLiteral("library.clearFilters"));
    // The button switches no page itself. The page changes when the query reports its new list and
    // refreshContent asks it again.
    connect(m_clearFilters, &QPushButton::clicked, m_query, &LibraryQuery::clearFilters);
    column->addWidget(m_clearFilters, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_noMatches;
}

// Sets the texts at the start and again on each LanguageChange. The count, the sync line and the
// selection texts depend on data as well as on the language, so they are left to the two refresh
// calls at the end.
void LibraryScreen::retranslate()
{
    m_title->setText(text("My work"));
    m_grid->setAccessibleName(text("My work"));
    m_refresh->setToolTip(text("Sync account library"));
    m_refresh->setAccessibleName(text("Sync account library"));
    m_newCreation->setText(text("New creation"));
    m_favorite->setText(text("Favorite"));
    m_save->setText(text("Save"));
    m_share->setText(text("Share"));
    m_selectAllButton->setText(text("Select all"));
    m_deselect->setText(text("Deselect"));
    m_emptyTitle->setText(text("Nothing here yet"));
    m_emptyText->setText(text("What you make appears here. Try one of these:"));
    m_noMatchesTitle->setText(text("No matching creations"));
    m_noMatchesText->setText(text("Try another search, media type, or service."));
    m_clearFilters->setText(text("Clear filters"));
    m_selectAllAction->setText(text("Select All"));
    m_deleteAction->setText(text("Delete"));
    m_cancelAction->setText(text("Cancel"));
    refreshHeader();
    refreshSelectionBar();
}

// The style sheets carry fixed colours, so the labels would keep the old scheme's colours if they
// were not set again here. The sync line is in neither list because its colour also depends on
// whether the last sync failed; refreshHeader chooses it.
void LibraryScreen::restyle()
{
    const ColorScheme scheme = currentColorScheme();
    const QString muted = textColorRule(withOpacity(secondaryColor(scheme), 0.78));
    const QString primary = textColorRule(primaryColor(scheme));
    for (QLabel *each : {m_title, m_emptyTitle, m_noMatchesTitle, m_selectionCount})
        each->setStyleSheet(primary);
    for (QLabel *each : {m_count, m_emptyText, m_emptySync, m_noMatchesText})
        each->setStyleSheet(muted);
    refreshHeader();
    update();
}

// Sets the header, and the sync text on the empty page, from the library's state. It runs after
// changes of the list, the library, the language and the style, and works everything out anew each
// time, so the callers need not say what changed.
void LibraryScreen::refreshHeader()
{
    if (!m_model || !m_count)
        return;
    const LibraryState &library = m_model->library();
    const QString language = AppLanguage::current();
    const bool anyAccount = !library.connectedAccounts().empty();
    m_count->setText(workCountText(qsizetype(m_query->libraryAssets().size()), qsizetype(library.assets().size()),
        library.libraryRemoteTotal(), anyAccount, language));

    const LibrarySyncSnapshot sync{library.libraryIsLoading(), library.librarySyncError(), library.libraryLastSyncedAt()};
    // The count above takes note of any connected account, the sync line only of the selected
    // provider's. With just another provider's account connected, the line stays hidden.
    const bool selectedHasAccount = library.connectedAccounts().contains(m_model->selectedProviderID());
    m_syncLine->setVisible(selectedHasAccount);
    // The time is read once for the line and its tooltip, so that both reckon from the same
    // moment.
    const QDateTime now = m_model->now();
    m_syncLine->setText(syncStatusText(sync, now, language));
    // The services' problem lines are shown as they are, never read as markup.
    m_syncLine->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
                               .arg(syncStatusTooltip(sync, now, language).toHtmlEscaped()));
    const ColorScheme scheme = currentColorScheme();
    // A style sheet set again restyles the label even when it is the same: only a change is set.
    const QString syncRule = textColorRule(
        sync.error ? namedColor(NamedColor::appCoral, scheme) : withOpacity(secondaryColor(scheme), 0.78));
    if (m_syncLine->styleSheet() != syncRule)
        m_syncLine->setStyleSheet(syncRule);
    // Off while a sync runs, so the button cannot ask for another; it comes back with the refresh
    // that follows the library's next change.
    m_refresh->setEnabled(!sync.isLoading);
    if (m_emptySync) {
        // Loading goes before an error, so a new attempt after a failure shows the syncing text
        // and not the old error. With neither the text is empty, and the label is hidden so that
        // it takes no room in the column.
        if (sync.isLoading)
            m_emptySync->setText(text("Syncing your account library"));
        else
            m_emptySync->setText(sync.error.value_or(QString()));
        m_emptySync->setVisible(!m_emptySync->text().isEmpty());
    }
}

void LibraryScreen::refreshContent()
{
    // The query alone decides between the pages. Choosing the page that is already shown changes
    // nothing, so this can run after every change.
    switch (m_query->content()) {
    case LibraryContent::grid:
        m_content->setCurrentWidget(m_grid);
        break;
    case LibraryContent::emptyLibrary:
        m_content->setCurrentWidget(m_emptyLibrary);
        break;
    case LibraryContent::noMatches:
        m_content->setCurrentWidget(m_noMatches);
        break;
    }
}

// Two numbers matter here: the keys in the selection, and the selected pieces found in the visible
// list. If 3 keys are selected and none of them is visible, the bar reads 3 selected, yet Remove,
// Favorite and Share are disabled because there is no piece to act on.
void LibraryScreen::refreshSelectionBar()
{
    if (!m_selectionBar || !m_model)
        return;
    const qsizetype count = m_state->selection().size();
    m_selectionBar->setVisible(count > 0);
    // With nothing selected the hidden bar keeps its old contents; they are set again when the
    // next selection brings it back.
    if (count == 0)
        return;
    m_selectionCount->setText(text("%@ selected").replace(QStringLiteral("%@"), QLocale(AppLanguage::current()).toString(count)));
    const LibraryActions *actions = LibraryActions::of(*m_model);
    const std::vector<GeneratedAsset> selected = selectedAssets();
    const bool supportsDelete = actions && actions->supportsDeleteMedia();
    // The wording follows the first selected piece and whether deletion is supported; when no
    // selected piece is visible, it is the text for hiding.
    m_remove->setText(selected.empty() ? text("Hide from My work")
                                       : deleteActionTitle(selected.front(), supportsDelete));
    m_remove->setEnabled(!selected.empty());
    m_favorite->setEnabled(!selected.empty() && actions);
    // Share: the one piece's menu; several pieces are saved together instead.
    if (m_shareMenu)
        m_shareMenu->deleteLater();
    // The menu is made for one piece, so each refresh makes a new one. The old menu goes by
    // deleteLater, so a refresh set off by one of its own actions does not destroy it in the
    // middle of that call.
    m_shareMenu = selected.size() == 1 ? makeAssetShareMenu(selected.front(), AssetActionServices::of(*m_model), m_share) : nullptr;
    m_share->setMenu(m_shareMenu);
    m_share->setEnabled(m_shareMenu != nullptr);
    m_share->setToolTip(selected.size() > 1 ? text("Share one piece at a time; Save copies several into Downloads") : QString());
}

void LibraryScreen::saveSelection()
{
    std::vector<GeneratedAsset> pieces = selectedAssets();
    if (pieces.empty() || !m_model)
        return;
    // Disabled until saveAll ends, so that no second batch is started from the button.
    // refreshSelectionBar leaves this button's state alone, so changing the selection during a
    // save does not enable it early.
    m_save->setEnabled(false);
    m_saveStatus->hide();
    // saveAll takes the pieces by value, so the running batch has its own list and a later change
    // of the selection does not touch it.
    m_saving.start([this, pieces = std::move(pieces)](CancellationToken) { return saveAll(pieces); });
}

// Copies the pieces into the downloads folder one after another. A failure does not end the batch:
// the text of the first one is kept for the result line, and the next piece is tried.
QCoro::Task<> LibraryScreen::saveAll(std::vector<GeneratedAsset> pieces)
{
    const QPointer<LibraryScreen> self(this);
    const AppEnvironment &environment = m_model->environment();
    // The folder is worked out once, before the first wait, so the whole batch goes to the same
    // place. standardDefaults is preferred to defaults; with neither, the environment's own
    // downloads folder is used.
    const std::shared_ptr<Defaults> settings = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    const QString folder = settings ? AssetFileActions::downloadsFolder(*settings) : environment.downloadsFolder;
    QStringList saved;
    QString firstFailure;
    for (const GeneratedAsset &piece : pieces) {
        try {
            auto copy = co_await AssetFileActions::saveToDownloads(piece, folder);
            saved.append(std::move(copy));
        } catch (...) {
            if (firstFailure.isEmpty())
                firstFailure = mediaFileFailureText(std::current_exception());
        }
        // Reached after a copy and after a failure alike. The screen may have been destroyed
        // during the wait, and its members must not be touched then.
        if (!self)
            co_return;
    }
    // The folder is shown once for the whole batch, with the copies that were made, and not at all
    // when every piece failed.
    if (!saved.isEmpty()) {
        if (const AssetActionServices services = AssetActionServices::of(*m_model); services.showInFolder)
            services.showInFolder(saved);
    }
    m_save->setEnabled(true);
    // With 3 pieces and 1 failure, 2 saved is not 3, so the line turns coral; only a batch saved
    // in full is mint.
    m_saveStatus->setText(batchSaveText(saved.size(), qsizetype(pieces.size()), firstFailure, AppLanguage::current()));
    m_saveStatus->setStyleSheet(textColorRule(namedColor(
        saved.size() == qsizetype(pieces.size()) ? NamedColor::appMint : NamedColor::appCoral, currentColorScheme())));
    m_saveStatus->show();
}

// Walks the visible keys, so the pieces come in list order and not in the order of clicking, and a
// selected key that is not visible is left out. This relies on visibleKeys and visibleAssets
// running in step: the key at an index must belong to the piece at that index.
std::vector<GeneratedAsset> LibraryScreen::selectedAssets() const
{
    std::vector<GeneratedAsset> selected;
    if (m_state->selection().isEmpty())
        return selected;
    const LibraryPieces &visible = m_query->visibleAssets();
    const QStringList &keys = m_query->visibleKeys();
    for (qsizetype index = 0; index < keys.size(); ++index)
        if (m_state->isSelected(keys[index]))
            selected.push_back(visible[std::size_t(index)]);
    return selected;
}

// Selects what the filters let through and not the whole library, since the keys come from the
// visible list.
void LibraryScreen::selectAll()
{
    m_state->selectAll(m_query->visibleKeys());
}

void LibraryScreen::removeSelection()
{
    if (!m_model)
        return;
    // The pieces are copied out before the selection is cleared, as selectedAssets would find
    // nothing afterwards. The selection is then cleared before the removal, so it does not go on
    // naming pieces that are leaving the list.
    std::vector<GeneratedAsset> selected = selectedAssets();
    if (m_state->selection().isEmpty())
        return;
    m_state->clearSelection();
    // When the selection names only pieces outside the visible list, it is cleared and nothing is
    // removed.
    if (selected.empty())
        return;
    const LibraryActions *actions = LibraryActions::of(*m_model);
    const QString title = (actions && actions->supportsDeleteMedia()) ? text("Delete") : text("Hide from My work");
    removeFromLibraryWithUndo(*m_model, std::move(selected), title, this);
}

void LibraryScreen::favoriteSelection()
{
    LibraryActions *actions = m_model ? LibraryActions::of(*m_model) : nullptr;
    const std::vector<GeneratedAsset> selected = selectedAssets();
    if (!actions || selected.empty())
        return;
    // One piece that is not a favorite makes the whole selection favorites. With 3 pieces of which
    // 1 is a favorite, the target is true and the other 2 are toggled; with all 3 favorites, the
    // target is false and all 3 are toggled off. Pieces already at the target are skipped, because
    // a toggle would turn them the wrong way.
    const bool target = std::any_of(selected.begin(), selected.end(),
        [actions](const GeneratedAsset &asset) { return !actions->isFavorite(asset); });
    for (const GeneratedAsset &asset : selected)
        if (actions->isFavorite(asset) != target)
            actions->toggleFavorite(asset);
}

void LibraryScreen::pieceClicked(int index, Qt::KeyboardModifiers modifiers)
{
    const LibraryPieces &visible = m_query->visibleAssets();
    if (index < 0 || std::size_t(index) >= visible.size())
        return;
    // A copy and not a reference, so the piece stays valid if the visible list changes while the
    // click is handled.
    const GeneratedAsset asset = visible[std::size_t(index)];
    // The state gets the visible keys along with the modifiers to work out the selection. When it
    // answers false, the click ends here and nothing is played or opened.
    if (!m_state->click(assetKey(asset), modifiers, m_query->visibleKeys()))
        return;
    // A sound plays (or pauses) in the bar; every other piece opens.
    if (asset.kind == MediaKind::audio)
        m_player->play(asset);
    else
        openPiece(asset);
}

void LibraryScreen::openPiece(const GeneratedAsset &asset)
{
    AssetViewer *viewer
        = viewerForPiece(m_viewer, this, m_services.makeViewer, m_services.openAsset, asset, [this] { closeViewer(); });
    // Without a viewer this must return before the shortcuts are disabled, since closeViewer is
    // what enables them again.
    if (!viewer)
        return;
    // The screen's own keys wait while the viewer is over it (two Escapes would cancel each other out).
    for (QAction *action : {m_selectAllAction, m_deleteAction, m_cancelAction})
        action->setEnabled(false);
    // The viewer gets the same filtered list as the grid, starting at this piece. The handler of
    // visibleAssetsChanged keeps that list up to date while the viewer is open.
    viewer->present(m_query->visibleAssets().toVector(), asset);
}

AssetViewer *LibraryScreen::viewer() const
{
    return m_viewer;
}

void LibraryScreen::closeViewer()
{
    // Takes back what openPiece did; otherwise Select All, Delete and Escape would stay dead on
    // the screen after the viewer closed.
    for (QAction *action : {m_selectAllAction, m_deleteAction, m_cancelAction})
        action->setEnabled(true);
    // Hidden at once but deleted later, because this can be called from the viewer's own code,
    // which must be able to return first. The pointer is cleared now, so that the next openPiece
    // does not find the viewer that is on its way out.
    if (m_viewer) {
        m_viewer->hide();
        m_viewer->deleteLater();
        m_viewer = nullptr;
    }
    // The focus goes back to the grid, so the arrow keys and the screen's shortcuts work again
    // without a click.
    m_grid->setFocus(Qt::OtherFocusReason);
}

void LibraryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The viewer lies over the screen and is in no layout, so its size has to be set by hand on
    // each resize.
    if (m_viewer)
        m_viewer->setGeometry(rect());
}

void LibraryScreen::showPieceMenu(int index, const QPoint &globalPosition)
{
    const LibraryPieces &visible = m_query->visibleAssets();
    if (index < 0 || std::size_t(index) >= visible.size())
        return;
    // Shown without a nested event loop: the screen may go while the menu is open, and the menu with it. A screen
    // reader finds it under the piece's card.
    QMenu *menu = makeItemMenu(this, QStringLiteral("library.piece.menu"));
    fillPieceMenu(*menu, visible[std::size_t(index)]);
    showGridItemMenu(*m_grid, index, menu, globalPosition);
}

// Adds the entries that fit one piece. The actions hold a copy of the piece and not its index,
// because the list may change while the menu is open and the index would then name another piece.
void LibraryScreen::fillPieceMenu(QMenu &menu, const GeneratedAsset &asset)
{
    if (!m_model)
        return;
    const auto text = [](const char *key) { return AppLanguage::localized(QString::fromUtf8(key)); };
    const QPointer<LibraryScreen> self(this);
    const AssetDetailServices detail = AssetDetailServices::of(*m_model);
    QAction *open = menu.addAction(text("Open"), this, [self, asset] {
        if (self)
            self->openPiece(asset);
    });
    open->setObjectName(QStringLiteral("library.piece.open"));
    // A piece of unknown kind can be opened but gets no Preview entry.
    if (asset.kind != MediaKind::unknown) {
        QAction *look = menu.addAction(text("Preview"), this, [self, asset] {
            if (self)
                self->m_quickLook.start([self, asset](CancellationToken) -> QCoro::Task<> { co_await self->quickLook(asset); });
        });
        look->setObjectName(QStringLiteral("library.piece.quickLook"));
    }
    // A prompt that is empty or only blanks gets neither entry. The trimming is for this test
    // alone: the prompt is copied and reused as it stands, with any blanks around it.
    if (!asset.prompt.trimmed().isEmpty()) {
        menu.addAction(text("Copy prompt"), this, [prompt = asset.prompt] { QApplication::clipboard()->setText(prompt); })
            ->setObjectName(QStringLiteral("library.piece.copyPrompt"));
        menu.addAction(text("Reuse prompt"), this, [reuse = detail.reusePrompt, asset] {
            if (reuse)
                reuse(asset.prompt, asset.kind);
        })->setObjectName(QStringLiteral("library.piece.reusePrompt"));
    }
    menu.addSeparator();
    addAssetFileActions(&menu, asset, AssetActionServices::of(*m_model));
    // The original opens in the browser only when it is a web address: another scheme would hand the desktop any
    // address a service wrote.
    if (asset.sourceURL && AssetDetail::revealAction(*asset.sourceURL, {}) == AssetDetail::RevealAction::openInBrowser) {
        menu.addSeparator();
        menu.addAction(text("Open original"), this, [browse = detail.openInBrowser, url = *asset.sourceURL] {
            if (browse)
                browse(url);
        })->setObjectName(QStringLiteral("library.piece.openOriginal"));
    }
}

// Waits for a local file of the piece and then shows the preview. A failed fetch is written to the
// log and opens nothing. The screen is checked again after the wait, since it may have gone by
// then, and an address that is no local file is passed over because the dialog takes a file path.
QCoro::Task<> LibraryScreen::quickLook(GeneratedAsset asset)
{
    const QPointer<LibraryScreen> self(this);
    QUrl file;
    try {
        file = co_await localMediaFile(std::move(asset));
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "a piece could not be fetched for its preview:" << error.what();
        co_return;
    }
    if (self && file.isLocalFile())
        MediaPreviewDialog::show(file.toLocalFile(), self);
}

// Runs when a menu command comes in and again when the screen is shown. A hidden screen leaves the
// request untaken, so a find asked for from elsewhere can still be picked up by showEvent once the
// screen is visible.
void LibraryScreen::takeFind()
{
    if (!m_model || !isVisible())
        return;
    ShellRequests *requests = ShellRequests::of(*m_model);
    if (requests && requests->take(AppCommand::find))
        m_toolbar->focusSearch();
}

// Used by the refresh button and by showEvent; it does nothing when the model is gone or has no
// LibrarySync.
void LibraryScreen::syncNow()
{
    if (LibrarySync *sync = m_model ? LibrarySync::of(*m_model) : nullptr)
        sync->refreshRemoteLibrary();
}

void LibraryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The grid gets the focus first, because takeFind below may move it to the search field; in
    // the other order the grid would take it away again.
    m_grid->setFocus(Qt::OtherFocusReason);
    // The time of the last sync decides whether showing the screen starts another, so coming back
    // to it does not have to sync each time.
    if (m_model && syncsOnAppearance(m_model->library().libraryLastSyncedAt(), m_model->now()))
        syncNow();
    takeFind();
}

void LibraryScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new palette or style changes colours but no wording, so it needs restyle alone. Both ways
    // end in refreshHeader, which sets the sync line's text and colour.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void LibraryScreen::paintEvent(QPaintEvent *)
{
    // The toolbar band and the selection bar are painted with opacities of 0.52 and 0.08, so this
    // fill shows through them and is part of their colour.
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appBackground, currentColorScheme()));
}

} // namespace tessary
