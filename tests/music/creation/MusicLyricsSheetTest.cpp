// The lyrics sheet and the voice menu on screen over a fake service: the idea typed, the price asked and confirmed
// from the keyboard (Return confirms, Escape cancels), the variant cards with "Untitled" for an empty title, and the
// voice menu's entries for choosable, in-progress and failed voices.
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/music/creation/MusicVoiceMenu.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/music/tracks/MusicTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Connects the four lyrics and voice tools to the fixture's own service and answers their calls
// with fixed replies, so both tests below run against the same data.
struct LyricsFixture : MusicFixture {
    LyricsFixture()
    {
        connectTools(own.id, {MCPTool{QStringLiteral("music_lyrics"), {}, JSONValue::object({{"type", "object"}})},
                                 MCPTool{QStringLiteral("music_lyrics_result"), {}, JSONValue::object({{"type", "object"}})},
                                 MCPTool{QStringLiteral("music_voices"), {}, JSONValue::object({{"type", "object"}})},
                                 MCPTool{QStringLiteral("music_voice_create"), {}, JSONValue::object({{"type", "object"}})}});
        // The result and voice tools are told apart by name; any other call is judged by its
        // arguments. Without "confirm" it gets a price of 5 credits, with it a task id. The result
        // is SUCCESS at the first request, so the run needs no second one to finish.
        answer = [](const Call &call) {
            if (call.name == QLatin1String("music_lyrics_result"))
                return JSONValue::parse(R"({"status":"SUCCESS","variants":[{"title":"","text":"First line\nSecond line"},)"
                                        R"({"title":"Harbour","text":"Lights on the water"}]})");
            // One voice for each state the menu has to tell apart: v1 is ready and has a voice_id,
            // v2 is still being made, v3 has failed with a reason, and v4 is ready but has no
            // voice_id to choose it by.
            if (call.name == QLatin1String("music_voices"))
                return JSONValue::parse(R"({"voices":[{"id":"v1","voice_id":"p1","name":"Warm alto","ready":true},)"
                                        R"({"id":"v2","name":"New voice","ready":false},)"
                                        R"({"id":"v3","name":"Old try","ready":false,"error":"Too noisy"},)"
                                        R"({"id":"v4","name":"No id","ready":true}]})");
            if (call.arguments.count(QStringLiteral("confirm")))
                return JSONValue::parse(R"({"task_id":"t-1"})");
            return JSONValue::parse(R"({"confirm_required":true,"cost_credits":5,"op_id":"op-1"})");
        };
    }
};

TEST(MusicLyricsSheet, AnIdeaIsPricedConfirmedByKeyboardAndItsVariantsShown)
{
    LyricsFixture fixture;
    fixture.music->setShowingLyrics(true);
    bool closed = false;
    // The closing callback writes to closed through a reference, so closed is declared before the
    // sheet and outlives it, as the fixture does.
    MusicLyricsSheet sheet(*fixture.model, *fixture.music->lyricsRun(), [&] { closed = true; });
    sheet.show();
    // No idea has been typed yet, so there is nothing to price and the button must be off.
    EXPECT_FALSE(sheet.actionButton()->isEnabled());
    QTest::keyClicks(sheet.ideaField(), QStringLiteral("A song about the sea"));
    ASSERT_TRUE(sheet.actionButton()->isEnabled());
    sheet.actionButton()->click();
    MusicLyricsRun *run = fixture.music->lyricsRun();
    // The price arrives after the click has returned, so the test waits for the quoted stage
    // before reading it. The same button then carries the cost, 5 from cost_credits.
    ASSERT_TRUE(waitUntil([&] { return run->stage().which == MusicLyricsRun::Stage::Case::quoted; }));
    EXPECT_TRUE(sheet.actionButton()->text().contains(QStringLiteral("5 cr")));
    // The key goes to the sheet, not to the button, so confirming must work from the sheet as a
    // whole. The stage is read with no wait in between: it has to be writing by the time the key
    // press returns.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(run->stage().which, MusicLyricsRun::Stage::Case::writing);
    ASSERT_TRUE(waitUntil([&] { return run->stage().which == MusicLyricsRun::Stage::Case::ready; }, std::chrono::seconds(10)));
    // The first label found in each card is taken as its title, so a label placed ahead of it
    // would break this check.
    QStringList titles;
    for (QWidget *card : sheet.findChildren<QWidget *>(QStringLiteral("MusicLyricsSheet.variant")))
        titles << card->findChild<QLabel *>()->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Untitled"), QStringLiteral("Harbour")}));
    QWidget *variants = sheet.findChild<QWidget *>(QStringLiteral("MusicLyricsSheet.variants"));
    // The cards can exist before the layout has given them room, so the height is waited for. On
    // failure the message prints the size hint and limits, to show what held the area flat.
    EXPECT_TRUE(waitUntil([&] { return variants->height() > 80; }, std::chrono::seconds(2))) << variants->height()
        << " hint " << variants->sizeHint().height() << " min " << variants->minimumHeight() << " max " << variants->maximumHeight();
    saveUiScreenshot(sheet, QStringLiteral("MusicLyricsSheet.variants"));
    // Once the variants are shown, Escape has to reach the callback given to the constructor.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(closed);
}

TEST(MusicVoiceMenu, ListsChoosableVoicesThoseBeingMadeAndTheCreationEntry)
{
    LyricsFixture fixture;
    MusicVoiceMenu menu(*fixture.model);
    menu.show();
    ASSERT_TRUE(waitUntil([&] { return fixture.music->musicVoicesLoaded(); }));
    // Refilled by hand once the voices have loaded, so the entries read next come from the loaded
    // list.
    menu.refill();
    // Flattens each entry to one string, a dash for a separator and "(off)" after a disabled
    // entry, so that text, state and order are checked together.
    QStringList entries;
    for (QAction *entry : menu.menu()->actions())
        entries << (entry->isSeparator() ? QStringLiteral("—") : entry->text() + (entry->isEnabled() ? "" : " (off)"));
    // v4 has no line here: a ready voice without a voice_id is left out altogether, not listed as
    // disabled.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Warm alto"), QString::fromUtf8("New voice — being made (off)"),
                           QString::fromUtf8("Old try — failed: Too noisy (off)"), QStringLiteral("—"),
                           QStringLiteral("Create a voice…")}));
    // Choosing the first entry must store the voice_id, p1, and not the list's own id, v1.
    menu.menu()->actions().front()->trigger();
    EXPECT_EQ(fixture.model->draft().musicVoiceID, QStringLiteral("p1"));
    EXPECT_EQ(menu.button()->text(), QStringLiteral("Warm alto"));
    // The menu is filled again because the choice changes it: the chosen voice gets its check mark
    // and a last entry for dropping it appears, where "Create a voice…" was last before. The
    // actions are fetched anew after the refill, not kept from before it.
    menu.refill();
    EXPECT_TRUE(menu.menu()->actions().front()->isChecked());
    EXPECT_EQ(menu.menu()->actions().back()->text(), QStringLiteral("Use the engine's voice"));
    // Removing the voice must clear the draft and bring back the button's neutral label, or the
    // two would disagree about what is chosen.
    menu.findChild<QToolButton *>(QStringLiteral("MusicVoiceMenu.remove"))->click();
    EXPECT_EQ(fixture.model->draft().musicVoiceID, QString());
    EXPECT_EQ(menu.button()->text(), QStringLiteral("Voice"));
}

} // namespace
