// The reference detail sheet as drawn, offscreen over fake services: the options the update tool's schema lists (in
// its order) or the fallback lists, a kind it does not list shown unselected and saved unchanged, Save off for a
// blank name, the header following the name, the purpose explained, the removal question, and Save and Remove
// disabled with the reason when the service could not be asked.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/ReferenceDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Stands in for the storyboard behind the sheet: the tests set its fields, hand out services(),
// and read back what the sheet sent from updates and removals. Each service captures this board by
// address, so a board must not be moved and must outlive its sheet. The tests declare it before
// the sheet, which destroys it afterwards.
struct FakeBoard {
    ReferenceDetailSheet::Services services()
    {
        ReferenceDetailSheet::Services made;
        // The second path element picks the list. An empty list here means the schema names no
        // values, so the sheet's own fallback comes back. A path shorter than two elements also
        // ends there, since value(1) is then an empty string.
        made.updateOptions = [this](const QStringList &path, const QStringList &fallback) {
            if (path.value(1) == u"asset_type" && !assetTypes.isEmpty())
                return assetTypes;
            if (path.value(1) == u"reference_purpose" && !purposes.isEmpty())
                return purposes;
            return fallback;
        };
        made.storyboardOpen = [this] { return open; };
        // Only the role is compared; the second argument is ignored, so a test disables a tool by
        // leaving its role out of the list.
        made.hasTool = [this](const QString &role, const QString &) { return tools.contains(role); };
        // The form is recorded before the wait, so a test can inspect what was sent while the save
        // is still unanswered. It is taken by value because the coroutine may be suspended after
        // the caller's copy is gone.
        made.update = [this](ReferenceDetailForm form) -> QCoro::Task<bool> {
            updates.push_back(form);
            co_return co_await updateAnswer;
        };
        // Unlike update, this answers without suspending.
        made.remove = [this](StoryboardReferenceCard card) -> QCoro::Task<bool> {
            removals.push_back(card);
            co_return removeAnswer;
        };
        made.localize = [](const QString &english) { return english; };
        return made;
    }

    QStringList assetTypes;
    QStringList purposes;
    bool open = true;
    QStringList tools{QStringLiteral("updateBoardReference"), QStringLiteral("removeBoardReference")};
    std::vector<ReferenceDetailForm> updates;
    std::vector<StoryboardReferenceCard> removals;
    // A save stays pending until a test completes this, and the value given decides between
    // success and failure.
    Completion<bool> updateAnswer;
    bool removeAnswer = true;
};

// The kind is deliberately outside the asset types the first test offers, while the purpose is a
// listed one. The picture address is on the loopback interface, so loading it does not depend on a
// network.
StoryboardReferenceCard bakery()
{
    StoryboardReferenceCard card;
    card.id = QStringLiteral("ref-bakery");
    card.title = QStringLiteral("The bakery");
    card.kind = QStringLiteral("signage");
    card.purpose = QStringLiteral("set_detail");
    card.description = QStringLiteral("A corner bakery with a striped awning.");
    card.imageURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/bakery.png"));
    return card;
}

// These settings are application-wide and stay in force after a test, so each test applies them
// before it builds a sheet.
void detailLook()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

// Reads the stored values in order, not the visible texts, so a comparison covers what would be
// saved.
QStringList itemData(const QComboBox *box)
{
    QStringList values;
    for (int index = 0; index < box->count(); ++index)
        values.append(box->itemData(index).toString());
    return values;
}

} // namespace

TEST(ReferenceDetailSheet, OffersTheSchemasValuesAndKeepsAValueTheyDoNotList)
{
    detailLook();
    QObject owner;
    FakeBoard board;
    board.assetTypes = {QStringLiteral("prop"), QStringLiteral("location")};
    // The owner is declared first and so is destroyed after the sheet, which uses the operation
    // created with it.
    ReferenceDetailSheet sheet(bakery(), board.services(), new SheetOperation(&owner));
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(900, 590));
    EXPECT_EQ(itemData(sheet.assetTypePicker()), board.assetTypes);
    // The board's purposes are empty, so these four are the fallback list the sheet passed in.
    EXPECT_EQ(itemData(sheet.purposePicker()),
        (QStringList{"primary_environment", "continuity_only", "set_detail", "style_only"}));
    // "signage" is not offered: nothing chosen, kept as it is.
    EXPECT_EQ(sheet.assetTypePicker()->currentIndex(), -1);
    EXPECT_EQ(sheet.purposePicker()->currentIndex(), 2);
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("The bakery"));
    EXPECT_EQ(sheet.purposeExplanationLabel()->text(), QStringLiteral("Treats the image as a detail of the existing environment."));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_TRUE(sheet.removeButton()->isEnabled());

    // The header follows the name; blanks disable Save, an empty name reads "Reference".
    sheet.labelField()->field()->selectAll();
    // The selected name is replaced by two spaces. The header shows them as typed, while Save
    // treats them as no name; only a truly empty field brings the "Reference" title below.
    QTest::keyClicks(sheet.labelField()->field(), QStringLiteral("  "));
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("  "));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.labelField()->field()->clear();
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Reference"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    // Saved with the kind unchanged and the name as typed.
    QTest::keyClicks(sheet.labelField()->field(), QStringLiteral(" Bakery "));
    sheet.purposePicker()->setCurrentIndex(3);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the test emits it
    // to act as the user.
    emit sheet.purposePicker()->activated(3);
    EXPECT_EQ(sheet.purposeExplanationLabel()->text(),
        QStringLiteral("Uses palette and finish only; objects and location are not copied."));
    sheet.primaryButton()->click();
    // Checked without running the event loop: the click itself must hand the form over.
    ASSERT_EQ(board.updates.size(), 1u);
    EXPECT_EQ(board.updates[0].label, QStringLiteral(" Bakery "));
    EXPECT_EQ(board.updates[0].assetType, QStringLiteral("signage"));
    EXPECT_EQ(board.updates[0].purpose, QStringLiteral("style_only"));
    // The form carries the card as it was opened; the edits travel beside it in their own fields.
    EXPECT_EQ(board.updates[0].card, bakery());
    // A failure keeps the sheet and its edits.
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    board.updateAnswer.complete(false);
    // The save may resume later through the event loop, so the checks below wait until it has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isSaving(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sheet.form().label, QStringLiteral(" Bakery "));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
}

TEST(ReferenceDetailSheet, RemovingAsksFirstAndASuccessCloses)
{
    detailLook();
    QObject owner;
    FakeBoard board;
    ReferenceDetailSheet sheet(bakery(), board.services(), new SheetOperation(&owner));
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.show();
    // No asset types are set on the board, so the six fallback values are offered.
    EXPECT_EQ(itemData(sheet.assetTypePicker()).size(), 6);

    sheet.removeButton()->click();
    // The click returns while the question is still open, which is what lets the test answer it
    // from here.
    QMessageBox *question = sheet.removeQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Remove this reference?"));
    EXPECT_EQ(question->informativeText(), QStringLiteral("It will be detached from this storyboard. The library copy is kept."));
    // Cancel changes nothing.
    question->reject();
    // Gives anything queued by the rejection a chance to run before checking that nothing was
    // removed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.removals.empty());
    EXPECT_EQ(closes, 0);

    sheet.removeButton()->click();
    // Fetched again, because the second click need not show the box that was rejected.
    question = sheet.removeQuestion();
    ASSERT_NE(question, nullptr);
    QAbstractButton *remove = nullptr;
    // Found by role, so the check of its text below stays independent of the search.
    for (QAbstractButton *button : question->buttons()) {
        if (question->buttonRole(button) == QMessageBox::DestructiveRole)
            remove = button;
    }
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_EQ(board.removals.size(), 1u);
    EXPECT_EQ(board.removals[0].id, QStringLiteral("ref-bakery"));
}

TEST(ReferenceDetailSheet, WhereTheServiceCannotBeAskedSaveAndRemoveSayWhy)
{
    detailLook();
    QObject owner;
    struct Case {
        const char *what;
        bool open;
        bool picture;
        QStringList tools;
        bool saveEnabled;
        bool removeEnabled;
    };
    // A missing storyboard or picture disables both buttons; a missing tool disables only its own.
    const Case cases[] = {
        {"no open storyboard", false, true, {"updateBoardReference", "removeBoardReference"}, false, false},
        {"no picture", true, false, {"updateBoardReference", "removeBoardReference"}, false, false},
        {"no update tool", true, true, {"removeBoardReference"}, false, true},
        {"no removal tool", true, true, {"updateBoardReference"}, true, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        FakeBoard board;
        // Answered in advance so the one save that starts can finish. Each round needs its own
        // board for this.
        board.updateAnswer.complete(false);
        board.open = testCase.open;
        board.tools = testCase.tools;
        StoryboardReferenceCard card = bakery();
        if (!testCase.picture)
            card.imageURL.reset();
        ReferenceDetailSheet sheet(card, board.services(), new SheetOperation(&owner));
        sheet.show();
        EXPECT_EQ(sheet.primaryButton()->isEnabled(), testCase.saveEnabled);
        // One flag covers both checks: an enabled button has no tooltip, a disabled one must give
        // its reason.
        EXPECT_EQ(sheet.primaryButton()->toolTip().isEmpty(), testCase.saveEnabled);
        EXPECT_EQ(sheet.removeButton()->isEnabled(), testCase.removeEnabled);
        EXPECT_EQ(sheet.removeButton()->toolTip().isEmpty(), testCase.removeEnabled);
        // Clicking a disabled button does nothing, so only the last case records an update.
        sheet.primaryButton()->click();
        EXPECT_TRUE(board.updates.size() == (testCase.saveEnabled ? 1u : 0u));
        // The save must end before the sheet and the board leave scope at the end of the round.
        ASSERT_TRUE(waitUntil([&] { return !sheet.isSaving(); }));
    }
}
