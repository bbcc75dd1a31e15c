// The main window's navigation without widgets: the history, the destination switch, the menu commands, the
// destination requests, the end of the welcome and the window's activation.
#include "Tessary/app/RootNavigator.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/SettingsKeys.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Stands in for the chat's browser tab: the two flags set what it reports, and the counters show
// whether a back or forward command reached it instead of the window's own history.
class FakeChatBrowser final : public ChatBrowserHistory {
public:
    [[nodiscard]] bool isOpen() const override { return open; }
    [[nodiscard]] bool hasSelectedTab() const override { return tab; }
    void goBack() override { ++backs; }
    void goForward() override { ++forwards; }
    bool open = true;
    bool tab = true;
    int backs = 0;
    int forwards = 0;
};

// Builds a model with its attached services and a navigator on top, with no widgets. What the
// navigator asks of the outside world ends up in the vectors below, where a test can read it back
// in call order.
struct NavigatorFixture {
    explicit NavigatorFixture(bool signedIn = true)
        : model(fixture.makeModel())
    {
        ProviderConnections::attach(*model);
        DockBadge::attach(*model);
        StoryboardProjects::attach(*model);
        requests = ShellRequests::attach(*model);
        // Set before the navigator exists, so it starts out in the welcome or past it and does not
        // see a change. Tests that need the change itself call setRequiresWelcome later.
        model->setRequiresWelcome(!signedIn);
        RootNavigatorServices services;
        // The callbacks capture this, so the fixture has to stay at one address for as long as the
        // navigator lives. This one only records the kind and does not touch the model's draft.
        services.selectCreationKind = [this](CreationKind kind) { selectedKinds.push_back(kind); };
        services.clearDockBadge = [this] { calls.push_back(QStringLiteral("clearDockBadge")); };
        services.recordUsage = [this](const QString &event, const QVariantMap &properties) {
            // Joins the event and its screen property into one string, such as "screen_view:home",
            // so a test can compare a plain list. An event without a screen property would end in
            // the colon.
            usage.push_back(event + QLatin1Char(':') + properties.value(QStringLiteral("screen")).toString());
        };
        navigator = std::make_unique<RootNavigator>(model.get(), std::move(services));
    }

    // Member order matters. The fixture comes first because the model is made from it, and the
    // navigator comes last so that it is destroyed first, while the model it points to and the
    // vectors its callbacks write to still exist.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    // Borrowed from the attach call; the fixture never deletes it.
    ShellRequests *requests = nullptr;
    std::vector<CreationKind> selectedKinds;
    std::vector<QString> calls;
    std::vector<QString> usage;
    std::unique_ptr<RootNavigator> navigator;
};

// The home mode is part of a point, so it has to match as well when points are compared. The
// default is image creation, the mode the history test expects throughout its moves.
NavPoint destinationPoint(AppTool tool, HomeMode mode = HomeMode::making(CreationKind::image))
{
    return NavPoint{RootScreen::destination(tool), mode};
}

} // namespace

TEST(RootNavigator, HistoryKeepsTheFiftyLatestPointsAndMovesOnePointAtATime)
{
    NavigatorFixture shell;
    RootNavigator &navigator = *shell.navigator;
    const NavPoint first = navigator.point();

    // Back on an empty stack changes nothing.
    navigator.goBack();
    EXPECT_EQ(navigator.point(), first);
    EXPECT_TRUE(navigator.forwardStack().empty());

    // 51 moves between two destinations: the very first point is gone, the 50 latest stay.
    for (int move = 0; move < 51; ++move)
        navigator.open(move % 2 == 0 ? AppTool::library : AppTool::tools);
    // Each move records the point it leaves: the starting point first, then library, tools and so
    // on up to tools from move 49. That makes 51 entries for 50 places, so the oldest drops out
    // and library is at the front. Move 50 is even, so library is on screen and not yet in the
    // stack.
    ASSERT_EQ(navigator.backStack().size(), 50U);
    EXPECT_EQ(navigator.backStack().front(), destinationPoint(AppTool::library));
    EXPECT_EQ(navigator.backStack().back(), destinationPoint(AppTool::tools));
    EXPECT_EQ(navigator.point(), destinationPoint(AppTool::library));

    // Back, then forward: the same point, the stacks as before, and no point added.
    const std::vector<NavPoint> back = navigator.backStack();
    // Takes tools off the back stack, 50 down to 49, and puts library, the point just left, on the
    // forward stack.
    navigator.goBack();
    EXPECT_EQ(navigator.point(), destinationPoint(AppTool::tools));
    EXPECT_EQ(navigator.backStack().size(), 49U);
    EXPECT_EQ(navigator.forwardStack(), std::vector<NavPoint>{destinationPoint(AppTool::library)});
    // The flag must be down again once the step is finished, not only after the next move.
    EXPECT_FALSE(navigator.travelling());
    navigator.goForward();
    EXPECT_EQ(navigator.point(), destinationPoint(AppTool::library));
    EXPECT_EQ(navigator.backStack(), back);
    EXPECT_TRUE(navigator.forwardStack().empty());

    // A new move after going back empties the forward stack.
    navigator.goBack();
    // Without an entry here, the check for an empty forward stack after the next move would prove
    // nothing.
    ASSERT_EQ(navigator.forwardStack().size(), 1U);
    navigator.open(AppTool::activity);
    EXPECT_TRUE(navigator.forwardStack().empty());
    // The step back had landed on tools, so tools is the point that opening activity leaves
    // behind.
    EXPECT_EQ(navigator.backStack().back(), destinationPoint(AppTool::tools));

    // Showing the point already shown records nothing.
    const std::size_t size = navigator.backStack().size();
    navigator.open(AppTool::activity);
    EXPECT_EQ(navigator.backStack().size(), size);
}

TEST(RootNavigator, DestinationSwitch)
{
    NavigatorFixture shell;
    RootNavigator &navigator = *shell.navigator;
    Defaults &defaults = *shell.model->environment().defaults;
    // Collapsed beforehand, so the expanded state checked below has to come from the navigator.
    defaults.setValue(QString::fromLatin1(kComposerCollapsedKey), true);

    // Film: the start screen in film mode, never a screen of its own; the film picker closes.
    navigator.setFilmPickerShown(true);
    navigator.open(AppTool::films);
    EXPECT_EQ(navigator.screen(), RootScreen::start());
    EXPECT_TRUE(navigator.homeMode().isFilm());
    EXPECT_FALSE(navigator.filmPickerShown());

    // Image while the draft is already an image draft: no kind switch, but the composer opens expanded and focused.
    ASSERT_EQ(shell.model->draft().kind, CreationKind::image);
    navigator.open(AppTool::image);
    // Covers the film step as well: neither opening films nor opening image has asked for a kind
    // so far.
    EXPECT_TRUE(shell.selectedKinds.empty());
    EXPECT_FALSE(defaults.boolean(QString::fromLatin1(kComposerCollapsedKey), true));
    EXPECT_TRUE(shell.requests->composerFocusRequested);
    EXPECT_EQ(navigator.point(), (NavPoint{RootScreen::start(), HomeMode::making(CreationKind::image)}));

    // Another kind switches the draft; the home destination is the home screen.
    navigator.open(AppTool::speech);
    EXPECT_EQ(shell.selectedKinds, std::vector<CreationKind>{CreationKind::speech});
    EXPECT_EQ(navigator.homeMode(), HomeMode::making(CreationKind::speech));
    navigator.open(AppTool::home);
    EXPECT_EQ(navigator.screen(), RootScreen::home());
    // Going home changes the screen but keeps the last mode, here speech.
    EXPECT_EQ(navigator.homeMode(), HomeMode::making(CreationKind::speech));
    navigator.open(AppTool::storyboards);
    EXPECT_EQ(navigator.screen(), RootScreen::destination(AppTool::storyboards));

    // Each change of screen is reported once under its name.
    EXPECT_EQ(shell.usage, (std::vector<QString>{QStringLiteral("screen_view:start"), QStringLiteral("screen_view:home"),
                               QStringLiteral("screen_view:storyboards")}));
}

TEST(RootNavigator, MenuCommands)
{
    using enum AppCommand;
    // One row gives the starting state, the command to post and what must hold afterwards.
    struct Case {
        const char *name;
        RootScreen screen;
        bool welcome;
        AppCommand command;
        // True when the command must still be pending after the post, left for the screen that
        // handles it. False means the navigator has taken it and cleared it.
        bool leftSet;
        bool palette;
        bool filmPicker;
        // Empty means the row makes no claim about the screen.
        std::optional<RootScreen> screenAfter;
    };
    const RootScreen home = RootScreen::home();
    const RootScreen library = RootScreen::destination(AppTool::library);
    const RootScreen chat = RootScreen::destination(AppTool::chat);
    const Case cases[] = {
        {"find on the library is the library's", library, false, find, true, false, false, {}},
        {"find on the chat is the chat's", chat, false, find, true, false, false, {}},
        {"find on home opens the palette", home, false, find, false, true, false, {}},
        {"palette", library, false, commandPalette, false, true, false, {}},
        {"palette during the welcome", home, true, commandPalette, false, false, false, {}},
        {"new film", home, false, newFilm, false, false, false, RootScreen::start()},
        {"new film during the welcome only clears", home, true, newFilm, false, false, false, home},
        {"open film", home, false, openFilm, false, false, true, {}},
        {"new chat on the chat is the chat's", chat, false, newChat, true, false, false, chat},
        {"new chat elsewhere opens image", home, false, newChat, false, false, false, RootScreen::start()},
        {"inspector off the film screen only clears", home, false, toggleInspector, false, false, false, home},
        {"clip commands are the trim sheet's", home, false, splitClip, true, false, false, home},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A new fixture for each row, so an open palette or a pending command cannot leak into the
        // next one.
        NavigatorFixture shell(!test.welcome);
        shell.navigator->show(test.screen);
        // Read before the post and compared at the end of every row, which shows that
        // toggleInspector on home is cleared without moving the inspector.
        const bool inspector = shell.requests->inspectorVisible();
        shell.requests->post(test.command);
        EXPECT_EQ(shell.requests->menuCommand().has_value(), test.leftSet);
        EXPECT_EQ(shell.navigator->paletteShown(), test.palette);
        EXPECT_EQ(shell.navigator->filmPickerShown(), test.filmPicker);
        if (test.screenAfter) {
            EXPECT_EQ(shell.navigator->screen(), *test.screenAfter);
        }
        EXPECT_EQ(shell.requests->inspectorVisible(), inspector);
    }

    // On the film screen the inspector toggles.
    NavigatorFixture film;
    film.navigator->show(RootScreen::film());
    const bool inspector = film.requests->inspectorVisible();
    film.requests->post(toggleInspector);
    EXPECT_EQ(film.requests->inspectorVisible(), !inspector);
    EXPECT_EQ(film.requests->menuCommand(), std::nullopt);
}

TEST(RootNavigator, BackAndForwardStepTheChatBrowserTabOnlyWhenOneIsSelected)
{
    NavigatorFixture shell;
    FakeChatBrowser browser;
    shell.requests->setChatBrowser(&browser);
    shell.navigator->open(AppTool::library);
    shell.navigator->open(AppTool::chat);
    // The history has somewhere to go back to, so staying on chat below shows that the browser
    // took the command, not that the stack was empty.
    ASSERT_EQ(shell.navigator->backStack().size(), 2U);

    shell.requests->post(AppCommand::back);
    shell.requests->post(AppCommand::forward);
    EXPECT_EQ(browser.backs, 1);
    EXPECT_EQ(browser.forwards, 1);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::destination(AppTool::chat));
    // The commands passed to the browser are cleared too, not left pending.
    EXPECT_EQ(shell.requests->menuCommand(), std::nullopt);

    // With the browser closed the window's own history moves (during the welcome too).
    browser.open = false;
    shell.model->setRequiresWelcome(true);
    shell.requests->post(AppCommand::back);
    EXPECT_EQ(browser.backs, 1);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::destination(AppTool::library));
    // The browser is declared after the fixture and so destroyed before it; detaching it keeps the
    // requests from holding a dangling pointer.
    shell.requests->setChatBrowser(nullptr);
}

TEST(RootNavigator, ScreenChangesClearTheFilmsStoryboardViewAndHideTheSidebarOnChat)
{
    NavigatorFixture shell;
    RootNavigator &navigator = *shell.navigator;
    StoryboardProjects &projects = *StoryboardProjects::of(*shell.model);

    // Entering the storyboards keeps the film's storyboard view; leaving clears it.
    projects.setStoryboardViewOfFilm(QStringLiteral("film-1"));
    navigator.open(AppTool::storyboards);
    EXPECT_EQ(projects.storyboardViewOfFilm(), QStringLiteral("film-1"));
    navigator.open(AppTool::library);
    EXPECT_EQ(projects.storyboardViewOfFilm(), std::nullopt);

    // The person hid the sidebar; chat hides it too, and leaving chat shows it again.
    navigator.setSidebarVisible(false);
    navigator.open(AppTool::chat);
    EXPECT_FALSE(navigator.sidebarVisible());
    navigator.open(AppTool::home);
    // Leaving chat shows the sidebar even though it was already hidden before chat was opened; the
    // earlier choice is not restored.
    EXPECT_TRUE(navigator.sidebarVisible());
    // Elsewhere the person's choice stays.
    navigator.setSidebarVisible(false);
    navigator.open(AppTool::library);
    EXPECT_FALSE(navigator.sidebarVisible());
}

TEST(RootNavigator, ToolRequestsDuringTheWelcomeAreDroppedAndSignInShowsHome)
{
    NavigatorFixture shell(false);
    shell.requests->requestTool(AppTool::library);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::home());

    // Sign-in shows home; the request made during the welcome is not carried out.
    shell.navigator->show(RootScreen::destination(AppTool::activity));
    shell.model->setRequiresWelcome(false);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::home());

    // Only the next request is; asking twice for the same destination switches twice.
    shell.requests->requestTool(AppTool::library);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::destination(AppTool::library));
    // Leaves the library in between, so the second, identical request has a visible effect. It
    // would fail if a request counted only when its value changed.
    shell.navigator->open(AppTool::home);
    shell.requests->requestTool(AppTool::library);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::destination(AppTool::library));
    // A request for no destination does nothing.
    shell.navigator->open(AppTool::home);
    shell.requests->requestTool(std::nullopt);
    EXPECT_EQ(shell.navigator->screen(), RootScreen::home());
}

TEST(RootNavigator, ActivationClearsTheBadgeThenReloadsAnOpenFilmOlderThanTwentySeconds)
{
    NavigatorFixture shell;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    // The clock reads the variable by reference, so advancing now moves the time the requests see.
    shell.requests->setClockForTesting([&now] { return now; });
    // Writes to the same list as the badge callback, which is what makes the order of the two
    // testable.
    QObject::connect(shell.requests, &ShellRequests::filmReloadRequested,
        [&shell] { shell.calls.push_back(QStringLiteral("refreshOpenFilm")); });
    shell.requests->setCurrentFilmID(QStringLiteral("film-1"));

    shell.navigator->windowActivated();
    EXPECT_EQ(shell.calls, (std::vector<QString>{QStringLiteral("clearDockBadge"), QStringLiteral("refreshOpenFilm")}));
    now = now.addSecs(19);
    shell.navigator->windowActivated();
    // At 19 seconds only the badge is cleared, adding one entry to the first two.
    EXPECT_EQ(shell.calls.size(), 3U);
    now = now.addSecs(1);
    shell.navigator->windowActivated();
    EXPECT_EQ(shell.calls.back(), QStringLiteral("refreshOpenFilm"));
    // The age runs from the last reload, not the last activation: this one comes 1 second after
    // the previous activation but 20 after the reload, and exactly 20 is enough. Badge and reload
    // bring 3 entries to 5.
    EXPECT_EQ(shell.calls.size(), 5U);
}

TEST(RootNavigator, AnalyticsNames)
{
    // The home destination and the home screen share one name although they are different screens,
    // while the films destination and the film screen are told apart.
    const std::pair<RootScreen, const char *> names[] = {{RootScreen::destination(AppTool::home), "home"},
        {RootScreen::destination(AppTool::image), "image"}, {RootScreen::destination(AppTool::video), "video"},
        {RootScreen::destination(AppTool::music), "music"}, {RootScreen::destination(AppTool::speech), "speech"},
        {RootScreen::destination(AppTool::library), "library"}, {RootScreen::destination(AppTool::films), "films"},
        {RootScreen::destination(AppTool::chat), "chat"}, {RootScreen::destination(AppTool::tools), "tools"},
        {RootScreen::destination(AppTool::storyboards), "storyboards"},
        {RootScreen::destination(AppTool::activity), "activity"}, {RootScreen::home(), "home"},
        {RootScreen::start(), "start"}, {RootScreen::film(), "film"}};
    for (const auto &[screen, name] : names)
        EXPECT_EQ(analyticsName(screen), QString::fromLatin1(name));
    // Screens compare by case, and destinations by destination.
    EXPECT_FALSE(RootScreen::destination(AppTool::home) == RootScreen::home());
    // The tool counts only for a destination; next to the home case it is ignored, so chat makes
    // no difference here.
    EXPECT_EQ((RootScreen{RootScreen::Case::home, AppTool::chat}), RootScreen::home());
}
