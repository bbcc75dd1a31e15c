// The voice editor's catalogue over the model of the program put together as main() puts it together, signed in to
// the stand-in: the built-in catalogue provider's 60 voices arrive in pages of 24 through the program's editing
// feature, "Load more" pages to the end, and a failed reload shows the service's message until "Try again".
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/storyboard/ui/sheets/StoryboardCharacterVoiceEditor.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>

using namespace tessary;
using namespace tessary::test;

TEST(VoiceCatalogueProgramService, PagesThroughTheSixtyVoicesAndRecoversFromAFailedReload)
{
    ProgramOnStandIn stand;
    stand.steer("/__scene-starts", {{QStringLiteral("reset"), true}});
    // Nothing here plays a preview: the program's own player is never made.
    StoryboardCharacterVoiceEditor editor(VoiceEditorServices::forModel(*stand.program->model()),
        QStringLiteral("voiceover"), false);
    editor.setBindings({QStringLiteral("elevenlabs"), QString(), QString(), QString()});
    editor.resize(600, 800);
    editor.show();

    // The first load asks for the language the editor starts with: the stand-in's 20 voices in en-US, one page.
    ASSERT_TRUE(waitUntil([&] { return editor.voiceRows().size() == 20u; }, std::chrono::seconds(20)));
    EXPECT_EQ(editor.listFace(), 2);
    EXPECT_FALSE(editor.loadMoreButton()->isVisible());

    // Any language: 60 voices, 24 at a time.
    editor.catalogue().setLanguage(QString());
    ASSERT_TRUE(waitUntil([&] { return editor.voiceRows().size() == 24u; }, std::chrono::seconds(20)));
    for (int page = 0; page < 2; ++page) {
        const size_t before = editor.voiceRows().size();
        ASSERT_TRUE(editor.loadMoreButton()->isVisible());
        editor.loadMoreButton()->click();
        ASSERT_TRUE(waitUntil([&] { return editor.voiceRows().size() > before; }, std::chrono::seconds(20)));
    }
    EXPECT_EQ(editor.voiceRows().size(), 60u);
    EXPECT_FALSE(editor.loadMoreButton()->isVisible());
    EXPECT_EQ(editor.voiceRows().front()->voice().previewURL, QUrl(QStringLiteral("https://media.vemaris.com/audio.mp3")));

    QJsonArray requests = stand.shown("/__scene-starts")[QStringLiteral("voiceRequests")].toArray();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].toObject()[QStringLiteral("language")].toString(), QStringLiteral("en-US"));
    for (int index = 1; index < 4; ++index) {
        const QJsonObject request = requests[index].toObject();
        EXPECT_EQ(request[QStringLiteral("provider")].toString(), QStringLiteral("elevenlabs"));
        EXPECT_EQ(request[QStringLiteral("offset")].toInt(), (index - 1) * 24);
        EXPECT_EQ(request[QStringLiteral("limit")].toInt(), 24);
        EXPECT_FALSE(request.contains(QStringLiteral("language")));
        EXPECT_FALSE(request.contains(QStringLiteral("gender")));
        EXPECT_FALSE(request.contains(QStringLiteral("q")));
    }

    stand.steer("/__scene-starts", {{QStringLiteral("voicesFailOnce"), QStringLiteral("The voice library is resting.")}});
    editor.catalogue().setLanguage(QStringLiteral("de"));
    ASSERT_TRUE(waitUntil([&] { return editor.listFace() == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(editor.errorMessage()->text(), QStringLiteral("The voice library is resting."));
    EXPECT_TRUE(editor.voiceRows().empty());
    editor.tryAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return editor.listFace() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(editor.voiceRows().size(), 20u); // the stand-in's German voices, one page
    requests = stand.shown("/__scene-starts")[QStringLiteral("voiceRequests")].toArray();
    ASSERT_EQ(requests.size(), 6);
    EXPECT_EQ(requests[5].toObject()[QStringLiteral("language")].toString(), QStringLiteral("de"));
}
