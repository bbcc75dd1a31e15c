#include "Tessary/library/ui/LibraryGridView.h"

#include "Tessary/generation/data/AssetTitles.h"

#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/media/VideoFrameImage.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/TrackEngine.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/ShapeCache.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tessary {

namespace {

constexpr qreal kCardRadius = 14;
constexpr qreal kRowRadius = 12;
constexpr qreal kCaptionPadding = 13;
constexpr qreal kCoverSide = 44;
constexpr int kScrollStep = 40;

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QString kindSymbol(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("play.rectangle.fill");
    case MediaKind::audio:
        return QStringLiteral("music.note");
    default:
        return QStringLiteral("photo");
    }
}

// The piece's one title, as every screen and a screen reader name it (an automatic title gives way to the prompt).
QString shownTitle(const GeneratedAsset &asset)
{
    const QString title = displayTitle(asset).trimmed();
    if (!title.isEmpty())
        return title;
    return applicationText(QStringLiteral("Untitled"));
}

QString faceKey(const GeneratedAsset &asset)
{
    const std::optional<QUrl> url = asset.previewURL();
    return url ? url->toString() : QString();
}

qreal captionHeight(bool serviceLine)
{
    return LibraryMasonryLayout::kCaptionHeight + (serviceLine ? LibraryMasonryLayout::kServiceLineHeight : 0);
}

// The box of a card's face (above its caption).
QRectF faceBox(bool serviceLine, const QRectF &card)
{
    return QRectF(card.left(), card.top(), card.width(), std::max<qreal>(card.height() - captionHeight(serviceLine), 1));
}

// The face box in device pixels, whatever the card's place.
QSize facePixels(bool serviceLine, QSizeF card, qreal ratio)
{
    const QSizeF box = faceBox(serviceLine, QRectF(QPointF(0, 0), card)).size() * ratio;
    return QSize(std::max(1, qRound(box.width())), std::max(1, qRound(box.height())));
}

QSize facePixels(const GeneratedAsset &asset, QSizeF card, qreal ratio)
{
    return facePixels(LibraryMasonryLayout::hasServiceLine(asset), card, ratio);
}

// A card's picture in whole device pixels.
QSize cardPixels(QSizeF card, qreal ratio)
{
    return QSize(int(std::ceil(card.width() * ratio)), int(std::ceil(card.height() * ratio)));
}

// What a card or a sound's row shows besides its face: read from the piece on the main thread (its words come from
// the text tables), drawn on any thread.
struct CardContent {
    MediaKind kind = MediaKind::image;
    ColorScheme scheme = ColorScheme::light;
    bool serviceLine = false;
    bool playing = false;
    QString badge;
    QString title;
    QString prompt;
    QString providerName;
};

CardContent cardContent(const GeneratedAsset &asset, ColorScheme scheme, bool playing)
{
    return CardContent{asset.kind, scheme, LibraryMasonryLayout::hasServiceLine(asset), playing,
        libraryBadgeText(asset), shownTitle(asset), asset.prompt.simplified(), asset.providerName};
}

// A card: its face (the clip under the pointer when given, else the face drawn at the card's size, else the kind's
// placeholder), the badge, the title, two lines of prompt and the service for pieces of other services. Any thread.
void paintCardBody(QPainter &painter, const CardContent &content, const QRectF &cell, bool hovered,
    const QImage *drawnFace, const QImage *clipFrame)
{
    const ColorScheme scheme = content.scheme;
    const QRectF rect = hovered ? cell.translated(0, -2) : cell;
    const QPainterPath shape = rounded(rect, kCardRadius);
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    const qreal caption = captionHeight(content.serviceLine);
    const QRectF face = faceBox(content.serviceLine, rect);

    painter.save();
    if (clipFrame) {
        // The clip under the pointer, whole in the face (letterboxed), the face's top corners rounded.
        painter.setClipPath(LibraryFaceCache::faceShape(face, kCardRadius));
        const QSizeF size = QSizeF(clipFrame->size()).scaled(face.size(), Qt::KeepAspectRatio);
        const QRectF target(face.center().x() - size.width() / 2, face.center().y() - size.height() / 2,
            size.width(), size.height());
        painter.fillRect(face, namedColor(NamedColor::studioLevel0, scheme));
        painter.drawImage(target, *clipFrame);
        painter.setClipping(false);
    } else if (drawnFace
        && drawnFace->size() == facePixels(content.serviceLine, rect.size(), painter.device()->devicePixelRatioF())) {
        // Drawn at this size already: put down as it is.
        painter.drawImage(face.topLeft(), *drawnFace);
    } else if (drawnFace) {
        painter.drawImage(face, *drawnFace);
    } else {
        painter.fillPath(LibraryFaceCache::faceShape(face, kCardRadius), namedColor(NamedColor::appField, scheme));
        const qreal side = std::min<qreal>(28, face.height() / 2);
        const QRectF glyph(face.center().x() - side / 2, face.center().y() - side / 2, side, side);
        paintSymbol(painter, kindSymbol(content.kind), withOpacity(secondaryColor(scheme), 0.6), glyph.toAlignedRect());
    }
    // The badge, bottom left of the face.
    painter.setFont(uiFont(10, QFont::DemiBold));
    const QFontMetricsF badgeMetrics(painter.font());
    const QRectF badgeRect(
        face.left() + 10, face.bottom() - 10 - 20, badgeMetrics.horizontalAdvance(content.badge) + 14, 20);
    painter.fillPath(rounded(badgeRect, 10), QColor(0, 0, 0, 150));
    painter.setPen(Qt::white);
    painter.drawText(badgeRect, Qt::AlignCenter, content.badge);
    painter.restore();

    // The caption: title, two lines of prompt, the service for pieces of other services.
    QRectF text = QRectF(rect.left() + kCaptionPadding, face.bottom() + kCaptionPadding,
        rect.width() - 2 * kCaptionPadding, caption - 2 * kCaptionPadding);
    painter.setFont(uiFont(13, QFont::DemiBold));
    painter.setPen(primaryColor(scheme));
    const QFontMetricsF titleMetrics(painter.font());
    painter.drawText(QRectF(text.left(), text.top(), text.width(), 15), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(content.title, Qt::ElideRight, text.width()));
    painter.setFont(uiFont(11));
    painter.setPen(secondaryColor(scheme));
    const QFontMetricsF promptMetrics(painter.font());
    const QRectF promptRect(text.left(), text.top() + 22, text.width(), 28);
    const QString elided = promptMetrics.elidedText(content.prompt, Qt::ElideRight, text.width() * 2 - 8);
    painter.drawText(promptRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, elided);
    if (content.serviceLine) {
        painter.setFont(uiFont(10, QFont::Medium));
        painter.setPen(tertiaryColor(scheme));
        painter.drawText(QRectF(text.left(), promptRect.bottom() + 7, text.width(), 13), Qt::AlignLeft | Qt::AlignVCenter,
            promptMetrics.elidedText(content.providerName, Qt::ElideRight, text.width()));
    }

    painter.setPen(QPen(withOpacity(primaryColor(scheme), hovered ? 0.16 : 0.08), 1));
    painter.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius));
}

// A sound's row: its cover (coral with the speaker while it plays in the music bar), title, prompt and length. Any
// thread.
void paintRowBody(QPainter &painter, const CardContent &content, const QRectF &rect, bool hovered)
{
    const ColorScheme scheme = content.scheme;
    const QPainterPath shape = rounded(rect, kRowRadius);
    painter.fillPath(shape, namedColor(hovered ? NamedColor::appFieldRaised : NamedColor::appCard, scheme));
    const QRectF cover(rect.left() + 6, rect.top() + (rect.height() - kCoverSide) / 2, kCoverSide, kCoverSide);
    const QColor tint = namedColor(content.playing ? NamedColor::appCoral : NamedColor::appAccent, scheme);
    painter.fillPath(rounded(cover, 9), withOpacity(tint, content.playing ? 0.3 : 0.22));
    paintSymbol(painter, content.playing ? QStringLiteral("speaker.wave.2.fill") : kindSymbol(MediaKind::audio), tint,
        cover.adjusted(12, 12, -12, -12).toAlignedRect());

    painter.setFont(uiFont(11, QFont::Medium));
    const QFontMetricsF badgeMetrics(painter.font());
    const qreal badgeWidth = badgeMetrics.horizontalAdvance(content.badge);
    const QRectF textRect(cover.right() + 10, rect.top(), rect.right() - cover.right() - 24 - badgeWidth, rect.height());
    painter.setPen(secondaryColor(scheme));
    painter.drawText(
        QRectF(textRect.right() + 6, rect.top(), badgeWidth + 4, rect.height()), Qt::AlignVCenter, content.badge);
    painter.setFont(uiFont(13, QFont::DemiBold));
    painter.setPen(primaryColor(scheme));
    const QFontMetricsF titleMetrics(painter.font());
    painter.drawText(QRectF(textRect.left(), rect.top() + 10, textRect.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(content.title, Qt::ElideRight, textRect.width()));
    painter.setFont(uiFont(11));
    painter.setPen(secondaryColor(scheme));
    const QFontMetricsF promptMetrics(painter.font());
    painter.drawText(QRectF(textRect.left(), rect.top() + 29, textRect.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
        promptMetrics.elidedText(content.prompt, Qt::ElideRight, textRect.width()));
}

// What a card not under the pointer looks like, opaque on the screen's ground so that putting it down is a plain
// copy of its rows. Any thread.
QImage drawCardImage(const CardContent &content, QSizeF size, qreal ratio, const QImage &face)
{
    const QSize pixels = cardPixels(size, ratio);
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(namedColor(NamedColor::appBackground, content.scheme));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF local(QPointF(0, 0), size);
    if (content.kind == MediaKind::audio)
        paintRowBody(painter, content, local, false);
    else
        paintCardBody(painter, content, local, false, face.isNull() ? nullptr : &face, nullptr);
    painter.end();
    return image;
}

// Puts a card's picture down unscaled on whole device pixels, at most half a pixel from the card's place, so that
// the same picture serves wherever a relayout moves the card: the plain blend, not a filtered one (which the raster
// engine splits over threads).
void putDown(QPainter &painter, const QImage &picture, const QRectF &rect)
{
    const qreal ratio = picture.devicePixelRatio();
    const QPointF origin(std::round(rect.left() * ratio) / ratio, std::round(rect.top() * ratio) / ratio);
    const QPainter::RenderHints hints = painter.renderHints();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform, false);
    painter.drawImage(origin, picture);
    painter.setRenderHints(hints);
}

} // namespace

QString libraryBadgeText(const GeneratedAsset &asset)
{
    if (asset.kind == MediaKind::video || asset.kind == MediaKind::audio) {
        if (asset.duration && std::isfinite(*asset.duration) && *asset.duration >= 0 && *asset.duration < 1e7) {
            const qint64 seconds = qint64(std::llround(*asset.duration));
            return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        }
    }
    // A piece of no known kind is badged as a picture.
    return applicationText(asset.kind == MediaKind::unknown ? QStringLiteral("Image") : badgeKindWord(asset));
}

QImage libraryCardPicture(const GeneratedAsset &asset, QSizeF size, qreal ratio, const QImage *face, bool playing)
{
    return drawCardImage(
        cardContent(asset, currentColorScheme(), playing && asset.kind == MediaKind::audio), size, ratio,
        face ? *face : QImage());
}

LibraryGridView::LibraryGridView(LibraryQuery &query, LibraryScreenState &state, MasonryPlanner::ShapeLookup shapeOf,
    ImageLoader images, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_query(&query)
    , m_state(&state)
    , m_layouter(shapeOf)
    , m_images(std::move(images))
{
    const bool shapesGiven = bool(shapeOf);
    setObjectName(QStringLiteral("library.grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kScrollStep);
    if (!m_images)
        m_images = [](QUrl url, double maxPixel) { return ImagePipeline::shared().image(std::move(url), maxPixel); };
    if (!shapesGiven) {
        // The program's shapes: what the faces tell goes into the shape cache, whose changes lay the cards out again.
        m_learnShape = [](const GeneratedAsset &asset, double ratio) {
            ShapeCache::shared().remember(ShapeCache::shapeKey(asset), ratio);
        };
        connect(&ShapeCache::shared(), &ShapeCache::shapeChanged, this, &LibraryGridView::scheduleRelayout);
    }
    connect(&query, &LibraryQuery::visibleAssetsChanged, this, &LibraryGridView::scheduleListRelayout);
    connect(&query, &LibraryQuery::viewStateChanged, this, &LibraryGridView::scheduleListRelayout);
    connect(&state, &LibraryScreenState::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    installItemGridAccessibility();
    relayout();
}

PlayerEngine *LibraryGridView::hoverPlayer() const
{
    return m_player;
}

void LibraryGridView::setPaging(std::function<bool()> canLoadMore, std::function<void()> loadMore,
    std::function<quint64()> refreshes)
{
    m_canLoadMore = std::move(canLoadMore);
    m_loadMore = std::move(loadMore);
    m_refreshes = std::move(refreshes);
    maybeAskForMore();
}

void LibraryGridView::scheduleRelayout()
{
    m_relayoutWhatever = true;
    scheduleListRelayout();
}

void LibraryGridView::scheduleListRelayout()
{
    if (m_relayoutDue)
        return;
    m_relayoutDue = true;
    QTimer::singleShot(0, this, [this] {
        if (m_relayoutDue)
            layOut(m_relayoutWhatever);
    });
}

void LibraryGridView::relayout()
{
    layOut(true);
}

void LibraryGridView::layOut(bool whatever)
{
    m_relayoutDue = false;
    m_relayoutWhatever = false;
    if (!m_query)
        return;
    // A list made again with the same pieces in the same order, at the same width and card size, has the cards it
    // had: the planner would put each where it is.
    const LibraryPieces &visible = m_query->visibleAssets();
    const LaidOut inputs{m_query->visibleRevision(), viewport()->width(), m_query->tileWidth()};
    if (whatever || !m_laidOut || !(*m_laidOut == inputs)) {
        m_layout = m_layouter.compute(visible, inputs.width, inputs.tileWidth);
        m_laidOut = inputs;
        ++m_layouts;
    }
    // The cards' pictures stay: each is checked against its piece where it is put down.
    setHovered(-1);
    // The keyboard stays on its piece wherever it went, else on the place it had.
    if (m_current >= 0) {
        const int moved = indexOfPiece(m_currentPiece);
        m_current = moved >= 0 ? moved : std::min(m_current, int(m_layout.cards.size()) - 1);
        const GeneratedAsset *current = piece(m_current);
        m_currentPiece = current ? current->id : QUuid();
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    updateScrollRange();
    afterViewMoved();
}

void LibraryGridView::updateScrollRange()
{
    const int height = viewport()->height();
    verticalScrollBar()->setPageStep(std::max(height, 1));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_layout.height)) - height));
}

void LibraryGridView::afterViewMoved()
{
    // The faces and pictures are asked for after the frame that shows the cards where they are now: that frame is
    // not held up by handing them out.
    viewport()->update();
    scheduleFaceRequest();
    maybeAskForMore();
}

int LibraryGridView::pieceAt(const QPoint &viewportPoint) const
{
    return m_layout.cardAt(QPointF(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value()));
}

QRectF LibraryGridView::pieceRect(int index) const
{
    if (index < 0 || std::size_t(index) >= m_layout.cards.size())
        return {};
    return m_layout.cards[std::size_t(index)].rect.translated(0, -verticalScrollBar()->value());
}

std::vector<int> LibraryGridView::piecesInView() const
{
    const qreal top = verticalScrollBar()->value();
    return piecesWithin(top, top + viewport()->height());
}

std::vector<int> LibraryGridView::piecesWithin(qreal top, qreal bottom) const
{
    return m_layout.cardsWithin(top, bottom, viewport()->width());
}

void LibraryGridView::scheduleFaceRequest()
{
    if (m_faceRequestDue)
        return;
    m_faceRequestDue = true;
    // At the low priority of the window's own update request, and so after the frame it paints when one is due.
    QCoreApplication::postEvent(this, new QEvent(faceRequestEvent()), Qt::LowEventPriority);
}

QEvent::Type LibraryGridView::faceRequestEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void LibraryGridView::customEvent(QEvent *event)
{
    if (event->type() == faceRequestEvent()) {
        if (m_faceRequestDue)
            requestFaces();
        return;
    }
    QAbstractScrollArea::customEvent(event);
}

void LibraryGridView::requestFaces()
{
    m_faceRequestDue = false;
    if (!m_query || !isVisible())
        return;
    const LibraryPieces &assets = m_query->visibleAssets();
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal top = verticalScrollBar()->value();
    const qreal height = viewport()->height();
    QSet<QString> wanted;
    std::vector<std::pair<QString, GeneratedAsset>> toLoad;
    // The cards in view and those half a view above and below it: their faces are drawn before they are scrolled to.
    const std::vector<int> near = piecesWithin(top - height / 2, top + height * 3 / 2);
    for (const int index : near) {
        if (std::size_t(index) >= assets.size())
            break;
        const GeneratedAsset &asset = assets[std::size_t(index)];
        const QRectF &rect = m_layout.cards[std::size_t(index)].rect;
        const QString piece = assetKey(asset);
        if (asset.kind == MediaKind::audio)
            continue;
        const QString key = faceKey(asset);
        if (key.isEmpty())
            continue;
        const QSize pixels = facePixels(asset, rect.size(), ratio);
        if (m_faceCache.face(piece, key, pixels, ratio))
            continue;
        wanted.insert(key);
        if (const auto loaded = m_faces.constFind(key); loaded != m_faces.constEnd()) {
            if (!m_making.contains(piece)) {
                m_making.insert(piece);
                makeFace(piece, key, *loaded, pixels, ratio);
            }
        } else if (!m_pending.contains(key) && !m_failed.contains(key)) {
            toLoad.emplace_back(key, asset);
        }
    }
    // Loaded pictures no card near the view still needs drawn are let go; an answer still on its way for one is
    // dropped when it comes.
    for (auto it = m_faces.begin(); it != m_faces.end();) {
        if (wanted.contains(it.key()))
            ++it;
        else
            it = m_faces.erase(it);
    }
    m_wanted = std::move(wanted);
    for (auto &[key, asset] : toLoad) {
        m_requested.insert(key);
        m_pending.insert(key);
        loadFace(key, asset);
    }
    // And their pictures, with the faces they have now: those in view first.
    for (const bool inView : {true, false}) {
        for (const int index : near) {
            if (std::size_t(index) >= assets.size())
                break;
            const QRectF &rect = m_layout.cards[std::size_t(index)].rect;
            if ((rect.bottom() > top && rect.top() < top + height) == inView)
                cardPicture(assets[std::size_t(index)], rect);
        }
    }
}

QCoro::Task<> LibraryGridView::loadFace(QString key, GeneratedAsset asset)
{
    QPointer<LibraryGridView> self(this);
    std::optional<QImage> image = co_await m_images(*asset.previewURL(), kFacePixels);
    if (!self)
        co_return;
    m_pending.remove(key);
    // A picture that cannot be had leaves the placeholder, and is not asked for again.
    if (!image || image->isNull()) {
        m_failed.insert(key);
        co_return;
    }
    // The face tells the piece's shape: learnt (a ratio that is not finite or not above 0 is ignored), the cards
    // are laid out again once in this turn of the event loop when it changed.
    const double ratio = double(image->width()) / double(image->height());
    if (m_learnShape && std::isfinite(ratio) && ratio > 0)
        m_learnShape(asset, ratio);
    if (!m_wanted.contains(key))
        co_return;
    m_faces.insert(key, std::move(*image));
    // Drawn at the card's size for each card near the view that shows it, once in this turn of the event loop.
    scheduleFaceRequest();
}

QCoro::Task<> LibraryGridView::makeFace(QString piece, QString source, QImage loaded, QSize pixels, qreal ratio)
{
    QPointer<LibraryGridView> self(this);
    QImage face = co_await QtConcurrent::run([loaded = std::move(loaded), pixels, ratio] {
        return LibraryFaceCache::drawFace(loaded, pixels, ratio, kCardRadius * ratio);
    });
    if (!self)
        co_return;
    m_making.remove(piece);
    if (!face.isNull())
        m_faceCache.insert(piece, source, std::move(face));
    viewport()->update();
    // The card may have changed size or picture meanwhile.
    scheduleFaceRequest();
}

const QImage *LibraryGridView::cardFace(const GeneratedAsset &asset, QSizeF cardSize, qreal ratio)
{
    if (asset.kind == MediaKind::audio)
        return nullptr;
    const QString source = faceKey(asset);
    if (source.isEmpty())
        return nullptr;
    const QString piece = assetKey(asset);
    if (const QImage *face = m_faceCache.face(piece, source, facePixels(asset, cardSize, ratio), ratio))
        return face;
    // Drawn for another size (the window was resized): scaled until the right one is drawn.
    return m_faceCache.staleFace(piece, source);
}

void LibraryGridView::setPlayingPiece(std::optional<QUuid> piece)
{
    if (piece == m_playing)
        return;
    const std::optional<QUuid> before = std::exchange(m_playing, piece);
    const LibraryPieces *visible = m_query ? &m_query->visibleAssets() : nullptr;
    if (!visible)
        return;
    for (std::size_t i = 0; i < visible->size(); ++i) {
        const QUuid &id = (*visible)[i].id;
        if ((before && id == *before) || (piece && id == *piece))
            viewport()->update(pieceRect(int(i)).toAlignedRect().adjusted(-4, -4, 4, 4));
    }
}

void LibraryGridView::setShapeLearning(std::function<void(const GeneratedAsset &asset, double ratio)> learn)
{
    m_learnShape = std::move(learn);
}

void LibraryGridView::maybeAskForMore()
{
    if (!m_query || !m_loadMore || !isVisible())
        return;
    const qsizetype count = qsizetype(m_layout.cards.size());
    const quint64 refresh = m_refreshes ? m_refreshes() : 0;
    if (count == 0 || (m_pagedAtCount == count && m_pagedAtRefresh == refresh))
        return;
    if (m_canLoadMore && !m_canLoadMore())
        return;
    const std::vector<int> shown = piecesInView();
    if (shown.empty() || shown.back() < count - kPagingLead)
        return;
    m_pagedAtCount = count;
    m_pagedAtRefresh = refresh;
    m_loadMore();
}

void LibraryGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_query)
        return;
    const LibraryPieces &assets = m_query->visibleAssets();
    const int offset = verticalScrollBar()->value();
    painter.translate(0, -offset);
    const ColorScheme scheme = currentColorScheme();
    for (const int index : piecesInView()) {
        if (std::size_t(index) >= assets.size())
            break;
        const GeneratedAsset &asset = assets[std::size_t(index)];
        const QRectF rect = m_layout.cards[std::size_t(index)].rect;
        const bool audio = asset.kind == MediaKind::audio;
        // The hovered card (lifted, its clip playing) is painted as it is now; every other one is the picture made
        // of it on a worker, until its face, size, look or playing mark changes, and a stand-in until that comes.
        const bool hovered = index == m_hovered;
        if (hovered) {
            const CardContent content = cardContent(asset, scheme, audio && m_playing && *m_playing == asset.id);
            if (audio)
                paintRowBody(painter, content, rect, true);
            else
                paintCardBody(painter, content, rect, true, cardFace(asset, rect.size(), viewport()->devicePixelRatioF()),
                    asset.id == m_clipPiece && !m_clipFrame.isNull() ? &m_clipFrame : nullptr);
        } else if (const QImage *picture = cardPicture(asset, rect, false)) {
            putDown(painter, *picture, rect);
        } else {
            // Drawn on a worker from the next turn on (if it is not under way already).
            paintStandIn(painter, asset, rect);
            scheduleFaceRequest();
        }
        if (index == m_current && hasFocus())
            drawItemFocusRing(painter, rect, asset.kind == MediaKind::audio ? kRowRadius : kCardRadius, scheme);
        if (m_state && m_state->isSelected(assetKey(asset))) {
            const QRectF ring = hovered && !audio ? rect.translated(0, -2) : rect;
            painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(rounded(ring.adjusted(1.5, 1.5, -1.5, -1.5), (audio ? kRowRadius : kCardRadius) - 1));
        }
    }
}

LibraryGridView::CardLook LibraryGridView::cardLook(
    const GeneratedAsset &asset, QSizeF size, qreal ratio, const QImage *face) const
{
    return CardLook{size, currentColorScheme(), ratio, face ? face->cacheKey() : 0,
        asset.kind == MediaKind::audio && m_playing && *m_playing == asset.id, asset.kind, asset.title, asset.prompt,
        asset.providerName, asset.duration, m_lookGeneration};
}

const QImage *LibraryGridView::cardPicture(const GeneratedAsset &asset, const QRectF &rect, bool draw)
{
    const qreal ratio = viewport()->devicePixelRatioF();
    if (cardPixels(rect.size(), ratio).isEmpty())
        return nullptr;
    const QImage *face = cardFace(asset, rect.size(), ratio);
    CardLook look = cardLook(asset, rect.size(), ratio, face);
    const QString piece = assetKey(asset);
    if (const QImage *picture = m_cardPictures.find(piece, look))
        return picture;
    if (!draw)
        return nullptr;
    if (const auto drawing = m_drawingCards.constFind(piece); drawing != m_drawingCards.constEnd() && *drawing == look)
        return nullptr;
    m_drawingCards.insert(piece, look);
    // The worker gets copies of what it draws; its answer comes on a later turn of the event loop, to the grid only
    // while it lives (the watcher goes with it).
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, piece, look] {
        watcher->deleteLater();
        cardPictureDrawn(piece, look, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(
        [content = cardContent(asset, look.scheme, look.playing), size = rect.size(), ratio,
            drawnFace = face ? *face : QImage()] { return drawCardImage(content, size, ratio, drawnFace); }));
    return nullptr;
}

void LibraryGridView::cardPictureDrawn(const QString &piece, const CardLook &look, QImage picture)
{
    const auto drawing = m_drawingCards.constFind(piece);
    if (drawing == m_drawingCards.constEnd())
        return;
    const bool superseded = !(*drawing == look);
    if (!superseded)
        m_drawingCards.erase(drawing);
    // A picture of an older look stands in only for a card that has nothing else to show.
    if (!m_query || picture.isNull() || !isVisible() || (superseded && m_cardPictures.contains(piece)))
        return;
    // Kept while the card is still in or near the view (dropped once it was scrolled away or filtered out), and
    // painted only where it is in view.
    const LibraryPieces &assets = m_query->visibleAssets();
    const qreal top = verticalScrollBar()->value();
    const qreal height = viewport()->height();
    for (const int index : piecesWithin(top - height / 2, top + height * 3 / 2)) {
        if (std::size_t(index) >= assets.size())
            break;
        if (assetKey(assets[std::size_t(index)]) != piece)
            continue;
        m_cardPictures.insert(piece, look, std::move(picture));
        const QRectF shown = m_layout.cards[std::size_t(index)].rect.translated(0, -top);
        if (shown.intersects(QRectF(viewport()->rect())))
            viewport()->update(shown.toAlignedRect().adjusted(-1, -1, 1, 1));
        return;
    }
}

void LibraryGridView::paintStandIn(QPainter &painter, const GeneratedAsset &asset, const QRectF &rect)
{
    // What was drawn of the card before (another face, size or look), else its bare outline.
    if (const QImage *kept = m_cardPictures.kept(assetKey(asset))) {
        if (kept->size() == cardPixels(rect.size(), viewport()->devicePixelRatioF()))
            putDown(painter, *kept, rect);
        else
            painter.drawImage(rect, *kept);
        return;
    }
    const ColorScheme scheme = currentColorScheme();
    if (asset.kind == MediaKind::audio) {
        painter.fillPath(rounded(rect, kRowRadius), namedColor(NamedColor::appCard, scheme));
        return;
    }
    painter.fillPath(rounded(rect, kCardRadius), namedColor(NamedColor::appCard, scheme));
    painter.fillPath(LibraryFaceCache::faceShape(faceBox(LibraryMasonryLayout::hasServiceLine(asset), rect), kCardRadius),
        namedColor(NamedColor::appField, scheme));
    painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius));
}

void LibraryGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LibraryGridView::scrollContentsBy(int, int)
{
    setHovered(-1);
    afterViewMoved();
}

void LibraryGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int index = pieceAt(event->position().toPoint());
    if (index < 0)
        return;
    setFocus(Qt::MouseFocusReason);
    // A click is told at the release, on the piece it was pressed on; moving far enough first drags the piece out.
    m_pressed = index;
    m_pressedAt = event->position().toPoint();
    m_pressedModifiers = event->modifiers();
}

void LibraryGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 && pieceAt(event->position().toPoint()) == pressed)
        Q_EMIT pieceClicked(pressed, m_pressedModifiers);
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LibraryGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        const int dragged = std::exchange(m_pressed, -1);
        Q_EMIT pieceDragStarted(dragged);
        return;
    }
    const int index = pieceAt(event->position().toPoint());
    if (index != m_hovered && (!m_hover.allowsHover || m_hover.allowsHover())) {
        setHovered(index);
        viewport()->setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void LibraryGridView::leaveEvent(QEvent *event)
{
    setHovered(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void LibraryGridView::setHoverClip(HoverClip hover)
{
    m_hover = std::move(hover);
}

void LibraryGridView::setHovered(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    viewport()->update();
    updateHoverClip();
}

void LibraryGridView::updateHoverClip()
{
    std::optional<QUrl> clip;
    const LibraryPieces *visible = m_query ? &m_query->visibleAssets() : nullptr;
    if (visible && m_hovered >= 0 && std::size_t(m_hovered) < visible->size() && m_hover.makePlayer)
        clip = libraryHoverClipURL((*visible)[std::size_t(m_hovered)]);
    if (!clip) {
        if (m_clipIndex >= 0 && m_player) {
            m_player->pause();
            m_player->setSource(QUrl());
        }
        m_clipIndex = -1;
        m_clipPiece = QUuid();
        m_clipFrame = QImage();
        return;
    }
    if (!m_player) {
        m_player = m_hover.makePlayer(this);
        if (!m_player)
            return;
        m_player->setMuted(true);
        m_player->setLooping(true);
        if (QVideoSink *sink = m_player->videoSink()) {
            connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
                if (m_clipIndex < 0)
                    return;
                if (const std::optional<QImage> image = videoFrameImage(frame)) {
                    m_clipFrame = *image;
                    viewport()->update(pieceRect(m_clipIndex).toAlignedRect().adjusted(-4, -4, 4, 4));
                }
            });
        }
    }
    const QUrl source = m_hover.localClip ? m_hover.localClip(*clip) : *clip;
    m_clipIndex = m_hovered;
    m_clipPiece = (*visible)[std::size_t(m_hovered)].id;
    m_clipFrame = QImage();
    m_player->setSource(source);
    m_player->setMuted(true);
    m_player->play();
}

std::optional<QUrl> libraryHoverClipURL(const GeneratedAsset &asset)
{
    if (asset.kind != MediaKind::video)
        return std::nullopt;
    if (asset.localURL && asset.localURL->isLocalFile())
        return asset.localURL;
    if (asset.sourceURL && isFetchableMediaLink(*asset.sourceURL))
        return asset.sourceURL;
    return std::nullopt;
}

void LibraryGridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showPieceMenu(m_current);
        return;
    }
    const int index = pieceAt(viewport()->mapFrom(this, event->pos()));
    if (index >= 0)
        Q_EMIT pieceContextMenu(index, event->globalPos());
}

void LibraryGridView::setCurrentIndex(int index)
{
    const GeneratedAsset *current = piece(index);
    m_current = current ? index : -1;
    m_currentPiece = current ? current->id : QUuid();
    if (current) {
        // Into view, with room for the focus ring.
        const QRectF rect = pieceRect(index).adjusted(-6, -6, 6, 6);
        QScrollBar *bar = verticalScrollBar();
        if (rect.top() < 0)
            bar->setValue(bar->value() + int(std::floor(rect.top())));
        else if (rect.bottom() > viewport()->height())
            bar->setValue(bar->value() + int(std::ceil(rect.bottom() - viewport()->height())));
    }
    viewport()->update();
    announceCurrentItem();
}

void LibraryGridView::openPiece(int index)
{
    if (piece(index))
        Q_EMIT pieceClicked(index, Qt::NoModifier);
}

void LibraryGridView::showPieceMenu(int index)
{
    if (!piece(index))
        return;
    const QRectF rect = pieceRect(index);
    Q_EMIT pieceContextMenu(index, viewport()->mapToGlobal(QPoint(int(rect.center().x()), int(rect.center().y()))));
}

const GeneratedAsset *LibraryGridView::piece(int index) const
{
    if (!m_query || index < 0 || std::size_t(index) >= m_layout.cards.size())
        return nullptr;
    const LibraryPieces &assets = m_query->visibleAssets();
    return std::size_t(index) < assets.size() ? &assets[std::size_t(index)] : nullptr;
}

int LibraryGridView::indexOfPiece(const QUuid &id) const
{
    if (!m_query || id.isNull())
        return -1;
    const LibraryPieces &assets = m_query->visibleAssets();
    const std::size_t count = std::min(assets.size(), m_layout.cards.size());
    for (std::size_t index = 0; index < count; ++index)
        if (assets[index].id == id)
            return int(index);
    return -1;
}

bool LibraryGridView::isPieceSelected(int index) const
{
    const GeneratedAsset *asset = piece(index);
    return asset && m_state && m_state->isSelected(assetKey(*asset));
}

void LibraryGridView::keyPressEvent(QKeyEvent *event)
{
    // Return opens as a click with the same modifiers does (Ctrl or Shift select).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && piece(m_current)) {
        Q_EMIT pieceClicked(m_current, event->modifiers() & ~Qt::KeypadModifier);
        event->accept();
        return;
    }
    if (handleItemGridKey(*this, *event))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

void LibraryGridView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (!piece(m_current)) {
        const std::vector<int> shown = piecesInView();
        m_current = -1;
        if (!shown.empty() || piece(0))
            setCurrentIndex(shown.empty() ? 0 : shown.front());
    }
    viewport()->update();
    announceCurrentItem();
}

void LibraryGridView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

QString LibraryGridView::itemKey(int index) const
{
    const GeneratedAsset *asset = piece(index);
    return asset ? asset->id.toString() : QString();
}

QString LibraryGridView::itemName(int index) const
{
    const GeneratedAsset *asset = piece(index);
    return asset ? spokenName(*asset) : QString();
}

QString LibraryGridView::itemDescription(int index) const
{
    const GeneratedAsset *asset = piece(index);
    return asset ? asset->prompt : QString();
}

QRect LibraryGridView::itemRect(int index) const
{
    const QRect rect = pieceRect(index).toAlignedRect();
    return rect.isEmpty() ? QRect() : rect.translated(viewport()->geometry().topLeft());
}

void LibraryGridView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        // Drawn again; what was drawn stands in meanwhile.
        ++m_lookGeneration;
        viewport()->update();
        scheduleFaceRequest();
    }
}

bool LibraryGridView::viewportEvent(QEvent *event)
{
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Show)
        afterViewMoved();
    return handled;
}

} // namespace tessary
