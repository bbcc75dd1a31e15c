/*
 * Builds the studio page and keeps it in step with the model: toolbar, hero tiles, grid, docked
 * composer and failure banner. Model and library signals queue `refresh`, which fills the texts
 * and ends in `rebuildGallery`; that replaces the tiles only when the pieces or the rendering
 * state change. `layoutGrid` then makes, places and drops grid tiles for the rows in view, and
 * runs again on scrolling and on a change of the grid's size. A click on a tile goes through
 * `open`, which selects the piece and hands it to the page's callback.
 */
#include "Tessary/create/studio/StudioView.h"

#include "Tessary/create/studio/ComposerControls.h"
#include "Tessary/create/studio/ComposerRules.h"
#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/StudioFilmEngine.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipPoster.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/DotPixmap.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kHeroHeight = 480;
// This height and the spacing below must match the row measures in StudioRules.cpp: the grid's
// height and window are computed with those, the tiles' places with these. If they differ, tiles
// run past the grid or are missing from rows in view.
constexpr int kGridTileHeight = 220;
constexpr int kSpacing = 10;
constexpr qreal kTileRadius = 22;

// The empty tile's gradient: three palettes, each two colours across the tile.
std::pair<QColor, QColor> paletteColors(PlaceholderArtwork art)
{
    switch (art) {
    case PlaceholderArtwork::sky:
        return {QColor(0x5B, 0x8D, 0xEF), QColor(0x9F, 0xC5, 0xF8)};
    case PlaceholderArtwork::coral:
        return {QColor(0xF2, 0x6B, 0x5B), QColor(0xF7, 0xB2, 0x7A)};
    case PlaceholderArtwork::mint:
        return {QColor(0x3F, 0xB6, 0x9B), QColor(0xA8, 0xE6, 0xCF)};
    }
    return {QColor(Qt::gray), QColor(Qt::lightGray)};
}

// `dim` darkens both colours: 0 leaves them alone, 0.3 becomes a factor of 130, which divides
// their brightness by 1.3.
void paintPlaceholderArt(QPainter &painter, const QRectF &rect, PlaceholderArtwork art, qreal dim = 0)
{
    auto [from, to] = paletteColors(art);
    if (dim > 0) {
        from = from.darker(int(100 + dim * 100));
        to = to.darker(int(100 + dim * 100));
    }
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(rect, gradient);
}

QLabel *textLabel(const QString &text, qreal px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    return label;
}

} // namespace

// --- GalleryFrame

// The layer over a tile's picture (and over its playing clip): it draws what the frame asks and lets the pointer
// through to the frame.
class GalleryFrameOverlay final : public QWidget {
public:
    explicit GalleryFrameOverlay(GalleryFrame *frame)
        : QWidget(frame)
        , m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without this the layer could be filled before painting and cover the picture or clip
        // beneath it.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_frame->paintOverlay(painter);
    }

private:
    // The frame is this widget's parent and deletes it, so the plain pointer holds for the
    // overlay's whole life.
    GalleryFrame *m_frame;
};

// The tile keeps its own copy of the piece and takes title, subtitle and URLs from it once, here.
// A later change to the piece shows only when `rebuildGallery` or `layoutGrid` makes a new tile.
// The argument is moved from, so the body reads `m_asset`.
GalleryFrame::GalleryFrame(std::optional<GeneratedAsset> asset, PlaceholderArtwork placeholder, const StudioTexts &texts,
    QWidget *parent, StyleLoopPlayer::MakeEngine makeLoopEngine)
    : QAbstractButton(parent)
    , m_asset(std::move(asset))
    , m_placeholder(placeholder)
    , m_makeLoopEngine(std::move(makeLoopEngine))
{
    setObjectName(QStringLiteral("GalleryFrame"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (m_asset) {
        m_title = m_asset->title;
        m_subtitle = m_asset->providerName;
        // Pictures and posters through the pipeline at a bounded size, off the main thread.
        if (const std::optional<QUrl> preview = m_asset->previewURL(); preview && studioFileKind(*preview) != StudioFileKind::sound)
            m_pictureURL = preview;
        // Only videos get a clip URL, the local file before the remote source. Without one the
        // tile has neither a play badge nor playback under the pointer.
        if (m_asset->kind == MediaKind::video)
            m_clipURL = m_asset->localURL ? m_asset->localURL : m_asset->sourceURL;
    } else {
        m_title = texts(placeholderTitle(placeholder));
        m_subtitle = texts(QStringLiteral("Visual direction"));
    }
    setText(m_title);
    // Has to exist before the first resize or pointer event, since both handlers use it without a
    // check.
    m_overlay = new GalleryFrameOverlay(this);
    setAccessibleName(m_asset ? spokenName(*m_asset) : m_title);
    setAccessibleDescription(m_subtitle);
}

void GalleryFrame::setMarked(bool marked)
{
    // Every gallery refresh sets the mark on each tile, so an unchanged one costs no repaint.
    if (marked != m_marked) {
        m_marked = marked;
        update();
    }
}

void GalleryFrame::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setPointed(true);
}

void GalleryFrame::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setPointed(false);
}

// The player exists only while the pointer is over a tile with a clip. The `m_loop` tests let this
// be called twice with the same value without making a second player or tearing one down twice.
void GalleryFrame::setPointed(bool pointed)
{
    m_pointed = pointed;
    if (pointed && m_clipURL && !m_loop) {
        // Under the caption layer, clipped to the tile's corners; the poster shows until its first frame.
        m_loop = new StyleLoopPlayer(*m_clipURL, true, this, m_makeLoopEngine);
        // Clicks have to reach the tile under the player, which is what opens the piece.
        m_loop->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_loop->setGeometry(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        // The clip path in `paintEvent` rounds only what the tile itself paints; a child widget
        // needs its own mask to get the same corners.
        m_loop->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        m_loop->show();
        // A new child is stacked above its siblings, so the caption layer would otherwise lie
        // under the clip.
        m_overlay->raise();
    } else if (!pointed && m_loop) {
        // The player is torn down and hidden now because `deleteLater` leaves the object alive
        // until control returns to the event loop.
        m_loop->tearDown();
        m_loop->hide();
        m_loop->deleteLater();
        m_loop = nullptr;
    }
    // Whether `paintEvent` draws the play badge depends on `m_loop`, which either branch may have
    // changed.
    update();
    m_overlay->update();
}

void GalleryFrame::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_overlay->setGeometry(rect());
    if (m_loop) {
        m_loop->setGeometry(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        // The mask is a fixed region in pixels, so it is made again for the new size; the old one
        // would cut off a grown tile or leave a shrunk one with square corners.
        m_loop->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void GalleryFrame::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // Loading waits until the tile is first shown and is skipped once a picture is held. A load
    // cancelled by hiding starts again here at the next show.
    if (!m_pictureURL || !m_image.isNull())
        return;
    m_load.start(*m_pictureURL, 720, [this](std::optional<QImage> image) {
        // A picture that cannot be had leaves the art; the tile stays selectable.
        if (image && !image->isNull()) {
            m_image = *image;
            update();
        }
    });
}

void GalleryFrame::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    m_load.cancel();
    // A tile can be hidden with the pointer still over it, for instance when it scrolls out of the
    // grid's window; its clip must not play on.
    if (m_loop)
        setPointed(false);
}

void GalleryFrame::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    // Set before anything is drawn, so that the card colour, the picture and the art all get the
    // rounded corners.
    painter.setClipPath(shape);
    painter.fillRect(rect(), namedColor(NamedColor::appCard, scheme));
    // A loaded picture wins. An empty tile shows its own palette; a piece whose picture is still
    // loading or cannot be had shows a darker one picked from its id, so it keeps the same colours
    // each time the tile is made.
    if (!m_image.isNull()) {
        drawPicture(painter, rect(), QPixmap::fromImage(m_image), ImageContentMode::fill);
    } else if (!m_asset) {
        paintPlaceholderArt(painter, rect(), m_placeholder);
    } else {
        paintPlaceholderArt(painter, rect(), placeholderForID(m_asset->id), 0.3);
    }
    if (m_clipURL && !m_loop)
        drawPlayBadge(painter, QPointF(width() / 2.0, height() / 2.0));
}

// Runs with the overlay's painter. `resizeEvent` gives the overlay the frame's whole rectangle, so
// the frame's coordinates apply here unchanged.
void GalleryFrame::paintOverlay(QPainter &painter) const
{
    const ColorScheme scheme = colorSchemeOf(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    painter.setClipPath(shape);
    // The shade starts transparent at half height and reaches an alpha of 112 of 255 at the
    // bottom. Above the middle the gradient keeps its first colour, so the upper half of the
    // picture is untouched.
    QLinearGradient shade(QPointF(0, height() / 2.0), QPointF(0, height()));
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.44 * 255)));
    painter.fillRect(rect(), shade);
    const int inset = 14;
    const QFont titleFont = uiFont(12, QFont::Medium);
    const QFont subtitleFont = uiFont(10);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // The badge takes its 31 px and an 8 px gap from the text. A tile 240 px wide leaves 240 - 28
    // - 39 = 173 px with the badge and 212 px without; a very narrow tile gets 0, not a negative
    // width.
    const int badge = showsBadge() ? 31 + 8 : 0;
    const int room = std::max(0, width() - 2 * inset - badge);
    // The captions are placed from the bottom up: the subtitle, a 2 px gap, then the title.
    const int bottom = height() - inset;
    painter.setPen(Qt::white);
    painter.setFont(subtitleFont);
    painter.setOpacity(0.72);
    painter.drawText(QRect(inset, bottom - subtitleMetrics.height(), room, subtitleMetrics.height()), int(Qt::AlignLeft | Qt::AlignVCenter),
        subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, room));
    // The subtitle's opacity would otherwise carry over to the title and the badge.
    painter.setOpacity(1);
    painter.setFont(titleFont);
    painter.drawText(QRect(inset, bottom - subtitleMetrics.height() - 2 - titleMetrics.height(), room, titleMetrics.height()),
        int(Qt::AlignLeft | Qt::AlignVCenter), titleMetrics.elidedText(m_title, Qt::ElideRight, room));
    if (showsBadge()) {
        // The 9 px taken off each side below leave a 13 px symbol in the 31 px box.
        const QRectF box(width() - inset - 31, bottom - 31, 31, 31);
        QPainterPath back;
        back.addRoundedRect(box, 9, 9);
        painter.fillPath(back, QColor(0, 0, 0, int(0.32 * 255)));
        symbolIcon(QStringLiteral("arrow.up.left.and.arrow.down.right"), QColor(Qt::white))
            .paint(&painter, box.adjusted(9, 9, -9, -9).toRect());
    }
    // Hero tiles take the keyboard and show their ring here. Grid tiles are made with
    // `Qt::NoFocus`, so for them the ring is left to the grid.
    if (hasFocus()) {
        painter.setClipping(false);
        painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 2));
        // Moved in by half the pen's width, so that the whole 2 px line stays inside the tile.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kTileRadius - 1, kTileRadius - 1);
    }
}

// --- RenderingGalleryFrame

RenderingGalleryFrame::RenderingGalleryFrame(const StudioTexts &texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
{
    setObjectName(QStringLiteral("RenderingGalleryFrame"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // The 15 px radius is half the fixed 30 px height, which rounds the ends fully; the two
    // numbers have to change together.
    const auto capsule = [](QWidget *widget) {
        widget->setAttribute(Qt::WA_StyledBackground);
        widget->setStyleSheet(QStringLiteral("background: rgba(0,0,0,87); color: white; border-radius: 15px; padding: 0 11px;"));
        widget->setFixedHeight(30);
    };
    m_kind = textLabel(QString(), 11, QFont::DemiBold, this);
    capsule(m_kind);
    top->addWidget(m_kind);
    top->addStretch(1);
    auto *stop = new QToolButton(this);
    stop->setObjectName(QStringLiteral("RenderingGalleryFrame.stop"));
    stop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    stop->setIcon(symbolIcon(QStringLiteral("xmark"), QColor(Qt::white)));
    stop->setFont(uiFont(11, QFont::Medium));
    stop->setText(texts(QStringLiteral("Stop waiting (it still finishes)")));
    stop->setToolTip(texts(QStringLiteral("Stop checking for the result. The provider may continue creating it.")));
    capsule(stop);
    // The frame only reports the click; `rebuildGallery` connects the signal to the runs.
    connect(stop, &QToolButton::clicked, this, &RenderingGalleryFrame::stopRequested);
    m_stop = stop;
    top->addWidget(stop);
    column->addLayout(top);
    column->addStretch(1);
    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(3);
    m_message = textLabel(QString(), 15, QFont::Medium, this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: white;"));
    bottom->addWidget(m_message);
    m_provider = textLabel(QString(), 11, QFont::Medium, this);
    m_provider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,158);"));
    bottom->addWidget(m_provider);
    column->addLayout(bottom);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("RenderingGalleryFrame.progress"));
    m_progress->setAccessibleName(texts(QStringLiteral("Estimated progress")));
    // The bar counts in thousandths, and `showRun` scales its 0 to 1 progress to match.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    column->addSpacing(16);
    column->addWidget(m_progress);
}

// Updates the texts and the bar in place, so it can be called at every refresh of a run without
// making the frame anew.
void RenderingGalleryFrame::showRun(CreationKind kind, const QString &providerName, const QString &message,
    std::optional<double> progress)
{
    // The kind's word is translated first and then put in lower case, because it stands inside a
    // sentence.
    const QString title = m_texts(QStringLiteral("Creating %@"))
                              .replace(QLatin1String("%@"), m_texts(composerKindWord(kind)).toLower());
    m_kind->setText(title);
    setAccessibleName(title);
    m_message->setText(message);
    setAccessibleDescription(message);
    m_provider->setText(m_texts(QStringLiteral("Working with %@")).replace(QLatin1String("%@"), providerName));
    // A missing, infinite or not-a-number progress hides the bar. The test has to come before the
    // conversion, as turning NaN into an int is undefined. 0.375 becomes 375, and 1.2 is clamped
    // to 1000.
    const bool known = progress && std::isfinite(*progress);
    m_progress->setVisible(known);
    if (known)
        m_progress->setValue(int(std::clamp(*progress, 0.0, 1.0) * 1000));
}

void RenderingGalleryFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    painter.setClipPath(shape);
    // The darkened art and the shade, which deepens towards the foot, keep the white message
    // readable.
    paintPlaceholderArt(painter, rect(), PlaceholderArtwork::sky, 0.6);
    QLinearGradient shade(QPointF(0, 0), QPointF(0, height()));
    shade.setColorAt(0, QColor(0, 0, 0, int(0.08 * 255)));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.72 * 255)));
    painter.fillRect(rect(), shade);
    // The clip is lifted so that it does not shave the border's outer edge at the corners.
    painter.setClipping(false);
    painter.setPen(QPen(withOpacity(namedColor(NamedColor::appAccent), 0.7), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kTileRadius - 1, kTileRadius - 1);
}

// --- StudioView

StudioView::StudioView(AppModel &model, std::function<void(const GeneratedAsset &)> openAsset, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_openAsset(std::move(openAsset))
{
    setObjectName(QStringLiteral("StudioView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());

    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("StudioView.scroll"));
    // Lets the background that the page paints in its own `paintEvent` show through the scroll
    // area.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(m_content);
    // The bottom margin is only a starting value; each refresh sets it from the composer's state
    // and the draft's references.
    stack->setContentsMargins(28, 20, 28, 132);
    stack->setSpacing(18);
    auto *header = new QHBoxLayout;
    m_headline = textLabel(QString(), 40, QFont::Medium, m_content);
    m_headline->setObjectName(QStringLiteral("StudioView.headline"));
    header->addWidget(m_headline, 0, Qt::AlignBottom);
    header->addStretch(1);
    m_status = textLabel(QString(), 12, QFont::Normal, m_content);
    m_status->setObjectName(QStringLiteral("StudioView.status"));
    m_status->setContentsMargins(0, 0, 0, 5);
    setComposerInk(m_status, namedColor(NamedColor::appMutedText));
    header->addWidget(m_status, 0, Qt::AlignBottom);
    stack->addLayout(header);
    m_filmRow = new StudioFilmEngineRow(model, m_content);
    stack->addWidget(m_filmRow);

    m_hero = new QWidget(m_content);
    m_hero->setFixedHeight(kHeroHeight);
    auto *heroRow = new QHBoxLayout(m_hero);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->setSpacing(kSpacing);
    m_side = new QWidget(m_hero);
    auto *sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(kSpacing);
    // The row holds only the side column for now; `rebuildGallery` puts the large or rendering
    // tile in front of it.
    heroRow->addWidget(m_side);
    stack->addWidget(m_hero);
    // The grid places its tiles itself (layoutGrid): it makes only those in view past a few hundred.
    m_grid = new TileGrid(m_content);
    m_grid->setObjectName(QStringLiteral("StudioView.grid"));
    m_grid->setAccessibleName(text(QStringLiteral("Gallery")));
    m_grid->hide();
    {
        // The callbacks may be asked for any index, so this returns null outside the list and each
        // of them then has an empty answer.
        const auto assetAt = [this](int index) -> const GeneratedAsset * {
            return index >= 0 && std::size_t(index) < m_gridAssets.size() ? &m_gridAssets[std::size_t(index)] : nullptr;
        };
        TileGrid::Source source;
        source.count = [this] { return int(m_gridAssets.size()); };
        source.key = [assetAt](int index) { return assetAt(index) ? assetAt(index)->id.toString() : QString(); };
        source.name = [assetAt](int index) { return assetAt(index) ? spokenName(*assetAt(index)) : QString(); };
        source.description = [assetAt](int index) { return assetAt(index) ? assetAt(index)->providerName : QString(); };
        source.rect = [this](int index) { return gridTileRect(std::size_t(index)); };
        // A piece outside the window has no tile, so null is an ordinary answer here, while its
        // key, name and rectangle can still be given.
        source.tile = [this](int index) -> QWidget * {
            const auto found = m_gridTiles.find(std::size_t(index));
            return found == m_gridTiles.end() ? nullptr : found->second;
        };
        source.selected = [this, assetAt](int index) {
            return m_model && assetAt(index) && m_model->library().selectedAssetID() == assetAt(index)->id;
        };
        source.open = [this, assetAt](int index) {
            if (const GeneratedAsset *asset = assetAt(index))
                open(*asset);
        };
        source.ringRadius = kTileRadius;
        m_grid->setSource(std::move(source));
    }
    stack->addWidget(m_grid);
    stack->addStretch(1);
    m_scroll->setWidget(m_content);
    // Scrolling changes which rows are in view, and with that which tiles have to exist.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutGrid(); });
    m_grid->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    // The composer docked at the foot, over the gallery's end.
    m_dock = new QWidget(this);
    m_dock->setObjectName(QStringLiteral("StudioView.dock"));
    auto *dockRow = new QHBoxLayout(m_dock);
    dockRow->setContentsMargins(28, 12, 28, 22);
    m_composer = new ComposerView(model, m_dock);
    dockRow->addWidget(m_composer);
    column->addWidget(m_dock);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("StudioView.banner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    // The dot in the object name is escaped because a style sheet would otherwise read it as the
    // start of a class selector. Naming the widget keeps the background off the label and icon
    // inside it.
    m_banner->setStyleSheet(QStringLiteral("QWidget#StudioView\\.banner { background: %1; border-radius: 19px; }")
                                .arg(withOpacity(namedColor(NamedColor::appCoral), 0.95).name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 0, 14, 0);
    bannerRow->setSpacing(8);
    auto *mark = new QLabel(m_banner);
    mark->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), QColor(Qt::white)).pixmap(13, 13));
    bannerRow->addWidget(mark);
    m_bannerText = textLabel(QString(), 12, QFont::Medium, m_banner);
    m_bannerText->setObjectName(QStringLiteral("StudioView.banner.text"));
    m_bannerText->setStyleSheet(QStringLiteral("color: white;"));
    bannerRow->addWidget(m_bannerText);
    // The banner is in no layout, so `placeBanner` has to set its geometry whenever it appears or
    // the page changes size.
    m_banner->setMinimumHeight(38);
    m_banner->hide();

    const auto later = [this] { scheduleRefresh(); };
    connect(&model, &AppModel::generationChanged, this, later);
    connect(&model, &AppModel::providersChanged, this, later);
    connect(&model, &AppModel::connectionStatusChanged, this, later);
    connect(&model, &AppModel::configurationChanged, this, later);
    connect(&model.library(), &LibraryState::changed, this, later);
    // Fills the labels, which were made empty, before the page is first seen.
    refresh();
}

QString StudioView::text(const QString &key) const
{
    // Once the model is gone the key itself is returned, and the keys are readable English.
    return m_model ? m_model->localized(key) : key;
}

StudioTexts StudioView::texts() const
{
    return modelTexts(m_model);
}

QWidget *StudioView::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StudioView.toolbar"));
    bar->setFixedHeight(92);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(28, 40, 28, 0);
    row->setSpacing(16);
    auto *titlePart = new QHBoxLayout;
    titlePart->setSpacing(8);
    titlePart->addWidget(textLabel(text(QStringLiteral("Untitled project")), 13, QFont::Medium, bar));
    m_stateWord = textLabel(QString(), 11, QFont::Normal, bar);
    m_stateWord->setObjectName(QStringLiteral("StudioView.stateWord"));
    setComposerInk(m_stateWord, namedColor(NamedColor::appMutedText));
    titlePart->addWidget(m_stateWord);
    titlePart->addStretch(1);
    // The title part and the service part both have a stretch of 1, which keeps the kind buttons
    // near the middle of the bar.
    row->addLayout(titlePart, 1);

    auto *kinds = new QWidget(bar);
    kinds->setObjectName(QStringLiteral("StudioView.kinds"));
    kinds->setAttribute(Qt::WA_StyledBackground);
    kinds->setStyleSheet(QStringLiteral("QWidget#StudioView\\.kinds { background: %1; border-radius: 12px; }")
                             .arg(withOpacity(primaryColor(colorSchemeOf(this)), 0.045).name(QColor::HexArgb)));
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(3, 3, 3, 3);
    kindRow->setSpacing(3);
    if (m_model) {
        for (const CreationKind kind : m_model->configuration().ui.enabledCreationKinds) {
            auto *button = new QToolButton(kinds);
            button->setObjectName(QStringLiteral("StudioView.kind.") + rawValue(kind));
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setFont(uiFont(12, QFont::Medium));
            button->setText(text(composerKindWord(kind)));
            button->setAccessibleName(text(composerKindWord(kind)));
            button->setFixedHeight(31);
            // `refresh` reads this property back to find the button that matches the draft's kind.
            button->setProperty("kind", int(kind));
            connect(button, &QToolButton::clicked, this, [this, kind] {
                if (GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr)
                    runs->selectCreationKind(kind);
                // The click has already toggled the button. The refresh sets every check from the
                // draft again, so a click on the kind already chosen does not leave it unchecked.
                scheduleRefresh();
            });
            kindRow->addWidget(button);
            m_kinds.append(button);
        }
    }
    row->addWidget(kinds, 0, Qt::AlignVCenter);

    auto *servicePart = new QHBoxLayout;
    servicePart->setSpacing(3);
    servicePart->addStretch(1);
    auto *pill = new QToolButton(bar);
    pill->setObjectName(QStringLiteral("StudioView.provider"));
    pill->setAutoRaise(true);
    pill->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pill->setFont(uiFont(12, QFont::Medium));
    pill->setFixedHeight(34);
    connect(pill, &QToolButton::clicked, this, [this] {
        if (ShellRequests *shell = m_model ? ShellRequests::of(*m_model) : nullptr)
            shell->setShowingProviderManager(true);
    });
    m_pill = pill;
    servicePart->addWidget(pill);
    auto *settings = new QToolButton(bar);
    settings->setObjectName(QStringLiteral("StudioView.settings"));
    settings->setAutoRaise(true);
    settings->setIcon(symbolIcon(QStringLiteral("slider.horizontal.3")));
    settings->setIconSize(QSize(16, 16));
    settings->setFixedSize(34, 34);
    settings->setToolTip(text(QStringLiteral("Generation settings")));
    settings->setAccessibleName(text(QStringLiteral("Generation settings")));
    connect(settings, &QToolButton::clicked, this, [this] {
        if (ShellRequests *shell = m_model ? ShellRequests::of(*m_model) : nullptr)
            shell->setShowingGenerationSettings(true);
    });
    m_settings = settings;
    servicePart->addWidget(settings);
    row->addLayout(servicePart, 1);
    return bar;
}

void StudioView::scheduleRefresh()
{
    m_queuedRefresh.schedule();
}

void StudioView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Brings the page up to date when it appears, including the stored collapsed state of the
    // composer, which none of the signals connected in the constructor is named for.
    refresh();
}

void StudioView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Until the hero has a width, the page's own is used less the 28 px margins on both sides. A
    // hero of 990 px gives the side column 356.
    if (m_side)
        m_side->setFixedWidth(studioSideWidth(m_hero->width() > 0 ? m_hero->width() : width() - 56));
    placeBanner();
}

bool StudioView::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's width settles after its layout pass: the tiles follow it.
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, [this] { layoutGrid(); });
    // The filter only watches: the event still goes on to the grid.
    return QWidget::eventFilter(watched, event);
}

void StudioView::setLoopEngine(StyleLoopPlayer::MakeEngine makeEngine)
{
    m_makeLoopEngine = std::move(makeEngine);
    // Tiles take the engine factory when they are made, so they all have to be replaced. A
    // signature always starts with "r" or "-", so an empty one never matches and forces that.
    m_gallerySignature.clear();
    refresh();
}

void StudioView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appBackground, colorSchemeOf(this)));
}

void StudioView::placeBanner()
{
    // `isVisible` is also false while the page itself is hidden; the refresh in `showEvent` places
    // the banner then.
    if (!m_banner || !m_banner->isVisible())
        return;
    m_banner->adjustSize();
    // The banner takes its preferred width up to the page's less 56 px, and that limit never drops
    // under 120: a 600 px page allows 544, a 150 px page allows 120.
    const int bannerWidth = std::min(m_banner->sizeHint().width(), std::max(120, width() - 56));
    m_banner->setGeometry((width() - bannerWidth) / 2, 78, bannerWidth, std::max(38, m_banner->sizeHint().height()));
    m_banner->raise();
}

void StudioView::refresh()
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    GenerationRuns *runs = GenerationRuns::of(model);
    // The page's own run only: the storyboard's work is not shown here as this page's.
    const GenerationState state
        = model.generationStateIsOfPage(model.draft().kind) ? model.generationState() : GenerationState::idle();
    // Without runs there is no provider to name, and the pieces come straight from the library.
    const MCPProvider *provider = runs ? runs->selectedProvider() : nullptr;
    const QString providerName = provider ? provider->name : QString();
    const std::vector<GeneratedAsset> assets = runs ? runs->libraryAssets() : model.library().assets();
    m_stateWord->setText(text(studioStateWord(state)));
    m_status->setText(studioStatusLine(state, assets.empty(), providerName, texts()));
    m_headline->setText(model.localized(model.configuration().ui.headline(model.draft().kind)));
    for (QAbstractButton *button : std::as_const(m_kinds)) {
        const bool selected = button->property("kind").toInt() == int(model.draft().kind);
        button->setChecked(selected);
        button->setAccessibleDescription(selected ? text(QStringLiteral("Selected")) : QString());
    }
    const bool connected = runs && runs->isSelectedProviderConnected();
    const QPixmap dot
        = dotPixmap(7, namedColor(connected ? NamedColor::systemGreen : NamedColor::appCoral), devicePixelRatioF());
    // `buildToolbar` makes the pill as a QToolButton, which this cast relies on.
    static_cast<QToolButton *>(m_pill)->setIcon(QIcon(dot));
    m_pill->setText(providerName);

    const bool banner = studioShowsBanner(state);
    m_bannerText->setText(banner ? state.text : QString());
    // The text is set and the banner shown before it is placed, because `placeBanner` measures the
    // text and skips a hidden banner.
    m_banner->setVisible(banner);
    placeBanner();

    bool collapsed = false;
    // Without stored defaults the composer counts as expanded.
    if (const auto &defaults = model.environment().defaults)
        collapsed = defaults->boolean(QString::fromLatin1(kComposerCollapsedKey), false);
    if (auto *stack = qobject_cast<QVBoxLayout *>(m_content->layout()))
        stack->setContentsMargins(28, 20, 28, studioBottomPadding(collapsed, !model.draft().references.empty()));
    m_dock->layout()->setContentsMargins(28, collapsed ? 8 : 12, 28, collapsed ? 12 : 22);
    rebuildGallery();
}

// Uses the model without a check, because `refresh` has already made one before calling this.
void StudioView::rebuildGallery()
{
    AppModel &model = *m_model;
    GenerationRuns *runs = GenerationRuns::of(model);
    // The page's own run only: the storyboard's work is not shown here as this page's.
    const GenerationState state
        = model.generationStateIsOfPage(model.draft().kind) ? model.generationState() : GenerationState::idle();
    const std::vector<GeneratedAsset> assets = runs ? runs->libraryAssets() : model.library().assets();
    const StudioHero hero = studioHero(assets, state.isBusy());
    const std::optional<QUuid> selected = model.library().selectedAssetID();
    // The signature covers the rendering state and each piece's id, title and preview, in order.
    // Selection and progress are left out and handled further down, so that a click or a progress
    // step does not throw away loaded pictures and playing clips.
    QStringList parts{hero.rendering ? QStringLiteral("r") : QStringLiteral("-")};
    for (const GeneratedAsset &asset : assets)
        parts << asset.id.toString() + asset.title + asset.previewURL().value_or(QUrl()).toString();
    const QString signature = parts.join(u'|');
    if (signature != m_gallerySignature) {
        m_gallerySignature = signature;
        auto *heroRow = static_cast<QHBoxLayout *>(m_hero->layout());
        auto *sideColumn = static_cast<QVBoxLayout *>(m_side->layout());
        // Deleting the tiles also takes them out of their layouts, so the new ones can be put in
        // at fixed places.
        qDeleteAll(m_heroFrames);
        m_heroFrames.clear();
        delete m_rendering;
        m_rendering = nullptr;
        // Grid tiles are kept by index, and in a changed list the same index can mean another
        // piece, so none is carried over.
        for (const auto &[index, tile] : m_gridTiles)
            delete tile;
        m_gridTiles.clear();
        m_gridFrames.clear();
        const QPointer<StudioView> self(this);
        const auto frame = [&](const std::optional<GeneratedAsset> &asset, PlaceholderArtwork art, QWidget *parent) {
            auto *made = new GalleryFrame(asset, art, texts(), parent, m_makeLoopEngine);
            // The tile's piece is copied into the handler. A click therefore opens the piece the
            // tile was made for, and on an empty tile passes no piece, which clears the selection.
            connect(made, &QAbstractButton::clicked, this, [self, asset] {
                if (self)
                    self->open(asset);
            });
            return made;
        };
        if (hero.rendering) {
            m_rendering = new RenderingGalleryFrame(texts(), m_hero);
            connect(m_rendering, &RenderingGalleryFrame::stopRequested, this, [self] {
                if (self && self->m_model) {
                    if (GenerationRuns *runs = GenerationRuns::of(*self->m_model))
                        runs->stopWaiting();
                }
            });
            // Goes in front of the side column with all the stretch, so it takes the width that
            // the fixed column leaves.
            heroRow->insertWidget(0, m_rendering, 1);
        } else {
            GalleryFrame *large = frame(hero.large, PlaceholderArtwork::sky, m_hero);
            heroRow->insertWidget(0, large, 1);
            m_heroFrames.append(large);
        }
        GalleryFrame *first = frame(hero.side1, PlaceholderArtwork::coral, m_side);
        GalleryFrame *second = frame(hero.side2, PlaceholderArtwork::mint, m_side);
        sideColumn->addWidget(first, 1);
        sideColumn->addWidget(second, 1);
        m_heroFrames.append(first);
        m_heroFrames.append(second);
        // Tab goes through the hero in the order it is drawn, then into the grid.
        QWidget *previous = m_rendering ? static_cast<QWidget *>(m_rendering) : m_heroFrames.front();
        // Idle, this gives large, first side tile, second side tile; while rendering, the chain
        // starts at the rendering tile and goes on to both side tiles.
        for (GalleryFrame *each : std::as_const(m_heroFrames)) {
            if (each != previous)
                QWidget::setTabOrder(previous, each);
            previous = each;
        }
        QWidget::setTabOrder(previous, m_grid);
        m_gridAssets = hero.grid;
        // A laid-out grid has at least one column, so 0 marks the places as unknown:
        // `gridTileRect` gives an empty rectangle until `layoutGrid` has run.
        m_gridColumns = 0;
        m_grid->setVisible(!hero.grid.empty());
    }
    // Outside the signature test, so the message and the progress move on at every refresh while
    // the tile itself stays.
    if (m_rendering && state.isBusy()) {
        const MCPProvider *provider = runs ? runs->selectedProvider() : nullptr;
        m_rendering->showRun(model.draft().kind, provider ? provider->name : QString(), state.text, state.progress);
    }
    const bool empty = assets.empty();
    // The rendering tile takes slot 0 without being in the list, so the side tiles count from 1
    // and an empty one is not marked as the first tile.
    int slot = hero.rendering ? 1 : 0;
    for (GalleryFrame *tile : std::as_const(m_heroFrames))
        tile->setMarked(studioIsSelected(tile->asset(), slot++, selected, empty));
    if (m_side)
        m_side->setFixedWidth(studioSideWidth(m_hero->width() > 0 ? m_hero->width() : width() - 56));
    layoutGrid();
    // `layoutGrid` marks only the tiles it makes, so those it kept get their mark here. The slot
    // number plays no part, since every grid tile holds a piece.
    for (GalleryFrame *tile : std::as_const(m_gridFrames))
        tile->setMarked(studioIsSelected(tile->asset(), 3, selected, empty));
}

void StudioView::layoutGrid()
{
    if (!m_model || !m_grid)
        return;
    // The grid's columns follow its width (each at least 240 px); past a few hundred pieces only the rows in view
    // are made, and the others go as they scroll away.
    const int gridWidth = m_grid->width() > 0 && m_grid->isVisible() ? m_grid->width()
                                                                       : std::max(0, m_scroll->viewport()->width() - 56);
    // A grid that is hidden or has no width yet is measured by the viewport less the 28 px margins
    // on both sides. 1000 px give (1000 + 10) / 250 = 4 columns.
    const int columns = studioGridColumns(gridWidth);
    const int height = studioGridHeight(m_gridAssets.size(), columns);
    // The grid always gets its full height, so the scroll bar covers every piece, made or not.
    // Changing the height resizes the grid and brings `layoutGrid` back through the event filter;
    // the second pass finds the same height and stops there.
    if (m_grid->minimumHeight() != height)
        m_grid->setFixedHeight(height);
    // Turns the scroll position into grid coordinates. With the grid at 700, scrolled to 500 in a
    // view 800 px high, the range is -200 to 600, which the window function clamps to start at 0.
    const int top = m_scroll->verticalScrollBar()->value() - m_grid->y();
    const StudioGridWindow window = studioGridWindow(m_gridAssets.size(), columns, top, top + m_scroll->viewport()->height());
    const bool moved = columns != m_gridColumns || gridWidth != m_gridWidth;
    // Stored before any tile is placed, because `gridTileRect` computes from these members and not
    // from the locals.
    m_gridColumns = columns;
    m_gridWidth = gridWidth;
    // Tiles out of the window go; those in it are made once and placed.
    for (auto made = m_gridTiles.begin(); made != m_gridTiles.end();) {
        if (made->first < window.first || made->first >= window.end) {
            // Hidden at once, since `deleteLater` keeps the tile alive for a while; hiding also
            // cancels its picture load and stops its clip.
            made->second->hide();
            made->second->deleteLater();
            made = m_gridTiles.erase(made);
        } else {
            ++made;
        }
    }
    const QPointer<StudioView> self(this);
    const std::optional<QUuid> selected = m_model->library().selectedAssetID();
    for (std::size_t index = window.first; index < window.end; ++index) {
        auto found = m_gridTiles.find(index);
        const bool fresh = found == m_gridTiles.end();
        if (fresh) {
            const GeneratedAsset asset = m_gridAssets[index];
            auto *tile = new GalleryFrame(asset, PlaceholderArtwork::sky, texts(), m_grid, m_makeLoopEngine);
            connect(tile, &QAbstractButton::clicked, this, [self, asset] {
                if (self)
                    self->open(asset);
            });
            // The library cannot be empty while the grid has a piece, hence the plain false.
            tile->setMarked(studioIsSelected(asset, 3, selected, false));
            // The grid takes the keyboard for its tiles.
            tile->setFocusPolicy(Qt::NoFocus);
            // Two pieces of one title and kind (a song's two versions) are told apart by their place.
            tile->setAccessibleName(texts()(QStringLiteral("%1, %2 of %3"))
                                        .arg(spokenName(asset))
                                        .arg(qint64(index) + 1)
                                        .arg(qint64(m_gridAssets.size())));
            found = m_gridTiles.emplace(index, tile).first;
        }
        // Scrolling alone moves no tile within the grid, so the kept ones are placed again only
        // after a change of columns or width.
        if (fresh || moved) {
            found->second->setGeometry(gridTileRect(index));
        }
        // A child made after its parent is already on screen stays hidden until it is shown, and
        // showing it starts its picture load.
        if (fresh)
            found->second->show();
    }
    // Filled afresh from the tiles that remain, so the list holds no pointer to one that was just
    // dropped.
    m_gridFrames.clear();
    for (const auto &[index, tile] : m_gridTiles)
        m_gridFrames.append(tile);
    // Comes last because the grid's source callbacks read the tiles and rectangles settled above.
    m_grid->itemsChanged();
}

QRect StudioView::gridTileRect(std::size_t index) const
{
    // Also covers the time before the first layout, when there is no column count to divide by.
    if (index >= m_gridAssets.size() || m_gridColumns < 1)
        return {};
    // 1000 px in 4 columns give (1000 - 30) / 4 = 242 px a tile, with the 2 px left over at the
    // right edge. Index 6 is then row 1, column 2, placed at x = 2 * 252 = 504 and y = 230.
    const int tileWidth = std::max(1, (m_gridWidth - (m_gridColumns - 1) * kSpacing) / m_gridColumns);
    const int row = int(index) / m_gridColumns;
    const int column = int(index) % m_gridColumns;
    return QRect(column * (tileWidth + kSpacing), row * (kGridTileHeight + kSpacing), tileWidth, kGridTileHeight);
}

// The common end of a click on a hero or grid tile and of the grid's own open action. No piece
// means that an empty tile was clicked, which clears the selection.
void StudioView::open(const std::optional<GeneratedAsset> &asset)
{
    if (!m_model)
        return;
    // Selected before the callback runs, so whatever that opens finds the piece already chosen in
    // the library.
    m_model->library().setSelectedAssetID(asset ? std::optional(asset->id) : std::nullopt);
    // Queued instead of called, because this can run inside a tile's own click and a refresh may
    // delete that tile.
    scheduleRefresh();
    // An empty callback is allowed and skipped; calling an empty `std::function` would throw.
    if (asset && m_openAsset)
        m_openAsset(*asset);
}

} // namespace tessary
