// My work's grid after one scroll step, as a person meets it: the scroll bar moved by one wheel notch over 10,000
// pieces, the faces of the cards in view already loaded (640 px pictures and clip posters, a few sound rows), then the
// whole viewport painted with its 40 cards; beside drawing the same cards' faces into the same rectangles with
// QPainter::drawImage alone. Target: the step within 2 times the reference.
// And a keystroke in the search over 10,000 and 43,000 pieces as the grid meets it: the query changed, the cards laid
// out again and the viewport painted (a typed word, and the first letter typed into an empty field), after the faces
// of the last keystroke came in. Target: within 8 ms (half a frame) at any size.
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/ui/ApplicationUi.h"
#include "bench/MedianTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessary;
using tessary::bench::medianMilliseconds;

namespace {

constexpr int kPieces = 10000;
constexpr int kLargeLibrary = 43000;
constexpr int kCardsInView = 40;
constexpr int kViewportWidth = 1860;
constexpr double kTileWidth = 180;

const char *const kWords[] = {"harbour", "lantern", "quay", "dusk", "haze", "dolly", "forest", "neon", "river",
    "storm", "market", "portrait", "café", "glacier", "desert", "orbit", "garden", "violin", "echo", "ember"};

std::vector<GeneratedAsset> makeLibrary(int pieces)
{
    std::vector<GeneratedAsset> assets;
    assets.reserve(std::size_t(pieces));
    const auto word = [](int index) { return QString::fromUtf8(kWords[std::size_t(index) % std::size(kWords)]); };
    for (int index = 0; index < pieces; ++index) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuidV5(QUuid(), QString::number(index));
        asset.remoteID = QStringLiteral("gen-%1").arg(index);
        asset.kind = index % 17 == 5 ? MediaKind::audio : (index % 3 == 0 ? MediaKind::video : MediaKind::image);
        asset.title = word(index) + u' ' + word(index * 7 + 3) + QStringLiteral(" %1").arg(index);
        asset.prompt = QStringLiteral("A slow %1 shot of the %2 at %3, %4 light drifting over the %5 while the camera holds")
                           .arg(word(index), word(index + 1), word(index + 2), word(index + 3), word(index + 4));
        asset.providerName = QStringLiteral("Vemaris");
        asset.duration = asset.kind == MediaKind::image ? std::optional<double>() : std::optional<double>(5 + index % 50);
        asset.createdAt = QDateTime::fromSecsSinceEpoch(1'780'000'000 - qint64(index) * 60, Qt::UTC);
        asset.thumbnailURL = QUrl(QStringLiteral("https://media.example.test/%1.jpg").arg(index));
        assets.push_back(std::move(asset));
    }
    return assets;
}

// A decoded face as the image pipeline hands it over: at most 640 px on its long side, opaque.
QImage makeFace(int width, int height, int seed)
{
    QImage face(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&face);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 160, 200));
        gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 200, 90));
        painter.fillRect(face.rect(), gradient);
        painter.fillRect(QRect(width / 4, height / 3, width / 3, height / 4), QColor::fromHsv((seed * 31) % 360, 90, 240));
    }
    return face;
}

// The grid over the library, shown offscreen with its faces loaded at once (eight pictures and eight posters taking
// turns), tall enough for 40 cards in view.
struct Grid {
    LibraryQuery query;
    LibraryScreenState state;
    std::vector<QImage> pictures;
    std::vector<QImage> posters;
    std::unique_ptr<LibraryGridView> view;
    QImage target;

    explicit Grid(int pieces)
    {
        for (int seed = 0; seed < 8; ++seed) {
            pictures.push_back(makeFace(512, 640, seed));
            posters.push_back(makeFace(640, 400, seed + 8));
        }
        query.setTileWidth(kTileWidth);
        query.setLibraryAssets(makeLibrary(pieces));
        view = std::make_unique<LibraryGridView>(query, state,
            [](const GeneratedAsset &asset) -> std::optional<double> { return asset.kind == MediaKind::video ? 1.6 : 0.8; },
            [this](QUrl url, double) -> QCoro::Task<std::optional<QImage>> {
                const int number = url.fileName().section(u'.', 0, 0).toInt();
                // A copy (sharing its pixels): what co_return names is moved from.
                std::optional<QImage> face = (number % 3 == 0 ? posters : pictures)[std::size_t(number) % 8];
                co_return face;
            });
        view->setShapeLearning([](const GeneratedAsset &, double) {});
        int height = 600;
        view->resize(kViewportWidth, height);
        view->show();
        QApplication::processEvents();
        while (int(view->piecesInView().size()) < kCardsInView && height < 4000) {
            height += 20;
            view->resize(kViewportWidth, height);
            view->relayout();
        }
        QApplication::processEvents();
        target = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }

    // One wheel notch down (back to the top at the end), the faces of the cards now in view loaded.
    void scrollStep()
    {
        QScrollBar *bar = view->verticalScrollBar();
        const int step = bar->singleStep() * QApplication::wheelScrollLines();
        bar->setValue(bar->value() + step > bar->maximum() ? 0 : bar->value() + step);
    }

    // What comes after a paint in the event loop: the faces of the cards in view, wherever they are made.
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QThreadPool::globalInstance()->waitForDone();
            QApplication::processEvents();
        }
    }

    // One keystroke: the search becomes another word (no narrowing of the last list), the cards are laid out again
    // and the viewport painted.
    void typeWord()
    {
        query.setSearchText(flip ? QStringLiteral("harbour") : QStringLiteral("lantern"));
        flip = !flip;
        view->relayout();
        paintGrid();
    }

    // The field cleared and painted, its faces come in (untimed), then the first letter typed.
    void clearSearch()
    {
        query.setSearchText(QString());
        view->relayout();
        paintGrid();
        settle();
    }
    void typeFirstLetter()
    {
        query.setSearchText(QStringLiteral("a"));
        view->relayout();
        paintGrid();
    }
    bool flip = false;

    void paintGrid()
    {
        target.fill(Qt::transparent);
        view->viewport()->render(&target);
    }

    // The reference: the faces of the same cards drawn into their face boxes (filled, centred, smoothly scaled), and
    // nothing else (sound rows have no face).
    void paintFacesOnly()
    {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const int index : view->piecesInView()) {
            const GeneratedAsset &asset = query.visibleAssets()[std::size_t(index)];
            if (asset.kind == MediaKind::audio)
                continue;
            const int number = asset.thumbnailURL->fileName().section(u'.', 0, 0).toInt();
            const QImage &face = (number % 3 == 0 ? posters : pictures)[std::size_t(number) % 8];
            const QRectF card = view->pieceRect(index);
            const qreal caption = LibraryMasonryLayout::kCaptionHeight
                + (LibraryMasonryLayout::hasServiceLine(asset) ? LibraryMasonryLayout::kServiceLineHeight : 0);
            const QRectF box(card.left(), card.top(), card.width(), std::max<qreal>(card.height() - caption, 1));
            const QSizeF size = QSizeF(face.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                                  size.width(), size.height()),
                face);
        }
    }
};

// Made once the application is, and gone before it goes.
std::unique_ptr<Grid> shownGrid;
std::unique_ptr<Grid> largeGrid;

Grid &grid(int pieces = kPieces)
{
    std::unique_ptr<Grid> &made = pieces == kPieces ? shownGrid : largeGrid;
    if (!made)
        made = std::make_unique<Grid>(pieces);
    return *made;
}

void ScrollStepAndRepaint(benchmark::State &state)
{
    Grid &shown = grid();
    for (auto _ : state) {
        shown.scrollStep();
        shown.paintGrid();
        benchmark::DoNotOptimize(shown.target.constBits());
    }
    state.counters["cards"] = double(shown.view->piecesInView().size());
}
BENCHMARK(ScrollStepAndRepaint)->Unit(benchmark::kMillisecond);

// The same viewport painted again without moving: every card's picture already made.
void RepaintWithoutStep(benchmark::State &state)
{
    Grid &shown = grid();
    for (auto _ : state) {
        shown.paintGrid();
        benchmark::DoNotOptimize(shown.target.constBits());
    }
}
BENCHMARK(RepaintWithoutStep)->Unit(benchmark::kMillisecond);
void DrawImageOfTheSameFaces(benchmark::State &state)
{
    Grid &shown = grid();
    for (auto _ : state) {
        state.PauseTiming();
        shown.scrollStep();
        state.ResumeTiming();
        shown.paintFacesOnly();
        benchmark::DoNotOptimize(shown.target.constBits());
    }
}
BENCHMARK(DrawImageOfTheSameFaces)->Unit(benchmark::kMillisecond);

// A typed word: query, relayout and paint of the viewport, the faces of the last word in.
void KeystrokeRelayoutAndPaint(benchmark::State &state)
{
    Grid &shown = grid(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        shown.settle();
        state.ResumeTiming();
        shown.typeWord();
        benchmark::DoNotOptimize(shown.target.constBits());
    }
    state.counters["cards"] = double(shown.view->piecesInView().size());
}
BENCHMARK(KeystrokeRelayoutAndPaint)->Arg(kPieces)->Arg(kLargeLibrary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installApplicationUi(false);
    Grid &shown = grid();
    // Side by side first: each step of the grid, then the reference on the cards the same step shows.
    const int rounds = 41;
    const double step = medianMilliseconds(rounds, [] { QApplication::processEvents(); }, [&shown] {
        shown.scrollStep();
        shown.paintGrid();
    });
    const double reference = medianMilliseconds(rounds, [&shown] {
        QApplication::processEvents();
        shown.scrollStep();
    }, [&shown] { shown.paintFacesOnly(); });
    std::printf("%zu cards in a %dx%d viewport: a scroll step and its repaint %.2f ms; drawImage of the same faces %.2f "
                "ms; ratio %.2f (target 2)\n",
        shown.view->piecesInView().size(), shown.target.width(), shown.target.height(), step, reference,
        step / reference);
    std::fflush(stdout);
    // A keystroke, query + relayout + paint, at both sizes.
    for (const int pieces : {kPieces, kLargeLibrary}) {
        Grid &typed = grid(pieces);
        typed.view->verticalScrollBar()->setValue(0);
        const double word = medianMilliseconds(rounds, [&typed] { typed.settle(); }, [&typed] { typed.typeWord(); });
        const std::size_t wordCards = typed.view->piecesInView().size();
        const double letter = medianMilliseconds(
            rounds, [&typed] { typed.clearSearch(); }, [&typed] { typed.typeFirstLetter(); });
        std::printf("%d pieces, %zu-%zu cards in view: a typed word %.2f ms, the first letter %.2f ms (query + relayout "
                    "+ paint; target 8 ms)\n",
            pieces, wordCards, typed.view->piecesInView().size(), word, letter);
        std::fflush(stdout);
        typed.clearSearch();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shownGrid.reset();
    largeGrid.reset();
    return 0;
}
