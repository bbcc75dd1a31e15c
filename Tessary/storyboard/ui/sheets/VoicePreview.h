#pragma once

#include "Tessary/media/PlayerEngine.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

// The voice editor's previews: one at a time, each on a fresh player. A preview that plays to its end (or cannot
// be played) gives its button back the play mark. Preview addresses are http(s) only. Main thread only.
class VoicePreview final : public QObject {
    Q_OBJECT

public:
    using MakeEngine = std::function<std::unique_ptr<PlayerEngine>()>;

    // `makeEngine` none: the program's player (sound goes to an output device only while there is one).
    explicit VoicePreview(MakeEngine makeEngine = {}, QObject *parent = nullptr);
    ~VoicePreview() override;

    [[nodiscard]] const std::optional<QString> &playingVoiceID() const { return m_playingVoiceID; }
    [[nodiscard]] PlayerEngine *player() const { return m_player.get(); }

    // Without a usable address nothing happens; the voice playing stops; another voice replaces the one playing.
    void toggle(const QString &voiceID, const std::optional<QUrl> &url);
    void stop();

    // Whether a preview button of a voice with this address can play.
    [[nodiscard]] static bool isPlayable(const std::optional<QUrl> &url);

Q_SIGNALS:
    void changed();

private:
    MakeEngine m_makeEngine;
    std::unique_ptr<PlayerEngine> m_player;
    std::optional<QString> m_playingVoiceID;
};

} // namespace tessary
