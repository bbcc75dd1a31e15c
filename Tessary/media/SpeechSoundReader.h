#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessary::mediacache {

// The sound of a local sound or film file as the recogniser hears it: signed 16-bit samples of one channel at
// 16 kHz, whatever the file's own rate and layout (several channels are mixed down), read a stretch at a time so
// that a whole film never sits in memory. The sound formats and the clip containers are opened (kSoundFormats).
// Blocking: it belongs to one worker thread.
class SpeechSoundReader final {
public:
    static constexpr int kSampleRate = 16'000;

    // Throws TranscriberError::unreadable when the file cannot be opened or has no sound it can decode, and
    // CancellationError when `token` stopped the opening. The token interrupts a blocking read.
    explicit SpeechSoundReader(const QString &path, CancellationToken token = {});
    ~SpeechSoundReader();
    SpeechSoundReader(const SpeechSoundReader &) = delete;
    SpeechSoundReader &operator=(const SpeechSoundReader &) = delete;

    // Appends the next decoded stretch to `samples`; false once the sound has ended and nothing was appended.
    // A packet the decoder rejects is left out; throws TranscriberError::unreadable when the file cannot be read on.
    bool readMore(std::vector<qint16> &samples);

    // How many samples the sound should give by its container's length; 0 when the file does not say.
    [[nodiscard]] qint64 expectedSamples() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary::mediacache
