// The action sheet offscreen over a model whose service answers the music tools: its stages by their parts' names
// (the form and its price button, the quote with Change and Confirm, the job followed, the new track), the price
// button held back while the form is incomplete, a failure shown with the form kept, and the files a wav offers.
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/music/tracks/MusicTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tessary;
using namespace tessary::test;

namespace {

// The text is measured up to its terminating null, so the argument has to be an ordinary C string
// literal, as the raw strings here are.
JSONValue serviceReply(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

// The service's answers read this object's quote and result through a captured this, so a fixture
// has to stay where it was built; a copy would go on answering with the texts of the first one.
struct SheetFixture : MusicFixture {
    SheetFixture()
    {
        installApplicationUi(false);
        // Both tools are listed before a test makes its sheet, because the sheet takes the price
        // on its button from the listed action tool before any call is made.
        connectTools(own.id, {musicActionTool(), musicTool("music_result", R"({"type":"object"})")});
        // The members are read when a call arrives and not when the lambda is made, so a test can
        // swap quote or result after construction, as long as it does so before the sheet asks.
        answer = [this](const Call &call) {
            if (call.name == u"music_result")
                return serviceReply(result);
            // A price request and a start go to the same tool. The presence of the confirm key
            // tells them apart, whatever its value, so a start that lost the key would be answered
            // with a quote again.
            if (!call.arguments.contains(u"confirm"))
                return serviceReply(quote);
            // A start is answered with a job id and no outcome, which forces the run to ask
            // music_result before it can reach its last stage.
            return serviceReply(R"({"job_id": "job-1"})");
        };
        track.id = QUuid::createUuid();
        track.kind = MediaKind::audio;
        track.title = QStringLiteral("Harbour Lights");
        // This is the id the service knows the track by: it comes back as track_id in the sent
        // calls, while the local id above does not appear there.
        track.remoteID = QStringLiteral("song-1");
        track.duration = 30.25;
    }

    [[nodiscard]] QWidget *part(QWidget &sheet, const char *name) const
    {
        // The search goes through the whole widget tree by object name and gives null when nothing
        // matches. Callers that dereference the result need a part that exists at that stage.
        return sheet.findChild<QWidget *>(QString::fromLatin1(name));
    }

    GeneratedAsset track;
    // The start has to return both values: cost_credits 10 comes back as expected_cost 10, and
    // op-1 as op_id.
    const char *quote = R"({"confirm_required": true, "cost_credits": 10, "op_id": "op-1"})";
    // Finished at the first poll, so a test that follows a job does not have to sit through
    // repeated polling.
    const char *result = R"({"status": "done", "ready": true})";
};

} // namespace

TEST(MusicActionSheet, ACoverGoesFromItsFormThroughItsQuoteToTheNewTrack)
{
    SheetFixture f;
    // Declared after the fixture and so destroyed before it, which keeps the model and the music
    // operations alive for as long as the sheet refers to them.
    MusicActionSheet sheet(*f.model, *f.music, f.track, MusicTrackAction::cover, {f.track});
    sheet.show();
    // The title starts as the track's; the prompt is needed before a price is asked.
    EXPECT_EQ(qobject_cast<QLineEdit *>(sheet.control(MusicActionField::title))->text(), QStringLiteral("Harbour Lights"));
    // A widget counts as visible only when its ancestors are shown too, so this check depends on
    // the show() above.
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.form")->isVisible());
    EXPECT_FALSE(sheet.priceButton()->isEnabled());
    // The hint names the missing field by its label: Direction is the prompt, and filling the
    // prompt below is enough to enable the button.
    EXPECT_EQ(sheet.priceButton()->toolTip(), QStringLiteral("Fill in: Direction"));
    // No call has gone out yet, so this 10 is the listed price of the tool and not the quote's.
    EXPECT_EQ(sheet.priceButton()->text(), QStringLiteral("Cover · 10 cr"));
    // Setting the text emits the editor's change signal directly, which is why the next check can
    // follow without waiting.
    qobject_cast<QPlainTextEdit *>(sheet.control(MusicActionField::prompt))->setPlainText(QStringLiteral("Softer"));
    EXPECT_TRUE(sheet.priceButton()->isEnabled());

    sheet.priceButton()->click();
    // The answer arrives through the event loop. Without a quoted stage the checks that follow
    // mean nothing, so the test ends here if the wait fails.
    ASSERT_TRUE(waitUntil([&] { return sheet.run()->stage().which == MusicActionRun::Stage::Case::quoted; }));
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.quote")->isVisible());
    EXPECT_EQ(qobject_cast<QLabel *>(f.part(sheet, "MusicActionSheet.quote"))->text(),
        QStringLiteral("The server asks 10 credits for this. Nothing is spent until you confirm."));
    EXPECT_TRUE(sheet.confirmButton()->isVisible());
    EXPECT_EQ(sheet.confirmButton()->text(), QStringLiteral("Confirm · 10 cr"));
    EXPECT_FALSE(sheet.priceButton()->isVisible());
    // The form stays in place but takes no edits, so what was priced and what is started remain
    // the same: the second sent call repeats the prompt and title of the first.
    EXPECT_FALSE(f.part(sheet, "MusicActionSheet.form")->isEnabled());
    saveUiScreenshot(sheet, QStringLiteral("MusicActionSheet-quoted"));

    sheet.confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.run()->stage().which == MusicActionRun::Stage::Case::newTrack; }));
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.newTrack")->isVisible());
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("Done"));
    EXPECT_FALSE(f.part(sheet, "MusicActionSheet.form")->isVisible());
    // Quote, start, then the polls: no operation for a new track.
    ASSERT_GE(f.calls.size(), 3u);
    // Compared byte for byte with the keys in alphabetical order, so a new argument has to be
    // added to the expected text at its sorted place.
    EXPECT_EQ(f.sent(0), QByteArray(R"({"action":"cover","prompt":"Softer","title":"Harbour Lights","track_id":"song-1"})"));
    // The start is the quoted call plus three keys: confirm, expected_cost and op_id.
    EXPECT_EQ(f.sent(1), QByteArray(R"({"action":"cover","confirm":true,"expected_cost":10,"op_id":"op-1","prompt":"Softer","title":"Harbour Lights","track_id":"song-1"})"));
    EXPECT_EQ(f.sent(2), QByteArray(R"({"job_id":"job-1"})"));
}

TEST(MusicActionSheet, AQuoteWithoutAPriceFailsAndKeepsTheForm)
{
    SheetFixture f;
    // Without cost_credits there is nothing to confirm, so the run has to end in failed and never
    // reach quoted.
    f.quote = R"({"confirm_required": true})";
    MusicActionSheet sheet(*f.model, *f.music, f.track, MusicTrackAction::extend, {f.track});
    sheet.show();
    MusicActionFormValues values;
    values.prompt = QStringLiteral("Longer");
    // Text that is no number counts as a missing field: the button stays disabled and the hint
    // names the field as if it were empty.
    values.continueAt = QStringLiteral("abc");
    sheet.setValues(values);
    EXPECT_FALSE(sheet.priceButton()->isEnabled());
    EXPECT_EQ(sheet.priceButton()->toolTip(), QStringLiteral("Fill in: Continue from (seconds)"));
    // A decimal comma is accepted. The form keeps the text as typed, 12,5, while the call carries
    // the number 12.5.
    values.continueAt = QStringLiteral("12,5");
    sheet.setValues(values);
    sheet.priceButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.run()->stage().which == MusicActionRun::Stage::Case::failed; }));
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.failure")->isVisible());
    EXPECT_EQ(qobject_cast<QLabel *>(f.part(sheet, "MusicActionSheet.failure"))->text(),
        QStringLiteral("The server did not name a price for this action"));
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.form")->isVisible());
    // The raw text survives the failure, so the person can ask again without filling in the form a
    // second time.
    EXPECT_EQ(sheet.values().continueAt, QStringLiteral("12,5"));
    EXPECT_TRUE(sheet.priceButton()->isVisible());
    EXPECT_EQ(f.sent(0), QByteArray(R"({"action":"extend","continue_at":12.5,"prompt":"Longer","track_id":"song-1"})"));
}

TEST(MusicActionSheet, AWavTheServiceAlreadyMadeOpensOnItsFiles)
{
    SheetFixture f;
    // Ready without a status is enough to end the run. Of the two addresses only the https one may
    // reach the stage; the file address has to be dropped.
    f.result = R"({"ready": true, "urls": ["https://cdn.example/o/song.wav", "file:///etc/passwd"]})";
    MusicActionSheet sheet(*f.model, *f.music, f.track, MusicTrackAction::wav, {f.track});
    sheet.show();
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.fileNote") != nullptr);
    // No button was clicked: the sheet asks for existing files by itself when it opens, and the
    // price button stays hidden because nothing needs buying.
    ASSERT_TRUE(waitUntil([&] { return sheet.run()->stage().which == MusicActionRun::Stage::Case::ready; }));
    EXPECT_TRUE(f.part(sheet, "MusicActionSheet.results")->isVisible());
    EXPECT_EQ(sheet.run()->stage().urls, std::vector<QUrl>{QUrl(QStringLiteral("https://cdn.example/o/song.wav"))});
    EXPECT_FALSE(sheet.priceButton()->isVisible());
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("Done"));
}

TEST(MusicActionSheet, TheVoicePickerOffersToCreateAVoiceWhileKeepingTheChosenOne)
{
    for (const bool creates : {true, false}) {
        SCOPED_TRACE(creates ? "music_voice_create listed" : "not listed");
        SheetFixture f;
        std::vector<MCPTool> tools{musicActionTool(), musicTool("music_result", R"({"type":"object"})"),
            musicTool("music_voices", R"({"type":"object"})")};
        if (creates)
            tools.push_back(musicTool("music_voice_create", R"({"type":"object"})"));
        f.connectTools(f.own.id, tools);
        // This replaces the fixture's own answer, so its quote and result members play no part in
        // this test.
        f.answer = [](const MusicFixture::Call &call) {
            if (call.name == u"music_voices")
                return serviceReply(R"({"voices": [{"id": "v1", "voice_id": "persona-1", "name": "Warm", "ready": true}]})");
            return serviceReply(R"({"confirm_required": true, "cost_credits": 10, "op_id": "op-1"})");
        };
        // The voices are loaded before the sheet is made, so the picker already has persona-1 to
        // select.
        run(f.music->loadMusicVoices());
        QWidget window;
        // The window owns the sheet as its Qt parent and deletes it at the end of the pass, also
        // when the pass ends early through continue.
        auto *sheet = new MusicActionSheet(*f.model, *f.music, f.track, MusicTrackAction::useVoice, {f.track}, &window);
        window.show();
        auto *voices = qobject_cast<QComboBox *>(sheet->control(MusicActionField::voice));
        ASSERT_NE(voices, nullptr);
        // findData gives -1 for a voice that is not listed, which would clear the selection and
        // make the next check fail.
        voices->setCurrentIndex(voices->findData(QStringLiteral("persona-1")));
        EXPECT_EQ(sheet->values().voiceID, QStringLiteral("persona-1"));
        if (!creates) {
            // The placeholder and the one ready voice; without the creating tool there is neither
            // a separator nor a last entry.
            EXPECT_EQ(voices->count(), 2);
            continue;
        }
        // "Choose a voice", the ready voice, a separator, then the entry that makes one.
        ASSERT_EQ(voices->count(), 4);
        EXPECT_EQ(voices->itemText(3), QStringLiteral("Create a voice…"));
        // A separator takes up an index in a combo box, so the entry is at 3. It works as a
        // command: the selection jumps back to index 1, the voice chosen before.
        voices->setCurrentIndex(3);
        EXPECT_EQ(voices->currentIndex(), 1);
        EXPECT_EQ(sheet->values().voiceID, QStringLiteral("persona-1"));
        ASSERT_TRUE(waitUntil([&] { return sheet->voiceCreationSheet() != nullptr; }));
        SheetDialog *creation = sheet->voiceCreationSheet();
        // The new sheet hangs on the window and not on the action sheet, so the two are siblings
        // under the same parent.
        EXPECT_EQ(creation->parentWidget(), &window);
        ASSERT_NE(creation->view(), nullptr);
        EXPECT_EQ(creation->view()->objectName(), QStringLiteral("MusicVoiceCreate.sheet"));
        EXPECT_EQ(creation->findChild<QLabel *>(QStringLiteral("MusicVoiceCreate.title"))->text(),
            QStringLiteral("Create a voice"));
        // Asked again while it shows: still the one sheet.
        sheet->createVoice();
        EXPECT_EQ(sheet->voiceCreationSheet(), creation);
        creation->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.dismiss"))->click();
        // Dismissing clears the pointer at once, so no wait is needed here.
        EXPECT_EQ(sheet->voiceCreationSheet(), nullptr);
        // Nothing was sent for it: the voices were read once, no price was asked.
        EXPECT_EQ(f.calls.size(), 1u);
        EXPECT_EQ(sheet->values().voiceID, QStringLiteral("persona-1"));
    }
}
