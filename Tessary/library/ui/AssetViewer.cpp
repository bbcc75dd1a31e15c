/*
 * Shows one piece large over the screen it was opened from, with a bar above, a rail of actions at
 * the right and a strip of thumbnails below. Which piece is shown is kept in m_state; setAssets,
 * setCurrent, step, close and removeCurrent change it there and, when it reports a change, call
 * shownChanged, which renews the preview, bar, rail, prices and strip. StripModel loads thumbnails
 * as they are drawn and lets them go as the strip scrolls. Everything outside the viewer is
 * reached through AssetViewerServices, whose functions are tested before use. Prices arrive later
 * from the loadPrices coroutine, which stores them in m_prices and relabels the rail's buttons.
 */
#include "Tessary/library/ui/AssetViewer.h"

#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/LibraryRemoval.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QAbstractListModel>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kRailWidth = 260;
constexpr int kTopBarHeight = 44;
constexpr int kStripHeight = 84;
constexpr int kThumbnail = 64;
constexpr int kThumbnailGap = 6;
// Longest side asked of the loader, larger than the 64 px drawn so that a thumbnail stays sharp on
// dense screens: 160 / 64 covers a scale of 2.5.
constexpr double kThumbnailPixels = 160;
// Pause before an upscale quote is asked for. A piece left within it ends loadPrices at the token
// check, so stepping quickly through the list asks for no quotes on the way.
constexpr std::chrono::milliseconds kQuoteDelay{400};

QLabel *railText(const QString &text, qreal px, QFont::Weight weight, QWidget *parent)
{
    return plainWrappedLabel(text, px, parent, weight);
}

} // namespace

// The strip's list: one row per piece of the viewer's list; a row's picture is asked for only when the view asks for
// it (when it is drawn), once while it stays near the view, at 160 px.
class AssetViewer::StripModel final : public QAbstractListModel {
public:
    // StripDelegate reads these three roles by number (Qt::UserRole + 1, + 2 and + 3), so a change
    // here has to be made in its paint() too.
    static constexpr int kCurrentRole = Qt::UserRole + 1;
    static constexpr int kSymbolRole = Qt::UserRole + 2;
    static constexpr int kHasPictureRole = Qt::UserRole + 3;

    StripModel(std::function<QCoro::Task<std::optional<QImage>>(QUrl, double)> load, QObject *parent)
        : QAbstractListModel(parent)
        , m_load(std::move(load))
    {
    }

    // Replaces the rows but keeps m_pictures and m_asked, which go by id and not by row: a piece
    // that stays in the list keeps its thumbnail without a new load. What belonged to pieces no
    // longer listed goes at the next keepRows.
    void setAssets(const std::vector<GeneratedAsset> &assets)
    {
        beginResetModel();
        m_assets = assets;
        m_rows.clear();
        // Ids to rows, so that an answer or a change of the shown piece finds its row without a
        // search. For a repeated id emplace keeps the first row.
        for (std::size_t row = 0; row < m_assets.size(); ++row)
            m_rows.emplace(m_assets[row].id, int(row));
        endResetModel();
    }
    // Lets go of the pictures of rows outside first..last (widened by kKeptRows either side) and drops the answers
    // of their loads still on the way: a row scrolled away holds no picture and is asked for again once drawn.
    void keepRows(int first, int last)
    {
        // An id that has no row any more counts as outside, whatever the range. With first 10,
        // last 20 and kKeptRows 4, rows 6 to 24 are kept.
        const auto outside = [this, first, last](const QUuid &id) {
            const auto found = m_rows.find(id);
            return found == m_rows.end() || found->second < first - kKeptRows || found->second > last + kKeptRows;
        };
        // Pictures go first, each with its mark in m_asked. Without dropping the mark, request()
        // would return early for that row and its thumbnail would stay empty after scrolling back.
        for (auto it = m_pictures.begin(); it != m_pictures.end();) {
            if (outside(it->first)) {
                m_asked.remove(it->first);
                it = m_pictures.erase(it);
            } else {
                ++it;
            }
        }
        // The marks still left outside the range belong to rows without a picture: their load is
        // on the way, failed, or was never possible. Cancelling and unmarking lets the row be
        // asked for again when it is next drawn.
        for (auto it = m_asked.begin(); it != m_asked.end();) {
            if (outside(*it)) {
                m_loads.cancel(*it);
                it = m_asked.erase(it);
            } else {
                ++it;
            }
        }
    }
    [[nodiscard]] int heldPictures() const { return int(m_pictures.size()); }
    void setCurrent(std::optional<QUuid> id)
    {
        // Both the row that loses the ring and the one that gains it must be repainted, so the old
        // id is held before it is overwritten. An id without a row is skipped.
        const std::optional<QUuid> before = m_current;
        m_current = id;
        for (const std::optional<QUuid> &each : {before, id}) {
            if (const std::optional<int> row = rowOf(each))
                emit dataChanged(index(*row), index(*row), {kCurrentRole});
        }
    }
    // The row of an id, or nothing when there is no id or the list doesn't hold it; callers take
    // both as "no row to update".
    [[nodiscard]] std::optional<int> rowOf(const std::optional<QUuid> &id) const
    {
        if (!id)
            return std::nullopt;
        const auto found = m_rows.find(*id);
        if (found == m_rows.end())
            return std::nullopt;
        return found->second;
    }
    // The row must exist: there is no range check here, so the strip's handlers test the index
    // first.
    [[nodiscard]] const GeneratedAsset &asset(int row) const { return m_assets[size_t(row)]; }
    // Loads started so far, not pieces: a row scrolled away and drawn again counts twice, while a
    // row without a picture address does not count.
    [[nodiscard]] int requests() const { return m_requests; }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_assets.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_assets.size()))
            return {};
        const GeneratedAsset &asset = m_assets[size_t(index.row())];
        switch (role) {
        case kCurrentRole:
            return m_current && *m_current == asset.id;
        case kHasPictureRole:
            // Says that the piece has a picture address, not that the picture has arrived. The
            // delegate uses it to leave a loading thumbnail as a plain fill instead of flashing
            // the symbol.
            return stripPictureURL(asset).has_value();
        case kSymbolRole:
            return asset.kind == MediaKind::audio ? QStringLiteral("waveform") : QStringLiteral("play.fill");
        case Qt::ToolTipRole:
            return displayTitle(asset);
        case Qt::AccessibleTextRole:
            return spokenName(asset);
        // Being drawn is what starts a load: the delegate asks for this role, gets an empty value
        // the first time, and is repainted by the dataChanged that request() emits once the
        // picture is there. data() is const by Qt's interface, hence the cast.
        case Qt::DecorationRole: {
            const auto found = m_pictures.find(asset.id);
            if (found != m_pictures.end())
                return found->second;
            const_cast<StripModel *>(this)->request(asset);
            return {};
        }
        default:
            return {};
        }
    }

private:
    // Starts the load of one thumbnail unless it was already asked for. It runs from inside
    // painting, so it must return at once; the picture comes through the callback.
    void request(const GeneratedAsset &asset)
    {
        if (m_asked.contains(asset.id))
            return;
        // Marked before the address is looked at, so that a piece with no picture, or one whose
        // load fails, is not tried again at every repaint. Such a mark lasts until keepRows drops
        // it.
        m_asked.insert(asset.id);
        const std::optional<QUrl> url = stripPictureURL(asset);
        if (!url || !m_load)
            return;
        ++m_requests;
        const QUuid id = asset.id;
        m_loads.start(
            id, [load = m_load, url = *url](CancellationToken) { return load(url, kThumbnailPixels); },
            [this, id](std::optional<QImage> image) {
                if (!image || image->isNull())
                    return;
                m_pictures[id] = QPixmap::fromImage(*image);
                // The row is looked up anew because the list may have been replaced while the
                // picture was loading. A piece that is gone has its picture stored but nothing to
                // repaint, and keepRows removes it later.
                if (const std::optional<int> row = rowOf(id))
                    emit dataChanged(index(*row), index(*row), {Qt::DecorationRole});
            });
    }

    // Rows either side of the view whose pictures are kept.
    static constexpr int kKeptRows = 4;

    // Loads a picture at a longest side in pixels. When it is empty, no thumbnail is ever
    // requested and the rows show their plain fill.
    std::function<QCoro::Task<std::optional<QImage>>(QUrl, double)> m_load;
    std::vector<GeneratedAsset> m_assets;
    std::map<QUuid, int> m_rows;
    std::optional<QUuid> m_current;
    // Loaded thumbnails by piece id. Each id here is also in m_asked, and the two have to be
    // cleared together.
    std::map<QUuid, QPixmap> m_pictures;
    // Ids that are not to be requested again: loading, loaded, failed or without a picture
    // address.
    QSet<QUuid> m_asked;
    KeyedTaskSlots<QUuid> m_loads;
    int m_requests = 0;
};

namespace {

// A thumbnail: the picture filling a 64 px rounded square (or the kind's symbol on a faint fill), a coral ring on
// the shown piece, the others at 70 %.
class StripDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One cell is 64 + 6 = 70 px wide and 84 - 4 = 80 px high, the same for each row, which the
    // strip's setUniformItemSizes relies on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {kThumbnail + kThumbnailGap, kStripHeight - 4};
    }

    // Draws from the model's roles alone. Reading Qt::DecorationRole here is what makes the model
    // load the picture, so a row that is never painted is never fetched.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme scheme = currentColorScheme();
        const bool current = index.data(Qt::UserRole + 1).toBool();
        // Half the gap goes to either side, so neighbours stand 6 px apart. In a cell of 70 × 80
        // the box begins 3 px from the left and 8 px from the top.
        const QRectF box(option.rect.left() + kThumbnailGap / 2.0, option.rect.top() + (option.rect.height() - kThumbnail) / 2.0,
            kThumbnail, kThumbnail);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setOpacity(current ? 1.0 : 0.7);
        painter->fillPath(shape, withOpacity(QColor(Qt::white), 0.06));
        const QVariant picture = index.data(Qt::DecorationRole);
        if (picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull()) {
            painter->setClipPath(shape);
            drawPicture(*painter, box.toRect(), picture.value<QPixmap>(), ImageContentMode::fill);
            // Clipping ends before the ring is drawn: its 2 px pen runs along the edge, and the
            // clip would cut away the outer half.
            painter->setClipping(false);
        } else if (!index.data(Qt::UserRole + 3).toBool()) {
            const QIcon symbol = symbolIcon(index.data(Qt::UserRole + 2).toString(), secondaryColor(scheme));
            symbol.paint(painter, QRect(box.center().toPoint() - QPoint(10, 10), QSize(20, 20)));
        }
        if (current) {
            painter->setPen(QPen(namedColor(NamedColor::appCoral, scheme), 2));
            painter->drawPath(shape);
        }
        // Restoring comes before the focus ring so that the ring is drawn at full strength even on
        // a thumbnail painted at 70 %.
        painter->restore();
        // The keyboard's thumbnail while the strip has the focus.
        if (option.state.testFlag(QStyle::State_HasFocus))
            drawItemFocusRing(*painter, box, 6, scheme);
    }
};

// While the strip has the focus, its arrows, Home, End and Return are its own (the viewer's arrows step the pieces
// otherwise): they move its keyboard's thumbnail, and Return shows that piece.
class StripKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the strip, so it sees the key events sent there while the strip has the focus.
    // It handles none of the keys itself: it only decides whether the viewer's shortcuts or the
    // list view gets them.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it tries shortcuts. Accepting it
        // makes the key arrive as an ordinary key press, which QListView turns into a move or an
        // activation; otherwise the viewer's Left and Right actions would take it.
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Arrows and Enter may carry the keypad modifier, which doesn't count as a modifier
            // here. With Shift, Ctrl or Alt held, the key is left to the normal handling.
            const bool bare = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (bare) {
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Connects the viewer to the program. The closures hold the model weakly and look up
// GenerationRuns, LibraryActions, Credits and AccountSheets at each call, so they do nothing, or
// give an empty answer, once the model is gone or has no such object. Members not set here, such
// as quickLook, showDetails, upscaleRequest, quoteUpscale and takeEscape, are for the opener to
// fill in.
AssetViewerServices AssetViewerServices::of(AppModel &model)
{
    AssetViewerServices services;
    const QPointer<AppModel> owner(&model);
    const auto runs = [owner]() -> GenerationRuns * { return owner ? GenerationRuns::of(*owner) : nullptr; };
    const auto actions = [owner]() -> LibraryActions * { return owner ? LibraryActions::of(*owner) : nullptr; };
    // This lambda is itself a coroutine: its capture lives in the closure and not in the
    // coroutine's frame. The capture is therefore read before the co_await, and nothing after a
    // suspension may use it.
    services.previewPrice = [runs](CreationKind kind) -> QCoro::Task<std::optional<double>> {
        GenerationRuns *held = runs();
        if (!held)
            co_return std::nullopt;
        co_return co_await held->previewPrice(kind);
    };
    services.moreLikeThis = [runs](const GeneratedAsset &asset) { if (GenerationRuns *held = runs()) held->moreLikeThis(asset); };
    services.animatePicture = [runs](const GeneratedAsset &asset) { if (GenerationRuns *held = runs()) held->animatePicture(asset); };
    services.editPicture = [runs](const GeneratedAsset &asset) { if (GenerationRuns *held = runs()) held->editPicture(asset); };
    services.useAsReference = [runs](const GeneratedAsset &asset) { if (GenerationRuns *held = runs()) held->useAsReference(asset); };
    services.actions = AssetActionServices::of(model);
    // Copies the musicTool function as it is now; replacing services.actions.musicTool later does
    // not reach this closure. The same goes for makeSoundtrack below.
    services.soundtrackSource = [musicTool = services.actions.musicTool](const GeneratedAsset &asset) {
        return AssetFileActions::soundtrackSource(asset, musicTool ? musicTool() : std::nullopt);
    };
    services.makeSoundtrack = [make = services.actions.makeSoundtrack](const GeneratedAsset &asset, const QUrl &video) {
        if (make)
            make(video, asset.title.isEmpty() ? video.fileName() : asset.title, asset.thumbnailURL);
    };
    services.supportsDeleteMedia = [actions] { LibraryActions *held = actions(); return held && held->supportsDeleteMedia(); };
    services.isFavorite = [actions](const GeneratedAsset &asset) { LibraryActions *held = actions(); return held && held->isFavorite(asset); };
    services.toggleFavorite = [actions](const GeneratedAsset &asset) { if (LibraryActions *held = actions()) held->toggleFavorite(asset); };
    services.remove = [owner](const GeneratedAsset &asset, const QString &title, QWidget *where) {
        if (owner)
            removeFromLibraryWithUndo(*owner, {asset}, title, where);
    };
    services.canReportContent = [owner] {
        const Credits *credits = owner ? Credits::of(*owner) : nullptr;
        return credits && credits->canReportContent();
    };
    services.report = [owner](const ReportTarget &target) {
        if (AccountSheets *sheets = owner ? AccountSheets::of(*owner) : nullptr)
            sheets->setReportTarget(target);
    };
    // Calls changed when favorites or the library change. The receiver is the connection's
    // context, so the calls stop when it is destroyed and changed may capture it plainly.
    services.watchChanges = [owner](QObject *receiver, std::function<void()> changed) {
        if (!owner)
            return;
        if (LibraryActions *held = LibraryActions::of(*owner))
            QObject::connect(held, &LibraryActions::favoritesChanged, receiver, changed);
        QObject::connect(&owner->library(), &LibraryState::changed, receiver, changed);
    };
    services.sleeper = model.environment().sleeper;
    services.localized = [owner](const QString &key) { return owner ? owner->localized(key) : key; };
    services.language = [language = model.environment().interfaceLanguage] { return language ? language() : QStringLiteral("en"); };
    return services;
}

// Builds the fixed parts once: bar, stage, strip and keys. The preview and the rail's content
// depend on the piece, so shownChanged and rebuildRail make those; until then the stage holds a
// stretch, the rule and an empty rail.
AssetViewer::AssetViewer(AssetViewerServices services, Options options, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("asset.viewer"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Laid over the screen it opened from: what it covers takes neither Tab nor a screen reader's press.
    holdBesideWhileShown(this);
    // Has to come before StripModel is created, which takes its own copy of the function.
    if (!m_services.loadImage)
        m_services.loadImage = [](QUrl url, double maxPixel) { return ImagePipeline::shared().image(std::move(url), maxPixel); };
    const ColorScheme scheme = currentColorScheme();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(kTopBarHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    barLayout->setSpacing(10);
    m_back = new TessaryButton(ButtonKind::quiet, bar);
    m_back->setObjectName(QStringLiteral("asset.viewer.back"));
    m_back->setIcon(symbolIcon(QStringLiteral("chevron.backward"), secondaryColor(scheme)));
    // The bar's buttons refuse the focus, so clicking one leaves the keyboard with the viewer or
    // the strip.
    m_back->setFocusPolicy(Qt::NoFocus);
    connect(m_back, &QPushButton::clicked, this, &AssetViewer::close);
    barLayout->addWidget(m_back);
    barLayout->addStretch(1);
    m_title = new QLabel(bar);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    barLayout->addWidget(m_title);
    barLayout->addStretch(1);
    m_counter = new QLabel(bar);
    m_counter->setObjectName(QStringLiteral("asset.viewer.counter"));
    m_counter->setFont(monospaceFont(11));
    barLayout->addWidget(m_counter);
    m_previous = new TessaryButton(ButtonKind::compactIcon, bar);
    m_previous->setObjectName(QStringLiteral("asset.viewer.prev"));
    m_previous->setIcon(symbolIcon(QStringLiteral("chevron.backward"), primaryColor(scheme)));
    m_previous->setFocusPolicy(Qt::NoFocus);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    barLayout->addWidget(m_previous);
    m_next = new TessaryButton(ButtonKind::compactIcon, bar);
    m_next->setObjectName(QStringLiteral("asset.viewer.next"));
    m_next->setIcon(symbolIcon(QStringLiteral("chevron.forward"), primaryColor(scheme)));
    m_next->setFocusPolicy(Qt::NoFocus);
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    barLayout->addWidget(m_next);
    column->addWidget(bar);

    m_stage = new QWidget(this);
    auto *stageLayout = new QHBoxLayout(m_stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->setSpacing(0);
    auto *rule = new QFrame(m_stage);
    rule->setFrameShape(QFrame::VLine);
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(withOpacity(primaryColor(scheme), 0.4 * 0.25).name(QColor::HexArgb)));
    // Stands in for the preview and keeps the rail at the right edge while there is none;
    // shownChanged removes it when the first preview goes in.
    stageLayout->addStretch(1);
    stageLayout->addWidget(rule);
    m_railScroll = makeVerticalScrollArea(m_stage);
    m_railScroll->setObjectName(QStringLiteral("asset.viewer.rail"));
    m_railScroll->setFixedWidth(kRailWidth);
    m_railScroll->setFocusPolicy(Qt::NoFocus);
    m_railScroll->viewport()->setAutoFillBackground(false);
    stageLayout->addWidget(m_railScroll);
    column->addWidget(m_stage, 1);

    m_stripModel = new StripModel(m_services.loadImage, this);
    m_strip = new QListView(this);
    m_strip->setObjectName(QStringLiteral("asset.viewer.strip"));
    m_strip->setAccessibleName(text("Pieces"));
    // The viewer takes the focus as it opens (its keys step through the pieces): it is read by its name there.
    setAccessibleName(text("Viewer"));
    m_strip->setModel(m_stripModel);
    m_strip->setItemDelegate(new StripDelegate(m_strip));
    m_strip->setViewMode(QListView::IconMode);
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setMovement(QListView::Static);
    m_strip->setUniformItemSizes(true);
    // The strip has no selection of its own: the coral ring follows the model's current role, and
    // the view's current index marks only where the keyboard is.
    m_strip->setSelectionMode(QAbstractItemView::NoSelection);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_strip->setFixedHeight(kStripHeight);
    m_strip->setSpacing(0);
    m_strip->setFrameShape(QFrame::NoFrame);
    // Tab reaches the strip (a click leaves the keyboard where it was): the arrows move among its thumbnails, Return
    // shows the piece (StripKeys).
    m_strip->setFocusPolicy(Qt::TabFocus);
    m_strip->installEventFilter(new StripKeys(m_strip));
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Rows scrolled away let their pictures and loads go.
    connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this, &AssetViewer::trimStrip);
    connect(m_strip, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            setCurrent(m_stripModel->asset(index.row()));
    });
    // Return on the keyboard's thumbnail arrives here. The focus test leaves out activations that
    // a mouse click may cause on some platforms, as a click does not give the strip the focus and
    // is handled by clicked above.
    connect(m_strip, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_strip->hasFocus())
            setCurrent(m_stripModel->asset(index.row()));
    });
    // Inset like the top bar (a scroll area's own margins do not move its viewport).
    auto *stripRow = new QHBoxLayout;
    // The cells bring 3 px of gap themselves: 16 - 3 = 13 of margin puts the first thumbnail 16 px
    // from the edge, level with the bar's Back button.
    stripRow->setContentsMargins(16 - kThumbnailGap / 2, 0, 16 - kThumbnailGap / 2, 0);
    stripRow->addWidget(m_strip);
    column->addLayout(stripRow);

    // The keys, while the viewer or anything in it has the focus; each is taken also when it changes nothing.
    const auto key = [this](const QKeySequence &sequence, std::function<void()> run) {
        auto *action = new QAction(this);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    key(QKeySequence(Qt::Key_Left), [this] { step(-1); });
    key(QKeySequence(Qt::Key_Right), [this] { step(1); });
    // takeEscape is asked first and answers true when it has used the key, for instance for
    // something open above the viewer; otherwise Escape closes the viewer.
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (!m_services.takeEscape || !m_services.takeEscape())
            close();
    });
    key(QKeySequence(Qt::Key_Space), [this] { quickLook(); });

    if (m_services.watchChanges) {
        // The rail depends on the library, as with the favorite star and the choice of removal, so
        // it is built again on each change. With nothing shown there is no rail to renew.
        m_services.watchChanges(this, [this] {
            if (!m_state.current())
                return;
            rebuildRail();
        });
    }
    refreshBar();
}

AssetViewer::~AssetViewer() = default;

// The translation of a key, or the key itself when no tables are given. Keys are read as UTF-8
// because several hold characters such as "·", "←" and "…".
QString AssetViewer::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_services.localized ? m_services.localized(raw) : raw;
}

// The price as shown after a button's title. It is empty for a null key, which marks an action
// without a price, and while the price is unknown or could not be had.
QString AssetViewer::priceText(const char *key) const
{
    if (!key)
        return {};
    const auto found = m_prices.find(QString::fromLatin1(key));
    if (found == m_prices.end())
        return {};
    const QString language = m_services.language ? m_services.language() : QStringLiteral("en");
    return paidPriceCreditsText(PaidCallQuote{found->second}, language);
}

// Takes a new list. The strip gets its rows before shownChanged runs, because that scrolls to the
// shown piece by looking up its row.
void AssetViewer::setAssets(std::vector<GeneratedAsset> assets)
{
    const bool changed = m_state.setAssets(std::move(assets));
    m_stripModel->setAssets(m_state.assets());
    m_stripModel->setCurrent(m_state.current() ? std::optional(m_state.current()->id) : std::nullopt);
    if (changed)
        shownChanged();
    else
        refreshBar();
}

void AssetViewer::setCurrent(std::optional<GeneratedAsset> asset)
{
    // m_state says whether the shown piece changed. When it did not, the preview is left alone, so
    // choosing the piece already shown does not start it afresh.
    if (m_state.setCurrent(std::move(asset)))
        shownChanged();
}

void AssetViewer::step(int by)
{
    if (m_state.step(by))
        shownChanged();
}

// Opens the viewer over its whole parent at the given piece. The list goes in before the piece so
// that the strip already has a row to mark and scroll to; raise puts it above its siblings, and
// the focus brings its keys to life.
void AssetViewer::present(std::vector<GeneratedAsset> list, const GeneratedAsset &asset)
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    setAssets(std::move(list));
    setCurrent(asset);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// Takes the place of QWidget::close and does not hide the widget: it clears the shown piece, and
// shownChanged then emits closed().
void AssetViewer::close()
{
    if (m_state.close())
        shownChanged();
}

// Space and the rail's Preview button both end here. The top-level window is passed along, not the
// viewer.
void AssetViewer::quickLook()
{
    if (m_state.current() && m_services.quickLook)
        m_services.quickLook(*m_state.current(), window());
}

// Removes the shown piece through the service and then from the viewer's own list, where m_state
// decides which piece is shown next. Both the rail's Delete and Hide buttons call it.
void AssetViewer::removeCurrent()
{
    if (!m_state.current())
        return;
    // A copy, because m_state.remove changes the current piece that a reference would point at.
    const GeneratedAsset asset = *m_state.current();
    const bool deletes = m_services.supportsDeleteMedia && m_services.supportsDeleteMedia();
    // The name follows what the service offers: a piece of this computer removed while it deletes is undone as
    // "Delete" too, as in My work.
    const QString title = deletes ? text("Delete") : text("Hide from My work");
    if (m_services.remove)
        m_services.remove(asset, title, this);
    if (m_state.remove(asset))
        shownChanged();
    m_stripModel->setAssets(m_state.assets());
    // The strip is given the shortened list and the mark again, and the bar is refreshed even when
    // the shown piece did not change, as the count has.
    m_stripModel->setCurrent(m_state.current() ? std::optional(m_state.current()->id) : std::nullopt);
    refreshBar();
}

int AssetViewer::thumbnailRequests() const
{
    return m_stripModel->requests();
}

int AssetViewer::thumbnailsHeld() const
{
    return m_stripModel->heldPictures();
}

// Finds the rows in view by probing the strip's two ends at half height and has the model drop
// what lies well outside them.
void AssetViewer::trimStrip()
{
    const int rows = m_stripModel->rowCount({});
    if (rows == 0)
        return;
    const QRect view = m_strip->viewport()->rect();
    const QModelIndex first = m_strip->indexAt(QPoint(view.left() + 1, view.center().y()));
    const QModelIndex last = m_strip->indexAt(QPoint(view.right() - 1, view.center().y()));
    // A probe that hits no cell falls back to the list's end on that side. With three pieces, 3 ×
    // 70 = 210 px, in a strip 900 px wide, the right probe hits nothing and the last row is taken
    // as 2.
    m_stripModel->keepRows(first.isValid() ? first.row() : 0, last.isValid() ? last.row() : rows - 1);
}

// The button of that name, or null when the shown piece's rail has none. Names are the ones given
// to addRailButton and addSmallButton, such as "upscale" or "favorite".
TessaryButton *AssetViewer::railButton(const QString &name) const
{
    const auto found = m_railButtons.find(name);
    return found == m_railButtons.end() ? nullptr : found->second.data();
}

// The one place that brings the viewer in line with m_state after the shown piece changed, also to
// none. The signals come last, so whoever listens finds preview, bar and rail already renewed.
void AssetViewer::shownChanged()
{
    const std::optional<GeneratedAsset> &current = m_state.current();
    m_stripModel->setCurrent(current ? std::optional(current->id) : std::nullopt);
    // The upscale's price belongs to one piece; the standard prices stay while the viewer lives.
    m_prices.erase(QString::fromLatin1(viewerprices::kUpscale));
    // Deleting the preview also takes it out of the stage's layout, leaving the rule and the rail;
    // the new one goes in at position 0 again.
    delete m_preview;
    if (current) {
        m_preview = new AssetDetailPreview(*current, m_stage);
        m_preview->setObjectName(QStringLiteral("asset.viewer.preview"));
        if (m_services.pipeline)
            m_preview->setPipeline(m_services.pipeline);
        static_cast<QHBoxLayout *>(m_stage->layout())->insertWidget(0, m_preview, 1);
        // Only the first preview finds the constructor's stretch behind it at position 1; later
        // that position holds the rule. Left in place, the stretch would compete with the preview
        // for the width.
        if (QLayoutItem *stretch = m_stage->layout()->itemAt(1); stretch && stretch->spacerItem())
            delete m_stage->layout()->takeAt(1);
        m_preview->show();
    }
    refreshBar();
    // The rail is built before prices are asked for: it shows at once those already known, and
    // each one that arrives later relabels the buttons then in place.
    rebuildRail();
    startPrices();
    scrollStripToCurrent(true);
    emit currentChanged();
    if (!current)
        emit closed();
}

void AssetViewer::refreshBar()
{
    const std::optional<GeneratedAsset> &current = m_state.current();
    // The temporary UTF-8 bytes live until the end of this statement, which is long enough for
    // text() to read them.
    m_back->setText(text(m_options.backTitle.toUtf8().constData()));
    m_back->setToolTip(text("Back to the grid · Esc"));
    m_title->setText(current ? displayTitle(*current) : QString());
    // A sheet showing the viewer is named by the piece it shows.
    setWindowTitle(m_title->text());
    const std::optional<int> index = m_state.currentIndex();
    m_counter->setVisible(index.has_value());
    // The index counts from zero: index 2 in a list of 12 reads "3 / 12".
    if (index)
        m_counter->setText(QStringLiteral("%1 / %2").arg(*index + 1).arg(m_state.assets().size()));
    m_previous->setEnabled(m_state.canStep(-1));
    m_next->setEnabled(m_state.canStep(1));
    m_previous->setToolTip(text("Previous · ←"));
    m_next->setToolTip(text("Next · →"));
    m_previous->setAccessibleName(text("Previous"));
    m_next->setAccessibleName(text("Next"));
}

// Adds one titled button and files it under its name. The rail's content widget must already be
// set, as it becomes the parent. The visible text is not set here: refreshRailLabels composes it
// from the railTitle property and the price.
TessaryButton *AssetViewer::addRailButton(QVBoxLayout *layout, const QString &name, const char *title,
    const char *symbol, const char *help, const char *priceKey, std::function<void()> run)
{
    QWidget *content = m_railScroll->widget();
    auto *button = new TessaryButton(ButtonKind::secondary, content);
    button->setObjectName(QStringLiteral("asset.viewer.rail.") + name);
    button->setIcon(symbolIcon(QString::fromLatin1(symbol), primaryColor(currentColorScheme())));
    button->setProperty("railTitle", text(title));
    button->setToolTip(text(help));
    button->setAccessibleName(text(title));
    button->setFocusPolicy(Qt::TabFocus);
    // A button without an action is possible; the disabled Delete is one.
    if (run)
        connect(button, &QPushButton::clicked, this, std::move(run));
    layout->addWidget(button);
    m_railButtons[name] = button;
    // Entered also when the key is null. Having an entry is what tells refreshRailLabels that this
    // button shows a title; the icon buttons have none and so stay without text.
    m_railPriceKeys[name] = priceKey;
    return button;
}

// Throws the rail away and builds it anew for the shown piece: it gathers the facts into
// RailInputs, lets railChildren decide which entries appear and in what order, and makes a widget
// for each. With no piece the rail is left empty.
void AssetViewer::rebuildRail()
{
    m_railButtons.clear();
    m_railPriceKeys.clear();
    m_children.clear();
    // takeWidget hands the old content over to the caller, so it is deleted here, and with it
    // every button in it; on the first build it is null, which delete accepts.
    delete m_railScroll->takeWidget();
    const std::optional<GeneratedAsset> &shown = m_state.current();
    if (!shown)
        return;
    // The buttons' closures copy this piece, so a click acts on the one the rail was built for.
    const GeneratedAsset asset = *shown;
    const ColorScheme scheme = currentColorScheme();
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_railScroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    // An empty remoteID counts as not saved, the same as none.
    const bool saved = asset.remoteID.has_value() && !asset.remoteID->isEmpty();
    const std::optional<UpscaleRequest> upscale = m_services.upscaleRequest ? m_services.upscaleRequest(asset) : std::nullopt;
    const std::optional<QUrl> soundtrack = m_services.soundtrackSource ? m_services.soundtrackSource(asset) : std::nullopt;
    const bool deletes = m_services.supportsDeleteMedia && m_services.supportsDeleteMedia();
    RailInputs inputs;
    inputs.kind = asset.kind;
    inputs.saved = saved;
    inputs.hasUpscaleRequest = upscale.has_value();
    inputs.offersSoundtrack = soundtrack.has_value();
    inputs.fromChat = m_options.fromChat;
    inputs.supportsDeleteMedia = deletes;
    inputs.canReportContent = m_services.canReportContent && m_services.canReportContent();
    inputs.hasPrompt = !asset.prompt.isEmpty();
    m_children = tessary::railChildren(inputs);

    // Wraps a service so that the click passes the piece along. The function is copied into the
    // closure, and an empty one makes the button do nothing.
    const auto call = [asset](const std::function<void(const GeneratedAsset &)> &action) {
        return [action, asset] {
            if (action)
                action(asset);
        };
    };
    for (RailChild child : m_children) {
        switch (child) {
        case RailChild::primaryActions: {
            auto *primary = new AssetPrimaryActions(asset, m_services.actions, content);
            primary->setObjectName(QStringLiteral("asset.viewer.rail.primary"));
            layout->addWidget(primary);
            break;
        }
        case RailChild::divider: {
            layout->addSpacing(4);
            layout->addWidget(makeDivider(content));
            layout->addSpacing(4);
            break;
        }
        case RailChild::variations:
            addRailButton(layout, QStringLiteral("variations"), "Variations", "square.on.square",
                "More like this: Create with this picture as the reference and its prompt", viewerprices::kImage,
                call(m_services.moreLikeThis));
            break;
        case RailChild::animate:
            addRailButton(layout, QStringLiteral("animate"), "Animate", "play.rectangle",
                "A video with this picture as its first frame", viewerprices::kVideo, call(m_services.animatePicture));
            break;
        case RailChild::edit:
            addRailButton(layout, QStringLiteral("edit"), "Edit", "wand.and.stars", "Say what to change in this picture",
                viewerprices::kImage, call(m_services.editPicture));
            break;
        case RailChild::upscale:
            addRailButton(layout, QStringLiteral("upscale"), "Upscale", "arrow.up.left.and.arrow.down.right",
                "Larger and sharper; the price is shown before it runs", viewerprices::kUpscale,
                [this, request = *upscale] {
                    if (m_services.openUpscale)
                        m_services.openUpscale(request);
                });
            break;
        case RailChild::soundtrack:
            addRailButton(layout, QStringLiteral("soundtrack"), "Make a soundtrack", "music.note", "Make a soundtrack",
                nullptr, [this, asset, video = *soundtrack] {
                    if (m_services.makeSoundtrack)
                        m_services.makeSoundtrack(asset, video);
                });
            break;
        case RailChild::useAsReference:
            addRailButton(layout, QStringLiteral("useAsReference"), "Use as reference", "photo.badge.plus",
                "Adds it to what you are making in Create", nullptr, call(m_services.useAsReference));
            break;
        case RailChild::iconRow: {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            auto *files = new AssetFileActionsView(asset, m_services.actions, AssetFileActionsView::Form::icons, content);
            files->setObjectName(QStringLiteral("asset.viewer.rail.files"));
            row->addWidget(files);
            // Makes an icon button whose help text is also its spoken name. It is filed in
            // m_railButtons but not in m_railPriceKeys, which keeps refreshRailLabels from giving
            // it a title.
            const auto addSmallButton = [&](const QString &name, const char *symbol, const char *help, std::function<void()> run) {
                auto *button = new TessaryButton(ButtonKind::compactIcon, content);
                button->setObjectName(QStringLiteral("asset.viewer.rail.") + name);
                button->setIcon(symbolIcon(QString::fromLatin1(symbol), primaryColor(scheme)));
                button->setToolTip(text(help));
                button->setAccessibleName(text(help));
                button->setFocusPolicy(Qt::TabFocus);
                connect(button, &QPushButton::clicked, this, std::move(run));
                row->addWidget(button);
                m_railButtons[name] = button;
                return button;
            };
            addSmallButton(QStringLiteral("quickLook"), "eye", "Preview", [this] { quickLook(); });
            // Left out entirely when the service is missing, unlike the other buttons, which stay
            // and do nothing.
            if (m_services.showDetails)
                addSmallButton(QStringLiteral("details"), "info.circle", "Details", [this, asset] { m_services.showDetails(asset, window()); });
            // Starts with an empty star; refreshRailLabels fills and colours it when the rail is
            // finished.
            TessaryButton *favorite = addSmallButton(QStringLiteral("favorite"), "star", "Favorite", [this, asset] {
                if (m_services.toggleFavorite)
                    m_services.toggleFavorite(asset);
            });
            favorite->setEnabled(railFavoriteEnabled(m_options.fromChat, saved));
            row->addStretch(1);
            layout->addLayout(row);
            break;
        }
        case RailChild::removal: {
            // One of three: a disabled Delete that explains itself in its tooltip, a working
            // Delete, or Hide. The last two both run removeCurrent, which picks its undo title
            // from supportsDeleteMedia and not from the button pressed.
            const RailRemoval removal = railRemoval(m_options.fromChat, saved, deletes);
            TessaryButton *button = nullptr;
            switch (removal) {
            case RailRemoval::deleteDisabled:
                button = addRailButton(layout, QStringLiteral("delete"), "Delete", "trash",
                    "Only pieces saved in My work can be deleted", nullptr, {});
                button->setEnabled(false);
                break;
            case RailRemoval::remove:
                addRailButton(layout, QStringLiteral("delete"), "Delete", "trash",
                    "Deleted for good in 6 seconds; Ctrl+Z before that brings it back", nullptr, [this] { removeCurrent(); });
                break;
            case RailRemoval::hide:
                addRailButton(layout, QStringLiteral("hide"), "Hide from My work", "eye.slash",
                    "Takes it off this list on this computer; Ctrl+Z brings it back", nullptr, [this] { removeCurrent(); });
                break;
            }
            break;
        }
        case RailChild::report:
            // remoteID is read without a test, so railChildren must list Report only for a piece
            // that has one; inputs.saved tells it so.
            addRailButton(layout, QStringLiteral("report"), "Report…", "flag", "Tell Vemaris this piece breaks the rules",
                nullptr, [this, id = *asset.remoteID] {
                    if (m_services.report)
                        m_services.report(ReportTarget{ReportTarget::Kind::media, id});
                });
            break;
        case RailChild::prompt: {
            layout->addSpacing(4);
            layout->addWidget(makeDivider(content));
            layout->addSpacing(4);
            QLabel *heading = railText(text("Prompt"), 11, QFont::DemiBold, content);
            heading->setStyleSheet(textColorRule(secondaryColor(scheme)));
            layout->addWidget(heading);
            QLabel *prompt = railText(asset.prompt, 12, QFont::Normal, content);
            prompt->setObjectName(QStringLiteral("asset.viewer.rail.prompt"));
            prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(prompt);
            break;
        }
        case RailChild::date: {
            const QString language = m_services.language ? m_services.language() : QStringLiteral("en");
            QLabel *date = railText(localeformat::abbreviatedDateShortTime(asset.createdAt, language),
                11, QFont::Normal, content);
            date->setObjectName(QStringLiteral("asset.viewer.rail.date"));
            date->setStyleSheet(textColorRule(secondaryColor(scheme)));
            date->setContentsMargins(0, 4, 0, 0);
            layout->addWidget(date);
            break;
        }
        }
    }
    layout->addStretch(1);
    // Comes last because the titled buttons have no text until it runs.
    refreshRailLabels();
}

// Writes titles, prices and the star onto the buttons in place. loadPrices calls it for each
// price, so a rail in use is not torn down just because a price came in.
void AssetViewer::refreshRailLabels()
{
    for (const auto &[name, button] : m_railButtons) {
        if (!button)
            continue;
        const auto key = m_railPriceKeys.find(name);
        if (key == m_railPriceKeys.end())
            continue;
        const QString title = button->property("railTitle").toString();
        const QString price = priceText(key->second);
        // For example "Animate" alone while its price is unknown, and "Animate  ·  " followed by
        // the price once it is stored.
        button->setText(price.isEmpty() ? title : title + QStringLiteral("  ·  ") + price);
    }
    // The star is read from the service each time and not remembered here, so it follows a change
    // made elsewhere as soon as the rail is rebuilt.
    if (TessaryButton *favorite = railButton(QStringLiteral("favorite")); favorite && m_state.current()) {
        const bool on = m_services.isFavorite && m_services.isFavorite(*m_state.current());
        favorite->setIcon(symbolIcon(on ? QStringLiteral("star.fill") : QStringLiteral("star"),
            on ? namedColor(NamedColor::systemYellow, currentColorScheme()) : primaryColor(currentColorScheme())));
        favorite->setSelected(on);
        favorite->setToolTip(on ? text("Favorite ★") : text("Favorite"));
        favorite->setAccessibleName(favorite->toolTip());
    }
}

// Starts the price questions for the shown piece, or stops them when there is none. It is called
// when the piece changes, not when the rail is merely rebuilt.
void AssetViewer::startPrices()
{
    if (!m_state.current()) {
        m_priceTask.cancel();
        return;
    }
    const GeneratedAsset asset = *m_state.current();
    m_priceTask.start(asset.id, [this, asset](CancellationToken token) { return loadPrices(asset, token); });
}

// Fetches the standard image and video prices, then, after a pause, the upscale quote. The
// parameters are taken by value so that they live in the coroutine's frame across its suspensions.
// The viewer may be destroyed during any co_await, so self is tested before it is used again.
QCoro::Task<> AssetViewer::loadPrices(GeneratedAsset asset, CancellationToken token)
{
    const QPointer<AssetViewer> self(this);
    // Keeps one price and relabels the rail. A missing, infinite or not-a-number price removes the
    // entry, so the button goes back to its bare title instead of showing an old or senseless
    // figure.
    const auto store = [self](const char *key, const std::optional<double> &price) {
        if (!self)
            return;
        if (price && std::isfinite(*price))
            self->m_prices[QString::fromLatin1(key)] = *price;
        else
            self->m_prices.erase(QString::fromLatin1(key));
        self->refreshRailLabels();
    };
    // Only pictures have buttons with a standard price: Variations and Edit use the image price,
    // Animate the video price.
    if (asset.kind == MediaKind::image && m_services.previewPrice) {
        for (const auto &[kind, key] : {std::pair{CreationKind::image, viewerprices::kImage}, std::pair{CreationKind::video, viewerprices::kVideo}}) {
            if (!self || token.isCancelled())
                co_return;
            // These prices do not depend on the piece, so one already held is not asked for again;
            // stepping to the next picture goes straight on to the pause.
            if (self->m_prices.contains(QString::fromLatin1(key)))
                continue;
            std::optional<double> price;
            try {
                auto asking = self->m_services.previewPrice(kind);
                price = co_await asking;
            } catch (...) {
                price.reset();
            }
            store(key, price);
        }
    }
    if (!self)
        co_return;
    // Without a sleeper the quote is asked for at once.
    if (self->m_services.sleeper) {
        auto waiting = self->m_services.sleeper->sleepFor(kQuoteDelay, token);
        co_await waiting;
    }
    // Reached after the pause, when the person may have moved on or closed the viewer; a quote is
    // asked for only if this piece is still wanted.
    if (!self || token.isCancelled() || !self->m_services.upscaleRequest || !self->m_services.quoteUpscale)
        co_return;
    const std::optional<UpscaleRequest> request = self->m_services.upscaleRequest(asset);
    if (!request)
        co_return;
    std::optional<double> quote;
    try {
        auto quoting = self->m_services.quoteUpscale(*request);
        quote = co_await quoting;
    } catch (...) {
        quote.reset();
    }
    // The quote belongs to this piece alone. Stored after a cancel, it would appear on the next
    // piece's Upscale button, whose old price shownChanged has just erased.
    if (token.isCancelled())
        co_return;
    store(viewerprices::kUpscale, quote);
}

// Brings the shown piece to the middle of the strip, as far as the list's ends allow. Nothing
// happens when no piece is shown or the strip has no row for it.
void AssetViewer::scrollStripToCurrent(bool animated)
{
    Q_UNUSED(animated);
    const std::optional<int> row = m_stripModel->rowOf(m_state.current() ? std::optional(m_state.current()->id) : std::nullopt);
    if (row) {
        // The keyboard's thumbnail is the shown piece's until the arrows move it.
        m_strip->setCurrentIndex(m_stripModel->index(*row));
        m_strip->scrollTo(m_stripModel->index(*row), QAbstractItemView::PositionAtCenter);
    }
}

void AssetViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Also covers a viewer shown without present(), whose keys would otherwise not work until
    // something in it was clicked or tabbed to.
    setFocus(Qt::OtherFocusReason);
    // Once laid out, the strip can centre the piece.
    QTimer::singleShot(0, this, [self = QPointer<AssetViewer>(this)] {
        if (self)
            self->scrollStripToCurrent(false);
    });
}

void AssetViewer::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The viewer doesn't fill its background by itself, so without this the screen it covers would
    // show through.
    painter.fillRect(rect(), namedColor(NamedColor::appBackground, currentColorScheme()));
}

void AssetViewer::changeEvent(QEvent *event)
{
    // Titles, tooltips and dates are translated when they are set, so a change of language sets
    // the bar again and rebuilds the rail; the preview and the known prices are kept.
    if (event->type() == QEvent::LanguageChange) {
        refreshBar();
        rebuildRail();
    }
    QWidget::changeEvent(event);
}

} // namespace tessary
