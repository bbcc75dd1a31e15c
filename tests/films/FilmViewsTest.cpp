// The films block, the start side panel and the film picker offscreen, over a signed-in model whose films list is
// answered in process: hidden films, the compact rail, the collapsible heading, loading, searching, grouping by
// the last seven days, Return, paging and a failed page.
#include "tests/films/FilmsTestSupport.h"

#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmPicker.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FilmRules.h"
#include "Tessary/films/FilmsLoadFailure.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowMetrics.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

namespace {

// Compares whole lists, so a test checks order as well as membership. It reads title(), which a
// compact row keeps even though its shownTitle() is empty.
QStringList titles(const std::vector<FilmRowButton *> &rows)
{
    QStringList list;
    for (const FilmRowButton *row : rows)
        list.append(row->title());
    return list;
}

// A section in a window of the rail's width, shown.
struct Shown {
    // The host becomes the view's parent and deletes it, which is why tests create sections with
    // new and never delete them. Declare the fixture, metrics and Chosen before this so they
    // outlive the view.
    explicit Shown(QWidget *view, int width = 220)
        : host(new QWidget)
    {
        view->setParent(host.get());
        host->resize(width, 480);
        // The host has no layout, so the view is sized by hand.
        view->setGeometry(0, 0, width, 480);
        // isVisible() is true only when every ancestor is shown, so the visibility checks mean
        // nothing without this. The view has to be a child by now to be shown along with the host.
        host->show();
        // Laid out as the event loop lays it out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    std::unique_ptr<QWidget> host;
};

// Records what a section asks for. The callbacks capture `this`, so the object must stay in place
// and outlive the sections that were given its actions.
struct Chosen {
    std::vector<QString> opened;
    int browsed = 0;
    FilmListSection::Actions actions()
    {
        // The order matters: the first callback receives a chosen film, the second a request for
        // the picker.
        return {[this](const StoryChatConversation &film) { opened.push_back(film.id); }, [this] { ++browsed; }};
    }
};

} // namespace

TEST(FilmListSection, SevenFilmsWithTwoHiddenShowFiveRowsAndShowHiddenBringsThemBack)
{
    FilmsFixture f;
    f.numberedFilms(7);
    f.films[0].videos = 1;  // one scene of one: finished
    f.films[2].videos = 1;  // one of three: under way
    // The reply is built from `films` at the moment of the read, so the video counts above have to
    // be set first.
    f.load();
    // Hidden one after the other, the later id first: stored sorted.
    f.shell->hideFilm(QStringLiteral("f4"));
    f.shell->hideFilm(QStringLiteral("f2"));
    // The store holds one string with the ids joined by line breaks. Hiding f4 and then f2 still
    // gives f2 first.
    EXPECT_EQ(f.standardDefaults().value(QStringLiteral("filmShell.hiddenFilms")).toString(), QStringLiteral("f2\nf4"));

    WindowMetrics metrics;
    // The section takes its form from this width: 1300 gives the full rail, and the compact test
    // lowers it to 1000.
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    // The first option is the id of the selected film, none here. The second makes the block
    // always open, so chevron() has no value at all, rather than false for closed or true for
    // open.
    auto *section = new FilmListSection(f.model.get(), &metrics, {std::nullopt, true}, chosen.actions());
    Shown shown(section);
    // The heading counts hidden films too: 7 here, although 7 - 2 = 5 rows are listed.
    EXPECT_EQ(section->heading()->count(), 7);
    EXPECT_EQ(section->heading()->chevron(), std::nullopt);
    EXPECT_EQ(titles(section->rows()), (QStringList{"Film 1", "Film 3", "Film 5", "Film 6", "Film 7"}));
    EXPECT_EQ(section->rows()[0]->trailing(), QStringLiteral("1"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // With f2 hidden, the rows are f1, f3, f5 and so on. f1 has 1 video for 1 scene, f3 has 1 for
    // 3 and f5 has 0 for 5, which gives the three statuses in turn.
    EXPECT_EQ(section->rows()[0]->dot(), filmStatusColor(FilmStatus::allVideos, scheme));
    EXPECT_EQ(section->rows()[1]->dot(), filmStatusColor(FilmStatus::someVideos, scheme));
    EXPECT_EQ(section->rows()[2]->dot(), filmStatusColor(FilmStatus::noVideos, scheme));
    EXPECT_TRUE(section->showHiddenButton()->isVisible());
    EXPECT_TRUE(section->browseRow()->isVisible());
    saveUiScreenshot(*shown.host, QStringLiteral("FilmListSection-hidden"));

    section->showHiddenButton()->click();
    EXPECT_EQ(f.standardDefaults().value(QStringLiteral("filmShell.hiddenFilms")).toString(), QString());
    // All seven films are eligible again, but the block stops at five rows, so Film 6 and Film 7
    // drop out.
    EXPECT_EQ(titles(section->rows()), (QStringList{"Film 1", "Film 2", "Film 3", "Film 4", "Film 5"}));
    EXPECT_FALSE(section->showHiddenButton()->isVisible());

    // A row hands its film on; the last row asks for the picker.
    section->rows()[1]->click();
    section->browseRow()->click();
    // Index 1 is Film 2 again after the click on the button; while f2 was hidden the same index
    // was Film 3.
    EXPECT_EQ(chosen.opened, (std::vector<QString>{QStringLiteral("f2")}));
    EXPECT_EQ(chosen.browsed, 1);
}

TEST(FilmListSection, TheRowMenuHidesAFilmFromEveryBlockForGood)
{
    FilmsFixture f;
    f.numberedFilms(6);
    f.load();
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    auto *panel = new FilmListSection(f.model.get(), &metrics, {std::nullopt, true}, chosen.actions());
    // The workspace block is the collapsible kind and takes its open state from the shell, so the
    // shell is opened before that block is made.
    f.shell->setFilmsOpen(true);
    auto *workspace = new FilmListSection(f.model.get(), &metrics, {QStringLiteral("f3"), false}, chosen.actions());
    Shown first(panel);
    Shown second(workspace);
    EXPECT_TRUE(workspace->rows()[2]->isSelected());

    // The keyboard's menu key on a row opens its menu; its one item hides the film.
    FilmRowButton *row = panel->rows()[0];
    row->setFocus();
    QString item;
    // Queued before the menu is asked for: if the menu runs an event loop of its own, sendEvent()
    // below does not return until it closes, and this timer has to fire inside that loop.
    QTimer::singleShot(0, [&item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failed ASSERT leaves only this lambda, not the test. `item` then stays empty and the
        // wait after sendEvent() fails the test itself.
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        // The text is read before the key press, because choosing the item closes the menu.
        item = menu->actions().front()->text();
        // Return triggers the active action, so the item is made active first.
        menu->setActiveAction(menu->actions().front());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // What the desktop sends for the menu key.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(8, 8), row->mapToGlobal(QPoint(8, 8)));
    QApplication::sendEvent(row, &menuKey);
    ASSERT_TRUE(waitUntil([&] { return !item.isEmpty(); }));
    EXPECT_EQ(item, QStringLiteral("Hide from this list"));
    // The rows are asked for anew; `row` was Film 1's button and is not used once that film is
    // hidden.
    ASSERT_TRUE(waitUntil([&] { return panel->rows().front()->title() == QLatin1String("Film 2"); }));

    // The sixth film moves up, in both blocks; the choice is in the store a later run reads.
    EXPECT_EQ(titles(panel->rows()), (QStringList{"Film 2", "Film 3", "Film 4", "Film 5", "Film 6"}));
    EXPECT_EQ(titles(workspace->rows()), titles(panel->rows()));
    EXPECT_EQ(panel->heading()->count(), 6);
    EXPECT_EQ(decodedHiddenFilms(f.standardDefaults().value(QStringLiteral("filmShell.hiddenFilms"))),
        QSet<QString>{QStringLiteral("f1")});
    // Selection follows the film, not the position: f3 was at index 2 and moves to index 1 when f1
    // goes.
    EXPECT_TRUE(workspace->rows()[1]->isSelected());
}

TEST(FilmListSection, AllHiddenLeavesShowHiddenAndAllFilms)
{
    FilmsFixture f;
    f.numberedFilms(2);
    f.load();
    f.shell->hideFilm(QStringLiteral("f1"));
    f.shell->hideFilm(QStringLiteral("f2"));
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    auto *section = new FilmListSection(f.model.get(), &metrics, {std::nullopt, true}, chosen.actions());
    Shown shown(section);
    // Having no rows because all are hidden differs from having no films: the heading still counts
    // 2, and the button to bring them back is offered.
    EXPECT_TRUE(section->rows().empty());
    EXPECT_EQ(section->heading()->count(), 2);
    EXPECT_TRUE(section->showHiddenButton()->isVisible());
    EXPECT_TRUE(section->browseRow()->isVisible());
}

TEST(FilmListSection, TheCompactRailShowsDotsOnlyWithTheTitlesAsHelp)
{
    FilmsFixture f;
    f.numberedFilms(3);
    f.load();
    // One film is hidden so that there is something to bring back. The missing button further down
    // is then due to the compact form alone.
    f.shell->hideFilm(QStringLiteral("f3"));
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    auto *section = new FilmListSection(f.model.get(), &metrics, {std::nullopt, true}, chosen.actions());
    Shown shown(section, 58);
    // Still the full form although the host is only 58 wide: the metrics decide, not the widget's
    // own width.
    EXPECT_FALSE(section->isCompact());

    // The section already on screen has to follow the change at once; nothing is rebuilt, and no
    // events are processed before the checks.
    metrics.setScreenAreaWidth(1000);
    EXPECT_TRUE(section->isCompact());
    EXPECT_TRUE(section->heading()->isCompact());
    ASSERT_EQ(section->rows().size(), 2u);
    for (FilmRowButton *row : section->rows()) {
        EXPECT_TRUE(row->isCompact());
        // The row shows no text but keeps its title, which moves to the tool tip.
        EXPECT_TRUE(row->shownTitle().isEmpty());
        EXPECT_EQ(row->toolTip(), row->title());
    }
    EXPECT_FALSE(section->showHiddenButton()->isVisible());
    EXPECT_FALSE(section->browseRow()->isVisible());
    saveUiScreenshot(*shown.host, QStringLiteral("FilmListSection-compact"));
}

TEST(FilmListSection, TheCollapsibleHeadingOpensTheListAndRemembersIt)
{
    FilmsFixture f;
    f.numberedFilms(2);
    f.load();
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    // With false as the second option the heading gets a chevron, closed at first because nothing
    // has opened the list in this fixture's store.
    auto *section = new FilmListSection(f.model.get(), &metrics, {std::nullopt, false}, chosen.actions());
    Shown shown(section);
    EXPECT_EQ(section->heading()->chevron(), false);
    // The rows are built even while the list is closed, so front() is valid here; they are merely
    // not visible.
    EXPECT_FALSE(section->rows().front()->isVisible());
    EXPECT_FALSE(section->browseRow()->isVisible());

    // The heading takes the keyboard: Space opens the list.
    section->heading()->setFocus();
    QTest::keyClick(section->heading(), Qt::Key_Space);
    EXPECT_EQ(section->heading()->chevron(), true);
    EXPECT_TRUE(section->rows().front()->isVisible());
    // The open state is written to the store as well as applied to the block on screen.
    EXPECT_TRUE(f.standardDefaults().value(QStringLiteral("filmShell.filmsOpen")).toBool());

    // A block made later (another window, a later run) opens as it was left.
    auto *later = new FilmListSection(f.model.get(), &metrics, {std::nullopt, false}, chosen.actions());
    Shown again(later);
    // Nobody touched this block's heading: it starts from the state that the first block left in
    // the shell they share.
    EXPECT_EQ(later->heading()->chevron(), true);
    EXPECT_TRUE(later->rows().front()->isVisible());
}

TEST(FilmListSection, WhileTheFirstPageLoadsASpinnerStandsInForTheRows)
{
    FilmsFixture f;
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    auto *section = new FilmListSection(f.model.get(), &metrics, {std::nullopt, true}, chosen.actions());
    Shown shown(section);
    // Before any read has begun there is no spinner, even though the list is empty.
    EXPECT_FALSE(section->loadingIndicator()->isVisible());

    f.held = {QStringLiteral("storychat_list_threads")};
    // The task is kept instead of being passed to run(), which would wait for a reply that is held
    // until releaseNext().
    auto loading = f.lists->loadStoryChatFilms(false);
    // One call in flight shows that the read has reached the scripted server and is waiting there,
    // so the loading state can be checked without a race.
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(section->loadingIndicator()->isVisible());
    EXPECT_TRUE(section->rows().empty());
    saveUiScreenshot(*shown.host, QStringLiteral("FilmListSection-loading"));

    // The load ends with no film: nothing but "All films…".
    f.releaseNext();
    // Drives the kept task to its end, so the checks below see the finished state.
    run(std::move(loading));
    EXPECT_FALSE(section->loadingIndicator()->isVisible());
    EXPECT_TRUE(section->rows().empty());
    EXPECT_FALSE(section->showHiddenButton()->isVisible());
    EXPECT_TRUE(section->browseRow()->isVisible());
    EXPECT_EQ(section->heading()->count(), 0);
}

TEST(StartSidePanel, HoldsTheToolsOverTheAlwaysOpenFilmsBlockOnTheRailSurface)
{
    FilmsFixture f;
    f.numberedFilms(2);
    f.load();
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    QLabel *tools = nullptr;
    // The panel calls this with the parent it wants. Keeping the pointer lets the test check that
    // the panel holds this very widget.
    const auto makeTools = [&tools](QWidget *parent) { return tools = new QLabel(QStringLiteral("tools"), parent); };
    // The options say collapsible, but the panel overrides that: the chevron check below expects
    // none.
    StartSidePanel panel(f.model.get(), &metrics, makeTools, {std::nullopt, false}, chosen.actions());
    panel.resize(StartSidePanel::kWidth, 600);
    panel.show();
    EXPECT_EQ(panel.objectName(), QStringLiteral("StartSidePanel"));
    EXPECT_EQ(panel.toolsSection(), tools);
    EXPECT_TRUE(panel.scrollArea()->isAncestorOf(tools));
    // y() is relative to a widget's own parent, so both positions are mapped to the panel before
    // they are compared.
    EXPECT_LT(tools->mapTo(&panel, QPoint(0, 0)).y(), panel.filmsSection()->mapTo(&panel, QPoint(0, 0)).y());
    EXPECT_EQ(panel.filmsSection()->heading()->chevron(), std::nullopt);
    EXPECT_EQ(titles(panel.filmsSection()->rows()), (QStringList{"Film 1", "Film 2"}));

    // Outside a split view: 220 px, 58 in the compact rail, with a line at the trailing edge over the rail surface.
    EXPECT_EQ(panel.width(), StartSidePanel::kWidth);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QImage picture = panel.grab().toImage();
    const QRgb surface = namedColor(NamedColor::railSurface, scheme).rgb();
    // A point near the bottom, well below the two film rows, where only the bare surface should be
    // painted.
    EXPECT_EQ(picture.pixel(40, picture.height() - 4), surface);
    // The last column at the same height has to differ from the surface: that is the edge line.
    EXPECT_NE(picture.pixel(picture.width() - 1, picture.height() - 4), surface);
    metrics.setScreenAreaWidth(1000);
    // The panel sets its own width when the metrics change; the test does not resize it again.
    EXPECT_EQ(panel.width(), StartSidePanel::kCompactWidth);
}

namespace {

// Films around the test clock's 2026-01-01 00:00 UTC.
void datedFilms(FilmsFixture &f)
{
    // Seven days before the clock is 2025-12-25T00:00:00Z. The first film is exactly on that limit
    // and the second is one second past it. The third, about six hours old, carries fractional
    // seconds, and the last has no date. Harbour precedes Night Ferry here, so grouping has to
    // change the order.
    f.films = {
        {QStringLiteral("ete"), QStringLiteral("\u00c9t\u00e9 \u00e0 Marseille"), 3, 3, QStringLiteral("2025-12-25T00:00:00Z")},
        {QStringLiteral("harbour"), QStringLiteral("Harbour"), 4, 1, QStringLiteral("2025-12-24T23:59:59Z")},
        {QStringLiteral("ferry"), QStringLiteral("Night Ferry"), 4, 0, QStringLiteral("2025-12-31T18:00:00.500Z")},
        {QStringLiteral("orchard"), QStringLiteral("The Orchard in Winter"), 2, 0, std::nullopt},
    };
}

// Owns a shown picker and records the films it opens. The callback captures `this`, so the object
// must not be copied or moved.
struct Picker {
    explicit Picker(FilmsFixture &f)
        : picker(new FilmPicker(f.model.get(), std::nullopt, [this](const StoryChatConversation &film) {
            opened.push_back(film.id);
        }))
    {
        picker->show();
        picker->activateWindow();
        // A widget has keyboard focus only in the active window, so the focus checks depend on
        // this wait. EXPECT is used because ASSERT cannot return from a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
    }
    // The destructor's body runs before the members go, so `opened` is still there while the
    // picker is being deleted.
    ~Picker() { delete picker; }

    void type(const QString &text)
    {
        // Clearing first makes each call a new search instead of adding to the last one. An empty
        // text therefore restores the whole list.
        picker->searchField()->clear();
        QTest::keyClicks(picker->searchField(), text);
    }

    FilmPicker *picker;
    std::vector<QString> opened;
};

} // namespace

TEST(FilmPicker, GroupsTheLastSevenDaysApartAndFindsTitlesWithoutCaseOrAccents)
{
    FilmsFixture f;
    datedFilms(f);
    f.load();
    // Hidden from the films block, still here.
    f.shell->hideFilm(QStringLiteral("orchard"));
    Picker p(f);
    EXPECT_EQ(p.picker->width(), FilmPicker::kWidth);
    EXPECT_TRUE(p.picker->searchField()->hasFocus());
    EXPECT_TRUE(p.picker->recentHeading()->isVisible());
    EXPECT_TRUE(p.picker->olderHeading()->isVisible());
    // Changed exactly seven days ago: this week; a second more, or no date: earlier. Each group in list order.
    EXPECT_EQ(titles(p.picker->rows()),
        (QStringList{"\u00c9t\u00e9 \u00e0 Marseille", "Night Ferry", "Harbour", "The Orchard in Winter"}));
    EXPECT_LT(p.picker->recentHeading()->y(), p.picker->rows()[0]->y());
    // The heading for earlier films stands between row 1, the last of this week's, and row 2,
    // Harbour.
    EXPECT_LT(p.picker->rows()[1]->y(), p.picker->olderHeading()->y());
    EXPECT_FALSE(p.picker->emptyLabel()->isVisible());
    EXPECT_FALSE(p.picker->moreButton()->isVisible());
    saveUiScreenshot(*p.picker, QStringLiteral("FilmPicker-groups"));

    // The spaces around the text are ignored and the accents folded, so " ete " finds "Été". A
    // group left without a match loses its heading too.
    p.type(QStringLiteral(" ete "));
    EXPECT_EQ(titles(p.picker->rows()), (QStringList{"\u00c9t\u00e9 \u00e0 Marseille"}));
    EXPECT_FALSE(p.picker->olderHeading()->isVisible());

    p.type(QStringLiteral("ORCHARD"));
    EXPECT_EQ(titles(p.picker->rows()), (QStringList{"The Orchard in Winter"}));
    EXPECT_FALSE(p.picker->recentHeading()->isVisible());

    p.type(QStringLiteral("zzz"));
    EXPECT_TRUE(p.picker->rows().empty());
    EXPECT_TRUE(p.picker->emptyLabel()->isVisible());
    EXPECT_EQ(p.picker->emptyLabel()->text(), QStringLiteral("No film with this title."));
    // All four films fit in one page of 40, so there is nothing more to load and the text can say
    // plainly that no such film exists.
    EXPECT_FALSE(p.picker->moreButton()->isVisible());
}

TEST(FilmPicker, ReturnOpensTheFirstFilmOfThisWeekElseOfEarlier)
{
    FilmsFixture f;
    datedFilms(f);
    f.load();
    Picker p(f);
    QTest::keyClick(p.picker->searchField(), Qt::Key_Return);
    p.type(QStringLiteral("harb"));
    // Only Harbour matches, and it is an earlier film: with this week's group empty, Return falls
    // through to the other group.
    QTest::keyClick(p.picker->searchField(), Qt::Key_Return);
    p.type(QStringLiteral("zzz"));
    QTest::keyClick(p.picker->searchField(), Qt::Key_Return);
    // Three presses but two films: the search without a match opened nothing.
    EXPECT_EQ(p.opened, (std::vector<QString>{QStringLiteral("ete"), QStringLiteral("harbour")}));

    // Down walks from the field into the rows; Return chooses the row in focus.
    p.type(QString());
    QTest::keyClick(p.picker->searchField(), Qt::Key_Down);
    EXPECT_TRUE(p.picker->rows()[0]->hasFocus());
    // Focus has moved from the field to a row, so the keys go to whichever widget holds it now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(p.picker->rows()[1]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(p.opened.back(), QStringLiteral("ferry"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Two steps up: from row 1 to row 0, then from row 0 back to the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(p.picker->searchField()->hasFocus());

    // No film at all: nothing to open.
    FilmsFixture empty;
    empty.load();
    Picker none(empty);
    QTest::keyClick(none.picker->searchField(), Qt::Key_Return);
    EXPECT_TRUE(none.opened.empty());
    // A list that was read and came back empty uses the same words as a search without a match.
    EXPECT_EQ(none.picker->emptyLabel()->text(), QStringLiteral("No film with this title."));
}

TEST(FilmPicker, MoreFilmsAppendsTheNextPageAndWaitsForTheOneUnderWay)
{
    FilmsFixture f;
    f.numberedFilms(5);
    // Five films in pages of two come as 2, 2 and 1 from offsets 0, 2 and 4. The last reply
    // carries no next_offset, which is what removes the button at the end.
    f.pageSize = 2;
    f.load();
    Picker p(f);
    EXPECT_EQ(p.picker->rows().size(), 2u);
    ASSERT_TRUE(p.picker->moreButton()->isVisible());

    // Nothing found among two films while more exist.
    p.type(QStringLiteral("Film 5"));
    // The text differs from the plain "no film" one because Film 5 may be on a page that has not
    // been read, as it is here.
    EXPECT_EQ(p.picker->emptyLabel()->text(),
        QStringLiteral("Not found among the loaded films. Load more to search further."));
    EXPECT_TRUE(p.picker->moreButton()->isVisible());

    // Set after the first load, so that only the second page is held.
    f.held = {QStringLiteral("storychat_list_threads")};
    p.picker->moreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_FALSE(p.picker->moreButton()->isEnabled());
    // A second click while the page loads asks for nothing.
    p.picker->loadMore();
    // loadMore() is called directly because a disabled button ignores clicks. The count staying at
    // 1 shows that no second read was sent.
    EXPECT_EQ(f.inFlight, 1);
    // Cleared before the release so that the third page is answered without waiting.
    f.held.clear();
    f.releaseNext();
    // Waits on the list and not on the rows: the field still says "Film 5", which none of the four
    // loaded films match.
    ASSERT_TRUE(waitUntil([&] { return f.lists->storyChatFilms().size() == 4; }));
    EXPECT_TRUE(p.picker->moreButton()->isEnabled());

    p.type(QString());
    EXPECT_EQ(titles(p.picker->rows()), (QStringList{"Film 1", "Film 2", "Film 3", "Film 4"}));
    p.picker->moreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.lists->storyChatFilms().size() == 5; }));
    EXPECT_EQ(p.picker->rows().size(), 5u);
    EXPECT_FALSE(p.picker->moreButton()->isVisible());
    // One read for each page; the call made during loading added none.
    EXPECT_EQ(f.listReads, 3);
}

TEST(FilmPicker, AFailedPageKeepsTheFilmsAndOffersMoreFilmsAgain)
{
    FilmsFixture f;
    f.numberedFilms(3);
    f.pageSize = 2;
    f.load();
    Picker p(f);
    // Counts down with each read, so exactly the next one fails. Set after load() so that the
    // first page arrives.
    f.failLists = 1;
    p.picker->moreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return p.picker->failureLabel()->isVisible(); }));
    // The detail from the tool's error reply has to reach the reader, not just a general message.
    EXPECT_TRUE(p.picker->failureLabel()->text().contains(QStringLiteral("The list is unavailable.")))
        << p.picker->failureLabel()->text().toStdString();
    EXPECT_EQ(p.picker->rows().size(), 2u);
    EXPECT_TRUE(p.picker->moreButton()->isVisible());
    EXPECT_TRUE(p.picker->moreButton()->isEnabled());

    // The next try loads the page and the failure line goes.
    p.picker->moreButton()->click();
    // Two films plus the one left over: the failure did not lose the place, so the retry asks for
    // the second page again.
    ASSERT_TRUE(waitUntil([&] { return p.picker->rows().size() == 3; }));
    EXPECT_FALSE(p.picker->failureLabel()->isVisible());
}

// A failed first read is no empty list: the sidebar's block and the picker say the films could not be loaded and
// offer "Try again", which reads the first page again; only a good read with no films shows the empty state.
TEST(FilmsLoadFailure, TheSidebarAndThePickerSayTheFirstReadFailedAndTryAgain)
{
    FilmsFixture f;
    f.numberedFilms(2);
    f.failLists = 1;
    // The error comes out through run(). The section and the picker are made only afterwards, so
    // they have to learn of the failure from the state of the lists, not from seeing it happen.
    EXPECT_THROW(f.load(), std::exception);
    WindowMetrics metrics;
    metrics.setScreenAreaWidth(1300);
    Chosen chosen;
    auto *section = new FilmListSection(f.model.get(), &metrics, {std::nullopt, true}, chosen.actions());
    Shown shown(section);
    Picker p(f);
    const auto failureLine = [](QWidget *in) {
        // Gives null when there is no such child, hence the two ASSERTs before the result is used.
        return in->findChild<FilmsLoadFailure *>(QStringLiteral("films.loadFailure"));
    };
    ASSERT_NE(failureLine(section), nullptr);
    ASSERT_NE(failureLine(p.picker), nullptr);
    EXPECT_TRUE(failureLine(section)->isVisible());
    EXPECT_TRUE(failureLine(p.picker)->isVisible());
    EXPECT_EQ(failureLine(p.picker)->messageLabel()->text(), QStringLiteral("Films could not be loaded."));
    EXPECT_FALSE(p.picker->emptyLabel()->isVisible());
    saveUiScreenshot(*shown.host, QStringLiteral("FilmListSection-failed"));

    // Another failure keeps the line; then the films arrive in both.
    f.failLists = 1;
    failureLine(section)->findChild<TessaryButton *>(QStringLiteral("films.retry"))->click();
    // The server counts a read before it answers, so the count alone could be true too early. The
    // loading flag adds that the reply has been dealt with.
    ASSERT_TRUE(waitUntil([&] { return f.listReads == 2 && !f.lists->storyChatFilmsLoading(); }));
    EXPECT_TRUE(failureLine(section)->isVisible());
    failureLine(p.picker)->retryButton()->click();
    // One retry, clicked in the picker, fills both views because they draw on the same lists.
    ASSERT_TRUE(waitUntil([&] { return section->rows().size() == 2 && p.picker->rows().size() == 2; }));
    EXPECT_FALSE(failureLine(section)->isVisible());
    EXPECT_FALSE(failureLine(p.picker)->isVisible());

    // A good read with no films: the picker's empty state, no failure line.
    f.films.clear();
    // Reading again replaces the two films with the empty reply, so both views have to drop their
    // rows.
    f.load();
    EXPECT_TRUE(p.picker->emptyLabel()->isVisible());
    EXPECT_FALSE(failureLine(p.picker)->isVisible());
    EXPECT_FALSE(failureLine(section)->isVisible());
}
