/*
 * Draws the shared widgets into PNG files in the folder an environment variable names. The
 * assertions check only that each file was saved; how the pictures look is left to the eye. One
 * test lays buttons, symbols and ratio previews on a sheet for each colour scheme, the other shows
 * a spotlight and an opened popover menu in one window. The colour scheme belongs to a shared
 * Appearance instance, so it outlives the widgets and the test that sets it.
 */
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VemarisWordmark.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>

using namespace tessary;

// Writes pictures of the shared views to TESSARY_UI_SCREENSHOTS (a folder) for a person to look at; skipped otherwise.
TEST(UiScreenshots, SharedViewsInBothAppearances)
{
    const QString folder = qEnvironmentVariable("TESSARY_UI_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TESSARY_UI_SCREENSHOTS not set";
    installApplicationUi(false);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Set before the sheet is built, with a turn of the event loop after it, so queued
        // reactions to the change run before there is anything to draw.
        Appearance::instance().setColorScheme(scheme);
        QCoreApplication::processEvents();
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto *grid = new QGridLayout(&sheet);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setSpacing(14);
        // Widgets are created without a parent; the grid hands them to the sheet, which deletes
        // them at the end of each pass.
        grid->addWidget(new VemarisWordmark(28), 0, 0, 1, 4, Qt::AlignLeft);
        auto *primary = new TessaryButton(ButtonKind::primary, QStringLiteral("Generate"));
        auto *secondary = new TessaryButton(ButtonKind::secondary, QStringLiteral("Cancel"));
        auto *quiet = new TessaryButton(ButtonKind::quiet, QStringLiteral("Skip"));
        auto *disabled = new TessaryButton(ButtonKind::primary, QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        primary->setIcon(symbolIcon(QStringLiteral("play.fill")));
        grid->addWidget(primary, 1, 0);
        grid->addWidget(secondary, 1, 1);
        grid->addWidget(quiet, 1, 2);
        grid->addWidget(disabled, 1, 3);
        auto *pressed = new TessaryButton(ButtonKind::primary, QStringLiteral("Pressed"));
        pressed->setDown(true);
        grid->addWidget(pressed, 2, 0);
        const char *symbols[] = {"house", "magnifyingglass", "film", "gearshape"};
        for (int column = 0; column < 4; ++column) {
            auto *compact = new TessaryButton(ButtonKind::compactIcon);
            compact->setIcon(symbolIcon(QString::fromLatin1(symbols[column])));
            // One row shows three states: columns 0 and 2 plain, column 1 selected, column 3
            // disabled.
            compact->setSelected(column == 1);
            compact->setEnabled(column != 3);
            grid->addWidget(compact, 3, column, Qt::AlignLeft);
        }
        const char *ratios[] = {"16:9", "9:16", "1:1", "auto"};
        for (int column = 0; column < 4; ++column) {
            auto *preview = new AspectRatioPreview;
            preview->setRatio(QString::fromLatin1(ratios[column]));
            preview->setMaximumShapeSize(QSizeF(40, 24));
            grid->addWidget(preview, 4, column, Qt::AlignLeft);
        }
        auto *text = new QLabel(QStringLiteral("Inter 13 · the application font"));
        grid->addWidget(text, 5, 0, 1, 4);
        sheet.resize(sheet.sizeHint());
        sheet.show();
        QCoreApplication::processEvents();
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("/ui-dark.png") : QStringLiteral("/ui-light.png");
        // Qt picks the format from the suffix and does not create folders, so a missing folder
        // fails here.
        EXPECT_TRUE(sheet.grab().save(folder + name));
    }
    // The loop ends on light, so without this later tests in the same process would start in the
    // light scheme.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}

// The popover menu and the prompt spotlight, for the same eyes (TESSARY_UI_SCREENSHOTS).
TEST(UiScreenshots, PopoverMenuAndSpotlight)
{
    const QString folder = qEnvironmentVariable("TESSARY_UI_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TESSARY_UI_SCREENSHOTS not set";
    installApplicationUi(false);
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(480, 260);
    auto *menu = new PopoverMenu(
        [] {
            return QList<PopoverMenuItem>{{.title = QStringLiteral("Open")}, {.title = QStringLiteral("Rename")},
                {.title = QStringLiteral("Locked"), .disabled = true},
                {.title = QStringLiteral("Delete"), .destructive = true, .section = QStringLiteral("Danger zone"),
                    .divider = true}};
        },
        new QLabel(QStringLiteral("Actions ▾")), &window);
    menu->move(20, 20);
    auto *field = new QLineEdit(&window);
    // There is no layout, so places are set by hand. The field ends at 80 + 44 = 124, which leaves
    // 136 px of the window's 260 below it for the bubble.
    field->setGeometry(40, 80, 380, 44);
    window.show();
    // Defaults, clock and sleeper are declared before the spotlight that uses them, so they are
    // destroyed after it. Empty defaults make this a first showing, the kind that has a bubble as
    // well as a ring.
    MemoryDefaults defaults;
    TestClock clock;
    TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
    PromptSpotlight spotlight(field, QStringLiteral("shot"), QStringLiteral("Describe the film you want to make"),
        defaults, sleeper);
    // The window's show events are handled before the clock moves, so the 350 ms count from a
    // spotlight that has already seen its field shown.
    QCoreApplication::processEvents();
    sleeper.advance(std::chrono::milliseconds(350));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // Opacity and angle are set by hand, so the picture does not depend on how far an animation
    // has come.
    spotlight.ring()->setRingOpacity(1);
    spotlight.ring()->setTurn(60);
    // Taken before the menu opens, so its popover does not cover the field or the bubble.
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/ui-spotlight.png")));
    menu->setOpen(true);
    QCoreApplication::processEvents();
    // Stands in for a real pointer: the attribute is what Qt styles read as hover, and the enter
    // event runs the row's own handling.
    menu->rows().at(1)->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->rows().at(1), &enter);
    EXPECT_TRUE(menu->popover()->grab().save(folder + QStringLiteral("/ui-popover-menu.png")));
}
