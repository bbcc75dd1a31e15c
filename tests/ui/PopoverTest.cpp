#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace tessary;

namespace {

void drainPopoverEvents()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// A window with a menu button at its top-left corner.
struct MenuStage {
    QWidget window;
    PopoverMenu *menu;
    int itemReads = 0;

    explicit MenuStage(std::function<QList<PopoverMenuItem>()> items)
    {
        installApplicationUi(false);
        menu = new PopoverMenu(
            [this, items = std::move(items)] {
                ++itemReads;
                return items();
            },
            new QLabel(QStringLiteral("Actions")), &window);
        menu->move(20, 20);
        window.resize(400, 300);
        window.show();
        drainPopoverEvents();
    }
};

} // namespace

TEST(PopoverPosition, BelowCentredFlippedAboveAndKeptOnScreen)
{
    const QRect screen(0, 0, 800, 600);
    struct Case {
        QRect anchor;
        QSize size;
        QPoint expected;
    };
    const Case cases[] = {
        {{300, 100, 100, 30}, {240, 120}, {230, 136}}, // centred under, 6 below
        {{300, 500, 100, 30}, {240, 120}, {230, 374}}, // no room below: above, 6 above
        {{0, 100, 40, 30}, {240, 120}, {0, 136}},      // kept inside the left edge
        {{760, 100, 40, 30}, {240, 120}, {560, 136}},  // and the right
        {{300, 250, 100, 30}, {240, 560}, {230, 40}},  // fits nowhere: more room below, pushed up onto the screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(popoverPosition(c.anchor, c.size, screen, Popover::kGap), c.expected) << c.anchor.y();
}

TEST(Popover, EscapeAndOutsideClicksCloseAndSaySo)
{
    installApplicationUi(false);
    QWidget window;
    auto *anchor = new QLabel(QStringLiteral("Anchor"), &window);
    window.resize(300, 200);
    window.show();
    Popover popover(anchor);
    popover.setContent(new QLabel(QStringLiteral("Inside")));
    QSignalSpy closed(&popover, &Popover::closed);

    popover.open();
    drainPopoverEvents();
    ASSERT_TRUE(popover.isVisible());
    EXPECT_GE(popover.y(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());

    popover.open();
    drainPopoverEvents();
    // A press outside the popup's rectangle is what the platform delivers to an open popup.
    const QPoint outside(-30, -30);
    QMouseEvent press(QEvent::MouseButtonPress, outside, popover.mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&popover, &press);
    EXPECT_FALSE(popover.isVisible());

    popover.open();
    popover.dismiss();
    ASSERT_EQ(closed.count(), 3);
    EXPECT_EQ(closed.at(0).at(0).value<Popover::CloseReason>(), Popover::CloseReason::escape);
    EXPECT_EQ(closed.at(1).at(0).value<Popover::CloseReason>(), Popover::CloseReason::outsideClick);
    EXPECT_EQ(closed.at(2).at(0).value<Popover::CloseReason>(), Popover::CloseReason::dismissed);
}

TEST(PopoverMenu, DividerHeadingAndRowInThatOrderReadAtEachOpening)
{
    QString second = QStringLiteral("Rename");
    MenuStage stage([&second] {
        PopoverMenuItem open{.title = QStringLiteral("Open")};
        PopoverMenuItem rename{.title = second};
        PopoverMenuItem remove{.title = QStringLiteral("Delete"), .destructive = true,
            .section = QStringLiteral("Danger"), .divider = true};
        return QList<PopoverMenuItem>{open, rename, remove};
    });
    QTest::mouseClick(stage.menu, Qt::LeftButton);
    drainPopoverEvents();
    ASSERT_TRUE(stage.menu->isOpen());
    const QList<PopoverMenuEntry> expected{PopoverMenuEntry::row, PopoverMenuEntry::row, PopoverMenuEntry::divider,
        PopoverMenuEntry::heading, PopoverMenuEntry::row};
    EXPECT_EQ(stage.menu->entries(), expected);
    ASSERT_EQ(stage.menu->rows().size(), 3);
    EXPECT_TRUE(stage.menu->rows().at(2)->isDestructive());
    // The divider's line, the heading and the row stand top to bottom.
    QWidget *content = stage.menu->popover()->content();
    const auto entryAt = [content](int index) { return content->layout()->itemAt(index)->widget()->geometry(); };
    EXPECT_LT(entryAt(2).bottom(), entryAt(3).top());
    EXPECT_LT(entryAt(3).bottom(), entryAt(4).top());

    stage.menu->setOpen(false);
    second = QStringLiteral("Rename film");
    stage.menu->setOpen(true);
    EXPECT_EQ(stage.itemReads, 2);
    EXPECT_EQ(stage.menu->rows().at(1)->text(), QStringLiteral("Rename film"));
}

TEST(PopoverMenu, ChoosingARowHidesThePopoverBeforeTheActionRuns)
{
    std::optional<bool> openWhenRun;
    int disabledRuns = 0;
    MenuStage *stagePointer = nullptr;
    MenuStage stage([&] {
        PopoverMenuItem locked{.title = QStringLiteral("Locked"), .disabled = true, .action = [&] { ++disabledRuns; }};
        PopoverMenuItem share{.title = QStringLiteral("Share"), .action = [&] {
            openWhenRun = stagePointer->menu->popover()->isVisible();
        }};
        return QList<PopoverMenuItem>{locked, share};
    });
    stagePointer = &stage;
    stage.menu->setOpen(true);
    drainPopoverEvents();

    // A disabled row: nothing runs and the menu stays open.
    PopoverMenuRow *locked = stage.menu->rows().at(0);
    QTest::mouseClick(locked, Qt::LeftButton);
    drainPopoverEvents();
    EXPECT_EQ(disabledRuns, 0);
    EXPECT_TRUE(stage.menu->isOpen());

    QSignalSpy openChanges(stage.menu, &PopoverMenu::openChanged);
    QTest::mouseClick(stage.menu->rows().at(1), Qt::LeftButton);
    // Hidden at once; the action waits for the next turn of the event loop.
    EXPECT_FALSE(stage.menu->isOpen());
    EXPECT_FALSE(openWhenRun.has_value());
    drainPopoverEvents();
    EXPECT_EQ(openWhenRun, false);
    EXPECT_EQ(openChanges.count(), 1);
}

TEST(PopoverMenu, AnEmptyListIsStillAtLeast230Wide)
{
    MenuStage stage([] { return QList<PopoverMenuItem>{}; });
    stage.menu->setOpen(true);
    drainPopoverEvents();
    EXPECT_GE(stage.menu->popover()->width(), PopoverMenu::kMinimumWidth);
    EXPECT_EQ(stage.menu->popover()->height(), 2 * PopoverMenu::kPadding);
    EXPECT_TRUE(stage.menu->entries().isEmpty());
}

TEST(PopoverMenuRow, DisabledRowsAreDimAndShowNoHoverFill)
{
    installApplicationUi(false);
    PopoverMenuRow plain(QStringLiteral("Share"), false);
    PopoverMenuRow hovered(QStringLiteral("Share"), false);
    PopoverMenuRow disabled(QStringLiteral("Share"), false);
    disabled.setEnabled(false);
    for (PopoverMenuRow *row : {&plain, &hovered, &disabled})
        row->resize(200, 26);
    for (PopoverMenuRow *row : {&hovered, &disabled}) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(row, &enter);
    }
    const QColor background = test::grabbed(plain).pixelColor(3, 13);
    // The left padding of an enabled row under the pointer is the accent at 85 %; a disabled one stays bare.
    const QColor accent = withOpacity(namedColor(NamedColor::appAccent), 0.85);
    EXPECT_TRUE(test::closeColors(test::grabbed(hovered).pixelColor(3, 13), test::over(accent, background), 3));
    EXPECT_EQ(test::grabbed(disabled).pixelColor(3, 13), background);
    EXPECT_TRUE(disabled.isHovering());
}

TEST(SheetBinding, OpensOnTheFlagAndClearsItOnAnyClose)
{
    installApplicationUi(false);
    QWidget window;
    window.resize(400, 300);
    window.show();
    // A stand-in for a state object's published flag.
    QObject model;
    bool flag = false;
    QSignalSpy never(&model, &QObject::objectNameChanged);
    int made = 0;
    auto *binding = SheetBinding::bind(&window, &model, &QObject::objectNameChanged,
        {.isSet = [&flag] { return flag; }, .clear = [&flag] { flag = false; }},
        [&made] {
            ++made;
            return new QLabel(QStringLiteral("Rename"));
        });
    EXPECT_EQ(binding->sheet(), nullptr);

    flag = true;
    model.setObjectName(QStringLiteral("1"));
    ASSERT_NE(binding->sheet(), nullptr);
    EXPECT_EQ(binding->sheet()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(binding->sheet()->isVisible());
    // The window manager's close counts like any other.
    binding->sheet()->close();
    drainPopoverEvents();
    EXPECT_FALSE(flag);
    EXPECT_EQ(binding->sheet(), nullptr);

    // The flag turning false closes an open sheet.
    flag = true;
    model.setObjectName(QStringLiteral("2"));
    ASSERT_NE(binding->sheet(), nullptr);
    QPointer<SheetDialog> sheet = binding->sheet();
    flag = false;
    model.setObjectName(QStringLiteral("3"));
    drainPopoverEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(made, 2);
}

TEST(ChipButton, OpensItsChoicesUnderItselfWithMarksAndHints)
{
    installApplicationUi(false);
    QWidget window;
    window.resize(400, 300);
    auto *chip = new ChipButton(&window);
    chip->setTitle(QStringLiteral("16:9"));
    const int plainWidth = chip->sizeHint().width();
    int reads = 0;
    chip->setMenuItems([&reads] {
        ++reads;
        PopoverMenuItem chosen;
        chosen.title = QStringLiteral("Imagen 4");
        chosen.checked = true;
        chosen.detail = QStringLiteral("Clean light");
        PopoverMenuItem other;
        other.title = QStringLiteral("Flux Pro");
        other.checked = false;
        return QList<PopoverMenuItem>{chosen, other};
    });
    EXPECT_GT(chip->sizeHint().width(), plainWidth) << "a menu chip shows its chevron";
    EXPECT_EQ(chip->sizeHint().height(), ChipButton::kHeight);
    window.show();
    drainPopoverEvents();

    chip->click();
    drainPopoverEvents();
    ASSERT_TRUE(chip->isMenuOpen());
    EXPECT_EQ(reads, 1);
    const QList<PopoverMenuRow *> rows = chip->menuRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->checkMark(), std::optional<bool>(true));
    EXPECT_EQ(rows[1]->checkMark(), std::optional<bool>(false));
    EXPECT_EQ(rows[0]->detail(), std::optional<QString>(QStringLiteral("Clean light")));
    EXPECT_GT(rows[0]->sizeHint().height(), rows[1]->sizeHint().height()) << "the hint is a second line";
    QWidget *popover = rows[0]->window();
    EXPECT_GE(popover->geometry().top(), chip->mapToGlobal(QPoint(0, chip->height())).y()) << "under the chip";
    chip->click();
    drainPopoverEvents();
    EXPECT_FALSE(chip->isMenuOpen());
}

// Without a pointer: a screen reader finds the menu button by its label, opens it through its menu action and finds
// the popover under it, a popup menu whose rows are named by their titles; the keyboard is on the first row that
// can be chosen, the arrows pass over a disabled one, and Return chooses.
TEST(PopoverMenu, AScreenReaderOpensItAndTheKeyboardMovesAmongItsRows)
{
    QStringList chosen;
    MenuStage stage([&chosen] {
        PopoverMenuItem title{.title = QStringLiteral("Film"), .disabled = true};
        PopoverMenuItem open{.title = QStringLiteral("Open"), .action = [&chosen] { chosen << QStringLiteral("Open"); }};
        PopoverMenuItem off{.title = QStringLiteral("Share"), .disabled = true};
        PopoverMenuItem rename{.title = QStringLiteral("Rename"), .action = [&chosen] { chosen << QStringLiteral("Rename"); }};
        return QList<PopoverMenuItem>{title, open, off, rename};
    });
    stage.window.activateWindow();
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(stage.menu);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Actions"));
    EXPECT_TRUE(button->state().hasPopup);
    EXPECT_FALSE(button->state().expanded);
    const int closedChildren = button->childCount();
    ASSERT_NE(button->actionInterface(), nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    drainPopoverEvents();
    ASSERT_TRUE(stage.menu->isOpen());

    // On the tree while open: under the button, the button its parent, its rows named.
    EXPECT_TRUE(button->state().expanded);
    ASSERT_EQ(button->childCount(), closedChildren + 1);
    QAccessibleInterface *popover = button->child(closedChildren);
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->object(), stage.menu->popover());
    EXPECT_EQ(popover->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popover->parent(), button);
    EXPECT_EQ(button->indexOfChild(popover), closedChildren);
    QStringList names;
    const std::function<void(QAccessibleInterface *)> collect = [&](QAccessibleInterface *node) {
        for (int index = 0; index < node->childCount(); ++index) {
            QAccessibleInterface *child = node->child(index);
            // The rows are the menu's items, directly in it.
            if (child->role() == QAccessible::MenuItem && node == popover)
                names << child->text(QAccessible::Name);
            collect(child);
        }
    };
    collect(popover);
    EXPECT_EQ(names, (QStringList{"Film", "Open", "Share", "Rename"}));

    // The keyboard: on Open, Down passes over Share to Rename, Up back to Open; Return chooses Rename.
    const QList<PopoverMenuRow *> rows = stage.menu->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Down);
    EXPECT_TRUE(rows[3]->hasFocus());
    QTest::keyClick(rows[3], Qt::Key_Up);
    EXPECT_TRUE(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Down);
    QTest::keyClick(rows[3], Qt::Key_Return);
    drainPopoverEvents();
    EXPECT_FALSE(stage.menu->isOpen());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Rename")});
    EXPECT_EQ(button->childCount(), closedChildren);
}

// Any other button a popover opens from (the balance, the film picker): a menu button, the popover its last child
// while open with the button its parent, and the keyboard in the popover's first field.
TEST(Popover, ItsAnchorListsItWhileOpenAndTheKeyboardGoesIntoIt)
{
    QWidget window;
    window.resize(400, 300);
    auto *anchor = new QPushButton(QStringLiteral("&Balance"), &window);
    anchor->setCheckable(true);
    anchor->move(20, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Asked for before any popover exists: Qt's own face of the button.
    QAccessibleInterface *before = QAccessible::queryAccessibleInterface(anchor);
    ASSERT_NE(before, nullptr);
    const int closedChildren = before->childCount();

    auto *popover = new Popover(anchor);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *heading = new QLabel(QStringLiteral("Credits"), content);
    auto *field = new QLineEdit(content);
    column->addWidget(heading);
    column->addWidget(field);
    popover->setContent(content);
    QObject::connect(anchor, &QPushButton::clicked, popover, [popover] {
        if (!popover->isVisible())
            popover->open();
    });
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(anchor);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Balance"));
    EXPECT_TRUE(button->state().hasPopup);
    EXPECT_TRUE(button->state().checkable);
    EXPECT_FALSE(button->state().expanded);
    EXPECT_EQ(button->childCount(), closedChildren);

    // A screen reader's press opens it; while open it is the button's last child, the button its parent.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    drainPopoverEvents();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(button->state().expanded);
    EXPECT_TRUE(button->state().checked);
    ASSERT_EQ(button->childCount(), closedChildren + 1);
    QAccessibleInterface *shown = button->child(closedChildren);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->object(), popover);
    EXPECT_EQ(shown->parent(), button);
    EXPECT_EQ(button->indexOfChild(shown), closedChildren);
    EXPECT_TRUE(field->hasFocus()) << "the keyboard is in the popover's field";

    // Closed, it is no longer listed; the same face serves the next opening.
    QTest::keyClick(field, Qt::Key_Escape);
    drainPopoverEvents();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(button->childCount(), closedChildren);
    EXPECT_FALSE(button->state().expanded);
    auto *again = new Popover(anchor);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(anchor), button);
    delete again;
}

// A chip's menu lies over the chip and serves it: to a screen reader it has the chip's name.
TEST(ChipButton, ItsMenuIsNamedAsTheChip)
{
    installApplicationUi(false);
    QWidget window;
    auto *chip = new ChipButton(&window);
    chip->setTitle(QStringLiteral("Deep"));
    chip->setAccessibleName(QStringLiteral("Model: Deep"));
    chip->setMenuItems([] { return QList<PopoverMenuItem>{PopoverMenuItem{.title = QStringLiteral("Swift")}}; });
    window.show();
    drainPopoverEvents();
    auto *menu = chip->findChild<PopoverMenu *>();
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->text(QAccessible::Name), QStringLiteral("Model: Deep"));

    // The chip itself is what a screen reader meets: a menu button whose popover is its child while open.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Model: Deep"));
    EXPECT_EQ(face->childCount(), 0);
    EXPECT_FALSE(face->state().expanded);
    face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    drainPopoverEvents();
    ASSERT_TRUE(chip->isMenuOpen());
    EXPECT_TRUE(face->state().expanded);
    ASSERT_EQ(face->childCount(), 1);
    QAccessibleInterface *shown = face->child(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::PopupMenu);
    EXPECT_EQ(shown->parent(), face);
    EXPECT_EQ(face->indexOfChild(shown), 0);
    chip->setMenuOpen(false);
    drainPopoverEvents();
    EXPECT_EQ(face->childCount(), 0);
}

// Tab meets the chip alone: the menu's own button lying over it is no Tab stop (nor on the tree).
TEST(ChipButton, TabMeetsTheChipNotTheMenuOverIt)
{
    installApplicationUi(false);
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *chip = new ChipButton(&window);
    chip->setTitle(QStringLiteral("Deep"));
    chip->setMenuItems([] { return QList<PopoverMenuItem>{PopoverMenuItem{.title = QStringLiteral("Swift")}}; });
    chip->move(0, 40);
    auto *after = new QLineEdit(&window);
    after->move(0, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chip);
    QTest::keyClick(chip, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// A tool button or a push button with a menu is a menu button whose menu is its child while the menu shows, whichever
// came first, the menu or the button's face (a screen reader makes faces as soon as anything changes).
TEST(ButtonMenus, AButtonsMenuIsItsChildWhileItShows)
{
    installApplicationUi(false);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *early = new QToolButton;
    early->setText(QStringLiteral("Inspo"));
    early->setPopupMode(QToolButton::InstantPopup);
    early->setMenu(new QMenu(early));
    early->menu()->addAction(QStringLiteral("From My work…"));
    auto *late = new QToolButton;
    late->setText(QStringLiteral("Voice"));
    late->setPopupMode(QToolButton::InstantPopup);
    auto *push = new QPushButton(QStringLiteral("Share"));
    push->setMenu(new QMenu(push));
    push->menu()->addAction(QStringLiteral("Copy link"));
    for (QWidget *each : std::initializer_list<QWidget *>{early, late, push})
        column->addWidget(each);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The late one's face is made before it has a menu.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(late)->role(), QAccessible::PushButton);
    late->setMenu(new QMenu(late));
    late->menu()->addAction(QStringLiteral("Warm alto"));
    late->menu()->addAction(QStringLiteral("Create a voice…"));

    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{early, late, push}) {
        SCOPED_TRACE(button->text().toStdString());
        QMenu *menu = qobject_cast<QToolButton *>(button) ? static_cast<QToolButton *>(button)->menu()
                                                         : static_cast<QPushButton *>(button)->menu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
        EXPECT_EQ(face->text(QAccessible::Name), button->text());
        EXPECT_TRUE(face->state().expanded);
        ASSERT_EQ(face->childCount(), 1);
        QAccessibleInterface *shown = face->child(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->role(), QAccessible::PopupMenu);
        EXPECT_EQ(shown->childCount(), int(menu->actions().size()));
        menu->hide();
        drainPopoverEvents();
        EXPECT_EQ(face->childCount(), 0);
        EXPECT_FALSE(face->state().expanded);
    }
}

// A sheet is a dialog named by its view's title, as the view changes it.
TEST(SheetDialog, IsNamedByItsViewsTitle)
{
    installApplicationUi(false);
    QWidget window;
    window.resize(400, 300);
    auto *view = new QWidget;
    view->setWindowTitle(QStringLiteral("Clip with its voice"));
    auto *sheet = new SheetDialog(&window, view);
    sheet->resize(200, 100);
    window.show();
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(sheet);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Dialog);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Clip with its voice"));
    view->setWindowTitle(QStringLiteral("The take"));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("The take"));
    sheet->done(0);

    // A view that sets no title: the sheet is named by the heading it shows, its largest words.
    auto *untitled = new QWidget;
    auto *column = new QVBoxLayout(untitled);
    auto *note = new QLabel(QStringLiteral("Nothing is charged yet."));
    note->setFont(uiFont(11));
    auto *heading = new QLabel(QStringLiteral("Generate a reference"));
    heading->setFont(uiFont(20, QFont::DemiBold));
    auto *hidden = new QLabel(QStringLiteral("A bigger hidden line"));
    hidden->setFont(uiFont(30));
    hidden->hide();
    column->addWidget(note);
    column->addWidget(heading);
    column->addWidget(hidden);
    auto *second = new SheetDialog(&window, untitled);
    second->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(second)->text(QAccessible::Name), QStringLiteral("Generate a reference"));
    second->done(0);
}

// While a sheet is over a window and a screen reader listens, the window's widgets refuse its press (the modality
// keeps the pointer and keys from them); the last sheet to close gives them back, an already disabled one stays so,
// and the focus goes back where it was; without a screen reader nothing behind is disabled.
TEST(SheetDialog, WhatLiesBehindRefusesAScreenReaderUntilTheLastSheetCloses)
{
    installApplicationUi(false);
    // A screen reader listens (without one nothing is held: the modality keeps the pointer and keys already).
    QAccessible::setActive(true);
    const auto inactiveAfter = qScopeGuard([] { QAccessible::setActive(false); });
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *button = new QPushButton(QStringLiteral("Continue"));
    auto *off = new QPushButton(QStringLiteral("Off"));
    off->setEnabled(false);
    column->addWidget(field);
    column->addWidget(button);
    column->addWidget(off);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    const auto press = [button] {
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(250);
    };

    auto *first = new SheetDialog(&window, new QLabel(QStringLiteral("First")));
    auto *second = new SheetDialog(&window, new QLabel(QStringLiteral("Second")));
    first->open();
    second->open();
    drainPopoverEvents();
    press();
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(button)->state().disabled);
    EXPECT_TRUE(first->isEnabled());
    second->reject();
    drainPopoverEvents();
    press();
    EXPECT_TRUE(clicks.isEmpty()) << "one sheet is still open";
    first->reject();
    drainPopoverEvents();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_EQ(window.focusWidget(), field);
    press();
    EXPECT_EQ(clicks.size(), 1);

    // A sheet deleted while shown gives the window back too.
    auto *third = new SheetDialog(&window, nullptr);
    third->open();
    drainPopoverEvents();
    EXPECT_FALSE(button->isEnabled());
    delete third;
    EXPECT_TRUE(button->isEnabled());

    // The screen reader going away gives them back with a sheet still open, and coming back holds them again.
    auto *fourth = new SheetDialog(&window, nullptr);
    fourth->open();
    drainPopoverEvents();
    EXPECT_FALSE(button->isEnabled());
    QAccessible::setActive(false);
    EXPECT_TRUE(button->isEnabled());
    QAccessible::setActive(true);
    EXPECT_FALSE(button->isEnabled());
    fourth->reject();
    drainPopoverEvents();
    EXPECT_TRUE(button->isEnabled());
    QAccessible::setActive(false);
    auto *fifth = new SheetDialog(&window, nullptr);
    fifth->open();
    drainPopoverEvents();
    EXPECT_TRUE(button->isEnabled()) << "no screen reader: nothing held";
    fifth->reject();
}

// A question opened window-modal over a window (not a sheet) holds what lies behind it from a screen reader too,
// until it is answered or deleted.
TEST(SheetDialog, AQuestionOverAWindowHoldsWhatLiesBehindItFromAScreenReader)
{
    installApplicationUi(false);
    QAccessible::setActive(true);
    const auto inactiveAfter = qScopeGuard([] { QAccessible::setActive(false); });
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Continue"));
    column->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto *question = new QMessageBox(QMessageBox::Question, QStringLiteral("Share?"), QStringLiteral("Share?"),
        QMessageBox::Yes | QMessageBox::No, &window);
    question->open();
    drainPopoverEvents();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(question->isEnabled());
    question->button(QMessageBox::No)->click();
    drainPopoverEvents();
    EXPECT_TRUE(button->isEnabled());

    question->open();
    drainPopoverEvents();
    EXPECT_FALSE(button->isEnabled());
    delete question;
    EXPECT_TRUE(button->isEnabled()) << "a question deleted while shown lets go";

    // A question with no window of its own (no window was in front to ask over) is modal to the whole program: it
    // holds every window shown.
    auto *unparented = new QMessageBox(QMessageBox::Question, QStringLiteral("Open?"), QStringLiteral("Open?"),
        QMessageBox::Yes | QMessageBox::No);
    unparented->open();
    drainPopoverEvents();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(unparented->isEnabled());
    unparented->button(QMessageBox::No)->click();
    drainPopoverEvents();
    EXPECT_TRUE(button->isEnabled());
    delete unparented;
}

// An overlay laid over its parent's children holds those below it while shown, with or without a screen reader:
// Tab and a screen reader's press reach nothing it covers, a window opened from a covered widget stays usable, what
// lies over it stays usable, and once it hides (or goes) everything is back, the focus where it was.
TEST(SheetDialog, AnOverlayHoldsWhatItCoversUntilItHidesOrGoes)
{
    installApplicationUi(false);
    QWidget window;
    window.resize(400, 300);
    auto *field = new QLineEdit(&window);
    auto *covered = new QPushButton(QStringLiteral("Continue"), &window);
    covered->move(0, 40);
    auto *question = new QWidget(covered, Qt::Window);
    auto *overlay = new QWidget(&window);
    overlay->setGeometry(window.rect());
    auto *inside = new QPushButton(QStringLiteral("Not now"), overlay);
    auto *over = new QPushButton(QStringLiteral("Palette"), &window);
    overlay->hide();
    holdBesideWhileShown(overlay);
    over->raise();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    question->show();

    overlay->show();
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(covered->isEnabled());
    EXPECT_TRUE(question->isEnabled()) << "a window of a covered widget is not held";
    EXPECT_TRUE(over->isEnabled()) << "what lies over the overlay is not held";
    EXPECT_TRUE(inside->isEnabled());
    EXPECT_TRUE(overlay->isAncestorOf(window.focusWidget()) || window.focusWidget() == overlay);
    QSignalSpy clicks(covered, &QAbstractButton::clicked);
    QAccessible::queryAccessibleInterface(covered)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(250);
    EXPECT_TRUE(clicks.isEmpty());

    overlay->hide();
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(covered->isEnabled());
    EXPECT_EQ(window.focusWidget(), field);

    overlay->show();
    EXPECT_FALSE(covered->isEnabled());
    delete overlay;
    EXPECT_TRUE(covered->isEnabled()) << "an overlay deleted while shown lets go";
    EXPECT_EQ(window.focusWidget(), field);
    delete question;
}
