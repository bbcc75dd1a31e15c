// The action sheet through the program as main() starts it, signed in to the seeded stand-in: a track's action asked
// for through the music operations opens its sheet over the main window, and an extension of the seeded song is
// quoted, confirmed and followed to a new track that the music operations list.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/RootView.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QComboBox>

using namespace tessary;
using namespace tessary::test;

namespace {

// Hands back a copy of the first match, so the caller keeps a usable track when the library is
// read again. A track whose remoteID is unset equals no string and is passed over; no match gives
// nullopt, which lets the tests poll this until the library has arrived.
std::optional<GeneratedAsset> trackWithRemoteID(const MusicOperations &music, const QString &remoteID)
{
    for (const GeneratedAsset &track : music.audioAssets()) {
        if (track.remoteID == remoteID)
            return track;
    }
    return std::nullopt;
}

} // namespace

// Drives the sheet by its own buttons and reads progress from its run's stage: price press,
// quoted, confirm press, newTrack. Each wait has to succeed before the next press, because the
// service answers while waitUntil polls.
TEST(MusicActionSheetProgramService, AnExtensionOfTheSeededSongRunsToANewTrackInTheSheetOverTheWindow)
{
    StartedProgramOnStandIn program;
    // An ASSERT inside a helper only leaves the helper, so this wrapper is what stops the test
    // when the program fails to start.
    ASSERT_NO_FATAL_FAILURE(program.start([](QAService &qa) { qa.setScenario({{QStringLiteral("musicPendingPolls"), 1}}); }));
    AppModel &model = program.model();
    MusicOperations *music = MusicOperations::of(model);
    ASSERT_NE(music, nullptr);
    // Sign-in and the tool listing finish some time after start; until then there is no music
    // action to ask for.
    ASSERT_TRUE(waitUntil([&] { return music->musicActionTool().has_value(); }, std::chrono::seconds(20)));
    ProviderConnections *connections = ProviderConnections::of(model);
    ASSERT_TRUE(connections->refreshRemoteLibrary);
    run(connections->refreshRemoteLibrary());
    const QString seeded = QStringLiteral("gen-seed-8");
    ASSERT_TRUE(waitUntil([&] { return trackWithRemoteID(*music, seeded).has_value(); }, std::chrono::seconds(20)));
    const GeneratedAsset song = *trackWithRemoteID(*music, seeded);
    // Counted before the action starts, since the later check for exactly one more track is
    // measured from here.
    const size_t before = music->audioAssets().size();

    music->setShowingAction(MusicOperations::ShowingAction{song, MusicTrackAction::extend, music->audioAssets()});
    RootView &root = program.window().root();
    MusicActionSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The root can hold bindings with no sheet up, or with another kind of view; both give
        // nullptr here and are skipped. Visibility is tested again on each pass, so a sheet that
        // exists but isn't shown yet keeps the wait going.
        for (SheetBinding *binding : root.sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<MusicActionSheet *>(binding->sheet()->view()) : nullptr)
                sheet = view;
        }
        return sheet != nullptr && sheet->isVisible();
    }));
    MusicActionFormValues values;
    values.prompt = QStringLiteral("A longer ending with the fiddle");
    sheet->setValues(values);
    sheet->priceButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->run()->stage().which == MusicActionRun::Stage::Case::quoted; },
        std::chrono::seconds(20)))
        << sheet->run()->stage().text.toStdString();
    EXPECT_EQ(sheet->run()->stage().cost, 12.0);
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->run()->stage().which == MusicActionRun::Stage::Case::newTrack; },
        std::chrono::seconds(30)))
        << sheet->run()->stage().text.toStdString();
    // The library was read again: the new track is listed.
    ASSERT_TRUE(waitUntil([&] { return music->audioAssets().size() == before + 1; }, std::chrono::seconds(20)));
    const std::vector<QJsonObject> sent = program.qa.toolArguments(QLatin1String("music_action"));
    // Two calls make one action: sent[0] asked for the price, sent[1] is the confirmed start. The
    // size is asserted because sent[1] is indexed right after.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][QStringLiteral("action")], QJsonValue(QStringLiteral("extend")));
    EXPECT_EQ(sent[1][QStringLiteral("track_id")], QJsonValue(seeded));
    EXPECT_EQ(sent[1][QStringLiteral("prompt")], QJsonValue(QStringLiteral("A longer ending with the fiddle")));

    // Done lowers the request, which closes the sheet.
    sheet->closeButton()->click();
    // Read with no wait, so the close button has to clear the request within the click itself.
    EXPECT_FALSE(music->showingAction().has_value());
}

// Picking the last voice entry must open a second sheet rather than choose a voice, and cancelling
// that one must leave the action sheet standing.
TEST(MusicActionSheetProgramService, TheVoicePickerOpensTheMakingOfAVoiceOverTheActionSheet)
{
    StartedProgramOnStandIn program;
    ASSERT_NO_FATAL_FAILURE(program.start());
    AppModel &model = program.model();
    MusicOperations *music = MusicOperations::of(model);
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(waitUntil([&] { return music->musicActionTool().has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(music->serviceHasTool(QStringLiteral("music_voice_create")));
    run(ProviderConnections::of(model)->refreshRemoteLibrary());
    const QString seeded = QStringLiteral("gen-seed-8");
    ASSERT_TRUE(waitUntil([&] { return trackWithRemoteID(*music, seeded).has_value(); }, std::chrono::seconds(20)));
    const GeneratedAsset song = *trackWithRemoteID(*music, seeded);

    music->setShowingAction(MusicOperations::ShowingAction{song, MusicTrackAction::useVoice, music->audioAssets()});
    RootView &root = program.window().root();
    MusicActionSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<MusicActionSheet *>(binding->sheet()->view()) : nullptr)
                sheet = view;
        }
        return sheet != nullptr && sheet->isVisible();
    }));
    // The sheet read the account's voices; its last entry makes a new one.
    auto *voices = qobject_cast<QComboBox *>(sheet->control(MusicActionField::voice));
    ASSERT_NE(voices, nullptr);
    // The loaded voices decide how many entries the box has, so the last index may be taken only
    // after this: with five entries it is 4.
    ASSERT_TRUE(waitUntil([&] { return music->musicVoicesLoaded(); }, std::chrono::seconds(20)));
    const int create = voices->count() - 1;
    // Proves the last entry is the one that makes a voice. An empty box would give index -1, whose
    // data reads as false, and the test would stop here.
    ASSERT_TRUE(voices->itemData(create, MusicActionSheet::kCreateVoiceRole).toBool());
    voices->setCurrentIndex(create);
    // The making entry must not leak into the form as if it were a voice's ID.
    EXPECT_EQ(sheet->values().voiceID, QString());
    ASSERT_TRUE(waitUntil([&] { return sheet->voiceCreationSheet() && sheet->voiceCreationSheet()->isVisible(); }));
    EXPECT_EQ(sheet->voiceCreationSheet()->parentWidget(), sheet->window());
    // Opening the sheet alone must not call the tool that makes a voice.
    EXPECT_TRUE(program.qa.toolArguments(QLatin1String("music_voice_create")).empty());

    sheet->voiceCreationSheet()->reject();
    // Checked straight after reject(), so the pointer has to be cleared at once and not on a later
    // turn of the event loop.
    EXPECT_EQ(sheet->voiceCreationSheet(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    sheet->closeButton()->click();
    EXPECT_FALSE(music->showingAction().has_value());
}
