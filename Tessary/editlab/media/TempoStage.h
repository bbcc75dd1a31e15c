#pragma once

#include <memory>
#include <vector>

namespace tessary {

// Plays 48 kHz stereo float sound faster or slower with its pitch kept: a chain of FFmpeg's `atempo` filters (each
// takes 0.5 to 100, so 0.25 runs as 0.5 · 0.5). The output is about input length ÷ speed. Belongs to one thread.
class TempoStage final {
public:
    static constexpr double minimumSpeed = 0.01;
    static constexpr double maximumSpeed = 100.0;

    // Throws EditLabError::audio for a speed outside 0.01…100 or a filter chain that cannot be built.
    explicit TempoStage(double speed);
    ~TempoStage();
    TempoStage(const TempoStage &) = delete;
    TempoStage &operator=(const TempoStage &) = delete;

    // The atempo factors whose product is the speed.
    [[nodiscard]] static std::vector<double> tempoFactors(double speed);

    // Feeds interleaved stereo frames and appends what comes out to `output`.
    void push(const float *samples, std::size_t frames, std::vector<float> &output);
    // Ends the input and appends the rest.
    void finish(std::vector<float> &output);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
