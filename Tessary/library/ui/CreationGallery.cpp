/*
 * Shows the pieces of one creation kind as a masonry of tiles: running work first, then finished
 * pieces, then loading placeholders. Changes of the model lead to refresh(), which reads the lists
 * again and has rebuild() refill the layout with widgets reused by id. Selection, hover and page
 * size live in the gallery, and the cells read the first two back when they restyle. Scrolling,
 * resizing and rebuilding arm a zero-delay timer, whose pass tells each cell whether it is near
 * the viewport; the cell loads or drops its picture by that. Presses on a cell and openings from
 * the grid's source meet in click(), which chooses between ignoring, selecting and opening.
 */
#include "Tessary/library/ui/CreationGallery.h"

#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/library/core/CreationGalleryRules.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/library/ui/MagicTile.h"
#include "Tessary/library/ui/WorkFeedParts.h"
#include "Tessary/media/ShapeCache.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/MasonryLayout.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ScrollGuard.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr qreal kMinimumColumn = 280;
constexpr qreal kSpacing = 14;
constexpr qreal kRadius = 12;
constexpr int kCaptionGap = 7;
// The same size is asked for whatever the column width, so a wider column does not by itself load
// a picture again.
constexpr double kPicturePixels = 720;

// Looked up at each call and not kept, so a paint after a change of colour scheme takes the new
// colour.
QColor coral()
{
    return namedColor(NamedColor::appCoral, Appearance::instance().colorScheme());
}

QColor surface()
{
    return namedColor(NamedColor::appCard, Appearance::instance().colorScheme());
}

// A gray square standing for a piece while the kind's library loads.
class LoadingPlaceholder final : public QWidget {
public:
    explicit LoadingPlaceholder(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("create.gallery.placeholder"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Presses fall through to the grid behind, so a placeholder cannot be clicked.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return width; }
    [[nodiscard]] QSize sizeHint() const override { return {280, 280}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.7);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(shape, surface());
    }
};

// The round mark over a piece's corner: a filled check while selected, a ring otherwise.
QIcon selectionIcon(bool selected)
{
    return symbolIcon(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
        selected ? coral() : QColor(Qt::white));
}

} // namespace

// --- The gallery

CreationGallery::CreationGallery(AppModel &model, CreationKind kind, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_kind(kind == CreationKind::video ? CreationKind::video : CreationKind::image)
    , m_services(std::move(services))
    , m_shown(creationgallery::kPageSize)
{
    setObjectName(QStringLiteral("create.gallery"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    workfeedparts::Header header = workfeedparts::makeHeader(model, QStringLiteral("create.gallery"), this);
    m_title = header.title;
    m_seeAll = header.seeAll;
    column->addLayout(header.row);

    // The empty state: its words and the sample prompts.
    workfeedparts::EmptyState empty = workfeedparts::makeEmptyState(QStringLiteral("create.gallery"),
        [this](const QString &sample) {
            // Without this service a click on a sample prompt does nothing.
            if (m_services.usePrompt)
                m_services.usePrompt(sample);
        },
        this);
    m_empty = empty.widget;
    m_emptyTitle = empty.title;
    m_emptyHint = empty.hint;
    m_samples = empty.samples;
    column->addWidget(m_empty);

    m_grid = new TileGrid(this);
    m_grid->setObjectName(QStringLiteral("create.gallery.grid"));
    m_masonry = new MasonryLayout(kMinimumColumn, kSpacing, m_grid);
    m_masonry->setContentsMargins(0, 0, 0, 0);
    // The source can be set before a single tile exists, because its functions read the gallery's
    // members at the time they are called.
    m_grid->setSource(gridSource());
    column->addWidget(m_grid);

    m_more = new TessaryButton(ButtonKind::secondary, this);
    m_more->setObjectName(QStringLiteral("create.gallery.showMore"));
    m_more->setFont(uiFont(13, QFont::Medium));
    m_more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_more, &QPushButton::clicked, this, &CreationGallery::showMore);
    column->addWidget(m_more);

    // Single shot with no delay: requests made within one handler, such as a rebuild and a scroll,
    // collapse into one updateInView() once control is back in the event loop.
    m_inViewTimer.setSingleShot(true);
    m_inViewTimer.setInterval(0);
    connect(&m_inViewTimer, &QTimer::timeout, this, &CreationGallery::updateInView);
    m_freshTimer.setSingleShot(true);
    connect(&m_freshTimer, &QTimer::timeout, this, &CreationGallery::restyleCells);

    // An ordinary library change asks for no new load, since loadLibrary() returns while the
    // account scope is the same. A hidden gallery leaves the load to showEvent().
    connect(&model.library(), &LibraryState::changed, this, [this] {
        ++m_libraryRevision;
        // Another account signed in: its library of this kind is read again.
        if (isVisible())
            loadLibrary();
        refresh();
    });
    connect(&model.savedWork(), &SavedWork::changed, this, &CreationGallery::refresh);
    connect(&model, &AppModel::generationChanged, this, &CreationGallery::refresh);
    if (LibrarySync *sync = LibrarySync::of(model))
        connect(sync, &LibrarySync::libraryByKindChanged, this, &CreationGallery::refresh);
    // The shared cache is followed only when it is the one being read; with a `shapeOf` service
    // its changes would say nothing about these tiles.
    if (!m_services.shapeOf)
        connect(&ShapeCache::shared(), &ShapeCache::shapeChanged, this, [this] {
            // A new shape alters heights only. updateGeometry() makes the layout ask for them
            // again, and the tiles that move may enter or leave the loading range, hence the new
            // pass.
            for (auto &[id, cell] : m_cells)
                cell->updateGeometry();
            scheduleInView();
        });
    // The gallery's own labels get their texts here; the cells that refresh() makes take theirs in
    // their constructor.
    retranslate();
    refresh();
}

CreationGallery::~CreationGallery() = default;

QString CreationGallery::text(const QString &key) const
{
    // Without a model the key is returned as it is, and keys such as "Show more" are readable
    // English.
    return m_model ? m_model->localized(key) : key;
}

void CreationGallery::retranslate()
{
    // m_kind is video or image and nothing else, since the constructor turns any other kind into
    // image.
    const QString key = creationgallery::kindKey(m_kind);
    m_title->setText(text(workfeed::feedTitle(key)));
    m_grid->setAccessibleName(m_title->text());
    m_seeAll->setText(text(QStringLiteral("See all in My work →")));
    m_emptyTitle->setText(text(workfeed::emptyText(key)));
    m_emptyHint->setText(text(QStringLiteral("What you make appears here. Try one of these:")));
    for (QAbstractButton *chip : m_samples)
        chip->setToolTip(text(QStringLiteral("Put this into the field below")));
    m_more->setText(text(QStringLiteral("Show more")));
    for (auto &[id, cell] : m_cells)
        cell->retranslate();
    for (auto &[id, tile] : m_tiles)
        tile->retranslate();
}

void CreationGallery::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

std::optional<double> CreationGallery::shapeOf(const GeneratedAsset &asset) const
{
    // The ratio is width divided by height, none while unknown. A service replaces the shared
    // cache completely: when it answers none, the cache is not asked as well.
    return m_services.shapeOf ? m_services.shapeOf(asset) : ShapeCache::shared().shape(asset);
}

void CreationGallery::learnShape(const GeneratedAsset &asset, double ratio)
{
    // With a `shapeOf` service but no `learnShape`, the ratio is dropped, because the shared cache
    // it would go to is not read in that case.
    if (m_services.learnShape)
        m_services.learnShape(asset, ratio);
    else if (!m_services.shapeOf)
        ShapeCache::shared().remember(ShapeCache::shapeKey(asset), ratio);
}

bool CreationGallery::isSelected(const QUuid &id) const
{
    return std::find(m_selection.begin(), m_selection.end(), id) != m_selection.end();
}

// The order is that of the selection, not of the tiles. The records are copies kept since the
// pieces were selected, so a piece that has left the shown page is still returned.
std::vector<GeneratedAsset> CreationGallery::selectedPieces() const
{
    std::vector<GeneratedAsset> pieces;
    for (const QUuid &id : m_selection) {
        if (auto found = m_selectedPieces.find(id); found != m_selectedPieces.end())
            pieces.push_back(found->second);
    }
    return pieces;
}

void CreationGallery::clearSelection()
{
    // An empty selection emits nothing, so a listener that clears again from selectionChanged()
    // does not loop.
    if (m_selection.empty())
        return;
    m_selection.clear();
    m_selectedPieces.clear();
    restyleCells();
    emit selectionChanged();
}

void CreationGallery::toggleSelection(const GeneratedAsset &asset)
{
    // The id list is changed first and the record map then follows what the list says, which keeps
    // the two in step whichever way the toggle went.
    creationgallery::toggleSelection(m_selection, asset.id);
    if (isSelected(asset.id))
        m_selectedPieces[asset.id] = asset;
    else
        m_selectedPieces.erase(asset.id);
    // Every cell is restyled, not just this one: the first selection brings up the marks on all
    // cells and the last deselection takes them away.
    restyleCells();
    emit selectionChanged();
}

void CreationGallery::showMore()
{
    // m_shown is a limit handed to the item list, not a count of tiles. Two presses make it three
    // pages, and hideEvent() sets it back to one.
    m_shown += creationgallery::kPageSize;
    refresh();
}

void CreationGallery::click(const workfeed::Item &item, bool control)
{
    // A service's answer replaces the scroll guard's. Without one, a guard that does not allow
    // hover counts as a recent scroll.
    const bool justScrolled = m_services.justScrolled ? m_services.justScrolled() : !ScrollGuard::shared().allowsHover();
    switch (creationgallery::clickAction(justScrolled, control, !m_selection.empty())) {
    case creationgallery::ClickAction::ignore:
        return;
    case creationgallery::ClickAction::toggle:
        toggleSelection(item.asset);
        return;
    case creationgallery::ClickAction::open:
        break;
    }
    // A film's tile tries to open the film first; when openFilm() returns false, the piece opens
    // on its own like any other.
    if (item.filmTitle && m_services.openFilm && m_services.openFilm(*item.filmTitle))
        return;
    // The list handed over is the shown page in its order, without running work, so the opener can
    // step through the same pieces the gallery lists.
    if (m_services.open) {
        std::vector<GeneratedAsset> list;
        list.reserve(m_items.size());
        for (const workfeed::Item &each : m_items)
            list.push_back(each.asset);
        m_services.open(item.asset, list);
    }
}

void CreationGallery::useAsReference(const GeneratedAsset &asset)
{
    // The cell already leaves the action out for such pieces; checking again here keeps the rule
    // for each call, whatever the state of the button.
    if (!creationgallery::offersReference(m_kind, asset))
        return;
    if (m_services.useAsReferences)
        m_services.useAsReferences({asset});
    else if (m_model)
        useAssetsAsReferences(*m_model, {asset});
}

// A leave clears the mark only if the mark is still its own. If A is hovered, B enters and A's
// leave comes after that, B stays hovered and nothing is restyled.
void CreationGallery::setHovered(const std::optional<QUuid> &id, bool inside)
{
    if (inside) {
        m_hovered = id;
    } else if (m_hovered == id) {
        m_hovered.reset();
    } else {
        return;
    }
    restyleCells();
}

// The tile maps are sorted by id, so the display order has to come from m_running here and from
// m_items in cells().
std::vector<MagicTile *> CreationGallery::runningTiles() const
{
    std::vector<MagicTile *> tiles;
    for (const PendingGeneration &pending : m_running) {
        if (auto found = m_tiles.find(pending.id); found != m_tiles.end())
            tiles.push_back(found->second);
    }
    return tiles;
}

std::vector<CreationGalleryCell *> CreationGallery::cells() const
{
    std::vector<CreationGalleryCell *> ordered;
    for (const workfeed::Item &item : m_items) {
        if (auto found = m_cells.find(item.asset.id); found != m_cells.end())
            ordered.push_back(found->second);
    }
    return ordered;
}

CreationGalleryCell *CreationGallery::cell(const QUuid &id) const
{
    const auto found = m_cells.find(id);
    return found == m_cells.end() ? nullptr : found->second;
}

// This defines the indexes of the grid's source: running tiles, then pieces, with placeholders
// left out. With two running tiles, index 2 is the first piece. It must match the order in which
// rebuild() fills the layout.
std::vector<QWidget *> CreationGallery::listedTiles() const
{
    std::vector<QWidget *> listed;
    for (MagicTile *tile : runningTiles())
        listed.push_back(tile);
    for (CreationGalleryCell *each : cells())
        listed.push_back(each);
    return listed;
}

TileGrid::Source CreationGallery::gridSource()
{
    const auto tileAt = [this](int index) -> QWidget * {
        // The list is built anew for each question, so an index holds only until the next rebuild,
        // while the key below stays with its piece or run. An index out of range gives null, which
        // the other functions take as no tile.
        const std::vector<QWidget *> listed = listedTiles();
        return index >= 0 && std::size_t(index) < listed.size() ? listed[std::size_t(index)] : nullptr;
    };
    const auto cellAt = [tileAt](int index) { return qobject_cast<CreationGalleryCell *>(tileAt(index)); };
    TileGrid::Source source;
    source.count = [this] { return int(listedTiles().size()); };
    source.key = [this, tileAt, cellAt](int index) -> QString {
        if (CreationGalleryCell *cell = cellAt(index))
            return QStringLiteral("piece ") + cell->item().asset.id.toString();
        QWidget *tile = tileAt(index);
        // A running tile is found by its widget address, as the id is the map's key.
        for (const auto &[id, running] : m_tiles) {
            if (running == tile)
                return QStringLiteral("run ") + id.toString();
        }
        return QString();
    };
    source.name = [tileAt, cellAt](int index) {
        if (CreationGalleryCell *cell = cellAt(index))
            return spokenName(cell->item().asset);
        QWidget *tile = tileAt(index);
        return tile ? tile->accessibleName() : QString();
    };
    source.description = [cellAt](int index) {
        CreationGalleryCell *cell = cellAt(index);
        return cell ? cell->item().asset.prompt : QString();
    };
    source.tile = tileAt;
    source.selected = [this, cellAt](int index) {
        CreationGalleryCell *cell = cellAt(index);
        return cell && isSelected(cell->item().asset.id);
    };
    // An opening from the grid takes the same path as a plain click without Control, so the rules
    // on scrolling and on an existing selection hold for it too.
    source.open = [this, cellAt](int index) {
        if (CreationGalleryCell *cell = cellAt(index))
            click(cell->item(), false);
    };
    // No pointer position comes with this request, so the menu opens at the middle of the cell.
    source.menu = [cellAt](int index) {
        if (CreationGalleryCell *cell = cellAt(index))
            cell->showMenu(cell->mapToGlobal(cell->rect().center()));
    };
    source.hasMenu = [cellAt](int index) { return cellAt(index) != nullptr; };
    // This goes past click(), so a recent scroll does not swallow the toggle.
    source.toggle = [this, cellAt](int index) {
        if (CreationGalleryCell *cell = cellAt(index))
            toggleSelection(cell->item().asset);
    };
    source.ringRadius = kRadius;
    return source;
}

// Read from the layout itself, so unlike listedTiles() it includes the placeholders at the end.
std::vector<QWidget *> CreationGallery::tilesInOrder() const
{
    std::vector<QWidget *> tiles;
    for (int index = 0; index < m_masonry->count(); ++index) {
        if (QWidget *widget = m_masonry->itemAt(index)->widget())
            tiles.push_back(widget);
    }
    return tiles;
}

void CreationGallery::refresh()
{
    if (!m_model)
        return;
    // The page limit goes to the finished pieces only; running work is listed without it and takes
    // no place on the page.
    m_items = creationgallery::items(m_kind, *m_model, m_shown);
    m_running = creationgallery::pendingOfKind(standalonePendingGenerations(*m_model), m_kind);
    rebuild();
}

// Call this through refresh(), which checks the model dereferenced here. Ids that are still listed
// are moved from the old maps to new ones, so what is left in the old maps has gone from the
// gallery and is deleted.
void CreationGallery::rebuild()
{
    AppModel &model = *m_model;
    const LibrarySync *sync = LibrarySync::of(model);
    const bool loading = sync && sync->libraryKindLoading().contains(creationgallery::kindKey(m_kind));
    // Loading has a say beside the two counts, because the grid must be on screen to show
    // placeholders. The empty state and the grid replace each other.
    const bool empty = creationgallery::showsEmptyState(qsizetype(m_items.size()), qsizetype(m_running.size()), loading);
    m_empty->setVisible(empty);
    m_grid->setVisible(!empty);
    m_more->setVisible(!empty && creationgallery::showsMore(qsizetype(m_items.size()), m_shown));

    // Deleting a taken layout item leaves its widget alive as a child of the grid, which is what
    // lets the same tiles be added back below in their new order.
    while (m_masonry->count() > 0)
        delete m_masonry->takeAt(0);

    // Running tiles first, newest first; a finished one leaves.
    std::map<QUuid, MagicTile *> tiles;
    const QString language = model.environment().interfaceLanguage ? model.environment().interfaceLanguage() : QStringLiteral("en");
    // The tiles keep the functions made from this pointer and may outlive the model. Once it is
    // gone, the time comes from the system clock and a text falls back to its key.
    const QPointer<AppModel> held(&model);
    for (const PendingGeneration &pending : m_running) {
        MagicTile *tile = nullptr;
        if (auto found = m_tiles.find(pending.id); found != m_tiles.end()) {
            tile = found->second;
            // Taken out of the old map so the sweep below spares it. With old tiles A and B and
            // running work B and C, B moves over, C is made, and A is left to be removed.
            m_tiles.erase(found);
            tile->setPending(pending);
        } else {
            tile = new MagicTile(pending, [held] { return held ? held->now() : QDateTime::currentDateTimeUtc(); },
                [held](const QString &key) { return held ? held->localized(key) : key; }, language, m_grid);
        }
        tiles[pending.id] = tile;
        m_masonry->addWidget(tile);
    }
    for (auto &[id, gone] : m_tiles) {
        // Hidden at once because deleteLater() waits for the event loop, and until then the tile
        // would stay visible outside the layout. Deleting directly could destroy a tile whose own
        // event handler led here.
        gone->hide();
        gone->deleteLater();
    }
    m_tiles = std::move(tiles);

    // The pieces; a cell is kept while its piece stays listed, so its picture stays.
    std::map<QUuid, CreationGalleryCell *> cells;
    for (const workfeed::Item &item : m_items) {
        CreationGalleryCell *cell = nullptr;
        if (auto found = m_cells.find(item.asset.id); found != m_cells.end()) {
            cell = found->second;
            m_cells.erase(found);
            cell->setItem(item);
        } else {
            cell = new CreationGalleryCell(*this, item, m_grid);
        }
        cells[item.asset.id] = cell;
        m_masonry->addWidget(cell);
    }
    for (auto &[id, gone] : m_cells) {
        gone->hide();
        gone->deleteLater();
    }
    // The new map has to be in place before the steps below: the update of the selected records
    // and restyleCells() both read m_cells.
    m_cells = std::move(cells);
    // A selected piece that is listed follows its newest record.
    for (auto &[id, piece] : m_selectedPieces) {
        // A selected piece that is not listed keeps its last record and stays selected.
        if (auto found = m_cells.find(id); found != m_cells.end())
            piece = found->second->item().asset;
    }

    const qsizetype wanted = creationgallery::placeholderCount(loading, qsizetype(m_items.size()));
    // Only the difference is added or removed, at the end, so repeated refreshes during a load
    // keep the same placeholders. With six present and two wanted, four go.
    while (qsizetype(m_placeholders.size()) > wanted) {
        m_placeholders.back()->deleteLater();
        m_placeholders.pop_back();
    }
    while (qsizetype(m_placeholders.size()) < wanted)
        m_placeholders.push_back(new LoadingPlaceholder(m_grid));
    for (QWidget *placeholder : m_placeholders)
        m_masonry->addWidget(placeholder);
    m_masonry->invalidate();
    m_grid->updateGeometry();
    // The grid is told last, when maps and layout are complete, since the source answers from
    // them.
    m_grid->itemsChanged();
    restyleCells();
    scheduleInView();
}

// The order matters: the expiry step asks a cell whether it is fresh, and restyle() has just
// worked that out. The fresh timer calls this too, and once the mark has ended no new timer is
// started.
void CreationGallery::restyleCells()
{
    for (auto &[id, cell] : m_cells)
        cell->restyle();
    scheduleFreshExpiry();
}

void CreationGallery::scheduleFreshExpiry()
{
    // The fresh mark ends 30 s after the newest result was made, without any other change.
    m_freshTimer.stop();
    const GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs || !runs->createResultID())
        return;
    if (CreationGalleryCell *fresh = cell(*runs->createResultID()); fresh && fresh->isFresh()) {
        // With the 30 s span, a piece made 12 s ago has 18000 ms left and the timer gets 18001,
        // one more so that it fires past the end. The clamp turns an end already passed into 0 and
        // limits a creation time ahead of the clock to the whole span plus 1.
        const qint64 left = m_model->now().msecsTo(fresh->item().asset.createdAt.addMSecs(creationgallery::kFreshMilliseconds));
        m_freshTimer.start(int(std::clamp<qint64>(left + 1, 0, creationgallery::kFreshMilliseconds + 1)));
    }
}

void CreationGallery::loadLibrary()
{
    if (!m_model)
        return;
    const QString scope = workfeedparts::accountScope(*m_model);
    if (m_loadedScope == scope)
        return;
    // Noted before the call, so a library change signalled while the load is being started finds
    // the scope already set and does not ask again. It records that a load was asked for, not that
    // it succeeded.
    m_loadedScope = scope;
    const QString key = creationgallery::kindKey(m_kind);
    if (m_services.loadLibrary) {
        m_services.loadLibrary(key);
    } else if (LibrarySync *sync = LibrarySync::of(*m_model)) {
        // Guarded against a second load of the kind; it reports nothing and never throws.
        sync->loadLibrary(key);
    }
}

void CreationGallery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming on screen anew: 36 pieces again, and the kind's library read for the account shown.
    followScrollArea();
    // Forgetting the scope makes loadLibrary() ask again on each showing, even for the same
    // account.
    m_loadedScope.reset();
    loadLibrary();
    scheduleInView();
}

void CreationGallery::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Going back to one page drops the cells beyond it while nobody sees the list shrink; at one
    // page already, hiding costs no refresh.
    if (m_shown != creationgallery::kPageSize) {
        m_shown = creationgallery::kPageSize;
        refresh();
    }
}

// The search runs at each showing because the gallery may have a new parent by then, and the
// nearest scroll area above wins. An unchanged area returns early, so nothing is connected twice.
void CreationGallery::followScrollArea()
{
    QScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    if (area == m_scrollArea)
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_scrollArea)
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    m_scrollArea = area;
    m_viewport = area ? area->viewport() : nullptr;
    if (area) {
        area->viewport()->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &CreationGallery::scheduleInView);
    }
}

bool CreationGallery::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is compared by address: while the scroll area is being destroyed it still sends events.
    if (watched == m_viewport.data() && event->type() == QEvent::Resize)
        scheduleInView();
    return QWidget::eventFilter(watched, event);
}

void CreationGallery::scheduleInView()
{
    m_inViewTimer.start();
}

void CreationGallery::updateInView()
{
    // Near the visible part: within one screen above or below it. Without a scroll area, everything shown is.
    std::optional<QRect> near;
    if (m_viewport) {
        const QRect viewport = m_viewport->rect();
        // For a viewport 800 high this runs from -800 to 1600, three screens in all, so pictures
        // start loading before they scroll into sight.
        near = viewport.adjusted(0, -viewport.height(), 0, viewport.height());
    }
    for (auto &[id, cell] : m_cells) {
        // When this runs in a hidden gallery, each cell counts as out of view and lets its picture
        // go.
        bool inView = isVisible() && cell->isVisible();
        if (inView && near) {
            // mapTo() needs an ancestor of the cell. The viewport is one, since it belongs to the
            // scroll area found above the gallery.
            const QRect frame(cell->mapTo(m_viewport.data(), QPoint(0, 0)), cell->size());
            inView = frame.intersects(*near);
        }
        cell->setInView(inView);
    }
}

// --- One piece

CreationGalleryCell::CreationGalleryCell(CreationGallery &gallery, workfeed::Item item, QWidget *parent)
    : QWidget(parent)
    , m_gallery(gallery)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("create.gallery.tile.") + assetKey(m_item.asset));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The grid takes the keyboard for its pieces.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The pipeline is set before a load can start; the constructor starts none, as only
    // setInView() and setItem() do.
    m_load.setPipeline(gallery.services().pipeline);

    m_caption = workfeedparts::textLabel(uiFont(11), true, this);
    m_caption->setObjectName(QStringLiteral("create.gallery.caption"));
    // A press on the caption reaches the cell and acts like a press on the picture.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_select = new QToolButton(this);
    m_select->setObjectName(QStringLiteral("create.gallery.select"));
    m_select->setAutoRaise(true);
    m_select->setIconSize(QSize(21, 21));
    // The button is larger than its 21 px mark, leaving 8 px on each side that can also be
    // pressed.
    m_select->setFixedSize(37, 37);
    m_select->setFocusPolicy(Qt::NoFocus);
    m_select->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The item is read at the moment of the click, so the button acts on the record of the latest
    // setItem().
    connect(m_select, &QToolButton::clicked, this, [this] { m_gallery.toggleSelection(m_item.asset); });

    m_reference = new QToolButton(this);
    m_reference->setObjectName(QStringLiteral("create.gallery.useAsReference"));
    m_reference->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_reference->setIcon(symbolIcon(QStringLiteral("photo.badge.plus"), QColor(Qt::white)));
    m_reference->setIconSize(QSize(13, 13));
    m_reference->setFont(uiFont(11, QFont::DemiBold));
    m_reference->setFixedHeight(26);
    m_reference->setFocusPolicy(Qt::NoFocus);
    m_reference->setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(0, 0, 0, 140); border: none;"
                                              " border-radius: 13px; padding: 0 9px; }"));
    connect(m_reference, &QToolButton::clicked, this, [this] { m_gallery.useAsReference(m_item.asset); });

    retranslate();
    restyle();
}

void CreationGalleryCell::setItem(workfeed::Item item)
{
    if (item == m_item)
        return;
    // Both comparisons need the old record, so they are made before m_item is replaced.
    const bool newPicture = item.asset.thumbnailURL != m_item.asset.thumbnailURL || item.asset.previewURL() != m_item.asset.previewURL();
    const bool reshaped = item.asset.pixelWidth != m_item.asset.pixelWidth || item.asset.pixelHeight != m_item.asset.pixelHeight
        || item.asset.aspectRatio != m_item.asset.aspectRatio;
    m_item = std::move(item);
    setObjectName(QStringLiteral("create.gallery.tile.") + assetKey(m_item.asset));
    retranslate();
    // The running load is cancelled so that an answer for the old address cannot appear on the new
    // record. Out of view nothing is started; the empty picture makes setInView() load it later.
    if (newPicture) {
        m_picture = QPixmap();
        m_loading = false;
        m_load.cancel();
        if (m_inView)
            startLoad();
    }
    if (reshaped)
        updateGeometry();
    restyle();
}

void CreationGalleryCell::retranslate()
{
    const AppModel *model = m_gallery.model();
    m_caption->setText(creationgallery::caption(m_item, model ? model->now() : QDateTime::currentDateTimeUtc()));
    setToolTip(m_item.asset.prompt.trimmed().isEmpty() ? m_item.asset.title : m_item.asset.prompt);
    const QString title = displayTitle(m_item.asset);
    // The spoken name is the film's title, else the piece's, else the caption, which is why the
    // caption is set first.
    setAccessibleName(m_item.filmTitle.value_or(title.isEmpty() ? m_caption->text() : title));
    m_reference->setText(m_gallery.text(QStringLiteral("Use as reference")));
    // The translated text changes the button's width, and place() needs that width to align it on
    // the right.
    m_reference->adjustSize();
    place();
}

QString CreationGalleryCell::captionText() const
{
    return m_caption->text();
}

double CreationGalleryCell::aspect() const
{
    return creationgallery::tileAspect(m_gallery.shapeOf(m_item.asset));
}

int CreationGalleryCell::tileHeight(int width) const
{
    // With an aspect() of 1.6, a width of 280 gives 175. The lower bound of 1 keeps a tile of no
    // width or of an extreme ratio from having no height.
    return std::max(1, int(std::lround(width / aspect())));
}

int CreationGalleryCell::heightForWidth(int width) const
{
    return tileHeight(width) + kCaptionGap + m_caption->sizeHint().height();
}

QSize CreationGalleryCell::sizeHint() const
{
    return {280, heightForWidth(280)};
}

std::optional<QUrl> CreationGalleryCell::pictureURL() const
{
    // An empty thumbnail address counts as none. The preview address returned instead may itself
    // be missing or empty, which startLoad() checks.
    if (m_item.asset.thumbnailURL && !m_item.asset.thumbnailURL->isEmpty())
        return m_item.asset.thumbnailURL;
    return m_item.asset.previewURL();
}

void CreationGalleryCell::setInView(bool inView)
{
    // Each pass over the cells calls this, so an unchanged state must neither restart nor cancel a
    // load.
    if (inView == m_inView)
        return;
    m_inView = inView;
    if (inView) {
        if (m_picture.isNull())
            startLoad();
    } else {
        // Out of reach: the load is dropped and the picture let go (the pipeline keeps it cached).
        m_load.cancel();
        m_loading = false;
        m_picture = QPixmap();
    }
}

void CreationGalleryCell::startLoad()
{
    const std::optional<QUrl> url = pictureURL();
    if (!url || url->isEmpty())
        return;
    m_loading = true;
    // The answer may arrive after the cell was deleted, so it goes through a guarded pointer.
    const QPointer<CreationGalleryCell> self(this);
    m_load.start(*url, kPicturePixels, [self](std::optional<QImage> image) {
        if (!self)
            return;
        self->m_loading = false;
        // A failed load leaves the plain card. It is tried again when the cell leaves the range
        // and comes back, or when setItem() brings another address.
        if (!image || image->isNull())
            return;
        self->m_picture = QPixmap::fromImage(*image);
        // What the picture tells of the piece's shape is kept for the next layout.
        if (image->height() > 0) {
            const double ratio = double(image->width()) / double(image->height());
            const std::optional<double> known = self->m_gallery.shapeOf(self->m_item.asset);
            // A picture of 1200 by 800 gives 1.5. A known 1.504 lies within 0.01 and stays, so the
            // small rounding of a scaled picture does not shift the layout.
            if (!known || std::abs(*known - ratio) > 0.01)
                self->m_gallery.learnShape(self->m_item.asset, ratio);
        }
        self->update();
    });
}

void CreationGalleryCell::restyle()
{
    const AppModel *model = m_gallery.model();
    const GenerationRuns *runs = model ? GenerationRuns::of(*model) : nullptr;
    const QUuid id = m_item.asset.id;
    const bool fresh = runs && creationgallery::isFresh(m_item.asset, runs->createResultID(), model->now());
    const bool selected = m_gallery.isSelected(id);
    const bool hovered = m_gallery.hovered() == id;
    const bool anySelected = !m_gallery.selection().empty();
    // Kept because paintEvent() and the gallery's expiry step use this result and do not compare
    // times themselves.
    m_fresh = fresh;
    m_select->setIcon(selectionIcon(selected));
    const QString toggle = m_gallery.text(selected ? QStringLiteral("Deselect") : QStringLiteral("Select"));
    m_select->setToolTip(toggle);
    m_select->setAccessibleName(toggle);
    // Once a piece is selected the mark shows on every cell, so picking more needs no hovering.
    // The reference button gives way during that time.
    m_select->setVisible(selected || hovered || anySelected);
    m_reference->setVisible(creationgallery::offersReference(m_gallery.kind(), m_item.asset) && hovered && !anySelected);
    setProperty("selected", selected);
    update();
}

void CreationGalleryCell::place()
{
    const int tile = tileHeight(width());
    m_caption->setGeometry(0, tile + kCaptionGap, width(), m_caption->sizeHint().height());
    m_select->move(0, 0);
    // The button sits 8 px from the top and right edges: 120 px wide in a tile of 280, it starts
    // at 152. In a tile too narrow for it, it starts at 0 and not left of the cell.
    m_reference->move(std::max(0, width() - m_reference->width() - 8), 8);
}

void CreationGalleryCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void CreationGalleryCell::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect tile(0, 0, width(), tileHeight(width()));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.save();
    // The clip rounds the picture's corners. It ends with restore(), so the glow and border are
    // drawn without it.
    painter.setClipPath(shape);
    painter.fillRect(tile, surface());
    // The symbol stands only for a piece with no address at all; while a picture loads, or after
    // it failed, the bare card shows.
    if (!m_picture.isNull()) {
        drawPicture(painter, tile, m_picture, ImageContentMode::fill);
    } else if (!pictureURL()) {
        const QString symbol = m_item.asset.kind == MediaKind::video ? QStringLiteral("film") : QStringLiteral("photo");
        symbolIcon(symbol, secondaryColor(scheme)).paint(&painter, QRect(tile.center() - QPoint(11, 11), QSize(22, 22)));
    }
    if (m_item.asset.kind == MediaKind::video) {
        // The circle is 44 px across, and the inset of 13 on each side leaves 18 px for the play
        // mark.
        const QRectF badge(tile.center().x() - 22, tile.center().y() - 22, 44, 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 89));
        painter.drawEllipse(badge);
        symbolIcon(QStringLiteral("play.fill"), QColor(Qt::white)).paint(&painter, badge.adjusted(13, 13, -13, -13).toRect());
    }
    painter.restore();

    const bool selected = m_gallery.isSelected(m_item.asset.id);
    if (m_fresh) {
        // The glow of the newest result, inside the tile's edge.
        for (int ring = 1; ring <= 5; ++ring) {
            QPainterPath glow;
            glow.addRoundedRect(QRectF(tile).adjusted(ring, ring, -ring, -ring), kRadius - ring * 0.5, kRadius - ring * 0.5);
            // The rings fade inwards: the outermost has an opacity of about 0.29 (0.35 × 5/6), the
            // fifth about 0.06 (0.35 × 1/6).
            painter.setPen(QPen(withOpacity(coral(), 0.35 * (1.0 - ring / 6.0)), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(glow);
        }
    }
    QPen border;
    // Selection outranks freshness for the border, though the glow of a fresh piece still shows
    // inside it.
    if (selected)
        border = QPen(coral(), 3);
    else if (m_fresh)
        border = QPen(withOpacity(coral(), 0.7), 2);
    else
        border = QPen(withOpacity(primaryColor(scheme), 0.06), 1);
    // A pen is centred on its path, so half its width is taken off each side: the 3 px border
    // moves in by 1.5 px and is not cut at the cell's edge.
    const qreal inset = border.widthF() / 2;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(tile).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

void CreationGalleryCell::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_gallery.setHovered(m_item.asset.id, true);
}

void CreationGalleryCell::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_gallery.setHovered(m_item.asset.id, false);
}

void CreationGalleryCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void CreationGalleryCell::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both directions: with a start distance of 10, moving 6 across and
    // 5 down begins a drag.
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so later moves begin no second drag and the release is
        // not taken for a click.
        m_pressAt.reset();
        // A picture, clip or sound leaves as a file of its kind.
        if (m_item.asset.kind != MediaKind::unknown)
            beginAssetDrag(this, m_item.asset);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CreationGalleryCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A cell goes on receiving the mouse while the button is held, so the position is checked:
    // letting go outside it cancels the click.
    const bool clicked = m_pressAt && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressAt.reset();
    if (clicked) {
        m_gallery.click(m_item, event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CreationGalleryCell::contextMenuEvent(QContextMenuEvent *event)
{
    showMenu(event->globalPos());
}

void CreationGalleryCell::showMenu(const QPoint &globalPosition)
{
    AppModel *model = m_gallery.model();
    if (!model)
        return;
    QMenu *menu = makeItemMenu(this, QStringLiteral("create.gallery.menu"));
    // The menu's actions may run after m_item was replaced or the cell deleted. They work on this
    // copy, the piece the menu was opened for, and reach the gallery only while the cell exists.
    const GeneratedAsset asset = m_item.asset;
    const QPointer<CreationGalleryCell> self(this);
    const bool selected = m_gallery.isSelected(asset.id);
    menu->addAction(m_gallery.text(selected ? QStringLiteral("Deselect") : QStringLiteral("Select")), this, [self, asset] {
        if (self)
            self->m_gallery.toggleSelection(asset);
    })->setObjectName(QStringLiteral("create.gallery.menu.select"));
    if (creationgallery::offersReference(m_gallery.kind(), asset)) {
        menu->addAction(m_gallery.text(QStringLiteral("Use as reference")), this, [self, asset] {
            if (self)
                self->m_gallery.useAsReference(asset);
        })->setObjectName(QStringLiteral("create.gallery.menu.useAsReference"));
    }
    menu->addSeparator();
    addAssetFileActions(menu, asset, AssetActionServices::of(*model));
    // A screen reader finds it under the piece's card on the gallery's list.
    TileGrid *grid = m_gallery.grid();
    // The key must be spelled as gridSource() spells it for a piece. The index is looked up now,
    // since running work that starts or ends shifts it.
    showGridItemMenu(*grid, grid->indexOfItem(QStringLiteral("piece ") + asset.id.toString()), menu, globalPosition);
}

} // namespace tessary
