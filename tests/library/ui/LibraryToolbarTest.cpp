// My work's toolbar, offscreen: typing narrows the visible list at once and the clear button empties the field; the
// media type segments, the service menu and the sort menu set the query; the card size slider keeps
// "library.tileWidth"; the controls follow a query changed elsewhere.
#include "Tessary/library/ui/LibraryToolbar.h"

#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace tessary;

namespace {

// The key goes into remoteID, while id is a fresh random UUID on each call, so two pieces made
// from the same key still differ by id.
GeneratedAsset toolbarPiece(const char *key, MediaKind kind, const char *title, const char *provider, int minute)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.remoteID = QString::fromUtf8(key);
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.prompt = QStringLiteral("a prompt");
    asset.providerName = QString::fromUtf8(provider);
    // Ages hang on a fixed base time, not the wall clock, which keeps the sort order repeatable. A
    // higher minute means a newer piece: minute 3 lies 180 seconds after the base, minute 1 lies
    // 60 seconds after it.
    asset.createdAt = QDateTime::fromSecsSinceEpoch(1'780'000'000 + minute * 60, Qt::UTC);
    return asset;
}

// Each test starts with its own settings store, query and toolbar. The toolbar already exists when
// the pieces arrive, so the tests also depend on it noticing assets that are set later.
struct LibraryToolbarTest : ::testing::Test {
    LibraryToolbarTest()
    {
        // Three kinds but two services: "Vemaris" appears twice so that the service menu has a
        // duplicate to merge.
        query.setLibraryAssets({toolbarPiece("harbour", MediaKind::image, "Harbour at dusk", "Vemaris", 3),
            toolbarPiece("song", MediaKind::audio, "Morning song", "Studio B", 2),
            toolbarPiece("cafe", MediaKind::video, "Café corner", "Vemaris", 1)});
        toolbar.resize(1100, 60);
        // Showing runs the layout, so the buttons and segments have real geometry before QTest
        // clicks at their centres.
        toolbar.show();
    }

    QStringList menuTitles(QMenu *menu)
    {
        // The signal is emitted by hand because the menu is never opened here. Whatever the
        // toolbar refreshes on aboutToShow is then up to date before the actions are read.
        emit menu->aboutToShow();
        QStringList titles;
        // Separators become "—" in the list, so the expected lists check where a divider sits as
        // well as the texts.
        for (QAction *action : menu->actions())
            titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return titles;
    }

    // The text must match exactly, and the first match wins. The result is nullptr if there is
    // none, and callers use it at once, so the title has to be one the menu offers. Fetch it anew
    // for each use, since the refresh on aboutToShow may change the actions.
    QAction *menuAction(QMenu *menu, const QString &title)
    {
        emit menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    // The declaration order matters: the query is built on the store and the toolbar on the query.
    // Destruction runs the other way, so the toolbar goes before the query it refers to.
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    LibraryQuery query{defaults};
    LibraryToolbar toolbar{query};
};

} // namespace

TEST_F(LibraryToolbarTest, TypingNarrowsTheVisibleListAtOnceAndClearEmptiesIt)
{
    EXPECT_EQ(query.visibleAssets().size(), 3u);
    // isHidden() reads the button's own hidden flag, so the answer does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(toolbar.clearSearchButton()->isHidden());

    // Upper case and no accent, yet "Café corner" has to be found. The query keeps the text as
    // typed; folding matters only to the match.
    QTest::keyClicks(toolbar.searchField(), QStringLiteral("CAFE"));
    EXPECT_EQ(query.searchText(), QStringLiteral("CAFE"));
    EXPECT_EQ(query.visibleAssets().size(), 1u);
    EXPECT_FALSE(toolbar.clearSearchButton()->isHidden());

    // Only spaces: nothing is filtered, yet the clear button shows.
    toolbar.searchField()->setText(QStringLiteral("   "));
    EXPECT_EQ(query.visibleAssets().size(), 3u);
    EXPECT_FALSE(toolbar.clearSearchButton()->isHidden());

    // One click has three effects to check: the field empties, the query's text empties, and the
    // button hides itself again.
    QTest::mouseClick(toolbar.clearSearchButton(), Qt::LeftButton);
    EXPECT_EQ(toolbar.searchField()->text(), QString());
    EXPECT_EQ(query.searchText(), QString());
    EXPECT_TRUE(toolbar.clearSearchButton()->isHidden());
    EXPECT_EQ(query.visibleAssets().size(), 3u);
}

TEST_F(LibraryToolbarTest, SegmentsAndMenusSetTheQuery)
{
    const auto &segments = toolbar.kindPicker()->segments();
    // An assertion that ends the test, because the segments are indexed up to 3 below.
    ASSERT_EQ(segments.size(), 4u);
    QStringList titles;
    for (LibraryKindSegment *segment : segments)
        titles << segment->text();
    EXPECT_EQ(titles, (QStringList{"All", "Images", "Videos", "Audio"}));
    // The chosen kind as drawn and as a screen reader hears it: the one segment checked.
    const auto checked = [&] {
        QList<bool> marks;
        for (LibraryKindSegment *segment : segments) {
            // The state is asked of the accessibility interface and compared with isSelected(), so
            // what is drawn and what is announced cannot drift apart. Its flags are bit-fields,
            // hence the bool() casts.
            const QAccessible::State state = QAccessible::queryAccessibleInterface(segment)->state();
            EXPECT_TRUE(state.checkable) << segment->text().toStdString();
            EXPECT_EQ(bool(state.checked), segment->isSelected()) << segment->text().toStdString();
            marks << bool(state.checked);
        }
        return marks;
    };
    EXPECT_TRUE(segments[0]->isSelected());
    EXPECT_EQ(checked(), (QList<bool>{true, false, false, false}));
    QTest::mouseClick(segments[3], Qt::LeftButton);
    EXPECT_EQ(query.selectedKind(), LibraryKindFilter::audio);
    EXPECT_TRUE(segments[3]->isSelected());
    EXPECT_FALSE(segments[0]->isSelected());
    EXPECT_EQ(checked(), (QList<bool>{false, false, false, true}));
    // A click on the chosen one keeps it chosen.
    QTest::mouseClick(segments[3], Qt::LeftButton);
    EXPECT_EQ(checked(), (QList<bool>{false, false, false, true}));
    EXPECT_EQ(query.visibleAssets().size(), 1u);
    // Back to "All", so that the count of 1 further down comes from the service filter alone and
    // not from the audio filter left on.
    QTest::mouseClick(segments[0], Qt::LeftButton);

    // The service menu: all services, a divider, each service by its own name.
    QMenu *services = toolbar.serviceButton()->menu();
    // Two pieces from "Vemaris" give one entry, and "Studio B" comes first although its piece was
    // added second: the names are merged and sorted.
    EXPECT_EQ(menuTitles(services), (QStringList{"All services", "—", "Studio B", "Vemaris"}));
    EXPECT_EQ(toolbar.serviceButton()->text(), QStringLiteral("All services"));
    menuAction(services, QStringLiteral("Studio B"))->trigger();
    EXPECT_EQ(query.selectedProvider(), QStringLiteral("Studio B"));
    EXPECT_EQ(toolbar.serviceButton()->text(), QStringLiteral("Studio B"));
    EXPECT_EQ(query.visibleAssets().size(), 1u);
    menuAction(services, QStringLiteral("All services"))->trigger();
    // Choosing "All services" leaves no provider at all, rather than storing the entry's text as
    // one.
    EXPECT_EQ(query.selectedProvider(), std::nullopt);

    // The sort menu: the three orders, the chosen one checked (as drawn and as a screen reader reads it).
    QMenu *orders = toolbar.sortButton()->menu();
    EXPECT_EQ(menuTitles(orders), (QStringList{"Newest first", "Oldest first", "Title A–Z"}));
    EXPECT_TRUE(orders->actions()[0]->isChecked());
    EXPECT_FALSE(orders->actions()[2]->isChecked());
    // The button carries a shorter label than the menu entry: "Newest" for "Newest first", "A–Z"
    // for "Title A–Z".
    EXPECT_EQ(toolbar.sortButton()->text(), QStringLiteral("Newest"));
    menuAction(orders, QStringLiteral("Title A–Z"))->trigger();
    EXPECT_EQ(query.sortOrder(), LibrarySortOrder::title);
    EXPECT_EQ(toolbar.sortButton()->text(), QStringLiteral("A–Z"));
    // The check marks are read only after the menu has had another chance to refresh, as it would
    // when opened again.
    emit orders->aboutToShow();
    EXPECT_FALSE(orders->actions()[0]->isChecked());
    EXPECT_TRUE(orders->actions()[2]->isChecked());
}

TEST_F(LibraryToolbarTest, TheSliderKeepsTheCardWidthInTheSettings)
{
    EXPECT_EQ(toolbar.cardSizeSlider()->value(), 300);
    EXPECT_EQ(toolbar.cardSizeSlider()->minimum(), 180);
    EXPECT_EQ(toolbar.cardSizeSlider()->maximum(), 420);
    toolbar.cardSizeSlider()->setValue(250);
    EXPECT_EQ(query.tileWidth(), 250);
    // Nothing is flushed or waited for between moving the slider and this read, so the width must
    // reach the store at once.
    EXPECT_EQ(defaults->value(QString::fromLatin1(kLibraryTileWidthKey)).toDouble(), 250);

    // A new screen starts from the stored width; a stored width out of range is brought back into it.
    defaults->setValue(QString::fromLatin1(kLibraryTileWidthKey), 1000);
    LibraryQuery next(defaults);
    LibraryToolbar nextToolbar(next);
    EXPECT_EQ(nextToolbar.cardSizeSlider()->value(), 420);
}

TEST_F(LibraryToolbarTest, ControlsFollowAQueryChangedElsewhere)
{
    QTest::keyClicks(toolbar.searchField(), QStringLiteral("song"));
    QTest::mouseClick(toolbar.kindPicker()->segments()[1], Qt::LeftButton);
    query.setSelectedProvider(QStringLiteral("Vemaris"));
    query.setSortOrder(LibrarySortOrder::oldest);
    // "song" matches only the audio piece while the kind is now images, so no piece passes all the
    // filters together.
    EXPECT_EQ(query.content(), LibraryContent::noMatches);

    query.clearFilters();
    EXPECT_EQ(toolbar.searchField()->text(), QString());
    EXPECT_TRUE(toolbar.kindPicker()->segments()[0]->isSelected());
    EXPECT_EQ(toolbar.serviceButton()->text(), QStringLiteral("All services"));
    // clearFilters() resets the text, the kind and the service but leaves the sort order, which is
    // why "Oldest" stays.
    EXPECT_EQ(toolbar.sortButton()->text(), QStringLiteral("Oldest"));
    EXPECT_EQ(query.content(), LibraryContent::grid);
}

// Pictures of the toolbar (as it starts, and searching with a media type and a service chosen) in both appearances,
// written to TESSARY_UI_SCREENSHOTS (a folder) for a person to look at; skipped otherwise.
TEST(LibraryToolbarScreenshots, BothAppearances)
{
    const QString folder = qEnvironmentVariable("TESSARY_UI_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TESSARY_UI_SCREENSHOTS not set";
    installApplicationUi(false);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        QCoreApplication::processEvents();
        // No store and no assets: this toolbar shows the starting state.
        LibraryQuery plain;
        LibraryQuery narrowed;
        narrowed.setLibraryAssets({toolbarPiece("song", MediaKind::audio, "Morning song", "Studio B", 2)});
        narrowed.setSearchText(QStringLiteral("morning"));
        narrowed.setSelectedKind(LibraryKindFilter::audio);
        narrowed.setSelectedProvider(QStringLiteral("Studio B"));
        narrowed.setSortOrder(LibrarySortOrder::title);
        narrowed.setTileWidth(380);
        // Declared after both queries, so it is destroyed before them. The layout makes the sheet
        // the parent of both toolbars, and they are deleted with it while their queries still
        // exist.
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&sheet);
        column->setContentsMargins(30, 12, 30, 12);
        column->setSpacing(24);
        column->addWidget(new LibraryToolbar(plain));
        column->addWidget(new LibraryToolbar(narrowed));
        sheet.resize(1180, sheet.sizeHint().height());
        sheet.show();
        // Pending layout and style events have to run before the grab, or the picture could show
        // an unfinished sheet.
        QCoreApplication::processEvents();
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("/library-toolbar.dark.png")
                                                         : QStringLiteral("/library-toolbar.light.png");
        // The folder must already exist: save() does not create it and returns false, which fails
        // the test.
        EXPECT_TRUE(sheet.grab().save(folder + name));
    }
    // The appearance is one shared instance, so the light scheme from the last turn would
    // otherwise carry over into later tests in the same process.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
