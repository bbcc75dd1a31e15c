// The film-settings choices over the stand-in's configuration document: the workspace it serves decodes and passes
// the client's checks, and its own models, languages and styles are what the controls offer.
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"
#include "tests/qaservice/QAService.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Fetches the configuration document for the workspace named by knob, decodes it and returns a
// copy of its single workspace, so the result outlives the local service and configuration. The
// size check sits before front(), since both tests rely on exactly one workspace being served.
WorkspaceConfiguration servedWorkspace(const char *knob)
{
    const QAService service;
    const QByteArray document =
        service.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?workspace=") + QLatin1String(knob));
    const TessaryRemoteConfiguration configuration = TessaryRemoteConfiguration::decode(document);
    configuration.validate(1);
    EXPECT_TRUE(configuration.workspaces && configuration.workspaces->size() == 1);
    return configuration.workspaces->front();
}

} // namespace

TEST(IdeaSettingChoicesService, TheServedWorkspaceGivesItsModelsLanguagesAndStyles)
{
    const WorkspaceConfiguration workspace = servedWorkspace("storychat");
    const std::vector<SettingChoice> models{{QString(), QStringLiteral("Server default")},
        {QStringLiteral("director-fast"), QStringLiteral("Director Fast")},
        {QStringLiteral("director-deep"), QStringLiteral("Director Deep")}};
    // With no preferred model the first row has an empty value and reads "Server default"; the
    // workspace's own models follow in document order.
    EXPECT_EQ(ideaModelChoices(std::nullopt, ideaModelOptions(workspace)), models);

    const std::vector<SettingChoice> languages{{QStringLiteral("en-US"), QStringLiteral("American English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")}, {QStringLiteral("ru"), QStringLiteral("Русский")}};
    // The tool list is empty, so these languages can come from nothing but the workspace's
    // creation form.
    EXPECT_EQ(ideaLanguageChoices(workspace, {}), languages);

    const std::vector<StoryboardCreationOptionConfiguration> styles = ideaStyleOptions(workspace);
    // Fatal on purpose: styles[2] is read at the end of the test.
    ASSERT_EQ(styles.size(), 3u);
    QStringList values;
    for (const StoryboardCreationOptionConfiguration &style : styles) {
        values << styleValueOf(style);
        // Must stop the test here, because the next line dereferences the optional address.
        ASSERT_TRUE(style.thumbnailURL);
        EXPECT_EQ(style.thumbnailURL->url.scheme(), u"https");
    }
    EXPECT_EQ(values, (QStringList{QStringLiteral("noir"), QStringLiteral("watercolour"), QStringLiteral("documentary")}));
    EXPECT_TRUE(styles[2].videoURL);
}

TEST(IdeaSettingChoicesService, AWorkspaceWithoutItsOwnModelsOffersTheBundledOnes)
{
    const WorkspaceConfiguration workspace = servedWorkspace("plain");
    EXPECT_FALSE(workspace.storyChat);
    // Passing no workspace at all gives the bundled list to compare with.
    EXPECT_EQ(ideaModelOptions(workspace), ideaModelOptions(std::nullopt));
    // Keeps the equality above from passing merely because both lists are empty.
    EXPECT_FALSE(ideaModelOptions(workspace).empty());
}
