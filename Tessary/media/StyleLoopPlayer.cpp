#include "Tessary/media/StyleLoopPlayer.h"

#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/VideoSurface.h"

namespace tessary {

StyleLoopPlayer::StyleLoopPlayer(const QUrl &url, bool playing, QWidget *parent, MakeEngine makeEngine)
    : QWidget(parent), m_url(url), m_playing(playing), m_makeEngine(std::move(makeEngine)),
      m_surface(new VideoSurface(this))
{
    if (!m_makeEngine)
        m_makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_surface->setFillsBackground(false);
    connect(m_surface, &VideoSurface::firstFrame, m_surface, &QWidget::show);
    rebuild();
}

StyleLoopPlayer::~StyleLoopPlayer()
{
    // The surface lets go of the sink before the engine (and its sink) goes.
    m_surface->setVideoSink(nullptr);
}

void StyleLoopPlayer::setURL(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    rebuild();
}

void StyleLoopPlayer::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    if (m_playing)
        m_engine->play();
    else
        m_engine->pause();
}

bool StyleLoopPlayer::surfaceShown() const
{
    return !m_surface->isHidden();
}

void StyleLoopPlayer::rebuild()
{
    m_surface->hide();
    m_surface->setVideoSink(nullptr);
    m_engine = m_makeEngine();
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
