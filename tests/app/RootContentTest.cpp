// The main window's content offscreen: the detail of each screen and its window title, the sidebar's create tools
// section and its highlight, the banners over the content (language notice, ready banner on a test clock, spend
// notice), the sheets with their views, the hand-over of a brief and opening a film by id against scripted story-chat
// replies.
#include "Tessary/library/ui/LibraryScreen.h"
#include "tests/support/UiScreenshot.h"
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/settings/ActivityView.h"

#include <string_view>
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/films/RenameFilmSheet.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/generation/runs/GenerationSettingsView.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include "Tessary/create/home/HomeView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/tools/catalogue/AllToolsView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace tessary;
using namespace tessary::test;

namespace {

// A signed-in model with the features the content reads, on manual time, and a root view over it.
struct ContentShell : StoryboardFixture {
    // Everything the root view reads is attached before the view itself is made, and recordUsage
    // is filled in before actions is handed to it. A feature attached further down would not exist
    // yet while the view is being built.
    ContentShell()
        : StoryboardFixture(storyboardConfiguration(), true)
    {
        DockBadge::attach(*model);
        WorkspaceToolHub::attach(*model);
        runs = GenerationRuns::attach(*model);
        credits = Credits::attach(*model);
        lists = StoryChatLists::attach(*model);
        directors = DirectorChanges::attach(*model);
        requests = ShellRequests::attach(*model);
        model->setRequiresWelcome(false);
        model->setShowsFirstFilmIntro(false);
        // Usage events are kept in the order they arrive, name first and properties second, so
        // tests can search them by name or compare their number before and after a step.
        actions.recordUsage = [this](const QString &event, const QVariantMap &properties) {
            events.emplace_back(event, properties);
        };
        root = std::make_unique<RootView>(model.get(), actions);
    }

    // The workspace's tools connected, with the account signed in (or not: then it has no scope).
    void connectAccount(bool signedIn = true)
    {
        // The names are bare pointers, so the text behind them must stay alive elsewhere. The five
        // literals do so by themselves; the names made at run time need an owner.
        std::vector<const char *> names{"list_films", "read_scenes", "film_status", "storychat_list_threads",
            "storychat_ensure_thread"};
        // The Latin-1 bytes are stored in the toolNames member, and the pointer is taken from the
        // stored element. A std::list does not move its elements as it grows, and a local
        // QByteArray here would be gone before the pointer was used.
        for (const QString &name : WorkspaceToolHub::toolNames())
            names.push_back(toolNames.emplace_back(name.toLatin1()).constData());
        connect(workspaceProvider(), names);
        // The service's thread tool takes a purpose.
        std::vector<MCPTool> tools;
        // The ensure tool is left out of this loop because it is added below with an input schema;
        // otherwise it would be listed twice, once without its purpose.
        for (const char *name : names) {
            if (QLatin1String(name) != QLatin1String("storychat_ensure_thread"))
                tools.push_back(tool(name));
        }
        tools.push_back(tool("storychat_ensure_thread",
            JSONValue::object({{"type", "object"},
                {"properties", JSONValue::object({{"storyboard_id", JSONValue::object({})},
                                   {"purpose", JSONValue::object({})}})}})));
        // This comes after connect(), so the list that carries the schema is the last one written.
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
        // Stopping here leaves the tools connected but stores neither a profile nor a credential.
        // That is the state in which film opening has to make no calls.
        if (!signedIn)
            return;
        ConnectedAccountProfile profile;
        profile.providerID = workspaceProvider();
        profile.accountID = QStringLiteral("acct-1");
        model->library().setConnectedAccount(workspaceProvider(), profile);
        // Signing in has two halves, the account profile in the library and the credential in the
        // keychain. A test that signs out has to take back both, using the same provider account
        // key.
        MCPStoredCredential credential;
        credential.secret = QStringLiteral("key-1");
        model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(workspaceProvider()));
    }

    // Builds the JSON reply of the thread list from pairs of thread id and project id, in that
    // order. For example {{"t1", "p1"}} gives {"threads": [{"thread_id": "t1", "storyboard_id":
    // "p1"}]}, and no pairs give an empty array. The ids go in unescaped, so they must not contain
    // quotes.
    static QString threadList(const std::vector<std::pair<const char *, const char *>> &films)
    {
        QStringList entries;
        for (const auto &[thread, project] : films)
            entries << QStringLiteral(R"({"thread_id": "%1", "storyboard_id": "%2"})").arg(thread, project);
        return QStringLiteral(R"({"threads": [%1]})").arg(entries.join(u','));
    }

    // Scripts what the next reads of the film list return. The text is built now and captured by
    // value, so the caller's list may go away, and a later call replaces the reply, even from
    // inside another tool's handler.
    void replyFilms(const std::vector<std::pair<const char *, const char *>> &films)
    {
        server.handlers[QStringLiteral("storychat_list_threads")] = [reply = threadList(films)](const auto &) {
            return textResult(reply);
        };
    }

    // Counts the calls of one tool over the whole life of the shell. The read made by loadFilms is
    // included, so a test that loads first and expects one more read compares with 2.
    int sent(const char *tool) const
    {
        return int(std::count_if(server.calls.begin(), server.calls.end(),
            [&](const StoryboardToolCall &call) { return call.name == QLatin1String(tool); }));
    }

    // Publishes a request to show a project, as other parts of the app do through ShellRequests.
    // The root view reacts to the change; nothing here calls it directly.
    void request(ProjectView view, const char *projectID, ProjectOrigin origin) const
    {
        ProjectViewRequest made;
        made.view = view;
        made.project.id = QString::fromLatin1(projectID);
        made.project.origin = origin;
        requests->setProjectViewRequest(made);
    }

    // Films whose thread and project ids are given in pairs, as the signed-in account's film list.
    void loadFilms(const std::vector<std::pair<const char *, const char *>> &films)
    {
        // The account and the reply must both be in place before the load, which needs a signed-in
        // scope and something to read. Tests look at the list as soon as this returns.
        connectAccount();
        replyFilms(films);
        run(lists->loadStoryChatFilms(false));
    }

    // Makes an image piece with a fresh id, so two pieces with the same title are still different
    // ones. The prompt repeats the title, which lets a test find the piece by its prompt in a
    // banner.
    GeneratedAsset asset(const char *title) const
    {
        GeneratedAsset made;
        made.id = QUuid::createUuid();
        made.title = QString::fromLatin1(title);
        made.prompt = made.title;
        made.kind = MediaKind::image;
        return made;
    }

    // Lets woken waits run on.
    void settle() const
    {
        // One pass may wake work that posts further events, so several passes are made. Their
        // number is fixed, so this cannot hang, and it does not move the manual clock: waits on
        // the sleeper end only through advance().
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Finds the text label by the banner's own object name with ".text" added, so one helper
    // serves the different banners. No banner gives a null string, which a comparison with the
    // expected text then reports.
    QString bannerText(QWidget *banner) const
    {
        return banner ? banner->findChild<QLabel *>(banner->objectName() + QStringLiteral(".text"))->text() : QString();
    }

    GenerationRuns *runs = nullptr;
    Credits *credits = nullptr;
    StoryChatLists *lists = nullptr;
    DirectorChanges *directors = nullptr;
    ShellRequests *requests = nullptr;
    RootActions actions;
    // Filled by the recordUsage callback. It is declared before root, so it is destroyed after it
    // and the callback has a live vector for as long as the view exists.
    std::vector<std::pair<QString, QVariantMap>> events;
    std::unique_ptr<RootView> root;
    // Owns the bytes behind the tool name pointers made in connectAccount. Calling that method
    // again only appends, so earlier pointers stay valid.
    std::list<QByteArray> toolNames;
};

// A piece of work still running, with its own id. The storyboard flag decides whether it has a
// target, which is what separates storyboard work from work counted on the create rows.
PendingGeneration pendingOf(CreationKind kind, bool forStoryboard)
{
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.kind = kind;
    // An empty target is enough: what matters is that the optional holds a value, not what is in
    // it.
    if (forStoryboard)
        pending.storyboardTarget = StoryboardAttachmentTarget{};
    return pending;
}

// The view of type View in an open sheet of the root; none when no such sheet is open.
template<typename View>
View *openSheetView(const RootView &root)
{
    // A binding exists whether or not its sheet is open, so sheet() may be null and is tested
    // before its view is asked for. Only the root's own bindings are searched; a sheet opened from
    // inside another sheet is not found this way.
    for (SheetBinding *binding : root.sheets()) {
        if (View *view = binding->sheet() ? qobject_cast<View *>(binding->sheet()->view()) : nullptr)
            return view;
    }
    return nullptr;
}

// Looks for an exact match with the text shown and returns the first, or null when there is none,
// so callers assert before clicking.
QPushButton *buttonTitled(const QWidget &view, const char *title)
{
    for (QPushButton *button : view.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String(title))
            return button;
    }
    return nullptr;
}

// The rows' texts from top to bottom, so one comparison checks both which rows are there and their
// order.
QStringList rowTitles(const CreateToolsSection &section)
{
    QStringList titles;
    for (const SidePanelRow *row : section.rows())
        titles << row->text();
    return titles;
}

} // namespace

// One root view walks through all the cases in turn, so each screen is also checked as the
// replacement of the one before it, with the window title changing along.
TEST(RootContent, EachScreenShowsItsViewAndTitle)
{
    ContentShell shell;
    RootView &root = *shell.root;
    struct Case {
        std::function<void(RootNavigator &)> go;
        const char *detail;
        const char *placeholderTitle;
        const char *windowTitle;
    };
    const Case cases[] = {
        // Home has landed: its screen.
        {[](RootNavigator &n) { n.open(AppTool::home); }, "home", nullptr, "Home"},
        // The creation pages show their making controls.
        {[](RootNavigator &n) { n.open(AppTool::video); }, "video", nullptr, "Video"},
        // The directors home has landed: the films destination shows it.
        {[](RootNavigator &n) { n.startNewFilm(); }, "films", nullptr, "Films"},
        {[](RootNavigator &n) { n.open(AppTool::library); }, "library", nullptr, "My work"},
        // The chat destination, the storyboard workspace and All tools have landed: their screens, not placeholders.
        {[](RootNavigator &n) { n.open(AppTool::chat); }, "chat", nullptr, "Chat"},
        {[](RootNavigator &n) { n.open(AppTool::tools); }, "tools", nullptr, "All tools"},
        {[](RootNavigator &n) { n.open(AppTool::storyboards); }, "storyboards", nullptr, "Storyboard"},
        // So has the activity page.
        {[](RootNavigator &n) { n.open(AppTool::activity); }, "activity", nullptr, "Activity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        c.go(root.navigator());
        EXPECT_EQ(root.detailID(), QString::fromLatin1(c.detail));
        // The directors home sits somewhere inside the films detail, so it is searched for among
        // the children. Most other screens are the detail widget itself and are checked with a
        // cast.
        if (!c.placeholderTitle && root.detailID() == u"films") {
            EXPECT_NE(root.detail()->findChild<DirectorsHomeView *>(), nullptr);
        } else if (!c.placeholderTitle && c.detail == std::string_view("chat")) {
            EXPECT_NE(qobject_cast<GeneralChat::ChatHome *>(root.detail()), nullptr);
        } else if (!c.placeholderTitle && root.detailID() == QStringLiteral("video")) {
            // The controls are shared by the creation pages, so finding them is not enough; their
            // page has to be the video one.
            const auto *controls = root.detail()->findChild<CreateControls *>();
            ASSERT_NE(controls, nullptr);
            EXPECT_EQ(controls->page(), CreationKind::video);
        } else if (!c.placeholderTitle && root.detailID() == QStringLiteral("home")) {
            EXPECT_NE(qobject_cast<HomeView *>(root.detail()), nullptr);
        } else if (!c.placeholderTitle && root.detailID() == QStringLiteral("library")) {
            EXPECT_NE(qobject_cast<LibraryScreen *>(root.detail()), nullptr);
        } else if (!c.placeholderTitle && root.detailID() == QStringLiteral("activity")) {
            EXPECT_NE(qobject_cast<ActivityView *>(root.detail()), nullptr);
        } else if (!c.placeholderTitle) {
            EXPECT_TRUE(qobject_cast<StoryboardWorkspaceView *>(root.detail())
                || qobject_cast<AllToolsView *>(root.detail()));
        } else {
            auto *view = qobject_cast<PlaceUnavailableView *>(root.detail());
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->title(), QString::fromLatin1(c.placeholderTitle));
        }
        EXPECT_EQ(root.windowTitle(), QString::fromLatin1(c.windowTitle));
        // The minimum width is held by the widget around the detail, so it has to survive the
        // exchange of one screen for another.
        EXPECT_EQ(root.detail()->parentWidget()->minimumWidth(), RootView::kDetailMinimumWidth);
    }
    // The empty library's tiles go to their destinations.
    root.navigator().open(AppTool::library);
    // The detail is fetched again because navigation replaces it; a pointer kept from the loop
    // above would belong to an earlier screen.
    auto *library = qobject_cast<LibraryScreen *>(root.detail());
    ASSERT_NE(library, nullptr);
    auto *tile = library->findChild<QAbstractButton *>(QStringLiteral("library.empty.suggestion.video"));
    ASSERT_NE(tile, nullptr);
    for (const char *other : {"image", "music", "films"})
        EXPECT_NE(library->findChild<QAbstractButton *>(QStringLiteral("library.empty.suggestion.") + QLatin1String(other)), nullptr);
    // Each tile stands on the first poster of its destination's showcase section.
    for (const char *section : {"image", "video", "music", "films"}) {
        QString expected;
        // Walks the section in showcase order and stops at the first item that has a poster,
        // passing over those without. A section with no poster leaves the expected text empty, and
        // the tile's property must then be empty too.
        for (const ShowcaseItem &item : showcaseItems(shell.model->configuration().revision, shell.model->configuration().ui,
                 QString::fromLatin1(section), AppLanguage::current())) {
            if (item.poster) {
                expected = item.poster->toString();
                break;
            }
        }
        const auto *each = library->findChild<QAbstractButton *>(QStringLiteral("library.empty.suggestion.") + QLatin1String(section));
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(each->property("posterURL").toString(), expected) << section;
        // Two empty strings would compare equal, so at least one section has to have a real poster
        // for the comparison above to prove anything.
        if (QLatin1String(section) == QLatin1String("video"))
            EXPECT_FALSE(expected.isEmpty()) << "the built-in showcase has clips with posters";
    }
    test::saveUiScreenshot(*library, QStringLiteral("LibraryScreen-empty"));
    tile->click();
    // The wait runs the event loop for up to two seconds, so the test does not depend on the click
    // opening the page before it returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.detailID() == QStringLiteral("video"); }, 2000));
    // On the start screen the title follows the home mode, not the screen: the film mode reads
    // Films, and the speech kind is shown as Voice. The function is called directly, without a
    // root view.
    EXPECT_EQ(rootWindowTitle(RootScreen::start(), HomeMode::film(), nullptr), QStringLiteral("Films"));
    EXPECT_EQ(rootWindowTitle(RootScreen::start(), HomeMode::making(CreationKind::speech), nullptr), QStringLiteral("Voice"));
}

// Starts on another screen, so that showing the window alone must not set the mark; only the later
// move to home may.
TEST(RootContent, TheHomeScreenMarksItsFirstFrameWhenItComesOnScreen)
{
    // The order of these declarations matters. Locals are destroyed in reverse, so the shell and
    // its views go first, then the guard takes the pointer back, and only then do the marks go. No
    // view can write to marks that are already gone.
    PerfSignposts::Marks marks;
    PerfSignposts::setMarksForTesting(&marks);
    const auto restore = qScopeGuard([] { PerfSignposts::setMarksForTesting(nullptr); });
    ContentShell shell;
    RootView &root = *shell.root;
    root.navigator().open(AppTool::video);
    root.show();
    shell.settle();
    EXPECT_FALSE(marks.homeFirstFrameSeen());
    root.navigator().open(AppTool::home);
    shell.settle();
    EXPECT_TRUE(marks.homeFirstFrameSeen());
}

// Follows the highlight through navigation in both directions: the screen sets the selected row,
// and clicking a row changes the screen.
TEST(RootContent, SidebarHighlightsTheScreensDestination)
{
    ContentShell shell;
    RootNavigator &navigator = shell.root->navigator();
    auto *section = shell.root->sidebar()->findChild<CreateToolsSection *>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->selected(), AppTool::home);
    EXPECT_TRUE(section->row(AppTool::home)->isSelected());

    navigator.open(AppTool::image);
    EXPECT_EQ(section->selected(), AppTool::image);
    EXPECT_FALSE(section->row(AppTool::home)->isSelected());
    navigator.startNewFilm();
    EXPECT_EQ(section->selected(), std::nullopt);
    navigator.open(AppTool::library);
    EXPECT_EQ(section->selected(), AppTool::library);
    navigator.show(RootScreen::film());
    EXPECT_EQ(section->selected(), std::nullopt);
    // Reads the rows themselves as well as selected(), since a row left highlighted would not show
    // in the section's own value.
    for (const SidePanelRow *row : section->rows())
        EXPECT_FALSE(row->isSelected()) << row->text().toStdString();

    // A row opens its destination; the Studio's row asks for the Studio.
    section->row(AppTool::tools)->click();
    EXPECT_EQ(shell.root->detailID(), QStringLiteral("tools"));
    // The Studio's row sits among the rows but does not lead to a detail screen. It switches the
    // whole face of the root view, so the face is checked here and not the detail id.
    section->studioRow()->click();
    EXPECT_EQ(shell.root->face(), RootView::Face::studio);
}

// Runs on the manual clock. The first notice is up for 5 s when the second replaces it; 8 s later
// the first one's 12 s have passed (5 + 8 = 13) but the second has had only 8. Another 4 s bring
// the second to 12, and it goes.
TEST(RootContent, ReadyBannerKeepsTwelveSecondsPerAsset)
{
    ContentShell shell;
    RootView &root = *shell.root;
    const GeneratedAsset first = shell.asset("Harbour at dusk");
    const GeneratedAsset second = shell.asset("Rain on glass");

    // The running work's own banner, with the asset's prompt under its title.
    const auto banner = [&root] { return qobject_cast<ReadyBanner *>(root.readyBanner()); };
    // Joins the text of all the labels in the banner, so the prompt is found without knowing which
    // label carries it. Without a banner the result is empty.
    const auto bannerPrompt = [&] {
        const QList<QLabel *> labels = banner() ? banner()->findChildren<QLabel *>() : QList<QLabel *>();
        QStringList texts;
        for (const QLabel *label : labels)
            texts << label->text();
        return texts.join(u'|');
    };
    shell.runs->setReadyNotice(first);
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(banner()->title(), QStringLiteral("Image ready"));
    EXPECT_TRUE(bannerPrompt().contains(QStringLiteral("Harbour at dusk")));
    shell.sleeper->advance(5s);
    shell.settle();

    // The second replaces the first and its time starts again; the first wait never clears it.
    shell.runs->setReadyNotice(second);
    shell.settle();
    EXPECT_TRUE(bannerPrompt().contains(QStringLiteral("Rain on glass")));
    // Exactly one wait may be left. Two would mean that the replaced notice's wait still runs and
    // could clear the new notice early.
    EXPECT_EQ(shell.sleeper->pendingCount(), 1);
    shell.sleeper->advance(8s);
    shell.settle();
    EXPECT_EQ(shell.runs->readyNotice(), second);
    // Shown on the film screen as well.
    root.navigator().show(RootScreen::film());
    EXPECT_NE(root.readyBanner(), nullptr);
    shell.sleeper->advance(4s);
    shell.settle();
    EXPECT_EQ(shell.runs->readyNotice(), std::nullopt);
    EXPECT_EQ(root.readyBanner(), nullptr);

    // Closed early: cleared at once; the ended wait changes nothing.
    shell.runs->setReadyNotice(first);
    ASSERT_NE(banner(), nullptr);
    // Closing has to end the wait as well as clear the notice, hence the check for no pending
    // waits after the events have run.
    banner()->closeButton()->click();
    shell.settle();
    EXPECT_EQ(shell.runs->readyNotice(), std::nullopt);
    EXPECT_EQ(shell.sleeper->pendingCount(), 0);
    EXPECT_EQ(root.readyBanner(), nullptr);

    // Opening it shows the asset in the viewer and takes the notice down.
    shell.runs->setReadyNotice(second);
    ASSERT_NE(banner(), nullptr);
    // Opening hands the asset on: the notice is cleared, and the same piece becomes the notified
    // asset, which the viewer's sheet follows.
    banner()->openButton()->click();
    EXPECT_EQ(shell.runs->readyNotice(), std::nullopt);
    EXPECT_EQ(root.notifiedAsset(), second);
}

// Both banners mirror state held elsewhere, a flag on the connections and a notice on the credits.
// Their close buttons must change that state; a banner that only hid itself would leave the flag
// or the notice behind.
TEST(RootContent, LanguageAndSpendNoticesCloseThemselves)
{
    ContentShell shell;
    RootView &root = *shell.root;
    EXPECT_EQ(root.languageBanner(), nullptr);
    shell.features.connections->setLanguageRestartNeeded(true);
    ASSERT_NE(root.languageBanner(), nullptr);
    EXPECT_EQ(shell.bannerText(root.languageBanner()), QStringLiteral("Restart Vemaris to finish switching the language."));
    auto *close = root.languageBanner()->findChild<QAbstractButton *>(QStringLiteral("languageBanner.close"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    close->click();
    EXPECT_FALSE(shell.features.connections->languageRestartNeeded());
    EXPECT_EQ(root.languageBanner(), nullptr);

    shell.credits->postSpendNotice(SpendKind::image, 4);
    ASSERT_NE(root.spendBanner(), nullptr);
    // Compared with the text the credits hold, so this test checks that the banner passes it on
    // and does not depend on its wording.
    EXPECT_EQ(shell.bannerText(root.spendBanner()), shell.credits->spendNotice()->text);
    root.spendBanner()->findChild<QAbstractButton *>(QStringLiteral("spendBanner.close"))->click();
    EXPECT_EQ(shell.credits->spendNotice(), std::nullopt);
    EXPECT_EQ(root.spendBanner(), nullptr);
}

// A brief moves from the director changes to the root view, which keeps it until briefConsumed()
// is called. The request is emptied on the way, so the same brief cannot be taken twice.
TEST(RootContent, BriefRequestOpensTheFilmWorkspace)
{
    ContentShell shell;
    RootView &root = *shell.root;
    // An earlier film is set on purpose: a brief starts a new film, so the old id has to be gone
    // afterwards.
    shell.requests->setCurrentFilmID(QStringLiteral("t-old"));
    StoryChatBrief brief;
    brief.draft.idea = QStringLiteral("A lighthouse keeper's last night");
    shell.directors->setBriefRequest(brief);
    EXPECT_EQ(root.navigator().screen(), RootScreen::film());
    ASSERT_TRUE(root.storyChatBrief());
    EXPECT_EQ(root.storyChatBrief()->id, brief.id);
    EXPECT_EQ(shell.directors->briefRequest(), std::nullopt);
    EXPECT_EQ(shell.requests->currentFilmID(), std::nullopt);
    root.briefConsumed();
    EXPECT_EQ(root.storyChatBrief(), std::nullopt);

    // On the film screen the workspace shows already: a request is left for it.
    StoryChatBrief later;
    // The root takes a brief only while it is moving to the film screen. Here it is there already,
    // so its own brief stays empty and the request stays where it was.
    shell.directors->setBriefRequest(later);
    EXPECT_EQ(root.storyChatBrief(), std::nullopt);
    EXPECT_TRUE(shell.directors->briefRequest());
}

// The id "p2" is ambiguous by design: it is the project of the first film and the thread of the
// second. Going film by film, the first matches on its project, so the result is "t1". Trying all
// thread ids first would give "p2".
TEST(RootContent, OpenFilmByIdTriesProjectThenThreadPerFilm)
{
    ContentShell shell;
    shell.loadFilms({{"t1", "p2"}, {"p2", "p9"}, {"t3", "p3"}});
    ASSERT_EQ(shell.lists->storyChatFilms().size(), 3u);
    RootView &root = *shell.root;

    // An id that no film has must change nothing, neither the screen nor the current film.
    root.openFilm(QStringLiteral("nothing"));
    EXPECT_EQ(root.navigator().screen(), RootScreen::home());
    EXPECT_EQ(shell.requests->currentFilmID(), std::nullopt);

    // The first film matches by its project id before the second is tried by its thread id.
    root.openFilm(QStringLiteral("p2"));
    EXPECT_EQ(root.navigator().screen(), RootScreen::film());
    // Whichever id was used to find the film, the current film is recorded by its thread id.
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("t1"));
    root.openFilm(QStringLiteral("t3"));
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("t3"));
}

// Checks the rows for a given set of creation kinds, then the running counts, the tooltips and the
// compact form. The section stands on its own here, outside the root view's sidebar.
TEST(CreateToolsSection, RowsFollowTheEnabledKindsAndRunningWork)
{
    // The kinds are given as video, image but come out as image, video: the section has its own
    // order, with the four fixed destinations in front.
    EXPECT_EQ(createToolsDestinations({CreationKind::video, CreationKind::image}),
        (std::vector<AppTool>{AppTool::home, AppTool::films, AppTool::storyboards, AppTool::chat, AppTool::image,
            AppTool::video}));

    ContentShell shell;
    TessaryRemoteConfiguration configuration = storyboardConfiguration();
    configuration.ui.enabledCreationKinds = {CreationKind::image, CreationKind::video};
    // Set before the section is built, so the first set of rows already follows these two kinds.
    shell.model->setConfiguration(configuration);
    CreateToolsSection section(shell.model.get(), {}, nullptr);
    // My work, All tools and Studio are added by the section itself; createToolsDestinations does
    // not return them.
    EXPECT_EQ(rowTitles(section), (QStringList{"Home", "Film", "Storyboard", "Chat", "Image", "Video", "My work",
                                      "All tools", "Studio"}));

    // Of the three image generations one has a storyboard target, so the image row counts 2. The
    // only video one has a target as well, so the video row counts 0 and hides its badge. The work
    // is set after the section exists, so the rows have to follow the change.
    shell.model->savedWork().setPendingGenerations({pendingOf(CreationKind::image, false),
        pendingOf(CreationKind::image, false), pendingOf(CreationKind::image, true), pendingOf(CreationKind::video, true)});
    SidePanelRow *image = section.row(AppTool::image);
    EXPECT_EQ(image->running(), 2);
    EXPECT_FALSE(image->badge()->isHidden());
    EXPECT_EQ(image->badgeCount()->text(), QStringLiteral("2"));
    EXPECT_EQ(image->badge()->toolTip(), QStringLiteral("2 at work"));
    EXPECT_EQ(section.row(AppTool::video)->running(), 0);
    EXPECT_TRUE(section.row(AppTool::video)->badge()->isHidden());
    EXPECT_EQ(section.row(AppTool::home)->running(), 0);

    // Tooltips name the shortcut where there is one.
    EXPECT_EQ(section.row(AppTool::home)->toolTip(), QStringLiteral("Home · Ctrl+1"));
    EXPECT_EQ(section.row(AppTool::tools)->toolTip(), QStringLiteral("All tools"));
    EXPECT_TRUE(section.row(AppTool::tools)->hintLabel()->isHidden());

    // Compact: symbols only, the heading a line.
    EXPECT_FALSE(section.heading()->titleLabel()->isHidden());
    // The image row still has two at work at this point, so its badge must give way to the compact
    // form and not just be hidden for want of a count.
    section.setCompact(true);
    for (const SidePanelRow *row : section.rows()) {
        // The section is never shown in this test, so isVisible() would be false for all its
        // children. isHidden() tells whether a widget was hidden itself.
        EXPECT_TRUE(row->titleLabel()->isHidden());
        EXPECT_TRUE(row->badge()->isHidden());
        EXPECT_TRUE(row->hintLabel()->isHidden());
    }
    EXPECT_TRUE(section.heading()->isCompact());
    EXPECT_FALSE(section.heading()->line()->parentWidget()->isHidden());
    EXPECT_EQ(section.heading()->titleLabel()->text(), QStringLiteral("CREATE"));
}

// The film is in the loaded list already, so its thread is known and no service call is needed.
// The checks follow the request directly, without running the event loop, which proves that it
// opens within the request.
TEST(RootFilmOpening, DirectorRequestForAListedFilmOpensAtOnce)
{
    ContentShell shell;
    shell.loadFilms({{"t1", "p1"}});
    shell.request(ProjectView::director, "p1", ProjectOrigin::storychat);
    // Opened before anything else can happen, so moving on afterwards keeps it opened.
    EXPECT_EQ(shell.root->navigator().screen(), RootScreen::film());
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("t1"));
    // The request is taken down once served, so it does not open the film a second time.
    EXPECT_EQ(shell.requests->projectViewRequest(), std::nullopt);
    // Found by name, since opening the film may record other events around it.
    const auto opened = std::find_if(shell.events.begin(), shell.events.end(),
        [](const auto &event) { return event.first == QLatin1String("film_opened"); });
    ASSERT_NE(opened, shell.events.end());
    EXPECT_EQ(opened->second.value(QStringLiteral("screen")), QStringLiteral("film"));
    EXPECT_EQ(shell.sent("storychat_ensure_thread"), 0);
}

// The project "p5" is not in the loaded list, so the root has to ask for its thread, read the list
// again, and only then open the film found there.
TEST(RootFilmOpening, UnlistedStoryChatFilmGetsItsThreadFirst)
{
    ContentShell shell;
    shell.loadFilms({{"t1", "p1"}});
    // The new film joins the list only when its thread is made. A list read before the ensure call
    // would not contain it.
    shell.server.handlers[QStringLiteral("storychat_ensure_thread")] = [&shell](const StoryboardToolCall &) {
        shell.replyFilms({{"t1", "p1"}, {"t5", "p5"}});
        return textResult(QStringLiteral(R"({"thread_id": "t5"})"));
    };
    shell.request(ProjectView::director, "p5", ProjectOrigin::storychat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.root->navigator().screen() == RootScreen::film(); }, 2000));
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("t5"));
    ASSERT_EQ(shell.sent("storychat_ensure_thread"), 1);
    const auto ensure = std::find_if(shell.server.calls.begin(), shell.server.calls.end(),
        [](const StoryboardToolCall &call) { return call.name == QLatin1String("storychat_ensure_thread"); });
    // The whole object is compared, so an extra argument would fail too. The purpose is a
    // parameter the connected tool declares in its schema.
    EXPECT_EQ(ensure->arguments, (JSONValue::Object{{"storyboard_id", "p5"}, {"purpose", "conversation"}}));
    // One read comes from loadFilms and one from the opening, after the thread was made.
    EXPECT_EQ(shell.sent("storychat_list_threads"), 2);
}

// The change of screen happens inside the service call, so it falls between the request and its
// answer. The film is in the list afterwards and could be opened; leaving the screen is the only
// thing that stops it.
TEST(RootFilmOpening, MovingAwayDuringTheWaitOpensNothing)
{
    ContentShell shell;
    shell.loadFilms({{"t1", "p1"}});
    shell.server.handlers[QStringLiteral("storychat_ensure_thread")] = [&shell](const StoryboardToolCall &) {
        // The person moves on while the thread is made.
        shell.root->navigator().open(AppTool::library);
        shell.replyFilms({{"t5", "p5"}});
        return textResult(QStringLiteral("{}"));
    };
    shell.request(ProjectView::director, "p5", ProjectOrigin::storychat);
    // Waits for the second list read, because before it there is nothing to open and the checks
    // below would pass too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.sent("storychat_list_threads") == 2; }, 2000));
    shell.settle();
    EXPECT_EQ(shell.root->detailID(), QStringLiteral("library"));
    EXPECT_EQ(shell.requests->currentFilmID(), std::nullopt);
}

// The tools are connected, but without an account there is no scope. The call list is checked as a
// whole, so reading the film list would count as a failure too.
TEST(RootFilmOpening, SignedOutMakesNoCallAndOpensNothing)
{
    ContentShell shell;
    shell.connectAccount(false);
    shell.request(ProjectView::director, "p5", ProjectOrigin::storychat);
    shell.settle();
    EXPECT_TRUE(shell.server.calls.empty());
    EXPECT_EQ(shell.root->navigator().screen(), RootScreen::home());
}

// Both requests lead to the same screen for the same project; only the origin differs. It decides
// whether the project is remembered as a film seen as a storyboard.
TEST(RootFilmOpening, StoryboardRequestsMarkTheFilmsShownAsStoryboards)
{
    ContentShell shell;
    // Selecting the project beforehand makes the empty list of loads meaningful: a reload would be
    // the only way to get an entry in it.
    shell.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("p3"));
    // Already selected: no reload, straight to the storyboards screen, marked as a story-chat film's.
    shell.request(ProjectView::storyboard, "p3", ProjectOrigin::storychat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.root->detailID() == QStringLiteral("storyboards"); }, 2000));
    EXPECT_TRUE(shell.loads.empty());
    EXPECT_EQ(shell.projects->storyboardViewOfFilm(), QStringLiteral("p3"));

    // A storyboard project clears the mark.
    shell.root->navigator().open(AppTool::home);
    shell.request(ProjectView::storyboard, "p3", ProjectOrigin::storyboard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.root->detailID() == QStringLiteral("storyboards"); }, 2000));
    EXPECT_EQ(shell.projects->storyboardViewOfFilm(), std::nullopt);
}

// Covers two ways into the app from outside its screens: a scene chosen in the palette and a piece
// opened from a notification.
TEST(RootFilmOpening, PaletteSceneAndNoticedAssets)
{
    ContentShell shell;
    // A scene without an open storyboard: the film screen, no film.
    shell.root->openSceneFromPalette(StoryboardScene{});
    EXPECT_EQ(shell.root->navigator().screen(), RootScreen::film());
    EXPECT_EQ(shell.requests->currentFilmID(), std::nullopt);

    GeneratedAsset clip = shell.asset("Harbour");
    // The helper makes images, so the kind is changed to tell whether the recorded event takes it
    // from the piece.
    clip.kind = MediaKind::video;
    shell.model->library().setAssets({clip});
    // Earlier steps may have recorded events, so the count is taken here and only the difference
    // is tested.
    const std::size_t before = shell.events.size();
    // Two different failures: a text that is no id at all, and a well-formed id that no asset has.
    // Both must open nothing and record nothing.
    for (const QString &unknown : {QStringLiteral("not an id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}) {
        shell.root->openNotifiedAsset(unknown);
        EXPECT_EQ(shell.root->notifiedAsset(), std::nullopt);
    }
    EXPECT_EQ(shell.events.size(), before);
    // The id is passed without braces, the same form as the unknown one above, so the only
    // difference is that the library holds this asset.
    shell.root->openNotifiedAsset(clip.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(shell.root->notifiedAsset(), clip);
    ASSERT_EQ(shell.events.size(), before + 1);
    EXPECT_EQ(shell.events.back().first, QStringLiteral("notification_opened"));
    EXPECT_EQ(shell.events.back().second.value(QStringLiteral("kind")), QStringLiteral("video"));
}

// A known scope is the key itself, whatever the flag says. The flag matters only without a scope,
// where it chooses between "pending" and "none".
TEST(RootAccountWork, KeyTable)
{
    EXPECT_EQ(accountTaskKey(QStringLiteral("abc"), false), QStringLiteral("abc"));
    EXPECT_EQ(accountTaskKey(QStringLiteral("abc"), true), QStringLiteral("abc"));
    EXPECT_EQ(accountTaskKey(std::nullopt, true), QStringLiteral("pending"));
    EXPECT_EQ(accountTaskKey(std::nullopt, false), QStringLiteral("none"));
}

// The root view was built before the account was connected, so nothing is loaded yet. The test
// then follows the account work through the Studio, a sign-in and a sign-out.
TEST(RootAccountWork, LoadsTheAccountsFilmsAndClearsThemOnSignOut)
{
    ContentShell shell;
    EXPECT_EQ(shell.root->filmsLoadedFor(), std::nullopt);
    shell.connectAccount(true);
    shell.replyFilms({{"t1", "p1"}, {"t2", "p2"}});
    // The main layout coming back (after the Studio) loads for the account now signed in.
    shell.requests->requestEditStudio();
    EXPECT_FALSE(shell.root->accountWorkRunning());
    shell.root->navigator().setStudioOpen(false);
    // The scope is dereferenced without a check, which holds because the account was connected as
    // signed in above.
    const QString scope = *WorkspaceToolHub::of(*shell.model)->accountScope();
    EXPECT_EQ(shell.root->currentAccountTaskKey(), scope);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.lists->storyChatFilms().size() == 2; }, 2000));
    EXPECT_EQ(shell.root->filmsLoadedFor(), scope);
    // The only read is the root's own, since this test does not use loadFilms. A second one would
    // mean that the work ran twice for one account.
    const int listReads = shell.sent("storychat_list_threads");
    EXPECT_EQ(listReads, 1);

    // Signed out without a stored credential: the films go, nothing is read.
    shell.requests->setCurrentFilmID(QStringLiteral("t1"));
    // The credential goes before the account, so by the time the account is cleared the key is
    // worked out with neither and comes to "none".
    shell.model->keychain().remove(KeychainStore::providerAccount(shell.workspaceProvider()));
    // Taken before signing out, so that any later call to the service shows up as a difference,
    // whichever tool it uses.
    const std::size_t callsBefore = shell.server.calls.size();
    shell.model->library().setConnectedAccount(shell.workspaceProvider(), std::nullopt);
    EXPECT_EQ(shell.root->currentAccountTaskKey(), QStringLiteral("none"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.lists->storyChatFilms().empty(); }, 2000));
    shell.settle();
    EXPECT_EQ(shell.root->filmsLoadedFor(), std::nullopt);
    EXPECT_EQ(shell.requests->currentFilmID(), std::nullopt);
    EXPECT_EQ(shell.server.calls.size(), callsBefore);
}

// Each sheet is bound to a piece of state. The test goes both ways: setting the state opens the
// sheet, and closing the sheet by any route clears the state.
TEST(RootSheets, SheetsFollowTheirFlags)
{
    ContentShell shell;
    RootView &root = *shell.root;
    root.show();
    // The bindings are all there from the start, before any sheet is open.
    EXPECT_EQ(root.sheets().size(), 7u);

    // The piece's sheet: the viewer, opened by the ready banner's asset on that piece, closed by any close (its
    // Back too), which clears the item; the rail's details open the piece's detail sheet over it.
    root.setNotifiedAsset(shell.asset("Harbour"));
    AssetViewer *viewer = openSheetView<AssetViewer>(root);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->current().has_value());
    EXPECT_EQ(viewer->current()->id, root.notifiedAsset()->id);
    ASSERT_NE(viewer->railButton(QStringLiteral("details")), nullptr);
    viewer->railButton(QStringLiteral("details"))->click();
    AssetDetailView *detail = nullptr;
    // The detail sheet is opened by the viewer and not by one of the root's bindings, so it is
    // looked for among the visible top-level windows. The lambda sets detail by reference, and it
    // is valid once the wait has succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *sheet = qobject_cast<SheetDialog *>(top); sheet && sheet->isVisible())
                if ((detail = qobject_cast<AssetDetailView *>(sheet->view())))
                    return true;
        return false;
    }, 2000));
    EXPECT_EQ(detail->asset().id, viewer->current()->id);
    detail->findChild<QAbstractButton *>(QStringLiteral("asset.detail.close"))->click();
    // The view's window is the dialog that holds it, so rejecting that closes the sheet as a whole
    // without using any of the viewer's own buttons.
    qobject_cast<SheetDialog *>(viewer->window())->reject();
    EXPECT_EQ(root.notifiedAsset(), std::nullopt);
    root.setNotifiedAsset(shell.asset("Harbour"));
    // The earlier viewer belonged to the sheet just closed, so it is looked up again before its
    // Back button is tried.
    viewer = openSheetView<AssetViewer>(root);
    ASSERT_NE(viewer, nullptr);
    viewer->findChild<QAbstractButton *>(QStringLiteral("asset.viewer.back"))->click();
    EXPECT_EQ(root.notifiedAsset(), std::nullopt);

    // A sheet closed from outside its view (Escape, the window manager) lowers its flag too.
    shell.model->setShowingQuote(true);
    QuoteConfirmationView *quote = openSheetView<QuoteConfirmationView>(root);
    ASSERT_NE(quote, nullptr);
    ASSERT_NE(qobject_cast<SheetDialog *>(quote->window()), nullptr);
    qobject_cast<SheetDialog *>(quote->window())->reject();
    EXPECT_FALSE(shell.model->showingQuote());
    EXPECT_EQ(openSheetView<QuoteConfirmationView>(root), nullptr);

    // The pencil of the film switcher renames the open film.
    shell.loadFilms({{"t1", "p1"}});
    root.openFilm(QStringLiteral("t1"));
    ASSERT_NE(root.topBar()->renameButton(), nullptr);
    EXPECT_FALSE(root.topBar()->renameButton()->isHidden());
    root.topBar()->renameButton()->click();
    ASSERT_TRUE(root.renaming());
    EXPECT_EQ(root.renaming()->id, QStringLiteral("t1"));
    // The sheet is the film's: its field holds the film's title; its Cancel closes it and lowers the flag.
    auto *rename = openSheetView<RenameFilmSheet>(root);
    ASSERT_NE(rename, nullptr);
    // The scripted reply has no title, so the field is compared with the title the list gave the
    // film and not with a fixed text.
    EXPECT_EQ(rename->titleField()->text(), shell.lists->storyChatFilms().front().project.title);
    rename->cancelButton()->click();
    EXPECT_EQ(root.renaming(), std::nullopt);
    EXPECT_EQ(openSheetView<RenameFilmSheet>(root), nullptr);
}

// Opens sheets by the routes a person takes and closes them with the views' own buttons, which
// must lower the flags just as rejecting the dialog does.
TEST(RootSheets, LandedSheetsShowTheirViewsAndTheirClosesLowerTheirFlags)
{
    ContentShell shell;
    RootView &root = *shell.root;
    root.show();

    // The account menu's "Generation settings…" opens the settings of the draft; Done closes them.
    for (QAction *action : root.topBar()->accountMenu()->actions()) {
        // The action is found by its object name, which does not change with the language as its
        // text does.
        if (action->objectName() == QLatin1String("account.generationSettings"))
            action->trigger();
    }
    auto *settings = openSheetView<GenerationSettingsView>(root);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    QPushButton *done = buttonTitled(*settings, "Done");
    ASSERT_NE(done, nullptr);
    done->click();
    EXPECT_FALSE(shell.requests->showingGenerationSettings());
    EXPECT_EQ(openSheetView<GenerationSettingsView>(root), nullptr);

    // A quote waiting for confirmation opens the sheet with its price; Cancel stops the run through the runs.
    GenerationQuote quote;
    quote.tool.name = QStringLiteral("generate_video");
    quote.expectedCost = 99;
    quote.message = QStringLiteral("A 5 s clip");
    // The state carries the quote and the flag opens the sheet. The state is set first, so the
    // quote is there when the view is made.
    shell.model->setGenerationState(GenerationState::needsConfirmation(quote));
    shell.model->setShowingQuote(true);
    auto *confirmation = openSheetView<QuoteConfirmationView>(root);
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->content().costAmount, QStringLiteral("99 cr"));
    const QList<QLabel *> labels = confirmation->findChildren<QLabel *>();
    // The content having the price is not enough: a visible label has to show it. isVisible() is
    // usable here because the root view was shown at the start.
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return label->isVisible() && label->text() == QLatin1String("99 cr");
    }));
    // Cancelling does more than close the sheet: the generation returns to idle and the activity
    // text says so. Only the beginning of that text is compared.
    confirmation->cancelButton()->click();
    EXPECT_EQ(shell.model->generationState(), GenerationState::idle());
    EXPECT_TRUE(shell.model->activityText().startsWith(QLatin1String("Stopped waiting."))) << shell.model->activityText().toStdString();
    EXPECT_FALSE(shell.model->showingQuote());
    EXPECT_EQ(openSheetView<QuoteConfirmationView>(root), nullptr);
}

// The list helper gives no titles, so the reply is written out here with one long enough to
// overflow the switcher.
TEST(RootTopBarFilm, LongTitleIsCutWithinTheSwitcher)
{
    ContentShell shell;
    shell.connectAccount();
    const QString title = QStringLiteral("The very long story of a lighthouse keeper who counted every ship that ever "
                                         "passed the northern cape in a winter storm");
    const QString reply = QStringLiteral(R"({"threads": [{"thread_id": "t1", "storyboard_id": "p1", "title": "%1"}]})").arg(title);
    shell.server.handlers[QStringLiteral("storychat_list_threads")] = [reply](const auto &) { return textResult(reply); };
    run(shell.lists->loadStoryChatFilms(false));
    ASSERT_EQ(shell.lists->storyChatFilms().size(), 1u);
    // The size is fixed and the window shown, so the bar gets a real layout before its width is
    // measured.
    shell.root->resize(1440, 900);
    shell.root->show();
    shell.root->openFilm(QStringLiteral("t1"));
    RootTopBar &bar = *shell.root->topBar();
    ASSERT_EQ(bar.currentFilmProject()->title, title);
    // Only the button's text is shortened, ending in the ellipsis character U+2026; the film's own
    // title, checked above, stays whole.
    EXPECT_TRUE(bar.filmTitleButton()->text().endsWith(QChar(0x2026)));
    EXPECT_LE(bar.filmSwitcher()->width(), RootTopBar::kFilmSwitcherMaximumWidth);
    // The long title must not push the pencil out: it has to stay available beside the shortened
    // text.
    EXPECT_FALSE(bar.renameButton()->isHidden());
}
