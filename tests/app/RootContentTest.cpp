// The main window's content offscreen: the detail of each screen and its window title, the sidebar's create tools
// section and its highlight, the banners over the content (language notice, ready banner on a test clock, spend
// notice), the hand-over of a brief and opening a film by id against scripted story-chat replies.
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/PlaceholderView.h"
#include "Tessary/app/RootView.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;
using namespace tessary;
using namespace tessary::test;

namespace {

// A signed-in model with the features the content reads, on manual time, and a root view over it.
struct ContentShell : StoryboardFixture {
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
        root = std::make_unique<RootView>(model.get(), actions);
    }

    // Films whose thread and project ids are given in pairs, as the account's film list.
    void loadFilms(const std::vector<std::pair<const char *, const char *>> &films)
    {
        std::vector<const char *> names{"list_films", "read_scenes", "film_status", "storychat_list_threads"};
        for (const QString &name : WorkspaceToolHub::toolNames())
            names.push_back(toolNames.emplace_back(name.toLatin1()).constData());
        connect(workspaceProvider(), names);
        ConnectedAccountProfile profile;
        profile.providerID = workspaceProvider();
        profile.accountID = QStringLiteral("acct-1");
        model->library().setConnectedAccount(workspaceProvider(), profile);
        MCPStoredCredential credential;
        credential.secret = QStringLiteral("key-1");
        model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(workspaceProvider()));
        QStringList entries;
        for (const auto &[thread, project] : films)
            entries << QStringLiteral(R"({"thread_id": "%1", "storyboard_id": "%2"})").arg(thread, project);
        const QString reply = QStringLiteral(R"({"threads": [%1]})").arg(entries.join(u','));
        server.handlers[QStringLiteral("storychat_list_threads")] = [reply](const auto &) { return textResult(reply); };
        run(lists->loadStoryChatFilms(false));
    }

    GeneratedAsset asset(const char *title) const
    {
        GeneratedAsset made;
        made.id = QUuid::createUuid();
        made.title = QString::fromLatin1(title);
        return made;
    }

    // Lets woken waits run on.
    void settle() const
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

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
    std::unique_ptr<RootView> root;
    std::list<QByteArray> toolNames;
};

PendingGeneration pendingOf(CreationKind kind, bool forStoryboard)
{
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.kind = kind;
    if (forStoryboard)
        pending.storyboardTarget = StoryboardAttachmentTarget{};
    return pending;
}

QStringList rowTitles(const CreateToolsSection &section)
{
    QStringList titles;
    for (const SidePanelRow *row : section.rows())
        titles << row->text();
    return titles;
}

} // namespace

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
        {[](RootNavigator &n) { n.open(AppTool::home); }, "home", "Home", "Home"},
        {[](RootNavigator &n) { n.open(AppTool::video); }, "video", "Video", "Video"},
        {[](RootNavigator &n) { n.startNewFilm(); }, "films", "Film", "Films"},
        {[](RootNavigator &n) { n.open(AppTool::library); }, "library", "My work", "My work"},
        {[](RootNavigator &n) { n.open(AppTool::chat); }, "chat", "Chat", "Chat"},
        {[](RootNavigator &n) { n.open(AppTool::tools); }, "tools", "All tools", "All tools"},
        {[](RootNavigator &n) { n.open(AppTool::storyboards); }, "storyboards", "Storyboard", "Storyboard"},
        {[](RootNavigator &n) { n.open(AppTool::activity); }, "activity", "Activity", "Activity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        c.go(root.navigator());
        EXPECT_EQ(root.detailID(), QString::fromLatin1(c.detail));
        auto *view = qobject_cast<PlaceholderView *>(root.detail());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->title(), QString::fromLatin1(c.placeholderTitle));
        EXPECT_EQ(root.windowTitle(), QString::fromLatin1(c.windowTitle));
        EXPECT_EQ(root.detail()->parentWidget()->minimumWidth(), RootView::kDetailMinimumWidth);
    }
    EXPECT_EQ(rootWindowTitle(RootScreen::start(), HomeMode::film(), nullptr), QStringLiteral("Films"));
    EXPECT_EQ(rootWindowTitle(RootScreen::start(), HomeMode::making(CreationKind::speech), nullptr), QStringLiteral("Voice"));
}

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
    for (const SidePanelRow *row : section->rows())
        EXPECT_FALSE(row->isSelected()) << row->text().toStdString();

    // A row opens its destination; the Studio's row asks for the Studio.
    section->row(AppTool::tools)->click();
    EXPECT_EQ(shell.root->detailID(), QStringLiteral("tools"));
    section->studioRow()->click();
    EXPECT_EQ(shell.root->face(), RootView::Face::studio);
}

TEST(RootContent, ReadyBannerKeepsTwelveSecondsPerAsset)
{
    ContentShell shell;
    RootView &root = *shell.root;
    const GeneratedAsset first = shell.asset("Harbour at dusk");
    const GeneratedAsset second = shell.asset("Rain on glass");

    shell.runs->setReadyNotice(first);
    ASSERT_NE(root.readyBanner(), nullptr);
    EXPECT_TRUE(shell.bannerText(root.readyBanner()).contains(QStringLiteral("Harbour at dusk")));
    shell.sleeper->advance(5s);
    shell.settle();

    // The second replaces the first and its time starts again; the first wait never clears it.
    shell.runs->setReadyNotice(second);
    shell.settle();
    EXPECT_TRUE(shell.bannerText(root.readyBanner()).contains(QStringLiteral("Rain on glass")));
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
    auto *close = root.readyBanner()->findChild<QAbstractButton *>(QStringLiteral("readyBanner.close"));
    ASSERT_NE(close, nullptr);
    close->click();
    shell.settle();
    EXPECT_EQ(shell.runs->readyNotice(), std::nullopt);
    EXPECT_EQ(shell.sleeper->pendingCount(), 0);
    EXPECT_EQ(root.readyBanner(), nullptr);

    // Opening it shows the asset in the viewer and takes the notice down.
    shell.runs->setReadyNotice(second);
    root.readyBanner()->findChild<QAbstractButton *>(QStringLiteral("readyBanner.open"))->click();
    EXPECT_EQ(shell.runs->readyNotice(), std::nullopt);
    EXPECT_EQ(root.notifiedAsset(), second);
}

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
    EXPECT_EQ(shell.bannerText(root.spendBanner()), shell.credits->spendNotice()->text);
    root.spendBanner()->findChild<QAbstractButton *>(QStringLiteral("spendBanner.close"))->click();
    EXPECT_EQ(shell.credits->spendNotice(), std::nullopt);
    EXPECT_EQ(root.spendBanner(), nullptr);
}

TEST(RootContent, BriefRequestOpensTheFilmWorkspace)
{
    ContentShell shell;
    RootView &root = *shell.root;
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
    shell.directors->setBriefRequest(later);
    EXPECT_EQ(root.storyChatBrief(), std::nullopt);
    EXPECT_TRUE(shell.directors->briefRequest());
}

TEST(RootContent, OpenFilmByIdTriesProjectThenThreadPerFilm)
{
    ContentShell shell;
    shell.loadFilms({{"t1", "p2"}, {"p2", "p9"}, {"t3", "p3"}});
    ASSERT_EQ(shell.lists->storyChatFilms().size(), 3u);
    RootView &root = *shell.root;

    root.openFilm(QStringLiteral("nothing"));
    EXPECT_EQ(root.navigator().screen(), RootScreen::home());
    EXPECT_EQ(shell.requests->currentFilmID(), std::nullopt);

    // The first film matches by its project id before the second is tried by its thread id.
    root.openFilm(QStringLiteral("p2"));
    EXPECT_EQ(root.navigator().screen(), RootScreen::film());
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("t1"));
    root.openFilm(QStringLiteral("t3"));
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("t3"));
}

TEST(CreateToolsSection, RowsFollowTheEnabledKindsAndRunningWork)
{
    EXPECT_EQ(createToolsDestinations({CreationKind::video, CreationKind::image}),
        (std::vector<AppTool>{AppTool::home, AppTool::films, AppTool::storyboards, AppTool::chat, AppTool::image,
            AppTool::video}));

    ContentShell shell;
    TessaryRemoteConfiguration configuration = storyboardConfiguration();
    configuration.ui.enabledCreationKinds = {CreationKind::image, CreationKind::video};
    shell.model->setConfiguration(configuration);
    CreateToolsSection section(shell.model.get(), {}, nullptr);
    EXPECT_EQ(rowTitles(section), (QStringList{"Home", "Film", "Storyboard", "Chat", "Image", "Video", "My work",
                                      "All tools", "Studio"}));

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
    section.setCompact(true);
    for (const SidePanelRow *row : section.rows()) {
        EXPECT_TRUE(row->titleLabel()->isHidden());
        EXPECT_TRUE(row->badge()->isHidden());
        EXPECT_TRUE(row->hintLabel()->isHidden());
    }
    EXPECT_TRUE(section.heading()->isCompact());
    EXPECT_FALSE(section.heading()->line()->parentWidget()->isHidden());
    EXPECT_EQ(section.heading()->titleLabel()->text(), QStringLiteral("CREATE"));
}
