// The Music page's lyrics writer, reached as a person reaches it in the program on the seeded stand-in in real time:
// the service's music tool takes lyrics (every control's property) and the program's configuration routes music to
// it, so the form's Advanced mode offers "Write lyrics" above the lyrics field. The sheet asks the price of its
// words before anything is written, and closing it spends nothing.
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/SheetWalk.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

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
        ASSERT_NO_FATAL_FAILURE(walk.go("music"));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("MusicStudioForm.mode.advanced")));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("MusicStudioForm.writeLyrics")));

        SheetDialog *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(10)));
        ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), "tessary::MusicLyricsSheet", QStringLiteral("Write lyrics")));
        auto *lyrics = qobject_cast<MusicLyricsSheet *>(sheet->view());
        ASSERT_NE(lyrics, nullptr);

        // The idea typed; the price asked of the service comes back before anything is written.
        QTest::mouseClick(lyrics->ideaField()->viewport(), Qt::LeftButton);
        lyrics->ideaField()->selectAll();
        QTest::keyClicks(lyrics->ideaField(), QStringLiteral("The harbour at night"));
        ASSERT_TRUE(lyrics->actionButton()->isEnabled());
        QTest::mouseClick(lyrics->actionButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return lyrics->actionButton()->text().startsWith(QStringLiteral("Confirm")); },
            std::chrono::seconds(20)))
            << shownTexts(*lyrics).join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(failures(*lyrics).isEmpty()) << failures(*lyrics).join(QStringLiteral(" | ")).toStdString();

        ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());
    }
    EXPECT_EQ(paidMusicStarts(walk.started.qa), 0u) << "a price asked spends nothing";
}
