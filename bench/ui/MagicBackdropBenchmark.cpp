// One frame of the magic backdrop at 1024 x 1024 pixels, and, as the reference, the same picture filled with a
// single linear gradient.
#include "Tessary/ui/MagicBackdrop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace tessary;

namespace {

constexpr int kSide = 1024;

// The image is allocated once outside the loop. The time moves on by a thirtieth of a second per
// pass, so successive passes draw successive moments and not the same picture again.
void BackdropFrame(benchmark::State &state)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    double time = 1000;
    for (auto _ : state) {
        // Clearing is part of the measured frame; without it, translucent paint would pile up on
        // the previous pass.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        MagicBackdrop::draw(painter, QSizeF(kSide, kSide), time, false, ColorScheme::dark);
        time += 1.0 / 30;
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BackdropFrame)->Unit(benchmark::kMillisecond);

void OneGradient(benchmark::State &state)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The gradient runs from right to left: x = 1024 has the first colour, 512 the middle one
        // and 0 the last. All three are translucent, so the fill has to blend.
        QLinearGradient gradient(QPointF(kSide, kSide / 2.0), QPointF(0, kSide / 2.0));
        gradient.setColorAt(0, QColor(255, 111, 97, 217));
        gradient.setColorAt(0.5, QColor(168, 85, 247, 204));
        gradient.setColorAt(1, QColor(255, 111, 97, 153));
        painter.fillRect(QRectF(0, 0, kSide, kSide), gradient);
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(OneGradient)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
