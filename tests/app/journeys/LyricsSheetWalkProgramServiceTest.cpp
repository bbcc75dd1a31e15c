// The Music page's lyrics writer, reached as a person reaches it in the program on the seeded stand-in in real time:
// the service's music tool takes lyrics (every control's property) and the program's configuration routes music to
// it, so the form's Advanced mode offers "Write lyrics" above the lyrics field. The sheet asks the price of its
// words before anything is written, and closing it spends nothing.
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/SheetWalk.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace sheet_walk;

namespace lyrics_sheet_walk {

// The stand-in's music tool with the lyrics, style and voice properties.
void offerTheWholeMusicTool(QAService &qa)
{
    qa.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("musicToolSchema"), QStringLiteral("full")}});
}

// The program's own configuration, its routing the one the stand-in serves for its generation tools.
std::shared_ptr<ConfigurationSource> configurationRoutedFor(const QAService &qa)
{
    TessaryRemoteConfiguration configuration = RemoteConfigurationStore::bundledConfiguration();
    const JSONValue served = JSONValue::parse(qa.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    configuration.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    return std::make_shared<FakeConfigurationSource>(configuration);
}

// The paid starts the stand-in's music tools have taken.
std::size_t paidMusicStarts(const QAService &qa)
{
    const QJsonObject music = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__music"))).object();
    return std::size_t(music.value(QStringLiteral("paidStarts")).toObject().size());
}

} // namespace lyrics_sheet_walk

using namespace lyrics_sheet_walk;

TEST(SheetWalk, TheMusicFormsAdvancedModeOpensTheLyricsWriterWhichAsksItsPriceFirst)
{
    SchemeGuard guard;
    Walk walk(offerTheWholeMusicTool, [](AppEnvironment &environment, const QAService &qa) {
        environment.configurationSource = configurationRoutedFor(qa);
    });
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        ASSERT_NO_FATAL_FAILURE(priceLyricsFromTheMusicForm(walk));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());
    }
    EXPECT_EQ(paidMusicStarts(walk.started.qa), 0u) << "a price asked spends nothing";
}
