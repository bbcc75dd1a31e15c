#include "Tessary/music/tracks/MusicPlayer.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

std::unique_ptr<PlayerEngine> soundPlayer()
{
    return std::make_unique<QtPlayerEngine>(nullptr, QtPlayerEngine::Content::soundOnly);
}

} // namespace

MusicPlayer::Services MusicPlayer::Services::program(const AppModel &model)
{
    Services services;
    services.makeBackend = [] { return soundPlayer(); };
    services.sleeper = model.environment().sleeper;
    services.interfaceLanguage = [] { return AppLanguage::current(); };
    services.localCopy = [](QUrl url) { return ClipCache::shared().localFile(std::move(url)); };
    return services;
}

MusicPlayer::MusicPlayer(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
}

MusicPlayer::~MusicPlayer()
{
    // In order: no more readings, no copy that could still arrive, the sound stopped and its source let go, and
    // only then the platform player itself.
    stopTicks();
    m_fetch.cancel();
    if (m_backend) {
        m_backend->disconnect(this);
        m_backend->pause();
        m_backend->setSource(QUrl());
        m_backend.reset();
    }
}

bool MusicPlayer::isCurrent(const GeneratedAsset &track) const
{
    return m_current && m_current->id == track.id;
}

void MusicPlayer::play(const GeneratedAsset &track)
{
    if (isCurrent(track)) {
        toggle();
        return;
    }
    const std::optional<QUrl> &address = track.localURL ? track.localURL : track.sourceURL;
    if (!address || address->isEmpty())
        return;
    m_current = track;
    const double stored = track.duration.value_or(0);
    m_time = 0;
    m_duration = std::isfinite(stored) && stored > 0 ? stored : 0;
    const QString language = m_services.interfaceLanguage ? m_services.interfaceLanguage() : QString();
    m_playing = true;
    load(address->isLocalFile() ? *address
                                : regionalMediaURL(*address, prefersStorageHost(language), m_services.storage));
    if (!fetching())
        m_backend->play();
    startTicks();
    Q_EMIT stateChanged();
    Q_EMIT timeChanged();
}

void MusicPlayer::toggle()
{
    if (!m_current || !m_backend)
        return;
    // While the copy is fetched only the wish changes; the copy starts playing when it arrives, if still wished.
    if (!fetching()) {
        if (m_playing)
            m_backend->pause();
        else
            m_backend->play();
    }
    setPlaying(!m_playing);
}

void MusicPlayer::close()
{
    m_fetch.cancel();
    if (m_backend) {
        m_backend->pause();
        m_backend->setSource(QUrl());
    }
    m_loaded.clear();
    const bool changed = m_playing || m_current;
    m_current.reset();
    m_playing = false;
    stopTicks();
    if (changed)
        Q_EMIT stateChanged();
}

void MusicPlayer::seek(double seconds)
{
    if (!m_current || !m_backend || !std::isfinite(seconds))
        return;
    seconds = std::max(0.0, seconds);
    m_backend->setPosition(seconds);
    setTime(seconds);
}

void MusicPlayer::load(const QUrl &url)
{
    if (!m_backend) {
        m_backend = m_services.makeBackend ? m_services.makeBackend() : soundPlayer();
        connect(m_backend.get(), &PlayerEngine::ended, this, &MusicPlayer::itemEnded);
        connect(m_backend.get(), &PlayerEngine::failed, this, &MusicPlayer::itemFailed);
    }
    m_loaded = url;
    m_fetch.cancel();
    if (url.isLocalFile() || !m_services.localCopy) {
        m_backend->setSource(url);
        return;
    }
    // The item before stops now; the copy is played once it is on disk. The address itself is never streamed: no
    // copy counts as a failure of the item.
    m_backend->setSource(QUrl());
    QPointer<MusicPlayer> self(this);
    auto copying = m_services.localCopy;
    m_fetch.start(
        [copying, url](CancellationToken) -> QCoro::Task<std::optional<QUrl>> { co_return co_await copying(url); },
        [self, url](std::optional<QUrl> copy) {
            if (!self || !self->m_current || self->m_loaded != url || !self->m_backend)
                return;
            if (!copy || !copy->isLocalFile()) {
                self->itemFailed();
                return;
            }
            self->m_backend->setSource(*copy);
            // A seek made while the copy was fetched applies to it.
            if (self->m_time > 0)
                self->m_backend->setPosition(self->m_time);
            if (self->m_playing)
                self->m_backend->play();
        });
}


void MusicPlayer::setPlaying(bool playing)
{
    if (playing)
        startTicks();
    else
        stopTicks();
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT stateChanged();
}

void MusicPlayer::setTime(double seconds)
{
    const double time = std::isfinite(seconds) ? seconds : 0;
    if (time == m_time)
        return;
    m_time = time;
    Q_EMIT timeChanged();
}

void MusicPlayer::setDuration(double seconds)
{
    // An unknown length (a stream, an item still opening) keeps the last good one.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds == m_duration)
        return;
    m_duration = seconds;
    Q_EMIT timeChanged();
}

void MusicPlayer::readPosition()
{
    if (!m_backend || !m_current)
        return;
    setTime(m_backend->position());
    setDuration(m_backend->duration());
}

void MusicPlayer::itemEnded()
{
    // The track stays current, paused at its start: the next play begins it again.
    setPlaying(false);
    if (m_backend)
        m_backend->setPosition(0);
    setTime(0);
}

void MusicPlayer::itemFailed()
{
    // A file on the storage host is tried once more from the content host; anything else is reported as
    // unplayable and stays as it is.
    if (!m_current)
        return;
    const std::optional<QUrl> copy = contentHostURL(m_loaded, m_services.storage);
    if (!copy) {
        Q_EMIT unplayable();
        return;
    }
    load(*copy);
    if (m_playing)
        m_backend->play();
}

void MusicPlayer::startTicks()
{
    if (m_ticks)
        return;
    m_ticks = std::make_unique<CancellationSource>();
    tick(m_ticks->token());
}

void MusicPlayer::stopTicks()
{
    if (!m_ticks)
        return;
    m_ticks->cancel();
    m_ticks.reset();
}

QCoro::Task<> MusicPlayer::tick(CancellationToken token)
{
    const QPointer<MusicPlayer> self(this);
    // The sleeper is held here: it must outlive the sleep under way.
    const std::shared_ptr<Sleeper> held = m_services.sleeper;
    Sleeper &sleeper = held ? *held : systemSleeper();
    try {
        while (true) {
            co_await sleeper.sleepFor(kTick, token);
            if (!self || token.isCancelled())
                co_return;
            self->readPosition();
        }
    } catch (const CancellationError &) {
    }
}

} // namespace tessary
