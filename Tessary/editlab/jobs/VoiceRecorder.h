#pragma once

#include "Tessary/editlab/jobs/EditLabVoiceRecorder.h"
#include "Tessary/editlab/jobs/PcmSource.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace tessary::editlab {

class TakeEncoder;

// The voice recorder of this computer: the microphone's samples (a PcmSource) encoded as AAC 160 kb/s mono 48 kHz
// into "Voiceover yyyy-MM-dd HH.mm.ss.m4a" (" 2", " 3"… when that name is taken, so no take is lost). The take is
// encoded on a thread of its own into a hidden work file in the folder and gets its name on `stop`; a take that fails
// leaves no file and says why in `problem`. `elapsed` counts the samples received; `level` is 10^(dBFS / 40) of the
// RMS of each 50 ms of sound, both published every 50 ms of sound.
class VoiceRecorder final : public EditLabVoiceRecorder {
    Q_OBJECT

public:
    // Samples in 50 ms: how often the clock and the meter move.
    static constexpr int meterBlock = PcmSource::sampleRate / 20;

    // `now` gives the local date and time a take is named after.
    explicit VoiceRecorder(std::unique_ptr<PcmSource> source,
                           std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });
    ~VoiceRecorder() override;

    void start(const QString &folder, double timelineTime) override;
    std::optional<QString> stop() override;
    [[nodiscard]] bool recording() const override { return m_recording; }
    [[nodiscard]] double startedAt() const override { return m_startedAt; }
    [[nodiscard]] std::optional<QString> problem() const override { return m_problem; }
    [[nodiscard]] double elapsed() const override { return m_elapsed; }
    [[nodiscard]] float level() const override { return m_level; }

    // The meter's value of a level in dB full scale: 10^(dB / 40), with −160 dB (the silence floor) and below at
    // 0.0001 and 0 dB and above at 1.
    [[nodiscard]] static float meterLevel(double decibels);
    // The level of a stretch of samples in dB full scale (its RMS), −160 for silence.
    [[nodiscard]] static double decibelsOf(double sumOfSquares, std::int64_t count);
    // "Voiceover 2025-05-02 14.03.09.m4a" in `folder`, or the first of " 2", " 3"… that no file has taken.
    [[nodiscard]] static QString takeName(const QString &folder, const QDateTime &began);

private:
    void receive(const float *samples, std::size_t count);
    void deviceFailed();
    // Ends the take without a file; `problem` (when given) says why.
    void abandon(std::optional<QString> problem);

    std::unique_ptr<PcmSource> m_source;
    std::function<QDateTime()> m_now;
    std::unique_ptr<TakeEncoder> m_encoder;
    QString m_folder;
    QDateTime m_began;
    bool m_recording = false;
    double m_startedAt = 0;
    std::optional<QString> m_problem;
    double m_elapsed = 0;
    float m_level = 0;
    std::int64_t m_samples = 0;
    double m_blockSquares = 0;
    int m_blockCount = 0;
};

} // namespace tessary::editlab
