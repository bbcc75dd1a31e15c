// The main window's content offscreen: its three faces, the sidebar on the chat screen, the width classes, the
// palette over everything, the first-film intro and the window's activation.
#include "Tessary/app/MainWindow.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/UsageConsentQuestion.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/PalettePanel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include "Tessary/directors/DirectorsHomeView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

struct RootFixture {
    explicit RootFixture(bool opensOnWelcome = false)
        : model(fixture.makeModel())
    {
        ProviderConnections::attach(*model);
        DockBadge::attach(*model);
        StoryboardProjects::attach(*model);
        requests = ShellRequests::attach(*model);
        model->setRequiresWelcome(opensOnWelcome);
        model->setShowsFirstFilmIntro(false);
        actions.recordUsage = [this](const QString &event, const QVariantMap &properties) {
            analytics.record(event, properties);
        };
        actions.usageConsentPending = [this] { return analytics.consentPending(); };
        actions.setUsageConsent = [this](bool share) { analytics.setConsent(share); };
        window = std::make_unique<MainWindow>(model.get(), &actions);
    }
    RootView &root() const { return window->root(); }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    ShellRequests *requests = nullptr;
    RecordingAnalyticsQueue analytics;
    RootActions actions;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(RootView, FacesFollowTheWelcomeAndTheStudio)
{
    RootFixture shell;
    RootView &root = shell.root();
    EXPECT_EQ(root.face(), RootView::Face::main);
    EXPECT_EQ(root.minimumSize(), QSize(678, 560));
    EXPECT_EQ(root.topStrip()->height(), 52);

    shell.model->setRequiresWelcome(true);
    EXPECT_EQ(root.face(), RootView::Face::welcome);
    EXPECT_NE(root.findChild<WelcomeSignInView *>(QStringLiteral("WelcomeSignInView")), nullptr);
    shell.model->setRequiresWelcome(false);
    EXPECT_EQ(root.findChild<WelcomeSignInView *>(), nullptr);
    EXPECT_EQ(root.face(), RootView::Face::main);

    // The Studio fills the window from its open request until its leave action, welcome or not.
    shell.requests->requestEditStudio();
    EXPECT_EQ(root.face(), RootView::Face::studio);
    shell.model->setRequiresWelcome(true);
    EXPECT_EQ(root.face(), RootView::Face::studio);
    root.navigator().setStudioOpen(false);
    EXPECT_EQ(root.face(), RootView::Face::welcome);
}

// Whether the root's main layout was built when its window first painted.
class FirstPaintLook final : public QObject {
public:
    explicit FirstPaintLook(RootView &root)
        : m_root(root)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            mainLayoutAtPaint = m_root.mainLayoutBuilt();
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
    bool mainLayoutAtPaint = false;

private:
    RootView &m_root;
};

TEST(RootView, AWindowOpeningOnTheWelcomeBuildsTheMainLayoutAfterItsFirstPaintOrWhenNeededSooner)
{
    // After the first paint, on a later turn, showing the screen a window opened on the main layout shows.
    {
        RootFixture shell(true);
        RootView &root = shell.root();
        EXPECT_EQ(root.face(), RootView::Face::welcome);
        EXPECT_FALSE(root.mainLayoutBuilt());
        FirstPaintLook look(root);
        shell.window->installEventFilter(&look);
        shell.window->show();
        ASSERT_TRUE(waitUntil([&] { return root.mainLayoutBuilt(); }));
        EXPECT_TRUE(look.painted);
        EXPECT_FALSE(look.mainLayoutAtPaint);
        EXPECT_EQ(root.face(), RootView::Face::welcome);
        EXPECT_EQ(root.detailID(), RootFixture().root().detailID());
        EXPECT_NE(root.detail(), nullptr);
        EXPECT_FALSE(root.screenArea()->isVisible());
        shell.model->setRequiresWelcome(false);
        EXPECT_EQ(root.face(), RootView::Face::main);
        EXPECT_TRUE(root.sidebar()->isVisible());
    }
    // Leaving the welcome before any paint builds it at once, with the sidebar the navigator asked for.
    {
        RootFixture shell(true);
        RootView &root = shell.root();
        root.navigator().setSidebarVisible(false);
        shell.model->setRequiresWelcome(false);
        EXPECT_TRUE(root.mainLayoutBuilt());
        EXPECT_EQ(root.face(), RootView::Face::main);
        shell.window->show();
        EXPECT_FALSE(root.sidebar()->isVisible());
        EXPECT_TRUE(root.topStrip()->isVisible());
    }
    // So does asking for one of its parts, and a screen chosen before that is the one it shows.
    {
        RootFixture shell(true);
        RootView &root = shell.root();
        root.navigator().open(AppTool::films);
        EXPECT_FALSE(root.mainLayoutBuilt());
        EXPECT_EQ(root.detailID(), QStringLiteral("films"));
        EXPECT_TRUE(root.mainLayoutBuilt());
        EXPECT_NE(root.detail()->findChild<DirectorsHomeView *>(), nullptr);
    }
}

TEST(RootView, ScreensComeFromTheCatalogueAndChatHidesTheSidebar)
{
    RootFixture shell;
    RootView &root = shell.root();
    shell.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));
    EXPECT_EQ(root.detailID(), QStringLiteral("home"));

    // The film destination is the start screen in film mode: the "Film" start.
    shell.requests->requestTool(AppTool::films);
    EXPECT_EQ(root.detailID(), QStringLiteral("films"));
    EXPECT_NE(root.detail()->findChild<DirectorsHomeView *>(), nullptr);
    root.navigator().show(RootScreen::film());
    EXPECT_EQ(root.detailID(), QStringLiteral("film"));
    EXPECT_FALSE(root.sidebar()->isVisible());

    // Chat hides the sidebar; leaving it shows it again, even when it was hidden before.
    root.navigator().open(AppTool::library);
    EXPECT_TRUE(root.sidebar()->isVisible());
    root.navigator().setSidebarVisible(false);
    EXPECT_FALSE(root.sidebar()->isVisible());
    root.navigator().open(AppTool::chat);
    EXPECT_FALSE(root.sidebar()->isVisible());
    root.navigator().open(AppTool::tools);
    EXPECT_TRUE(root.sidebar()->isVisible());
    EXPECT_EQ(shell.analytics.events.back().second.value(QStringLiteral("screen")), QStringLiteral("tools"));
}

TEST(RootView, WidthClassesOfTheScreenArea)
{
    RootFixture shell;
    RootView &root = shell.root();
    shell.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));
    WindowMetrics &metrics = root.metrics();
    EXPECT_EQ(WindowMetrics::of(root.detail()), &metrics);
    EXPECT_EQ(WindowMetrics::of(root.screenArea()), &metrics);

    // The window's screen area sets the classes as the window is resized.
    shell.window->resize(1440, 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.screenArea()->width() == 1440; }, 1000));
    EXPECT_FALSE(metrics.railCompact());
    EXPECT_FALSE(metrics.windowNarrow());
    shell.window->resize(1100, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.screenArea()->width() == 1100; }, 1000));
    EXPECT_FALSE(metrics.railCompact());
    EXPECT_TRUE(metrics.windowNarrow());
}

TEST(RootView, PaletteLiesOverTheWindowAndFollowsTheNavigator)
{
    RootFixture shell;
    RootView &root = shell.root();
    shell.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));

    shell.requests->post(AppCommand::commandPalette);
    PalettePanel &panel = root.palettePanel();
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(panel.geometry(), root.rect());
    ASSERT_NE(panel.palette(), nullptr);
    EXPECT_EQ(panel.palette()->y(), 72);

    QTest::mouseClick(panel.backdrop(), Qt::LeftButton, {}, QPoint(5, panel.height() - 5));
    EXPECT_FALSE(panel.isShown());
    EXPECT_FALSE(root.navigator().paletteShown());
}

TEST(RootView, FirstFilmIntroShowsOnlyWithoutTheWelcome)
{
    RootFixture shell;
    RootView &root = shell.root();
    shell.model->setRequiresWelcome(true);
    shell.model->setShowsFirstFilmIntro(true);
    EXPECT_EQ(root.firstFilmIntro(), nullptr);
    shell.model->setRequiresWelcome(false);
    ASSERT_NE(root.firstFilmIntro(), nullptr);
    // Skip shows the invitation; "Not now" closes the introduction.
    auto *skip = root.firstFilmIntro()->findChild<QAbstractButton *>(QStringLiteral("firstFilmIntro.skip"));
    auto *notNow = root.firstFilmIntro()->findChild<QAbstractButton *>(QStringLiteral("firstFilmIntro.notNow"));
    ASSERT_NE(skip, nullptr);
    ASSERT_NE(notNow, nullptr);
    skip->click();
    EXPECT_TRUE(notNow->isVisibleTo(root.firstFilmIntro()));
    notNow->click();
    EXPECT_FALSE(shell.model->showsFirstFilmIntro());
    EXPECT_EQ(root.firstFilmIntro(), nullptr);
}

TEST(RootView, AFirstSignInAsksOneThingAtATimeOverAnOpaqueIntroCard)
{
    RootFixture shell;
    RootView &root = shell.root();
    UsageConsentQuestion &question = root.consentQuestion();
    shell.analytics.pending = true;
    shell.model->setRequiresWelcome(true);
    shell.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));

    // A first sign-in: the introduction, and the usage question only once the introduction is closed.
    shell.model->setShowsFirstFilmIntro(true);
    shell.model->setRequiresWelcome(false);
    ASSERT_NE(root.firstFilmIntro(), nullptr);
    EXPECT_EQ(question.alert(), nullptr);
    auto *skip = root.firstFilmIntro()->findChild<QAbstractButton *>(QStringLiteral("firstFilmIntro.skip"));
    ASSERT_NE(skip, nullptr);
    skip->click();

    // The invitation's card hides what lies beneath it: drawn over white and over black, it is the same.
    QWidget &intro = *root.firstFilmIntro();
    const QWidget *card = intro.findChild<QWidget *>(QStringLiteral("firstFilmIntro.card"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisibleTo(&intro));
    const auto cardOver = [&](Qt::GlobalColor ground) {
        QImage image(intro.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        QPainter painter(&image);
        intro.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        // Inside the card's margin, beside its words and buttons, and in its middle.
        return std::pair(image.pixelColor(card->geometry().topLeft() + QPoint(14, card->height() / 2)),
            image.pixelColor(card->geometry().center()));
    };
    EXPECT_EQ(cardOver(Qt::white), cardOver(Qt::black));
    // What the introduction covers takes neither Tab nor a screen reader's press; the palette over it stays usable.
    EXPECT_FALSE(root.screenArea()->isEnabled());
    EXPECT_FALSE(root.topBar()->isEnabled());
    EXPECT_TRUE(intro.isEnabled());

    auto *notNow = intro.findChild<QAbstractButton *>(QStringLiteral("firstFilmIntro.notNow"));
    ASSERT_NE(notNow, nullptr);
    notNow->click();
    EXPECT_EQ(root.firstFilmIntro(), nullptr);
    EXPECT_TRUE(root.screenArea()->isEnabled());
    EXPECT_TRUE(root.topBar()->isEnabled());
    ASSERT_NE(question.alert(), nullptr);
    EXPECT_TRUE(question.alert()->isVisible());

    // The other order: an introduction that comes while the question is up takes its place until it is closed.
    shell.model->setShowsFirstFilmIntro(true);
    ASSERT_NE(root.firstFilmIntro(), nullptr);
    EXPECT_TRUE(!question.alert() || !question.alert()->isVisible());
    shell.model->setShowsFirstFilmIntro(false);
    ASSERT_NE(question.alert(), nullptr);
    question.shareButton()->click();
    EXPECT_EQ(shell.analytics.consent, true);
    EXPECT_EQ(question.alert(), nullptr);
}

TEST(RootView, ActivationClearsTheDockBadge)
{
    RootFixture shell;
    DockBadge &badge = *DockBadge::of(*shell.model);
    badge.addUnseen(2);
    shell.window->show();
    QApplication::setActiveWindow(shell.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge.unseen() == 0; }, 1000));
}

TEST(RootView, UsageConsentIsAskedOnlyWhenSignedInAndPending)
{
    RootFixture shell;
    shell.analytics.pending = true;
    shell.model->setRequiresWelcome(true);
    shell.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));
    UsageConsentQuestion &question = shell.root().consentQuestion();
    // Signed out: never asked, pending or not.
    EXPECT_EQ(question.alert(), nullptr);

    shell.model->setRequiresWelcome(false);
    ASSERT_NE(question.alert(), nullptr);
    EXPECT_EQ(question.alert()->text(), QStringLiteral("Help improve Vemaris?"));
    EXPECT_TRUE(question.alert()->informativeText().contains(QStringLiteral("the app and Linux versions")));
    EXPECT_EQ(question.alert()->windowModality(), Qt::WindowModal);
    ASSERT_NE(question.shareButton(), nullptr);
    EXPECT_EQ(question.shareButton()->text(), QStringLiteral("Share"));
    EXPECT_EQ(question.declineButton()->text(), QStringLiteral("Don't share"));
    question.declineButton()->click();
    EXPECT_EQ(shell.analytics.consent, false);
    EXPECT_EQ(question.alert(), nullptr);

    // Answered: not asked again.
    shell.model->setRequiresWelcome(true);
    shell.model->setRequiresWelcome(false);
    EXPECT_EQ(question.alert(), nullptr);
}

// The question's button had the keyboard; once it is answered the keyboard is on the page or its sidebar row, never
// on the top bar's wordmark, whose space would take the window Home.
TEST(RootView, AnsweringTheUsageQuestionLeavesTheKeyboardOnThePage)
{
    RootFixture shell;
    shell.analytics.pending = true;
    shell.window->show();
    QApplication::setActiveWindow(shell.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window.get()));
    UsageConsentQuestion &question = shell.root().consentQuestion();
    ASSERT_NE(question.alert(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question.alert()));
    question.declineButton()->setFocus(Qt::TabFocusReason);
    question.declineButton()->click();
    const auto onThePage = [&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (shell.root().sidebar()->isAncestorOf(focus) || shell.root().detail()->isAncestorOf(focus));
    };
    EXPECT_TRUE(QTest::qWaitFor(onThePage, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus") << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
}

TEST(RootView, WithTwoMainWindowsOnlyTheOneInFrontTakesAMenuCommand)
{
    RootFixture shell;
    MainWindow second(shell.model.get(), &shell.actions);
    shell.window->show();
    second.show();
    QApplication::setActiveWindow(&second);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));

    shell.requests->post(AppCommand::commandPalette);
    EXPECT_TRUE(second.root().navigator().paletteShown());
    EXPECT_FALSE(shell.root().navigator().paletteShown());
    shell.requests->requestTool(AppTool::library);
    EXPECT_EQ(second.root().detailID(), QStringLiteral("library"));
    EXPECT_EQ(shell.root().detailID(), QStringLiteral("home"));
}
