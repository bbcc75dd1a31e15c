#pragma once

// What the walks over the program's sheets and cards share: the program on the seeded stand-in in real time, what a
// person does in its window, and the sheet shown over it.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/ProgramInRealTime.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;

namespace sheet_walk {

// The program of the walk and what a person does in its window.
struct Walk {
    Walk() { startInRealTime(started); }
    // `steer` sets the stand-in's knobs after its seed.
    explicit Walk(const std::function<void(QAService &)> &steer) { startInRealTime(started, steer); }
    // `prepare` changes the program's environment before the program is made (its configuration, its profile).
    Walk(const std::function<void(QAService &)> &steer,
        const std::function<void(AppEnvironment &, const QAService &)> &prepare)
    {
        started.prepare = [this, prepare](AppEnvironment &environment) { prepare(environment, started.qa); };
        startInRealTime(started, steer);
    }

    // The program started by `launch` instead (a profile of its own, a sign-in at the welcome); a fatal failure of
    // it stops the test in ASSERT_NO_FATAL_FAILURE after the walk is made.
    struct Launch {
        std::function<void(RealTimeProgram &)> start;
    };
    explicit Walk(const Launch &launch) { launch.start(started); }

    [[nodiscard]] MainWindow &window() const { return started.window(); }
    [[nodiscard]] RootView &root() const { return started.window().root(); }

    void click(const QString &objectName) const
    {
        QAbstractButton *button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            button = window().findChild<QAbstractButton *>(objectName);
            return button && button->isVisible() && button->isEnabled();
        }, std::chrono::seconds(10))) << objectName.toStdString();
        // What is shown settles (a list filled again as its reading lands) before the person clicks.
        QTest::qWait(300);
        button = window().findChild<QAbstractButton *>(objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void go(const char *destination) const
    {
        // Away from a film, the chat's own list or the Studio, the Go menu brings the sidebar back first.
        const auto *row = window().findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.") + QString::fromLatin1(destination));
        if (root().face() != RootView::Face::main || root().navigator().screen() == RootScreen::film() || !row
            || !row->isVisible()) {
            menuAction(window(), QStringLiteral("go.home"))->trigger();
            ASSERT_TRUE(waitUntil([&] { return root().face() == RootView::Face::main && root().detailID() == u"home"; },
                std::chrono::seconds(5)));
        }
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("sidePanelRow.") + QString::fromLatin1(destination)));
        ASSERT_TRUE(waitUntil([&] { return root().detailID() == QLatin1String(destination); }, std::chrono::seconds(5)));
    }

    // The services sheet, as the compact Create screen (View menu) offers it: its pill names the service it makes
    // with and manages them all. `putBackCreateScreen` turns the compact screen off again.
    void openServicesSheet() const
    {
        QAction *compact = menuAction(window(), QStringLiteral("view.compactCreate"));
        ASSERT_NE(compact, nullptr);
        if (!compact->isChecked())
            compact->trigger();
        ASSERT_NO_FATAL_FAILURE(go("image"));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("StudioView.provider")));
    }

    void putBackCreateScreen() const
    {
        QAction *compact = menuAction(window(), QStringLiteral("view.compactCreate"));
        if (compact && compact->isChecked())
            compact->trigger();
    }

    // The sidebar's first film opened on the film screen.
    void openFilm() const
    {
        ASSERT_NO_FATAL_FAILURE(go("home"));
        auto *panel = qobject_cast<StartSidePanel *>(root().sidebar());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !panel->filmsSection()->rows().empty(); }, std::chrono::seconds(10)));
        QTest::mouseClick(panel->filmsSection()->rows().front(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return root().navigator().screen() == RootScreen::film(); }, std::chrono::seconds(5)));
    }

    // The sidebar's film whose title holds `title`, opened on the film screen.
    void openFilmNamed(const QString &title) const
    {
        ASSERT_NO_FATAL_FAILURE(go("home"));
        auto *panel = qobject_cast<StartSidePanel *>(root().sidebar());
        ASSERT_NE(panel, nullptr);
        FilmRowButton *row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (FilmRowButton *each : panel->filmsSection()->rows()) {
                if (each->title().contains(title))
                    row = each;
            }
            return row != nullptr;
        }, std::chrono::seconds(10))) << title.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return root().navigator().screen() == RootScreen::film(); }, std::chrono::seconds(5)));
    }

    // The one view of its kind shown in the window now, once there is one.
    template <typename View>
    [[nodiscard]] View *shownView(std::chrono::milliseconds limit = std::chrono::seconds(15)) const
    {
        View *found = nullptr;
        (void)waitUntil([&] {
            found = nullptr;
            for (View *view : window().template findChildren<View *>()) {
                if (view->isVisible())
                    found = view;
            }
            return found != nullptr;
        }, limit);
        return found;
    }

    // A picture of My work opened in the viewer, as a click on its tile opens it.
    [[nodiscard]] AssetViewer *openPictureInViewer() const
    {
        go("library");
        auto *library = qobject_cast<LibraryScreen *>(root().detail());
        EXPECT_NE(library, nullptr);
        if (!library)
            return nullptr;
        // A picture: a track's row plays where it is clicked.
        int picture = -1;
        EXPECT_TRUE(waitUntil([&] {
            const LibraryPieces &pieces = library->query().visibleAssets();
            for (std::size_t index = 0; index < pieces.size() && picture < 0; ++index) {
                if (pieces[index].kind == MediaKind::image)
                    picture = int(index);
            }
            return picture >= 0 && !library->grid()->pieceRect(picture).isEmpty();
        }, std::chrono::seconds(10)));
        if (picture < 0)
            return nullptr;
        QTest::qWait(300);
        QTest::mouseClick(library->grid()->viewport(), Qt::LeftButton, {},
            library->grid()->pieceRect(picture).center().toPoint());
        AssetViewer *viewer = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (viewer = library->viewer()) && viewer->isVisible(); },
            std::chrono::seconds(10)));
        return viewer;
    }

    // The desktop gives the window its focus back once a popover, a sheet or another window is gone.
    void refocus() const
    {
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    RealTimeProgram started;
};

// The sheet shown over the window now, if any.
inline SheetDialog *shownSheet(const RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (binding->sheet())
            return binding->sheet();
    }
    // A screen's own sheet over the window (a piece's details over the viewer).
    for (SheetDialog *sheet : root.window()->findChildren<SheetDialog *>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// Closes the sheet as a person does: Escape, or the sheet's own close button where it names one.
inline void closeSheet(const RootView &root, SheetDialog *sheet, const char *closeButton)
{
    if (closeButton) {
        auto *close = sheet->findChild<QAbstractButton *>(QString::fromLatin1(closeButton));
        ASSERT_NE(close, nullptr) << closeButton;
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        // As the desktop delivers it to the sheet in front.
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    }
    ASSERT_TRUE(waitUntil([&] { return shownSheet(root) == nullptr; }, std::chrono::seconds(5)));
}

// The Music form's Advanced mode, its "Write lyrics" and the lyrics sheet over the window, whose idea typed asks its
// price before anything is written; the sheet is closed again.
inline void priceLyricsFromTheMusicForm(const Walk &walk)
{
    ASSERT_NO_FATAL_FAILURE(walk.go("music"));
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("MusicStudioForm.mode.advanced")));
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("MusicStudioForm.writeLyrics")));
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(10)));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), "tessary::MusicLyricsSheet", QStringLiteral("Write lyrics")));
    auto *lyrics = qobject_cast<MusicLyricsSheet *>(sheet->view());
    ASSERT_NE(lyrics, nullptr);
    QTest::mouseClick(lyrics->ideaField()->viewport(), Qt::LeftButton);
    lyrics->ideaField()->selectAll();
    QTest::keyClicks(lyrics->ideaField(), QStringLiteral("The harbour at night"));
    ASSERT_TRUE(lyrics->actionButton()->isEnabled());
    QTest::mouseClick(lyrics->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return lyrics->actionButton()->text().startsWith(QStringLiteral("Confirm")); },
        std::chrono::seconds(20)))
        << shownTexts(*lyrics).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(failures(*lyrics).isEmpty()) << failures(*lyrics).join(QStringLiteral(" | ")).toStdString();
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
}

} // namespace sheet_walk
