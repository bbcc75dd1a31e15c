// A sheet over the film screen, in the program as main() puts it together on the seeded stand-in, with a screen
// reader listening: while the rename sheet is open, the film screen's buttons and the top bar behind it refuse the
// screen reader's press (the keys and the pointer the sheet's modality already keeps from them), the sheet's own
// controls take it; once it closes they take it again.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/UsageConsentQuestion.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/RenameFilmSheet.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

bool pressedThroughAccessibility(QAbstractButton &button)
{
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(&button);
    if (!control || !control->actionInterface())
        return false;
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press is animated: its click comes a moment later.
    return waitUntil([&] { return !clicks.isEmpty(); }, std::chrono::milliseconds(600));
}

} // namespace

TEST(SheetHoldsWhatLiesBehindProgramService, TheFilmScreenBehindTheRenameSheetRefusesAScreenReadersPress)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    // A screen reader listens: what lies behind a sheet is held then (the modality keeps the pointer and keys from
    // it in any case).
    QAccessible::setActive(true);
    const auto inactiveAfter = qScopeGuard([] { QAccessible::setActive(false); });
    AppModel &model = started.model();
    RootView &root = started.window().root();

    // The Lighthouse Keeper on the film screen.
    auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
    ASSERT_NE(panel, nullptr);
    // The usage question a first start asks holds the window as well: answered first, as a person would.
    if (root.consentQuestion().alert())
        root.consentQuestion().declineButton()->click();
    EXPECT_EQ(root.consentQuestion().alert(), nullptr);
    panel->filmsSection()->rows().front()->click();
    ASSERT_EQ(root.navigator().screen(), RootScreen::film());
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = root.findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->isVisible();
    }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); },
        std::chrono::seconds(20)));
    // The film screen's buttons a person can press now.
    QList<QAbstractButton *> behind;
    for (QAbstractButton *button : workspace->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled())
            behind.append(button);
    }
    ASSERT_FALSE(behind.isEmpty());

    // The top bar's pencil opens the rename sheet over the window.
    RootTopBar &bar = *root.topBar();
    QAbstractButton *rename = bar.renameButton();
    ASSERT_TRUE(pressedThroughAccessibility(*rename));
    ASSERT_TRUE(root.renaming().has_value());
    SheetDialog *dialog = nullptr;
    RenameFilmSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<RenameFilmSheet *>(binding->sheet()->view()) : nullptr) {
                dialog = binding->sheet();
                sheet = view;
            }
        }
        return sheet && dialog->isVisible();
    }));

    // Behind it, every one of them refuses the press and says it is unavailable; the pencil too. The sheet's own
    // field takes what a screen reader types.
    for (QAbstractButton *button : behind) {
        SCOPED_TRACE(std::string(button->metaObject()->className()) + ' ' + button->objectName().toStdString());
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->state().disabled);
        EXPECT_FALSE(pressedThroughAccessibility(*button));
    }
    EXPECT_FALSE(pressedThroughAccessibility(*rename));
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(sheet->titleField());
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->state().disabled);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->editableTextInterface()->insertText(0, QStringLiteral("Dawn: "));
    EXPECT_EQ(sheet->titleField()->text(), QStringLiteral("Dawn: The Lighthouse Keeper"));

    // Closed, the sheet gives them back.
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !root.renaming().has_value(); }));
    for (QAbstractButton *button : behind)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(pressedThroughAccessibility(*rename));
    EXPECT_TRUE(root.renaming().has_value());
}
