// The Create screen's logic on the real road: the stand-in's generation tools listed with their raw schemas through
// a provider connection, the stand-in's routing section, a video draft conformed to the tool and the choices read.
#include "tests/generation/runs/RunsServiceSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;


// Takes one video draft from a fresh connection to a state that validates. The service gets its
// scenario before the model starts, then the provider is selected and connected, since the tools
// and their schemas are read over that connection. A draft is stored with a ratio and a length the
// chosen engine does not take, and selectSource names the tool and the engine. The choices are
// then read from runs and the corrected values from the model.
TEST(GenerationRunsService, ConnectChooseTheVideoToolAndReadItsChoices)
{
    QAService probe;
    ServiceFixture fixture(standInRouting(probe));
    fixture.service.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true}});
    auto &connections = fixture.start();
    auto *runs = GenerationRuns::attach(*fixture.model);
    const auto provider = fixture.addOwn();
    fixture.model->setSelectedProviderID(provider.id);
    run(connections.connect(provider.id, fixture.key(), true));
    ASSERT_TRUE(runs->isSelectedProviderConnected());

    GenerationDraft draft = fixture.model->draft();
    draft.kind = CreationKind::video;
    draft.prompt = QStringLiteral("a lighthouse at dusk");
    draft.durationSeconds = 10;
    draft.aspectRatio = QStringLiteral("1:1");
    fixture.model->setDraft(draft);
    runs->selectSource(provider.id, QStringLiteral("generate_video"), QStringLiteral("veo-3"));

    ASSERT_TRUE(runs->selectedTool());
    EXPECT_EQ(runs->selectedTool()->name, QStringLiteral("generate_video"));
    EXPECT_EQ(runs->aspectRatioChoices(), (QStringList{QStringLiteral("16:9"), QStringLiteral("9:16")}));
    const auto durations = runs->durationChoices();
    ASSERT_TRUE(durations);
    EXPECT_EQ(durations->minimum, 4);
    EXPECT_EQ(durations->maximum, 8);
    std::vector<QString> resolutions;
    for (const auto &choice : runs->videoResolutionChoices())
        resolutions.push_back(choice.value);
    EXPECT_EQ(resolutions, (std::vector<QString>{QStringLiteral("720p"), QStringLiteral("1080p")}));

    // Refers to the model's own draft; the local one still holds 1:1 and 10 s. The 10 becomes 4,
    // the minimum, and not 8, the nearer end of the range.
    const auto &conformed = fixture.model->draft();
    EXPECT_EQ(conformed.kind, CreationKind::video);
    EXPECT_EQ(conformed.aspectRatio, QStringLiteral("16:9")) << "1:1 is not a veo-3 ratio";
    EXPECT_EQ(conformed.durationSeconds, 4) << "10 s is not a veo-3 length";
    EXPECT_TRUE(conformed.videoGenerateAudio) << "the engine makes its own sound";
    EXPECT_EQ(runs->validateDraft(), std::nullopt);

    std::vector<QString> families;
    for (const auto &family : runs->videoModelFamilies())
        families.push_back(family.label);
    EXPECT_EQ(families, (std::vector<QString>{QStringLiteral("Veo 3"), QStringLiteral("Kling 2.6"), QStringLiteral("Seedance 1")}));
}
