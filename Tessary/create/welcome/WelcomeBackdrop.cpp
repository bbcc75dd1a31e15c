/*
 * Paints a poster over the whole widget and, when conditions allow, plays a looping clip between
 * it and a gradient shade. The first show schedules load(), which fetches a remote poster and then
 * the clip's file. Changes of visibility, window exposure, application state, power saving and
 * reduced motion lead to updatePlayback(), which reads all conditions afresh instead of relying on
 * what the signal carried. That method also creates the player, so it runs again once the clip's
 * file has arrived.
 */
#include "Tessary/create/welcome/WelcomeBackdrop.h"

#include "Tessary/create/welcome/PowerSaverState.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/AfterFirstPaint.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/UiResources.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QWindow>

namespace tessary {

namespace {

constexpr char kPosterResource[] = ":/images/WelcomePoster.svg";
// The built-in picture is drawn once at this size and scaled to the window.
constexpr QSize kBuiltInPosterSize(1920, 1080);

// The gradient over poster and reel: black, densest at the top and the bottom.
class BackdropShade final : public QWidget {
public:
    explicit BackdropShade(QWidget *parent)
        : QWidget(parent)
    {
        // The shade covers the whole backdrop, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        const QColor black(Qt::black);
        gradient.setColorAt(0, withOpacity(black, 0.55));
        gradient.setColorAt(0.35, withOpacity(black, 0.15));
        gradient.setColorAt(0.6, withOpacity(black, 0.15));
        gradient.setColorAt(1, withOpacity(black, 0.6));
        painter.fillRect(rect(), gradient);
    }
};

// `image` scaled to cover `box` (aspect kept), centred and cropped.
void drawFilling(QPainter &painter, const QImage &image, const QRect &box)
{
    if (image.isNull() || box.isEmpty())
        return;
    // Expanding makes the smaller fit exact and lets the other side overflow. A 1920 × 1080 image
    // in a 1000 × 1000 box becomes about 1778 × 1000 and starts at x = -389, so the same amount is
    // cut off left and right.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.x() + (box.width() - scaled.width()) / 2, box.y() + (box.height() - scaled.height()) / 2,
        scaled.width(), scaled.height());
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace

bool reelMayPlay(const ReelConditions &conditions)
{
    return conditions.shown && conditions.exposed && conditions.applicationActive && !reelHeldBack(conditions);
}

// Kept apart from reelMayPlay() because these two conditions also hide the player, while the
// others only pause it.
bool reelHeldBack(const ReelConditions &conditions)
{
    return conditions.powerSaver || conditions.reduceMotion;
}

// Poster and loop are filled in separately: a configuration with only a poster keeps it and takes
// the default loop.
WelcomeReelConfiguration effectiveWelcomeReel(const std::optional<WelcomeReelConfiguration> &reel)
{
    const WelcomeReelConfiguration &fallback = welcomeReelDefault();
    WelcomeReelConfiguration effective = reel.value_or(fallback);
    if (!effective.poster)
        effective.poster = fallback.poster;
    if (!effective.loop)
        effective.loop = fallback.loop;
    return effective;
}

WelcomeBackdrop::WelcomeBackdrop(std::optional<WelcomeReelConfiguration> reel, Services services, QWidget *parent)
    : QWidget(parent)
    , m_reel(std::move(reel))
    , m_services(std::move(services))
    , m_shade(new BackdropShade(this))
{
    // Comes before any painting, since builtInPoster() reads its picture from the resources.
    ensureUiResources();
    setObjectName(QStringLiteral("welcome.backdrop"));
    // Qt does not clear the background for such a widget, so paintEvent() must cover every pixel;
    // its black fill does so even when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString());
    // Services left empty by the caller get the shared ones here, so load() can call both
    // functions without testing them.
    if (!m_services.loadPoster) {
        m_services.loadPoster = [](QUrl url) { return ImagePipeline::shared().image(std::move(url), kPosterMaxPixel); };
    }
    if (!m_services.fetchClip)
        m_services.fetchClip = [](QUrl clip) { return ClipCache::shared().localFile(std::move(clip)); };
    if (!m_services.powerSaver)
        m_services.powerSaver = &PowerSaverState::shared();
    connect(m_services.powerSaver, &PowerSaverState::changed, this, &WelcomeBackdrop::updatePlayback);
    connect(&Appearance::instance(), &Appearance::reduceMotionChanged, this, &WelcomeBackdrop::updatePlayback);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &WelcomeBackdrop::updatePlayback);
}

WelcomeBackdrop::~WelcomeBackdrop() = default;

ReelConditions WelcomeBackdrop::conditions() const
{
    ReelConditions conditions;
    conditions.shown = isVisible();
    // The window is unknown until the first show event, and the exposed condition is false until
    // then.
    conditions.exposed = m_window && m_window->isExposed();
    conditions.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    conditions.powerSaver = m_services.powerSaver && m_services.powerSaver->isOn();
    conditions.reduceMotion = Appearance::instance().reduceMotion();
    return conditions;
}

const QImage &WelcomeBackdrop::builtInPoster()
{
    // Rendered on first need and then kept. If the SVG cannot be read the image stays null,
    // drawFilling() returns early and the black background remains.
    if (m_builtInPoster.isNull()) {
        QSvgRenderer renderer{QString::fromLatin1(kPosterResource)};
        if (renderer.isValid()) {
            m_builtInPoster = QImage(kBuiltInPosterSize, QImage::Format_RGB32);
            m_builtInPoster.fill(Qt::black);
            QPainter painter(&m_builtInPoster);
            renderer.render(&painter);
        }
    }
    return m_builtInPoster;
}

void WelcomeBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    drawFilling(painter, m_remotePoster ? *m_remotePoster : builtInPoster(), rect());
}

void WelcomeBackdrop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_shade->setGeometry(rect());
    if (m_player)
        m_player->setGeometry(rect());
}

void WelcomeBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window may not exist before the widget is shown, and it can differ at a later
    // show, so it is looked up each time.
    watchWindow();
    // The reel is fetched once the window is on screen: opening the connection sets up TLS, which is no part of
    // the first frame.
    if (!m_loadStarted) {
        // Set when the load is scheduled, not when it ends, so hiding and showing again does not
        // start a second one.
        m_loadStarted = true;
        afterFirstPaint(this, this, [this] { load(); });
    }
    updatePlayback();
}

void WelcomeBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updatePlayback();
}

void WelcomeBackdrop::watchWindow()
{
    QWindow *handle = window()->windowHandle();
    if (handle == m_window)
        return;
    // The old window must stop reporting here, or its expose events would go on arriving beside
    // those of the new one.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = handle;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WelcomeBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose) {
        // After the window has taken the new state.
        QMetaObject::invokeMethod(this, &WelcomeBackdrop::updatePlayback, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> WelcomeBackdrop::load()
{
    // The backdrop can be deleted during either await, so this pointer is tested after each before
    // a member is used.
    QPointer<WelcomeBackdrop> self(this);
    // A copy in the coroutine's frame, so the addresses stay valid across the awaits.
    const WelcomeReelConfiguration reel = effectiveReel();
    const WelcomeReelConfiguration &fallback = welcomeReelDefault();
    // The built-in picture stands for the built-in reel's poster: nothing to load.
    if (reel.poster && reel.poster != fallback.poster) {
        std::optional<QImage> poster = co_await m_services.loadPoster(reel.poster->url);
        if (!self)
            co_return;
        // A failed or null poster changes nothing: the built-in picture stays, and the clip is
        // still fetched.
        if (poster && !poster->isNull()) {
            m_remotePoster = std::move(poster);
            update();
        }
    }
    if (reel.loop) {
        std::optional<QUrl> file = co_await m_services.fetchClip(reel.loop->url);
        if (!self)
            co_return;
        if (file) {
            m_file = std::move(file);
            // Conditions may have been right for some time while only the file was lacking, so
            // playback is decided again now.
            updatePlayback();
        }
    }
}

void WelcomeBackdrop::updatePlayback()
{
    const ReelConditions now = conditions();
    const bool play = reelMayPlay(now);
    if (!m_player) {
        // The player is made on screen only, once there is a clip to play.
        if (!play || !m_file)
            return;
        // Created with playing already allowed, so the new player needs no setPlaying() call here.
        m_player = new StyleLoopPlayer(*m_file, true, this, m_services.makeEngine);
        m_player->setObjectName(QStringLiteral("welcome.reel"));
        m_player->setGeometry(rect());
        // A new child lies on top of its siblings; without this the clip would cover the shade.
        m_player->stackUnder(m_shade);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_player->show();
        return;
    }
    // With the application inactive but neither power saving nor reduced motion on, play is false
    // and the player stays visible with a still frame; with power saving on it is paused and
    // hidden, and the poster shows.
    m_player->setPlaying(play);
    // Held back, the reel is not shown at all; paused otherwise, its last frame stays.
    m_player->setVisible(!reelHeldBack(now));
}

} // namespace tessary
