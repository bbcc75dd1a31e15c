// One streamed delta of a 20 kB answer at the end of a thread of 120 messages: the thread view takes the delta in and
// is laid out again, against the same delta given to a Markdown view on its own (the answer's bubble alone). The
// thread keeps its rows and touches only the streamed answer, so the two should cost nearly the same.
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/platform/Defaults.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

constexpr int kMessages = 120;
constexpr int kWidth = 760;

QString answer()
{
    QString text;
    for (int section = 1; text.size() < 20000; ++section) {
        text += QStringLiteral("## Scene %1: the harbour at dawn\n\n").arg(section);
        text += QStringLiteral("The fog lifts over the **pier** while the *gulls* circle; keep the `blue light` soft. A "
                               "fisherman's daughter hauls the nets in, slowly, the water and the wind doing the "
                               "talking.\n\n");
        text += QStringLiteral("1. Fog over the pier\n2. Nets hauled in, *wet* and heavy\n3. The bottle with the map\n\n");
    }
    return text;
}

JSONValue message(int index)
{
    JSONValue::Object object;
    object.emplace(QStringLiteral("id"), JSONValue(QStringLiteral("m%1").arg(index)));
    const bool person = index % 2 == 0;
    object.emplace(QStringLiteral("role"), JSONValue(person ? QStringLiteral("user") : QStringLiteral("assistant")));
    object.emplace(QStringLiteral("content"), JSONValue(person ? QStringLiteral("And the next scene?")
                                                              : QStringLiteral("A **quiet** shot of the nets, then:\n\n"
                                                                               "- the bottle\n- the map at sunrise")));
    return JSONValue(std::move(object));
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The controller over a fake service whose one chat holds the thread.
std::unique_ptr<GeneralChatController> threadController()
{
    GeneralChatController::Services services;
    services.callTool = [](QString name, JSONValue::Object, double) -> QCoro::Task<JSONValue::Object> {
        JSONValue::Object page;
        if (name == QLatin1String("chat_list")) {
            JSONValue::Object chat;
            chat.emplace(QStringLiteral("chat_id"), JSONValue(QStringLiteral("t")));
            chat.emplace(QStringLiteral("title"), JSONValue(QStringLiteral("Harbour")));
            page.emplace(QStringLiteral("chats"), JSONValue(JSONValue::Array{JSONValue(chat)}));
        } else if (name == QLatin1String("chat_read")) {
            JSONValue::Array messages;
            for (int index = 0; index < kMessages; ++index)
                messages.push_back(message(index));
            page.emplace(QStringLiteral("messages"), JSONValue(messages));
        }
        co_return page;
    };
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
    services.defaults = std::make_shared<MemoryDefaults>();
    return std::make_unique<GeneralChatController>(std::move(services));
}

void ThreadTakesOneDelta(benchmark::State &state)
{
    std::unique_ptr<GeneralChatController> controller = threadController();
    ChatThreadView thread(controller.get(), ChatThreadServices{});
    thread.resize(kWidth + 48, 900);
    QObject::connect(&controller->stream(), &ChatStreamClient::draftChanged, &thread, &ChatThreadView::refreshAnswer);
    QObject::connect(controller.get(), &GeneralChatController::threadChanged, &thread, &ChatThreadView::refresh);
    thread.show();
    controller->appear();
    QElapsedTimer waited;
    waited.start();
    while (controller->messages().size() < std::size_t(kMessages) && waited.elapsed() < 10000)
        settle();
    if (controller->messages().size() != std::size_t(kMessages)) {
        state.SkipWithError("the thread did not load");
        return;
    }
    const QString full = answer();
    ChatStreamDraft draft;
    draft.text = full;
    controller->stream().setDraft(draft);
    settle();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        draft.text = longer ? full + QStringLiteral(" and the boat comes home") : full;
        controller->stream().setDraft(draft);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (MarkdownDocument *document : thread.streamedAnswer()->documents())
            benchmark::DoNotOptimize(document->document()->documentLayout()->documentSize());
    }
    controller->disappear();
}
BENCHMARK(ThreadTakesOneDelta)->Unit(benchmark::kMillisecond);

void BubbleAloneTakesOneDelta(benchmark::State &state)
{
    MarkdownView view(PromptBlockServices{});
    view.setFontSize(15);
    view.resize(kWidth, 900);
    view.show();
    const QString full = answer();
    view.setSource(full);
    settle();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        view.setSource(longer ? full + QStringLiteral(" and the boat comes home") : full);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (MarkdownDocument *document : view.documents())
            benchmark::DoNotOptimize(document->document()->documentLayout()->documentSize());
    }
}
BENCHMARK(BubbleAloneTakesOneDelta)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
