// Every row of Find Anything… (Ctrl+K), chosen from the keyboard as a person does (Down to it, Return) in the program
// as main() puts it together on the seeded stand-in, in real time: each goes where its name says and shows no
// failure, and the person comes back (Back, or Escape from a sheet) before opening the palette again for the next.
// Without a search the palette lists the films, the storyboards and the destinations: each of those rows is chosen.
// A search for a word of the library's prompts lists pieces of work, and one for "Scene" the scenes of the open
// storyboard or film: of those, the first, a middle and the last are chosen (they open the same place one after
// another, and each opening waits on the stand-in).
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/journeys/ProgramInRealTime.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <map>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;

namespace palette_walk {

using std::chrono::seconds;

const char *kindName(PaletteRow::Kind kind)
{
    switch (kind) {
    case PaletteRow::Kind::film:
        return "film";
    case PaletteRow::Kind::storyboard:
        return "storyboard";
    case PaletteRow::Kind::scene:
        return "scene";
    case PaletteRow::Kind::tool:
        return "tool";
    case PaletteRow::Kind::asset:
        return "asset";
    }
    return "";
}

AssetViewer *shownViewer(RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (binding->sheet() && binding->sheet()->isVisible()) {
            if (auto *viewer = qobject_cast<AssetViewer *>(binding->sheet()->view()))
                return viewer;
        }
    }
    return nullptr;
}

class PaletteWalk {
public:
    explicit PaletteWalk(RealTimeProgram &started)
        : m_started(started)
        , m_window(started.window())
        , m_root(m_window.root())
        , m_navigator(m_root.navigator())
    {
    }

    // Ctrl+K, then `query` typed into the field that has the keys: the rows it lists.
    std::vector<PaletteRow> list(const QString &query)
    {
        CommandPaletteView *palette = open();
        if (!palette)
            return {};
        QTest::keyClicks(palette->searchField(), query);
        // The rows are read when the palette is made: what it lists now is what the person sees.
        std::vector<PaletteRow> rows = palette->rows();
        QTest::keyClick(palette->searchField(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !m_root.palettePanel().isShown(); }, seconds(5)));
        return rows;
    }

    // Ctrl+K, `query`, Down to the row `id`, Return; where it went is checked, then the person comes back.
    void choose(const QString &query, const QString &id)
    {
        const NavPoint before = m_navigator.point();
        CommandPaletteView *palette = open();
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->searchField(), query);
        const std::vector<PaletteRow> &rows = palette->rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const PaletteRow &row) { return row.id == id; });
        ASSERT_NE(found, rows.end()) << id.toStdString() << " among " << [&] {
            QStringList ids;
            for (const PaletteRow &listed : rows)
                ids.append(listed.id + QLatin1Char(' ') + listed.title);
            return ids.join(QStringLiteral(" | ")).toStdString();
        }();
        const std::size_t index = std::size_t(found - rows.begin());
        const PaletteRow row = *found;
        SCOPED_TRACE(std::string(kindName(row.kind)) + " " + row.id.toStdString() + " " + row.title.toStdString());
        for (std::size_t step = 0; step < index; ++step)
            QTest::keyClick(palette->searchField(), Qt::Key_Down);
        ASSERT_EQ(palette->highlighted(), qsizetype(index));
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !m_root.palettePanel().isShown(); }, seconds(5)));

        switch (row.kind) {
        case PaletteRow::Kind::film:
            ASSERT_NO_FATAL_FAILURE(expectFilm(row.title));
            break;
        case PaletteRow::Kind::storyboard: {
            const QString id = std::get<StoryboardProject>(row.item).id;
            StoryboardProjects &projects = *StoryboardProjects::of(m_started.model());
            ASSERT_TRUE(waitUntil([&] {
                return m_root.detailID() == u"storyboards" && projects.selectedStoryboardID() == id;
            }, seconds(15))) << m_root.detailID().toStdString();
            ASSERT_NO_FATAL_FAILURE(expectOwnView(m_root.detail(), "tessary::StoryboardWorkspaceView", row.title));
            break;
        }
        case PaletteRow::Kind::scene:
            ASSERT_NO_FATAL_FAILURE(expectScene(row));
            break;
        case PaletteRow::Kind::tool: {
            const AppTool tool = std::get<AppTool>(row.item);
            ASSERT_TRUE(waitUntil([&] {
                return m_root.face() == RootView::Face::main && m_root.detailID() == rawValue(tool);
            }, seconds(5))) << m_root.detailID().toStdString();
            if (tool == AppTool::activity) {
                // Its lines are what happened before, the failures of the walk's steps among them.
                EXPECT_STREQ(m_root.detail()->metaObject()->className(), "tessary::ActivityView");
                EXPECT_FALSE(shownTexts(*m_root.detail()).isEmpty());
            } else {
                expectNoFailure(m_root.detail());
            }
            break;
        }
        case PaletteRow::Kind::asset: {
            const GeneratedAsset asset = std::get<GeneratedAsset>(row.item);
            AssetViewer *viewer = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (viewer = shownViewer(m_root)) != nullptr; }, seconds(5)));
            ASSERT_TRUE(viewer->current().has_value());
            EXPECT_EQ(viewer->current()->id, asset.id);
            expectNoFailure(viewer);
            // The viewer's sheet is the window in front; Escape closes it where the palette left the person.
            QWidget *sheet = viewer->window();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            press(*sheet, QKeySequence(Qt::Key_Escape));
            ASSERT_TRUE(waitUntil([&] { return shownViewer(m_root) == nullptr; }, seconds(5)));
            EXPECT_EQ(m_navigator.point(), before);
            // The desktop gives the window its focus back once the sheet is gone.
            m_window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
            return;
        }
        }
        // Back, as the Go menu's shortcut, to where the palette was opened.
        if (m_navigator.point() != before) {
            press(m_window, back()->shortcut());
            ASSERT_TRUE(waitUntil([&] { return m_navigator.point() == before; }, seconds(5)));
        }
    }

    // The storyboard `title` opened through the palette, as a person opens it to reach its scenes.
    void openStoryboard(const QString &title)
    {
        const std::vector<PaletteRow> rows = list(title);
        ASSERT_FALSE(rows.empty());
        ASSERT_EQ(rows.front().kind, PaletteRow::Kind::storyboard);
        CommandPaletteView *palette = open();
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->searchField(), title);
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        StoryboardProjects &projects = *StoryboardProjects::of(m_started.model());
        ASSERT_TRUE(waitUntil([&] { return m_root.detailID() == u"storyboards" && !projects.storyboardScenes().empty(); },
            seconds(15)));
    }

private:
    CommandPaletteView *open()
    {
        press(m_window, QKeySequence(Qt::CTRL | Qt::Key_K));
        EXPECT_TRUE(waitUntil([&] { return m_root.palettePanel().isShown(); }, seconds(5)));
        auto *palette = qobject_cast<CommandPaletteView *>(m_root.palettePanel().palette());
        EXPECT_NE(palette, nullptr);
        // The keys the person types go to the palette's field.
        if (palette)
            EXPECT_EQ(QApplication::focusWidget(), palette->searchField());
        return palette;
    }

    QAction *back() { return menuAction(m_window, QStringLiteral("go.back")); }

    void expectNoFailure(const QWidget *shown)
    {
        ASSERT_NE(shown, nullptr);
        const QWidget &view = *shown;
        for (const PlaceUnavailableView *notice : m_root.findChildren<PlaceUnavailableView *>())
            EXPECT_FALSE(notice->isVisible()) << notice->title().toStdString();
        EXPECT_TRUE(waitUntil([&] { return failures(view).isEmpty(); }, seconds(15)))
            << failures(view).join(QStringLiteral(" | ")).toStdString();
    }

    void expectFilm(const QString &title)
    {
        ASSERT_TRUE(waitUntil([&] { return m_navigator.screen() == RootScreen::film(); }, seconds(5)));
        EXPECT_TRUE(waitUntil([&] { return m_root.topBar()->filmTitleButton()->text().startsWith(title); }, seconds(10)))
            << m_root.topBar()->filmTitleButton()->text().toStdString();
        expectNoFailure(m_root.screenArea());
    }

    void expectScene(const PaletteRow &row)
    {
        // A scene of a film opens the film; one of a storyboard shows in the storyboard workspace, selected. Its row
        // names which.
        const StoryboardScene &scene = std::get<StoryboardScene>(row.item);
        StoryboardProjects &projects = *StoryboardProjects::of(m_started.model());
        const std::optional<QString> open = projects.selectedStoryboardID();
        ASSERT_TRUE(open.has_value());
        for (const StoryChatConversation &film : StoryChatLists::of(m_started.model())->storyChatFilms()) {
            if (film.project.id == *open) {
                EXPECT_EQ(row.detail, film.project.title);
                ASSERT_NO_FATAL_FAILURE(expectFilm(film.project.title));
                return;
            }
        }
        ASSERT_TRUE(waitUntil([&] { return m_root.detailID() == u"storyboards"; }, seconds(5)))
            << m_root.detailID().toStdString();
        ASSERT_NE(projects.storyboardWorkspaceProject(), nullptr);
        const QString title = projects.storyboardWorkspaceProject()->title;
        EXPECT_EQ(row.detail, title);
        EXPECT_EQ(projects.selectedStoryboardSceneID(), scene.id);
        QWidget *workspace = m_root.detail();
        ASSERT_NE(workspace, nullptr);
        EXPECT_STREQ(workspace->metaObject()->className(), "tessary::StoryboardWorkspaceView");
        // With a scene selected the workspace shows the scenes' clips in players, which report here that they
        // cannot play the stand-in's clips; and one seeded scene did fail. Nothing else reads as a failure.
        const auto unexpected = [&] {
            QStringList texts = failures(*workspace);
            texts.removeAll(QStringLiteral("This video can't be played."));
            texts.removeAll(QStringLiteral("Failed"));
            return texts;
        };
        EXPECT_TRUE(waitUntil([&] { return unexpected().isEmpty(); }, seconds(15)))
            << unexpected().join(QStringLiteral(" | ")).toStdString();
    }

    RealTimeProgram &m_started;
    MainWindow &m_window;
    RootView &m_root;
    RootNavigator &m_navigator;
};

// The first, a middle and the last of `rows` of `kind`.
QStringList firstMiddleLast(const std::vector<PaletteRow> &rows, PaletteRow::Kind kind)
{
    QStringList ids;
    for (const PaletteRow &row : rows) {
        if (row.kind == kind)
            ids.append(row.id);
    }
    if (ids.size() <= 3)
        return ids;
    return {ids.front(), ids[ids.size() / 2], ids.back()};
}

} // namespace palette_walk

using namespace palette_walk;

TEST(PaletteWalk, EveryRowChosenFromTheKeyboardGoesWhereItsNameSays)
{
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();
    QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.home")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == u"home"; }, seconds(5)));
    PaletteWalk walk(started);

    // Without a search: the films, the storyboards (read when the palette first opens, before the storyboards
    // screen was ever shown) and every destination, each chosen.
    ASSERT_NO_FATAL_FAILURE(walk.list({}));
    StoryboardProjects &projects = *StoryboardProjects::of(started.model());
    ASSERT_TRUE(waitUntil([&] { return !projects.storyboardProjects(ProjectOrigin::storyboard).empty(); }, seconds(10)));
    const std::vector<PaletteRow> listed = walk.list({});
    std::map<PaletteRow::Kind, int> kinds;
    for (const PaletteRow &row : listed)
        ++kinds[row.kind];
    EXPECT_EQ(kinds[PaletteRow::Kind::film], 4);
    EXPECT_GE(kinds[PaletteRow::Kind::storyboard], 1);
    EXPECT_EQ(kinds[PaletteRow::Kind::tool], int(kAllAppTools.size()));
    for (const PaletteRow &row : listed)
        ASSERT_NO_FATAL_FAILURE(walk.choose({}, row.id));

    // Pieces of work: a word of the seeded prompts lists them after whatever else it names.
    const QString work = QStringLiteral("harbour");
    const QStringList pieces = firstMiddleLast(walk.list(work), PaletteRow::Kind::asset);
    ASSERT_EQ(pieces.size(), 3);
    for (const QString &id : pieces)
        ASSERT_NO_FATAL_FAILURE(walk.choose(work, id));

    // Scenes: those of the storyboard that is open, then one of an open film.
    const QString scene = QStringLiteral("Scene");
    ASSERT_NO_FATAL_FAILURE(walk.openStoryboard(QStringLiteral("Rainy Street")));
    const std::vector<PaletteRow> scenes = walk.list(scene);
    const QStringList chosen = firstMiddleLast(scenes, PaletteRow::Kind::scene);
    ASSERT_EQ(chosen.size(), 3);
    for (const QString &id : chosen)
        ASSERT_NO_FATAL_FAILURE(walk.choose(scene, id));
    ASSERT_NO_FATAL_FAILURE(walk.choose({}, listed.front().id));
    const QStringList filmScenes = firstMiddleLast(walk.list(scene), PaletteRow::Kind::scene);
    ASSERT_FALSE(filmScenes.isEmpty());
    ASSERT_NO_FATAL_FAILURE(walk.choose(scene, filmScenes.front()));
}
