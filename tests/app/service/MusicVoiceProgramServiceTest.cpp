// The making of a singing voice and the lyrics writer through the program as main() starts it on the seeded
// stand-in: "Create Voice from this track" on the music page's seeded song makes a voice (free), the sheet is closed
// while the voice is made, and the voice comes up chosen in the form's voice menu once the stand-in has it ready;
// "Write lyrics" raises the lyrics sheet over the window, whose price, confirmation and variants put lyrics into
// the draft, charged once.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/creation/MusicVoiceMenu.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Opens the music tool and polls until its page is on screen. Returns null when no page turned up
// within ten seconds; the caller has to assert on the result, because a fatal gtest assertion
// can't stand in a function that returns a value.
MusicPage *openMusicPage(StartedProgramOnStandIn &stand)
{
    RootView &root = stand.window().root();
    root.navigator().open(AppTool::music);
    MusicPage *page = nullptr;
    waitUntil([&] {
        // Looked up afresh on every poll, since the detail view may still be missing or show
        // another tool just after the navigation.
        page = root.detail() ? root.detail()->findChild<MusicPage *>() : nullptr;
        return page != nullptr && page->isVisible();
    }, std::chrono::seconds(10));
    // Keeps the test run silent; with a backend of another type the cast gives null and nothing is
    // muted.
    if (page)
        if (auto *engine = dynamic_cast<QtPlayerEngine *>(page->player()->backend()))
            engine->setMuted(true);
    return page;
}

} // namespace

TEST(MusicVoiceProgramService, AVoiceMadeFromASongIsChosenInTheFormAfterItsSheetClosed)
{
    StartedProgramOnStandIn stand;
    // A fatal failure inside start() only leaves start() itself, so the macro is needed to stop
    // the test from going on with a half-started program.
    ASSERT_NO_FATAL_FAILURE(stand.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true},
            {QStringLiteral("musicToolSchema"), QStringLiteral("full")}});
    }));
    AppModel &model = stand.model();
    useServedGenerationRouting(model, stand.qa);
    MusicPage *page = openMusicPage(stand);
    ASSERT_NE(page, nullptr);
    MusicOperations *music = MusicOperations::of(model);
    // The form may not take a voice right after the page opens, so this is waited for before the
    // voice menu is looked up.
    ASSERT_TRUE(waitUntil([&] { return page->form()->takesVoice(); }, std::chrono::seconds(20)));
    MusicVoiceMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = page->form()->findChild<MusicVoiceMenu *>();
        return menu && menu->isVisible();
    }, std::chrono::seconds(10)));
    // The label with no voice chosen. The same button is read again at the end, so the later name
    // is shown to be a change.
    EXPECT_EQ(menu->button()->text(), QStringLiteral("Voice"));

    // The seeded song's "Create Voice from this track".
    ASSERT_TRUE(waitUntil([&] {
        // The row's object name ends in the track's remote ID. Waiting for it first means the list
        // is filled before tracks() is searched below.
        return page->trackList()->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8")) != nullptr;
    }, std::chrono::seconds(30)));
    // Holds a copy, so the song stays usable after the loop whatever the list does with its own
    // tracks.
    std::optional<GeneratedAsset> song;
    for (const GeneratedAsset &track : page->trackList()->tracks())
        if (track.remoteID == QLatin1String("gen-seed-8"))
            song = track;
    ASSERT_TRUE(song);
    page->trackList()->chooseVoiceFrom(*song);
    SheetDialog *sheet = page->trackList()->sheet();
    ASSERT_NE(sheet, nullptr);
    auto *view = qobject_cast<MusicVoiceCreateView *>(sheet->view());
    ASSERT_NE(view, nullptr);
    // The name is filled in from the song. The test leaves it as it is, which is why the draft is
    // later expected to hold the same name.
    EXPECT_EQ(view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.name"))->text(), QStringLiteral("Harbour Lights"));
    // A name alone is not enough: the button stays off until the description is filled in too.
    EXPECT_FALSE(view->mainButton()->isEnabled()) << "no description yet";
    view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.description"))->setText(QStringLiteral("warm folk tenor"));
    ASSERT_TRUE(view->mainButton()->isEnabled()) << view->mainButton()->toolTip().toStdString();
    view->mainButton()->click();
    // Reaching the waiting stage before the sheet is closed is what makes this a test of closing
    // midway: the request has gone out, but the voice isn't chosen yet.
    ASSERT_TRUE(waitUntil([&] { return view->creation()->stage().which == MusicVoiceCreation::Stage::Case::waiting; },
        std::chrono::seconds(20)))
        << view->creation()->stage().text.toStdString();
    const std::vector<QJsonObject> sent = stand.qa.toolArguments(QLatin1String("music_voice_create"));
    // Exactly one call for the one click; a repeated request would make this 2.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][QStringLiteral("track_id")], QJsonValue(QStringLiteral("gen-seed-8")));
    // The key must be absent altogether, so contains() is asked instead of comparing a value.
    EXPECT_FALSE(sent[0].contains(QStringLiteral("confirm")));

    // Closed while the voice is made: the watch goes on and the voice comes up chosen.
    view->dismissButton()->click();
    // From here on neither view nor sheet is used, as both belong to the closed sheet; the outcome
    // is read from the draft and the form's menu.
    ASSERT_TRUE(waitUntil([&] { return page->trackList()->sheet() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return model.draft().musicVoiceName == QLatin1String("Harbour Lights"); },
        std::chrono::seconds(40)));
    // Only the prefix is checked, since the test doesn't fix the rest of the ID.
    EXPECT_TRUE(model.draft().musicVoiceID.startsWith(QLatin1String("persona-")));
    EXPECT_EQ(menu->button()->text(), QStringLiteral("Harbour Lights"));
    // The entries are refilled by hand because the test reads them without opening the menu.
    menu->refill();
    QStringList checked;
    for (QAction *entry : menu->menu()->actions())
        if (entry->isChecked())
            checked << entry->text();
    // Comparing the whole list also proves that no second entry is checked: a leftover choice
    // would give two names.
    EXPECT_EQ(checked, QStringList{QStringLiteral("Harbour Lights")});
    // With the voice chosen there is nothing left to wait for, so the watch must have ended by
    // itself.
    EXPECT_FALSE(music->voiceWatch()->isRunning());
}

TEST(MusicVoiceProgramService, WriteLyricsRaisesTheSheetWhoseVariantGoesIntoTheDraftChargedOnce)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppModel &model = stand.model();
    MusicOperations *music = MusicOperations::of(model);
    // The sheet is raised only once the service is known to offer the lyrics tool.
    ASSERT_TRUE(waitUntil([&] { return music->serviceHasTool(QStringLiteral("music_lyrics")); }, std::chrono::seconds(20)));
    // Raised through the flag instead of a click on the page; using a variant must clear this same
    // flag again, as checked below.
    music->setShowingLyrics(true);
    RootView &root = stand.window().root();
    MusicLyricsSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // A binding may have no sheet, or a sheet with another view; both give null here and are
        // passed over.
        for (SheetBinding *binding : root.sheets())
            if (auto *view = binding->sheet() ? qobject_cast<MusicLyricsSheet *>(binding->sheet()->view()) : nullptr)
                sheet = view;
        return sheet != nullptr && sheet->isVisible();
    }));
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    sheet->ideaField()->setPlainText(QStringLiteral("The harbour at night"));
    ASSERT_TRUE(sheet->actionButton()->isEnabled());
    sheet->actionButton()->click();
    // One run is followed through both clicks: the first click on the action button brings the
    // price, the second accepts it and brings the variants.
    MusicLyricsRun *run = music->lyricsRun();
    ASSERT_TRUE(waitUntil([&] { return run->stage().which == MusicLyricsRun::Stage::Case::quoted; }, std::chrono::seconds(20)))
        << run->stage().text.toStdString();
    EXPECT_EQ(run->stage().cost, 5.0);
    sheet->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return run->stage().which == MusicLyricsRun::Stage::Case::ready; }, std::chrono::seconds(30)))
        << run->stage().text.toStdString();
    ASSERT_EQ(run->variants().size(), 2u);
    // One button for each variant, so the count must match the two variants of the run.
    const auto uses = sheet->findChildren<TessaryButton *>(QStringLiteral("MusicLyricsSheet.use"));
    ASSERT_EQ(uses.size(), 2);
    uses[0]->click();
    // Both the lyrics and the title in the draft come from the first variant, whose button was
    // clicked.
    EXPECT_TRUE(model.draft().lyrics.startsWith(QLatin1String("City lights are calling")));
    EXPECT_EQ(model.draft().musicTitle, QStringLiteral("Night Drive"));
    EXPECT_FALSE(music->showingLyrics());
    const JSONValue state = JSONValue::parse(stand.qa.controlRequest("GET", QStringLiteral("/__music")));
    const JSONValue::Object *starts = state[QStringLiteral("paidStarts")].asObject();
    ASSERT_NE(starts, nullptr);
    ASSERT_EQ(starts->size(), 1u);
    EXPECT_EQ(starts->begin()->second[QStringLiteral("charges")], JSONValue(1.0));
}
