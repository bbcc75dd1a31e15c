/*
 * Shows what a section can make: SectionIntro asks showcaseItems for the section's examples and
 * gives each a ShowcaseTile in a horizontal strip, rebuilt from nothing when the configuration or
 * the language changes. A tile paints as a row or as a card; a card is split into its picture, a
 * loop player above it while a clip is hovered, and a transparent overlay on top. A click ends in
 * activate(), which toggles a sound, asks for the player through watchRequested or hands the item
 * to the try callback. Sounds go through one shared ShowcaseListening, whose playing ID tells the
 * tiles what to draw.
 */
#include "Tessary/directors/SectionIntro.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/directors/ShowcaseListening.h"
#include "Tessary/directors/ShowcasePlayerSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/HoverLift.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

const QColor kWhite(Qt::white);

QString appText(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// The picture of a sound without a poster, on `shape`: coral to accent, with a waveform.
void paintAudioPlaceholder(QPainter &painter, const QPainterPath &shape, ColorScheme scheme, qreal glyph)
{
    const QRectF box = shape.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.55));
    gradient.setColorAt(1, withOpacity(namedColor(NamedColor::appAccent, scheme), 0.35));
    painter.fillPath(shape, gradient);
    const QRectF mark(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph);
    symbolIcon(QStringLiteral("waveform"), withOpacity(kWhite, 0.35)).paint(&painter, mark.toRect());
}

// `image` covering `shape`, cropped, with smooth edges.
void paintFilling(QPainter &painter, const QImage &image, const QPainterPath &shape)
{
    const QRectF box = shape.boundingRect();
    // Scaled to cover the box, with the excess falling outside the shape: a 640 x 360 picture in a
    // 52 x 52 box becomes 92.4 x 52 and loses about 20 on each side. The image must not be null,
    // as its width and height are divisors below.
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    QTransform place;
    place.translate(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2);
    place.scale(scaled.width() / image.width(), scaled.height() / image.height());
    // Filling the path with a brush lets antialiasing work on the rounded edge, which a clip path
    // would leave jagged.
    QBrush brush(image);
    brush.setTransform(place);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillPath(shape, brush);
    painter.restore();
}

// A round badge with a symbol.
void paintRoundBadge(QPainter &painter, const QPointF &centre, qreal diameter, qreal opacity, const char *symbol,
    qreal glyph)
{
    // The pen and brush set here stay on the painter, so a caller that strokes a path afterwards
    // has to set its own.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(QColor(Qt::black), opacity));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    const QRectF mark(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph);
    symbolIcon(QString::fromLatin1(symbol), kWhite).paint(&painter, mark.toRect());
}

// A wrapping text whose height follows the width it is really given: no wider than its maximum.
class PurposeLabel final : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // A layout asks for the height at the width it offers, which may exceed the maximum.
        // Offered 1000 with a maximum of 760, the text wraps at 760; measured at 1000 it could
        // seem to need fewer lines, and the last would be cut off.
        return QLabel::heightForWidth(std::min(width, maximumWidth()));
    }
};

} // namespace

// Over a card's picture and its loop: everything the card draws on top of them. Takes no clicks.
class ShowcaseTileOverlay final : public QWidget {
public:
    explicit ShowcaseTileOverlay(ShowcaseTile *tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Child widgets paint above their parent, so what the tile painted itself would vanish
        // under the loop. The overlay has the tile's size and origin, so coordinates are the same
        // in both.
        m_tile->paintCardOver(painter);
    }

private:
    ShowcaseTile *m_tile;
};

ShowcaseTile::ShowcaseTile(ShowcaseItem item, TryThis tryThis, bool compact, ShowcaseListening &listening,
    PosterLoader loader, QWidget *parent)
    : TileButton(parent)
    , m_item(std::move(item))
    , m_tryThis(std::move(tryThis))
    , m_compact(compact)
    , m_listening(&listening)
{
    setObjectName(QStringLiteral("showcaseTile.") + m_item.id);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_item.prompt.isEmpty() ? localizedText(m_item.title, nullptr) : m_item.prompt);
    QString name = localizedText(m_item.title, nullptr);
    if (m_item.modelLabel)
        name += QStringLiteral(", ") + *m_item.modelLabel;
    setAccessibleName(name);
    setFixedSize(sizeHint());
    m_fade = new HoverFade(this);
    // Only a card has an overlay and a lift; a row has neither, hence the checks in the handlers
    // below.
    if (!isRow()) {
        m_over = new ShowcaseTileOverlay(this);
        m_over->setGeometry(rect());
        m_lift = new CardLiftEffect(12, 0.22, this);
        setGraphicsEffect(m_lift);
    }
    connect(m_fade, &HoverFade::changed, this, [this](qreal amount) {
        if (m_lift)
            m_lift->setAmount(amount);
        update();
        if (m_over)
            m_over->update();
    });
    // Both the tile that stops and the one that starts must change their badge, so a tile repaints
    // without asking whose ID changed.
    connect(m_listening, &ShowcaseListening::playingIDChanged, this, [this] {
        update();
        if (m_over)
            m_over->update();
    });
    if (!loader)
        loader = [](QUrl url, double maxPixel) { return ImagePipeline::shared().image(std::move(url), maxPixel); };
    if (m_item.poster)
        loadPoster(std::move(loader));
    connect(this, &QAbstractButton::clicked, this, &ShowcaseTile::activate);
}

ShowcaseTile::~ShowcaseTile() = default;

QCoro::Task<> ShowcaseTile::loadPoster(PosterLoader loader)
{
    // SectionIntro::rebuild may delete the tile while its poster loads; the guarded pointer then
    // ends the coroutine. A failed load ends it too, and the placeholder or plain surface stays.
    QPointer<ShowcaseTile> self(this);
    // The size asked for follows the drawing: 160 for a row's small square, 480 for a sound's
    // card, 640 for the other cards.
    const double maxPixel = isRow() ? 160 : m_item.kind == ShowcaseItem::Kind::audio ? 480 : 640;
    std::optional<QImage> image = co_await loader(m_item.poster.value(), maxPixel);
    if (!self || !image)
        co_return;
    m_poster = std::move(*image);
    update();
}

int ShowcaseTile::cardWidth(const ShowcaseItem &item)
{
    if (item.kind == ShowcaseItem::Kind::audio)
        return 220;
    // The width follows the picture's shape within limits: a product of 150 becomes 180 and one of
    // 400 becomes 320, and paintFilling crops what does not fit.
    return std::clamp(int(std::lround(item.ratio() * kHeight)), 180, 320);
}

QSize ShowcaseTile::sizeHint() const
{
    if (isRow())
        return {kRowWidth, 68};
    return {cardWidth(m_item), kHeight};
}

qreal ShowcaseTile::hoverAmount() const
{
    return m_fade->value();
}

bool ShowcaseTile::isPlaying() const
{
    // Compared by ID rather than by tile, so a tile built anew for the same item shows a running
    // preview at once.
    return m_listening && m_listening->playingID() == m_item.id;
}

void ShowcaseTile::activate()
{
    // A sound neither opens the player nor tries itself on a plain click; its try badge is handled
    // in mouseReleaseEvent.
    if (m_item.kind == ShowcaseItem::Kind::audio) {
        if (m_listening)
            m_listening->toggle(m_item);
        return;
    }
    if (opensPlayer()) {
        // Stopped before the player opens, so a preview under this ID does not sound along with
        // it.
        if (isPlaying() && m_listening)
            m_listening->stopPreview();
        emit watchRequested(m_item);
        return;
    }
    // The remaining tiles have no action of their own: without a try callback the click does
    // nothing.
    if (m_tryThis)
        m_tryThis(m_item);
}

void ShowcaseTile::setHovered(bool hovered)
{
    // Makes repeated calls harmless; hideEvent also calls this for tiles that were never hovered.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A clip's loop plays only while the pointer is over its card, and is torn down when it leaves.
    if (hovered && !isRow() && m_item.kind == ShowcaseItem::Kind::video && m_item.loop) {
        m_loop = new StyleLoopPlayer(*m_item.loop, true, this, makeLoopEngine);
        m_loop->setGeometry(rect());
        m_loop->show();
        // A new child lies above its siblings, so without this the loop would hide the badge and
        // caption. The overlay exists here, as a row does not get this far.
        m_over->raise();
    } else if (!hovered && m_loop) {
        m_loop->tearDown();
        delete m_loop;
        m_loop = nullptr;
    }
    m_fade->setHovered(hovered);
    update();
    if (m_over)
        m_over->update();
}

QRect ShowcaseTile::tryBadgeRect() const
{
    // The same rectangle serves the painting and the hit test in mouseReleaseEvent, so the two
    // can't drift apart. With words 50 wide the badge is 70 wide; on a sound's card of 220 it
    // starts at 220 - 8 - 70 = 142.
    const int width = QFontMetrics(uiFont(11, QFont::DemiBold)).horizontalAdvance(appText("Try this")) + 20;
    if (isRow())
        return QRect(this->width() - 8 - width, (height() - 26) / 2, width, 26);
    return QRect(this->width() - 8 - width, 8, width, 26);
}

void ShowcaseTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isRow())
        paintRow(painter);
    else
        paintCard(painter);
}

void ShowcaseTile::paintRow(QPainter &painter)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor surface = namedColor(NamedColor::appCard, scheme);
    // Inset by half a pixel, so the one-pixel outline stays within the widget and falls on whole
    // pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool playing = isPlaying();
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, surface);
    painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.07 + 0.13 * hoverAmount()), 1));
    painter.drawPath(shape);
    // At the row's height of 68 the 52 square has 8 above, below and to its left.
    const QRectF art(8, (height() - 52) / 2.0, 52, 52);
    QPainterPath artShape;
    artShape.addRoundedRect(art, 10, 10);
    if (m_poster.isNull())
        paintAudioPlaceholder(painter, artShape, scheme, 22);
    else
        paintFilling(painter, m_poster, artShape);
    paintRoundBadge(painter, art.center(), 28, 0.45, playing ? "pause.fill" : "play.fill", 12);
    const qreal textLeft = art.right() + 10;
    // The text ends 6 before the try badge, or 6 before the right margin when there is no badge.
    const qreal textRight = (m_tryThis ? tryBadgeRect().left() : width() - 8) - 6;
    painter.setFont(uiFont(12.5, QFont::DemiBold));
    painter.setPen(primaryColor(scheme));
    const QString title = localizedText(m_item.title, nullptr);
    // While playing, 16 is taken off the title's room for the waveform, which follows the text as
    // drawn after eliding, not the full title.
    const qreal titleWidth = textRight - textLeft - (playing ? 16 : 0);
    const QString shown = painter.fontMetrics().elidedText(title, Qt::ElideRight, int(titleWidth));
    // In a row of 68 a lone title spans 25 to 43 and so is centred; with a model label the pair
    // runs from 17 to 53.
    const qreal titleY = m_item.modelLabel ? height() / 2.0 - 17 : height() / 2.0 - 9;
    painter.drawText(QRectF(textLeft, titleY, titleWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (playing) {
        const qreal at = textLeft + painter.fontMetrics().horizontalAdvance(shown) + 5;
        symbolIcon(QStringLiteral("waveform"), namedColor(NamedColor::appAccent, scheme))
            .paint(&painter, QRectF(at, titleY + 3, 12, 12).toRect());
    }
    if (m_item.modelLabel) {
        painter.setFont(uiFont(10.5));
        painter.setPen(secondaryColor(scheme));
        painter.drawText(QRectF(textLeft, titleY + 20, textRight - textLeft, 16), Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(localizedText(*m_item.modelLabel, nullptr), Qt::ElideRight,
                int(textRight - textLeft)));
    }
    // "Try this" is always there on a row.
    if (m_tryThis)
        paintTryBadge(painter, 1);
}

void ShowcaseTile::paintCard(QPainter &painter)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    // Paints just what lies beneath the loop. While a poster loads, or when there is none, a sound
    // shows its placeholder and the other kinds a plain surface.
    if (m_item.kind == ShowcaseItem::Kind::audio && m_poster.isNull())
        paintAudioPlaceholder(painter, shape, scheme, 44);
    else if (m_poster.isNull())
        painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    else
        paintFilling(painter, m_poster, shape);
}

void ShowcaseTile::paintCardOver(QPainter &painter)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool playing = isPlaying();
    const qreal hover = hoverAmount();
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    // The gradient starts at the middle; above it the first colour, transparent, carries on, so
    // the upper half of the picture keeps its brightness.
    QLinearGradient shade(box.center(), QPointF(box.center().x(), box.bottom()));
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, withOpacity(QColor(Qt::black), 0.62));
    painter.fillPath(shape, shade);
    if (m_item.kind == ShowcaseItem::Kind::audio) {
        paintRoundBadge(painter, box.center(), 48, 0.42, playing ? "pause.fill" : "play.fill", 18);
        if (playing) {
            // The playing badge: a waveform on a dark capsule at the top leading corner.
            const QRectF capsule(8, 8, 13 + 18, 26);
            QPainterPath pill;
            pill.addRoundedRect(capsule, 13, 13);
            painter.fillPath(pill, withOpacity(QColor(Qt::black), 0.42));
            symbolIcon(QStringLiteral("waveform"), kWhite)
                .paint(&painter, QRectF(capsule.left() + 9, capsule.center().y() - 6.5, 13, 13).toRect());
        }
    } else if (m_item.kind == ShowcaseItem::Kind::video && hover < 1) {
        // The play badge gives way to the loop while hovered.
        painter.save();
        painter.setOpacity(1 - hover);
        paintRoundBadge(painter, box.center(), 34, 0.38, "play.fill", 14);
        painter.restore();
    }
    if (opensPlayer())
        paintRoundBadge(painter, QPointF(8 + 12, 8 + 12), 24, 0.42, "speaker.wave.2.fill", 10);
    // The caption at the bottom.
    qreal bottom = height() - 10;
    // The caption is stacked upwards from `bottom`. In a height h the model label takes h - 24 to
    // h - 10 and moves the title to h - 42 to h - 26; without a label the title itself stands at h
    // - 26 to h - 10.
    if (m_item.modelLabel) {
        painter.setFont(uiFont(10.5));
        painter.setPen(withOpacity(kWhite, 0.78));
        painter.drawText(QRectF(10, bottom - 14, width() - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(localizedText(*m_item.modelLabel, nullptr), Qt::ElideRight, width() - 20));
        bottom -= 16;
    }
    if (!m_item.title.isEmpty()) {
        painter.setFont(uiFont(12.5, QFont::DemiBold));
        painter.setPen(kWhite);
        painter.drawText(QRectF(10, bottom - 16, width() - 20, 16), Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(localizedText(m_item.title, nullptr), Qt::ElideRight, width() - 20));
    }
    painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.07 + 0.13 * hover), 1));
    // Needed because paintRoundBadge may have left a dark brush, with which drawPath would cover
    // the card.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // "Try this" fades in with the hover.
    if (m_tryThis && hover > 0)
        paintTryBadge(painter, hover);
}

void ShowcaseTile::paintTryBadge(QPainter &painter, qreal opacity)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRect badge = tryBadgeRect();
    painter.save();
    painter.setOpacity(opacity);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(badge), 13, 13);
    painter.fillPath(capsule, namedColor(NamedColor::appAccent, scheme));
    painter.setFont(uiFont(11, QFont::DemiBold));
    painter.setPen(kWhite);
    painter.drawText(badge, Qt::AlignCenter, appText("Try this"));
    painter.restore();
}

void ShowcaseTile::enterEvent(QEnterEvent *event)
{
    TileButton::enterEvent(event);
    setHovered(true);
}

void ShowcaseTile::leaveEvent(QEvent *event)
{
    TileButton::leaveEvent(event);
    setHovered(false);
}

void ShowcaseTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The badge of a sound or a clip with a full video tries it; elsewhere the tile does its own thing (its click).
    const bool ownBadge = m_item.kind == ShowcaseItem::Kind::audio || opensPlayer();
    // isDown() holds only while a press that began on the tile is still over it. On a card the
    // badge counts only when hovered, as the hover is what brings it up. Tiles of the remaining
    // kinds need no test here: their click already runs the try callback.
    if (event->button() == Qt::LeftButton && isDown() && m_tryThis && ownBadge && (isRow() || m_hovered)
        && tryBadgeRect().contains(event->position().toPoint())) {
        // The base class is bypassed, so the pressed state has to be ended by hand. No clicked()
        // is emitted, and activate() does not run in addition to the callback.
        setDown(false);
        m_tryThis(m_item);
        return;
    }
    TileButton::mouseReleaseEvent(event);
}

void ShowcaseTile::hideEvent(QHideEvent *event)
{
    TileButton::hideEvent(event);
    // A preview never outlives its tile on screen.
    if (isPlaying() && m_listening)
        m_listening->stopPreview();
    // Hiding may come without a leave event; this tears down the loop and resets the hover in that
    // case too.
    setHovered(false);
}

std::optional<QString> SectionIntro::blurb(const QString &section)
{
    // Built once, it holds the source texts, not translations; they are looked up on return, so a
    // language change needs no new map.
    static const std::map<QString, const char *> texts{
        {QStringLiteral("image"), "Make a picture from one sentence, or change your own photo. Pick the engine and the "
                                  "shape; the price is on the button, and everything you make stays here."},
        {QStringLiteral("video"), "Make a 5\u201315 second clip from a sentence or bring a picture to life, with sound "
                                  "if you like. Several can be made at once; they stay here."},
        {QStringLiteral("music"), "Describe a song and get a finished track with vocals or an instrumental in about "
                                  "two minutes."},
        {QStringLiteral("speech"), "Your text read aloud in the voice you choose, for voice-overs, ads and films."},
        {QStringLiteral("films"), "A whole film with an AI director: tell the idea, the director writes the script, "
                                  "films every scene with the same faces and puts the film together. Each director "
                                  "below has a style of their own \u2014 watch what they make."},
        {QStringLiteral("storyboards"), "Make a video scene by scene by hand: you write each scene, pick the style and "
                                        "the engine, and film them one by one. For full control."},
        {QStringLiteral("studio"), "Edit on this computer: put clips on a timeline, add titles, music, transitions and "
                                   "effects, and export a finished video."},
        {QStringLiteral("chat"), "Ask anything or describe what you want: the assistant writes, plans and makes "
                                 "pictures and clips right in the chat. A free chat is included every week; pictures "
                                 "and clips show their price before they start."},
        {QStringLiteral("tools"), "Every tool in one place: make it sharper, dub it into another language, make a photo "
                                  "talk, add sound effects and more."},
        {QStringLiteral("library"), "Everything you have made, in one place: find it, download it, share it or make "
                                    "something new from it."},
    };
    const auto found = texts.find(section);
    if (found == texts.end())
        return std::nullopt;
    return appText(found->second);
}

SectionIntro::SectionIntro(AppModel &model, QString section, bool compact, std::optional<Alternative> alternative,
    bool purpose, ShowcaseTile::TryThis tryThis, QWidget *parent, ShowcaseTile::PosterLoader loadPoster)
    : QWidget(parent)
    , m_model(&model)
    , m_section(std::move(section))
    , m_compact(compact)
    , m_alternative(std::move(alternative))
    , m_showPurpose(purpose)
    , m_tryThis(std::move(tryThis))
    , m_loadPoster(std::move(loadPoster))
    , m_purpose(new PurposeLabel(this))
    , m_examples(new QWidget(this))
    , m_header(new QLabel(m_examples))
    , m_strip(new QHBoxLayout)
{
    setObjectName(QStringLiteral("SectionIntro.") + m_section);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_compact ? 10 : 14);
    m_purpose->setObjectName(QStringLiteral("sectionIntro.purpose"));
    m_purpose->setFont(uiFont(14));
    m_purpose->setWordWrap(true);
    m_purpose->setMaximumWidth(760);
    m_purpose->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb)));
    column->addWidget(m_purpose);
    if (m_alternative) {
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        auto *link = new QPushButton(this);
        link->setObjectName(QStringLiteral("sectionIntro.alternative"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        // The button has no text of its own, as its words are in a child label; a screen reader
        // gets them from here.
        link->setAccessibleName(m_alternative->text);
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
        auto *row = new QHBoxLayout(link);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto *words = new QLabel(m_alternative->text, link);
        words->setFont(uiFont(12.5, QFont::Medium));
        words->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name(QColor::HexArgb)));
        auto *arrow = new QLabel(link);
        arrow->setPixmap(symbolIcon(QStringLiteral("arrow.right"), accent).pixmap(10, 10));
        for (QLabel *part : {words, arrow}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(part);
        }
        // QPushButton measures its own text and icon, not a layout set on it, so the size is taken
        // from the row.
        link->setFixedSize(row->sizeHint());
        connect(link, &QPushButton::clicked, this, [this] {
            if (m_alternative && m_alternative->open)
                m_alternative->open();
        });
        m_link = link;
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    auto *examples = new QVBoxLayout(m_examples);
    examples->setContentsMargins(0, 0, 0, 0);
    examples->setSpacing(m_compact ? 8 : 10);
    m_header->setObjectName(QStringLiteral("sectionIntro.header"));
    m_header->setFont(uiFont(13, QFont::DemiBold));
    examples->addWidget(m_header);
    auto *scroll = new QScrollArea(m_examples);
    scrollWithContent(*scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget;
    m_strip->setParent(nullptr);
    strip->setLayout(m_strip);
    // Room above for a hovered card's lift and below for its shadow (the strip clips what lies outside it).
    m_strip->setContentsMargins(0, int(CardLiftEffect::kLift), 0, 4 + int(CardLiftEffect::kBlur));
    m_strip->setSpacing(m_compact ? 10 : 12);
    scroll->setWidget(strip);
    strip->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // A tile's height plus the strip's margins, so the strip fits without vertical scrolling.
    scroll->setFixedHeight(ShowcaseTile::kHeight + m_strip->contentsMargins().top() + m_strip->contentsMargins().bottom());
    examples->addWidget(scroll);
    // The strip keeps its height: a short screen scrolls rather than cropping the tiles.
    m_examples->setFixedHeight(m_header->sizeHint().height() + examples->spacing() + scroll->height());
    column->addWidget(m_examples);
    // Both signals lead to a full rebuild: the choice of items depends on the configuration and
    // the language, and the tiles take their tooltips and accessible names while being built.
    connect(m_model, &AppModel::configurationChanged, this, &SectionIntro::rebuild);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &SectionIntro::rebuild);
    rebuild();
}

void SectionIntro::rebuild()
{
    const std::optional<QString> purpose = m_showPurpose ? blurb(m_section) : std::nullopt;
    m_purpose->setText(purpose.value_or(QString()));
    m_purpose->setVisible(purpose.has_value());
    m_header->setText(appText("What you can make"));
    // The strip also holds the stretch of the last run, whose widget() is null; deleting null does
    // nothing. The tiles are deleted at once, not later, so the pointers in m_tiles are dropped
    // right after.
    while (QLayoutItem *item = m_strip->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tiles.clear();
    std::vector<ShowcaseItem> items;
    // Without a model the list stays empty and the examples are hidden; the purpose text does not
    // depend on it.
    if (m_model)
        items = showcaseItems(m_model->configuration().revision, m_model->configuration().ui, m_section,
            AppLanguage::current());
    for (const ShowcaseItem &item : items) {
        auto *tile = new ShowcaseTile(item, m_tryThis, m_compact, ShowcaseListening::shared(), m_loadPoster);
        connect(tile, &ShowcaseTile::watchRequested, this, &SectionIntro::watchRequested);
        // Connected second, and Qt calls slots in the order of connection, so listeners of this
        // widget hear of the request before the player opens.
        connect(tile, &ShowcaseTile::watchRequested, this, &SectionIntro::showPlayer);
        m_strip->addWidget(tile, 0, Qt::AlignTop);
        m_tiles.push_back(tile);
    }
    m_strip->addStretch(1);
    m_examples->setVisible(!items.empty());
}

void SectionIntro::showPlayer(const ShowcaseItem &item)
{
    auto *sheet = new ShowcasePlayerSheet(item, m_tryThis);
    // Opened over the whole window, not just this widget. open() returns at once, so the dialog
    // has to outlive this call and deletes itself on closing.
    auto *dialog = new SheetDialog(window(), sheet);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &ShowcasePlayerSheet::closeRequested, dialog, &QDialog::reject);
    dialog->open();
}

void SectionIntro::changeEvent(QEvent *event)
{
    // Qt's own language event, beside the signal connected in the constructor; if both come, the
    // second rebuild just repeats the first.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

} // namespace tessary
