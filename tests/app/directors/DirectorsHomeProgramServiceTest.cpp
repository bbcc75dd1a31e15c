// The directors home in the program as main() puts it together, signed in to the seeded stand-in: the Film
// destination lists the account's directors; one picked with an idea, 1:30 and 16:9 opens on the film screen, which
// takes its brief over.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/DirectorBriefView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(DirectorsHomeProgramService, APickedDirectorsBriefOpensTheFilmWithIt)
{
    QAService qa;
    qa.reset();
    qa.seed();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    // Real waits: the directors' list is raced against its time limit on the sleeper.
    environment.sleeper = std::make_shared<SystemSleeper>();
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = [&qa](const char *name) -> std::optional<QString> {
        const QByteArray variable(name);
        if (variable == "VEMARIS_QA_ENDPOINT")
            return qa.httpEndpoint().toString();
        if (variable == "VEMARIS_QA_KEY_FILE")
            return qa.keyFile();
        if (variable == "VEMARIS_QA_NAME")
            return qa.name();
        return std::nullopt;
    };
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); },
        std::chrono::seconds(30)));

    program.window().showScreen(QStringLiteral("films"));
    RootView &root = program.window().root();
    QPointer<DirectorsHomeView> home;
    ASSERT_TRUE(waitUntil([&] {
        home = program.window().findChild<DirectorsHomeView *>();
        return home && home->isVisible() && home->state() == DirectorsHomeState::list;
    }, std::chrono::seconds(30))) << "state " << (home ? int(home->state()) : -1) << " visible "
                                    << (home && home->isVisible()) << " "
                                    << DirectorsHome::of(model)->catalogue().error().value_or(QString()).toStdString();
    ASSERT_NE(home->showcase(), nullptr);
    const std::optional<AccountDirector> director = home->showcase()->currentDirector();
    ASSERT_TRUE(director);

    home->start(*director, QStringLiteral("  A lighthouse keeper waits out the storm  "));
    ASSERT_NE(home->briefSheet(), nullptr);
    auto *brief = qobject_cast<DirectorBriefView *>(home->briefSheet()->view());
    ASSERT_NE(brief, nullptr);
    EXPECT_EQ(brief->draft().idea, QStringLiteral("A lighthouse keeper waits out the storm"));
    for (auto [field, typed] : {std::pair{brief->minutesField(), "1"}, std::pair{brief->secondsField(), "30"}}) {
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(typed));
    }
    EXPECT_EQ(brief->draft().duration, QStringLiteral("90"));
    EXPECT_EQ(brief->draft().durationChosen, true);
    brief->formatCard(QStringLiteral("16:9"))->click();
    EXPECT_EQ(brief->draft().aspectRatio, QStringLiteral("16:9"));
    ASSERT_TRUE(brief->primaryButton()->isEnabled());
    brief->primaryButton()->click();
    EXPECT_TRUE(brief->isReviewing());
    brief->primaryButton()->click();

    // The film screen takes the brief over (the root forgets it) and works on its draft, for the picked director.
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = program.window().findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->state().draft().has_value();
    }));
    EXPECT_FALSE(root.storyChatBrief());
    EXPECT_TRUE(workspace->state().makingNewFilm());
    const DirectorBriefDraft &opened = *workspace->state().draft();
    EXPECT_TRUE(DirectorBriefDraft::targets(*director, opened));
    EXPECT_EQ(opened.idea, QStringLiteral("A lighthouse keeper waits out the storm"));
    EXPECT_EQ(opened.duration, QStringLiteral("90"));
    EXPECT_EQ(opened.aspectRatio, QStringLiteral("16:9"));
    EXPECT_TRUE(waitUntil([&] { return home.isNull() || home->briefSheet() == nullptr; })) << "the sheet closed";
}
