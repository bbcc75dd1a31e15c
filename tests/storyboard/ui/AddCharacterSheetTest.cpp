// The add-character sheet over a scripted add: "Add to cast" only with a name that holds more than blanks, the name
// sent trimmed and the role and appearance as typed, a failed add that keeps the sheet and its values, and Cancel
// during an add that closes the sheet while the add runs to its end.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/AddCharacterSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// Each add noted; it waits for `answers` to be completed in turn.
struct ScriptedAdd {
    AddCharacterSheet::Add add()
    {
        return [this](NewCharacter character) -> QCoro::Task<bool> {
            sent.push_back(character);
            Completion<bool> answer;
            answers.push_back(answer);
            const bool added = co_await answer.wait();
            if (added)
                ++added_;
            co_return added;
        };
    }

    std::vector<NewCharacter> sent;
    std::vector<Completion<bool>> answers;
    int added_ = 0;
};

} // namespace

TEST(AddCharacterSheet, TheFormsValuesMakeTheCharacter)
{
    EXPECT_FALSE(newCharacter(QString(), QStringLiteral("Role"), QStringLiteral("Coat")).has_value());
    EXPECT_FALSE(newCharacter(QStringLiteral(" \n\t "), QString(), QString()).has_value());
    EXPECT_EQ(newCharacter(QStringLiteral("  Oliver \n"), QStringLiteral(" an inventor \n"), QStringLiteral("\n grey coat ")),
        (NewCharacter{QStringLiteral("Oliver"), QStringLiteral(" an inventor \n"), QStringLiteral("\n grey coat ")}));
    // Role and appearance may stay empty.
    EXPECT_EQ(newCharacter(QStringLiteral("Ada"), QString(), QString()), (NewCharacter{QStringLiteral("Ada"), QString(), QString()}));
}

TEST(AddCharacterSheet, AddsWithATrimmedNameAndKeepsEverythingAfterAFailure)
{
    QObject owner;
    ScriptedAdd service;
    AddCharacterSheet sheet(service.add(), new SheetOperation(&owner));
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.show();
    EXPECT_EQ(sheet.size(), AddCharacterSheet::kSize);
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Add to cast"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.nameField()->field()->setText(QStringLiteral("  \n "));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.nameField()->field()->setText(QStringLiteral("  Oliver "));
    sheet.roleField()->field()->setText(QStringLiteral(" A curious inventor "));
    sheet.appearanceEditor()->editor()->setPlainText(QStringLiteral("Goggles,\nleather apron "));
    ASSERT_TRUE(sheet.primaryButton()->isEnabled());

    sheet.primaryButton()->click();
    ASSERT_EQ(service.sent.size(), 1u);
    EXPECT_EQ(service.sent.front(),
        (NewCharacter{QStringLiteral("Oliver"), QStringLiteral(" A curious inventor "), QStringLiteral("Goggles,\nleather apron ")}));
    // While it runs: one add at a time.
    EXPECT_TRUE(sheet.isSaving());
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.primaryButton()->click();
    EXPECT_EQ(service.sent.size(), 1u);

    // Refused: the sheet stays with what was typed, ready to try again.
    service.answers.front().complete(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isSaving(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("  Oliver "));
    EXPECT_EQ(sheet.appearanceEditor()->text(), QStringLiteral("Goggles,\nleather apron "));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // Accepted: the sheet closes.
    sheet.primaryButton()->click();
    ASSERT_EQ(service.sent.size(), 2u);
    service.answers.back().complete(true);
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_EQ(service.added_, 1);
}

TEST(AddCharacterSheet, CancelDuringAnAddClosesTheSheetAndTheAddStillCompletes)
{
    QObject owner;
    ScriptedAdd service;
    auto *operation = new SheetOperation(&owner);
    auto sheet = std::make_unique<AddCharacterSheet>(service.add(), operation);
    int closes = 0;
    QObject::connect(sheet.get(), &EditingSheet::closeRequested, [&] { ++closes; });
    sheet->show();
    sheet->nameField()->field()->setText(QStringLiteral("Ada"));
    sheet->primaryButton()->click();
    ASSERT_TRUE(operation->isRunning());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    sheet->cancelButton()->click();
    EXPECT_EQ(closes, 1);
    sheet.reset();

    bool succeeded = false;
    QObject::connect(operation, &SheetOperation::finished, [&](bool done) { succeeded = done; });
    service.answers.front().complete(true);
    ASSERT_TRUE(waitUntil([&] { return !operation->isRunning(); }));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(service.added_, 1);
}
