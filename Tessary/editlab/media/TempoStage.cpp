/*
 * Feeds sound through an FFmpeg filter graph: a buffer source, one or more `atempo` filters, a
 * format filter and a buffer sink. The constructor builds the graph once; `push` then hands in
 * samples piece by piece and collects what the filters have ready, which need not match what was
 * just fed. `finish` must come last, since the filters hold back some sound until the input ends.
 */
#include "Tessary/editlab/media/TempoStage.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace tessary {

using namespace media;

namespace {

constexpr double atempoMinimum = 0.5;
constexpr double atempoMaximum = 100.0;

EditLabError tempoFailed()
{
    return EditLabError::audio(QStringLiteral("The sound could not be played at this speed."));
}

} // namespace

// The graph owns both filter contexts, so freeing it is enough, also when the constructor throws
// half way.
struct TempoStage::Private {
    AVFilterGraph *graph = nullptr;
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    std::int64_t nextPts = 0;
    bool finished = false;

    ~Private() { avfilter_graph_free(&graph); }

    // Takes frames until the sink needs more input (EAGAIN) or has ended. Samples are packed, so
    // data[0] holds both channels: nb_samples · 2 floats.
    void drain(std::vector<float> &output)
    {
        FramePointer frame(av_frame_alloc());
        for (;;) {
            const int result = av_buffersink_get_frame(sink, frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            if (result < 0)
                throw tempoFailed();
            const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
            output.insert(output.end(), samples, samples + std::size_t(frame->nb_samples) * 2);
            av_frame_unref(frame.get());
        }
    }
};

// The speed must be positive and finite, which the constructor checks first. 0.01 takes six
// factors of 0.5 and ends with 0.64.
std::vector<double> TempoStage::tempoFactors(double speed)
{
    std::vector<double> factors;
    while (speed < atempoMinimum) {
        factors.push_back(atempoMinimum);
        speed /= atempoMinimum;
    }
    while (speed > atempoMaximum) {
        factors.push_back(atempoMaximum);
        speed /= atempoMaximum;
    }
    factors.push_back(speed);
    return factors;
}

TempoStage::TempoStage(double speed) : d((routeFFmpegLog(), std::make_unique<Private>()))
{
    if (!std::isfinite(speed) || speed < minimumSpeed || speed > maximumSpeed)
        throw tempoFailed();
    d->graph = avfilter_graph_alloc();
    if (d->graph == nullptr)
        throw tempoFailed();
    const char *sourceArguments = "time_base=1/48000:sample_rate=48000:sample_fmt=flt:channel_layout=stereo";
    if (avfilter_graph_create_filter(&d->source, avfilter_get_by_name("abuffer"), "in", sourceArguments, nullptr,
                                     d->graph)
            < 0
        || avfilter_graph_create_filter(&d->sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                        d->graph)
            < 0)
        throw tempoFailed();
    QString chain;
    // 17 significant digits carry the double unchanged through the text.
    for (const double factor : tempoFactors(speed))
        chain += QStringLiteral("atempo=%1,").arg(factor, 0, 'g', 17);
    // Pins the format that `drain` reads, whatever the filters before it settle on.
    chain += QStringLiteral("aformat=sample_fmts=flt:sample_rates=48000:channel_layouts=stereo");
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    if (outputs == nullptr || inputs == nullptr) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        throw tempoFailed();
    }
    // Seen from outside the chain: the source's open output feeds the chain's start, and the
    // sink's open input takes its end.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = d->source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = d->sink;
    const QByteArray description = chain.toUtf8();
    // Takes the two lists and hands back what is left unlinked, so they are freed after success
    // and failure alike.
    const int parsed = avfilter_graph_parse_ptr(d->graph, description.constData(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (parsed < 0 || avfilter_graph_config(d->graph, nullptr) < 0)
        throw tempoFailed();
}

TempoStage::~TempoStage() = default;

void TempoStage::push(const float *samples, std::size_t frames, std::vector<float> &output)
{
    // Fed in pieces the filter's frame counts (int) always hold.
    constexpr std::size_t piece = 8192;
    // After `finish` nothing more is taken. 20000 frames go in as 8192, 8192 and 3616, stamped 0,
    // 8192 and 16384, as the time base is one sample.
    while (!d->finished && frames > 0) {
        const std::size_t count = std::min(frames, piece);
        FramePointer frame(av_frame_alloc());
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = 48000;
        frame->nb_samples = int(count);
        frame->pts = d->nextPts;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (av_channel_layout_copy(&frame->ch_layout, &stereo) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
            throw tempoFailed();
        std::memcpy(frame->data[0], samples, count * 2 * sizeof(float));
        d->nextPts += std::int64_t(count);
        if (av_buffersrc_add_frame(d->source, frame.get()) < 0)
            throw tempoFailed();
        d->drain(output);
        samples += count * 2;
        frames -= count;
    }
}

void TempoStage::finish(std::vector<float> &output)
{
    if (d->finished)
        return;
    // Set before the end is sent, so that goes in once even if this call throws; the null frame
    // makes the filters release their rest.
    d->finished = true;
    if (av_buffersrc_add_frame(d->source, nullptr) < 0)
        throw tempoFailed();
    d->drain(output);
}

} // namespace tessary
