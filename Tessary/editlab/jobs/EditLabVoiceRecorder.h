#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessary::editlab {

// The microphone recorder of voiceover takes. It names each take after the time it began, so no earlier take is
// overwritten, and reports what went wrong (no microphone, a recorder that does not start) in `problem`. While a
// take runs it publishes the seconds recorded and the input level for the panel's clock and meter. Main thread.
class EditLabVoiceRecorder : public QObject {
    Q_OBJECT

public:
    ~EditLabVoiceRecorder() override = default;

    // Starts a take in `folder`; `timelineTime` is kept as `startedAt`.
    virtual void start(const QString &folder, double timelineTime) = 0;
    // Stops the take; its file, or none when nothing was recording.
    virtual std::optional<QString> stop() = 0;
    [[nodiscard]] virtual bool recording() const = 0;
    [[nodiscard]] virtual double startedAt() const = 0;
    [[nodiscard]] virtual std::optional<QString> problem() const = 0;
    // Seconds recorded in the current (or last) take.
    [[nodiscard]] virtual double elapsed() const = 0;
    // The input level, 0 to 1: 10^(dBFS / 40) of the latest sound.
    [[nodiscard]] virtual float level() const = 0;

signals:
    // `recording`, `elapsed`, `level` or `problem` changed.
    void changed();
};

} // namespace tessary::editlab
