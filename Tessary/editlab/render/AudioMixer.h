#pragma once

#include "Tessary/editlab/render/AudioMix.h"
#include "Tessary/editlab/render/EditRenderer.h"

#include <memory>
#include <vector>

namespace tessary::editlab {

// Renders a mix description over a timeline as 48 kHz stereo float: every taken sound read from its file (through
// the tempo stage when its speed is not 1) at its place, its envelope applied per sample, the music bed's tiles
// under the music envelope, summed with no clipping. Any range can be rendered, in any order; a sound's reader is
// opened when a rendered range first reaches it and closed once a range passes its end. Belongs to the thread that
// pulls it.
class AudioMixer final {
public:
    AudioMixer(EditRenderer::Timeline timeline, AudioMixDescription mix);
    ~AudioMixer();
    AudioMixer(const AudioMixer &) = delete;
    AudioMixer &operator=(const AudioMixer &) = delete;

    // `frames` stereo frames (interleaved left, right) from timeline tick `from`. Throws EditLabError when a file
    // cannot be opened or read.
    [[nodiscard]] std::vector<float> render(Ticks from, std::size_t frames);

    // How many sound readers are open now.
    [[nodiscard]] int openReaders() const;
    // The files whose sound ran out more than the tolerance before the part of them the timeline plays, each once,
    // in the order found: the mix is silent there.
    [[nodiscard]] const QList<EditRenderer::ShortSource> &shortSources() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary::editlab
