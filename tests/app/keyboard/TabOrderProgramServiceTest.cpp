// Tab through the pages a person walks first — Home, My work and the Films page — in the program as main() puts it
// together, signed in to the seeded stand-in: on every page the keyboard goes through the top bar, then the sidebar,
// then the page, as the window is drawn; within the sidebar and within each page as they are drawn, top to bottom
// and, along a row, from its start; and every stop it lands on is on the window's accessibility tree (a screen reader
// says where the keyboard is). A failure prints the page's table: each stop in the order Tab reached it, with its
// place on the screen.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Every object on the accessibility tree below `node`.
void collectTree(QAccessibleInterface *node, std::set<const QObject *> &reached, int depth = 0)
{
    if (!node || !node->isValid() || depth > 200)
        return;
    if (node->object())
        reached.insert(node->object());
    for (int index = 0; index < node->childCount(); ++index)
        collectTree(node->child(index), reached, depth + 1);
}

// The parts of the window, in the order the keyboard goes through them.
enum class Part { topBar, sidebar, page };

struct Stop {
    QPointer<QWidget> widget;
    QRect rect; // within its part, every stop read at the same moment
    QString name;
    bool onTree = false;
    Part part = Part::page;
};

const char *partName(Part part)
{
    switch (part) {
    case Part::topBar:
        return "top bar";
    case Part::sidebar:
        return "sidebar";
    case Part::page:
        return "page";
    }
    return "?";
}

QString describe(const std::vector<Stop> &stops)
{
    QStringList lines;
    for (std::size_t index = 0; index < stops.size(); ++index) {
        const Stop &stop = stops[index];
        lines << QStringLiteral("%1. %10: %2#%3 \"%4\" at %5,%6 %7x%8%9")
                     .arg(index + 1)
                     .arg(stop.widget ? QString::fromLatin1(stop.widget->metaObject()->className()) : QStringLiteral("?"),
                         stop.widget ? stop.widget->objectName() : QString(), stop.name)
                     .arg(stop.rect.x())
                     .arg(stop.rect.y())
                     .arg(stop.rect.width())
                     .arg(stop.rect.height())
                     .arg(stop.onTree ? QString() : QStringLiteral(" (not on the tree)"))
                     .arg(QString::fromLatin1(partName(stop.part)));
    }
    return lines.join(u'\n');
}

// Whether `next` comes after `previous` as the page is read: on the same row (their heights overlap by half the
// smaller one) from the row's start on, else lower down.
bool readsAfter(const QRect &previous, const QRect &next)
{
    const int overlap = std::min(previous.bottom(), next.bottom()) - std::max(previous.top(), next.top());
    if (overlap * 2 >= std::min(previous.height(), next.height()))
        return next.left() >= previous.left();
    return next.center().y() > previous.center().y();
}

// Presses Tab from the window until the keyboard comes back to a stop it met, and keeps the stops inside the top bar,
// the sidebar and `page`.
std::vector<Stop> tabThrough(MainWindow &window, QWidget *page)
{
    QWidget *topBar = window.root().topStrip();
    QWidget *sidebar = window.root().sidebar();
    const auto partOf = [&](const QWidget *widget) -> std::optional<Part> {
        if (topBar && topBar->isAncestorOf(widget))
            return Part::topBar;
        if (sidebar && sidebar->isAncestorOf(widget))
            return Part::sidebar;
        if (page->isAncestorOf(widget))
            return Part::page;
        return std::nullopt;
    };
    std::vector<QPointer<QWidget>> order;
    std::set<QWidget *> met;
    window.setFocus(Qt::OtherFocusReason);
    for (int press = 0; press < 400; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (!focused || met.count(focused))
            break;
        met.insert(focused);
        if (partOf(focused))
            order.push_back(focused);
    }
    std::set<const QObject *> reached;
    collectTree(QAccessible::queryAccessibleInterface(&window), reached);
    std::vector<Stop> stops;
    for (const QPointer<QWidget> &widget : order) {
        if (!widget)
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        const Part part = *partOf(widget);
        QWidget *within = part == Part::topBar ? topBar : part == Part::sidebar ? sidebar : page;
        stops.push_back(Stop{widget, QRect(widget->mapTo(within, QPoint(0, 0)), widget->size()),
            face ? face->text(QAccessible::Name) : QString(), reached.count(widget) > 0, part});
    }
    return stops;
}

} // namespace

TEST(TabOrderProgramService, EachPageIsWalkedAsItIsDrawnAndEveryStopIsOnTheTree)
{
    QAService qa;
    qa.reset();
    qa.seed();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    environment.sleeper = std::make_shared<SystemSleeper>();
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    MainWindow &window = program.window();
    window.resize(1440, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); }, 30s));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        const char *screen;
        // The page is on show with what it lists.
        std::function<bool()> ready;
        // Stops the walk must meet, by accessible name.
        QStringList met;
    } pages[] = {
        // Home's tools come with the catalogue, its trends, directors and styles with their answers, its continue
        // strip with the films: the walk waits until every one is there and laid out (a part that comes during the
        // walk moves the stops below it).
        {"home",
            [&] {
                const auto laidOut = [&](const char *name) {
                    const QList<QWidget *> parts = window.findChildren<QWidget *>(QString::fromLatin1(name));
                    return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(),
                        [](const QWidget *part) { return !part->isVisible() || part->height() > 0; });
                };
                const QList<AllToolsTile *> tiles = window.findChildren<AllToolsTile *>();
                return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(),
                    [](const AllToolsTile *tile) { return !tile->isVisible() || tile->height() > 0; })
                    && laidOut("HomeView.trend") && laidOut("HomeView.director") && laidOut("styleTile.cinematic")
                    && laidOut("HomeView.continueFilm");
            },
            {QStringLiteral("Attach a picture or pick the chat model"), QStringLiteral("Message")}},
        {"library", [] { return true; }, {}},
        {"films",
            [&] {
                auto *home = window.findChild<DirectorsHomeView *>();
                return home && home->isVisible() && home->state() == DirectorsHomeState::list && home->showcase();
            },
            {QStringLiteral("Your idea in one line"), QStringLiteral("Create your own director")}},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.screen);
        window.showScreen(QString::fromLatin1(page.screen));
        QWidget *shown = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            if (auto *consent = window.findChild<QMessageBox *>(QStringLiteral("usageConsent")); consent && consent->isVisible())
                consent->escapeButton()->click();
            shown = window.root().detail();
            return shown && shown->isVisible() && page.ready();
        }, 30s));
        // Laid out, and what the page posted for after its first paint done.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const std::vector<Stop> stops = tabThrough(window, shown);
        const QString table = describe(stops);
        ASSERT_GE(stops.size(), 2u) << table.toStdString();
        QStringList names;
        for (std::size_t index = 0; index < stops.size(); ++index) {
            const Stop &stop = stops[index];
            names << stop.name;
            EXPECT_TRUE(stop.onTree) << index + 1 << "\n" << table.toStdString();
            if (index == 0)
                continue;
            const Stop &previous = stops[index - 1];
            // The top bar, the sidebar, the page: each part once, in that order.
            EXPECT_LE(int(previous.part), int(stop.part)) << index + 1 << "\n" << table.toStdString();
            if (previous.part == stop.part && stop.part != Part::topBar)
                EXPECT_TRUE(readsAfter(previous.rect, stop.rect)) << index + 1 << "\n" << table.toStdString();
        }
        for (const Part part : {Part::topBar, Part::sidebar, Part::page})
            EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [part](const Stop &stop) { return stop.part == part; }))
                << partName(part) << "\n" << table.toStdString();
        for (const QString &name : page.met)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << "\n" << table.toStdString();
    }
}
