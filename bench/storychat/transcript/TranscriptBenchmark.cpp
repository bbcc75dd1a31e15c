// How long a long film conversation takes to show: 2,000 messages of the person and the director put into the
// transcript's message column in a scroll area 700 px wide, shown and laid out until it settles (only the rows near
// the view are built), against 2,000 plain labels with the same texts in a column layout in the same scroll area.
#include "Tessary/storychat/workspace/StoryChatTranscript.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace tessary;

namespace {

constexpr int kMessages = 2000;

// Odd numbers are the person's one-line notes; even ones are answers with Markdown emphasis and a
// second line of choices, so both kinds of message are shown in equal number.
std::vector<StoryChatMessage> messages()
{
    std::vector<StoryChatMessage> made;
    for (int number = 1; number <= kMessages; ++number) {
        StoryChatMessage message;
        message.id = QStringLiteral("m%1").arg(number);
        message.role = number % 2 == 1 ? QStringLiteral("user") : QStringLiteral("assistant");
        message.content = number % 2 == 1
            ? QStringLiteral("Note %1: the ladder should lean a little more to the left, and the snow stay.").arg(number)
            : QStringLiteral("Answer %1: I moved the **ladder** and kept the *snow* on the branches.\n"
                             "[choices: Keep | Change]")
                  .arg(number);
        made.push_back(std::move(message));
    }
    return made;
}

// Handling one event can post others, such as a layout request after a resize, so a single pass
// may not be enough. The ten passes are a fixed count, not a check that nothing is left.
void settle()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// The messages are made once outside the loop. Each pass times building the widgets, showing them
// and also destroying them, as `scroller` goes out of scope inside the loop.
void TranscriptColumnOfTwoThousand(benchmark::State &state)
{
    const std::vector<StoryChatMessage> thread = messages();
    for (auto _ : state) {
        QScrollArea scroller;
        scroller.setWidgetResizable(true);
        scroller.resize(700, 800);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *messagesColumn = new StoryChatMessageColumn(&scroller, PromptBlockServices{},
            [](StoryChatTranscriptRow &row, const StoryChatMessage &message) { row.setMessage(message, {}, false); },
            content);
        column->addWidget(messagesColumn);
        // The stretch takes up spare height, so the column isn't spread out when it is shorter
        // than the view.
        column->addStretch(1);
        // The scroll area takes ownership of `content`, and with it the layout and the message
        // column, which is why nothing here is deleted by hand.
        scroller.setWidget(content);
        messagesColumn->setMessages(thread);
        scroller.show();
        settle();
        // Called after the first settling, when the scroll area has been shown and laid out at its
        // size; the second settling handles what this call queues.
        messagesColumn->fillView();
        settle();
        benchmark::DoNotOptimize(messagesColumn->height());
    }
}
BENCHMARK(TranscriptColumnOfTwoThousand)->Unit(benchmark::kMillisecond);

void PlainLabelsOfTwoThousand(benchmark::State &state)
{
    const std::vector<StoryChatMessage> thread = messages();
    for (auto _ : state) {
        QScrollArea scroller;
        scroller.setWidgetResizable(true);
        scroller.resize(700, 800);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setSpacing(24);
        // Every message gets a widget at once, and word wrap makes each label's height depend on
        // its width, so the layout has to work out all 2,000.
        for (const StoryChatMessage &message : thread) {
            auto *label = new QLabel(message.content, content);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        scroller.setWidget(content);
        scroller.show();
        settle();
        benchmark::DoNotOptimize(content->height());
    }
}
BENCHMARK(PlainLabelsOfTwoThousand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // This must come before the QApplication, which picks its platform plugin when constructed. A
    // value already set is kept, so the benchmark can also run on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
