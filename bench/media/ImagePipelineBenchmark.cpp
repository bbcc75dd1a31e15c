// The pipeline's network path without the network: bytes of a large camera-sized JPEG decoded into a 640 px box.
// The scaled decode lets the JPEG decoder drop detail while it decodes; the reference decodes every pixel first.
#include "Tessary/media/ImagePipeline.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tessary;

namespace {

constexpr int kBox = 640;

// A photo-like picture: smooth gradients with soft detail, about the size a camera's JPEG of this size has.
const QByteArray &cameraJPEG()
{
    static const QByteArray bytes = [] {
        QImage picture(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = qRgb((x * 255) / 4000, (y * 255) / 3000,
                               int(128 + 60 * std::sin(x / 23.0) * std::cos(y / 31.0) + ((x * 7 + y * 13) % 17)));
        }
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        writer.write(picture);
        return encoded;
    }();
    return bytes;
}

void BM_PipelineScaledDecode(benchmark::State &state)
{
    const QByteArray &bytes = cameraJPEG();
    for (auto _ : state) {
        std::optional<QImage> picture = ImagePipeline::decodeScaled(bytes, kBox);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_PipelineScaledDecode)->Unit(benchmark::kMillisecond);

void BM_ReferenceFullDecodeThenSmoothScale(benchmark::State &state)
{
    const QByteArray &bytes = cameraJPEG();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage full = reader.read();
        QImage scaled = full.scaled(kBox, kBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled);
    }
}
BENCHMARK(BM_ReferenceFullDecodeThenSmoothScale)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
