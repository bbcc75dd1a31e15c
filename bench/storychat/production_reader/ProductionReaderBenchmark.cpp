// How long reading a film's 10 MB project document in 64 kB pages takes beside parsing the same document once: the
// pages are joined and parsed once, so the read should cost little more than that one parse. The fake service hands
// out pages it cut beforehand; its own cost is part of the read.
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>

#include <vector>

using namespace tessary;

namespace {

constexpr qsizetype kDocumentBytes = 10 * 1000 * 1000;
constexpr qsizetype kPageCharacters = 64 * 1024;

// A project of about 10 MB: scenes with texts, prompts, dialogue and numbers, as the service writes them.
const QString &projectText()
{
    static const QString text = [] {
        QString scenes;
        for (int index = 0; scenes.size() < kDocumentBytes - 200; ++index) {
            if (index > 0)
                scenes += u',';
            scenes += QStringLiteral(R"({"uid":"scene-%1","pos":%1,"duration":5.5,"scene_text":"The harbour at dusk, )"
                                     R"(take %1: the ferry comes in while the lights of the quay go on one by one.",)"
                                     R"("image_prompt":"Wide shot of a harbour at dusk, warm lights, ferry, film grain",)"
                                     R"("dialogue":[{"speaker":"Ana","text":"It is late again."},)"
                                     R"({"speaker":"Bo","text":"It always is, here."}],"image_url":null,"has_video":false})")
                          .arg(index);
        }
        QString document = QStringLiteral(R"({"storyboard_id":"f1","title":"Harbour","aspect_ratio":"9:16","scenes":[)");
        document += scenes;
        document += QStringLiteral("]}");
        return document;
    }();
    return text;
}

// The pages of the document, cut at 64 kB of text each, as the service would answer them.
const std::vector<JSONValue::Object> &pages()
{
    static const std::vector<JSONValue::Object> list = [] {
        std::vector<JSONValue::Object> cut;
        const QString &text = projectText();
        for (qsizetype offset = 0; offset < text.size(); offset += kPageCharacters) {
            JSONValue::Object page{{QStringLiteral("content"), JSONValue(text.mid(offset, kPageCharacters))},
                {QStringLiteral("version"), JSONValue(QStringLiteral("v1"))}};
            if (offset + kPageCharacters < text.size())
                page.insert_or_assign(QStringLiteral("next_offset"), JSONValue(double(offset + kPageCharacters)));
            cut.push_back(std::move(page));
        }
        return cut;
    }();
    return list;
}

QCoro::Task<JSONValue::Object> answer(JSONValue::Object arguments)
{
    const auto offset = qsizetype(arguments[QStringLiteral("offset")].asNumber().value_or(0));
    co_return pages()[size_t(offset / kPageCharacters)];
}

void ReadProjectInPages(benchmark::State &state)
{
    const ProductionReader reader([](QString, JSONValue::Object arguments) { return answer(std::move(arguments)); },
        std::shared_ptr<const Clock>(&bootClock(), [](const Clock *) {}));
    (void)pages();
    for (auto _ : state) {
        JSONValue document = QCoro::waitFor(reader.read(QStringLiteral("project"), QStringLiteral("th-1")));
        benchmark::DoNotOptimize(document);
    }
    state.counters["pages"] = double(pages().size());
}
BENCHMARK(ReadProjectInPages)->Unit(benchmark::kMillisecond);

void ParseProjectOnce(benchmark::State &state)
{
    const QByteArray utf8 = projectText().toUtf8();
    for (auto _ : state) {
        JSONValue document = JSONValue::parse(utf8);
        benchmark::DoNotOptimize(document);
    }
    state.counters["bytes"] = double(utf8.size());
}
BENCHMARK(ParseProjectOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
