#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/media/PlayerEngine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

// The one object through which every showcase tile plays its audio preview, so that at most one preview sounds in
// the whole program: starting one stops the other, a second toggle of the same item stops it, and an address that
// cannot be played (the engine's failure: an error or invalid media) gives way to the next candidate address of
// the same sound, while that preview is still the current one. The end of the sound returns it to silence. The
// player is made on the first play only. Main thread only.
class ShowcaseListening final : public QObject {
    Q_OBJECT

public:
    using MakeEngine = std::function<std::unique_ptr<PlayerEngine>()>;

    // The program's one instance (Qt Multimedia's player).
    [[nodiscard]] static ShowcaseListening &shared();

    explicit ShowcaseListening(MakeEngine makeEngine = {}, QObject *parent = nullptr);
    ~ShowcaseListening() override;

    // The item whose preview plays (or is starting); none while silent.
    [[nodiscard]] const std::optional<QString> &playingID() const { return m_playingID; }
    // The current preview's player; none while silent.
    [[nodiscard]] PlayerEngine *engine() const { return m_engine.get(); }

    // Starts the item's preview, or stops it when it is the one playing; an item without sound only stops the
    // current one. The candidates are the sound's addresses (the storage host first for Russian).
    void toggle(const ShowcaseItem &item);
    // Silences the current preview and forgets it (a tile's own stop).
    void stopPreview();
    // Plays the first of `candidates` for the item `id`, the next one when it fails; silence when none is left.
    void play(QList<QUrl> candidates, const QString &id);

signals:
    void playingIDChanged();

private:
    // Pauses and drops the player and its watches; `playingID` is left to the caller.
    void stop();
    void setPlayingID(std::optional<QString> id);

    MakeEngine m_makeEngine;
    std::unique_ptr<PlayerEngine> m_engine;
    std::optional<QString> m_playingID;
};

} // namespace tessary
