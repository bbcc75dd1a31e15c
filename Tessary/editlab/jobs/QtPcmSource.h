#pragma once

#include "Tessary/editlab/jobs/PcmSource.h"

#include <QByteArray>

#include <memory>

class QAudioSource;

namespace tessary::editlab {

// The default audio input through Qt Multimedia: a QAudioSource at 48 kHz mono in push mode, 16-bit integers or
// floats as the device offers, handed on as floats.
class QtPcmSource final : public PcmSource {
public:
    QtPcmSource();
    ~QtPcmSource() override;

    std::optional<Failure> start(Receiver receive, std::function<void()> failed) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSource> m_input;
    QByteArray m_partial; // bytes of a sample cut between two reads
};

} // namespace tessary::editlab
