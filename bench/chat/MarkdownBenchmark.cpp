// How long an answer that streams in takes to show: after each of 200 pieces the whole text so far is read again
// and laid out. Ours is the Markdown view (our block and inline readers, one document per run of blocks, prompt blocks
// between them); the reference is QTextDocument::setMarkdown of the same texts with the same layout width.
#include "Tessary/chat/ui/MarkdownView.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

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

void MarkdownViewAfterEachPiece(benchmark::State &state)
{
    const std::vector<QString> texts = prefixes();
    for (auto _ : state) {
        MarkdownView view(PromptBlockServices{});
        view.resize(kWidth, 400);
        for (const QString &text : texts) {
            view.setSource(text);
            for (MarkdownDocument *document : view.documents()) {
                document->document()->setTextWidth(kWidth);
                benchmark::DoNotOptimize(document->document()->documentLayout()->documentSize());
            }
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

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
