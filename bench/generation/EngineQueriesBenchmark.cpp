// The Create screen's engine queries run on every redraw. Each query (and one full source selection) over a provider
// of 150 tools with input schemas of 5 to 20 KB, beside one parse of the selected tool's schema text: the target is
// at most that parse per query.
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "bench/BuiltInOnlySource.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// Since toolName cycles through three names, 150 tools give 50 each of the video, image and audio
// names.
constexpr int kToolCount = 150;
// Must stay below kToolCount, or the draft would name a tool the provider does not list.
// ParseSelectedSchema uses the same index, so the reference parse and the queries concern the same
// schema.
constexpr int kSelectedTool = 7; // a video tool

// The remainder by three picks the name: 6 gives make_video_6, 8 gives edit_audio_8. The index
// keeps names distinct, and the draft selects its tool by calling this again with the same index.
QString toolName(int index)
{
    switch (index % 3) {
    case 0:
        return QStringLiteral("make_video_%1").arg(index);
    case 1:
        return QStringLiteral("make_image_%1").arg(index);
    default:
        return QStringLiteral("edit_audio_%1").arg(index);
    }
}

// A schema like the service's: a prompt, a model enum with per-model input rules, ratios, lengths, resolutions,
// reference arrays, then described options until the text reaches its size.
QByteArray schemaText(int index)
{
    JSONValue::Object properties;
    properties[QStringLiteral("prompt")] = JSONValue::object({{"type", "string"}, {"description", "What to make"}});
    JSONValue::Array models;
    JSONValue::Object inputs;
    for (int model = 0; model < 6; ++model) {
        // The enum, the keys of x-model-inputs, the default and the draft's model all rely on this
        // one pattern. With six models the suffix runs from v0 to v5, so the draft's v3 is listed.
        const QString name = QStringLiteral("engine-%1-v%2").arg(index).arg(model);
        models.push_back(name);
        // These lists differ from the tool-wide ones below: three ratios against four, and lengths
        // as strings where the tool's enum has integers.
        inputs[name] = JSONValue::object({{"multi_prompt", 4}, {"relaxed", 8},
            {"aspect_ratio", JSONValue::array({"16:9", "9:16", "1:1"})}, {"duration", JSONValue::array({"5", "10"})},
            {"resolution", JSONValue::array({"720p", "1080p"})}, {"reference_image_urls", 3}, {"first_frame_url", true}});
    }
    properties[QStringLiteral("model")] = JSONValue::object({{"type", "string"}, {"enum", JSONValue(std::move(models))},
        {"default", QStringLiteral("engine-%1-v0").arg(index)}, {"x-model-inputs", JSONValue(std::move(inputs))}});
    properties[QStringLiteral("aspect_ratio")] = JSONValue::object({{"type", "string"}, {"enum", JSONValue::array({"16:9", "9:16", "1:1", "4:3"})}});
    properties[QStringLiteral("duration")] = JSONValue::object({{"type", "integer"}, {"enum", JSONValue::array({5, 10})}});
    properties[QStringLiteral("resolution")] = JSONValue::object({{"type", "string"}, {"enum", JSONValue::array({"720p", "1080p"})}});
    properties[QStringLiteral("reference_image_urls")] = JSONValue::object({{"type", "array"}, {"maxItems", 4}});
    properties[QStringLiteral("first_frame_url")] = JSONValue::object({{"type", "string"}});
    properties[QStringLiteral("relaxed")] = JSONValue::object({{"type", "boolean"}});
    properties[QStringLiteral("multi_prompt")] = JSONValue::object({{"type", "array"}});
    properties[QStringLiteral("generate_audio")] = JSONValue::object({{"type", "boolean"}});
    // Spreads the sizes from 5000 to 19999 bytes in a repeatable way. Index 7 gives 5000 + 7063 =
    // 12063; index 15 wraps, 15135 % 15000 = 135, and gives 5135.
    const qsizetype target = 5000 + (index * 1009) % 15000;
    // The properties are serialized anew before each added option, so the size is measured and not
    // estimated. The loop stops at the first text that reaches the target, which can overshoot by
    // part of one option, and the enclosing object then adds a little more.
    for (int option = 0; JSONValue(properties).serialized().size() < target; ++option) {
        properties[QStringLiteral("option_%1").arg(option)] = JSONValue::object({{"type", "string"},
            {"description", QStringLiteral("A further setting of the engine, number %1, with a long explanation of "
                                           "what it changes in the picture and when to use it.").arg(option)},
            {"enum", JSONValue::array({"low", "medium", "high"})}, {"default", "medium"}});
    }
    return JSONValue::object({{"type", "object"}, {"properties", JSONValue(std::move(properties))},
                                 {"required", JSONValue::array({"prompt"})}})
        .serialized();
}

struct Scene {
    Scene()
    {
        // Has to be set before the next line, because the model is constructed from this
        // environment.
        environment.configurationSource = std::make_shared<bench::BuiltInOnlySource>();
        model = std::make_unique<AppModel>(environment);
        connections = ProviderConnections::attach(*model);
        runs = GenerationRuns::attach(*model);

        // This is a local document: the edits below reach the model only through setConfiguration.
        TessaryRemoteConfiguration document = model->configuration();
        document.routing.aliases.prompt = {QStringLiteral("prompt")};
        document.routing.aliases.model = {QStringLiteral("model")};
        // The words here and in the next rule are parts of the names toolName makes, so the names
        // and the rules have to change together.
        document.routing.matchRules[QStringLiteral("Video")] = {{50, {}, {QStringLiteral("video")}, {}}};
        document.routing.matchRules[QStringLiteral("Image")] = {{50, {}, {QStringLiteral("image")}, {}}};
        model->setConfiguration(document);

        provider = MCPProvider{QUuid::createUuid(), QStringLiteral("Own"), QUrl(QStringLiteral("https://own.example/mcp")),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        model->setProviders({provider});
        model->setSelectedProviderID(provider.id);
        std::vector<MCPTool> tools;
        // Every schema is parsed here, during setup, so the tools carry parsed values and not
        // text.
        for (int index = 0; index < kToolCount; ++index)
            tools.push_back(MCPTool{toolName(index), std::nullopt, JSONValue::parse(schemaText(index))});
        connections->setServerInfo(provider.id, MCPServerInfo{QStringLiteral("own"), std::nullopt, std::nullopt, std::move(tools)});
        model->setConnectionStatus(provider.id, ConnectionStatus::connected(1));

        GenerationDraft draft = model->draft();
        draft.kind = CreationKind::video;
        draft.prompt = QStringLiteral("a harbour at dawn");
        // The choices from here on come from the selected schema: the model is in its enum, and
        // 16:9 and a length of 5 appear in both the tool-wide and the per-model lists.
        draft.toolName = toolName(kSelectedTool);
        draft.model = QStringLiteral("engine-%1-v3").arg(kSelectedTool);
        draft.aspectRatio = QStringLiteral("16:9");
        draft.durationSeconds = 5;
        model->setDraft(draft);
    }

    // Declaration order matters: the environment is built from the folder's path, and destruction
    // runs in reverse, so the model goes before the environment and the folder.
    QTemporaryDir root;
    AppEnvironment environment = AppEnvironment::forTests(root.path());
    std::unique_ptr<AppModel> model;
    ProviderConnections *connections = nullptr;
    GenerationRuns *runs = nullptr;
    MCPProvider provider;
};

// Built on the first call and then shared by all the query benchmarks, so a change one of them
// makes to the draft is seen by those that run later. The first call must come after main has
// created the application object.
Scene &scene()
{
    static Scene made;
    return made;
}

void ParseSelectedSchema(benchmark::State &state)
{
    // Made outside the loop, so that the time covers only the parse and the release of its value.
    const QByteArray text = schemaText(kSelectedTool);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONValue::parse(text));
    state.SetLabel(QStringLiteral("%1 bytes").arg(text.size()).toStdString());
}
BENCHMARK(ParseSelectedSchema)->Unit(benchmark::kMicrosecond);

void SelectedToolCapabilities(benchmark::State &state)
{
    // Keeps an empty answer from being timed as a fast query. This call also builds the scene
    // before the loop starts.
    if (!scene().runs->selectedToolCapabilities()) {
        state.SkipWithError("no capabilities");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().runs->selectedToolCapabilities());
}
BENCHMARK(SelectedToolCapabilities)->Unit(benchmark::kMicrosecond);

void AspectRatioChoices(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().runs->aspectRatioChoices());
}
BENCHMARK(AspectRatioChoices)->Unit(benchmark::kMicrosecond);

void VideoModelFamilies(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().runs->videoModelFamilies());
}
BENCHMARK(VideoModelFamilies)->Unit(benchmark::kMicrosecond);

void ValidateDraft(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().runs->validateDraft());
}
BENCHMARK(ValidateDraft)->Unit(benchmark::kMicrosecond);

// The draft already fits, so every round does the whole work and changes nothing.
void ApplySourceSelection(benchmark::State &state)
{
    for (auto _ : state)
        scene().runs->applySourceSelection();
}
BENCHMARK(ApplySourceSelection)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Comes first because the scene's Qt objects are created while the benchmarks run. Qt and then
    // the benchmark library each take their own options out of the arguments.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
