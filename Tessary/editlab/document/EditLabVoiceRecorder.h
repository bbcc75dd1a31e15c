#pragma once

#include <QString>

#include <optional>

namespace tessary::editlab {

// The microphone recorder of voiceover takes. It names each take after the time it began, so no earlier take is
// overwritten, and reports what went wrong (no microphone access, a recorder that does not start) in `problem`.
class EditLabVoiceRecorder {
public:
    virtual ~EditLabVoiceRecorder() = default;

    // Starts a take in `folder`; `timelineTime` is kept as `startedAt`.
    virtual void start(const QString &folder, double timelineTime) = 0;
    // Stops the take; its file, or none when nothing was recording.
    virtual std::optional<QString> stop() = 0;
    [[nodiscard]] virtual bool recording() const = 0;
    [[nodiscard]] virtual double startedAt() const = 0;
    [[nodiscard]] virtual std::optional<QString> problem() const = 0;
};

} // namespace tessary::editlab
