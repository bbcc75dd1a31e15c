// The music form over the model of the program as main() puts it together, signed in to the stand-in by the QA
// variables, its music tool listed in the form's full schema and priced: a song described in the Simple form is
// quoted, confirmed and lands in the library as a track.
#include "Tessary/app/Program.h"
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// The song's own calls of generate_music: the home screen's price checks of its music tiles left out.
std::vector<QJsonObject> songCalls(const QAService &qa)
{
    std::vector<QJsonObject> calls = qa.toolArguments(QLatin1String("generate_music"));
    std::erase_if(calls, [](const QJsonObject &call) { return call.value(QStringLiteral("prompt")) == QJsonValue(QStringLiteral("price check")); });
    return calls;
}

} // namespace


TEST(MusicFormService, ASongDescribedInTheSimpleFormIsQuotedConfirmedAndLandsInTheLibrary)
{
    QAService qa;
    qa.reset();
    qa.setScenario({{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("musicToolSchema"), QStringLiteral("full")},
        {QStringLiteral("generationPrice"), 30}, {QStringLiteral("generationReply"), QStringLiteral("media")}});
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    // The program's own configuration: its routing, quotes and results.
    environment.configurationSource =
        std::make_shared<FakeConfigurationSource>(RemoteConfigurationStore::bundledConfiguration());
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    GenerationRuns *runs = GenerationRuns::of(model);
    MusicOperations *music = MusicOperations::of(model);
    ASSERT_TRUE(runs && music);
    ASSERT_TRUE(waitUntil([&] { return !model.selectedProviderID().isNull() && runs->soundRoute().has_value(); },
        std::chrono::seconds(20)));
    runs->selectCreationKind(CreationKind::music);
    ASSERT_TRUE(music->musicRoute().has_value());
    EXPECT_EQ(music->musicRoute()->name, QStringLiteral("generate_music"));

    MusicStudioForm form(model);
    form.show();
    EXPECT_EQ(form.availableModes(), (std::vector<MusicMode>{MusicMode::simple, MusicMode::advanced, MusicMode::sounds}));
    auto *description = form.findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.songDescription"));
    ASSERT_NE(description, nullptr);
    description->setPlainText(QStringLiteral("A sea shanty about the harbour lights"));
    EXPECT_EQ(model.draft().prompt, QStringLiteral("A sea shanty about the harbour lights"));
    EXPECT_EQ(runs->validateDraft(), std::nullopt);

    // The price first; the work only once it is confirmed.
    runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(20)))
        << "state " << int(model.generationState().which) << " " << model.generationState().text.toStdString()
        << " activity " << model.activityText().toStdString() << " calls "
        << songCalls(qa).size();
    EXPECT_EQ(songCalls(qa).size(), 1u);
    runs->confirmQuote();
    ASSERT_TRUE(waitUntil([&] { return !music->audioAssets().empty(); }, std::chrono::seconds(30)));
    const GeneratedAsset track = music->audioAssets().front();
    EXPECT_EQ(track.kind, MediaKind::audio);
    ASSERT_TRUE(track.sourceURL.has_value());
    EXPECT_TRUE(track.sourceURL->path().endsWith(QLatin1String(".mp3")));

    const std::vector<QJsonObject> sent = songCalls(qa);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][QStringLiteral("prompt")], QJsonValue(QStringLiteral("A sea shanty about the harbour lights")));
    EXPECT_EQ(sent[0][QStringLiteral("confirm")], QJsonValue(false)) << "the price is asked, nothing started";
    EXPECT_EQ(sent[1][QStringLiteral("confirm")], QJsonValue(true));
    EXPECT_EQ(sent[1][QStringLiteral("prompt")], sent[0][QStringLiteral("prompt")]);
}
