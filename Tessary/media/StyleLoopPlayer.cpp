/*
 * Plays one muted, looping clip through an engine whose sink is lent to a surface that stays
 * hidden until a frame arrives. The constructor and a change of address both go through rebuild,
 * which swaps the engine; the surface's firstFrame signal then leads to fadeIn. The wish to play
 * is kept in m_playing, so a rebuilt engine follows it even when it changed while there was no
 * engine.
 */
#include "Tessary/media/StyleLoopPlayer.h"

#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/VideoSurface.h"
#include "Tessary/ui/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace tessary {

StyleLoopPlayer::StyleLoopPlayer(const QUrl &url, bool playing, QWidget *parent, MakeEngine makeEngine)
    : QWidget(parent), m_url(url), m_playing(playing), m_makeEngine(std::move(makeEngine)),
      m_surface(new VideoSurface(this))
{
    if (!m_makeEngine)
        m_makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_surface->setFillsBackground(false);
    connect(m_surface, &VideoSurface::firstFrame, this, &StyleLoopPlayer::fadeIn);
    connect(m_surface, &VideoSurface::framesUnreadable, this, [this] {
        if (m_engine)
            m_engine->reportUnreadableFrames();
    });
    rebuild();
}

StyleLoopPlayer::~StyleLoopPlayer()
{
    // The surface lets go of the sink before the engine (and its sink) goes.
    m_surface->setVideoSink(nullptr);
}

void StyleLoopPlayer::setURL(const QUrl &url)
{
    // Equal addresses are skipped only while an engine exists, so after tearDown the same address
    // builds the player again.
    if (url == m_url && m_engine)
        return;
    m_url = url;
    rebuild();
}

void StyleLoopPlayer::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    if (!m_engine)
        return;
    if (m_playing)
        m_engine->play();
    else
        m_engine->pause();
}

bool StyleLoopPlayer::surfaceShown() const
{
    return !m_surface->isHidden();
}

void StyleLoopPlayer::tearDown()
{
    if (!m_engine)
        return;
    m_engine->pause();
    m_surface->hide();
    m_surface->setVideoSink(nullptr);
    m_engine.reset();
}

void StyleLoopPlayer::fadeIn()
{
    // A surface already on show is left alone, so a repeated signal cannot restart the fade.
    if (!m_surface->isHidden())
        return;
    m_surface->show();
    if (Appearance::instance().reduceMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(m_surface);
    effect->setOpacity(0);
    m_surface->setGraphicsEffect(effect);
    // The effect owns the animation: when rebuild takes the effect off the surface, a fade still
    // running goes with it.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(600);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // Drawn without the effect once faded in: the effect costs a pass per frame.
    connect(fade, &QPropertyAnimation::finished, m_surface, [surface = m_surface] { surface->setGraphicsEffect(nullptr); });
    fade->start();
}

void StyleLoopPlayer::rebuild()
{
    m_surface->hide();
    m_surface->setGraphicsEffect(nullptr);
    // The old sink goes with the old engine, which the next assignment destroys, so the surface
    // must let go of it first.
    m_surface->setVideoSink(nullptr);
    m_engine = m_makeEngine();
    m_failed = false;
    connect(m_engine.get(), &PlayerEngine::failed, this, [this] {
        m_failed = true;
        m_surface->hide();
    });
    m_engine->setMuted(true);
    m_engine->setLooping(true);
    m_engine->setSource(m_url);
    m_surface->setVideoSink(m_engine->videoSink());
    if (m_playing)
        m_engine->play();
}

void StyleLoopPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_surface->setGeometry(rect());
}

} // namespace tessary
