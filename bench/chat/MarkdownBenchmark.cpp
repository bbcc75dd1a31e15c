// How long an answer that streams in takes to show: after each of 200 pieces the whole text so far is read again
// and laid out. Ours is the Markdown view (our block and inline readers, one document per run of blocks, prompt blocks
// between them); the reference is QTextDocument::setMarkdown of the same texts with the same layout width.
#include "Tessary/chat/ui/MarkdownView.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tessary;

namespace {

constexpr int kPieces = 200;
constexpr int kWidth = 700;

// About 20 kB of a typical long answer: headings, paragraphs with styling and links, lists, a quote and prompts.
QString answer()
{
    QString text;
    for (int section = 1; text.size() < 20000; ++section) {
        text += QStringLiteral("## Scene %1: the harbour at dawn\n\n").arg(section);
        text += QStringLiteral("The fog lifts over the **pier** while the *gulls* circle; see [the board](https://example.com/%1) "
                               "and keep the `blue light` soft. A fisherman's daughter hauls the nets in, slowly, "
                               "with the water &amp; the wind doing the talking.\n\n")
                    .arg(section);
        text += QStringLiteral("1. Fog over the pier\n2. Nets hauled in, *wet* and heavy\n3. The bottle with the map\n\n");
        text += QStringLiteral("- Wide shot, 35 mm\n- Close up on the hands\n  still wet from the sea\n\n");
        text += QStringLiteral("> Keep it quiet: no dialogue, the sea speaks.\n\n");
        if (section % 3 == 0)
            text += QStringLiteral("```image\nA fishing harbour at dawn, blue light, gulls over the nets, film grain\n```\n\n");
    }
    return text;
}

// The text after each of the pieces.
std::vector<QString> prefixes()
{
    const QString full = answer();
    std::vector<QString> texts;
    for (int piece = 1; piece <= kPieces; ++piece)
        texts.push_back(full.left(full.size() * piece / kPieces));
    return texts;
}

// The view's documents laid out at the width the view gives them (the view is shown at 700 px, as a chat shows it).
void layOut(MarkdownView &view)
{
    for (MarkdownDocument *document : view.documents())
        benchmark::DoNotOptimize(document->document()->documentLayout()->documentSize());
}

void MarkdownViewAfterEachPiece(benchmark::State &state)
{
    const std::vector<QString> texts = prefixes();
    for (auto _ : state) {
        MarkdownView view(PromptBlockServices{});
        view.resize(kWidth, 400);
        view.show();
        for (const QString &text : texts) {
            view.setSource(text);
            layOut(view);
        }
    }
}
BENCHMARK(MarkdownViewAfterEachPiece)->Unit(benchmark::kMillisecond);

void SetMarkdownAfterEachPiece(benchmark::State &state)
{
    const std::vector<QString> texts = prefixes();
    for (auto _ : state) {
        QTextDocument document;
        for (const QString &text : texts) {
            document.setMarkdown(text);
            document.setTextWidth(kWidth);
            benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        }
    }
}
BENCHMARK(SetMarkdownAfterEachPiece)->Unit(benchmark::kMillisecond);

// The time of each piece on the main thread: the view given the text so far, its documents laid out.
std::vector<double> pieceTimes(const std::vector<QString> &texts)
{
    MarkdownView view(PromptBlockServices{});
    view.resize(kWidth, 400);
    view.show();
    std::vector<double> times;
    for (const QString &text : texts) {
        const auto start = std::chrono::steady_clock::now();
        view.setSource(text);
        layOut(view);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// Side by side with one frame (16.7 ms; the target is 4 ms a piece at any length): the 200 pieces, and the answer's
// last kilobyte streamed word by word after the 19 kB before it.
void pieceByPiece()
{
    const std::vector<double> times = pieceTimes(prefixes());
    const std::vector<double> last(times.end() - 20, times.end());
    const auto slow = std::count_if(times.begin(), times.end(), [](double time) { return time > 16.7; });
    const auto slowest = std::max_element(times.begin(), times.end());
    std::printf("200 pieces of about 100 characters: %.2f ms a piece at 19-20 kB (median of the last 20), the slowest "
                "%.2f ms (piece %d), %d over one frame; ratio to one frame %.2f (target 0.24)\n",
        medianOf(last), *slowest, int(slowest - times.begin()) + 1, int(slow), medianOf(last) / 16.7);
    const QString full = answer();
    std::vector<QString> words;
    for (qsizetype at = full.size() - 1000; at < full.size();) {
        qsizetype next = full.indexOf(u' ', at + 1);
        at = next < 0 ? full.size() : next;
        words.push_back(full.left(at));
    }
    std::vector<QString> texts{full.left(full.size() - 1000)};
    texts.insert(texts.end(), words.begin(), words.end());
    std::vector<double> wordTimes = pieceTimes(texts);
    wordTimes.erase(wordTimes.begin());
    std::printf("the last kilobyte word by word (%d words): %.2f ms a word (median), the slowest %.2f ms; ratio to one "
                "frame %.2f (target 0.24)\n",
        int(wordTimes.size()), medianOf(wordTimes), *std::max_element(wordTimes.begin(), wordTimes.end()),
        medianOf(wordTimes) / 16.7);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    pieceByPiece();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
