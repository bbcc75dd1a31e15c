// The storyboard home in the program as main() puts it together, on the seeded stand-in: the storyboards
// destination lists the storyboard made in the editor in the recent strip; its menu hides it (and "Show hidden"
// brings it back), duplicates it (the free action, once, and the copy opens), and translates it: the sheet shows
// the service's price for the language chosen, and the confirmed price is charged once.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// The production actions sent since `since` whose action is `action`.
std::vector<QJsonObject> actionsSince(const QAService &qa, qint64 since, const QString &action)
{
    std::vector<QJsonObject> sent;
    // The tool's name and its arguments sit under the body's "params". A body that is not JSON
    // parses to an empty object, so its name reads as an empty string and the entry is passed
    // over. The whole arguments object is kept, because callers go on to read "op_id", "confirm"
    // and "parameters" from it.
    for (const QAServiceLogEntry &entry : qa.log(since)) {
        const QJsonObject params = QJsonDocument::fromJson(entry.body).object().value(QStringLiteral("params")).toObject();
        const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
        if (params.value(QStringLiteral("name")).toString() == u"storychat_production_action"
            && arguments.value(QStringLiteral("action")).toString() == action)
            sent.push_back(arguments);
    }
    return sent;
}

// The sequence number of the newest log entry, taken just before a step as the mark that
// actionsSince() reads from. With a last entry numbered 17 it gives 17; an empty log gives 0.
qint64 lastSequence(const QAService &qa)
{
    // One copy of the log serves both the emptiness check and back(), so the two look at the same
    // entries even if a request is logged meanwhile.
    const QList<QAServiceLogEntry> entries = qa.log();
    return entries.isEmpty() ? 0 : entries.back().sequence;
}

// Opens the card's menu and presses its row `index`.
void chooseFromMenu(StoryboardRecentCard &card, int index)
{
    card.menu()->setOpen(true);
    // The rows are waited for after opening; the size check also makes at(index) valid, so row 2
    // needs at least three rows. A failed ASSERT returns from this helper and not from the test,
    // which then goes on to its own wait. The tests here use row 1 to duplicate, 2 to translate
    // and 3 to hide.
    ASSERT_TRUE(waitUntil([&] { return card.menu()->rows().size() > index; }));
    card.menu()->rows().at(index)->click();
}

// The card of the seeded storyboard, by its title.
StoryboardRecentCard *streetCard(const StoryboardRecentStrip &strip)
{
    // The title must match in full, so the duplicate "Rainy Street (copy)" is not mistaken for the
    // seeded storyboard.
    for (StoryboardRecentCard *card : strip.cards()) {
        if (card->project().title == u"Rainy Street")
            return card;
    }
    // Null is an ordinary answer: callers poll for it to learn that the card was hidden, and for
    // its opposite before they dereference the card.
    return nullptr;
}

// The translate sheet of the seeded storyboard, from its card's menu, once the service's price is on it.
void openTranslateSheet(StoryboardRecentStrip &strip, StoryboardTranslateSheet *&sheet)
{
    // The card is waited for first because the next line dereferences it, and a visible strip need
    // not have its cards yet.
    ASSERT_TRUE(waitUntil([&] { return streetCard(strip) != nullptr; }));
    chooseFromMenu(*streetCard(strip), 2);
    ASSERT_TRUE(waitUntil([&] { return strip.translateSheet()->sheet() != nullptr; }));
    // The sheet goes back through a reference because gtest's ASSERT macros need a function
    // returning void. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, so a sheet that did not
    // come ends the test before the pointer is used.
    sheet = qobject_cast<StoryboardTranslateSheet *>(strip.translateSheet()->sheet()->view());
    ASSERT_NE(sheet, nullptr);
    // Waiting for the price means the first quote has arrived, so callers can press Translate or
    // change the language from a settled state.
    ASSERT_TRUE(waitUntil([&] { return sheet->priceLabel()->text() == u"Price: 25 cr"; }, std::chrono::seconds(30)))
        << sheet->priceLabel()->text().toStdString();
}

// The translate sheet's question, once it is up (none: it did not come).
QMessageBox *translateQuestion(const StoryboardTranslateSheet &sheet)
{
    // A question that still exists as the sheet's child but is hidden counts as none. That lets
    // the same helper wait for a question to come up and, after Check again, prove that none is
    // showing.
    auto *question = sheet.findChild<QMessageBox *>(QStringLiteral("storyboardTranslateConfirm"));
    return question && question->isVisible() ? question : nullptr;
}

} // namespace

// The three parts run on one program and depend on their order: the hidden card must be back
// before it can be duplicated, and the opened copy must be closed before the strip can be used to
// translate.
TEST(StoryboardHomeProgramService, TheRecentStripHidesDuplicatesAndTranslatesAStoryboard)
{
    StartedProgramOnStandIn started;
    // A fatal failure inside start() returns just from start(); this wrapper ends the test too,
    // before the model and window are used.
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    requests->requestTool(AppTool::storyboards);
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The pointer is set again at each poll, so the one that satisfied the wait is the one
        // used afterwards. The cast gives null while another destination is shown, and the order
        // of the && terms keeps null pointers from being dereferenced.
        workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
        return workspace && workspace->home() && streetCard(*workspace->home());
    }, std::chrono::seconds(30)));
    StoryboardRecentStrip *strip = workspace->home();
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
    // The count is measured rather than written down, so the headings are checked against whatever
    // is listed: with four cards, "(4)" now and "(3)" once one is hidden.
    const qsizetype listed = qsizetype(strip->cards().size());
    EXPECT_EQ(strip->heading()->text(), QStringLiteral("Recent Storyboards (%1)").arg(listed));
    EXPECT_EQ(streetCard(*strip)->titleLabel()->text(), QStringLiteral("Rainy Street"));
    saveUiScreenshot(started.window(), QStringLiteral("StoryboardHome-recent"));

    // Hidden: the card goes; "Show hidden" brings it back.
    chooseFromMenu(*streetCard(*strip), 3);
    ASSERT_TRUE(waitUntil([&] { return streetCard(*strip) == nullptr; }));
    EXPECT_EQ(strip->heading()->text(), QStringLiteral("Recent Storyboards (%1)").arg(listed - 1));
    ASSERT_TRUE(strip->showHiddenButton()->isVisible());
    strip->showHiddenButton()->click();
    ASSERT_TRUE(waitUntil([&] { return streetCard(*strip) != nullptr; }));
    // The one hidden storyboard is shown again, so there is nothing left for the button to bring
    // back.
    EXPECT_FALSE(strip->showHiddenButton()->isVisible());

    // Duplicated: one free action with the copy's title, and the copy opens.
    const qint64 beforeCopy = lastSequence(qa);
    chooseFromMenu(*streetCard(*strip), 1);
    // showsProduction() is asked before production() is dereferenced, here and in the failure
    // message, since the home may still be showing at any poll.
    ASSERT_TRUE(waitUntil([&] {
        return workspace->showsProduction() && workspace->production()->project().title == u"Rainy Street (copy)";
    }, std::chrono::seconds(30))) << strip->failureLabel()->text().toStdString() << " "
                                  << (workspace->showsProduction() ? workspace->production()->project().title.toStdString() : "home");
    const std::vector<QJsonObject> copies = actionsSince(qa, beforeCopy, QStringLiteral("duplicate_project"));
    // Operation ids are collected in a set, so a request sent again under the same id counts once
    // while a second duplication under a new id would make two. No request at all leaves the set
    // empty and fails the check for one as well.
    QSet<QString> copyOperations;
    for (const QJsonObject &copy : copies) {
        copyOperations.insert(copy.value(QStringLiteral("op_id")).toString());
        EXPECT_EQ(copy.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("title")).toString(),
            QStringLiteral("Rainy Street (copy)"));
    }
    EXPECT_EQ(copyOperations.size(), 1);
    // The id is checked besides the title, so the original storyboard shown under the copy's name
    // would not pass.
    EXPECT_TRUE(workspace->production()->project().id.contains(QStringLiteral("-copy-")));
    // The copy's view being open does not by itself say that the strip has finished its action, so
    // that state is waited for separately before the strip is used again.
    ASSERT_TRUE(waitUntil([&] { return !strip->state().duplicating(); }, std::chrono::seconds(30)));

    // Translated: the sheet quotes Spanish, then the language chosen; the confirmed price is charged once.
    projects->closeStoryboard();
    // Both conditions matter: the production view must be gone and the strip visible, as the next
    // step opens a menu on one of its cards.
    ASSERT_TRUE(waitUntil([&] { return !workspace->showsProduction() && strip->isVisible(); }));
    StoryboardTranslateSheet *sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTranslateSheet(*strip, sheet));
    EXPECT_EQ(sheet->state().language(), QStringLiteral("es-ES"));
    EXPECT_TRUE(sheet->translateButton()->isEnabled());
    // findData() gives -1 when German is not offered; the block is then skipped and the
    // translation goes on in Spanish, already quoted.
    const int german = sheet->languagePicker()->findData(QStringLiteral("de"));
    if (german >= 0) {
        sheet->languagePicker()->setCurrentIndex(german);
        // Checked straight after the change, with no event processing between: the Spanish quote
        // must not leave the button usable for German while the new price is still to come.
        EXPECT_FALSE(sheet->translateButton()->isEnabled());
        // The quoted language is compared as well as the button's state, so the wait ends on a
        // quote for "de" and not on one left from Spanish.
        ASSERT_TRUE(waitUntil([&] { return sheet->state().quotedLanguage() == u"de" && sheet->translateButton()->isEnabled(); },
            std::chrono::seconds(30)));
    }
    saveUiScreenshot(*strip->translateSheet()->sheet(), QStringLiteral("StoryboardHome-translate"));
    // The mark is taken after the quotes and before Translate is pressed, so the actions read
    // below belong to this run.
    const qint64 beforeRun = lastSequence(qa);
    sheet->translateButton()->click();
    QMessageBox *question = nullptr;
    // The assignment inside the condition leaves the question found by the last poll in the
    // pointer for the lines after the wait.
    ASSERT_TRUE(waitUntil([&] { return (question = translateQuestion(*sheet)) != nullptr; }));
    auto *confirm = question->findChild<QPushButton *>(QStringLiteral("storyboardTranslateConfirmButton"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Confirm · 25 cr"));
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->doneLabel()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(sheet->translateButton()->isEnabled());
    std::vector<QJsonObject> confirmed;
    for (const QJsonObject &run : actionsSince(qa, beforeRun, QStringLiteral("translate_project"))) {
        // Calls of this action without "confirm" are left out, so what remains are the requests
        // that agree to pay.
        if (run.value(QStringLiteral("confirm")).toBool())
            confirmed.push_back(run);
    }
    // As with the copies, charges are counted by operation id: two sends under one id make one
    // charge, two ids would make two.
    QSet<QString> charges;
    for (const QJsonObject &run : confirmed)
        charges.insert(run.value(QStringLiteral("op_id")).toString());
    EXPECT_EQ(charges.size(), 1);
    // This must be an ASSERT: front() on an empty vector is undefined, and the EXPECT above does
    // not stop the test.
    ASSERT_FALSE(confirmed.empty());
    EXPECT_EQ(confirmed.front().value(QStringLiteral("expected_cost")).toDouble(), 25.0);
    sheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return strip->translateSheet()->sheet() == nullptr; }));

    requests->requestTool(AppTool::home);
    // Starting from -1 makes the first round run even with an empty log. The loop ends once a 250
    // ms wait brings no new entry: sizes 120, 123, 123 end it after two waits. Forty rounds cap it
    // at ten seconds, so constant traffic cannot hold the test up for good.
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
        heard = qa.log().size();
        QTest::qWait(250);
    }
}

// A translation whose answer was lost: the sheet's button reads Check again; pressed, it sends the kept request under
// its op id with no question, and the translation is charged once.
TEST(StoryboardHomeProgramService, ALostTranslationIsCheckedAgainWithoutAQuestionAndChargedOnce)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    ShellRequests::of(started.model())->requestTool(AppTool::storyboards);
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
        return workspace && workspace->home() && workspace->home()->isVisible();
    }, std::chrono::seconds(30)));
    StoryboardTranslateSheet *sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTranslateSheet(*workspace->home(), sheet));

    qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    const qint64 before = lastSequence(qa);
    sheet->translateButton()->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = translateQuestion(*sheet)) != nullptr; }));
    auto *confirm = question->findChild<QPushButton *>(QStringLiteral("storyboardTranslateConfirmButton"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The label and the enabled state are both waited for, because the button is clicked below and
    // a click on a disabled button does nothing.
    ASSERT_TRUE(waitUntil([&] { return sheet->translateButton()->text() == u"Check again" && sheet->translateButton()->isEnabled(); },
        std::chrono::seconds(30))) << sheet->translateButton()->text().toStdString();
    // The receipt in the saved work is the record of a paid call whose outcome is unknown. It must
    // exist while the answer is missing and be gone once the second send is answered.
    EXPECT_FALSE(started.model().savedWork().confirmedCallReceipts().empty()) << "kept for Check again";

    sheet->translateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->doneLabel()->isVisible(); }, std::chrono::seconds(30)));
    // Looked for after the translation is done, when a question raised by the second press would
    // have had to be answered first.
    EXPECT_EQ(translateQuestion(*sheet), nullptr) << "Check again asked a price";
    // A vector here, not a set: the number of sends matters, one whose answer was lost and one
    // from Check again, and both must carry the same id.
    std::vector<QString> sent;
    for (const QJsonObject &run : actionsSince(qa, before, QStringLiteral("translate_project"))) {
        if (run.value(QStringLiteral("confirm")).toBool())
            sent.push_back(run.value(QStringLiteral("op_id")).toString());
    }
    // An ASSERT, since the lines below index both entries.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]) << "checked under the op id sent";
    const QJsonObject ledger = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
                                   .object().value(QStringLiteral("ledger")).toObject();
    // The ledger is keyed by operation id. Comparing the whole key list, rather than looking one
    // key up, also rules out a charge under another id.
    EXPECT_EQ(ledger.keys(), QStringList{sent[0]}) << "charged once";
    EXPECT_EQ(ledger.value(sent[0]).toObject().value(QStringLiteral("credits")).toDouble(), 25.0);
    // Waited for rather than read at once, as the done label may show before the receipt is
    // cleared.
    EXPECT_TRUE(waitUntil([&] { return started.model().savedWork().confirmedCallReceipts().empty(); }));
}

// A translation into another language than the first, its answer lost, then the sheet closed and opened anew (a new
// sheet knows nothing of the last one, as after a relaunch): it opens on that language, says the translation was sent
// before, and its button checks the held request again with no question; charged once.
TEST(StoryboardHomeProgramService, AHeldTranslationOpensTheSheetOnItsLanguageAndIsCheckedAgainOnce)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    ShellRequests::of(started.model())->requestTool(AppTool::storyboards);
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
        return workspace && workspace->home() && workspace->home()->isVisible();
    }, std::chrono::seconds(30)));
    StoryboardRecentStrip &strip = *workspace->home();
    StoryboardTranslateSheet *sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTranslateSheet(strip, sheet));
    int other = -1;
    // Stops at the first language that differs from the current one: if the current one is at
    // index 0, this gives 1. A picker with no other language leaves -1, and the ASSERT below ends
    // the test before it is used as an index.
    for (int index = 0; index < sheet->languagePicker()->count() && other < 0; ++index) {
        if (sheet->languagePicker()->itemData(index).toString() != sheet->state().language())
            other = index;
    }
    ASSERT_GE(other, 0);
    // Kept as a string of its own because the sheet is about to be closed, and the new one is
    // compared with this value.
    const QString language = sheet->languagePicker()->itemData(other).toString();
    sheet->languagePicker()->setCurrentIndex(other);
    ASSERT_TRUE(waitUntil([&] { return sheet->state().quotedLanguage() == language && sheet->translateButton()->isEnabled(); },
        std::chrono::seconds(30)));

    qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    const qint64 before = lastSequence(qa);
    sheet->translateButton()->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = translateQuestion(*sheet)) != nullptr; }));
    auto *confirm = question->findChild<QPushButton *>(QStringLiteral("storyboardTranslateConfirmButton"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->translateButton()->text() == u"Check again"; }, std::chrono::seconds(30)));
    sheet->cancelButton()->click();
    // The old sheet must be gone before the menu is used again, or the next wait for a sheet could
    // be met by the old one.
    ASSERT_TRUE(waitUntil([&] { return strip.translateSheet()->sheet() == nullptr; }));

    // Opened anew: on the held translation's language, which it names, with Check again.
    chooseFromMenu(*streetCard(strip), 2);
    ASSERT_TRUE(waitUntil([&] { return strip.translateSheet()->sheet() != nullptr; }));
    // The pointer now refers to the new sheet; the closed one must not be used any more. Where
    // openTranslateSheet() waits for a price, this opening waits for Check again, as the paid
    // request is already out.
    sheet = qobject_cast<StoryboardTranslateSheet *>(strip.translateSheet()->sheet()->view());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->translateButton()->text() == u"Check again" && sheet->translateButton()->isEnabled(); },
        std::chrono::seconds(30))) << sheet->translateButton()->text().toStdString();
    // The state and the picker are checked separately, so a sheet that holds the right language
    // but displays another one fails.
    EXPECT_EQ(sheet->state().language(), language);
    EXPECT_EQ(sheet->languagePicker()->currentData().toString(), language);
    EXPECT_TRUE(sheet->usuallyLabel()->isVisible());
    EXPECT_TRUE(sheet->usuallyLabel()->text().contains(QStringLiteral("was sent before"))) << sheet->usuallyLabel()->text().toStdString();
    // Laid out in full: the sentence as tall as its lines at its width (descenders and all), the buttons as tall as
    // they ask, within the sheet.
    const auto inFull = [&] {
        const QLabel *usually = sheet->usuallyLabel();
        // A label that wraps needs a height that depends on its width, which its size hint does
        // not tell. If the text takes three lines of 17 px at the present width, 51 px are needed,
        // and a label 34 px high would cut the last line off.
        const int lines = usually->hasHeightForWidth() ? usually->heightForWidth(usually->width()) : usually->sizeHint().height();
        return usually->height() >= lines && sheet->translateButton()->height() >= sheet->translateButton()->sizeHint().height()
            && sheet->cancelButton()->height() >= sheet->cancelButton()->sizeHint().height()
            && sheet->rect().contains(QRect(sheet->translateButton()->mapTo(sheet, QPoint(0, 0)), sheet->translateButton()->size()));
    };
    // Polled, since the layout may settle some events after the sheet is shown.
    EXPECT_TRUE(waitUntil(inFull)) << sheet->usuallyLabel()->height() << " px for the sentence, "
                                   << sheet->translateButton()->height() << " px for the button";

    sheet->translateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->doneLabel()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(translateQuestion(*sheet), nullptr) << "Check again asked a price";
    std::vector<QString> sent;
    for (const QJsonObject &run : actionsSince(qa, before, QStringLiteral("translate_project"))) {
        if (run.value(QStringLiteral("confirm")).toBool()) {
            sent.push_back(run.value(QStringLiteral("op_id")).toString());
            // Checked on each confirmed send, so the second one cannot have fallen back to the
            // language a fresh sheet starts with.
            EXPECT_EQ(run.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("target_language")).toString(),
                language);
        }
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]) << "checked under the op id sent";
    const QJsonObject ledger = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
                                   .object().value(QStringLiteral("ledger")).toObject();
    EXPECT_EQ(ledger.keys(), QStringList{sent[0]}) << "charged once";
    EXPECT_TRUE(waitUntil([&] { return started.model().savedWork().confirmedCallReceipts().empty(); }));
}

// A translation whose answer was lost, its sheet closed: Activity names it a translation into its language, and its
// Check again sends the call itself under its op id and says that the translation went through, what was charged and
// where it shows; charged once.
TEST(StoryboardHomeProgramService, ActivityChecksAHeldTranslationItselfAndSaysItWentThrough)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    ShellRequests::of(started.model())->requestTool(AppTool::storyboards);
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
        return workspace && workspace->home() && workspace->home()->isVisible();
    }, std::chrono::seconds(30)));
    StoryboardTranslateSheet *sheet = nullptr;
    // The language is left as the sheet opens on it, Spanish, which is why the card in Activity is
    // expected to name Spanish below.
    ASSERT_NO_FATAL_FAILURE(openTranslateSheet(*workspace->home(), sheet));
    qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    const qint64 before = lastSequence(qa);
    sheet->translateButton()->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = translateQuestion(*sheet)) != nullptr; }));
    auto *confirm = question->findChild<QPushButton *>(QStringLiteral("storyboardTranslateConfirmButton"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->translateButton()->text() == u"Check again"; }, std::chrono::seconds(30)));
    sheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return workspace->home()->translateSheet()->sheet() == nullptr; }));

    ShellRequests::of(started.model())->requestTool(AppTool::activity);
    ActivityView *activity = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The view is looked up anew at each poll because it may not exist until its destination
        // is shown. Waiting for exactly one kept call also makes front() below valid.
        activity = started.window().root().findChild<ActivityView *>();
        return activity && activity->isVisible() && activity->cards(QStringLiteral("activity.keptCall")).size() == 1;
    }, std::chrono::seconds(30)));
    QWidget *card = activity->cards(QStringLiteral("activity.keptCall")).front();
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("activity.cardTitle"))->text(), QStringLiteral("Translation · Spanish"))
        << "named by its language";
    auto *check = card->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
    ASSERT_NE(check, nullptr) << "a paid road's held call is checked from Activity too";
    check->click();
    // The cleared receipt shows that the call was answered; the message is waited for on its own,
    // as it may be written afterwards.
    ASSERT_TRUE(waitUntil([&] { return started.model().savedWork().confirmedCallReceipts().empty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(waitUntil([&] {
        return activity->latestUpdateLabel()->text()
            == QStringLiteral("Translation · Spanish went through: 25 cr were charged. It shows in its film.");
    })) << activity->latestUpdateLabel()->text().toStdString();
    std::vector<QString> sent;
    for (const QJsonObject &run : actionsSince(qa, before, QStringLiteral("translate_project"))) {
        if (run.value(QStringLiteral("confirm")).toBool())
            sent.push_back(run.value(QStringLiteral("op_id")).toString());
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]) << "checked under the op id sent";
    const QJsonObject ledger = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
                                   .object().value(QStringLiteral("ledger")).toObject();
    EXPECT_EQ(ledger.keys(), QStringList{sent[0]}) << "charged once";
}
