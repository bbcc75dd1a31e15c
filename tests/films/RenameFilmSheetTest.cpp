// The rename sheet over its renaming, against scripted story-chat action replies: when Save may start, nothing
// sent while signed out, the trimmed title sent once under its receipt, the receipt gone and the films reloaded
// after a complete run, the receipt and the sheet kept after a failure, and a Cancel that lets the rename finish.
#include "tests/films/FilmsTestSupport.h"

#include "Tessary/films/FilmRenaming.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/RenameFilmSheet.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The films fixture with one film, "Harbour" (thread "th-7"), loaded, and the story-chat actions answered: the
// schema of rename_project, a production request that notes the receipts stored when it arrived, and a turn that
// ends as `turnStatus` says. A completed rename renames the listed film.
struct RenameFixture : FilmsFixture {
    RenameFixture()
    {
        films = {{QStringLiteral("th-7"), QStringLiteral("Harbour"), 4, 1, std::nullopt},
            {QStringLiteral("th-8"), QStringLiteral("Night Ferry"), 2, 0, std::nullopt}};
        load();
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "input_schema": {"type": "object",
                "properties": {"title": {"type": "string"}}, "required": ["title"]}})");
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &call) {
            receiptsWhenSent = freeActionReceiptKeys(standardDefaults());
            sentArguments.push_back(call.arguments);
            return jsonResult(R"({"turn_id": "41"})");
        };
        server.handlers[QStringLiteral("storychat_turn_status")] = [this](const StoryboardToolCall &) {
            if (turnStatus.contains(QLatin1String("\"completed\""))) {
                const JSONValue &parameters = sentArguments.back().at(QStringLiteral("parameters"));
                const QString title = parameters["title"].asString().value_or(QString());
                films.front().title = title;
            }
            return textResult(turnStatus);
        };
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"success\": true}"})");
        };
        sheet = new RenameFilmSheet(new FilmRenaming(*model, lists->storyChatFilms().front(), model.get()));
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
    }

    ~RenameFixture() { delete sheet; }

    void type(const QString &text)
    {
        sheet->titleField()->selectAll();
        QTest::keyClicks(sheet->titleField(), text);
    }

    // "scene.free.<scope>.th-7.film.rename_project"
    [[nodiscard]] QString receiptKey() const
    {
        return SceneFreeAction::receiptKey(QStringLiteral("rename_project"), QStringLiteral("th-7"),
            hub->accountScope().value_or(QString()), QStringLiteral("film"));
    }

    RenameFilmSheet *sheet = nullptr;
    QString turnStatus = QStringLiteral(R"({"status": "completed"})");
    QStringList receiptsWhenSent;
    std::vector<JSONValue::Object> sentArguments;
};

} // namespace

TEST(RenameFilmSheet, SaveWaitsForATrimmedTitleThatDiffers)
{
    RenameFixture f;
    EXPECT_EQ(f.sheet->titleField()->text(), QStringLiteral("Harbour"));
    EXPECT_TRUE(f.sheet->titleField()->hasFocus());
    EXPECT_FALSE(f.sheet->saveButton()->isEnabled());
    EXPECT_TRUE(f.sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(f.sheet->errorLabel()->isVisible());
    EXPECT_FALSE(f.sheet->busyIndicator()->isVisible());

    // Blanks around the same title change nothing: Save stays off and Return sends nothing.
    f.type(QStringLiteral("  Harbour "));
    EXPECT_FALSE(f.sheet->saveButton()->isEnabled());
    QTest::keyClick(f.sheet->titleField(), Qt::Key_Return);
    f.sheet->titleField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(f.sheet->saveButton()->isEnabled());
    QTest::keyClick(f.sheet->titleField(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(f.sent("storychat_production_action"), 0);

    f.type(QStringLiteral("Harbour at Dawn"));
    EXPECT_TRUE(f.sheet->saveButton()->isEnabled());
    saveUiScreenshot(*f.sheet, QStringLiteral("RenameFilmSheet-edited"));
}

TEST(RenameFilmSheet, ReturnWhileSignedOutSendsNothingAndKeepsTheSheet)
{
    RenameFixture f;
    QSignalSpy closes(f.sheet, &RenameFilmSheet::closeRequested);
    f.model->library().setConnectedAccount(f.workspaceProvider(), std::nullopt);
    f.type(QStringLiteral("Harbour at Dawn"));
    QTest::keyClick(f.sheet->titleField(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(f.sent("storychat_production_action"), 0);
    EXPECT_EQ(f.sent("storychat_action_schema"), 0);
    EXPECT_EQ(closes.size(), 0);
    EXPECT_EQ(f.sheet->titleField()->text(), QStringLiteral("Harbour at Dawn"));
}

TEST(RenameFilmSheet, ARenameSendsTheTrimmedTitleOnceThenDropsItsReceiptAndReloadsTheFilms)
{
    RenameFixture f;
    QSignalSpy closes(f.sheet, &RenameFilmSheet::closeRequested);
    const int readsBefore = f.listReads;
    f.sheet->titleField()->setText(QStringLiteral("  Harbour at Dawn \t"));
    QTest::keyClick(f.sheet->titleField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1; }));

    ASSERT_EQ(f.sentArguments.size(), 1u);
    const JSONValue::Object &sent = f.sentArguments.front();
    EXPECT_EQ(sent.at(QStringLiteral("action")).asString(), QStringLiteral("rename_project"));
    EXPECT_EQ(sent.at(QStringLiteral("thread_id")).plainText(), QStringLiteral("th-7"));
    EXPECT_EQ(JSONValue(sent.at(QStringLiteral("parameters"))).serialized(), QByteArray(R"({"title":"Harbour at Dawn"})"));
    // The receipt was stored, under the film's key, before the request went out, and is gone after it completed.
    EXPECT_EQ(f.receiptsWhenSent, QStringList{f.receiptKey()});
    EXPECT_FALSE(f.standardDefaults().contains(f.receiptKey()));
    EXPECT_TRUE(freeActionReceiptKeys(f.standardDefaults()).isEmpty());
    // The first page of films was read again and shows the new title.
    EXPECT_EQ(f.listReads, readsBefore + 1);
    EXPECT_EQ(f.lists->storyChatFilms().front().project.title, QStringLiteral("Harbour at Dawn"));
    EXPECT_FALSE(f.sheet->errorLabel()->isVisible());
}

TEST(RenameFilmSheet, AFailedRenameKeepsTheSheetTheTextAndTheReceipt)
{
    RenameFixture f;
    f.turnStatus = QStringLiteral(R"({"status": "failed", "error": "This title is taken."})");
    QSignalSpy closes(f.sheet, &RenameFilmSheet::closeRequested);
    const int readsBefore = f.listReads;
    f.type(QStringLiteral("Harbour at Dawn"));
    f.sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.sheet->errorLabel()->isVisible(); }));
    EXPECT_TRUE(f.sheet->errorLabel()->text().contains(QStringLiteral("This title is taken.")))
        << f.sheet->errorLabel()->text().toStdString();
    EXPECT_EQ(closes.size(), 0);
    EXPECT_EQ(f.sheet->titleField()->text(), QStringLiteral("Harbour at Dawn"));
    EXPECT_TRUE(f.standardDefaults().contains(f.receiptKey()));
    EXPECT_EQ(f.listReads, readsBefore);
    EXPECT_EQ(f.lists->storyChatFilms().front().project.title, QStringLiteral("Harbour"));
    // The person may try again.
    EXPECT_TRUE(f.sheet->saveButton()->isEnabled());
    saveUiScreenshot(*f.sheet, QStringLiteral("RenameFilmSheet-failed"));
}

TEST(RenameFilmSheet, CancelWhileARenameRunsOnlyClosesTheSheetAndTheRenameFinishes)
{
    RenameFixture f;
    f.held = {QStringLiteral("storychat_production_action")};
    QSignalSpy closes(f.sheet, &RenameFilmSheet::closeRequested);
    QPointer<FilmRenaming> renaming = f.sheet->renaming();
    f.type(QStringLiteral("Harbour at Dawn"));
    f.sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(f.sheet->busyIndicator()->isVisible());
    EXPECT_FALSE(f.sheet->saveButton()->isEnabled());
    EXPECT_TRUE(f.sheet->cancelButton()->isEnabled());
    // A second Return while it runs starts nothing.
    QTest::keyClick(f.sheet->titleField(), Qt::Key_Return);

    f.sheet->cancelButton()->click();
    EXPECT_EQ(closes.size(), 1);
    delete f.sheet;
    f.sheet = nullptr;
    ASSERT_TRUE(renaming);

    f.held.clear();
    f.releaseNext();
    ASSERT_TRUE(waitUntil([&] { return f.lists->storyChatFilms().front().project.title == QLatin1String("Harbour at Dawn"); }));
    EXPECT_EQ(f.sentArguments.size(), 1u);
    EXPECT_FALSE(f.standardDefaults().contains(f.receiptKey()));
    // The renaming goes once its rename has ended.
    EXPECT_TRUE(waitUntil([&] { return renaming.isNull(); }));
}
