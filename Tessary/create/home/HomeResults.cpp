/*
 * Turns a fixed table into the home screen's result cards, picks their column count for a width,
 * and shows one result per card widget. homeResults lets a configured card of the same id replace
 * the media. A card fetches nothing when built: loadWhenInView sets the poster or asks for a
 * still, and the hover state makes and drops the loop player. Wash, still, poster and player share
 * the band of kMediaHeight, so sizeHint, resizeEvent, placePoster and paintEvent have to agree on
 * it.
 */
#include "Tessary/create/home/HomeResults.h"

#include "Tessary/create/home/HomeStills.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QEnterEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>

namespace tessary {

namespace {

constexpr int kMediaHeight = 150;

// Plain pointers keep the table constexpr. A null loop marks an entry without a clip; the texts go
// through QString::fromLatin1, so a character outside Latin-1 would come out garbled.
struct BuiltIn {
    const char *id, *title, *line, *poster, *loop;
    HomeResult::Action action;
    const char *director;
};

constexpr BuiltIn kBuiltIn[] = {
    {"film", "Film", "A realistic film with an AI director", "/images/showcase/v3/films/film_alien_vegas.jpg",
        "/video/showcase/v3/films/film_alien_vegas.mp4", HomeResult::Action::director, "default"},
    {"ad", "Ad", "A commercial for your product", "/images/showcase/v3/gen_pancakes_ad.jpg",
        "/video/showcase/v3/gen_pancakes_ad.mp4", HomeResult::Action::director, "ad"},
    {"cartoon", "Cartoon", "An animated story, scene by scene", "/images/showcase/v3/gen_fox_cartoon.jpg",
        "/video/showcase/v3/gen_fox_cartoon.mp4", HomeResult::Action::director, "cartoon"},
    {"music_video", "Music video", "Pictures cut to your track", "/images/showcase/v3/home/music_video_anime.jpg",
        "/video/showcase/v3/home/music_video_anime.mp4", HomeResult::Action::director, "music_video"},
    {"product_photo", "Product photo", "Your product in a studio shot",
        "/images/gp/image_20260926155837_bac70263_678355.jpg", nullptr, HomeResult::Action::productPhoto, ""},
    {"talking_avatar", "Talking avatar", "A face from a photo says your words", "/images/showcase/v3/avatar/talking_avatar.jpg",
        "/video/showcase/v3/avatar/talking_avatar_loop.mp4", HomeResult::Action::lipSync, ""},
};

// Gives no address for a null path or an empty host, so without a content host a card has just its
// words unless the configuration brings media. The path needs its leading slash: a QUrl with a
// host and a relative path is invalid.
std::optional<QUrl> onHost(const char *path, const QString &host)
{
    if (!path || host.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QString::fromLatin1(path));
    return url;
}

} // namespace

std::vector<HomeResult> homeResults(bool hasLipSync, const std::optional<HomeCardsConfiguration> &cards,
    const QString &contentHost)
{
    std::vector<HomeResult> results;
    for (const BuiltIn &entry : kBuiltIn) {
        if (entry.action == HomeResult::Action::lipSync && !hasLipSync)
            continue;
        HomeResult result;
        result.id = QString::fromLatin1(entry.id);
        result.title = QString::fromLatin1(entry.title);
        result.line = QString::fromLatin1(entry.line);
        result.poster = onHost(entry.poster, contentHost);
        result.loop = onHost(entry.loop, contentHost);
        result.action = entry.action;
        result.director = QString::fromLatin1(entry.director);
        if (cards) {
            // An entry with neither a poster nor a loop is passed over, so the built-in media
            // stays, and of several matching entries the first with media wins. If product_photo
            // is configured with a loop alone, its built-in poster is dropped and the card turns
            // to the loop's still.
            const auto card = std::find_if(cards->cards.begin(), cards->cards.end(), [&](const HomeCardsConfiguration::Card &each) {
                return each.id == result.id && (each.poster || each.loop);
            });
            if (card != cards->cards.end()) {
                result.poster = card->poster ? std::optional(card->poster->url) : std::nullopt;
                result.loop = card->loop ? std::optional(card->loop->url) : std::nullopt;
            }
        }
        results.push_back(std::move(result));
    }
    return results;
}

// Six cards need 170 * 6 + 14 * 5 = 1090 to share one row; at 800 they take three columns. Four
// cards need 722, and at 720 they take two columns, since three would leave the fourth alone.
HomeResultLayout homeResultLayout(int count, double width)
{
    HomeResultLayout layout;
    if (count >= 4 && width >= 170.0 * count + 14.0 * (count - 1))
        layout.columns = count;
    else if (width >= 718)
        layout.columns = (count % 3 == 0 || count >= 5) ? 3 : 2;
    else
        layout.columns = 2;
    // Five cards in two columns leave one over (5 % 2 = 1), while in three columns they leave two,
    // which is no lone card. A count of zero gives false.
    layout.loneLast = layout.columns > 1 && count % layout.columns == 1;
    return layout;
}

// --- The card

ResultCard::ResultCard(const QString &title, const QString &line, std::optional<QUrl> poster, std::optional<QUrl> loop,
    QWidget *parent, HomeStills *stills)
    : QAbstractButton(parent)
    , m_loop(std::move(loop))
    , m_posterURL(poster)
    , m_poster(new CachedImageView(900, this))
    , m_title(new QLabel(title, this))
    , m_line(new QLabel(line, this))
{
    setObjectName(QStringLiteral("ResultCard"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(line);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(150);
    m_poster->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The card's wash shows until the picture is there (and for good when it cannot be had).
    m_poster->setPlaceholderColor(QColor(Qt::transparent));
    m_title->setFont(uiFont(14, QFont::DemiBold));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_line->setFont(uiFont(11.5));
    m_line->setWordWrap(true);
    m_line->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette secondary = m_line->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
    m_line->setPalette(secondary);
    m_stills = stills ? stills : &HomeStills::program();
}

QSize ResultCard::sizeHint() const
{
    const int lines = QFontMetrics(m_line->font()).lineSpacing() * 2;
    return {220, kMediaHeight + 10 + m_title->sizeHint().height() + 3 + lines + 10};
}

void ResultCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // The loop plays only while the pointer is over the card; leaving it lets go of the player.
    if (hovered && m_loop && !m_loopPlayer) {
        m_loopPlayer = new StyleLoopPlayer(*m_loop, true, this);
        m_loopPlayer->setGeometry(0, 0, width(), kMediaHeight);
        m_loopPlayer->show();
    } else if (!hovered && m_loopPlayer) {
        // deleteLater waits for the event loop, so the player is torn down now and the pointer
        // cleared at once; a quick return of the mouse then makes a new player instead of finding
        // the old one.
        m_loopPlayer->tearDown();
        m_loopPlayer->deleteLater();
        m_loopPlayer.clear();
    }
    update();
}

void ResultCard::loadWhenInView()
{
    // Nothing is recorded when the card is hidden or scrolled out, so a later call tries again.
    if (!isVisible() || visibleRegion().isEmpty())
        return;
    if (m_posterURL && !m_poster->url()) {
        m_poster->setURL(m_posterURL);
        startZoom();
    }
    if (!m_posterURL && m_loop && !m_stillAsked && m_stills) {
        // Set before the request, so further calls while it runs do not ask twice; a still that
        // fails is not asked for again.
        m_stillAsked = true;
        // The lambda captures nothing because its object is gone once this statement ends, while a
        // coroutine's parameters live in its frame. The card may be destroyed during the wait,
        // hence the QPointer checked after it.
        [](QPointer<ResultCard> self, QPointer<HomeStills> stills, QUrl loop) -> QCoro::Task<> {
            if (!stills)
                co_return;
            std::optional<QImage> still = co_await stills->still(loop, 1.5);
            if (self && still) {
                self->m_still = std::move(still);
                self->update();
            }
        }(QPointer<ResultCard>(this), m_stills, *m_loop);
    }
}

void ResultCard::startZoom()
{
    // Only a poster without a loop moves, and never with reduced motion.
    if (m_loop || m_zoomAnimation || Appearance::instance().reduceMotion())
        return;
    m_zoomAnimation = new QVariantAnimation(this);
    m_zoomAnimation->setStartValue(1.0);
    m_zoomAnimation->setEndValue(1.1);
    m_zoomAnimation->setDuration(14000);
    m_zoomAnimation->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_zoom = value.toDouble();
        placePoster();
    });
    // Each pass ends with the direction turned round, so the zoom runs from 1.0 to 1.1 and back
    // without a jump.
    connect(m_zoomAnimation, &QVariantAnimation::finished, this, [this] {
        m_zoomAnimation->setDirection(m_zoomAnimation->direction() == QAbstractAnimation::Forward
                ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
        m_zoomAnimation->start();
    });
    m_zoomAnimation->start();
}

void ResultCard::placePoster()
{
    // The zoomed poster stays centred on the band. At width 220 and zoom 1.1 it is 242 by 165, set
    // 11 to the left and 7.5 above, and hangs 7.5 below the band, within the 10 pixels kept free
    // above the title.
    const QSizeF area(width(), kMediaHeight);
    const QSizeF zoomed = area * m_zoom;
    m_poster->setGeometry(QRectF(QPointF((area.width() - zoomed.width()) / 2, (area.height() - zoomed.height()) / 2), zoomed)
                              .toAlignedRect());
}

void ResultCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    loadWhenInView();
    setHovered(true);
}

void ResultCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ResultCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placePoster();
    if (m_loopPlayer)
        m_loopPlayer->setGeometry(0, 0, width(), kMediaHeight);
    const int textTop = kMediaHeight + 10;
    const int titleHeight = m_title->sizeHint().height();
    m_title->setGeometry(12, textTop, width() - 24, titleHeight);
    m_line->setGeometry(12, textTop + titleHeight + 3, width() - 24, QFontMetrics(m_line->font()).lineSpacing() * 2);
    // The media and its text are clipped to the card's rounded shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void ResultCard::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    QLinearGradient wash(QPointF(0, 0), QPointF(width(), kMediaHeight));
    wash.setColorAt(0, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.22));
    wash.setColorAt(1, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.18));
    // The saved state ends the clip before the border is drawn, which would otherwise lose its
    // outer half.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRect(0, 0, width(), kMediaHeight), wash);
    if (m_still && !m_still->isNull()) {
        // The still fills the media area, its overflow cut.
        const QSizeF scaled = QSizeF(m_still->size()).scaled(QSizeF(width(), kMediaHeight), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - scaled.width()) / 2, (kMediaHeight - scaled.height()) / 2), scaled);
        // Intersecting keeps the rounded clip set above; replacing it would square the still's top
        // corners.
        painter.setClipRect(QRect(0, 0, width(), kMediaHeight), Qt::IntersectClip);
        painter.drawImage(target, *m_still);
    }
    painter.restore();
    const bool lit = m_hovered || hasFocus();
    painter.setPen(QPen(withOpacity(primaryColor(scheme), lit ? 0.16 : 0.06), 1));
    painter.drawPath(shape);
}

} // namespace tessary
