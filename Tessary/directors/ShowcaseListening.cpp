/*
 * Plays one preview at a time by pairing a player engine with the playing item's id. A toggle
 * clears both, sets the new id, then hands the candidate addresses to a fresh engine. That
 * engine's end or failure signal leads back here, to silence or the next address.
 */
#include "Tessary/directors/ShowcaseListening.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/platform/ApplicationObjects.h"

#include <QCoreApplication>
#include <QPointer>

namespace tessary {

ShowcaseListening &ShowcaseListening::shared()
{
    // The application object owns the instance, so this pointer turns null once it is destroyed.
    static QPointer<ShowcaseListening> instance;
    if (!instance) {
        instance = new ShowcaseListening({}, qApp);
        keepForApplication(instance);
    }
    return *instance;
}

ShowcaseListening::ShowcaseListening(MakeEngine makeEngine, QObject *parent)
    : QObject(parent)
    , m_makeEngine(std::move(makeEngine))
{
    if (!m_makeEngine)
        m_makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
}

ShowcaseListening::~ShowcaseListening()
{
    stop();
}

void ShowcaseListening::setPlayingID(std::optional<QString> id)
{
    // An unchanged id emits nothing, so moving to a fallback address causes no notification.
    if (id == m_playingID)
        return;
    m_playingID = std::move(id);
    emit playingIDChanged();
}

void ShowcaseListening::stop()
{
    if (!m_engine)
        return;
    // The old item's end and failure no longer reach this object.
    m_engine->disconnect(this);
    m_engine->pause();
    // This can run inside the engine's own signal, so deletion waits for the event loop.
    PlayerEngine *old = m_engine.release();
    old->deleteLater();
}

void ShowcaseListening::stopPreview()
{
    stop();
    setPlayingID(std::nullopt);
}

void ShowcaseListening::toggle(const ShowcaseItem &item)
{
    // Must be read before stopPreview() clears the id.
    const bool wasPlaying = m_playingID == item.id;
    stopPreview();
    if (wasPlaying || !item.audio)
        return;
    setPlayingID(item.id);
    const bool preferStorageHost = AppLanguage::current().toLower().startsWith(QLatin1String("ru"));
    play(mediaURLCandidates(*item.audio, preferStorageHost), item.id);
}

void ShowcaseListening::play(QList<QUrl> candidates, const QString &id)
{
    stop();
    if (candidates.isEmpty()) {
        setPlayingID(std::nullopt);
        return;
    }
    const QUrl first = candidates.takeFirst();
    m_engine = m_makeEngine();
    connect(m_engine.get(), &PlayerEngine::ended, this, [this] { stopPreview(); });
    // With addresses A and B, A's failure plays B with an empty rest; B's failure then ends in
    // silence.
    connect(m_engine.get(), &PlayerEngine::failed, this, [this, rest = std::move(candidates), id] {
        // A failure of a preview that is no longer the current one changes nothing.
        if (m_playingID == id)
            play(rest, id);
    });
    m_engine->setSource(first);
    m_engine->play();
}

} // namespace tessary
